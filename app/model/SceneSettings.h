#pragma once
// The global settings that the scene itself plays by. The shell's TarnwickGlobalSettings is one
// of these with the rest of the project's settings, so the defaults are written once, here.

#include <cstdint>

struct SceneSettings {
    static constexpr int32_t DEFAULT_QUANTIZE = 4;  // "1"

    // The stereo listener snaps its direction to 45 degrees past half a grid cell.
    bool snap = true;
    float grid = 32.0f;
    // Whether a trigger restarts a voice that still sounds.
    bool retrigger = true;
    float bpm = 120.0f;
    // An index into the sync divisions: where a synced transporter starts.
    int32_t quantize = DEFAULT_QUANTIZE;
};
