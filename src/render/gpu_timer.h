// gpu_timer.h: what the GPU spent on each frame's drawing, where the context
// offers timer queries (EXT_disjoint_timer_query, or its WebGL 2 form). A
// few queries go round: each frame's result is read once the GPU has it,
// never waited for, so it arrives a frame or two late. A result the GPU
// reports as disjoint (its clock jumped: a power state change) is dropped.
#pragma once

constexpr int GPU_TIMER_QUERIES = 4;  // frames in flight; a frame finding none free goes untimed

// True when the context offers timer queries; makes the queries then.
bool gpu_timer_start();
// True between a gpu_timer_start that found the queries and gpu_timer_stop.
bool gpu_timer_running();
// Brackets a frame's drawing (nothing without the queries).
void gpu_timer_frame_begin();
void gpu_timer_frame_end();
// The GPU time of the newest frame finished since the last call, in ms;
// negative when none finished.
double gpu_timer_take_ms();
// Deletes the queries.
void gpu_timer_stop();
