#include "graphics/sdl2d/SDLTextureCache.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/PImage.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

// A software renderer on a surface: real SDL textures without a window.
struct SoftwareRenderer : ::testing::Test {
    SDL_Surface* surface = SDL_CreateSurface(16, 16, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::vector<std::unique_ptr<PImage>> images;
    void TearDown() override {
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    PImage* image(int w = 2, int h = 2) {
        images.push_back(std::make_unique<PImage>(w, h));
        return images.back().get();
    }
    LogCapture log;
};

TEST_F(SoftwareRenderer, IdsCountUpAndAreNotGivenOutTwice) {
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    SDLTextureCache cache(renderer);
    PImage* a = image();
    PImage* b = image();
    EXPECT_EQ(cache.add(a), 1);
    EXPECT_EQ(cache.add(b), 2);
    EXPECT_EQ(cache.add(a), 1);
    cache.remove(1);
    EXPECT_EQ(cache.lookup(1), nullptr);
    a->texture_id = -1;
    EXPECT_EQ(cache.add(a), 3);

    // An id from another cache is not this cache's: the image gets a new one.
    PImage* foreign = image();
    foreign->texture_id = 7;
    EXPECT_EQ(cache.add(foreign), 4);

    PImage empty;
    EXPECT_EQ(cache.add(&empty), 0);
    EXPECT_EQ(empty.texture_id, -1);
    PImage* flat = image(0, 2);
    EXPECT_EQ(cache.add(flat), 0);
    EXPECT_EQ(cache.add(nullptr), 0);
}

TEST_F(SoftwareRenderer, AFullCacheEvictsTheLeastRecentlyUsedOwnedEntries) {
    SDLTextureCache cache(renderer);
    for (int i = 0; i < 256; ++i) cache.add(image(1, 1));
    // The first entry was used since: it outlives untouched newer ones.
    ASSERT_NE(cache.lookup(1), nullptr);
    cache.add(image(1, 1));
    EXPECT_EQ(cache.size(), 193u);
    EXPECT_NE(cache.lookup(1), nullptr);
    EXPECT_EQ(cache.lookup(2), nullptr);
    EXPECT_EQ(cache.lookup(65), nullptr);
    EXPECT_NE(cache.lookup(66), nullptr);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"'add' :: texture cache full (256), evicting 64 oldest entries"}));
}

TEST_F(SoftwareRenderer, ExternalTexturesAreKeptAndNeverDestroyed) {
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 4, 4);
    ASSERT_NE(target, nullptr);
    {
        SDLTextureCache cache(renderer);
        PImage* owner = image();
        const int32_t external = cache.add_external(owner, target);
        EXPECT_EQ(cache.add_external(owner, target), external);
        EXPECT_TRUE(cache.is_external(external));
        PImage* owned = image();
        cache.add(owned);

        // At the end of the id range every owned texture goes; the external one stays and the
        // new texture does not take its id.
        cache.next_id = SDLTextureCache::id_limit;
        PImage* fresh = image();
        const int32_t id = cache.add(fresh);
        EXPECT_EQ(id, external == 1 ? 2 : 1);
        EXPECT_EQ(cache.size(), 2u);
        EXPECT_EQ(cache.lookup(external), target);
        EXPECT_EQ(log.warnings(),
                  (std::vector<std::string>{
                      "'add' :: texture ID counter overflow, clearing cache (external textures retained)"}));
        cache.remove(external);
        EXPECT_EQ(cache.lookup(external), nullptr);
    }
    // Neither remove nor the destructor destroyed it.
    float w = 0;
    float h = 0;
    EXPECT_TRUE(SDL_GetTextureSize(target, &w, &h));
    SDL_DestroyTexture(target);
}

}  // namespace
