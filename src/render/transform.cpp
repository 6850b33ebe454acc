// transform.cpp: matrix math, the matrix stack and the uploads.
#include "render/transform.h"

#include "engine/say.h"

#include <cmath>
#include <cstdio>
#include <cstring>

Mat4 projection_matrix = mat4_identity();
Mat4 model_matrix = mat4_identity();

static Mat4 matrix_stack[MATRIX_STACK_DEPTH];
static uint8_t matrix_stack_depth;

bool sphere_in_projection(const Mat4& p, Vec3 c, float r) {
    return sphere_in_clip_rect(p, c, r, ClipRect{});
}

bool sphere_in_clip_rect(const Mat4& p, Vec3 c, float r, const ClipRect& rect) {
    const float* m = p.m;
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f) return true;  // perspective: no test
    const float low[3] = {rect.x0, rect.y0, -1.0f};
    const float high[3] = {rect.x1, rect.y1, 1.0f};
    for (int row = 0; row < 3; row++) {
        const float clip = m[row] * c.x + m[4 + row] * c.y + m[8 + row] * c.z + m[12 + row];
        const float extent =
            r * sqrtf(m[row] * m[row] + m[4 + row] * m[4 + row] + m[8 + row] * m[8 + row]);
        if (clip - extent > high[row] || clip + extent < low[row]) return false;
    }
    return true;
}

Vec3 mat4_affine_unproject(const Mat4& a, Vec3 clip) {
    const float* m = a.m;
    // Solve L p = clip - t for the linear part L by Cramer's rule.
    const float bx = clip.x - m[12], by = clip.y - m[13], bz = clip.z - m[14];
    const float c0[3] = {m[0], m[1], m[2]}, c1[3] = {m[4], m[5], m[6]}, c2[3] = {m[8], m[9], m[10]};
    auto det3 = [](const float* x, const float* y, const float* z) {
        return x[0] * (y[1] * z[2] - y[2] * z[1]) - y[0] * (x[1] * z[2] - x[2] * z[1]) +
               z[0] * (x[1] * y[2] - x[2] * y[1]);
    };
    const float d = det3(c0, c1, c2);
    if (d == 0.0f) return {0.0f, 0.0f, 0.0f};
    const float b[3] = {bx, by, bz};
    return {det3(b, c1, c2) / d, det3(c0, b, c2) / d, det3(c0, c1, b) / d};
}

Mat4 mat4_identity() {
    Mat4 r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; c++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    }
    return r;
}

Vec3 mat4_transform_point(const Mat4& a, Vec3 p) {
    return {a.m[0] * p.x + a.m[4] * p.y + a.m[8] * p.z + a.m[12],
            a.m[1] * p.x + a.m[5] * p.y + a.m[9] * p.z + a.m[13],
            a.m[2] * p.x + a.m[6] * p.y + a.m[10] * p.z + a.m[14]};
}

float mat4_transform_w(const Mat4& a, Vec3 p) {
    return a.m[3] * p.x + a.m[7] * p.y + a.m[11] * p.z + a.m[15];
}

static void post_multiply(Mat4& m, const Mat4& t) { m = mat4_mul(m, t); }

void ortho(float left, float right, float bottom, float top, float near_z, float far_z) {
    Mat4 p{};
    p.m[0] = 2.0f / (right - left);
    p.m[5] = 2.0f / (top - bottom);
    p.m[10] = -2.0f / (far_z - near_z);
    p.m[12] = -(right + left) / (right - left);
    p.m[13] = -(top + bottom) / (top - bottom);
    p.m[14] = -(far_z + near_z) / (far_z - near_z);
    p.m[15] = 1.0f;
    projection_matrix = p;
}

void look_at(const Vec3& eye, const Vec3& target) {
    Vec3 f = {eye.x - target.x, eye.y - target.y, eye.z - target.z};
    float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    f = {f.x / fl, f.y / fl, f.z / fl};
    Vec3 s = {f.z, 0.0f, -f.x};
    float sl = std::sqrt(s.x * s.x + s.z * s.z);
    s = {s.x / sl, 0.0f, s.z / sl};
    Vec3 u = {f.y * s.z - f.z * s.y, f.z * s.x - f.x * s.z, f.x * s.y - f.y * s.x};

    Mat4 v{};
    v.m[0] = s.x, v.m[4] = s.y, v.m[8] = s.z;
    v.m[1] = u.x, v.m[5] = u.y, v.m[9] = u.z;
    v.m[2] = f.x, v.m[6] = f.y, v.m[10] = f.z;
    v.m[12] = -(s.x * eye.x + s.y * eye.y + s.z * eye.z);
    v.m[13] = -(u.x * eye.x + u.y * eye.y + u.z * eye.z);
    v.m[14] = -(f.x * eye.x + f.y * eye.y + f.z * eye.z);
    v.m[15] = 1.0f;
    post_multiply(projection_matrix, v);
}

void translate(Vec2 v) {
    Mat4 t = mat4_identity();
    t.m[12] = v.x;
    t.m[13] = v.y;
    post_multiply(model_matrix, t);
}

void translate3(const Vec3& v) {
    Mat4 t = mat4_identity();
    t.m[12] = v.x;
    t.m[13] = v.y;
    t.m[14] = v.z;
    post_multiply(model_matrix, t);
}

void scale(Vec2 v) {
    Mat4 t = mat4_identity();
    t.m[0] = v.x;
    t.m[5] = v.y;
    post_multiply(model_matrix, t);
}

void scale3(float x, float y, float z) {
    Mat4 t = mat4_identity();
    t.m[0] = x;
    t.m[5] = y;
    t.m[10] = z;
    post_multiply(model_matrix, t);
}

void rotate(float degrees, float x, float y, float z) {
    float angle = (float)(degrees * M_PI / 180.0);
    float len = std::sqrt(x * x + y * y + z * z);
    x /= len, y /= len, z /= len;
    float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    // The transpose of the usual counter-clockwise matrix: a clockwise turn.
    Mat4 r{};
    r.m[0] = t * x * x + c, r.m[1] = t * x * y - s * z, r.m[2] = t * x * z + s * y;
    r.m[4] = t * x * y + s * z, r.m[5] = t * y * y + c, r.m[6] = t * y * z - s * x;
    r.m[8] = t * x * z - s * y, r.m[9] = t * y * z + s * x, r.m[10] = t * z * z + c;
    r.m[15] = 1.0f;
    post_multiply(model_matrix, r);
}

void matrix_push() {
    if (matrix_stack_depth >= MATRIX_STACK_DEPTH) {
        say("transform: matrix stack overflow (%d entries), push ignored\n", MATRIX_STACK_DEPTH);
        return;
    }
    matrix_stack[matrix_stack_depth++] = model_matrix;
}

void matrix_pop() {
    if (matrix_stack_depth == 0) {
        say("transform: matrix stack underflow, pop ignored\n");
        return;
    }
    model_matrix = matrix_stack[--matrix_stack_depth];
}

void matrix_reload() {
    if (matrix_stack_depth == 0) return;
    model_matrix = matrix_stack[matrix_stack_depth - 1];
}

int matrix_depth() { return matrix_stack_depth; }
