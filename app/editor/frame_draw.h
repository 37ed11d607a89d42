#pragma once
// The instrument's frame: under scene_mutex it applies the OSC commands, brings the editor's
// per-frame state and the entities up to date and copies what it will draw; after the unlock it
// draws the scene canvas, the head-up display and the key hints.

namespace ostrel {
class PWindow;
}

// The open second window, made at start-up; null when none or after it was closed.
extern ostrel::PWindow* second_window;

void editor_draw();

// The scene canvas's pixel density for this frame.
int scene_canvas_density();
// Creates or resizes the scene canvas to the window at the density.
void prepare_scene_canvas(int density);
// The scene canvas scaled to fit the second window, centred, with bars of the background.
void mirror_into_second_window();
