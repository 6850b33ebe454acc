// save.cpp: reading and crash-safe writing of the saved files.
#include "game/save.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/paths.h"
#include "game/skins.h"
#include "game/state.h"

namespace {

constexpr uint8_t SAVE_VERSION = 1;
constexpr uint8_t SETTINGS_SOUND_ON = 0;  // the one byte of "settings"
constexpr uint8_t SETTINGS_MUTED = 1;
uint8_t migration_version;  // 0 until read this run

// Reads a saved file whole; null when missing or when saving is off.
char* read_saved(const char* name, uint32_t* size) {
    if (!save_dir_file(name)) return nullptr;
    return file_read_whole(size);
}

}  // namespace

bool save_write_file(const char* name, const void* data, uint32_t size) {
    char final_path[PATH_BUFFER_SIZE];
    char temp_path[PATH_BUFFER_SIZE];
    // Saving off: the reason was said once already.
    if (!save_dir_prepare() || !save_dir_file(name)) return false;
    format_into(final_path, sizeof final_path, "%s", path_buffer);
    format_into(temp_path, sizeof temp_path, "%s.tmp", final_path);

    FILE* f = fopen(temp_path, "wb");
    bool ok = f != nullptr;
    if (ok) ok = fwrite(data, 1, size, f) == size;
    if (ok) ok = fflush(f) == 0;
    if (ok) ok = fsync(fileno(f)) == 0;
    if (f && fclose(f) != 0) ok = false;
    // The old file is replaced only by a complete new one.
    if (ok) ok = rename(temp_path, final_path) == 0;
    if (!ok) {
        fprintf(stderr, "save: cannot write %s: %s\n", final_path, strerror(errno));
        remove(temp_path);
    }
    return ok;
}

void save_migrate() {
    if (migration_version == 0) {
        uint32_t size = 0;
        char* data = read_saved("migration_id", &size);
        if (data) {
            if (size >= 1) migration_version = uint8_t(data[0]);
            free(data);
        }
    }
    if (migration_version != SAVE_VERSION) {
        migration_version = SAVE_VERSION;
        save_write_file("migration_id", &SAVE_VERSION, 1);
    }
}

bool save_load_skin() {
    uint32_t size = 0;
    char* data = read_saved("skin", &size);
    if (!data) return false;
    uint8_t model = uint8_t(data[0]), color = uint8_t(size >= 2 ? data[1] : 0);
    // Out-of-range bytes would index past the skin tables: keep the defaults.
    if (size >= 2 && model < SKIN_MODEL_COUNT && color < SKIN_COLOR_COUNT) {
        game.skin_model = model;
        game.skin_color = color;
    }
    free(data);
    return true;
}

void save_load_best_score() {
    game.best_score = 0;
    uint32_t size = 0;
    char* data = read_saved("best_score", &size);
    if (!data) return;
    if (size >= 8) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; i--) v = (v << 8) | uint8_t(data[i]);
        game.best_score = v;
    }
    free(data);
}

void save_drop_locked_model() {
    if (game.skin_model >= SKIN_MODEL_COUNT || game.best_score < SKIN_UNLOCK_SCORES[game.skin_model])
        game.skin_model = 0;
}

bool save_load_muted() {
    uint32_t size = 0;
    char* data = read_saved("settings", &size);
    if (!data) return false;
    const bool muted = size >= 1 && data[0] == SETTINGS_MUTED;
    free(data);
    return muted;
}

bool save_write_skin() {
    const uint8_t bytes[2] = {game.skin_model, game.skin_color};
    return save_write_file("skin", bytes, 2);
}

bool save_write_best_score() {
    uint8_t bytes[8];
    for (int i = 0; i < 8; i++) bytes[i] = uint8_t(game.best_score >> (8 * i));
    return save_write_file("best_score", bytes, 8);
}

bool save_write_muted(bool muted) {
    const uint8_t byte = muted ? SETTINGS_MUTED : SETTINGS_SOUND_ON;
    return save_write_file("settings", &byte, 1);
}

// Lets tests start over as if the program had just started.
void save_reset_for_tests() { migration_version = 0; }
