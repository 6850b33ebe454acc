// fuzz_inputs.cpp: the readers driven on arbitrary bytes.
#include "fuzz_inputs.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "audio/wav.h"
#include "engine/config.h"
#include "presentation/save.h"
#include "presentation/save_bundle.h"
#include "game/replay.h"
#include "presentation/scores.h"
#include "game/skins.h"
#include "game/state.h"
#include "game/tunables.h"
#include "engine/engine.h"
#include "render/font.h"
#include "render/obj.h"
#include "render/png.h"

namespace {

// A reader breaking its promise is a finding: abort so the fuzzer keeps it.
void require(bool ok, const char* what) {
    // Printing the message before abort() puts the broken promise's name in the crash log kept
    // with the input.
    if (ok) return;
    fprintf(stderr, "fuzz: broken promise: %s\n", what);
    abort();
}

// A scratch directory, made once, for readers that go through files.
const char* scratch_dir() {
    // The static buffer outlives each call. An empty first character means the directory has not
    // been made yet, so every input in one process shares it.
    static char dir[64] = "";
    if (!dir[0]) {
        // mkdtemp fills in the trailing XXXXXX in place, so the template must sit in this writable
        // buffer rather than in a string literal.
        snprintf(dir, sizeof dir, "/tmp/torvane_fuzz_XXXXXX");
        require(mkdtemp(dir) != nullptr, "cannot make a scratch directory");
    }
    return dir;
}

// A zero size skips fwrite but still leaves an empty file, which is a different case from the
// missing file that fuzz_save makes with remove().
void write_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen(name, "wb");
    require(f != nullptr, "cannot write a scratch file");
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

// Takes a length byte and up to that many bytes from the front of the input.
// Returns false when the input has run out (the file is then left missing).
bool take_part(const uint8_t** data, size_t* size, const uint8_t** part, size_t* part_size) {
    // Nothing is consumed from an empty input, so later calls also return false.
    if (*size == 0) return false;
    // The length byte allows 0 to 255 bytes per part.
    size_t n = **data;
    (*data)++, (*size)--;
    // A length that runs past the end takes only what is left. For example, {5, 'a', 'b'} gives
    // the part "ab" and leaves size 0. The part points into the input and is not copied.
    if (n > *size) n = *size;
    *part = *data, *part_size = n;
    *data += n, *size -= n;
    return true;
}

}  // namespace

// Clearing the registry and zeroing the tunables first means no value from an earlier input
// survives into this one. Only what this text sets, plus the hooks' validation and derived values,
// decides the result.
void fuzz_config(const uint8_t* data, size_t size) {
    config_clear();
    memset(&tunables, 0, sizeof tunables);
    engine_register_config();
    register_game_config();
    config_parse_bytes(reinterpret_cast<const char*>(data), size, "fuzz.txt");
    config_run_hooks();
    // The registry is cleared again so the next reader starts without this input's keys.
    config_clear();
    // Whatever the text said, every number the game reads is usable.
    const char* base = reinterpret_cast<const char*>(&tunables);
    // Every table entry is read back as floats: list_count of them by default, or one, two or
    // three for the float and vector flags. The value at offset + 4*i is copied out with memcpy,
    // which avoids an unaligned or type-punned read.
    for (const TunableInfo& t : TUNABLE_TABLE) {
        int floats = t.list_count;
        if (t.type_flags & CONFIG_FLOAT) floats = 1;
        if (t.type_flags & CONFIG_VEC2) floats = 2;
        if (t.type_flags & CONFIG_VEC3) floats = 3;
        for (int i = 0; i < floats; i++) {
            float v;
            memcpy(&v, base + t.offset + 4 * i, 4);
            // The key and the index are printed before require aborts, so the log says which
            // tunable went bad.
            if (!std::isfinite(v)) fprintf(stderr, "fuzz: %s[%d] is %g\n", t.key, i, v);
            require(std::isfinite(v), "a tunable left infinite or NaN");
        }
    }
}

void fuzz_obj(const uint8_t* data, size_t size) {
    // The parser returns a model with no success flag, so every result is checked, including one
    // from refused text.
    ObjData obj = obj_parse_bytes(reinterpret_cast<const char*>(data), size, "fuzz.obj");
    require(obj.vertex_count % 3 == 0, "a model with a partial triangle");
    // A count of zero must come with no vertex array, and any other count with an array.
    require((obj.vertex_count == 0) == (obj.vertices == nullptr), "vertices without a count");
    // The radius reaches the culling test: finite and within the coordinate bound.
    require(obj.radius >= 0.0f && obj.radius <= 1.7321f * OBJ_COORD_MAX,
            "a bounding radius out of range");
    obj_free(&obj);
}

void fuzz_png(const uint8_t* data, size_t size) {
    constexpr int MAX_SIDE = 4096;
    DecodedImage image{};
    // MAX_SIDE is both the limit passed to the decoder and the bound checked on what it returns.
    if (png_decode(data, size, "fuzz.png", MAX_SIDE, &image)) {
        require(image.pixels != nullptr, "a decoded image without pixels");
        require(image.width > 0 && image.width <= MAX_SIDE, "width out of range");
        require(image.height > 0 && image.height <= MAX_SIDE, "height out of range");
        uint32_t sum = 0;  // touch every byte, so a short buffer is caught
        // The product is computed in size_t, and the read assumes 4 bytes per pixel, so a buffer
        // shorter than width × height × 4 shows up under a sanitizer.
        for (size_t i = 0; i < size_t(image.width) * image.height * 4; i++) sum += image.pixels[i];
        (void)sum;
    } else {
        require(image.pixels == nullptr, "a refused image with pixels");
    }
    // png_free is called on both paths, and after a refusal it receives the zeroed image.
    png_free(&image);
}

void fuzz_font(const uint8_t* data, size_t size) {
    if (!font_check(data, size, "fuzz.ttf")) return;
    // The fault count is taken before baking so that only faults raised while baking this input
    // are compared at the end.
    const int library_faults = font_library_faults();
    // Both raster sizes are baked into an atlas whose side may be at most 2048.
    for (int raster : {12, 40}) {
        FontBitmap bitmap{};
        if (font_bake_bitmap(data, size, "fuzz.ttf", raster, 2048, &bitmap)) {
            require(bitmap.pixels != nullptr, "a baked font without pixels");
            require(bitmap.side >= 256 && bitmap.side <= 2048, "atlas side out of range");
            require(bitmap.line_height > 0, "a font without a line height");
        }
        // The bitmap is zero-initialized, so freeing it after a failed bake is reached on every
        // path.
        font_bitmap_free(&bitmap);
    }
    // A font the check lets through never trips an assertion of stb_truetype
    // (counted even where NDEBUG compiles assert() away).
    require(font_library_faults() == library_faults, "an accepted font failed a library assertion");
}

void fuzz_wav(const uint8_t* data, size_t size) {
    WavSound sound{};
    if (wav_decode(data, size, "fuzz.wav", &sound)) {
        require(sound.samples != nullptr && sound.sample_count > 0,
                "a decoded sound without samples");
        require(sound.sample_rate >= WAV_RATE_MIN && sound.sample_rate <= WAV_RATE_MAX,
                "a sample rate out of range");
        // At most one sample may come from each two bytes of the file.
        require(size_t(sound.sample_count) * 2 <= size, "more samples than the file holds");
        int32_t sum = 0;  // touch every sample, so a short buffer is caught
        for (uint32_t i = 0; i < sound.sample_count; i++) sum += sound.samples[i];
        (void)sum;
    } else {
        require(sound.samples == nullptr && sound.sample_count == 0,
                "a refused sound with samples");
    }
    wav_free(&sound);
}

void fuzz_save(const uint8_t* data, size_t size) {
    char old_cwd[1024];
    // The save code is driven from inside the scratch directory, where the parts are written. The
    // old directory is restored at the end so later readers see the usual working directory.
    require(getcwd(old_cwd, sizeof old_cwd) != nullptr, "cannot read the working directory");
    require(chdir(scratch_dir()) == 0, "cannot enter the scratch directory");
    // The parts are cut in this fixed order. When the input runs out, a file is removed so that
    // nothing left by an earlier input is read.
    for (const char* name : {"migration_id", "skin", "best_score", "settings"}) {
        const uint8_t* part = nullptr;
        size_t part_size = 0;
        if (take_part(&data, &size, &part, &part_size))
            write_file(name, part, part_size);
        else
            remove(name);
    }
    // The table of scores is longer than a byte can count: it takes the rest.
    if (size > 0)
        write_file("scores", data, size);
    else
        remove("scores");
    // The game is zeroed and the skin fields are set to fixed values, so each input starts from
    // the same state.
    memset(&game, 0, sizeof game);
    game.skin_model = 0;
    game.skin_color = 5;
    save_reset_for_tests();
    // The calls run in start-up order, with the locked-model drop after both the skin and the best
    // score have been loaded.
    save_migrate();
    save_load_skin();
    save_load_best_score();
    save_drop_locked_model();
    // The range check comes first, so the index into SKIN_UNLOCK_SCORES on the next line is valid.
    require(game.skin_model < SKIN_MODEL_COUNT, "skin model out of range");
    require(game.best_score >= SKIN_UNLOCK_SCORES[game.skin_model], "a locked model in use");
    require(game.skin_color < SKIN_COLOR_COUNT, "skin colour out of range");
    scores_reset_for_tests();
    scores_load();
    const ScoreTable& t = scores_table();
    require(t.count <= SCORES_KEPT, "too many rows of scores");
    // The rows must not increase from one row to the next; equal scores may sit side by side.
    for (uint32_t i = 1; i < t.count; i++)
        require(t.rows[i].score <= t.rows[i - 1].score, "scores out of order");
    SavedSettings s;
    save_load_settings(&s);
    require(s.online <= OnlineScores::all, "online scores out of range");
    require(s.player_name[0] == '\0' || player_name_valid(s.player_name), "a name the board refuses");
    require(chdir(old_cwd) == 0, "cannot return to the working directory");
}

void fuzz_save_bundle(const uint8_t* data, size_t size) {
    // The bundle is static, so its storage lasts across calls. A successful read leaves the
    // records pointing into `data`.
    static SaveBundle bundle;
    char why[300] = "";
    if (!save_bundle_read(data, size, &bundle, why, sizeof why)) {
        // A refusal must give a reason and leave no records.
        require(why[0] != '\0' && bundle.count == 0, "a refusal without a reason");
        return;
    }
    require(bundle.count >= 1 && bundle.count <= SAVE_BUNDLE_MAX_RECORDS, "records miscounted");
    for (uint32_t i = 0; i < bundle.count; i++) {
        const SaveBundleRecord& r = bundle.records[i];
        // Each record's bytes must lie wholly inside the input they point into.
        require(r.data >= data && r.data + r.size <= data + size, "a record outside the bundle");
        require(strstr(r.name, "..") == nullptr && r.name[0] != '/', "a name out of the folder");
    }
    std::vector<uint8_t> again;
    // Encoding the records again must give back exactly the input bytes, so an accepted bundle
    // round-trips byte for byte.
    save_bundle_encode(bundle.records, bundle.count, &again);
    require(again.size() == size && memcmp(again.data(), data, size) == 0,
            "a bundle that does not encode back to its bytes");
}

void fuzz_replay(const uint8_t* data, size_t size) {
    // Replays longer than this many updates are only parsed, never simulated, so each input stays
    // quick.
    constexpr uint32_t PLAYED_UPDATES_MAX = 5000;
    Replay replay;
    char error[200] = "";
    const bool read = replay_parse(data, size, &replay, error, sizeof error);
    // A failed parse must have written a non-empty error with no line break.
    require(read || (error[0] && !strchr(error, '\n')), "a refusal without one line");
    if (!read) return;
    require(replay.marks.size() == replay.header.mark_count, "digests miscounted");
    if (replay.header.update_count > PLAYED_UPDATES_MAX) return;

    // The shipped tunables (config.txt beside the program) and a simulation
    // of its own, freed again after the run.
    config_clear();
    engine_register_config();
    register_game_config();
    // The shipped config is loaded so the simulation runs with the game's tunables, not with
    // whatever fuzz_config left behind.
    config_load();
    // Pools are destroyed before the simulation is prepared and again after the check, so the
    // replay starts fresh and frees its pools.
    game_destroy_pools();
    replay_simulation_prepare();
    const ReplayCheck check = replay_verify(data, size);
    game_destroy_pools();
    // replay_verify reads the bytes again. Because replay_parse already accepted them, a bad_file
    // verdict here means the two readers disagree.
    require(check.verdict != ReplayVerdict::bad_file, "a file read but then refused");
    require(check.message[0] && !strchr(check.message, '\n'), "a verdict without one line");
    // Every digest counted in the header must have been compared.
    require(check.marks_checked == replay.header.mark_count, "digests left unchecked");
}
