#pragma once
// An image of packed colours (R | G<<8 | B<<16 | A<<24), row by row from the top, with an
// optional texture that a drawing context made for it.
//
// Texture hooks. The image never talks to a graphics API itself: every upload goes through the
// context's `upload_texture(image, pixels, w, h, x, y)`, every download through its
// `download_texture(image)`, and deletion through `delete_texture(image)` (at once, in `resize`)
// or `queue_texture_deletion(id)` (on destruction and assignment). A renderer's context
// overrides those operations of PGraphics, and `texture_update_and_bind(image)` to create the
// texture at first use; it is the only code that writes `texture_id`. Renderer contexts also
// replace `init` (framebuffer set-up), `resize` and `copy` with a source (framebuffer blit).

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class PGraphics;

// Codes of the texture wrap and filter settings.
constexpr int32_t TEXTURE_WRAP_REPEAT = 208;
constexpr int32_t TEXTURE_WRAP_CLAMP_TO_EDGE = 209;
constexpr int32_t TEXTURE_WRAP_CLAMP_TO_BORDER = 210;
constexpr int32_t TEXTURE_WRAP_MIRRORED_REPEAT = 211;
constexpr int32_t TEXTURE_FILTER_NEAREST = 192;
constexpr int32_t TEXTURE_FILTER_LINEAR = 193;
constexpr int32_t TEXTURE_FILTER_MIPMAP_LINEAR = 194;
constexpr int32_t RESIZE_FILTER_DEFAULT = 5;

class PImage {
  public:
    PImage();
    // Zero-filled pixels when w x h > 0; the sizes are kept even when they are not positive.
    PImage(int w, int h);
    // Raw bytes of 1 to 4 channels per pixel; the bytes are copied.
    PImage(const uint8_t* bytes, int w, int h, uint8_t channels);
    // An encoded file (PNG, JPEG, ...) in memory. With a name (the file's path), the warnings of a
    // file that cannot be decoded name it.
    PImage(const uint8_t* encoded, int32_t length);
    PImage(const uint8_t* encoded, int32_t length, const std::string& name);
    // The most pixels that a file may declare (16384 x 8192): decoding takes up to 4 bytes a pixel
    // three times over (the compressed rows, the decoder's result and the image's), 1.5 GB at this
    // limit. A file declaring more is not decoded and stays empty, after a warning with its size.
    static constexpr uint64_t max_decoded_pixels = uint64_t{1} << 27;
    explicit PImage(const std::string& path);
    PImage(const PImage& other);
    explicit PImage(const PImage* other);
    PImage(PImage&& other) noexcept;
    PImage& operator=(const PImage& other);
    PImage& operator=(PImage&& other) noexcept;
    virtual ~PImage();

    // A new heap copy; the caller owns it.
    virtual PImage* get();
    virtual void copy(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
    virtual void copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
    // A new heap image of the region, never null; the caller owns it.
    virtual PImage* get(int x, int y, int w, int h);
    virtual void set(int x, int y, PImage* source);
    virtual void blend(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode);
    virtual void blend(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode);
    virtual void filter(int mode);
    virtual void filter(int mode, float param);
    virtual void mask(PImage* mask_image);
    virtual void mask(const std::vector<uint32_t>& values);
    virtual void download_texture(PGraphics* graphics);
    virtual void download_texture();
    virtual void init(uint32_t* pixel_array, int w, int h, bool owns);
    virtual void resize(int w, int h, PGraphics* graphics);
    virtual void clear(PGraphics* graphics, uint32_t color);
    virtual void clear(uint32_t color);
    virtual void clear();
    virtual void upload_texture();
    virtual int get_density() const { return 1; }
    virtual bool loadPixels();
    // Marks the pixels as changed (a drawing context writes them to its framebuffer instead).
    virtual void updatePixels(int x, int y, int w, int h);
    void updatePixels();

    // Pixel transfers into the image, each followed by an upload through the given context.
    void update(PGraphics* graphics);
    void update(PGraphics* graphics, const uint32_t* colors);
    void update(PGraphics* graphics, const uint32_t* colors, int w, int h, int x, int y);
    void update_f(PGraphics* graphics, const float* rgba, int w, int h, int x, int y);
    void update(PGraphics* graphics, int x, int y, int w, int h);

    // Writes a PNG, JPEG, BMP or TGA file chosen by the name's ending; false when nothing was
    // written, with the reason logged.
    bool save(const std::string& path);

    float width = 0;
    float height = 0;
    uint32_t* pixels = nullptr;
    // The texture holds the rows bottom-up (drawing contexts).
    bool flip_vertically = false;
    int32_t texture_id = -1;
    bool generate_mipmaps = false;
    // A square of opaque white pixels (left, top, side; side 0 for none) that the image promises
    // to keep: a renderer may draw plain colour through its centre, which samples as exactly 1.
    int32_t white_square[3] = {0, 0, 0};
    bool owns_pixels = false;
    bool owns_texture = true;
    int32_t texture_wrap_mode = TEXTURE_WRAP_CLAMP_TO_EDGE;
    bool texture_wrap_changed = true;
    int32_t texture_filter_mode = TEXTURE_FILTER_LINEAR;
    bool texture_filter_changed = true;
    // The pixels changed after the texture was last filled from them; the next bind for drawing
    // uploads them, so unchanged images are never uploaded again.
    bool pixels_changed = false;
    int32_t resize_filter = RESIZE_FILTER_DEFAULT;

  protected:
    void release_pixels();
    void release_texture();
    // The size and the texture settings, which a copy and a move both take as they are.
    void copy_settings_from(const PImage& other);
    void copy_fields_from(const PImage& other);
    void take_fields_from(PImage& other);
    // Decoded bytes of the given channel count into a new owned array of w x h packed colours.
    void adopt_channels(const uint8_t* bytes, int w, int h, int channels);
};

}  // namespace ostrel
