// 3D vertex shader: world placement, normal and light-space position.
precision highp float;

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;

uniform mat4 u_projection_matrix;  // projection x view
uniform mat4 u_model_matrix;
uniform mat4 u_light_matrix;       // light projection x light view
uniform vec2 u_uv_offset;
uniform bool u_uv_scale_enabled;
uniform vec2 u_uv_scale;

out vec3 v_normal;
out vec2 v_uv;
out vec4 v_light_pos;
out vec3 v_world_pos;

void main() {
    vec4 world = u_model_matrix * vec4(a_position, 1.0);
    // No normal matrix is supplied: the model matrix's linear part carries the
    // normal, which is exact for rotations and uniform scales, and the
    // fragment shader renormalises.
    v_normal = mat3(u_model_matrix) * a_normal;
    vec2 uv = a_uv;
    if (u_uv_scale_enabled) uv *= u_uv_scale;
    v_uv = uv + u_uv_offset;
    v_light_pos = u_light_matrix * world;
    v_world_pos = world.xyz;
    gl_Position = u_projection_matrix * world;
}
