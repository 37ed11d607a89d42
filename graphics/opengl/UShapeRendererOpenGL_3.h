#pragma once
// The shape renderer of the OpenGL 3.3 context. It keeps the shapes of a frame and, at every
// flush, converts them (ShapeProcessor), turns them into draw items, merges neighbouring items
// into batches and draws them with the eleven built-in programs, one per shader role, streaming
// vertices, instance records and model matrices.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/LightState.h"
#include "graphics/UShape.h"
#include "graphics/UShapeRenderer.h"
#include "graphics/mat4.h"
#include "graphics/opengl/DrawItem.h"
#include "graphics/opengl/FrameStatistics.h"
#include "graphics/opengl/ShaderProgram.h"
#include "graphics/opengl/ShapeProcessor.h"
#include "graphics/opengl/StreamBuffer.h"
#include "graphics/opengl/kept_copies.h"
#include "graphics/viewport_edges.h"

namespace ostrel {

class PGraphics;
class PShader;

// The index of a built-in program: in the renderer's program list, its role slots and the
// built-in program table.
enum ShaderRole : uint32_t {
    SHADER_ROLE_COLOR = 0,
    SHADER_ROLE_TEXTURE = 1,
    SHADER_ROLE_COLOR_LIGHTS = 2,
    SHADER_ROLE_TEXTURE_LIGHTS = 3,
    SHADER_ROLE_POINT = 4,
    SHADER_ROLE_LINE = 5,
    SHADER_ROLE_LINE_BARYCENTRIC = 6,
    SHADER_ROLE_LINE_GEOMETRY = 7,
    SHADER_ROLE_POINT_GEOMETRY = 8,
    SHADER_ROLE_INSTANCED_COLOR = 9,
    SHADER_ROLE_INSTANCED_TEXTURE = 10,
    SHADER_ROLE_COUNT = 11,
};

const char* shader_role_name(uint32_t role);

// Bytes from one block of 256 model matrices to the next: 16,384 rounded up to the alignment.
uint32_t transforms_block_stride_for(int32_t alignment);

// How the stream of a converted stroke or point (a shape's shader_conversion, 1 to 5) is drawn:
// its program, its GL primitive and the vertices of one. Null for the other shapes.
struct ConvertedDraw {
    uint32_t program;
    uint32_t gl_mode;
    uint32_t primitive_size;
};
const ConvertedDraw* converted_draw(uint8_t shader_conversion);

// Base geometry of instanced shapes: vertices of (x, y, u, v).
struct InstanceMesh {
    uint32_t vertex_array = 0;
    uint32_t buffer = 0;
    uint32_t vertex_count = 0;
    uint32_t gl_mode = 0;
};

class UShapeRendererOpenGL_3 : public UShapeRenderer {
  public:
    UShapeRendererOpenGL_3();
    ~UShapeRendererOpenGL_3() override;
    UShapeRendererOpenGL_3(const UShapeRendererOpenGL_3&) = delete;
    UShapeRendererOpenGL_3& operator=(const UShapeRendererOpenGL_3&) = delete;

    void flush(const mat4& view_matrix, const mat4& projection_matrix) override;
    // programs: the 11 compiled built-in programs in role order; the renderer owns them.
    void init(PGraphics* graphics, const std::vector<PShader*>& programs) override;
    void submit_shape(UShape&& shape) override;
    void set_shader_program(PShader* program, unsigned role) override;
    // The colour and texture programs that take a draw's two model matrices as uniforms (built-in
    // entries 12 and 13); the renderer owns them. Without them, or for a role another program was
    // set in, every draw reads its matrices from the block.
    void set_two_matrix_programs(PShader* colour, PShader* texture);
    void end_frame_statistics() override;
    FrameStatistics frame_statistics() override { return statistics; }
    bool supports_instanced_shapes() override { return true; }

    void select_program(uint32_t draw_program);
    void set_transparent_state(bool transparent);
    void upload_light_state(uint32_t role, const LightState& state);
    void print_frame_info() const;

    void draw_sorted(std::vector<UShape>& points, std::vector<UShape>& lines, std::vector<UShape>& triangles,
                     const mat4& view, const mat4& projection);
    void draw_submission_order(std::vector<UShape>& list, const mat4& view, const mat4& projection);
    // Whether an opaque item of the colour program draws the same pixels in the translucent
    // state, in submission order.
    bool opaque_colour_blends_to_itself() const;
    // view_projection: the fill programs' matrix, which places their triangles in the viewport.
    void upload_geometry(const mat4& view_projection);
    void upload_indices();
    // Whether an item is drawn from flat vertices: a fill of the built-in colour or texture
    // program (another program in either role might read the normal) whose vertices' w is 1.
    bool draws_flat(const DrawItem& item) const;
    // How a fill program's item lies to the viewport; where it straddles an edge, the edges of
    // each of its vertices go to edges.
    ViewportEdges::Reach find_reach(const DrawItem& item, uint8_t* edges);
    // The first block of this flush's matrices in transforms_stream.
    uint32_t upload_transforms();
    void fence_streams();

    bool classify_shape(DrawItem& item, UShape& shape);
    void build_batches();
    void set_frame_uniforms(const mat4& view_projection, const mat4& view);
    void begin_pass(uint8_t pass, bool has_batches, const mat4& view, const mat4& projection);
    void draw_sorted_passes(const mat4& view, const mat4& projection);
    void draw_batch(const DrawBatch& batch, bool force);
    void bind_instance_attributes(uint32_t first);

    void render_shape(UShape& shape, uint32_t first_vertex, bool has_transform_block);
    const OutlineStore::Outline& stored_outline(const UShape& shape) const {
        return shape_processor.outlines.outlines[static_cast<size_t>(shape.stored_outline)];
    }
    void apply_native_line_width_and_point_size(const UShape& shape);

    PGraphics* graphics = nullptr;
    std::vector<PShader*> shader_programs;
    // The roles set_shader_program gave another program than the one init was given.
    std::array<bool, SHADER_ROLE_COUNT> replaced_roles{};
    // The streams' limits are set as the context's objects are made. The rings of vertices and
    // indices hold four parts: a part is up to two corners (six indices) for each of the early
    // flush's recorded vertices, and eight such parts held some 30 MB more at a thousand moving
    // voices for no less driver time.
    StreamBuffer vertex_stream{GL_ARRAY_BUFFER, 64, 0, 4};
    // The flat items' vertices (FlatVertex), drawn through flat_vertex_array.
    StreamBuffer flat_stream{GL_ARRAY_BUFFER, sizeof(FlatVertex), 0, 4};
    // The triangles of the fill programs' items, as 32-bit positions in vertex_stream or, for
    // flat items, in flat_stream.
    StreamBuffer index_stream{GL_ELEMENT_ARRAY_BUFFER, 4, 0, 4};
    // Its element, a block of transforms, is sized by the context's alignment.
    StreamBuffer transforms_stream{GL_UNIFORM_BUFFER, 1, 0, 8};
    StreamBuffer instance_stream{GL_ARRAY_BUFFER, 96, 0, 8};
    // The moves and transform ids of the kept shapes drawn from copies, a 16-byte record each,
    // and their draw commands (five words each: indices, one instance, the first index, the
    // first vertex and the move's record).
    StreamBuffer move_stream{GL_ARRAY_BUFFER, 16, 0, 8};
    StreamBuffer command_stream{GL_DRAW_INDIRECT_BUFFER, 20, 0, 8};
    // Two flushes undrawn at most while the next is issued: the rasteriser still has one queued,
    // and each more held some 6 MB of binned triangles at a thousand moving voices.
    FlushesInFlight flushes_in_flight{2};
    uint32_t no_move_buffer = 0;
    // Kept shapes drawn by the colour and texture programs from flat records are drawn from
    // copies the renderer holds, moved by the vertex stage, where the context draws lists of
    // commands that each name their instance's record (GL 4.3); off, their vertices are written
    // moved into the upload, for comparing.
    bool draw_kept_from_copies = true;
    bool has_draw_commands = false;
    KeptCopies kept_copies;
    // The ranges of the copies' indices this flush draws, a pair of first and end each.
    std::vector<std::array<uint32_t, 2>> command_ranges;
    // The ranges of an item's copy to draw, by how it lies to the viewport (whose margins were
    // set for it).
    void choose_ranges(DrawItem& item, ViewportEdges::Reach reach);
    // Places the items drawn from copies in them and writes their moves and draw commands.
    void place_copied_items(uint32_t count);
    uint32_t vertex_array = 0;
    uint32_t flat_vertex_array = 0;
    std::array<ShaderProgram, SHADER_ROLE_COUNT> roles;
    // The colour and texture roles' two-matrix programs, and the uniforms they were last given.
    struct TwoMatrixProgram {
        PShader* shader = nullptr;
        ShaderProgram program;
        int32_t first_model = -1;
        int32_t second_model = -1;
        int32_t first_id = -1;
        mat4 first = {};
        mat4 second = {};
        uint32_t id = 0;
        bool set = false;
    };
    std::array<TwoMatrixProgram, 2> two_matrix_programs;
    // Draw calls made by a two-matrix program, for as long as the renderer lives.
    uint64_t two_matrix_draws = 0;
    // The two-matrix program that draws a batch, or none.
    TwoMatrixProgram* two_matrix_program_for(const DrawBatch& batch, uint32_t role);
    void use_two_matrix_program(TwoMatrixProgram& two, const DrawBatch& batch, const DrawItem& item);
    uint32_t white_texture = 0;
    InstanceMesh quad_mesh;
    InstanceMesh circle_mesh;
    std::vector<UShape> shapes;
    // Vertices of the shapes held for the next flush, and how many make the context flush
    // early (in submission order only, where an early flush draws the same pixels).
    uint64_t held_vertices = 0;
    uint64_t flush_part_vertices = 8192;
    int32_t depth_center_mode = 1;
    ShapeProcessor shape_processor;
    ShaderProgram current_program;
    bool transparent_state = false;
    int32_t draw_calls = 0;
    // Light state last uploaded to "color_lights" and to "texture_lights".
    std::array<int32_t, 2> uploaded_light_state{-1, -1};
    // Triangles wholly beyond an edge of the viewport are left out of the upload (they draw
    // nothing); off, every triangle is uploaded, for comparing.
    bool cull_beyond_viewport = true;
    // In submission order, opaque colour fills are drawn in the translucent state where that
    // draws the same pixels (opaque_colour_blends_to_itself), so that they share batches; off
    // for comparing.
    bool join_opaque_colour = true;
    // Colour fills next to textured shapes of a texture with a white texel noted
    // (OGL_white_texel), in the same state, are drawn by the texture program through that
    // texel: colour x 1 is the colour, so the same pixels, in the textured shapes' draw calls.
    // Off for comparing.
    bool join_fills_into_texture = true;
    void draw_fills_through_white_texels();
    ViewportEdges viewport_edges;
    // The edges of the flush's vertices, of the items that straddle one.
    std::vector<uint8_t> vertex_edges;
    // The bounds of the runs of the item being placed (kept lists carry their own).
    std::vector<ViewportEdges::Box> run_boxes;
    std::vector<DrawItem> draw_items;
    std::vector<DrawBatch> batches;
    uint32_t matrices_per_block = 256;
    std::vector<mat4> transforms;
    uint64_t stream_limit_bytes = 268435456;
    uint32_t transforms_block_stride = 0;
    int32_t bound_transforms_block = -1;
    // The block of this flush's first matrix in transforms_stream.
    uint32_t first_transforms_block = 0;
    std::vector<UShape> point_shapes;
    std::vector<UShape> line_shapes;
    std::vector<UShape> triangle_shapes;
    FrameCounters counters;
    FrameStatistics statistics;
    int64_t last_frame_time;

  private:
    void set_up_roles();
    void create_gpu_objects();
    void create_instance_mesh(InstanceMesh& mesh, const std::vector<float>& vertices, uint32_t gl_mode);
    // A new buffer for the stream, of capacity elements, which grows up to byte_limit.
    void renew_stream(StreamBuffer& stream, uint32_t capacity, uint64_t byte_limit);
    void reset_program_state();
    void use_role_program(uint32_t role);
    void set_view_uniforms(const ShaderProgram& program, const mat4& view, const mat4& projection, bool viewport,
                           bool perspective, bool scale);
    void set_uniform_matrix(int32_t location, const mat4& m);

    // The view and projection of the flush in progress.
    mat4 flush_view = MAT4_IDENTITY;
    mat4 flush_projection = MAT4_IDENTITY;
};

}  // namespace ostrel
