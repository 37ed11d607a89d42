#pragma once
// The sketch's window and graphics settings: size and renderer, render profiles or headless
// operation, offscreen contexts, hints, cursors, fullscreen and window shapes. Each checks the
// start-up stage and its arguments, then stores a setting or forwards to the platform layer.

#include <cstdint>
#include <string>

#include "graphics/UShapeRenderer.h"

namespace ostrel {

class PGraphics;
class PImage;

constexpr int RENDERER_DEFAULT = -1;
constexpr int RENDERER_DEFAULT_PROFILE_1 = 176;
constexpr int RENDERER_DEFAULT_PROFILE_0 = 177;
constexpr int PDF = 178;
constexpr int OBJ = 179;
constexpr int RENDERER_OPENGL_3_3_CORE = 180;
constexpr int RENDERER_OPENGL_2_0 = 181;
constexpr int RENDERER_OPENGL_ES_3_0 = 182;
constexpr int RENDERER_OPENGL_ES_2_0 = 183;
constexpr int RENDERER_SDL_2D = 184;

constexpr int RENDER_PROFILE_0 = 0;
constexpr int RENDER_PROFILE_1 = 1;
constexpr int HEADLESS = 2;

void size(int width, int height, int renderer = RENDERER_DEFAULT);
void profile(int mode);
void profile(int mode, PGraphics* graphics);

// Offscreen contexts of the running graphics record; the caller owns them. A size that cannot be
// made (a side of zero or less, or longer than the renderer allows) gives a warning and null.
PGraphics* createGraphics(int width, int height, int renderer = RENDERER_DEFAULT);
// With OBJ, a context that captures what is drawn into the named OBJ file.
PGraphics* createGraphics(int width, int height, int renderer, const std::string& filename);
// An integer a sketch attaches to a new offscreen context, to tell its contexts apart.
struct GraphicsTag {
    int32_t value = 0;
};
// An offscreen context of the running graphics record whose `tag` holds the given value; no
// renderer is asked for, so only the size is checked. Null without a graphics record.
PGraphics* createGraphics(int width, int height, GraphicsTag tag);

void hint(int code);

void cursor();
void cursor(int kind);
void cursor(PImage* image, int hot_x, int hot_y, float density);
void noCursor();

void fullScreen(int width, int height, int display = -1);
void exitFullScreen();
void window_shape(PImage* mask, bool auto_scale);

FrameStatistics frame_statistics();

// Shorthands of saveFrame(path, logical_size): without a flag the framebuffer's own size; without
// a path sketchPath() + "screenshot-" + the four-digit frame number + ".png".
bool saveFrame(const std::string& path);
bool saveFrame(const char* path);
bool saveFrame(const char* path, bool logical_size);
bool saveFrame(bool logical_size);
bool saveFrame();

}  // namespace ostrel
