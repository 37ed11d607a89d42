#include "graphics/sdl2d/PGraphicsSDL2D.h"

#include <SDL3/SDL.h>

#include "graphics/sdl2d/UShapeRendererSDL2D.h"
#include "runtime/logging.h"

namespace ostrel {

PGraphicsSDL2D::PGraphicsSDL2D(SDL_Renderer* r, bool offscreen)
    : renderer(r), texture_cache(std::make_unique<SDLTextureCache>(r)) {
    render_to_offscreen = offscreen;
    // An offscreen context drawn as an image gets an id in another context's cache; giving the
    // id up when it is destroyed lets that cache forget the render target.
    owns_texture = offscreen;
    // SDL render targets keep their top row first, unlike OpenGL framebuffers, so a context drawn
    // as an image needs no flip.
    flip_vertically = false;
}

PGraphicsSDL2D::~PGraphicsSDL2D() {
    delete shape_renderer;
    shape_renderer = nullptr;
    if (render_target != nullptr) SDL_DestroyTexture(render_target);
    render_target = nullptr;
    texture_cache.reset();
}

std::string PGraphicsSDL2D::name() const {
    return render_to_offscreen ? "PGraphicsSDL2D (offscreen)" : "PGraphicsSDL2D";
}

void PGraphicsSDL2D::init(uint32_t*, int w, int h, bool) {
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    console("PGraphicsSDL2D initialized with size: ", w, "x", h);
    delete shape_renderer;
    shape_renderer = new UShapeRendererSDL2D(renderer, texture_cache.get(), this);
    if (!render_to_offscreen) return;
    if (render_target != nullptr) SDL_DestroyTexture(render_target);
    render_target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (render_target != nullptr) {
        SDL_SetTextureBlendMode(render_target, SDL_BLENDMODE_BLEND);
        console("PGraphicsSDL2D: render target texture created (", w, "x", h, ")");
    } else {
        error("PGraphicsSDL2D: failed to create render target texture: ", SDL_GetError());
    }
}

void PGraphicsSDL2D::beginDraw() {
    if (render_to_offscreen && render_target != nullptr) SDL_SetRenderTarget(renderer, render_target);
    PGraphics::beginDraw();
}

void PGraphicsSDL2D::endDraw() {
    PGraphics::endDraw();
    if (render_to_offscreen && render_target != nullptr) SDL_SetRenderTarget(renderer, nullptr);
}

void PGraphicsSDL2D::blendMode(int mode) {
    // Shapes already recorded are drawn with the mode they were recorded under.
    if (mode != get_blend_mode()) flush();
    PGraphics::blendMode(mode);
}

void PGraphicsSDL2D::background_f(float r, float g, float b, float a) {
    if (renderer == nullptr) return;
    SDL_SetRenderDrawColorFloat(renderer, r, g, b, a);
    SDL_RenderClear(renderer);
}

int32_t PGraphicsSDL2D::ensure_texture(PImage* image) {
    auto* offscreen = dynamic_cast<PGraphicsSDL2D*>(image);
    if (offscreen != nullptr && offscreen->render_target != nullptr) {
        if (texture_cache->holds(image) && texture_cache->lookup(image->texture_id) != nullptr)
            return image->texture_id;
        image->texture_id = -1;
        return texture_cache->add_external(image, offscreen->render_target);
    }
    return texture_cache->add(image);
}

void PGraphicsSDL2D::texture(PImage* image) {
    PGraphics::texture(image);
    if (image != nullptr && texture_cache != nullptr) ensure_texture(image);
}

int PGraphicsSDL2D::texture_update_and_bind(PImage* image) {
    if (image == nullptr || texture_cache == nullptr) return 0;
    return ensure_texture(image);
}

void PGraphicsSDL2D::upload_texture(PImage* image, const uint32_t*, int, int, int, int) {
    if (image == nullptr || texture_cache == nullptr || !texture_cache->holds(image)) return;
    SDL_Texture* texture = texture_cache->lookup(image->texture_id);
    if (texture == nullptr || image->pixels == nullptr) return;
    // The texture keeps the size it was made with; never read past the image's pixels.
    float tw = 0;
    float th = 0;
    SDL_GetTextureSize(texture, &tw, &th);
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    if (static_cast<int>(tw) != w || static_cast<int>(th) != h) {
        texture_cache->remove(image->texture_id);
        image->texture_id = -1;
        texture_cache->add(image);
        return;
    }
    SDL_UpdateTexture(texture, nullptr, image->pixels, w * 4);
}

void PGraphicsSDL2D::delete_texture(PImage* image) {
    if (image == nullptr || image->texture_id == -1) return;
    // An id of another context's cache may name a different image's texture here.
    if (texture_cache != nullptr && texture_cache->holds(image)) texture_cache->remove(image->texture_id);
    image->texture_id = -1;
}

void PGraphicsSDL2D::delete_texture(int texture_id) {
    if (texture_id == -1 || texture_cache == nullptr) return;
    texture_cache->remove(texture_id);
}

}  // namespace ostrel
