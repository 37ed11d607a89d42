/*
 * Turns recorded vertex lists into plain triangle lists for filling and decides how a shape is cut
 * into primitives for stroking. Filling enters through convert_fill_shape_to_triangles, which
 * picks a kind conversion or, for polygons, one of three triangulation strategies. Stroking enters
 * through primitive_groups_of, which reuses the strip and fan conversions. The conversions build a
 * new list and leave their input alone; too few vertices or a failed triangulation shows as an
 * empty result. The polygon path may also use the shared libtess2 tessellator, which is passed in
 * as an argument.
 */
#include "graphics/tessellation.h"

#include <polypartition.h>
#include <tesselator.h>
#include <mapbox/earcut.hpp>

#include <clipper2/clipper.h>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <list>

#include "runtime/logging.h"
#include "runtime/shared_globals.h"

namespace ostrel {

namespace {

// libtess2's sweep overflows and loses its way beyond this magnitude; newer releases of the
// library refuse such input themselves, the fork we build against does not.
constexpr float tessellator_coordinate_limit = 8388608.0f;  // 2^23

// Only x and y are tested, because the triangulators that rely on this work in the plane and
// ignore depth.
bool positions_are_finite(const std::vector<Vertex>& polygon) {
    for (const Vertex& v : polygon) {
        if (!std::isfinite(v.position[0]) || !std::isfinite(v.position[1])) return false;
    }
    return true;
}

// A vertex made from bare coordinates, with the template's normal and colour.
Vertex flat_vertex(float x, float y, const Vertex& source, bool keep_tex_coord) {
    Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = 0.0f;
    v.position[3] = 1.0f;
    for (int i = 0; i < 4; ++i) {
        v.normal[i] = source.normal[i];
        v.color[i] = source.color[i];
    }
    // Without the flag the texture coordinate keeps the default that Vertex{} gives it.
    if (keep_tex_coord) {
        for (int i = 0; i < 3; ++i) v.tex_coord[i] = source.tex_coord[i];
    }
    v.transform_id = 0;
    return v;
}

void append_triangle(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, const Vertex& c) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

}  // namespace

// Each triangle joins the first vertex to one outer edge, so n vertices give n - 2 triangles: five
// give (0,1,2), (0,2,3) and (0,3,4).
std::vector<Vertex> triangle_fan_to_triangles(const std::vector<Vertex>& fan) {
    std::vector<Vertex> out;
    // This must come before the reserve, where size() - 2 would wrap round to a huge unsigned
    // number for fewer than two vertices.
    if (fan.size() < 3) return out;
    out.reserve((fan.size() - 2) * 3);
    for (size_t i = 1; i + 1 < fan.size(); ++i) append_triangle(out, fan[0], fan[i], fan[i + 1]);
    return out;
}

// Each vertex after the second closes a triangle with the two before it; four vertices give
// (0,1,2) and (2,1,3).
std::vector<Vertex> triangle_strip_to_triangles(const std::vector<Vertex>& strip) {
    std::vector<Vertex> out;
    if (strip.size() < 3) return out;
    out.reserve((strip.size() - 2) * 3);
    for (size_t i = 0; i + 2 < strip.size(); ++i) {
        // Every other triangle swaps its first two corners so that all keep one winding.
        if (i % 2 == 0)
            append_triangle(out, strip[i], strip[i + 1], strip[i + 2]);
        else
            append_triangle(out, strip[i + 1], strip[i], strip[i + 2]);
    }
    return out;
}

std::vector<Vertex> quads_to_triangles(const std::vector<Vertex>& quads) {
    std::vector<Vertex> out;
    // Whole division drops an incomplete last quad: ten vertices give two groups and twelve output
    // vertices.
    const size_t groups = quads.size() / 4;
    out.reserve(groups * 6);
    for (size_t g = 0; g < groups; ++g) {
        const Vertex* q = &quads[g * 4];
        // Both triangles share the diagonal from corner 0 to corner 2 and keep the quad's winding.
        append_triangle(out, q[0], q[1], q[2]);
        append_triangle(out, q[2], q[3], q[0]);
    }
    return out;
}

// Neighbouring quads share a pair of vertices, so the loop advances by two: six vertices give
// (0,1,3,2) and (2,3,5,4). The last two corners are swapped so that each quad runs round its edge
// instead of crossing itself. An odd last vertex is ignored.
std::vector<Vertex> quad_strip_to_quads(const std::vector<Vertex>& strip) {
    std::vector<Vertex> out;
    if (strip.size() < 4) return out;
    out.reserve((strip.size() - 2) / 2 * 4);
    for (size_t i = 0; i + 3 < strip.size(); i += 2) {
        out.push_back(strip[i]);
        out.push_back(strip[i + 1]);
        out.push_back(strip[i + 3]);
        out.push_back(strip[i + 2]);
    }
    return out;
}

bool positions_fit_tessellator(const std::vector<Vertex>& polygon) {
    for (const Vertex& v : polygon) {
        // The comparison is negated on purpose: NaN fails every comparison, so it is rejected here
        // together with infinities and large values. A coordinate exactly at the limit still
        // passes.
        if (!(std::fabs(v.position[0]) <= tessellator_coordinate_limit) ||
            !(std::fabs(v.position[1]) <= tessellator_coordinate_limit))
            return false;
    }
    return true;
}

std::vector<Vertex> triangulate_polygon_earcut(const std::vector<Vertex>& polygon) {
    std::vector<Vertex> out;
    if (polygon.size() < 3 || !positions_are_finite(polygon)) return out;
    // Earcut takes the first ring as the outline and later ones as holes; with a single ring, its
    // indices are also indices into polygon.
    std::vector<std::vector<std::array<float, 2>>> rings(1);
    rings[0].reserve(polygon.size());
    for (const Vertex& v : polygon) rings[0].push_back({v.position[0], v.position[1]});
    const std::vector<uint32_t> indices = mapbox::earcut<uint32_t>(rings);
    out.reserve(indices.size());
    for (uint32_t index : indices) {
        // Copying the input vertex whole keeps its own colour, normal and texture coordinate,
        // which the other two strategies do not.
        if (index < polygon.size()) out.push_back(polygon[index]);
    }
    out.resize(out.size() - out.size() % 3);
    return out;
}

std::vector<Vertex> triangulate_polygon_tessellated(const std::vector<Vertex>& polygon, TESStesselator* tessellator,
                                                    int winding_rule) {
    std::vector<Vertex> out;
    if (tessellator == nullptr || polygon.empty() || !positions_fit_tessellator(polygon)) return out;
    // Two floats are read per vertex at a stride of sizeof(Vertex), which relies on the position
    // lying at the start of Vertex.
    tessAddContour(tessellator, 2, polygon.data(), static_cast<int>(sizeof(Vertex)), static_cast<int>(polygon.size()));
    if (tessTesselate(tessellator, winding_rule, TESS_POLYGONS, 3, 2, nullptr) != 1) return out;
    // These arrays belong to the tessellator and last only until it is used again, so the points
    // are copied out below.
    const TESSreal* points = tessGetVertices(tessellator);
    const TESSindex* elements = tessGetElements(tessellator);
    const int point_count = tessGetVertexCount(tessellator);
    const int element_count = tessGetElementCount(tessellator);
    if (points == nullptr || elements == nullptr) return out;
    out.reserve(static_cast<size_t>(element_count) * 3);
    // libtess2 marks an unused corner with TESS_UNDEF, and a triangle with such a corner is
    // skipped whole.
    const auto valid = [point_count](TESSindex i) { return i != TESS_UNDEF && i >= 0 && i < point_count; };
    for (int e = 0; e < element_count; ++e) {
        const TESSindex* tri = elements + e * 3;
        if (!valid(tri[0]) || !valid(tri[1]) || !valid(tri[2])) continue;
        for (int k = 0; k < 3; ++k) {
            // Points are packed as x, y pairs, so index 5 reads floats 10 and 11. The tessellator
            // can create points where edges cross, which have no input vertex, so each output
            // vertex takes its other attributes from the first one.
            out.push_back(flat_vertex(points[tri[k] * 2], points[tri[k] * 2 + 1], polygon[0], true));
        }
    }
    return out;
}

// Works in stages: a union removes self-crossings, holes are cut into their outlines, each outline
// is split into convex parts, and each part is triangulated. Only positions survive the stages, so
// the first vertex supplies normal and colour for the whole result.
std::vector<Vertex> triangulate_polygon_clean_partition(const std::vector<Vertex>& polygon) {
    std::vector<Vertex> out;
    if (polygon.empty()) return out;
    const Vertex& source = polygon[0];

    Clipper2Lib::PathsD solution;
    if (positions_are_finite(polygon)) {
        Clipper2Lib::PathD path;
        path.reserve(polygon.size());
        for (const Vertex& v : polygon) path.emplace_back(v.position[0], v.position[1]);
        try {
            // The precision of 2 keeps two decimal places, so 1.234 becomes 1.23 and points closer
            // than that can merge.
            Clipper2Lib::ClipperD clipper(2);
            clipper.AddSubject(Clipper2Lib::PathsD{path});
            if (!clipper.Execute(Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero, solution))
                solution.clear();
        } catch (const std::exception&) {
            // Coordinates beyond the clipper's integer range.
            solution.clear();
        }
    }
    if (solution.empty()) {
        std::fputs("Clipper2 failed to fix the polygon!\n", stderr);
        return out;
    }

    // The union gives outer outlines counter-clockwise and holes clockwise; holes are cut into
    // their outer outline first, so that they stay empty.
    TPPLPolyList polys;
    bool has_holes = false;
    for (const Clipper2Lib::PathD& result : solution) {
        if (result.size() < 3) continue;
        TPPLPoly poly;
        poly.Init(static_cast<long>(result.size()));
        for (size_t i = 0; i < result.size(); ++i) {
            poly[static_cast<int>(i)].x = result[i].x;
            poly[static_cast<int>(i)].y = result[i].y;
            poly[static_cast<int>(i)].id = static_cast<int>(i);
        }
        // The sign of the area tells a hole from an outline, matching the winding that the union
        // gives.
        const bool hole = !Clipper2Lib::IsPositive(result);
        has_holes = has_holes || hole;
        poly.SetHole(hole);
        poly.SetOrientation(hole ? TPPL_ORIENTATION_CW : TPPL_ORIENTATION_CCW);
        polys.push_back(poly);
    }
    TPPLPartition partition;
    if (has_holes) {
        TPPLPolyList outlines;
        if (partition.RemoveHoles(&polys, &outlines) == 0) {
            std::fputs("Convex partitioning failed!\n", stderr);
            return out;
        }
        // After the swap polys holds the outlines in either case, so the loop below needs no
        // second path.
        polys.swap(outlines);
    }

    TPPLPolyList parts;
    for (TPPLPoly& poly : polys) {
        // The convex partition expects its outlines counter-clockwise.
        poly.SetOrientation(TPPL_ORIENTATION_CCW);
        TPPLPolyList poly_parts;
        if (partition.ConvexPartition_HM(&poly, &poly_parts) == 0) {
            std::fputs("Convex partitioning failed!\n", stderr);
            // Only this outline is lost; failing to remove the holes above gives up the whole
            // polygon.
            continue;
        }
        // Splicing moves the list nodes across without copying the polygons.
        parts.splice(parts.end(), poly_parts);
    }
    for (TPPLPoly& part : parts) {
        TPPLPolyList triangles;
        if (partition.Triangulate_EC(&part, &triangles) == 0) {
            std::fputs("Triangulation failed for a convex part!\n", stderr);
            continue;
        }
        for (TPPLPoly& triangle : triangles) {
            if (triangle.GetNumPoints() != 3) continue;
            for (long k = 0; k < 3; ++k) {
                const TPPLPoint& p = triangle.GetPoint(k);
                out.push_back(flat_vertex(static_cast<float>(p.x), static_cast<float>(p.y), source, false));
            }
        }
    }
    return out;
}

// Works in place. An empty list returns early with its kind unchanged, while a polygon whose
// triangulation fails ends up as TRIANGLES with no vertices.
void convert_fill_shape_to_triangles(int& kind, std::vector<Vertex>& vertices, int polygon_triangulation_mode) {
    if (vertices.empty()) return;
    switch (kind) {
        case TRIANGLES:
            // Renderers step through whole triangles; a trailing incomplete one would be read past.
            vertices.resize(vertices.size() - vertices.size() % 3);
            break;
        case TRIANGLE_STRIP:
        case QUAD_STRIP:
            // A quad strip's pairs across the strip make the strip triangles cover its quads.
            vertices = triangle_strip_to_triangles(vertices);
            break;
        case TRIANGLE_FAN:
            vertices = triangle_fan_to_triangles(vertices);
            break;
        case QUADS:
            vertices = quads_to_triangles(vertices);
            break;
        case POINTS:
        case LINES:
        case LINE_STRIP: {
            // The flag outlives the call, so later shapes of these kinds do not repeat the
            // warning.
            static bool warned = false;
            if (!warned) {
                warned = true;
                warning("'", "convert_fill_shape_to_triangles",
                        "' :: ", "points, lines, line_strip should not be processed here.");
            }
            break;
        }
        // Polygons arrive here, as does any kind without a case above.
        default:
            switch (polygon_triangulation_mode) {
                case POLYGON_TRIANGULATION_EARCUT:
                    vertices = triangulate_polygon_earcut(vertices);
                    break;
                case POLYGON_TRIANGULATION_TESSELLATE:
                    // The odd rule leaves doubly wound areas empty, whereas the clean partition's
                    // non-zero rule fills them: the centre of a five-pointed star drawn in one
                    // stroke is a hole here and solid there.
                    vertices = triangulate_polygon_tessellated(vertices, shared_tessellator.get(), TESS_WINDING_ODD);
                    break;
                case POLYGON_TRIANGULATION_CLEAN_PARTITION:
                    vertices = triangulate_polygon_clean_partition(vertices);
                    break;
                // An unknown mode draws nothing rather than passing untriangulated vertices on as
                // triangles.
                default:
                    vertices = {};
                    break;
            }
            break;
    }
    kind = TRIANGLES;
}

// For strips and fans the result carries its own vertices: a triangle strip of five becomes nine
// vertices in groups of three, hence three closed outlines.
PrimitiveGroups primitive_groups_of(int kind, const std::vector<Vertex>& vertices) {
    PrimitiveGroups groups;
    switch (kind) {
        case TRIANGLES:
            groups.group_size = 3;
            groups.closed = true;
            break;
        case TRIANGLE_STRIP:
            groups = {3, true, true, triangle_strip_to_triangles(vertices)};
            break;
        case TRIANGLE_FAN:
            groups = {3, true, true, triangle_fan_to_triangles(vertices)};
            break;
        case QUADS:
            groups.group_size = 4;
            groups.closed = true;
            break;
        case QUAD_STRIP:
            // Cut into quads, not triangles as for filling, so that the diagonals inside the strip
            // get no stroke.
            groups = {4, true, true, quad_strip_to_quads(vertices)};
            break;
        case LINES:
            groups.group_size = 2;
            groups.closed = false;
            break;
        // The group size stays 0, so the whole shape becomes one piece.
        default:
            break;
    }
    return groups;
}

}  // namespace ostrel
