// transform.h: the projection and model matrices, the transforms that build
// them, and the 8-entry matrix stack (matrix arithmetic only: the uploads to
// GL are the renderer's).
//
// Matrices are column-major (element = column * 4 + row) and points are
// column vectors. Every transform post-multiplies: M <- M * T, so the
// transform called last applies to the vertices first. `rotate` turns
// clockwise as seen from the positive end of its axis.
#pragma once
#include "engine/types.h"

struct Mat4 {
    float m[16];
};

constexpr int MATRIX_STACK_DEPTH = 8;  // pushes beyond this are refused with a message

extern Mat4 projection_matrix;
extern Mat4 model_matrix;

Mat4 mat4_identity();
Mat4 mat4_mul(const Mat4& a, const Mat4& b);
// a * (x, y, z, 1), without the perspective divide.
Vec3 mat4_transform_point(const Mat4& a, Vec3 p);
// The w component of a * (x, y, z, 1).
float mat4_transform_w(const Mat4& a, Vec3 p);

// True when a sphere of radius r around c can reach the clip box of an
// orthographic projection x view matrix (always true for a perspective one).
// Exact for spheres, since an affine map stretches them into ellipsoids whose
// extent along each clip axis is r times the length of that matrix row.
bool sphere_in_projection(const Mat4& projection, Vec3 c, float r);

// A part of the clip box's x-y face: x0 <= x <= x1, y0 <= y <= y1 in [-1, 1].
struct ClipRect {
    float x0 = -1.0f, y0 = -1.0f, x1 = 1.0f, y1 = 1.0f;
};
// As sphere_in_projection, with x and y held to `rect` (z to the whole box).
bool sphere_in_clip_rect(const Mat4& projection, Vec3 c, float r, const ClipRect& rect);

// The point an affine matrix (an orthographic projection x view) sends to
// `clip`; the origin when the matrix cannot be inverted.
Vec3 mat4_affine_unproject(const Mat4& a, Vec3 clip);

void ortho(float left, float right, float bottom, float top, float near_z, float far_z);
void look_at(const Vec3& eye, const Vec3& target);
void translate(Vec2 v);
void translate3(const Vec3& v);
void scale(Vec2 v);
void scale3(float x, float y, float z);
void rotate(float degrees, float x, float y, float z);

void matrix_push();
void matrix_pop();
void matrix_reload();
int matrix_depth();
