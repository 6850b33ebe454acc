// Start-up and per-frame cost of the whole game under the current GL driver,
// side by side with a bare window that only clears and presents. Run under
// Xvfb from build/bin:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./render_bench
#include <GLFW/glfw3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "platform/platform.h"
#include "game/state.h"
#include "game/tunables.h"
#include "harness/crowd.h"
#include "presentation/assets.h"
#include "presentation/game_hooks.h"
#include "render/batch.h"
#include "render/gl.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

constexpr int FRAMES = 120;

// A bare window: create, clear, present; then a loop of clear + present.
void bare_window(double* first_frame, double* wall_per_frame, double* cpu_per_frame) {
    auto t0 = Clock::now();
    // A virtual X server now and then refuses a new connection for a moment.
    for (int attempt = 0; attempt < 5 && !glfwInit(); attempt++) usleep(200 * 1000);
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

// Frames of the running game: wall and CPU time per frame, draw calls of the last.
struct FrameCost {
    double wall, cpu;
    uint32_t draw_calls;
};

FrameCost run_frames(double* now) {
    auto t1 = Clock::now();
    double c1 = cpu_seconds();
    for (int i = 0; i < FRAMES; i++) {
        *now += 1.0 / 60.0;
        platform_frame_at(*now);
        platform_present();
    }
    glFinish();
    return {since(t1) / FRAMES, (cpu_seconds() - c1) / FRAMES, render_last_frame_draw_calls()};
}

// Start-up of the whole game to its first presented lobby frame; the engine
// is left running when `keep` is set.
double game_start_up(bool keep) {
    auto t0 = Clock::now();
    bool started = platform_start(&game_hooks);
    for (int attempt = 0; attempt < 5 && !started; attempt++) {
        usleep(200 * 1000);
        t0 = Clock::now();
        started = platform_start(&game_hooks);
    }
    if (!started) return -1.0;
    glfwSwapInterval(0);  // measure the work, not the display's pace
    platform_frame();
    platform_present();
    glFinish();
    double t = since(t0);
    if (!keep) platform_stop();
    return t;
}

// The temporary save directory and the marker file start-up writes there.
void remove_save_dir(const char* dir) {
    char path[256];
    snprintf(path, sizeof path, "%s/migration_id", dir);
    remove(path);
    rmdir(dir);
}

double median5(double v[5]) {
    std::sort(v, v + 5);
    return v[2];
}

}  // namespace

int main(int argc, char** argv) {
    Crowd crowd;
    bool block_enemies = false;  // draw every enemy with the 28-triangle block
    bool start_up_only = false;  // for profiling start-up alone
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--no-enemies")) crowd.enemies = false;
        if (!strcmp(argv[i], "--no-bullets")) crowd.bullets = false;
        if (!strcmp(argv[i], "--no-particles")) crowd.particles = false;
        if (!strcmp(argv[i], "--no-level-up")) crowd.level_up = false;
        if (!strcmp(argv[i], "--no-bars")) crowd.bars = false;
        if (!strcmp(argv[i], "--block-enemies")) block_enemies = true;
        if (!strcmp(argv[i], "--start-up-only")) start_up_only = true;
    }
    engine_start_seed = 1;  // the same world in every run
    // A save directory of its own, so nothing is written beside the program
    // and a player's saved skin or best score cannot change what is measured.
    char save_dir[] = "/tmp/render_bench_saves_XXXXXX";
    if (!mkdtemp(save_dir)) {
        perror("render_bench: cannot make a temporary save directory");
        return 1;
    }
    engine_start_save_dir = save_dir;
    // Start-up, median of five runs each.
    double bare_firsts[5], game_firsts[5];
    double bare_wall = 0, bare_cpu = 0;
    for (int run = 0; run < 5; run++) {
        bare_window(&bare_firsts[run], &bare_wall, &bare_cpu);
        game_firsts[run] = game_start_up(run == 4);  // the last run stays up
        if (game_firsts[run] < 0) return 1;
    }
    const double bare_first = median5(bare_firsts), game_first = median5(game_firsts);
    if (start_up_only) {
        platform_stop();
        remove_save_dir(save_dir);
        printf("start-up to first presented frame, median of 5: bare %.1fms, game %.1fms\n",
               bare_first * 1e3, game_first * 1e3);
        return 0;
    }

    // The empty field, then the crowd, in the same running game.
    double now = engine.last_frame_time;
    crowd_the_world(EMPTY_FIELD);
    const FrameCost empty = run_frames(&now);

    crowd_the_world(crowd);
    Mesh* enemy_meshes[ENEMY_TYPE_COUNT];
    memcpy(enemy_meshes, assets.enemy_meshes, sizeof enemy_meshes);
    if (block_enemies)
        for (Mesh*& m : assets.enemy_meshes) m = assets.block_mesh;
    const FrameCost crowded = run_frames(&now);
    printf("crowd: enemies %d, bullets %d, hit particles %d, confetti %s\n", game.enemy_pool.count,
           game.bullet_pool.count, game.hit_particles.live, game.confetti_active ? "on" : "off");
    memcpy(assets.enemy_meshes, enemy_meshes, sizeof enemy_meshes);
    platform_stop();
    remove_save_dir(save_dir);

    printf("%-44s %10s %12s %10s %8s\n", "", "bare", "empty field", "crowded", "ratio");
    printf("%-44s %8.1fms %10.1fms\n", "start-up to first presented frame (median 5)",
           bare_first * 1e3, game_first * 1e3);
    printf("%-44s %8.2fms %10.2fms %8.2fms %8.2f\n", "wall time per frame", bare_wall * 1e3,
           empty.wall * 1e3, crowded.wall * 1e3, crowded.wall / empty.wall);
    printf("%-44s %8.2fms %10.2fms %8.2fms %8.2f\n", "CPU time per frame (all threads)",
           bare_cpu * 1e3, empty.cpu * 1e3, crowded.cpu * 1e3, crowded.cpu / empty.cpu);
    printf("%-44s %10s %12u %10u\n", "GL draw calls per frame", "-", empty.draw_calls,
           crowded.draw_calls);
    return 0;
}
