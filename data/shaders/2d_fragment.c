// 2D fragment shader: colour, times a texel where the primitive is textured.
precision mediump float;

in vec2 v_uv;
flat in vec4 v_color;
flat in float v_textured;

uniform sampler2D u_texture;

out vec4 frag_color;

void main() {
    vec4 color = v_color;
    if (v_textured > 0.5) color *= texture(u_texture, v_uv);
    frag_color = color;
}
