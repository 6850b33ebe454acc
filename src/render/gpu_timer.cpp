// gpu_timer.cpp: a ring of GL_TIME_ELAPSED_EXT queries.
#include "render/gpu_timer.h"

#include <cstring>

#include "render/gl.h"

namespace {

// The extension's names, which glad's core loader does not define: its
// calls are the core queries of GL ES 3.0 with these targets.
constexpr GLenum TIME_ELAPSED = 0x88BF;  // GL_TIME_ELAPSED_EXT
constexpr GLenum GPU_DISJOINT = 0x8FBB;  // GL_GPU_DISJOINT_EXT

struct GpuTimer {
    bool running;
    GLuint queries[GPU_TIMER_QUERIES];
    bool in_flight[GPU_TIMER_QUERIES];
    int next;    // the query the next frame begins
    int oldest;  // the oldest query in flight
    bool open;   // a query has begun and not ended
};
GpuTimer timer;

bool offered() {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && (strcmp(name, "GL_EXT_disjoint_timer_query") == 0 ||
                     strcmp(name, "GL_EXT_disjoint_timer_query_webgl2") == 0))
            return true;
    }
    return false;
}

}  // namespace

bool gpu_timer_start() {
    timer = GpuTimer{};
    if (!offered()) return false;
    glGenQueries(GPU_TIMER_QUERIES, timer.queries);
    // A context that lists the extension yet refuses the target stays untimed.
    glBeginQuery(TIME_ELAPSED, timer.queries[0]);
    const bool ok = glGetError() == GL_NO_ERROR;
    if (ok) glEndQuery(TIME_ELAPSED);
    GLint disjoint = 0;  // read once to clear it: what came before does not count
    glGetIntegerv(GPU_DISJOINT, &disjoint);
    if (!ok) {
        glDeleteQueries(GPU_TIMER_QUERIES, timer.queries);
        timer = GpuTimer{};
        return false;
    }
    timer.in_flight[0] = true;
    timer.next = 1;
    timer.running = true;
    return true;
}

bool gpu_timer_running() { return timer.running; }

void gpu_timer_frame_begin() {
    if (!timer.running || timer.open || timer.in_flight[timer.next]) return;
    glBeginQuery(TIME_ELAPSED, timer.queries[timer.next]);
    timer.open = true;
}

void gpu_timer_frame_end() {
    if (!timer.open) return;
    glEndQuery(TIME_ELAPSED);
    timer.open = false;
    timer.in_flight[timer.next] = true;
    timer.next = (timer.next + 1) % GPU_TIMER_QUERIES;
}

double gpu_timer_take_ms() {
    double newest = -1.0;
    while (timer.running && timer.in_flight[timer.oldest]) {
        const GLuint q = timer.queries[timer.oldest];
        GLuint available = 0;
        glGetQueryObjectuiv(q, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) break;
        GLuint ns = 0;
        glGetQueryObjectuiv(q, GL_QUERY_RESULT, &ns);
        newest = double(ns) * 1e-6;
        timer.in_flight[timer.oldest] = false;
        timer.oldest = (timer.oldest + 1) % GPU_TIMER_QUERIES;
    }
    if (newest >= 0.0) {
        // Reading the flag clears it: a jump since the last read spoils what
        // finished since.
        GLint disjoint = 0;
        glGetIntegerv(GPU_DISJOINT, &disjoint);
        if (disjoint) newest = -1.0;
    }
    return newest;
}

void gpu_timer_stop() {
    if (timer.running) {
        if (timer.open) glEndQuery(TIME_ELAPSED);
        glDeleteQueries(GPU_TIMER_QUERIES, timer.queries);
    }
    timer = GpuTimer{};
}
