#pragma once
// The instrument's three framework callbacks: settings before any window or device exists,
// setup inside the first frame (before the audio streams start), shutdown after the audio
// thread has stopped.

class TarnwickOSC;

#include <string>

extern TarnwickOSC tarnwick_osc;
// loadFont's default set followed by "CTRL", the shift sign and "ALT", for the key hints.
extern const std::string hint_character_set;

void tarnwick_settings();
void tarnwick_setup();
void tarnwick_shutdown();

// A benchmark whose audio output could not be opened would never end: it says so and exits 1.
void refuse_benchmark_without_audio_output();

// Setup's two halves, in order: what is shown (fonts, theme, splash, icons, cursor, keys, second
// window), then the instrument's state (folders, reverb, buffers, project, MIDI, OSC).
void setup_presentation();
void setup_instrument_state();
// Steps of the second half.
void create_resource_folders();
void open_startup_project();
void start_midi_and_osc();
void load_fonts();
void set_cursor_from_data();
void open_second_window();
