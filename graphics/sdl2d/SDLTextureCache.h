#pragma once
// Maps the texture ids a drawing context hands out to SDL textures of its renderer: creates them
// from image pixels, evicts the least recently used ones when full, and also holds textures it
// does not own (render targets of offscreen contexts drawn as images). Ids are this cache's own;
// each entry remembers the image it was made for, so an image carrying the same number from
// another context's cache is not taken for the one this cache holds.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

struct SDL_Renderer;
struct SDL_Texture;

namespace ostrel {

class PImage;

class SDLTextureCache {
  public:
    static constexpr size_t capacity = 256;
    static constexpr size_t max_evicted = 64;
    static constexpr int32_t id_limit = 65535;

    explicit SDLTextureCache(SDL_Renderer* renderer);
    ~SDLTextureCache();
    SDLTextureCache(const SDLTextureCache&) = delete;
    SDLTextureCache& operator=(const SDLTextureCache&) = delete;

    // Marks the entry used; null for an unknown id.
    SDL_Texture* lookup(int32_t id);
    // The image's texture, made from its pixels unless this cache still has its id; 0 for none.
    int32_t add(PImage* image);
    int32_t add_external(PImage* image, SDL_Texture* texture);
    void remove(int32_t id);

    // Whether the image's id names this cache's entry for that very image.
    bool holds(const PImage* image) const;

    size_t size() const { return textures.size(); }
    bool is_external(int32_t id) const { return external_ids.count(id) != 0; }

    uint32_t pixel_format;
    SDL_Renderer* renderer;
    int32_t next_id = 1;
    std::unordered_map<int32_t, SDL_Texture*> textures;
    std::unordered_set<int32_t> external_ids;
    std::unordered_map<int32_t, uint32_t> last_use;
    std::unordered_map<int32_t, const PImage*> owners;
    int32_t use_counter = 0;

  private:
    void evict();
    void clear_owned();
    // An id no entry holds: after a restart of the counter, external entries keep theirs.
    int32_t take_id();
};

}  // namespace ostrel
