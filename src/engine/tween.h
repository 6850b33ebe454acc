// tween.h: eased animation of one float in place.
//
// Tweens live in a 50-slot pool created on first use and are addressed
// through the float they animate. The engine advances them once per frame,
// after the game's update, unless the engine is paused.
#pragma once

using EaseFn = float (*)(float t);
using TweenDoneFn = void (*)();

struct Tween {
    float* target;  // the variable written every frame
    float from;     // its value when the tween started
    float to;
    float elapsed;   // seconds
    float duration;  // seconds
    EaseFn ease;
    TweenDoneFn on_done;  // called once at the end, after the slot is freed; may be null
};

constexpr int TWEEN_CAPACITY = 50;  // a tween started while all are running is refused

float ease_out_quad(float t);

// Starts animating *target from its current value to `to`. Returns false (and
// changes nothing) when the pool is full.
bool tween_start(float* target, float to, float duration, EaseFn ease, TweenDoneFn on_done);

// Stops every tween on target without writing it or calling on_done.
void tween_cancel(float* target);

void tween_advance(float dt);

// Number of running tweens.
int tween_count();
