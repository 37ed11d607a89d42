#pragma once
// An image of packed colours (R | G<<8 | B<<16 | A<<24), row by row from the top.

#include <cstdint>

namespace ostrel {

class PGraphics;

class PImage {
  public:
    PImage();
    PImage(int width, int height);
    PImage(PImage&& other) noexcept;
    PImage(const PImage&) = delete;
    PImage& operator=(const PImage&) = delete;
    virtual ~PImage();

    virtual void init(uint32_t* pixels, int width, int height, bool owns_pixels);
    virtual void resize(int width, int height, PGraphics* graphics);

    float width = 0;
    float height = 0;
    uint32_t* pixels = nullptr;
    int texture_id = -1;

  protected:
    void release_pixels();
    bool owns_pixels_ = false;
};

}  // namespace ostrel
