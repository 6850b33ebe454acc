// 2D fragment shader: colour, optionally times a texel.
precision mediump float;

in vec2 v_uv;

uniform vec3 u_color;
uniform float u_alpha;
uniform bool u_texture_enabled;
uniform sampler2D u_texture;

out vec4 frag_color;

void main() {
    vec4 color = vec4(u_color, u_alpha);
    if (u_texture_enabled) color *= texture(u_texture, v_uv);
    frag_color = color;
}
