#pragma once
// Program-wide objects that every source file sees as the same instance. Each is created by the
// first initialiser that reaches it, before the program's entry point runs.

#include <cstdint>
#include <memory>
#include <string>

#include "util/colors.h"

struct TESStesselator;

namespace ostrel {

std::shared_ptr<TESStesselator> create_shared_tessellator();

// The one polygon tessellator of filled shapes; main thread only, as it keeps state between calls.
inline const std::shared_ptr<TESStesselator> shared_tessellator = create_shared_tessellator();

inline const std::string glsl_version_header = "#version 330 core\n        ";

// The room generator's over-level indication.
inline const uint32_t peak_color = color_pack_f(1.0f, 0.25f, 0.25f, 1.0f);

}  // namespace ostrel
