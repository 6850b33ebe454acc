// tween.cpp: the tween pool and its per-frame advance.
#include "engine/tween.h"

#include <algorithm>

#include "engine/pool.h"

static Pool tween_pool;

float ease_out_quad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

bool tween_start(float* target, float to, float duration, EaseFn ease, TweenDoneFn on_done) {
    // Capacity 0 means the pool has not been created yet. If creating it fails, the tween is
    // refused.
    if (tween_pool.capacity == 0 && !pool_create(&tween_pool, sizeof(Tween), TWEEN_CAPACITY))
        return false;
    Tween* t = pool_new<Tween>(&tween_pool);
    if (!t) return false;
    t->target = target;
    // from is read now, so target must stay valid until the tween ends or is cancelled.
    t->from = *target;
    t->to = to;
    t->duration = duration;
    t->ease = ease;
    t->on_done = on_done;
    return true;
}

void tween_cancel(float* target) {
    for (int i = 0; i < tween_pool.capacity && tween_pool.count > 0; i++) {
        if (!pool_slot_used(&tween_pool, i)) continue;
        Tween* t = pool_at<Tween>(&tween_pool, i);
        if (t->target == target) pool_release(&tween_pool, t);
    }
}

void tween_advance(float dt) {
    if (tween_pool.count == 0) return;
    for (int i = 0; i < tween_pool.capacity; i++) {
        if (!pool_slot_used(&tween_pool, i)) continue;
        Tween* t = pool_at<Tween>(&tween_pool, i);
        t->elapsed += dt;
        // A duration of zero or less finishes on the first advance and writes `to` at once.
        float progress = t->duration > 0.0f ? t->elapsed / t->duration : 1.0f;
        *t->target = t->from + (t->to - t->from) * t->ease(std::min(progress, 1.0f));
        if (progress >= 1.0f) {
            // on_done is copied first because pool_release zeroes the record. A tween that done
            // starts may land in a later slot and be advanced in this same pass.
            TweenDoneFn done = t->on_done;
            pool_release(&tween_pool, t);
            if (done) done();
            if (tween_pool.count == 0) return;
        }
    }
}

int tween_count() { return tween_pool.count; }
