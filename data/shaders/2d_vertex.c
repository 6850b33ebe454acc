// 2D vertex shader: logical-pixel quads and glyphs, already placed by the
// CPU (the batcher applies each primitive's model matrix), with their colour
// and whether their texture applies.
// (The loader puts "#version 300 es" on the first line.)
precision highp float;

layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_textured;

uniform mat4 u_projection_matrix;

out vec2 v_uv;
flat out vec4 v_color;
flat out float v_textured;

void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_textured = a_textured;
    gl_Position = u_projection_matrix * vec4(a_position, 0.0, 1.0);
}
