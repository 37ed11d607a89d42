#pragma once
// The instrument's three framework callbacks: settings before any window or device exists,
// setup inside the first frame (before the audio streams start), shutdown after the audio
// thread has stopped.

class TarnwickOSC;

extern bool osd_info;
extern bool osd_ops;
extern TarnwickOSC tarnwick_osc;

void tarnwick_settings();
void tarnwick_setup();
void tarnwick_shutdown();

// Setup's own steps, in its order.
void create_resource_folders();
void open_startup_project();
void start_midi_and_osc();
