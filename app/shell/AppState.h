#pragma once
// The performer's settings remembered between runs in "app-state.json" of the resource folder.

#include <cstdint>
#include <string>

struct AppState {
    bool snap = true;
    float grid = 32.0f;
    bool show_info = true;
    bool show_ops = true;
    bool fullscreen = false;
    bool midi_clock_out = false;
    std::string midi_port;  // empty: the virtual output
    float midi_offset = 0.0f;
    bool osc = false;
    int32_t osc_port = 7000;
    std::string osc_host = "127.0.0.1";

    // A missing file is a first run: false without a message, the fields unchanged.
    bool load(const std::string& path);
    bool save(const std::string& path) const;
};
