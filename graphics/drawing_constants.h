#pragma once
// The codes of the drawing API: shape kinds, position modes, joins and caps, render modes,
// blend modes, hints, colour modes and text alignment.

namespace ostrel {

// ShapeKind. SHAPE_KIND_AS_MODE appears only in a UShape's draw_kind: draw the shape's own mode.
constexpr int SHAPE_KIND_AS_MODE = 16;
constexpr int TRIANGLES = 17;
constexpr int TRIANGLE_STRIP = 18;
constexpr int TRIANGLE_FAN = 19;
constexpr int QUADS = 20;
constexpr int QUAD_STRIP = 21;
constexpr int POLYGON = 22;
constexpr int POINTS = 23;
constexpr int LINES = 24;
constexpr int LINE_STRIP = 25;
constexpr int LINE_LOOP = 26;

// PositionMode and ArcMode.
constexpr int CENTER = 0;
constexpr int CORNER = 32;
constexpr int CORNERS = 33;
constexpr int RADIUS = 34;
constexpr int OPEN = 25;
constexpr int CHORD = 26;
constexpr int PIE = 27;

// Stroke joins and caps.
constexpr int BEVEL = 48;
constexpr int MITER = 49;
constexpr int ROUND = 50;
constexpr int JOIN_NONE = 51;
constexpr int BEVEL_FAST = 52;
constexpr int MITER_FAST = 53;
constexpr int FLAT = 64;
constexpr int SQUARE = 65;
constexpr int POINTED = 66;

// Render modes.
constexpr int STROKE_RENDER_MODE_TRIANGULATE_2D = 80;
constexpr int STROKE_RENDER_MODE_TUBE_3D = 81;
constexpr int STROKE_RENDER_MODE_NATIVE = 82;
constexpr int STROKE_RENDER_MODE_LINE_SHADER = 83;
constexpr int STROKE_RENDER_MODE_BARYCENTRIC_SHADER = 84;
constexpr int STROKE_RENDER_MODE_GEOMETRY_SHADER = 85;
constexpr int POINT_RENDER_MODE_NATIVE = 96;
constexpr int POINT_RENDER_MODE_TRIANGULATE = 97;
constexpr int POINT_RENDER_MODE_POINT_SHADER = 98;
constexpr int POINT_RENDER_MODE_GEOMETRY_SHADER = 99;
constexpr int POLYGON_TRIANGULATION_EARCUT = 112;
constexpr int POLYGON_TRIANGULATION_TESSELLATE = 113;
constexpr int POLYGON_TRIANGULATION_CLEAN_PARTITION = 114;
constexpr int SHAPE_RENDER_MODE_SORTED = 144;
constexpr int SHAPE_RENDER_MODE_SUBMISSION_ORDER = 145;
constexpr int SHAPE_RENDER_MODE_IMMEDIATE = 146;

// BlendMode.
constexpr int ALPHA_BLEND = 128;
constexpr int ADDITIVE = 129;
constexpr int SUBTRACTIVE = 130;
constexpr int LIGHTEN = 131;
constexpr int DARKEN = 132;
constexpr int MULTIPLY = 133;
constexpr int SCREEN = 134;
constexpr int EXCLUSION = 135;
constexpr int OVERWRITE = 136;
constexpr int DIFFERENCE = 137;
constexpr int OVERLAY = 138;
constexpr int HARD_LIGHT = 139;
constexpr int SOFT_LIGHT = 140;
constexpr int COLOR_DODGE = 141;
constexpr int COLOR_BURN = 142;
constexpr int MULTIPLY_ALPHA = 143;

// HintCode values the drawing context handles.
constexpr int ENABLE_DEPTH_TEST = 162;
constexpr int DISABLE_DEPTH_TEST = 163;
constexpr int ENABLE_FRAMEBUFFER_COPY = 166;
constexpr int DISABLE_FRAMEBUFFER_COPY = 167;
constexpr int ENABLE_DEPTH_SORT = 168;
constexpr int DISABLE_DEPTH_SORT = 169;

// ColorMode.
constexpr int RGB = 0;
constexpr int HSB = 2;

// Text alignment.
constexpr int LEFT = 80;
constexpr int RIGHT = 79;
constexpr int TOP = 176;
constexpr int BOTTOM = 177;
constexpr int BASELINE = 178;

}  // namespace ostrel
