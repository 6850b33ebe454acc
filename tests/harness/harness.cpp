// harness.cpp: the end-to-end test driver.
#include "harness/harness.h"

#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/input.h"
#include "presentation/scores.h"
#include "render/renderer.h"

static double harness_clock;         // seconds since start-up, advanced by fixed steps
static bool frame_pending;           // a drawn frame waits to be presented
static double pointer_x, pointer_y;  // the scripted pointer, window coordinates

static void scripted_cursor(GLFWwindow*, double* x, double* y) {
    *x = pointer_x;
    *y = pointer_y;
}

static MonitorInfo monitor = {HARNESS_MONITOR_WIDTH, HARNESS_MONITOR_HEIGHT, 1.0f};

static void scripted_monitor(MonitorInfo* m) { *m = monitor; }

void harness_set_monitor(int work_width, int work_height, float content_scale) {
    monitor = {work_width, work_height, content_scale};
}

static char save_dir[64];  // empty until made

static void remove_save_dir() {
    harness_clear_saves();
    rmdir(save_dir);
}

const char* harness_save_dir() {
    if (save_dir[0] == '\0') {
        char made[] = "/tmp/torvane_test_saves_XXXXXX";
        if (!mkdtemp(made)) return nullptr;
        snprintf(save_dir, sizeof save_dir, "%s", made);
        atexit(remove_save_dir);
    }
    return save_dir;
}

std::string harness_saved_file(const char* name) {
    const char* dir = harness_save_dir();
    return std::string(dir ? dir : "<no save directory>") + "/" + name;
}

namespace {

// Removes the files of `dir`, and those of its folders (the saves go one
// folder deep) with the folders.
void clear_folder(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == '\0' || strcmp(e->d_name, "..") == 0)) continue;
        const std::string path = dir + "/" + e->d_name;
        if (unlink(path.c_str()) != 0) {
            clear_folder(path);
            rmdir(path.c_str());
        }
    }
    closedir(d);
}

}  // namespace

void harness_clear_saves() {
    if (save_dir[0] == '\0') return;
    clear_folder(save_dir);
}

bool harness_start(const AppHooks* hooks) {
    // Never the saves beside the program: a player's progress lives there.
    engine_start_save_dir = harness_save_dir();
    if (!engine_start_save_dir) {
        perror("harness: cannot make a temporary save directory");
        return false;
    }
    // A fixed day, so the daily run and the dates on screen are the same
    // whenever the tests run.
    scores_clock_override = HARNESS_WALL_CLOCK;
    pointer_x = pointer_y = 0.0;
    // Pictures and timings never depend on how fast the machine draws: the
    // full picture, unless the test asked for another setting.
    if (engine_start_quality == QUALITY_FROM_CONFIG)
        engine_start_quality = int32_t(QualitySetting::high);
    input_set_cursor_query(scripted_cursor);
    platform_set_monitor_query(scripted_monitor);
    // A loaded virtual X server now and then refuses a new connection for a
    // moment; try a few times before giving up.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; attempt++) {
        if (attempt > 0) usleep(200 * 1000);
        started = platform_start(hooks);
    }
    if (!started) return false;
    // Tests running side by side share one X server, where a window another
    // test opens takes the focus and would pause this one's run. The window
    // system's focus and minimise reports are dropped; a test of the pause
    // they bring calls input_on_focus and input_on_iconify itself.
    glfwSetWindowFocusCallback(platform_window, nullptr);
    glfwSetWindowIconifyCallback(platform_window, nullptr);
    // Restart the engine's clock at 0 so fixed steps such as 0.25 s add up
    // exactly and the once-per-second logic is deterministic.
    harness_clock = 0.0;
    engine.last_frame_time = engine.last_second_time = 0.0;
    frame_pending = false;
    return true;
}

// Each frame is presented just before the next one is drawn, so after the
// call the back buffer still holds the last frame for pixel reads.
void harness_frames(int n, float dt) {
    for (int i = 0; i < n && platform_running(); i++) {
        if (frame_pending) platform_present();
        harness_clock += dt;
        platform_frame_at(harness_clock);
        frame_pending = true;
    }
}

void harness_wait(double seconds) { harness_clock += seconds; }

void harness_key(int glfw_key, int action, int mods) {
    input_on_key(platform_window, glfw_key, 0, action, mods);
}

void harness_press_key(int glfw_key, int mods) {
    harness_key(glfw_key, GLFW_PRESS, mods);
    harness_key(glfw_key, GLFW_RELEASE, mods);
}

void harness_mouse_move(double x, double y) {
    pointer_x = x;
    pointer_y = y;
    input_on_cursor_pos(platform_window, x, y);
}

void harness_mouse_button(int button, int action) {
    input_on_mouse_button(platform_window, button, action, 0);
}

void harness_click(double x, double y, int button) {
    harness_mouse_move(x, y);
    harness_mouse_button(button, GLFW_PRESS);
    harness_mouse_button(button, GLFW_RELEASE);
}

void harness_read_pixel(int x, int y, uint8_t rgba[4]) {
    int w = 0, h = 0;
    glfwGetFramebufferSize(platform_window, &w, &h);
    renderer_read_pixels(x, h - 1 - y, 1, 1, rgba);
}

std::vector<uint8_t> harness_read_frame(int* w, int* h) {
    glfwGetFramebufferSize(platform_window, w, h);
    std::vector<uint8_t> pixels(size_t(*w) * *h * 4);
    renderer_read_pixels(0, 0, *w, *h, pixels.data());
    // GL rows run bottom-up.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = size_t(*w) * 4;
    for (int y = 0; y < *h; y++)
        std::copy_n(&pixels[size_t(*h - 1 - y) * row], row, &flipped[size_t(y) * row]);
    return flipped;
}

bool harness_write_png(const char* path, int w, int h, int comp, const uint8_t* pixels) {
    return stbi_write_png(path, w, h, comp, pixels, w * comp) != 0;
}

bool harness_save_png(const char* path) {
    int w = 0, h = 0;
    glfwGetFramebufferSize(platform_window, &w, &h);
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    renderer_read_pixels(0, 0, w, h, pixels.data());
    // GL rows run bottom-up; PNG rows top-down.
    stbi_flip_vertically_on_write(1);
    int ok = stbi_write_png(path, w, h, 4, pixels.data(), w * 4);
    stbi_flip_vertically_on_write(0);
    return ok != 0;
}

void harness_stop() {
    frame_pending = false;
    platform_stop();
    input_set_cursor_query(nullptr);
    platform_set_monitor_query(nullptr);
    engine_start_quality = QUALITY_FROM_CONFIG;
    harness_set_monitor(HARNESS_MONITOR_WIDTH, HARNESS_MONITOR_HEIGHT, 1.0f);
}
