// Transforms, projection and camera of the drawing context.

#include <cmath>
#include <iostream>

#include "graphics/PGraphics.h"

namespace ostrel {

namespace {

constexpr float DEFAULT_FOVY = 1.04719758f;  // 60 degrees
// This belongs to half of DEFAULT_FOVY. Half the height divided by it is the eye distance at which
// the height just fills the view, so one unit at z = 0 covers one pixel.
constexpr float TAN_30_DEGREES = 0.57735026f;

// model := model * R(angle, unit axis); column 3 is unchanged.
void rotate_columns(mat4& m, float angle, float x, float y, float z) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float k = 1 - c;
    // r[col] is where the turned axis col points: a quarter turn about z gives r[0] = (0, 1, 0),
    // so x turns towards y.
    const float r[3][3] = {{c + k * x * x, k * x * y + s * z, k * x * z - s * y},
                           {k * y * x - s * z, c + k * y * y, k * y * z + s * x},
                           {k * z * x + s * y, k * z * y - s * x, c + k * z * z}};
    // Each new column mixes all three old ones, so the result is built in a copy; writing into m
    // would feed turned columns into the next.
    mat4 out = m;
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 4; ++row) {
            out[4 * col + row] = m[row] * r[col][0] + m[4 + row] * r[col][1] + m[8 + row] * r[col][2];
        }
    }
    m = out;
}

void transform_point(const mat4& m, float x, float y, float z, float w, float out[4]) {
    for (int row = 0; row < 4; ++row) out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * w;
}

}  // namespace

void PGraphics::pushMatrix() { matrix_stack.push_back(model_matrix); }

// A pop without a matching push keeps the current matrix.
void PGraphics::popMatrix() {
    if (matrix_stack.empty()) return;
    model_matrix = matrix_stack.back();
    matrix_stack.pop_back();
}

void PGraphics::resetMatrix() { model_matrix = MAT4_IDENTITY; }

// Moves along the matrix's own axes, so earlier scaling and rotation apply: after scale(2),
// translate(10, 0, 0) shifts the origin by 20.
void PGraphics::translate(float x, float y, float z) {
    for (int row = 0; row < 4; ++row) {
        model_matrix[12 + row] += model_matrix[row] * x + model_matrix[4 + row] * y + model_matrix[8 + row] * z;
    }
}

void PGraphics::rotateX(float angle) { rotate_columns(model_matrix, angle, 1, 0, 0); }
void PGraphics::rotateY(float angle) { rotate_columns(model_matrix, angle, 0, 1, 0); }
void PGraphics::rotateZ(float angle) { rotate_columns(model_matrix, angle, 0, 0, 1); }
void PGraphics::rotate(float angle) { rotateZ(angle); }

// The axis is brought to unit length, as rotate_columns requires, so (0, 0, 5) turns like rotateZ.
// Its length is a divisor and must not be 0.
void PGraphics::rotate(float angle, float x, float y, float z) {
    const float inv = 1.0f / std::sqrt(x * x + y * y + z * z);
    rotate_columns(model_matrix, angle, x * inv, y * inv, z * inv);
}

void PGraphics::scale(float s) { scale(s, s, s); }

void PGraphics::scale(float x, float y) {
    for (int row = 0; row < 4; ++row) {
        model_matrix[row] *= x;
        model_matrix[4 + row] *= y;
    }
}

void PGraphics::scale(float x, float y, float z) {
    for (int row = 0; row < 4; ++row) {
        model_matrix[row] *= x;
        model_matrix[4 + row] *= y;
        model_matrix[8 + row] *= z;
    }
}

void PGraphics::printMatrix(const mat4& m) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) std::cout << m[4 * col + row] << '\t';
        std::cout << '\n';
    }
    std::cout << '\n';
}

void PGraphics::printMatrix() { printMatrix(model_matrix); }

void PGraphics::reset_view() {
    resetMatrix();
    // Cleared before the two calls below, otherwise the projection and camera would go to the
    // pending matrices and the live ones would stay.
    in_camera = false;
    perspective(DEFAULT_FOVY, width / height, 0.1f, far_clip);
    camera();
}

// Has to run before a matrix is replaced: what was recorded so far is flushed while the old view
// and projection are in place. It also resets the model matrix, so a caller's transforms do not
// survive a view change unless the switch is off.
void PGraphics::prepare_view_change() {
    if (!flush_on_view_change) return;
    flush();
    resetMatrix();
}

void PGraphics::set_view_matrix(const mat4& m) {
    prepare_view_change();
    view_matrix = m;
}

void PGraphics::set_projection_matrix(const mat4& m) {
    prepare_view_change();
    projection_matrix = m;
}

namespace {
void store_projection(PGraphics& gfx, const mat4& m) {
    if (gfx.in_camera) {
        gfx.pending_projection_matrix = m;
        return;
    }
    gfx.prepare_view_change();
    gfx.projection_matrix = m;
}
}  // namespace

void PGraphics::perspective(float fovy, float aspect, float near, float far) {
    const float t = std::tan(fovy / 2);
    mat4 m{};
    m[0] = 1 / (aspect * t);
    // Negative, so that y grows downwards on screen. With m[11] = -1 the clip w is the distance in
    // front of the eye, and after division by it depth runs from -1 at near to 1 at far.
    m[5] = -1 / t;
    m[10] = -(far + near) / (far - near);
    m[11] = -1;
    m[14] = -(2 * far * near) / (far - near);
    store_projection(*this, m);
}

// For a height of 600 the eye distance is about 519.6, with near at 51.96 and far at 5196.
void PGraphics::perspective() {
    const float cz = (height / 2) / TAN_30_DEGREES;
    perspective(DEFAULT_FOVY, width / height, cz / 10, cz * 10);
}

void PGraphics::ortho(float l, float r, float b, float t, float n, float f) {
    mat4 m{};
    m[0] = 2 / (r - l);
    m[5] = -2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
    store_projection(*this, m);
}

// The ranges are symmetric, so the offset terms are 0. Seen from the default camera, the plane z =
// 0 is about 0.866 * height away and so lies within the depth range.
void PGraphics::ortho() { ortho(-width / 2, width / 2, -height / 2, height / 2, -height, height); }

void PGraphics::frustum(float l, float r, float b, float t, float n, float f) {
    mat4 m{};
    m[0] = 2 * n / (r - l);
    m[5] = -2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    store_projection(*this, m);
}

// Builds a view matrix whose rows are side, up and reversed forward; the last column moves the eye
// to the origin. Eye and centre must differ and up must not be parallel to the view direction,
// since both lengths are divisors.
void PGraphics::camera(float eye_x, float eye_y, float eye_z, float center_x, float center_y, float center_z,
                       float up_x, float up_y, float up_z) {
    float f[3] = {center_x - eye_x, center_y - eye_y, center_z - eye_z};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f) v /= fl;
    float s[3] = {f[1] * up_z - f[2] * up_y, f[2] * up_x - f[0] * up_z, f[0] * up_y - f[1] * up_x};
    const float sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (float& v : s) v /= sl;
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const mat4 m{s[0],
                 u[0],
                 -f[0],
                 0,
                 s[1],
                 u[1],
                 -f[1],
                 0,
                 s[2],
                 u[2],
                 -f[2],
                 0,
                 -(s[0] * eye_x + s[1] * eye_y + s[2] * eye_z),
                 -(u[0] * eye_x + u[1] * eye_y + u[2] * eye_z),
                 f[0] * eye_x + f[1] * eye_y + f[2] * eye_z,
                 1};
    if (in_camera) {
        pending_view_matrix = m;
        return;
    }
    prepare_view_change();
    view_matrix = m;
}

void PGraphics::camera() {
    prepare_view_change();
    const float cx = width / 2;
    const float cy = height / 2;
    camera(cx, cy, cy / TAN_30_DEGREES, cx, cy, 0, 0, 1, 0);
}

// The pending matrices start as copies of the live ones, so a block that sets only the camera
// leaves the projection as it was.
void PGraphics::beginCamera() {
    in_camera = true;
    pending_view_matrix = view_matrix;
    pending_projection_matrix = projection_matrix;
}

void PGraphics::endCamera() {
    if (!in_camera) return;
    prepare_view_change();
    view_matrix = pending_view_matrix;
    prepare_view_change();
    projection_matrix = pending_projection_matrix;
    in_camera = false;
}

void PGraphics::printCamera() { printMatrix(in_camera ? pending_view_matrix : view_matrix); }
void PGraphics::printProjection() { printMatrix(in_camera ? pending_projection_matrix : projection_matrix); }

float PGraphics::modelX(float x, float y, float z) {
    float p[4];
    transform_point(model_matrix, x, y, z, 1, p);
    return p[0];
}

float PGraphics::modelY(float x, float y, float z) {
    float p[4];
    transform_point(model_matrix, x, y, z, 1, p);
    return p[1];
}

float PGraphics::modelZ(float x, float y, float z) {
    float p[4];
    transform_point(model_matrix, x, y, z, 1, p);
    return p[2];
}

namespace {
void clip_of(const PGraphics& gfx, float x, float y, float z, float clip[4]) {
    mat4 mvp;
    mat4_multiply(mvp, gfx.projection_matrix, gfx.view_matrix);
    mat4_multiply(mvp, mvp, gfx.model_matrix);
    transform_point(mvp, x, y, z, 1, clip);
    // A w of 0 cannot be divided by; the coordinates are then left as they are.
    if (clip[3] != 0) {
        clip[0] /= clip[3];
        clip[1] /= clip[3];
        clip[2] /= clip[3];
    }
}
}  // namespace

float PGraphics::screenX(float x, float y, float z) {
    float clip[4];
    clip_of(*this, x, y, z, clip);
    return (clip[0] * 0.5f + 0.5f) * width;
}

float PGraphics::screenY(float x, float y, float z) {
    float clip[4];
    clip_of(*this, x, y, z, clip);
    // Clip y points up and screen y down: 0.5 at a height of 600 gives 150.
    return (1 - (clip[1] * 0.5f + 0.5f)) * height;
}

float PGraphics::screenZ(float x, float y, float z) {
    float clip[4];
    clip_of(*this, x, y, z, clip);
    return clip[2];
}

// Takes a point already in world space, so the model matrix plays no part, unlike in screenX.
std::array<float, 2> PGraphics::world_to_screen(const std::array<float, 4>& p) const {
    mat4 vp;
    mat4_multiply(vp, projection_matrix, view_matrix);
    float clip[4];
    transform_point(vp, p[0], p[1], p[2], p[3], clip);
    const float x = clip[0] / clip[3];
    const float y = clip[1] / clip[3];
    return {(x + 1) * 0.5f * width, (1 - y) * 0.5f * height};
}

}  // namespace ostrel
