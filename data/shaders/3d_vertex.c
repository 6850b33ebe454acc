// 3D vertex shader: world placement, normal and light-space position. Each
// copy of a mesh brings its model matrix, colour and flags (lit, textured,
// shadowed) as instance attributes.
precision highp float;

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec4 a_color;
layout(location = 8) in vec4 a_flags;

uniform mat4 u_projection_matrix;  // projection x view
uniform mat4 u_light_matrix;       // light projection x light view

out vec3 v_normal;
out vec2 v_uv;
out vec4 v_light_pos;
flat out vec4 v_color;
flat out vec3 v_flags;

void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
    // No normal matrix is supplied: the model matrix's linear part carries the
    // normal, which is exact for rotations and uniform scales, and the
    // fragment shader renormalises.
    v_normal = mat3(model) * a_normal;
    v_uv = a_uv;
    v_light_pos = u_light_matrix * world;
    v_color = a_color;
    v_flags = a_flags.xyz;
    gl_Position = u_projection_matrix * world;
}
