// 2D vertex shader: logical-pixel quads and glyphs.
// (The loader puts "#version 300 es" on the first line.)
precision highp float;

layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;

uniform mat4 u_projection_matrix;
uniform mat4 u_model_matrix;
uniform vec2 u_uv_offset;
uniform bool u_uv_scale_enabled;
uniform vec2 u_uv_scale;

out vec2 v_uv;

void main() {
    vec2 uv = a_uv;
    if (u_uv_scale_enabled) uv *= u_uv_scale;
    v_uv = uv + u_uv_offset;
    gl_Position = u_projection_matrix * u_model_matrix * vec4(a_position, 0.0, 1.0);
}
