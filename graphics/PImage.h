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

    virtual void clear();
    virtual void clear(uint32_t color);
    virtual void download_texture();
    virtual void upload_texture();
    // A new image of the whole image or of a region; the caller owns it.
    virtual PImage* get();
    virtual PImage* get(int x, int y, int w, int h);
    virtual int get_density() const { return 1; }
    virtual bool loadPixels();
    virtual void updatePixels();
    virtual void updatePixels(int x, int y, int w, int h);

    float width = 0;
    float height = 0;
    uint32_t* pixels = nullptr;
    int texture_id = -1;
    bool generate_mipmaps = false;
    bool owns_texture = true;
    int32_t texture_wrap_mode = 209;
    bool texture_wrap_changed = true;
    int32_t texture_filter_mode = 193;
    bool texture_filter_changed = true;
    // Rows are stored bottom-up (drawing contexts).
    bool flip_vertically = false;

  protected:
    void release_pixels();
    bool owns_pixels_ = false;
};

}  // namespace ostrel
