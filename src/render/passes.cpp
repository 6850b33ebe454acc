// passes.cpp: shadow map resources and the per-frame 3D pass sequence.
#include "render/passes.h"

#include <cstdio>
#include <initializer_list>

#include "engine/engine.h"
#include "engine/say.h"
#include "render/gl.h"
#include "render/renderer.h"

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

void scene_passes_run(const PassSetup& s, DrawSceneFn draw) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    // Shadow pass: depth seen from the light, its box following the focus
    // (nothing drawn in the benchmark's floor mode: renderer.h).
    const bool shadows = !renderer_in_floor_mode();
    if (shadows) {
        glViewport(0, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_map_framebuffer);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    use_program(&program_shadowmap);
    const float r = s.shadow_half;
    ortho(-r, r, -r, r, s.shadow_near, s.shadow_far);
    const Vec3 light_eye = {s.camera_focus.x - s.light_dir.x, s.camera_focus.y - s.light_dir.y,
                            s.camera_focus.z - s.light_dir.z};
    look_at(light_eye, s.camera_focus);
    upload_projection_matrix();
    light_matrix = projection_matrix;
    if (draw && shadows) draw(ScenePass::shadow);

    // Colour pass from the camera.
    render_flush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, int(screen_w * content_scale), int(screen_h * content_scale));
    glClear(GL_DEPTH_BUFFER_BIT);
    use_program(&program_3d);
    camera_box(s.camera_half, s.camera_near, s.camera_far, screen_w, screen_h);
    const Vec3 eye = {s.camera_target.x + s.camera_offset.x, s.camera_target.y + s.camera_offset.y,
                      s.camera_target.z + s.camera_offset.z};
    look_at(eye, s.camera_target);
    upload_projection_matrix();
    camera_matrix = projection_matrix;
    // The variants the batcher switches to share the pass's uniforms.
    const float dir[3] = {s.light_dir_unit.x, s.light_dir_unit.y, s.light_dir_unit.z};
    for (ShaderProgram* p : {&program_3d_unlit_shadowed, &program_3d_unlit_textured, &program_3d}) {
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
