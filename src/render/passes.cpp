// passes.cpp: shadow map resources and the per-frame 3D pass sequence.
#include "render/passes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "engine/engine.h"
#include "engine/say.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/scene_target.h"

uint32_t shadow_map_texture;
uint32_t shadow_map_framebuffer;
Mat4 light_matrix;
Mat4 camera_matrix;

static bool incomplete_reported;

void shadow_map_create() {
    glGenTextures(1, &shadow_map_texture);
    glBindTexture(GL_TEXTURE_2D, shadow_map_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LESS);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenFramebuffers(1, &shadow_map_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_map_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map_texture,
                           0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE && !incomplete_reported) {
        say("shadow: depth-only framebuffer incomplete (status 0x%04x); "
            "shadows will be wrong\n",
            status);
        incomplete_reported = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void shadow_map_destroy() {
    glDeleteFramebuffers(1, &shadow_map_framebuffer);
    glDeleteTextures(1, &shadow_map_texture);
    shadow_map_framebuffer = 0;
    shadow_map_texture = 0;
}

void camera_box(float half, float near_z, float far_z, float w, float h) {
    float hw, hh;
    if (h > w) {
        hw = half;
        hh = half * h / w;
    } else {
        hw = half * w / h;
        hh = half;
    }
    ortho(-hw, hw, -hh, hh, near_z, far_z);
}

TexelRect shadow_sampled_texels(const Mat4& camera, const Mat4& light, float low, float high) {
    // The camera box's corners in the world.
    Vec3 corner[8];
    for (int i = 0; i < 8; i++) {
        const Vec3 clip = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
        corner[i] = mat4_affine_unproject(camera, clip);
    }
    // The box cut to the heights is a solid whose corners lie on the box's
    // twelve edges: each edge's part between the heights gives its ends.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 8; i++) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            if (i & bit) continue;
            const Vec3 a = corner[i], b = corner[i | bit];
            float t0 = 0.0f, t1 = 1.0f;
            const float dy = b.y - a.y;
            if (fabsf(dy) < 1e-6f) {
                if (a.y < low || a.y > high) continue;
            } else {
                float ta = (low - a.y) / dy, tb = (high - a.y) / dy;
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                if (t0 > t1) continue;
            }
            for (float t : {t0, t1}) {
                const Vec3 p = {a.x + (b.x - a.x) * t, a.y + dy * t, a.z + (b.z - a.z) * t};
                const Vec3 q = mat4_transform_point(light, p);
                x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
                y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
            }
        }
    }
    if (!(x0 <= x1 && y0 <= y1)) return {0, 0, 0, 0};
    // To texels, grown by the filter's reach and held to the map.
    const float half = 0.5f * SHADOW_MAP_SIZE;
    auto texel = [&](float ndc, float grow) {
        const float t = (ndc + 1.0f) * half + grow;
        return int(std::clamp(grow < 0 ? floorf(t) : ceilf(t), 0.0f, float(SHADOW_MAP_SIZE)));
    };
    const int left = texel(x0, -SHADOW_FILTER_REACH), right = texel(x1, SHADOW_FILTER_REACH);
    const int bottom = texel(y0, -SHADOW_FILTER_REACH), top = texel(y1, SHADOW_FILTER_REACH);
    if (left >= right || bottom >= top) return {0, 0, 0, 0};
    return {left, bottom, right - left, top - bottom};
}

void scene_passes_run(const PassSetup& s, DrawSceneFn draw) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    // The camera and the light of this frame.
    camera_box(s.camera_half, s.camera_near, s.camera_far, screen_w, screen_h);
    const Vec3 eye = {s.camera_target.x + s.camera_offset.x, s.camera_target.y + s.camera_offset.y,
                      s.camera_target.z + s.camera_offset.z};
    look_at(eye, s.camera_target);
    camera_matrix = projection_matrix;
    const float r = s.shadow_half;
    ortho(-r, r, -r, r, s.shadow_near, s.shadow_far);
    const Vec3 light_eye = {s.camera_focus.x - s.light_dir.x, s.camera_focus.y - s.light_dir.y,
                            s.camera_focus.z - s.light_dir.z};
    look_at(light_eye, s.camera_focus);
    light_matrix = projection_matrix;

    // Shadow pass: depth seen from the light, its box following the focus,
    // drawn only where the colour pass will look (nothing drawn in the
    // benchmark's floor mode: renderer.h). The clear stays whole: a clear of
    // the whole map is a driver's fast path, while a scissored one is drawn
    // as a quad and costs more than it saves.
    const bool shadows = !renderer_in_floor_mode();
    const TexelRect part =
        shadow_sampled_texels(camera_matrix, light_matrix, s.shadowed_low, s.shadowed_high);
    shadow_grid_begin(s.ground_x, s.ground_z, shadows ? s.ground_cols : 0, s.ground_rows,
                      s.light_dir_unit, SHADOW_FILTER_REACH * 2.0f * r / SHADOW_MAP_SIZE);
    if (shadows) {
        glViewport(0, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_map_framebuffer);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(part.x, part.y, part.w, part.h);
    }
    use_program(&program_shadowmap);
    projection_matrix = light_matrix;
    upload_projection_matrix();
    if (draw && shadows && part.w > 0 && part.h > 0) {
        const float to_clip = 2.0f / SHADOW_MAP_SIZE;
        batch_set_cull_rect({part.x * to_clip - 1.0f, part.y * to_clip - 1.0f,
                             (part.x + part.w) * to_clip - 1.0f,
                             (part.y + part.h) * to_clip - 1.0f});
        draw(ScenePass::shadow);
    }
    render_flush();
    batch_set_cull_rect({});
    glDisable(GL_SCISSOR_TEST);

    // Colour pass from the camera, into the window or, below the full
    // picture, into the scene's target (cleared whole: it keeps nothing of
    // the window's clear).
    scene_target_bind();
    glClear(scene_target_needed(engine.msaa_samples_used)
                ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT
                : GL_DEPTH_BUFFER_BIT);
    use_program(&program_3d);
    projection_matrix = camera_matrix;
    upload_projection_matrix();
    // The variants the batcher switches to share the pass's uniforms.
    const float dir[3] = {s.light_dir_unit.x, s.light_dir_unit.y, s.light_dir_unit.z};
    for (ShaderProgram* p :
         {&program_3d_unlit_shadowed, &program_3d_unlit_textured, &program_3d_flat,
          &program_3d_lit_unshadowed, &program_3d_one_tap, &program_3d_unlit_shadowed_one_tap,
          &program_3d}) {
        glUseProgram(p->program);
        glUniformMatrix4fv(p->u_projection_matrix, 1, GL_FALSE, projection_matrix.m);
        glUniform3fv(p->u_light_dir, 1, dir);
        glUniform1f(p->u_light_ambiance, s.light_ambiance);
        glUniformMatrix4fv(p->u_light_matrix, 1, GL_FALSE, light_matrix.m);
        glUniform1i(p->u_shadow_map, 1);
    }
    if (draw) draw(ScenePass::color);

    render_flush();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    scene_target_present();
    set_2d_projection();
}

void shadow_pass_begin() { render_cull_front(true); }
void shadow_pass_end() { render_cull_front(false); }

void color_pass_begin() {
    glUniform1i(current_program->u_shadow_map, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_map_texture);
    glActiveTexture(GL_TEXTURE0);
    scene_set_flags(false, false, true);
}

void color_pass_end() {
    render_flush();
    scene_set_flags(false, false, false);
}
