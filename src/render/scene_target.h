// scene_target.h: where the 3D scene's colour pass draws. At the full
// picture (scale 1 at the full tier) it draws straight into the window; below
// it, into an offscreen colour and depth target of the window's pixels times
// the render scale, which is then drawn over the whole window with linear
// filtering, before the 2D layer, which stays at the window's resolution.
//
// The target keeps the window's anti-aliasing (multisampled renderbuffers,
// resolved before the scaling) until the tier gives it up; on a
// multisampled window a tier without anti-aliasing goes through the target
// even at scale 1, so the edges really lose it. The target is made the first
// time it is needed and again only when its size or samples change.
#pragma once
#include "engine/frame_budget.h"

// What the scenes drawn from now on are drawn at: the frame loop sets it
// from the frame-budget controller before each frame. Scale 1 and the full
// tier until then, and again after scene_target_free.
void scene_target_set_quality(float scale, QualityTier tier);
float scene_target_scale();
QualityTier scene_target_tier();

// Whether models (tanks, pickups, bullets, blocks) take the shadow test:
// false at the no_model_shadows tier. The ground always does.
bool scene_models_shadowed();

// True when the scene of a window with `window_samples` samples per pixel
// goes through the target at the current scale and tier.
bool scene_target_needed(int window_samples);

// Makes the colour pass draw where it should (the target, made or resized as
// needed, or the window) and sets the viewport to match.
void scene_target_bind();

// Draws the target over the whole window, scaled up with linear filtering
// (its samples resolved first), and leaves the window bound with its own
// viewport; nothing when the scene went straight to the window. Blending
// and the depth test are left off for the 2D layer.
void scene_target_present();

// The pixels (width, height) and samples the colour pass drew into in the
// last scene_target_bind: the window's when it drew there.
void scene_target_drawn(int* w, int* h, int* samples);

// Frees the target's framebuffers, renderbuffers and texture, and returns to
// scale 1 at the full tier (renderer_shutdown calls it).
void scene_target_free();
