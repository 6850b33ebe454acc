// save.cpp: reading and crash-safe writing of the saved files.
#include "presentation/save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/paths.h"
#include "engine/say.h"
#include "game/replay.h"
#include "game/skins.h"
#include "game/state.h"
#include "presentation/replays.h"
#include "presentation/scores.h"

namespace {

constexpr uint8_t SAVE_VERSION = 1;
constexpr uint8_t SETTINGS_MSAA_AUTO = 0;  // "settings" byte 3; 1 is off, else the samples
constexpr uint8_t SETTINGS_MSAA_OFF = 1;
// A temporary file is "<name>" followed by this and six characters that
// make it unique; a crash can leave one behind.
constexpr const char TEMP_SUFFIX[] = ".tmp-";
constexpr const char OLD_TEMP_SUFFIX[] = ".tmp";  // the one fixed name earlier versions used
uint8_t migration_version;                        // 0 until read this run
bool migration_pending;       // the marker waits for the first save: no folder yet
uint64_t best_score_on_disk;  // the best score last read or written

// Reads the first `capacity` bytes of a saved file (the rest of a longer
// file is never read). Returns the bytes read, or -1 when there is no file,
// saving is off, or the file cannot be used: then one message names it,
// unless it simply does not exist, and the caller keeps its default.
int32_t read_saved(const char* name, uint8_t* dst, uint32_t capacity) {
    if (!save_dir_file(name)) return -1;
    const int32_t got = file_read_prefix(dst, capacity);
    if (got < 0 && !file_read_missing())
        say("save: cannot read %s: %s; using the default\n", path_buffer, file_read_problem());
    return got;
}

// Removes the temporary files of `name` a crash left in `dir`: the fixed
// name of earlier versions and any "<name>.tmp-XXXXXX".
void remove_stale_temporaries(const char* dir, const char* name) {
    DIR* d = opendir(dir);
    if (!d) return;
    const size_t name_len = strlen(name);
    char path[PATH_BUFFER_SIZE];
    while (const dirent* e = readdir(d)) {
        if (strncmp(e->d_name, name, name_len) != 0) continue;
        const char* rest = e->d_name + name_len;
        const bool stale = strcmp(rest, OLD_TEMP_SUFFIX) == 0 ||
                           (strncmp(rest, TEMP_SUFFIX, sizeof TEMP_SUFFIX - 1) == 0 &&
                            strlen(rest) == sizeof TEMP_SUFFIX - 1 + 6);
        if (stale) unlink(format_into(path, sizeof path, "%s/%s", dir, e->d_name));
    }
    closedir(d);
}

// Writes all of `size` bytes; false, with errno set, on an error.
bool write_all(int fd, const uint8_t* data, uint32_t size) {
    uint32_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += uint32_t(n);
    }
    return true;
}

// Flushes the directory's entries to the disk, so a completed rename
// survives a power cut.
bool sync_dir(const char* dir) {
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Makes the folder `folder` of the save directory (mode 0700) when it is
// missing, and checks it is a directory of the player's that no one else may
// write in (never a link). False, said once per write, otherwise.
bool prepare_folder(const char* folder) {
    if (!save_dir_file(folder)) return false;
    char path[PATH_BUFFER_SIZE];
    format_into(path, sizeof path, "%s", path_buffer);
    bool made = false;
    if (mkdir(path, 0700) == 0)
        made = true;
    else if (errno != EEXIST) {
        say("save: cannot create %s: %s\n", path, strerror(errno));
        return false;
    }
    struct stat st;
    const char* why = nullptr;
    if (lstat(path, &st) != 0)
        why = strerror(errno);
    else if (!S_ISDIR(st.st_mode))
        why = "not a directory";
    else
        why = save_dir_unsafe(path);
    if (why) {
        say("save: cannot save in %s: %s\n", path, why);
        return false;
    }
    if (made) sync_dir(save_dir_path());
    return true;
}

}  // namespace

bool save_write_file(const char* name, const void* data, uint32_t size) {
    char final_path[PATH_BUFFER_SIZE];
    char temp_path[PATH_BUFFER_SIZE];
    char dir[PATH_BUFFER_SIZE];
    // Saving off: the reason was said once already.
    if (!save_dir_prepare()) return false;
    // "folder/file": one folder deep, made on its first file.
    const char* slash = strchr(name, '/');
    if (slash) {
        char folder[PATH_BUFFER_SIZE];
        format_into(folder, sizeof folder, "%.*s", int(slash - name), name);
        if (!prepare_folder(folder) || !save_dir_file(folder)) return false;
        format_into(dir, sizeof dir, "%s", path_buffer);
        name = slash + 1;
    } else {
        format_into(dir, sizeof dir, "%s", save_dir_path());
    }
    format_into(final_path, sizeof final_path, "%s/%s", dir, name);
    format_into(temp_path, sizeof temp_path, "%s%sXXXXXX", final_path, TEMP_SUFFIX);
    remove_stale_temporaries(dir, name);

    // A new file of a unique name, made exclusively (O_EXCL) with mode 0600:
    // an existing name, a planted link among them, is never opened (another
    // name is tried), so nothing outside the directory is ever written.
    const int fd = mkostemp(temp_path, O_CLOEXEC | O_NOFOLLOW);
    int err = fd < 0 ? errno : 0;
    if (!err && !write_all(fd, static_cast<const uint8_t*>(data), size)) err = errno;
    if (!err && fsync(fd) != 0) err = errno;
    if (fd >= 0 && close(fd) != 0 && !err) err = errno;
    // The old file is replaced only by a complete new one.
    if (!err && rename(temp_path, final_path) != 0) err = errno;
    if (err) {
        say("save: cannot write %s: %s\n", final_path, strerror(err));
        if (fd >= 0) unlink(temp_path);
        return false;
    }
    if (!sync_dir(dir)) {
        say("save: cannot flush %s to the disk: %s\n", dir, strerror(errno));
        return false;
    }
    if (save_dir_after_write) save_dir_after_write();
    if (migration_pending) {
        migration_pending = false;
        save_write_file("migration_id", &SAVE_VERSION, 1);
    }
    return true;
}

void save_list_folder(const char* folder, uint32_t limit, void (*fn)(const char* name, void* user),
                      void* user) {
    if (!save_dir_file(folder)) return;
    char dir[PATH_BUFFER_SIZE];
    format_into(dir, sizeof dir, "%s", path_buffer);
    DIR* d = opendir(dir);
    if (!d) return;
    uint32_t listed = 0;
    while (const dirent* e = readdir(d)) {
        if (listed >= limit) break;
        char path[PATH_BUFFER_SIZE];
        format_into(path, sizeof path, "%s/%s", dir, e->d_name);
        struct stat st;
        if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        fn(e->d_name, user);
        listed++;
    }
    closedir(d);
}

bool save_remove_file(const char* name) {
    if (!save_dir_file(name)) return false;
    if (unlink(path_buffer) != 0 && errno != ENOENT) {
        say("save: cannot remove %s: %s\n", path_buffer, strerror(errno));
        return false;
    }
    if (save_dir_after_write) save_dir_after_write();
    return true;
}

void save_migrate() {
    if (migration_version == 0) {
        uint8_t version = 0;
        if (read_saved("migration_id", &version, 1) == 1) migration_version = version;
    }
    if (migration_version != SAVE_VERSION) {
        migration_version = SAVE_VERSION;
        // A save folder still to be made holds nothing to mark: the marker
        // goes in with the first save, which makes the folder.
        struct stat st;
        const char* dir = save_dir_path();
        if (dir && stat(dir, &st) != 0 && errno == ENOENT)
            migration_pending = true;
        else
            save_write_file("migration_id", &SAVE_VERSION, 1);
    }
}

bool save_load_skin() {
    uint8_t bytes[2];
    const int32_t size = read_saved("skin", bytes, 2);
    if (size < 0) return false;
    save_decode_skin(bytes, size, &game.skin_model, &game.skin_color);
    return true;
}

bool save_decode_skin(const uint8_t* bytes, int32_t size, uint8_t* model, uint8_t* color) {
    // Out-of-range bytes would index past the skin tables: keep the defaults.
    if (size != 2 || bytes[0] >= SKIN_MODEL_COUNT || bytes[1] >= SKIN_COLOR_COUNT) return false;
    *model = bytes[0];
    *color = bytes[1];
    return true;
}

void save_load_best_score() {
    game.best_score = 0;
    best_score_on_disk = 0;
    uint8_t bytes[8];
    if (read_saved("best_score", bytes, 8) != 8) return;
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = (v << 8) | bytes[i];
    game.best_score = best_score_on_disk = v;
}

void save_drop_locked_model() {
    if (game.skin_model >= SKIN_MODEL_COUNT ||
        game.best_score < SKIN_UNLOCK_SCORES[game.skin_model])
        game.skin_model = 0;
}

int32_t save_load_settings(SavedSettings* s) {
    uint8_t b[SETTINGS_FILE_SIZE];
    const int32_t size = read_saved("settings", b, SETTINGS_FILE_SIZE);
    return save_decode_settings(b, size, s);
}

int32_t save_decode_settings(const uint8_t* b, int32_t size, SavedSettings* s) {
    int32_t taken = 0;
    auto flag = [&](int32_t i, bool* field) {
        if (size > i && b[i] <= 1) *field = b[i] == 1, taken++;
    };
    flag(0, &s->muted);
    if (size > 1 && b[1] <= SOUND_VOLUME_MAX) s->sound_volume = b[1], taken++;
    flag(2, &s->fullscreen);
    if (size > 3) {
        const int32_t samples = b[3] == SETTINGS_MSAA_AUTO  ? MSAA_AUTO
                                : b[3] == SETTINGS_MSAA_OFF ? 0
                                                            : b[3];
        if (engine_msaa_valid(samples)) s->msaa_samples = samples, taken++;
    }
    flag(4, &s->show_fps);
    if (size > 5 && b[5] <= uint8_t(OnlineScores::all)) s->online = OnlineScores(b[5]), taken++;
    if (size > 6 && b[6] <= PLAYER_NAME_MAX && uint32_t(size) >= 7u + b[6]) {
        char name[PLAYER_NAME_MAX + 1] = "";
        memcpy(name, b + 7, b[6]);
        name[b[6]] = '\0';
        if (b[6] == 0 || player_name_valid(name)) {
            memcpy(s->player_name, name, sizeof name);
            taken++;
        }
    }
    constexpr int32_t MUSIC = 7 + PLAYER_NAME_MAX;
    if (size > MUSIC && b[MUSIC] <= SOUND_VOLUME_MAX) s->music_volume = b[MUSIC], taken++;
    flag(MUSIC + 1, &s->reduced_motion);
    if (size > MUSIC + 2 && b[MUSIC + 2] < UI_SCALE_COUNT) s->ui_scale = b[MUSIC + 2], taken++;
    if (size >= int32_t(SETTINGS_QUALITY_AT)) {
        Bindings controls;
        for (uint32_t i = 0; i < ACTION_COUNT; i++) {
            controls.keys[i] = b[SETTINGS_CONTROLS_AT + 2 * i];
            controls.buttons[i] = b[SETTINGS_CONTROLS_AT + 2 * i + 1];
        }
        if (bindings_valid(controls)) s->controls = controls, taken++;
    }
    if (size > int32_t(SETTINGS_QUALITY_AT) && b[SETTINGS_QUALITY_AT] < QUALITY_SETTING_COUNT)
        s->quality = QualitySetting(b[SETTINGS_QUALITY_AT]), taken++;
    return taken;
}

bool player_name_valid(const char* name) {
    const size_t n = strnlen(name, PLAYER_NAME_MAX + 1);
    if (n == 0 || n > PLAYER_NAME_MAX || name[0] == ' ' || name[n - 1] == ' ') return false;
    for (size_t i = 0; i < n; i++)
        if (name[i] < 0x20 || name[i] > 0x7e) return false;
    return true;
}

bool save_write_skin() {
    const uint8_t bytes[2] = {game.skin_model, game.skin_color};
    return save_write_file("skin", bytes, 2);
}

bool save_write_best_score() {
    uint8_t bytes[8];
    for (int i = 0; i < 8; i++) bytes[i] = uint8_t(game.best_score >> (8 * i));
    best_score_on_disk = game.best_score;
    return save_write_file("best_score", bytes, 8);
}

void save_best_score_if_raised() {
    if (game.best_score > best_score_on_disk) save_write_best_score();
}

bool save_write_settings(const SavedSettings& s) {
    uint8_t bytes[SETTINGS_FILE_SIZE];
    save_encode_settings(s, bytes);
    return save_write_file("settings", bytes, SETTINGS_FILE_SIZE);
}

void save_encode_settings(const SavedSettings& s, uint8_t out[SETTINGS_FILE_SIZE]) {
    uint8_t bytes[SETTINGS_FILE_SIZE] = {
        uint8_t(s.muted),
        uint8_t(std::clamp(s.sound_volume, int32_t(0), SOUND_VOLUME_MAX)),
        uint8_t(s.fullscreen),
        uint8_t(s.msaa_samples == MSAA_AUTO ? SETTINGS_MSAA_AUTO
                : s.msaa_samples == 0       ? SETTINGS_MSAA_OFF
                                            : s.msaa_samples),
        uint8_t(s.show_fps),
        uint8_t(s.online),
    };
    if (player_name_valid(s.player_name)) {
        const size_t n = strlen(s.player_name);
        bytes[6] = uint8_t(n);
        memcpy(bytes + 7, s.player_name, n);
    }
    constexpr int32_t MUSIC = 7 + PLAYER_NAME_MAX;
    bytes[MUSIC] = uint8_t(std::clamp(s.music_volume, int32_t(0), SOUND_VOLUME_MAX));
    bytes[MUSIC + 1] = uint8_t(s.reduced_motion);
    bytes[MUSIC + 2] = uint8_t(s.ui_scale < UI_SCALE_COUNT ? s.ui_scale : 0);
    for (uint32_t i = 0; i < ACTION_COUNT; i++) {
        bytes[SETTINGS_CONTROLS_AT + 2 * i] = s.controls.keys[i];
        bytes[SETTINGS_CONTROLS_AT + 2 * i + 1] = s.controls.buttons[i];
    }
    const auto quality = uint8_t(s.quality);
    bytes[SETTINGS_QUALITY_AT] = quality < QUALITY_SETTING_COUNT ? quality : 0;
    memcpy(out, bytes, SETTINGS_FILE_SIZE);
}

namespace {

uint64_t best_score_of(const SavedVersion& v) {
    uint64_t score = 0;
    for (int i = 7; i >= 0 && v.size >= 8; i--) score = (score << 8) | v.data[i];
    return score;
}

// The score a replay's run ended with; 0 for a file that is not a replay.
uint64_t replay_score_of(const SavedVersion& v) {
    Replay replay;
    char error[160];
    if (v.size > REPLAY_MAX_BYTES || !replay_parse(v.data, v.size, &replay, error, sizeof error))
        return 0;
    return replay.header.tally.score;
}

bool scores_of(const SavedVersion& v, ScoreTable* table) {
    const char* why = "";
    *table = ScoreTable{};
    return v.data && scores_decode(v.data, v.size, table, &why);
}

}  // namespace

SaveMergeKeeps save_merge(const char* name, const SavedVersion& mine, const SavedVersion& theirs,
                          ScoresMerge* scores) {
    if (strcmp(name, SCORES_FILE) == 0) {
        ScoreTable a, b;
        scores_of(mine, &a);
        scores_of(theirs, &b);
        scores_merge(a, b, scores);
        return SaveMergeKeeps::merged;
    }
    if (!mine.data) return SaveMergeKeeps::theirs;
    if (!theirs.data) return SaveMergeKeeps::mine;
    bool mine_better;
    if (strcmp(name, "best_score") == 0)
        mine_better = best_score_of(mine) > best_score_of(theirs);
    else if (strcmp(name, REPLAY_BEST_FILE) == 0)
        mine_better = replay_score_of(mine) > replay_score_of(theirs);
    else
        mine_better = mine.time > theirs.time;
    return mine_better ? SaveMergeKeeps::mine : SaveMergeKeeps::theirs;
}

// Lets tests start over as if the program had just started.
void save_reset_for_tests() {
    migration_version = 0;
    migration_pending = false;
    best_score_on_disk = 0;
}
