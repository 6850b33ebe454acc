// save.h: the player's progress on disk, the saved files: "migration_id" (1 byte, always 1), "skin"
// (model, colour), "best_score" (8 bytes little-endian) and "settings" (the
// settings screen's choices, SavedSettings below).
//
// They live in the save directory chosen at start-up (engine/paths.h: beside
// the data of a portable copy, else the user's data directory); until one is
// chosen, the working directory. Only the first bytes of each file, as many
// as its format has, are ever read; something other than a regular file
// there is refused with one message and the default is kept.
//
// Files are replaced crash-safely and durably: written to a new temporary
// file of a unique name in the same directory (made exclusively, never
// through a link, mode 0600), flushed, renamed over the old one, and the
// directory flushed too, so a kill or a power cut at any moment leaves
// either the old file or the new one. Temporary files a crash left behind
// are removed at the next write. A failed write prints one message and the
// game goes on; with saving off (no usable directory, said once at start-up
// or at the first write) writes do nothing and reads find no files.
#pragma once
#include <cstdint>

#include "engine/bindings.h"
#include "engine/frame_budget.h"

// Writes "migration_id" = 1 unless it already holds 1.
void save_migrate();

// Reads "skin" into game.skin_model / skin_color. Returns true when the file
// existed. A file shorter than 2 bytes or with out-of-range values is
// ignored (defaults stay) but still counts as existing.
bool save_load_skin();

// Reads "best_score" into game.best_score; missing or short files give 0.
void save_load_best_score();

// After both files are read: a saved model the best score has not unlocked
// (an edited or stale "skin" file, or a lost "best_score") falls back to the
// first model, so a run never starts with a locked one. The colour stays.
void save_drop_locked_model();

// "settings", one byte a field: 0 sound on or 1 muted; the sound volume,
// 0 to 100; 0 windowed or 1 fullscreen; anti-aliasing: 0 automatic, 1 off,
// or 2, 4, 8 samples; 0 or 1 the frame-rate display; online scores (0 off,
// 1 daily runs, 2 every run); then the player's name on the board: its
// length (0 to 16) and 16 bytes of printable ASCII, NUL-padded; the music
// volume, 0 to 100; 0 or 1 reduced motion; the interface scale (0 for 100 %,
// 1 for 125 %, 2 for 150 %); from byte 26 the controls: for each Action in
// order, its key (a KeyCode) and its pad button (GAMEPAD_BUTTON_*),
// BINDING_NONE for none; at byte 46 the quality (QualitySetting: 0 Auto,
// 1 High, 2 Medium, 3 Low). Earlier versions wrote the first byte alone,
// the first five, the first 23, the first 26 or the first 46.
constexpr uint32_t PLAYER_NAME_MAX = 16;
enum class OnlineScores : uint8_t { off = 0, daily = 1, all = 2 };
struct SavedSettings {
    bool muted;
    int32_t sound_volume;  // 0..SOUND_VOLUME_MAX
    bool fullscreen;
    int32_t msaa_samples;  // MSAA_AUTO, 0, 2, 4 or 8
    bool show_fps;
    OnlineScores online = OnlineScores::off;
    char player_name[PLAYER_NAME_MAX + 1] = "";  // empty until chosen
    int32_t music_volume = 60;                   // 0..SOUND_VOLUME_MAX
    bool reduced_motion = false;
    uint8_t ui_scale = 0;  // an index into UI_SCALES
    Bindings controls = bindings_default();
    QualitySetting quality = QualitySetting::automatic;
};
constexpr uint32_t SETTINGS_CONTROLS_AT = 26;  // the controls' first byte
constexpr uint32_t SETTINGS_QUALITY_AT = SETTINGS_CONTROLS_AT + 2 * ACTION_COUNT;
constexpr uint32_t SETTINGS_FILE_SIZE = SETTINGS_QUALITY_AT + 1;
// The interface scales, in percent.
constexpr int32_t UI_SCALES[] = {100, 125, 150};
constexpr uint8_t UI_SCALE_COUNT = 3;

// Whether `name` can stand on the board: 1 to PLAYER_NAME_MAX characters
// of printable ASCII, no space at either end.
bool player_name_valid(const char* name);

// Reads "settings" over *s: each field the file holds a valid value for is
// taken; a field it lacks (a shorter file, as earlier versions wrote) or
// holds anything else in keeps the value *s had (config.txt's). The
// controls count as one field, taken whole or not at all: a table with a
// key or button out of range, bound twice or one the menus keep
// (bindings_valid) leaves *s's. Returns the fields taken, 0 when there is
// no file.
int32_t save_load_settings(SavedSettings* s);

bool save_write_skin();
bool save_write_best_score();
bool save_write_settings(const SavedSettings& s);

// The readers and writer of those files' bytes, as the loads and writes
// above use them (the save bundle checks imported files with them too).
// save_decode_skin: true, with the model and colour, for a 2-byte record in
// range. save_decode_settings: the fields taken, as save_load_settings.
bool save_decode_skin(const uint8_t* bytes, int32_t size, uint8_t* model, uint8_t* color);
int32_t save_decode_settings(const uint8_t* bytes, int32_t size, SavedSettings* s);
void save_encode_settings(const SavedSettings& s, uint8_t out[SETTINGS_FILE_SIZE]);

// After each update: writes "best_score" when the run raised game.best_score
// past the value last read or written (a death with a new best), in the
// same frame. A failed write is said once and not tried again for that
// value.
void save_best_score_if_raised();

// Writes `size` bytes to `name` in the save directory, crash-safely, making
// the directory first when it does not exist yet.
bool save_write_file(const char* name, const void* data, uint32_t size);

// Removes `name` ("file" or "folder/file") from the save directory; a file
// that is not there is already gone. False, said once, when it cannot be.
bool save_remove_file(const char* name);

// Calls fn with the name of each regular file in the save directory's
// folder `folder` (none when it does not exist or saving is off), at most
// `limit` of them, in no order.
void save_list_folder(const char* folder, uint32_t limit, void (*fn)(const char* name, void* user),
                      void* user);

// ---- one save folder, two writers -----------------------------------------
// In the browser each tab of the game works on its own copy of the save
// folder and stores it back, and tabs store in any order. Two versions of a
// saved file are merged by what they hold, never by which came last:
//   "best_score"        the higher;
//   "replays/best.tvr"  the run of the higher score (its header's tally);
//   "scores"            the runs of both tables (scores_merge);
//   any other file      the newer ("settings", "skin", "replays/last.tvr").
struct SavedVersion {
    const uint8_t* data;  // null: no such file
    uint32_t size;
    double time;  // when it was written, on one clock for both versions
};
enum class SaveMergeKeeps : uint8_t { theirs, mine, merged };
struct ScoresMerge;

// Which version of `name` (as named in the folder: "best_score",
// "replays/best.tvr") to keep: theirs, mine, or for "scores" the table
// merged into *scores (a side that is missing or damaged counts as an
// empty table). Equal or undecided, theirs.
SaveMergeKeeps save_merge(const char* name, const SavedVersion& mine, const SavedVersion& theirs,
                          ScoresMerge* scores);

// Forgets the version read this run, as at program start (for tests).
void save_reset_for_tests();
