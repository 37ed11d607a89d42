#pragma once
// The drawing context. It keeps the style, transform, camera and shape state and turns every
// drawing call into shapes for its shape renderer; it draws nothing itself. Renderers subclass
// it and install the shape renderer.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/LightState.h"
#include "graphics/PImage.h"
#include "graphics/UShape.h"
#include "graphics/UShapeRenderer.h"
#include "graphics/Vertex.h"
#include "graphics/drawing_constants.h"
#include "graphics/mat4.h"
#include "graphics/stroke_style.h"
#include "util/colors.h"

namespace ostrel {

class PFont;
class PShader;
class VertexBuffer;

using color4 = std::array<float, 4>;

struct StyleState {
    color4 stroke_color;
    bool stroke_enabled;
    color4 fill_color;
    bool fill_enabled;
    float stroke_weight;
};

struct FillState {
    color4 color;
    bool enabled;
};

// Its StrokeStyle is the one strokeWeight, strokeJoin, strokeCap and stroke_properties set; each
// stroke shape it submits takes a copy.
class PGraphics : public virtual PImage, public StrokeStyle {
  public:
    using ShapeCallback = void (*)(const UShape& shape, PGraphics* graphics);

    PGraphics();
    // Without extras neither the debug font atlas nor the unit meshes are built.
    explicit PGraphics(bool without_extras);
    ~PGraphics() override;
    PGraphics(const PGraphics&) = delete;
    PGraphics& operator=(const PGraphics&) = delete;

    using PImage::clear;
    using PImage::download_texture;
    using PImage::get;
    using PImage::updatePixels;

    virtual void apply_shader_pass(PShader* shader);
    virtual bool read_framebuffer(std::vector<uint32_t>& pixels_out);
    virtual bool read_framebuffer(std::vector<uint32_t>& pixels_out, bool logical_size);
    virtual void present_framebuffer(bool blit);
    virtual void emit_shape_fill_triangles(const UShape& shape);
    virtual void emit_shape_stroke_line_strip(const UShape& shape);
    virtual void emit_shape_stroke_points(const UShape& shape);
    virtual void beginDraw();
    virtual void endDraw();
    virtual void reset_view();
    virtual void end_draw_hook();

    virtual void arc(float x, float y, float w, float h, float start, float stop, int mode = OPEN);
    virtual void circle(float x, float y, float diameter);
    virtual void ellipse(float x, float y, float w, float h);
    virtual void line(float x1, float y1, float z1, float x2, float y2, float z2);
    virtual void line(float x1, float y1, float x2, float y2);
    virtual void point(float x, float y, float z = 0);
    virtual void quad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                      float x4, float y4, float z4);
    virtual void quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    virtual void rect(float x, float y, float w, float h);
    virtual void rect(float x, float y, float w, float h, bool flip_texture_vertically);
    virtual void square(float x, float y, float extent);
    virtual void triangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3);
    virtual void triangle(float x1, float y1, float x2, float y2, float x3, float y3);

    virtual void beginShape(int kind = POLYGON);
    virtual void bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4);
    virtual void bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4);
    virtual void curveVertex(float x, float y, float z);
    virtual void curveVertex(float x, float y);
    virtual void endShape(bool close = false);
    virtual void vertex(float x, float y, float z = 0);
    virtual void vertex(float x, float y, float z, float u, float v);
    virtual void vertex(float x, float y, float u, float v);
    virtual void vertex(const Vertex& v);

    virtual void background(PImage* image);
    void clear() override;
    void clear(uint32_t color) override;
    virtual void colorMode(int mode, float max);
    virtual void colorMode(int mode, float max1, float max2, float max3);
    virtual void colorMode(int mode, float max1, float max2, float max3, float max_alpha);
    virtual void noFill();
    virtual void noStroke();
    virtual void background_f(float r, float g, float b, float a);
    virtual void background_f(float gray);
    virtual void background(uint32_t color);
    virtual void fill_f(float r, float g, float b, float a);
    virtual void fill_f(float gray, float alpha);
    virtual void fill(uint32_t color);
    virtual void stroke_f(float r, float g, float b, float a);
    virtual void stroke_f(float gray, float alpha);
    virtual void stroke(uint32_t color);
    virtual void tint(uint32_t color);
    virtual void tint(float gray);
    virtual void tint(int value);
    virtual void tint(double gray);
    template <WideInteger T>
    void tint(T value) {
        as_color_argument(value, [this](auto c) { tint(c); });
    }
    virtual void tint(float gray, float alpha);
    virtual void tint(float r, float g, float b);
    virtual void tint(float r, float g, float b, float a);
    virtual void tint_f(float r, float g, float b, float a);
    virtual void tint_f(float gray, float alpha);
    virtual void noTint();

    virtual void popMatrix();
    virtual void printMatrix(const mat4& m);
    virtual void printMatrix();
    virtual void pushMatrix();
    virtual void resetMatrix();
    virtual void rotateX(float angle);
    virtual void rotateY(float angle);
    virtual void rotateZ(float angle);
    virtual void rotate(float angle);
    virtual void rotate(float angle, float x, float y, float z);
    virtual void scale(float s);
    virtual void scale(float x, float y);
    virtual void scale(float x, float y, float z);
    virtual void translate(float x, float y, float z = 0);

    virtual void strokeWeight(float weight);
    virtual void strokeJoin(int join);
    virtual void strokeCap(int cap);
    virtual void pushStyle();
    virtual void popStyle();
    virtual void push_shader();
    virtual void pop_shader();

    virtual void bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    virtual void bezier(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                        float x4, float y4, float z4);
    virtual void bezierDetail(int detail);
    virtual void curve(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    virtual void curve(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                       float x4, float y4, float z4);
    virtual void curveDetail(int detail);
    virtual void curveTightness(float tightness);
    virtual void arcDetail(int detail);
    virtual void ellipseMode(int mode);
    virtual void ellipseDetail(int detail);
    virtual void image(PImage* img, float x, float y, float w, float h);
    virtual void image(PImage* img, float x, float y);
    // The part [u0, u1] x [v0, v1] (0 to 1 across the image) drawn as image(img, x, y, w, h)
    // draws the whole: many small pictures cut from one image then share its texture.
    virtual void image_part(PImage* img, float x, float y, float w, float h, float u0, float v0, float u1, float v1);
    virtual void texture(PImage* img);
    virtual void pointSize(float size);
    virtual void rectMode(int mode);
    virtual void imageMode(int mode);
    virtual void shapeMode(int mode);

    // Without a font, text is drawn with the built-in debug font and measures 0.
    virtual void textFont(PFont* font);
    virtual void textSize(float size);
    virtual void text(const char* text, float x, float y, float z = 0);
    // Wrapped at white space into the box; lines below the box are dropped.
    virtual void text(const char* text, float x, float y, float w, float h, float z = 0);
    virtual float textWidth(const std::string& text);
    float textWidth(const char* text) { return text != nullptr ? textWidth(std::string(text)) : 0; }
    virtual void textAlign(int horizontal, int vertical = BASELINE);
    virtual float textAscent();
    virtual float textDescent();
    virtual float textCapHeight();
    virtual void textLeading(float leading);

    virtual void box(float w, float h, float d);
    virtual void box(float size);
    virtual void sphere(float rx, float ry, float rz);
    virtual void sphere(float radius);
    virtual void sphereDetail(int u, int v);
    virtual void sphereDetail(int detail);

    virtual void shader(PShader* shader);
    virtual PShader* loadShader(const char* vertex_source, const char* fragment_source,
                                const char* geometry_source = nullptr);
    virtual void resetShader();
    virtual void normal(float x, float y, float z, float w = 0);
    virtual void blendMode(int mode);

    virtual void beginCamera();
    virtual void endCamera();
    virtual void camera();
    virtual void camera(float eye_x, float eye_y, float eye_z, float center_x, float center_y, float center_z,
                        float up_x, float up_y, float up_z);
    virtual void frustum(float left, float right, float bottom, float top, float near, float far);
    virtual void ortho();
    virtual void ortho(float left, float right, float bottom, float top, float near, float far);
    virtual void perspective();
    virtual void perspective(float fovy, float aspect, float near, float far);
    virtual void printCamera();
    virtual void printProjection();
    virtual float modelX(float x, float y, float z);
    virtual float modelY(float x, float y, float z);
    virtual float modelZ(float x, float y, float z);
    virtual float screenX(float x, float y, float z = 0);
    virtual float screenY(float x, float y, float z = 0);
    virtual float screenZ(float x, float y, float z = 0);

    virtual void lights();
    virtual void noLights();
    virtual void ambientLight(float r, float g, float b, float x = 0, float y = 0, float z = 0);
    virtual void directionalLight(float r, float g, float b, float nx, float ny, float nz);
    virtual void pointLight(float r, float g, float b, float x, float y, float z);
    virtual void spotLight(float r, float g, float b, float x, float y, float z, float nx, float ny, float nz,
                           float angle, float concentration);
    virtual void lightFalloff(float constant, float linear, float quadratic);
    virtual void lightSpecular(float r, float g, float b);
    virtual void ambient(float r, float g, float b);
    virtual void specular(float r, float g, float b);
    virtual void emissive(float r, float g, float b);
    virtual void shininess(float s);

    void download_texture() override;
    void upload_texture() override;
    PImage* get() override;
    virtual void pixelDensity(int density);
    virtual uint8_t get_pixel_density() const { return pixel_density; }
    virtual void flush();
    virtual void shape(VertexBuffer* buffer);
    virtual bool supports_vertex_buffers() const { return false; }
    // Converts submitted shapes into the triangles this context's renderer draws of them, for
    // geometry kept between frames (RetainedGeometry). False where the renderer converts only
    // at its flush.
    virtual bool convert_for_retaining(std::vector<UShape>&, std::vector<UShape>&) { return false; }
    virtual void set_initialized(bool value) { initialized = value; }
    virtual void hint(int code);
    virtual void text(const std::string& text, float x, float y, float z = 0);
    // Any value that a stream can print.
    template <typename T>
    void text(const T& value, float x, float y, float z = 0) {
        std::ostringstream formatted;
        formatted << value;
        text(formatted.str(), x, y, z);
    }
    // The first glyph's top-left corner at (x, y); 8 x 12 pixels a glyph, in the fill colour.
    virtual void debug_text(const std::string& text, float x, float y);
    virtual void set_default_state();
    virtual std::string name() const { return "PGraphics"; }
    virtual void texture_filter(int filter);
    virtual void texture_wrap(int wrap, uint32_t border_color = 0);
    virtual int texture_update_and_bind(PImage* img);
    virtual void upload_texture(PImage* img, const uint32_t* pixel_data, int w, int h, int x, int y);
    virtual void download_texture(PImage* img);
    virtual void delete_texture(PImage* img);
    virtual void delete_texture(int texture_id);
    virtual void upload_colorbuffer(uint32_t* pixel_data);
    virtual void upload_colorbuffer(uint32_t* pixel_data, int x, int y, int w, int h);
    virtual void download_colorbuffer(uint32_t* pixel_data, bool blocking);
    virtual void download_colorbuffer(uint32_t* pixel_data, int w, int h, bool blocking);
    virtual void update_image_texture(PImage* img);
    virtual void set_shader_program(PShader* shader, unsigned role);
    virtual int get_blend_mode() const { return blend_mode; }
    int get_density() const override { return pixel_density; }
    bool loadPixels() override;
    void updatePixels(int x, int y, int w, int h) override;

    // Colour-mode forms of the style (values are read against the colour maxima). One int is a
    // gray level or a packed colour as is_gray_level (util/colors.h) decides, so fill(0) is black
    // and fill(color(...)) stays that colour; the double forms keep fill(0.5) unambiguous, the
    // templates take 64-bit integers (as_color_argument).
    void fill(float gray);
    void fill(int value);
    void fill(double gray) { fill(static_cast<float>(gray)); }
    template <WideInteger T>
    void fill(T value) {
        as_color_argument(value, [this](auto c) { fill(c); });
    }
    void fill(float gray, float alpha);
    void fill(float r, float g, float b);
    void fill(float r, float g, float b, float a);
    void stroke(float gray);
    void stroke(int value);
    void stroke(double gray) { stroke(static_cast<float>(gray)); }
    template <WideInteger T>
    void stroke(T value) {
        as_color_argument(value, [this](auto c) { stroke(c); });
    }
    void stroke(float gray, float alpha);
    void stroke(float r, float g, float b);
    void stroke(float r, float g, float b, float a);
    void background(float gray);
    void background(int value);
    void background(double gray) { background(static_cast<float>(gray)); }
    template <WideInteger T>
    void background(T value) {
        as_color_argument(value, [this](auto c) { background(c); });
    }
    void background(float gray, float alpha);
    void background(float r, float g, float b);
    void background(float r, float g, float b, float a);

    uint32_t color(float gray) const;
    uint32_t color(float gray, float alpha) const;
    uint32_t color(float r, float g, float b) const;
    uint32_t color(float r, float g, float b, float a) const;
    static uint32_t color_f(float gray, float alpha);
    static uint32_t color_f(float r, float g, float b);
    static uint32_t color_f(float r, float g, float b, float a);
    float red(uint32_t c) const;
    float green(uint32_t c) const;
    float blue(uint32_t c) const;
    float alpha(uint32_t c) const;
    float hue(uint32_t c) const;
    float saturation(uint32_t c) const;
    float brightness(uint32_t c) const;
    void normalize_color(float* out, float a, float b, float c, float d) const;
    static uint32_t lerpColor(uint32_t c1, uint32_t c2, float amount);
    void stroke_properties(float join_resolution, float cap_resolution, float miter_limit);
    void rebuild_ellipse_points();

    void submit_fill_shape(bool close, bool force);
    void submit_stroke_shape(bool close, bool force);
    void submit_shape(UShape&& shape);

    void set_view_matrix(const mat4& m);
    void set_projection_matrix(const mat4& m);
    void prepare_view_change();
    std::array<float, 2> world_to_screen(const std::array<float, 4>& p) const;

    bool ensure_pixel_buffer();
    // Element count of the pixel array that ensure_pixel_buffer allocated last.
    int64_t pixel_buffer_length() const { return pixel_buffer_size; }
    void queue_texture_deletion(int id);
    void delete_queued_textures();
    int current_texture_id() const;
    FrameStatistics frame_statistics() const;

    int32_t framebuffer_width = 0;
    int32_t framebuffer_height = 0;
    bool msaa_enabled = false;
    bool render_to_offscreen = true;
    float far_clip = 10000;
    UShapeRenderer* shape_renderer = nullptr;
    PFont* current_font = nullptr;
    PImage* texture_image = nullptr;
    int32_t shape_kind = POLYGON;
    bool has_transparent_vertex = false;
    PShader* custom_shader = nullptr;
    PImage* saved_texture_image = nullptr;
    bool texture_image_pushed = false;
    float point_size = 1;
    color4 saved_stroke_color{0, 0, 0, 0};
    bool saved_stroke_enabled = false;
    bool stroke_pushed = false;
    int32_t blend_mode = ALPHA_BLEND;
    std::deque<StyleState> style_stack;
    std::deque<PShader*> shader_stack;
    LightState light_state;
    bool lights_enabled = false;
    std::vector<LightState> light_states;
    bool initialized = false;
    color4 stroke_color{0, 0, 0, 1};
    bool stroke_enabled = true;
    color4 fill_color{1, 1, 1, 1};
    bool fill_enabled = true;
    color4 tint_color{0, 0, 0, 0};
    bool tint_enabled = false;
    int32_t rect_mode = CORNER;
    int32_t image_mode = CORNER;
    int32_t shape_mode = CORNER;
    int32_t ellipse_mode = CENTER;
    int32_t ellipse_detail = 36;
    int32_t arc_detail = 36;
    std::vector<std::pair<float, float>> ellipse_points;
    int32_t bezier_detail = 20;
    int32_t curve_detail = 20;
    float curve_tightness = 0;
    uint8_t pixel_density = 1;
    bool force_transparent = false;
    bool closed_mesh = false;
    int32_t polygon_triangulation_mode = POLYGON_TRIANGULATION_TESSELLATE;
    int32_t stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D;
    int32_t point_render_mode = POINT_RENDER_MODE_TRIANGULATE;
    std::vector<FillState> fill_save_stack;
    std::vector<Vertex> box_fill_mesh;
    std::vector<Vertex> box_stroke_mesh;
    std::vector<Vertex> sphere_mesh;
    int32_t sphere_detail_u = 15;
    int32_t sphere_detail_v = 15;
    std::vector<Vertex> stroke_vertices;
    std::vector<Vertex> fill_vertices;
    // Vertex lists of shapes the renderer has drawn, emptied but with their room kept: a shape
    // recorded next fills one instead of growing a new list copy by copy.
    std::vector<std::vector<Vertex>> spare_vertex_lists;
    // The vertices those lists have room for, together.
    size_t spare_vertex_room = 0;
    void keep_spare_vertices(std::vector<Vertex>&& list);
    // An empty list, one of the spare ones when there is one.
    std::vector<Vertex> take_spare_vertices();
    color4 current_normal{0, 0, 0, 0};
    mat4 pending_view_matrix{};
    mat4 pending_projection_matrix{};
    int32_t shape_render_mode = SHAPE_RENDER_MODE_SUBMISSION_ORDER;
    bool in_camera = false;
    std::unique_ptr<PImage> debug_font_atlas;
    bool saved_force_transparent = false;
    std::vector<std::array<float, 3>> curve_vertices;
    std::array<float, 3> last_vertex{0, 0, 0};
    ShapeCallback fill_triangles_callback = nullptr;
    ShapeCallback stroke_line_strip_callback = nullptr;
    int32_t color_mode = RGB;
    color4 color_max{255, 255, 255, 255};
    int64_t pixel_buffer_size = 0;
    std::vector<int> texture_deletion_queue;
    std::mutex texture_deletion_mutex;
    mat4 model_matrix{};
    mat4 view_matrix{};
    mat4 projection_matrix{};
    std::vector<mat4> matrix_stack;
    bool hint_depth_test = false;
    bool hint_framebuffer_copy = true;
    bool hint_depth_sort = false;
    bool flush_on_view_change = true;
    // The sketch's own mark on a context (createGraphics with a GraphicsTag); nothing here reads it.
    int32_t tag = 0;

  private:
    void construct(bool without_extras);
    // The fast path of rect and ellipse: one vertex-less instanced fill shape.
    bool instanced_fill_allowed() const;
    // An instanced shape in the fill colour (the debug font's glyphs are instances too).
    UShape instance_shape(uint8_t kind, const mat4& transform, const std::array<float, 4>& uv_rect) const;
    void submit_instance(uint8_t kind, const mat4& transform, const std::array<float, 4>& uv_rect);
    void build_unit_meshes();
    // Colour-mode values to 0..1 channels; false for colour modes without a conversion.
    bool convert_color(float c1, float c2, float c3, float a, color4& out) const;
    // As convert_color, reading colour modes without a conversion as RGB.
    color4 color_or_rgb(float c1, float c2, float c3, float a) const;
    // Sets a style colour from colour-mode values (kept under modes without a conversion) and
    // turns the style on.
    void set_style_color(color4& color, bool& enabled, float c1, float c2, float c3, float a);
    void record_vertex(const Vertex& v);
    // Whether a vertex recorded now also goes to the fill: points and lines have no inside, so
    // they are recorded as strokes only.
    bool records_fill() const {
        return fill_enabled && shape_kind != POINTS && shape_kind != LINES && shape_kind != LINE_STRIP;
    }
    // Gives a recorded vertex its list's colour, noting a translucent one.
    void paint_recorded(Vertex& v, const color4& color);
    // Appends count vertices to each list a vertex recorded now goes to (none, the stroke's, the
    // fill's or both), as vertex() records them at the origin; gives how many lists and where
    // each list's new vertices begin, for the caller to write their positions.
    int append_recorded(size_t count, Vertex* first[2]);
    // The first count points of the ellipse around (cx, cy) with radii (rx, ry), recorded as
    // vertex(x, y, 0) records them.
    void record_ellipse_points(float cx, float cy, float rx, float ry, size_t count);
    int light_state_index_for_current();
    // A shape of one recorded list (left empty) under the current kind, matrix, texture and
    // shader, for submit_fill_shape and submit_stroke_shape to finish.
    UShape recorded_shape(std::vector<Vertex>& list, bool filled, bool close);
};

}  // namespace ostrel
