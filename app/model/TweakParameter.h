#pragma once
// One editable value of an entity or of the global settings, plus the rules by which the
// parameter panel shows, steps and types into it. Parameters are plain values built afresh on
// request; their closures refer to the owner, so a list must not outlive it.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

class TweakParameter {
  public:
    enum Kind : int32_t { FLOAT = 0, BOOL = 1, ENUM = 2, TEXT = 3 };

    std::string name;
    int32_t kind = FLOAT;
    std::function<float()> get;
    std::function<void(float)> set;
    float step = 1.0f;
    float big_step = 10.0f;
    float min = -std::numeric_limits<float>::infinity();
    float max = std::numeric_limits<float>::infinity();
    bool exponential = false;
    std::function<std::string()> format;
    std::vector<std::string> labels;
    std::function<void(int32_t)> step_by;
    float display_scale = 1.0f;
    bool allow_text_entry = true;

    TweakParameter() = default;
    TweakParameter(std::string name, std::function<float()> get, std::function<void(float)> set, float step,
                   float big_step, float min, float max, std::function<std::string()> format);

    static TweakParameter make_enum(std::string name, std::vector<std::string> labels, std::function<int32_t()> get,
                                    std::function<void(int32_t)> set);
    static TweakParameter make_bool(std::string name, std::function<bool()> get, std::function<void(bool)> set);

    // The text the panel shows for the value.
    std::string shown_text() const;
    // One step in direction n (+1 or -1); coarse selects big_step (or step_by).
    void step_value(int32_t n, bool coarse) const;
    // Whether the panel lets the value be typed (the editor's tweak entry parses and applies it).
    bool accepts_text_entry() const;
};

TweakParameter tarnwick_curve_tweak_parameter(std::function<float()> get, std::function<void(float)> set);
