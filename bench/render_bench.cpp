// Start-up and per-frame cost of the whole game under the current GL driver,
// side by side with a bare window that only clears and presents. Run under
// Xvfb from build/bin:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./render_bench
#include <GLFW/glfw3.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "game/state.h"
#include "game/tunables.h"
#include "harness/crowd.h"
#include "presentation/assets.h"
#include "presentation/hooks.h"
#include "render/gl.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int FRAMES = 120;

// A bare window: create, clear, present; then a loop of clear + present.
void bare_window(double* first_frame, double* wall_per_frame, double* cpu_per_frame) {
    auto t0 = Clock::now();
    glfwInit();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* w = glfwCreateWindow(WINDOW_WIDTH, WINDOW_HEIGHT, "bare", nullptr, nullptr);
    glfwMakeContextCurrent(w);
    gladLoadGLES2(reinterpret_cast<GLADloadfunc>(glfwGetProcAddress));
    glfwSwapInterval(0);
    glClearColor(0.4f, 0.6f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glfwSwapBuffers(w);
    glFinish();
    *first_frame = since(t0);

    auto t1 = Clock::now();
    double c1 = cpu_seconds();
    for (int i = 0; i < FRAMES; i++) {
        glfwPollEvents();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glfwSwapBuffers(w);
    }
    glFinish();
    *wall_per_frame = since(t1) / FRAMES;
    *cpu_per_frame = (cpu_seconds() - c1) / FRAMES;
    glfwDestroyWindow(w);
    glfwTerminate();
}

}  // namespace

int main(int argc, char** argv) {
    Crowd crowd;
    bool block_enemies = false;  // draw every enemy with the 28-triangle block
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--no-enemies")) crowd.enemies = false;
        if (!strcmp(argv[i], "--no-bullets")) crowd.bullets = false;
        if (!strcmp(argv[i], "--no-particles")) crowd.particles = false;
        if (!strcmp(argv[i], "--no-level-up")) crowd.level_up = false;
        if (!strcmp(argv[i], "--no-bars")) crowd.bars = false;
        if (!strcmp(argv[i], "--block-enemies")) block_enemies = true;
    }
    double bare_first, bare_wall, bare_cpu;
    bare_window(&bare_first, &bare_wall, &bare_cpu);

    // The game: start-up to the first presented lobby frame.
    auto t0 = Clock::now();
    if (!engine_start(&game_hooks)) return 1;
    glfwSwapInterval(0);  // measure the work, not the display's pace
    engine_frame();
    engine_present();
    glFinish();
    double game_first = since(t0);

    crowd_the_world(crowd);
    Mesh* enemy_meshes[ENEMY_TYPE_COUNT];
    memcpy(enemy_meshes, assets.enemy_meshes, sizeof enemy_meshes);
    if (block_enemies)
        for (Mesh*& m : assets.enemy_meshes) m = assets.block_mesh;
    double now = engine.last_frame_time;
    auto t1 = Clock::now();
    double c1 = cpu_seconds();
    for (int i = 0; i < FRAMES; i++) {
        now += 1.0 / 60.0;
        engine_frame_at(now);
        engine_present();
    }
    glFinish();
    double game_wall = since(t1) / FRAMES, game_cpu = (cpu_seconds() - c1) / FRAMES;
    printf("enemies %d, bullets %d, hit particles %d, confetti %s\n", game.enemy_pool.count,
           game.bullet_pool.count, game.hit_particles_live, game.confetti_active ? "on" : "off");
    memcpy(assets.enemy_meshes, enemy_meshes, sizeof enemy_meshes);
    engine_stop();

    printf("%-40s %10s %10s\n", "", "bare", "game");
    printf("%-40s %8.1fms %8.1fms\n", "start-up to first presented frame", bare_first * 1e3, game_first * 1e3);
    printf("%-40s %8.2fms %8.2fms\n", "wall time per frame", bare_wall * 1e3, game_wall * 1e3);
    printf("%-40s %8.2fms %8.2fms\n", "CPU time per frame (all threads)", bare_cpu * 1e3, game_cpu * 1e3);
    return 0;
}
