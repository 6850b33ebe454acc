// fuzz_inputs.cpp: the readers driven on arbitrary bytes.
#include "fuzz_inputs.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/config.h"
#include "game/save.h"
#include "game/skins.h"
#include "game/state.h"
#include "game/tunables.h"
#include "render/mesh.h"

namespace {

// A reader breaking its promise is a finding: abort so the fuzzer keeps it.
void require(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz: broken promise: %s\n", what);
    abort();
}

// The bytes as NUL-terminated text, the form the text readers are given.
std::string as_text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A scratch directory, made once, for readers that go through files.
const char* scratch_dir() {
    static char dir[64] = "";
    if (!dir[0]) {
        snprintf(dir, sizeof dir, "/tmp/torvane_fuzz_XXXXXX");
        require(mkdtemp(dir) != nullptr, "cannot make a scratch directory");
    }
    return dir;
}

void write_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen(name, "wb");
    require(f != nullptr, "cannot write a scratch file");
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

// Takes a length byte and up to that many bytes from the front of the input.
// Returns false when the input has run out (the file is then left missing).
bool take_part(const uint8_t** data, size_t* size, const uint8_t** part, size_t* part_size) {
    if (*size == 0) return false;
    size_t n = **data;
    (*data)++, (*size)--;
    if (n > *size) n = *size;
    *part = *data, *part_size = n;
    *data += n, *size -= n;
    return true;
}

}  // namespace

void fuzz_config(const uint8_t* data, size_t size) {
    config_clear();
    memset(&tunables, 0, sizeof tunables);
    register_game_config();
    const std::string text = as_text(data, size);
    config_parse(text.c_str());
    config_run_hooks();
    config_clear();
}

void fuzz_obj(const uint8_t* data, size_t size) {
    const std::string text = as_text(data, size);
    ObjData obj = obj_parse(text.c_str(), "fuzz.obj");
    require(obj.vertex_count % 3 == 0, "a model with a partial triangle");
    require((obj.vertex_count == 0) == (obj.vertices == nullptr), "vertices without a count");
    require(std::isfinite(obj.radius) || obj.vertex_count > 0, "radius of an empty model");
    obj_free(&obj);
}

void fuzz_save(const uint8_t* data, size_t size) {
    char old_cwd[1024];
    require(getcwd(old_cwd, sizeof old_cwd) != nullptr, "cannot read the working directory");
    require(chdir(scratch_dir()) == 0, "cannot enter the scratch directory");
    for (const char* name : {"migration_id", "skin", "best_score"}) {
        const uint8_t* part = nullptr;
        size_t part_size = 0;
        if (take_part(&data, &size, &part, &part_size)) write_file(name, part, part_size);
        else remove(name);
    }
    memset(&game, 0, sizeof game);
    game.skin_model = 0;
    game.skin_color = 5;
    save_reset_for_tests();
    save_migrate();
    save_load_skin();
    save_load_best_score();
    save_drop_locked_model();
    require(game.skin_model < SKIN_MODEL_COUNT, "skin model out of range");
    require(game.best_score >= SKIN_UNLOCK_SCORES[game.skin_model], "a locked model in use");
    require(game.skin_color < SKIN_COLOR_COUNT, "skin colour out of range");
    require(chdir(old_cwd) == 0, "cannot return to the working directory");
}
