#pragma once
// One shape, or one part of a shape, to be drawn in a flush, and a run of items that share one
// draw call.

#include <cstdint>

#include "graphics/UShape.h"

namespace ostrel {

// The pass an item is drawn in; the passes are drawn in this order.
enum DrawPass : uint8_t {
    DRAW_PASS_OPAQUE = 0,
    DRAW_PASS_POINTS = 1,
    DRAW_PASS_LINES = 2,
    DRAW_PASS_TRANSPARENT = 3,
};

// Which built-in program draws an item; DRAW_PROGRAM_NONE items go to render_shape.
enum DrawProgram : uint32_t {
    DRAW_PROGRAM_INSTANCED_COLOR = 0,
    DRAW_PROGRAM_INSTANCED_TEXTURE = 1,
    DRAW_PROGRAM_COLOR = 2,
    DRAW_PROGRAM_TEXTURE = 3,
    DRAW_PROGRAM_COLOR_LIGHTS = 4,
    DRAW_PROGRAM_TEXTURE_LIGHTS = 5,
    DRAW_PROGRAM_POINT = 6,
    DRAW_PROGRAM_POINT_GEOMETRY = 7,
    DRAW_PROGRAM_LINE = 8,
    DRAW_PROGRAM_LINE_BARYCENTRIC = 9,
    DRAW_PROGRAM_LINE_GEOMETRY = 10,
    DRAW_PROGRAM_NONE = 11,
};

constexpr uint32_t NO_LIGHT_STATE = 0xFFFFFFFFu;

struct DrawItem {
    DrawItem() = default;
    explicit DrawItem(UShape* s)
        : shape(s), count(s->vertex_buffer != nullptr ? 0 : static_cast<uint32_t>(s->drawn_count())) {}

    uint8_t pass = DRAW_PASS_OPAQUE;
    uint32_t program = DRAW_PROGRAM_NONE;
    uint32_t texture = 0;
    uint32_t light_state = NO_LIGHT_STATE;
    uint32_t gl_mode = 0;
    uint8_t transparent = 0;
    UShape* shape = nullptr;
    uint32_t count = 0;
    uint32_t first = 0;
    uint32_t base = 0;
    // Items of the fill programs are drawn by index: index_count indices from first_index in the
    // index stream (the shape's own, or one per vertex).
    uint32_t index_count = 0;
    uint32_t first_index = 0;
    int32_t transforms_block = -1;
    // The vertices' matrix in the transforms block (0 is the program's u_model_matrix).
    uint32_t transform_id = 0;
    float depth = 0;
    uint8_t batchable = 0;
    // How a fill program's item lies to the viewport (ViewportEdges::Reach): wholly beyond an
    // edge, it takes no vertices (count 0) and draws no triangle.
    uint8_t reach = 0;
    // A colour fill drawn by the texture program through the texture's white texel: its
    // vertices are written with that texel's coordinates.
    uint8_t through_white_texel = 0;
    float white_texel[2] = {0, 0};
    // Written as flat vertices (FlatVertex, in the flat stream): the built-in colour and texture
    // programs read no normal nor a third texture coordinate, and the vertices' w is 1, so
    // three eighths fewer bytes to write and for the driver to fetch.
    uint8_t flat = 0;
    // Where the item's vertex edges start (the flush's vertices of both streams in turn).
    uint32_t edges_first = 0;
    // A kept shape drawn from the renderer's copy of it (KeptCopies): its draw commands in the
    // flush's indirect stream, which give ranges of the copy's indices and its move's record (one
    // range but where it straddles an edge of the viewport), from command_ranges' first_range.
    const KeptCopy* copy = nullptr;
    uint32_t command = 0;
    uint32_t command_count = 0;
    uint32_t first_range = 0;
};

struct DrawBatch {
    uint32_t first_item = 0;
    uint32_t item_count = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    // The distinct transform ids of the batch's items, while there are at most two; a count of
    // three means more.
    uint32_t transform_ids[2] = {0, 0};
    uint8_t transform_id_count = 0;
    // A batch of copies is drawn by its items' draw commands, in one call.
    uint32_t first_command = 0;
    uint32_t command_count = 0;
};

}  // namespace ostrel
