/*
 * Keeps SDL textures under integer ids in several maps that share the id as key, so an entry has
 * to be added to and erased from all of them together. A growing use counter stamps an entry when
 * it is made or looked up, and eviction goes by that stamp. Images carry their id themselves, and
 * an image whose entry has gone is recognised by the ownership check and uploaded again on its
 * next add. Textures marked external are only referenced here and are left to whoever made them.
 */
#include "graphics/sdl2d/SDLTextureCache.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "graphics/PImage.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {
// These flags are shared by all caches in the process, so each message is printed once per run.
bool warned_full = false;
bool warned_overflow = false;
}  // namespace

SDLTextureCache::SDLTextureCache(SDL_Renderer* r) : pixel_format(SDL_PIXELFORMAT_ABGR8888), renderer(r) {
    textures.max_load_factor(1.0f);
    external_ids.max_load_factor(1.0f);
    last_use.max_load_factor(1.0f);
    owners.max_load_factor(1.0f);
}

// The owner check is needed because ids are small numbers that several caches hand out: id 5 here
// may belong to another image than id 5 elsewhere.
bool SDLTextureCache::holds(const PImage* image) const {
    if (image == nullptr || image->texture_id == -1) return false;
    const auto owner = owners.find(image->texture_id);
    return owner != owners.end() && owner->second == image && textures.count(image->texture_id) != 0;
}

SDLTextureCache::~SDLTextureCache() {
    for (auto& [id, texture] : textures) {
        if (texture != nullptr && !is_external(id)) SDL_DestroyTexture(texture);
    }
}

SDL_Texture* SDLTextureCache::lookup(int32_t id) {
    const auto found = textures.find(id);
    if (found == textures.end()) return nullptr;
    last_use[id] = static_cast<uint32_t>(use_counter++);
    return found->second;
}

// Sorting the pairs puts the lowest stamp first, with the lower id breaking a tie. With 256
// entries of which 10 are external, 246 are candidates and the oldest 64 go. The images are not
// told; their old id simply stops passing holds().
void SDLTextureCache::evict() {
    std::vector<std::pair<uint32_t, int32_t>> owned;
    owned.reserve(textures.size());
    for (const auto& [id, texture] : textures) {
        if (is_external(id)) continue;
        const auto stamp = last_use.find(id);
        owned.emplace_back(stamp != last_use.end() ? stamp->second : 0u, id);
    }
    std::sort(owned.begin(), owned.end());
    const size_t k = std::min(owned.size(), max_evicted);
    if (!warned_full) {
        warned_full = true;
        warning("'", "add", "' :: ", "texture cache full (", capacity, "), evicting ", k, " oldest entries");
    }
    for (size_t i = 0; i < k; ++i) {
        const int32_t id = owned[i].second;
        const auto found = textures.find(id);
        if (found != textures.end()) {
            if (found->second != nullptr) SDL_DestroyTexture(found->second);
            textures.erase(found);
        }
        last_use.erase(id);
        owners.erase(id);
    }
}

void SDLTextureCache::clear_owned() {
    for (auto it = textures.begin(); it != textures.end();) {
        if (is_external(it->first)) {
            ++it;
            continue;
        }
        if (it->second != nullptr) SDL_DestroyTexture(it->second);
        last_use.erase(it->first);
        owners.erase(it->first);
        it = textures.erase(it);
    }
}

// If an external texture kept id 3 when the counter restarted at 1, the ids handed out are 1, 2,
// 4.
int32_t SDLTextureCache::take_id() {
    while (textures.count(next_id) != 0) ++next_id;
    return next_id++;
}

int32_t SDLTextureCache::add(PImage* image) {
    if (image == nullptr) return 0;
    if (image->texture_id != -1) {
        if (holds(image)) return image->texture_id;
        image->texture_id = -1;
    }
    // External entries count towards the capacity but cannot be evicted, so the map may grow past
    // it when they fill it.
    if (textures.size() >= capacity) evict();
    if (next_id >= id_limit) {
        if (!warned_overflow) {
            warned_overflow = true;
            warning("'", "add", "' :: ", "texture ID counter overflow, clearing cache (external textures retained)");
        }
        clear_owned();
        next_id = 1;
    }
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    if (renderer == nullptr || !(image->width > 0) || image->pixels == nullptr || !(image->height > 0)) return 0;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, static_cast<SDL_PixelFormat>(pixel_format), SDL_TEXTUREACCESS_STREAMING, w, h);
    if (texture == nullptr) return 0;
    // The last argument is the row length in bytes at four bytes per pixel, so an image 100 pixels
    // wide passes 400.
    if (!SDL_UpdateTexture(texture, nullptr, image->pixels, w * 4)) {
        SDL_DestroyTexture(texture);
        return 0;
    }
    // The id is taken only after the upload has succeeded, so a failure leaves the image at -1
    // with no entry, and a later add tries again.
    const int32_t id = take_id();
    image->texture_id = id;
    textures[id] = texture;
    owners[id] = image;
    last_use[id] = static_cast<uint32_t>(use_counter++);
    return id;
}

int32_t SDLTextureCache::add_external(PImage* image, SDL_Texture* texture) {
    if (image == nullptr || texture == nullptr) return 0;
    if (holds(image)) return image->texture_id;
    const int32_t id = take_id();
    image->texture_id = id;
    textures[id] = texture;
    owners[id] = image;
    last_use[id] = static_cast<uint32_t>(use_counter++);
    external_ids.insert(id);
    return id;
}

// An external texture is forgotten but not destroyed. Its offscreen context still draws into it
// and destroys it itself.
void SDLTextureCache::remove(int32_t id) {
    const auto found = textures.find(id);
    if (found == textures.end()) return;
    if (found->second != nullptr && !is_external(id)) SDL_DestroyTexture(found->second);
    textures.erase(found);
    external_ids.erase(id);
    last_use.erase(id);
    owners.erase(id);
}

}  // namespace ostrel
