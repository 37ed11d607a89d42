// Polygons reach the fill tessellation and the stroke outliner from sketches, SVG files and OBJ
// files: any list of points, in any kind and style, must give whole triangles and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/stroke_outline.h"
#include "graphics/tessellation.h"

namespace {

// A cursor over the input: the settings are drawn first, and what remains becomes points. Past the
// end byte() gives 0 without moving, so even an empty input yields a full set of settings.
struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    // On the small grid one byte becomes a whole number from -16 to 15: 200 % 32 is 8, giving -8.
    // Otherwise four bytes are taken as the bits of a float, so NaN and infinity can come out.
    float number(bool small_grid) {
        if (small_grid) return static_cast<float>(static_cast<int>(byte() % 32) - 16);
        float value = 0.0f;
        // A braced list is evaluated left to right, so the bytes keep their input order.
        uint8_t bytes[4] = {byte(), byte(), byte(), byte()};
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const uint8_t control = in.byte();
    const bool small_grid = (control & 1) != 0;  // integer points: many crossings and collinear runs
    const int kind = 17 + in.byte() % 11;
    const int mode = 111 + in.byte() % 5;
    ostrel::StrokeStyle style;
    style.stroke_join = 47 + in.byte() % 8;
    // The product binds before the sum: byte 5 gives 50 + 2 * 7 = 64. The first form yields 50, 57
    // or 64, the second 64 to 67.
    style.stroke_cap = (control & 2) ? 50 + in.byte() % 3 * 7 : 64 + in.byte() % 4;
    style.stroke_weight = (control & 4) ? in.number(false) : static_cast<float>(in.byte() % 16);
    style.join_round_resolution = (control & 8) ? in.number(false) : 0.34906584f;
    style.cap_round_resolution = (control & 8) ? in.number(false) : 0.34906584f;
    style.miter_angle_limit = static_cast<float>(in.byte());
    const bool closed = (control & 16) != 0;

    std::vector<ostrel::Vertex> vertices;
    // A point cut short by the end of the input is completed with zero bytes.
    while (in.size > 0 && vertices.size() < 200) {
        ostrel::Vertex v{};
        v.position[0] = in.number(small_grid);
        v.position[1] = in.number(small_grid);
        v.position[3] = 1.0f;
        vertices.push_back(v);
    }

    // The conversion works on copies, because the check below needs the kind as drawn and the
    // strokes need the original points.
    int fill_kind = kind;
    std::vector<ostrel::Vertex> fill = vertices;
    ostrel::convert_fill_shape_to_triangles(fill_kind, fill, mode);
    // These three kinds are exempt from the whole-triangle check; an empty result passes it.
    if (fill.size() % 3 != 0 && kind != 23 && kind != 24 && kind != 25) std::abort();

    std::vector<ostrel::StrokePoint> points;
    for (const ostrel::Vertex& v : vertices) points.push_back({v.position[0], v.position[1]});
    std::vector<ostrel::StrokePoint> outline;
    ostrel::build_stroke_outline(points, closed, style.stroke_weight, style.stroke_join, style.stroke_cap,
                                 style.join_round_resolution, style.cap_round_resolution, style.miter_angle_limit,
                                 outline);
    if (outline.size() % 3 != 0) std::abort();

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const ostrel::StrokeView view{identity, identity, 640.0f, 480.0f};
    std::vector<ostrel::Vertex> triangles;
    // The same points and style again, now as full vertices with a view and a transform.
    ostrel::stroke_outline_2d(view, identity, vertices, style, closed, triangles);
    if (triangles.size() % 3 != 0) std::abort();
    return 0;
}
