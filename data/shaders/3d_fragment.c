// 3D fragment shader: base colour x texel, one directional light plus
// ambient, and a filtered shadow-map test.
precision highp float;
precision highp sampler2DShadow;

in vec3 v_normal;
in vec2 v_uv;
in vec4 v_light_pos;
flat in vec4 v_color;
flat in vec3 v_flags;  // lit, textured, shadowed: 0 or 1 for the whole copy

uniform vec3 u_light_dir;        // unit vector, the direction the light travels
uniform float u_light_ambiance;  // 0..1
uniform sampler2D u_texture;
uniform sampler2DShadow u_shadow_map;

out vec4 frag_color;

// Fraction of light reaching the fragment: 1 = fully lit, 0 = in shadow.
// Four hardware-compared taps, each already bilinearly filtered over 2 x 2
// texels, spread over a 4 x 4 texel footprint: a soft edge for a quarter of
// the cost of sixteen taps (the variant built with ONE_SHADOW_TAP takes only
// the centre one). The map stores the far side of each caster, so a
// small bias suffices to keep lit surfaces clean.
float shadow_light(vec3 normal) {
    vec3 p = v_light_pos.xyz / v_light_pos.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float slope = 1.0 - clamp(dot(normal, -u_light_dir), 0.0, 1.0);
    float bias = 0.0015 + 0.003 * slope;
    float ref = p.z - bias;
#ifdef ONE_SHADOW_TAP
    // The lower tiers: one tap, still filtered over 2 x 2 texels.
    return texture(u_shadow_map, vec3(p.xy, ref));
#else
    vec2 texel = 1.0 / vec2(textureSize(u_shadow_map, 0));
    float lit = texture(u_shadow_map, vec3(p.xy + vec2(-1.0, -1.0) * texel, ref));
    lit += texture(u_shadow_map, vec3(p.xy + vec2(1.0, -1.0) * texel, ref));
    lit += texture(u_shadow_map, vec3(p.xy + vec2(-1.0, 1.0) * texel, ref));
    lit += texture(u_shadow_map, vec3(p.xy + vec2(1.0, 1.0) * texel, ref));
    return lit * 0.25;
#endif
}

void main() {
    // A variant built with FIXED_FLAGS knows them at compile time, and the
    // branches it never takes are compiled away.
#ifdef FIXED_FLAGS
    const vec3 flags = FIXED_FLAGS;
#else
    vec3 flags = v_flags;
#endif
    vec4 color = v_color;
    if (flags.y > 0.5) color *= texture(u_texture, v_uv);

    vec3 normal = normalize(v_normal);
    float lit = flags.z > 0.5 ? shadow_light(normal) : 1.0;
    float light;
    if (flags.x > 0.5) {
        // Shadow removes the direct part and leaves the ambient part.
        float diffuse = max(dot(normal, -u_light_dir), 0.0);
        light = u_light_ambiance + (1.0 - u_light_ambiance) * diffuse * lit;
    } else {
        // Unlit surfaces (ground decals, water) still darken under a shadow.
        light = mix(0.6, 1.0, lit);
    }
    color.rgb *= light;
    frag_color = color;
}
