// scene_target.cpp: the offscreen target of the 3D scene and its scaling up
// onto the window. The target is as large as the window and the scene
// draws into its lower-left part at the render scale: a new scale costs a
// viewport and four texture coordinates, never new buffers in the middle of
// play.
#include "render/scene_target.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/say.h"
#include "render/batch.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace {

struct SceneTarget {
    float scale = 1.0f;
    QualityTier tier = QualityTier::full;
    bool active;                 // the last scene_target_bind drew into the target
    int width, height, samples;  // of the target made, 0 x 0 before
    int drawn_w, drawn_h, drawn_samples;
    uint32_t texture;        // the single-sample colour the window samples
    uint32_t resolved;       // framebuffer of `texture` (and `depth` without samples)
    uint32_t multisampled;   // framebuffer of the multisampled renderbuffers, or 0
    uint32_t colour_ms;      // multisampled colour renderbuffer
    uint32_t depth;          // depth renderbuffer, multisampled when the target is
    uint32_t quad;           // vertex array of the window-covering quad
    uint32_t quad_buffer;
    int quad_w, quad_h;      // the part of the target its texture coordinates cover
    bool incomplete_said;
};
SceneTarget target;

int window_pixels_w() { return std::max(1, int(screen_w * content_scale)); }
int window_pixels_h() { return std::max(1, int(screen_h * content_scale)); }

void free_buffers() {
    glDeleteFramebuffers(1, &target.multisampled);
    glDeleteFramebuffers(1, &target.resolved);
    glDeleteRenderbuffers(1, &target.colour_ms);
    glDeleteRenderbuffers(1, &target.depth);
    glDeleteTextures(1, &target.texture);
    target.multisampled = target.resolved = target.colour_ms = target.depth = target.texture = 0;
    target.width = target.height = target.samples = 0;
    target.quad_w = target.quad_h = 0;
}

void check_complete(const char* which) {
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE || target.incomplete_said) return;
    say("render: the scene's %s framebuffer is incomplete (status 0x%04x); "
        "the picture will be wrong\n",
        which, status);
    target.incomplete_said = true;
}

// (Re)makes the target at w x h with `samples` per pixel (0: none).
void make_buffers(int w, int h, int samples) {
    free_buffers();
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenRenderbuffers(1, &target.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);

    glGenFramebuffers(1, &target.resolved);
    glBindFramebuffer(GL_FRAMEBUFFER, target.resolved);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    if (samples == 0)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  target.depth);
    check_complete("scaled");

    if (samples > 0) {
        glGenRenderbuffers(1, &target.colour_ms);
        glBindRenderbuffer(GL_RENDERBUFFER, target.colour_ms);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glGenFramebuffers(1, &target.multisampled);
        glBindFramebuffer(GL_FRAMEBUFFER, target.multisampled);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  target.colour_ms);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  target.depth);
        check_complete("multisampled");
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    target.width = w, target.height = h, target.samples = samples;
}

// Two triangles in a strip over clip space, their texture coordinates
// covering the drawn w x h part of the target. The far edges stop half a
// texel short, so the filter never reaches past the drawn part (the near
// ones are the texture's own, clamped).
void set_quad(int w, int h) {
    const float u = (float(w) - 0.5f) / float(target.width);
    const float v = (float(h) - 0.5f) / float(target.height);
    const float corners[] = {-1, -1, 0, 0, 1, -1, u, 0, -1, 1, 0, v, 1, 1, u, v};
    glBindBuffer(GL_ARRAY_BUFFER, target.quad_buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    target.quad_w = w, target.quad_h = h;
}

void make_quad() {
    glGenVertexArrays(1, &target.quad);
    glBindVertexArray(target.quad);
    glGenBuffers(1, &target.quad_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, target.quad_buffer);
    glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, (void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (void*)8);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

void scene_target_set_quality(float scale, QualityTier tier) {
    target.scale = std::clamp(scale, 0.1f, 1.0f);
    target.tier = tier;
}

float scene_target_scale() { return target.scale; }
QualityTier scene_target_tier() { return target.tier; }

bool scene_models_shadowed() { return target.tier < QualityTier::no_model_shadows; }

bool scene_target_needed(int window_samples) {
    return target.scale < 1.0f ||
           (window_samples > 0 && target.tier >= QualityTier::no_antialiasing);
}

void scene_target_bind() {
    const int ww = window_pixels_w(), wh = window_pixels_h();
    const int window_samples = engine.msaa_samples_used;
    target.active = scene_target_needed(window_samples);
    if (!target.active) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, ww, wh);
        target.drawn_w = ww, target.drawn_h = wh, target.drawn_samples = window_samples;
        return;
    }
    const int w = std::max(1, int(float(ww) * target.scale + 0.5f));
    const int h = std::max(1, int(float(wh) * target.scale + 0.5f));
    int samples = target.tier >= QualityTier::no_antialiasing ? 0 : window_samples;
    if (samples > 0) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = std::min(samples, int(most));
    }
    if (ww != target.width || wh != target.height || samples != target.samples ||
        !target.texture)
        make_buffers(ww, wh, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? target.multisampled : target.resolved);
    glViewport(0, 0, w, h);
    target.drawn_w = w, target.drawn_h = h, target.drawn_samples = samples;
}

void scene_target_present() {
    if (!target.active) return;
    target.active = false;
    render_flush();
    if (target.samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.multisampled);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.resolved);
        glBlitFramebuffer(0, 0, target.drawn_w, target.drawn_h, 0, 0, target.drawn_w,
                          target.drawn_h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window_pixels_w(), window_pixels_h());
    if (!target.quad) make_quad();
    if (target.quad_w != target.drawn_w || target.quad_h != target.drawn_h)
        set_quad(target.drawn_w, target.drawn_h);
    // The scene covers the window whole: what it blended into its own alpha
    // must not blend again.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    use_program(&program_texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glBindVertexArray(target.quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    renderer_enable_blending();
}

void scene_target_drawn(int* w, int* h, int* samples) {
    *w = target.drawn_w, *h = target.drawn_h, *samples = target.drawn_samples;
}

void scene_target_free() {
    free_buffers();
    glDeleteVertexArrays(1, &target.quad);
    glDeleteBuffers(1, &target.quad_buffer);
    target = SceneTarget{};
}
