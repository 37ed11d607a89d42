#pragma once
// The drawing context of the SDL 2D renderer. The main context draws straight into the window;
// an offscreen one draws into an SDL render target, which is also the texture through which
// other contexts draw it as an image.

#include <SDL3/SDL_render.h>

#include <memory>
#include <string>

#include "graphics/PGraphics.h"
#include "graphics/sdl2d/SDLTextureCache.h"

namespace ostrel {

class PGraphicsSDL2D : public PGraphics {
  public:
    PGraphicsSDL2D(SDL_Renderer* renderer, bool render_to_offscreen);
    ~PGraphicsSDL2D() override;

    void beginDraw() override;
    void endDraw() override;
    void background_f(float r, float g, float b, float a) override;
    void blendMode(int mode) override;
    void texture(PImage* image) override;
    std::string name() const override;
    int texture_update_and_bind(PImage* image) override;
    void upload_texture(PImage* image, const uint32_t* pixels, int w, int h, int x, int y) override;
    void delete_texture(PImage* image) override;
    void delete_texture(int texture_id) override;
    // Sizes the context and rebuilds its shape renderer (and, offscreen, its render target).
    void init(uint32_t* pixels, int width, int height, bool owns_pixels) override;

    using PGraphics::background_f;
    using PGraphics::upload_texture;

    SDL_Renderer* renderer;
    std::unique_ptr<SDLTextureCache> texture_cache;
    SDL_Texture* render_target = nullptr;

  private:
    // The image's id in this context's cache, registering it first where needed; 0 for none.
    int32_t ensure_texture(PImage* image);
};

}  // namespace ostrel
