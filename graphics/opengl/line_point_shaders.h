#pragma once
// GLSL bodies of the five programs that draw points and strokes with widths in screen pixels:
// "point", "line", "line_barycentric", "line_geometry" and "point_geometry". They take their
// place in the built-in program table (builtin_shaders.h).

namespace ostrel {

extern const char point_vertex_source[];
extern const char point_fragment_source[];
extern const char line_vertex_source[];
extern const char line_barycentric_vertex_source[];
extern const char line_barycentric_fragment_source[];
// The vertex stage of both "line_geometry" and "point_geometry".
extern const char extent_vertex_source[];
extern const char line_geometry_geometry_source[];
extern const char point_geometry_geometry_source[];

}  // namespace ostrel
