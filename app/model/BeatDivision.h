#pragma once
// Duration tables in beats: the cycle lengths of synced transporters and the grid of their
// quantised restarts. Both are built once and never change.

#include <string>
#include <vector>

struct BeatDivision {
    std::string label;
    double beats;
};

// 34 rows: the 17 positive lengths negated (longest first), then the positive ones.
const std::vector<BeatDivision>& beat_lengths();
// 7 rows from "1/16" to "4"; the global settings' quantize value indexes it.
const std::vector<BeatDivision>& sync_divisions();
