// The OpenGL 3.3 shape renderer drawing into a framebuffer of the test's own, read back pixel by
// pixel. The context is a plain drawing context with a pixel projection: model units are pixels,
// y down.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/VertexBuffer.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PShader.h"
#include "graphics/opengl/UShapeRendererOpenGL_3.h"
#include "graphics/opengl/builtin_shaders.h"
#include "graphics/opengl/shape_test_support.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

using namespace ostrel;

namespace {

// The target, the viewport and the projection share this size, so the literal coordinates in the
// tests below have to stay under 64 to be read back.
constexpr int W = 64;
constexpr int H = 64;

// Column-major, as GL expects: x maps to 2x/64 - 1 and y to 1 - 2y/64, so (0, 0) is the top left
// corner, (32, 32) the centre and (64, 64) the bottom right. The small negative z factor makes a
// larger z nearer: z 10 becomes -0.01. Depths beyond about 1000 either way are clipped.
mat4 pixel_projection() {
    mat4 m{};
    m[0] = 2.0f / W;
    m[5] = -2.0f / H;
    m[10] = -0.001f;
    m[12] = -1;
    m[13] = 1;
    m[15] = 1;
    return m;
}

// The scale applies before the offset, so a unit square under translation(4, 4, 20) covers 4 to 24
// on both axes. Depth is scaled as well.
mat4 translation(float x, float y, float scale = 1) {
    mat4 m = MAT4_IDENTITY;
    m[0] = m[5] = m[10] = scale;
    m[12] = x;
    m[13] = y;
    return m;
}

// Compiles one program per built-in role, in role order, and needs a current GL context. The index
// given as missing gets a null pointer instead of being skipped, so the later programs keep their
// role's index. The default of 99 is meant to match no role. The pointers are raw, and nothing in
// this function frees them.
std::vector<PShader*> builtin_programs(size_t missing = 99) {
    std::vector<PShader*> programs;
    for (size_t i = 0; i < BUILTIN_SHADER_ROLE_COUNT; ++i) {
        if (i == missing) {
            programs.push_back(nullptr);
            continue;
        }
        const ShaderSource& s = builtin_shader_sources[i];
        auto* p = new PShader("<shader name>");
        p->load(s.get_vertex_source(), s.get_fragment_source(), s.get_geometry_source());
        programs.push_back(p);
    }
    return programs;
}

// The corners run top left, top right, bottom right, bottom left, an order that is valid both for
// POLYGON and for TRIANGLE_FAN; several tests switch the mode afterwards and rely on that. The
// transparent flag is set here from the alpha, because an alpha below 1 in the vertices is not
// itself the flag.
UShape rect_shape(float x, float y, float w, float h, float r, float g, float b, float a = 1) {
    UShape s = test_shape(POLYGON,
                          {test_vertex(x, y, 0, r, g, b, a), test_vertex(x + w, y, 0, r, g, b, a),
                           test_vertex(x + w, y + h, 0, r, g, b, a), test_vertex(x, y + h, 0, r, g, b, a)},
                          true);
    s.transparent = a < 1;
    return s;
}

// The triangles all lie on top of each other: tests use this for counts and bytes, not for
// coverage. It yields 3 * count vertices, with alpha 1.
UShape triangles_of(int count, float r, float g, float b) {
    UShape s;
    s.mode = TRIANGLES;
    s.filled = true;
    for (int i = 0; i < count; ++i) {
        s.vertices.push_back(test_vertex(0, 0, 0, r, g, b));
        s.vertices.push_back(test_vertex(4, 0, 0, r, g, b));
        s.vertices.push_back(test_vertex(0, 4, 0, r, g, b));
    }
    return s;
}

// Red goes in the lowest byte, so on a little-endian machine the bytes in memory read R, G, B, A.
// For example, rgba(255, 128, 0) is 0xFF0080FF.
uint32_t rgba(int r, int g, int b, int a = 255) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}

::testing::AssertionResult near_color(uint32_t actual, uint32_t expected, int tolerance = 2) {
    // Each channel is compared on its own, as signed ints so that the difference cannot wrap.
    // Alpha counts too: a blended pixel must end up opaque to match a colour made by rgba() with
    // its default alpha.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>(actual >> shift & 0xFF);
        const int e = static_cast<int>(expected >> shift & 0xFF);
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// A test sets the modes on graphics, queues shapes with submit(), renders them with draw() and
// checks pixels with at(). Renderer internals such as draw_items, batches and transforms are read
// after draw(), since they still describe the last flush.
class ShapeRenderer : public GLTest {
  protected:
    // The order matters: the base class comes first because the target, the shaders and the
    // renderer all make GL calls, and the framebuffer is bound before clear() so that the clear
    // reaches the test's own target.
    void SetUp() override {
        GLTest::SetUp();
        graphics.width = W;
        graphics.height = H;
        graphics.view_matrix = MAT4_IDENTITY;
        graphics.projection_matrix = pixel_projection();
        target = std::make_unique<GLTestTarget>(W, H, true);
        glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
        glViewport(0, 0, W, H);
        clear();
        renderer = std::make_unique<UShapeRendererOpenGL_3>();
        renderer->init(&graphics, builtin_programs());
    }
    // The renderer and the target go while the context of the base class is still there, since
    // releasing GL objects needs it. The framebuffer is unbound before its owner is destroyed.
    void TearDown() override {
        renderer.reset();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.reset();
        GLTest::TearDown();
    }

    // Depth writes may be off after a flush, and a cleared depth buffer needs them.
    void clear() {
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void submit(UShape s) { renderer->submit_shape(std::move(s)); }
    // Closes the frame right after the flush, so the returned figures belong to this one draw.
    // Tests that draw twice depend on it, expecting 2 draw calls and then 1 rather than a running
    // total.
    FrameStatistics draw() {
        renderer->flush(graphics.view_matrix, graphics.projection_matrix);
        renderer->end_frame_statistics();
        return renderer->frame_statistics();
    }
    // Pixels counted from the top, like the shapes' coordinates.
    uint32_t at(int x, int y) const { return target->pixel(x, H - 1 - y); }

    // Declared before the renderer, which is given its address in init(), so that it is destroyed
    // after the renderer.
    PGraphics graphics{true};
    std::unique_ptr<GLTestTarget> target;
    std::unique_ptr<UShapeRendererOpenGL_3> renderer;
};

TEST_F(ShapeRenderer, FillsInEveryShapeRenderMode) {
    for (int mode : {SHAPE_RENDER_MODE_SUBMISSION_ORDER, SHAPE_RENDER_MODE_SORTED, SHAPE_RENDER_MODE_IMMEDIATE}) {
        SCOPED_TRACE(mode);
        clear();
        graphics.shape_render_mode = mode;
        submit(rect_shape(4, 4, 20, 20, 1, 0, 0));
        submit(rect_shape(40, 40, 10, 10, 0, 1, 0));
        // Each rectangle becomes two triangles, six vertices, so the two make twelve. With 40
        // bytes for a flat vertex and 4 for an index, the upload comes to 480 + 48 = 528 bytes.
        const FrameStatistics s = draw();
        EXPECT_TRUE(near_color(at(10, 10), rgba(255, 0, 0)));
        EXPECT_TRUE(near_color(at(45, 45), rgba(0, 255, 0)));
        EXPECT_TRUE(near_color(at(30, 30), rgba(0, 0, 0)));
        // Same program, one stored matrix, contiguous vertices: one batch.
        EXPECT_EQ(s.draw_calls, 1u);
        EXPECT_EQ(s.total_shapes, 2u);
        // Twelve flat vertices (the colour program reads no normal), and an index for each:
        // the fill programs draw by index.
        EXPECT_EQ(s.uploaded_bytes, 12u * 40 + 12u * 4);
    }
}

// A block holds 256 matrices, so 300 shapes with different matrices must spill into a second
// block. Shapes 0 to 255 share the first one and shapes 256 to 299 the next, and the pixels show
// whether each shape found its own matrix across that border.
TEST_F(ShapeRenderer, ModelMatricesReachTheirVerticesAcrossTransformBlocks) {
    graphics.shape_render_mode = SHAPE_RENDER_MODE_SORTED;
    for (int i = 0; i < 300; ++i) {
        UShape s = rect_shape(0, 0, 2, 2, 1, 1, 1);
        // Squares of 2 x 2 pixels stand on a grid with a step of 3, twenty to a row, leaving a gap
        // of one pixel. Shape 299 lands at (57, 42), still inside the target. Below, +1 probes the
        // inside of a square and +2 the gap after it.
        s.model_matrix = translation(static_cast<float>(i % 20 * 3), static_cast<float>(i / 20 * 3));
        submit(std::move(s));
    }
    draw();
    ASSERT_EQ(renderer->draw_items.size(), 300u);
    // The other block numbers are compared with this one, so the test does not depend on the
    // number at which the renderer starts.
    const int32_t first_block = renderer->draw_items[0].transforms_block;
    EXPECT_EQ(renderer->draw_items[255].transforms_block, first_block);
    EXPECT_EQ(renderer->draw_items[256].transforms_block, first_block + 1);
    EXPECT_EQ(renderer->draw_items[299].transforms_block, first_block + 1);
    EXPECT_EQ(renderer->transforms.size(), 300u);
    for (int i : {0, 1, 255, 256, 299}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(near_color(at(i % 20 * 3 + 1, i / 20 * 3 + 1), rgba(255, 255, 255)));
        EXPECT_TRUE(near_color(at(i % 20 * 3 + 2, i / 20 * 3 + 2), rgba(0, 0, 0)));
    }

    // A matrix that comes back after another is found again in its block (strokes, drawn with
    // the identity, take turns with the fills between them): one copy each, one batch.
    const mat4 a = translation(10, 50);
    const mat4 b = translation(30, 50);
    for (const mat4& m : {a, a, b, a, b}) {
        UShape s = rect_shape(0, 0, 2, 2, 1, 1, 1);
        s.model_matrix = m;
        submit(std::move(s));
    }
    draw();
    // The 300 matrices of the previous draw are gone: the list starts afresh with each flush, and
    // five shapes leave just the two different matrices in it.
    EXPECT_EQ(renderer->transforms.size(), 2u);
    EXPECT_EQ(renderer->batches.size(), 1u);
    EXPECT_TRUE(near_color(at(11, 51), rgba(255, 255, 255)));
    EXPECT_TRUE(near_color(at(31, 51), rgba(255, 255, 255)));
    EXPECT_TRUE(near_color(at(21, 51), rgba(0, 0, 0)));
}

// The instance kinds used here are 1 for a quad, 2 for a circle and 3 for a glyph. Their geometry
// comes from meshes the renderer owns, so the shapes carry no vertices and the upload is 96 bytes
// per instance.
TEST_F(ShapeRenderer, InstancedQuadsAndCircles) {
    for (int mode : {SHAPE_RENDER_MODE_SUBMISSION_ORDER, SHAPE_RENDER_MODE_SORTED}) {
        SCOPED_TRACE(mode);
        clear();
        graphics.shape_render_mode = mode;
        UShape quad;
        quad.instance_kind = 1;
        quad.instance_transform = translation(4, 4, 20);
        quad.instance_color = {0, 0, 1, 1};
        UShape circle;
        circle.instance_kind = 2;
        // Centre (45, 45) and radius 10. Pixel (53, 45) is about 8 away and covered; (53, 53) is
        // about 11.3 to 12 away and so outside, although a square of the same size would cover it.
        circle.instance_transform = translation(45, 45, 10);
        circle.instance_color = {1, 1, 0, 1};
        submit(quad);
        submit(circle);
        const FrameStatistics s = draw();
        EXPECT_TRUE(near_color(at(10, 20), rgba(0, 0, 255)));
        EXPECT_TRUE(near_color(at(26, 26), rgba(0, 0, 0)));
        EXPECT_TRUE(near_color(at(45, 45), rgba(255, 255, 0)));
        EXPECT_TRUE(near_color(at(53, 45), rgba(255, 255, 0)));
        EXPECT_TRUE(near_color(at(53, 53), rgba(0, 0, 0)));  // outside the rim
        EXPECT_EQ(s.instanced_shapes, 2u);
        EXPECT_EQ(s.uploaded_bytes, 2u * 96);
    }
    // A glyph quad is transparent and sorts by the depth of its centre among transparent items.
    UShape glyph;
    glyph.instance_kind = 3;
    glyph.instance_transform = translation(0, 0, 8);
    // The glyph is submitted first and its transparent flag is left alone, yet it must come out
    // second and transparent: the kind alone puts it in the transparent pass, behind the opaque
    // rectangle.
    submit(glyph);
    submit(rect_shape(0, 0, 4, 4, 1, 1, 1));
    draw();
    ASSERT_EQ(renderer->draw_items.size(), 2u);
    EXPECT_EQ(renderer->draw_items[1].pass, DRAW_PASS_TRANSPARENT);
    EXPECT_EQ(renderer->draw_items[1].transparent, 1);
    EXPECT_EQ(renderer->draw_items[1].gl_mode, static_cast<uint32_t>(GL_TRIANGLE_STRIP));
    EXPECT_EQ(renderer->circle_mesh.vertex_count, 38u);
    EXPECT_EQ(renderer->quad_mesh.vertex_count, 4u);
}

// The nearer shape is submitted before the farther one, so drawing in submission order would fail.
// Red last gives (0.5, 0.25, 0.25); green last would give (0.25, 0.5, 0.25) instead.
TEST_F(ShapeRenderer, TransparentShapesBlendFarthestFirst) {
    graphics.shape_render_mode = SHAPE_RENDER_MODE_SORTED;
    submit(rect_shape(0, 0, 64, 64, 0, 0, 1));
    // Plain triangles keep their depth through the fill conversion.
    UShape near = rect_shape(10, 10, 20, 20, 1, 0, 0, 0.5f);
    near.mode = TRIANGLE_FAN;
    // Through the projection, z 10 becomes depth -0.01 against 0 for the green shape, and the
    // smaller value is the nearer one.
    for (Vertex& v : near.vertices) v.position[2] = 10;  // nearer the camera
    UShape far = rect_shape(10, 10, 20, 20, 0, 1, 0, 0.5f);
    far.mode = TRIANGLE_FAN;
    submit(std::move(near));
    submit(std::move(far));
    draw();
    // Green over blue first, then red over that.
    EXPECT_TRUE(near_color(at(20, 20), rgba(128, 64, 64), 3));
    EXPECT_TRUE(near_color(at(40, 40), rgba(0, 0, 255)));
}

TEST_F(ShapeRenderer, StrokesInEveryStrokeRenderMode) {
    for (int shape_mode : {SHAPE_RENDER_MODE_SUBMISSION_ORDER, SHAPE_RENDER_MODE_SORTED}) {
        for (int stroke_mode : {80, 81, 82, 83, 84, 85}) {
            SCOPED_TRACE(std::to_string(shape_mode) + " " + std::to_string(stroke_mode));
            clear();
            graphics.shape_render_mode = shape_mode;
            graphics.stroke_render_mode = stroke_mode;
            // The line runs through the centres of pixel row 32. With a weight of 6 it covers y
            // from 29.5 to 35.5, so row 30 is inside and row 28 outside. A cap reaches at most 3
            // pixels before x = 8, which leaves column 4 black whichever cap is drawn.
            UShape s = test_shape(LINE_STRIP, {test_vertex(8, 32.5f), test_vertex(56, 32.5f)});
            s.stroke_weight = 6;
            submit(std::move(s));
            draw();
            EXPECT_TRUE(near_color(at(32, 32), rgba(255, 255, 255)));
            EXPECT_TRUE(near_color(at(32, 44), rgba(0, 0, 0)));
            EXPECT_TRUE(near_color(at(4, 32), rgba(0, 0, 0)));
            // The wide tolerance of 40 on row 30 leaves room for a softened edge; row 28 must
            // still be black.
            if (stroke_mode != 82) {
                // Six pixels wide (native lines keep the driver's width).
                EXPECT_TRUE(near_color(at(32, 30), rgba(255, 255, 255), 40));
                EXPECT_TRUE(near_color(at(32, 28), rgba(0, 0, 0)));
            }
        }
    }
}

TEST_F(ShapeRenderer, PointsInEveryPointRenderMode) {
    for (int shape_mode : {SHAPE_RENDER_MODE_SUBMISSION_ORDER, SHAPE_RENDER_MODE_SORTED}) {
        for (int point_mode : {96, 97, 98, 99}) {
            SCOPED_TRACE(std::to_string(shape_mode) + " " + std::to_string(point_mode));
            clear();
            graphics.shape_render_mode = shape_mode;
            graphics.point_render_mode = point_mode;
            // Size 6 reaches 3 pixels from each centre. Pixel (42, 42) is about 2.1 from (44, 44)
            // and so covered by a round point as well as a square one, while (20, 25) is 5.5 below
            // its point. Pixel (32, 32) would light up if the two points were joined by a line.
            UShape s = test_shape(POINTS, {test_vertex(20, 20, 0, 1, 0, 1), test_vertex(44, 44, 0, 1, 0, 1)});
            s.point_size = 6;
            submit(std::move(s));
            draw();
            EXPECT_TRUE(near_color(at(20, 20), rgba(255, 0, 255)));
            EXPECT_TRUE(near_color(at(42, 42), rgba(255, 0, 255)));
            EXPECT_TRUE(near_color(at(32, 32), rgba(0, 0, 0)));
            EXPECT_TRUE(near_color(at(20, 25), rgba(0, 0, 0)));
        }
    }
}

TEST_F(ShapeRenderer, LitFillWithoutLightsShowsTheEmissiveColour) {
    for (int mode : {SHAPE_RENDER_MODE_SUBMISSION_ORDER, SHAPE_RENDER_MODE_SORTED}) {
        SCOPED_TRACE(mode);
        clear();
        graphics.shape_render_mode = mode;
        LightState light;
        light.material_emissive[0] = 0.2f;
        light.material_emissive[1] = 0.4f;
        light.material_emissive[2] = 0.6f;
        // The shape names entry 1 through light_state_index, so the renderer has to look the state
        // up by index. With no lights, only the emissive term is left: 0.2, 0.4 and 0.6 times 255
        // give 51, 102 and 153. The white of the vertices must not show.
        graphics.light_states = {LightState{}, light};
        UShape s = rect_shape(0, 0, 32, 32, 1, 1, 1);
        s.lighting = true;
        s.light_state_index = 1;
        submit(std::move(s));
        draw();
        EXPECT_TRUE(near_color(at(16, 16), rgba(51, 102, 153)));
    }
}

// A transparent closed mesh takes two calls, one for the back faces and one for the front, so that
// the far side blends beneath the near side. The vertices keep alpha 1, so it is the flags and not
// the colours that ask for this; the same solid marked opaque takes one call.
TEST_F(ShapeRenderer, TransparentClosedSolidIsDrawnBackFacesFirst) {
    graphics.shape_render_mode = SHAPE_RENDER_MODE_SORTED;
    UShape solid = triangles_of(2, 1, 1, 1);
    solid.transparent = true;
    solid.closed_mesh = true;
    submit(solid);
    EXPECT_EQ(draw().draw_calls, 2u);
    solid.transparent = false;
    submit(solid);
    EXPECT_EQ(draw().draw_calls, 1u);
}

TEST_F(ShapeRenderer, UploadedBytesCountVerticesIndicesAndInstances) {
    graphics.shape_render_mode = SHAPE_RENDER_MODE_SORTED;
    // Two shapes of 16 triangles give 96 vertices, hence 3840 bytes of flat records and 384 of
    // indices. Four instances add another 384, for 4608 in total.
    submit(triangles_of(16, 1, 0, 0));
    UShape textured = triangles_of(16, 0, 1, 0);
    // Naming a texture, even the renderer's own white one, makes the shape count as textured and
    // splits it from the plain fill, which is why there are two fill batches.
    textured.texture_id = static_cast<int32_t>(renderer->white_texture);
    submit(textured);
    for (int i = 0; i < 4; ++i) {
        UShape quad;
        quad.instance_kind = 1;
        submit(quad);
    }
    const FrameStatistics s = draw();
    EXPECT_EQ(s.uploaded_bytes, 96u * 40 + 96u * 4 + 4u * 96);
    EXPECT_EQ(s.draw_calls, 3u);  // two fill batches and one of instances
    EXPECT_EQ(s.textured_shapes, 1u);
    EXPECT_GT(s.stream_bytes, 0u);
}

TEST_F(ShapeRenderer, CustomShadersAndVertexBuffersAreDrawnOneByOne) {
    for (int mode : {SHAPE_RENDER_MODE_SUBMISSION_ORDER, SHAPE_RENDER_MODE_SORTED}) {
        SCOPED_TRACE(mode);
        clear();
        graphics.shape_render_mode = mode;
        // The shapes hold plain pointers to this program and to the buffer below, so both must
        // live until draw() has returned.
        PShader custom("custom");
        ASSERT_TRUE(custom.load(ShaderSource::with_header(R"(
layout(location = 0) in vec4 a_position;
uniform mat4 u_model_matrix;
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;
void main() { gl_Position = u_projection_matrix * u_view_matrix * u_model_matrix * a_position; }
)"),
                                ShaderSource::with_header(R"(
out vec4 color;
void main() { color = vec4(1.0, 0.5, 0.0, 1.0); }
)"),
                                ""));
        // Lies at the origin and is moved by 30, so orange at (35, 5) together with black at (5,
        // 5) proves that the model matrix reached the custom program. The green of 0.5 reads back
        // as about 128.
        UShape shaded = rect_shape(0, 0, 10, 10, 1, 1, 1);
        shaded.shader = &custom;
        shaded.lighting = true;  // drawn without light uniforms
        shaded.model_matrix = translation(30, 0);
        submit(std::move(shaded));

        VertexBuffer buffer;
        buffer.set_shape(TRIANGLES, true);
        buffer.add_vertices(
            {test_vertex(0, 40, 0, 0, 1, 1), test_vertex(20, 40, 0, 0, 1, 1), test_vertex(0, 60, 0, 0, 1, 1)});
        // This shape has no vertices of its own, and its mode differs from the one given to the
        // buffer. The cyan triangle must still appear, shifted by 2: (5, 45) is inside it, and (1,
        // 45) would be covered only without the shift.
        UShape retained;
        retained.mode = POLYGON;
        retained.filled = true;
        retained.vertex_buffer = &buffer;
        retained.model_matrix = translation(2, 0);
        submit(std::move(retained));
        LogCapture log;
        const FrameStatistics s = draw();
        EXPECT_TRUE(near_color(at(35, 5), rgba(255, 128, 0)));
        EXPECT_TRUE(near_color(at(5, 5), rgba(0, 0, 0)));
        EXPECT_TRUE(near_color(at(5, 45), rgba(0, 255, 255)));
        EXPECT_TRUE(near_color(at(1, 45), rgba(0, 0, 0)));
        EXPECT_EQ(s.draw_calls, 2u);
        // The custom program is destroyed at the end of this pass, and GL may hand its name to the
        // next one. Unbinding it and dropping the cached state keeps the cache from taking the new
        // program for one already bound.
        glUseProgram(0);
        gl_state_cache.invalidate_all();
    }
}

// The flush must empty the queue even though it draws nothing. Otherwise the white rectangle would
// turn up in the next flush with a valid mode, which the black pixel at the end rules out.
TEST_F(ShapeRenderer, UnknownShapeRenderModeDropsTheShapes) {
    graphics.shape_render_mode = 147;
    submit(rect_shape(0, 0, 64, 64, 1, 1, 1));
    EXPECT_EQ(draw().draw_calls, 0u);
    EXPECT_TRUE(renderer->shapes.empty());
    graphics.shape_render_mode = SHAPE_RENDER_MODE_SUBMISSION_ORDER;
    draw();
    EXPECT_TRUE(near_color(at(32, 32), rgba(0, 0, 0)));
}

TEST_F(ShapeRenderer, SetUpFailuresAreReportedAndLeaveTheRendererUsable) {
    LogCapture log;
    UShapeRendererOpenGL_3 broken;
    // One missing program leaves all roles unset, including those whose program was present. The
    // vertex arrays and buffers exist all the same, while the white texture does not, so the
    // checks below also pin down how far init() gets before it stops.
    broken.init(&graphics, builtin_programs(4));
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{"shader_programms[4] is 'nullptr' shaders are not configured ... abort"});
    for (const ShaderProgram& role : broken.roles) EXPECT_EQ(role.id, 0u);
    EXPECT_NE(broken.vertex_array, 0u);
    EXPECT_NE(broken.vertex_stream.buffer, 0u);
    EXPECT_NE(broken.flat_vertex_array, 0u);
    EXPECT_NE(broken.flat_stream.buffer, 0u);
    EXPECT_NE(broken.transforms_stream.buffer, 0u);
    EXPECT_NE(broken.instance_stream.buffer, 0u);
    EXPECT_NE(broken.circle_mesh.vertex_array, 0u);
    EXPECT_EQ(broken.white_texture, 0u);

    log.clear();
    const uint32_t white = renderer->white_texture;
    // Role 11 is out of range and gives the one error. The two null programs for role 2 are
    // expected to leave a single warning between them.
    renderer->set_shader_program(nullptr, 11);
    renderer->set_shader_program(nullptr, 2);
    renderer->set_shader_program(nullptr, 2);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"'set_shader_program' :: invalid shader role"});
    EXPECT_EQ(log.warnings(),
              std::vector<std::string>{"'set_shader_program' :: cannot set shader program, shader is nullptr"});
    auto* replacement = new PShader("<shader name>");
    replacement->load(builtin_shader_sources[0].get_vertex_source(), builtin_shader_sources[0].get_fragment_source(),
                      "");
    // Fetched before the call, because set_shader_program() puts the new pointer in this slot and
    // the old one could no longer be reached for deletion.
    PShader* previous = renderer->shader_programs[0];
    renderer->set_shader_program(replacement, 0);
    EXPECT_EQ(renderer->roles[0].id, replacement->program.id);
    EXPECT_EQ(renderer->white_texture, white);
    delete previous;  // a replaced program is its caller's
}

TEST_F(ShapeRenderer, AProgramSetForTheColourRoleIsGivenTheNormals) {
    // The built-in colour program reads no normal, and its fills are uploaded without one; a
    // program set in its place may read them.
    std::string source = builtin_shader_sources[SHADER_ROLE_COLOR].get_vertex_source();
    const std::string colour = "v_color = a_color;";
    ASSERT_NE(source.find(colour), std::string::npos);
    // The position given to replace() must be valid, since std::string throws when it is npos; the
    // assertion above stops the test first if the built-in source no longer contains this exact
    // line.
    source.replace(source.find(colour), colour.size(), "v_color = vec4(a_normal.xyz, 1.0);");
    // Red vertices with normal (0, 1, 0): the built-in program shows red, and the edited one,
    // which outputs the normal as a colour, shows green only if the normals were uploaded.
    UShape green_normals = rect_shape(4, 4, 20, 20, 1, 0, 0);
    for (Vertex& v : green_normals.vertices) {
        v.normal[0] = 0;
        v.normal[1] = 1;
        v.normal[2] = 0;
    }
    submit(green_normals);
    draw();
    EXPECT_TRUE(near_color(at(10, 10), rgba(255, 0, 0)));
    auto* normals = new PShader("<shader name>");
    normals->load(source, builtin_shader_sources[SHADER_ROLE_COLOR].get_fragment_source(), "");
    PShader* previous = renderer->shader_programs[SHADER_ROLE_COLOR];
    renderer->set_shader_program(normals, SHADER_ROLE_COLOR);
    submit(green_normals);
    draw();
    EXPECT_TRUE(near_color(at(10, 10), rgba(0, 255, 0)));
    delete previous;  // a replaced program is its caller's
}

TEST_F(ShapeRenderer, FlatRecordsHoldTheVerticesBitForBit) {
    // Shapes of odd vertex counts, so that records start at both alignments and pairs of
    // streamed records span two shapes; every value of its own, and user data in the upper
    // half of the transform word.
    graphics.shape_render_mode = SHAPE_RENDER_MODE_SUBMISSION_ORDER;
    std::vector<UShape> shapes;
    float value = 0.0f;
    // The shapes start at records 0, 3, 12, 15 and 30, which gives both even and odd starts.
    for (int count : {3, 9, 3, 15, 3}) {
        UShape s = triangles_of(count / 3, 0, 0, 0);
        for (Vertex& v : s.vertices) {
            // The running value grows at each use, so neighbouring fields differ and a swapped or
            // shifted field shows up in the comparison. fmod keeps x and y on the target and the
            // colours below 1.
            v.position[0] = 1.0f + std::fmod(value += 0.37f, 50.0f);
            v.position[1] = 2.0f + std::fmod(value += 0.37f, 50.0f);
            v.position[2] = -(value += 0.37f) * 1e-3f;
            for (float& c : v.color) c = std::fmod(value += 0.13f, 1.0f);
            v.tex_coord[0] = value += 0.29f;
            v.tex_coord[1] = value += 0.29f;
            v.tex_coord[2] = value += 0.29f;
            // The renderer may replace only the low 16 bits. A word of 0x00AB0009 sent with
            // transform 2 must come back as 0x00AB0002.
            v.transform_id = 0xAB0000u + static_cast<uint32_t>(count);
        }
        shapes.push_back(s);
        submit(std::move(s));
    }
    draw();
    ASSERT_EQ(renderer->draw_items.size(), shapes.size());
    glBindBuffer(GL_ARRAY_BUFFER, renderer->flat_stream.buffer);
    for (size_t k = 0; k < shapes.size(); ++k) {
        SCOPED_TRACE(k);
        const DrawItem& item = renderer->draw_items[k];
        ASSERT_EQ(item.flat, 1u);
        const std::vector<Vertex>& in = shapes[k].vertices;
        std::vector<FlatVertex> records(in.size());
        // The item's base counts records, not bytes, hence the multiplication by the record size.
        glGetBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(item.base) * sizeof(FlatVertex),
                           static_cast<GLsizeiptr>(records.size() * sizeof(FlatVertex)), records.data());
        for (size_t i = 0; i < in.size(); ++i) {
            // The comparison covers the whole struct, so the four fields set here have to fill it
            // without padding. Copying by the size of the record's own fields leaves out what a
            // flat record does not hold, such as w.
            FlatVertex expected;
            std::memcpy(expected.position, in[i].position, sizeof expected.position);
            expected.transform_id = (in[i].transform_id & 0xFFFF0000u) | item.transform_id;
            std::memcpy(expected.color, in[i].color, sizeof expected.color);
            std::memcpy(expected.tex_coord, in[i].tex_coord, sizeof expected.tex_coord);
            EXPECT_EQ(std::memcmp(&records[i], &expected, sizeof expected), 0) << "vertex " << i;
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_F(ShapeRenderer, AFillWhoseWIsNotOneKeepsItsW) {
    // A flat record has no w; this triangle, given with w 2 at twice its coordinates, lies where
    // it would with w 1 only if its w reaches the program.
    UShape triangle = test_shape(
        TRIANGLES, {test_vertex(20, 20, 0, 0, 1, 0), test_vertex(40, 20, 0, 0, 1, 0), test_vertex(20, 40, 0, 0, 1, 0)},
        true);
    // All four components are doubled: (20, 20, 0, 1) becomes (40, 40, 0, 2), which the
    // perspective divide brings back to (20, 20). If w were lost, the triangle would start at (40,
    // 40) and cover pixel (44, 44) rather than (24, 24).
    for (Vertex& v : triangle.vertices) {
        for (float& p : v.position) p *= 2.0f;
    }
    submit(triangle);
    draw();
    ASSERT_EQ(renderer->draw_items.size(), 1u);
    // A value of 0 means that the shape went through the full vertex stream, the one that keeps w.
    EXPECT_EQ(renderer->draw_items[0].flat, 0u);
    EXPECT_TRUE(near_color(at(24, 24), rgba(0, 255, 0)));
    EXPECT_TRUE(near_color(at(44, 44), rgba(0, 0, 0)));
}

// A block of 256 matrices of 64 bytes takes 16384 bytes, already a multiple of 256. For 384 the
// next multiple is 43 * 384 = 16512; as 384 is not a power of two, rounding with a bit mask would
// give a wrong result.
TEST(TransformsBlockStride, RoundsTheBlockUpToTheAlignment) {
    EXPECT_EQ(transforms_block_stride_for(256), 16384u);
    EXPECT_EQ(transforms_block_stride_for(384), 16512u);
}

namespace {

// A 2 x 2 texture: red, green in the first row; blue, white in the second.
GLuint quadrant_texture() {
    const uint32_t pixels[4] = {rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255), rgba(255, 255, 255)};
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete. Nearest filtering also keeps the four texels from mixing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The binds above went straight to GL, so what the state cache remembers may no longer be
    // true.
    reset_gl_state_cache_full();
    return id;
}

}  // namespace

TEST_F(ShapeRenderer, TexturedFillsAndInstancesSampleTheirTexture) {
    const GLuint texture = quadrant_texture();
    for (int mode : {SHAPE_RENDER_MODE_SUBMISSION_ORDER, SHAPE_RENDER_MODE_SORTED}) {
        SCOPED_TRACE(mode);
        clear();
        graphics.shape_render_mode = mode;
        UShape fill = rect_shape(0, 0, 32, 32, 1, 1, 1);
        fill.mode = TRIANGLE_FAN;  // keeps its texture coordinates through the fill conversion
        // Listed in the corner order of rect_shape, so the first texel row lies along the top edge
        // and each texel fills a square of 16 x 16 pixels.
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            fill.vertices[i].tex_coord[0] = uv[i][0];
            fill.vertices[i].tex_coord[1] = uv[i][1];
        }
        fill.texture_id = static_cast<int32_t>(texture);
        submit(std::move(fill));
        UShape glyph;
        glyph.instance_kind = 1;
        glyph.instance_transform = translation(32, 32, 32);
        glyph.instance_uv_rect = {0.5f, 0.5f, 1, 1};  // the white texel only
        glyph.instance_color = {1, 0, 1, 1};
        glyph.texture_id = static_cast<int32_t>(texture);
        submit(std::move(glyph));
        draw();
        EXPECT_TRUE(near_color(at(8, 8), rgba(255, 0, 0)));
        EXPECT_TRUE(near_color(at(24, 8), rgba(0, 255, 0)));
        EXPECT_TRUE(near_color(at(8, 24), rgba(0, 0, 255)));
        EXPECT_TRUE(near_color(at(24, 24), rgba(255, 255, 255)));
        EXPECT_TRUE(near_color(at(48, 48), rgba(255, 0, 255)));
    }
    glDeleteTextures(1, &texture);
    // GL may give the deleted name to a later texture, and a cache that still remembered it could
    // skip the bind.
    gl_state_cache.forget_texture(static_cast<int32_t>(texture));
}

// Each case isolates one term of the light sum, with the material's emissive colour at zero so
// that nothing else adds to the pixel. The fourth component of the position is 0 for a directional
// light and 1 for one at a point.
TEST_F(ShapeRenderer, LightingModel) {
    struct Case {
        const char* what;
        float position[4];
        float ambient[3];
        float falloff[3];
        uint32_t expected;
    } cases[] = {
        {"ambient light", {0, 0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, rgba(128, 0, 0)},
        {"constant falloff at any distance", {16, 16, 50, 1}, {0, 1, 0}, {1, 0, 0}, rgba(0, 255, 0)},
        {"quadratic falloff at distance 2", {16.5f, 16.5f, 2, 1}, {0, 0, 1}, {0, 0, 1}, rgba(0, 0, 64)},
        {"negative colours add nothing", {0, 0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, rgba(0, 0, 0)},
    };
    graphics.shape_render_mode = SHAPE_RENDER_MODE_SORTED;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        LightState light;
        light.light_count = 1;
        std::copy(c.position, c.position + 4, light.light_position[0]);
        std::copy(c.ambient, c.ambient + 3, light.light_ambient[0]);
        std::copy(c.falloff, c.falloff + 3, light.light_falloff[0]);
        light.light_normal[0][2] = -1;
        for (float& m : light.material_ambient) m = 1;
        for (float& m : light.material_emissive) m = 0;
        graphics.light_states = {light};
        UShape s = rect_shape(0, 0, 32, 32, 1, 1, 1);
        s.mode = TRIANGLE_FAN;
        s.lighting = true;
        submit(std::move(s));
        draw();
        EXPECT_TRUE(near_color(at(16, 16), c.expected, 3));
    }

    // A directional light along the normal lights one face; the reverse face is lit with its
    // normal negated, so it stays dark.
    clear();
    LightState light;
    light.light_count = 1;
    light.light_normal[0][2] = -1;
    light.light_diffuse[0][0] = 1;
    for (float& m : light.material_emissive) m = 0;
    graphics.light_states = {light};
    // Two triangles side by side, alike but for their winding, with the same normal towards the
    // viewer. The checks accept either one as the lit face and require only that one is red and
    // the other black.
    for (bool clockwise : {true, false}) {
        UShape s = test_shape(TRIANGLES, {}, true);
        const float x = clockwise ? 0.0f : 32.0f;
        s.vertices = {test_vertex(x, 0), test_vertex(x + 30, 0), test_vertex(x, 30)};
        if (!clockwise) std::swap(s.vertices[1], s.vertices[2]);
        for (Vertex& v : s.vertices) v.normal[2] = 1;
        s.lighting = true;
        submit(std::move(s));
    }
    draw();
    const uint32_t first = at(5, 5);
    const uint32_t second = at(37, 5);
    EXPECT_NE(first, second);
    EXPECT_TRUE(near_color(first, rgba(255, 0, 0)) || near_color(second, rgba(255, 0, 0)));
    EXPECT_TRUE(near_color(first, rgba(0, 0, 0)) || near_color(second, rgba(0, 0, 0)));
}

TEST_F(ShapeRenderer, DepthSortingHintSplitsTransparentTriangles) {
    graphics.shape_render_mode = SHAPE_RENDER_MODE_SORTED;
    graphics.hint_depth_sort = true;
    UShape s = triangles_of(2, 1, 0, 0);
    // A seventh vertex that completes no triangle. It must be dropped: the shape splits into two
    // items of three vertices, starting at 0 and 3. The two triangles have equal depth, so this
    // also expects the sort to keep their order.
    s.vertices.push_back(test_vertex(1, 1));
    for (Vertex& v : s.vertices) v.color[3] = 0.5f;
    s.transparent = true;
    submit(std::move(s));
    draw();
    ASSERT_EQ(renderer->draw_items.size(), 2u);
    EXPECT_EQ(renderer->draw_items[0].count, 3u);
    EXPECT_EQ(renderer->draw_items[1].first, 3u);
    EXPECT_EQ(renderer->draw_items[1].pass, DRAW_PASS_TRANSPARENT);
    graphics.hint_depth_sort = false;
}

// The width is the weight times the pixel density: 3 * 2 = 6. A weight of 10000 has to be cut to
// the driver's maximum before it reaches GL, because the query returns the width as it was set.
// The line width outlives the draw, so it is put back to 1.
TEST_F(ShapeRenderer, NativeLineWidthFollowsDensityAndIsClamped) {
    LogCapture log;
    graphics.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
    graphics.pixel_density = 2;
    UShape s = test_shape(LINE_STRIP, {test_vertex(8, 32.5f), test_vertex(56, 32.5f)});
    s.stroke_weight = 3;
    submit(s);
    draw();
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 6);
    s.stroke_weight = 10000;
    submit(s);
    draw();
    GLfloat range[2] = {0, 0};
    glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, range[1]);
    glLineWidth(1);
    graphics.pixel_density = 1;
}

TEST_F(ShapeRenderer, ProgramStateOperations) {
    // A role out of range falls back to the colour program.
    renderer->select_program(11);
    EXPECT_EQ(renderer->current_program.id, renderer->roles[SHADER_ROLE_COLOR].id);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(static_cast<GLuint>(program), renderer->roles[SHADER_ROLE_COLOR].id);
    renderer->select_program(3);
    glUseProgram(0);  // behind the renderer's back: a repeated selection issues no GL call
    renderer->select_program(3);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);

    graphics.hint_depth_test = false;
    renderer->set_transparent_state(true);
    GLboolean depth_write = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(depth_write);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    renderer->set_transparent_state(false);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
    EXPECT_TRUE(depth_write);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // At most eight lights reach the program.
    const ShaderProgram& lit = renderer->roles[SHADER_ROLE_COLOR_LIGHTS];
    // Uniform uploads go to the program in use, so the lit program is bound by hand before
    // upload_light_state() is called directly.
    glUseProgram(lit.id);
    LightState many;
    many.light_count = 12;
    // Light i gets the red value i + 1, so the last light that may pass, index 7, reads back as 8.
    // The count of 12 must be cut to 8.
    for (int i = 0; i < LightState::MAX_LIGHTS; ++i) many.light_diffuse[i][0] = static_cast<float>(i + 1);
    renderer->upload_light_state(SHADER_ROLE_COLOR_LIGHTS, many);
    GLint count = -1;
    glGetUniformiv(lit.id, lit.slot(ShaderProgram::LIGHT_COUNT).location, &count);
    EXPECT_EQ(count, 8);
    GLfloat last[3] = {};
    glGetUniformfv(lit.id, glGetUniformLocation(lit.id, "lightDiffuse[7]"), last);
    EXPECT_EQ(last[0], 8);
    // Only the count is written this time. The array still holds the values of the upload before,
    // which do not matter while the count is 0.
    LightState none;
    renderer->upload_light_state(SHADER_ROLE_COLOR_LIGHTS, none);
    glGetUniformiv(lit.id, lit.slot(ShaderProgram::LIGHT_COUNT).location, &count);
    EXPECT_EQ(count, 0);
    glGetUniformfv(lit.id, glGetUniformLocation(lit.id, "lightDiffuse[7]"), last);
    EXPECT_EQ(last[0], 8);  // no array is uploaded without lights
    glUseProgram(0);
    reset_gl_state_cache_full();
}
