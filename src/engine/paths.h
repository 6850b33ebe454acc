// paths.h: where the program finds its data and where it keeps saved files.
//
// The data (config.txt, fonts, images, models, shaders, ui) lies either in
// the program's own directory (the build tree, a portable copy) or, for an
// installed program, in ../share/torvane beside the program's directory. The
// one found first becomes the working directory, so every asset path is
// relative to it.
//
// Saved files go beside the data only when the data lies in the program's
// own directory and that directory is writable and safe (below); an
// installed program, root's included, saves into $XDG_DATA_HOME/torvane
// ($HOME/.local/share/torvane by default), made with mode 0700 on the first
// write. A save directory is safe when it belongs to the player (the
// effective user) and neither its group nor others may write in it, so no
// one else can plant or swap files there. When no directory works the game
// plays on without saving and says so once.
#pragma once
#include <cstdint>

#include "engine/files.h"

// The directory holding the running program (/proc/self/exe cut at its last
// separator). False when that cannot be read: out then holds the working
// directory (or "." when even that fails).
bool program_dir(char* out, uint16_t capacity);

// A directory holds the data when it has a regular file "config.txt" (read
// first at start-up) and a directory "shaders" (without which nothing draws).
bool data_dir_holds_data(const char* dir);

constexpr int DATA_DIR_PLACES = 2;

struct DataDirSearch {
    char places[DATA_DIR_PLACES]
               [PATH_BUFFER_SIZE];  // the program's directory, then ../share/torvane
    int found;                      // index into places; -1 when neither holds the data
};

// Looks in the places above, in order; reads the file system, changes nothing.
void data_dir_search(const char* program_dir, DataDirSearch* out);

// Makes the found data directory the working directory. False, with one
// message on stderr naming both places, when neither holds the data (or the
// found one cannot be entered).
bool data_dir_enter(const DataDirSearch& search);

enum SaveDirKind : uint8_t {
    SAVE_DIR_BESIDE_DATA,  // the data directory itself, which is writable
    SAVE_DIR_USER,         // $XDG_DATA_HOME/torvane or $HOME/.local/share/torvane
    SAVE_DIR_NONE,         // nowhere usable: the game plays without saving
};

struct SaveDirChoice {
    SaveDirKind kind;
    bool exists;                           // false: the directory is made on the first write
    char path[PATH_BUFFER_SIZE];           // empty when no variable named a directory
    char problem[PATH_BUFFER_SIZE + 160];  // SAVE_DIR_NONE only: "cannot save in <path>: <why>"
};

// Chooses the save directory for a data directory and the values of
// XDG_DATA_HOME and HOME (null when unset). `portable` says the data lies in
// the program's own directory (the build tree, a portable copy): only then
// may the saves go beside it. A directory counts as writable when a probe
// file can be created and removed in it (which also tells the truth for
// root, whom permission bits do not stop). An empty or relative
// XDG_DATA_HOME is ignored, as is an empty or relative HOME. An absolute
// XDG_DATA_HOME is used as it is, even when it turns out unusable. Creates
// nothing that stays behind.
SaveDirChoice save_dir_choose(const char* data_dir, bool portable, const char* xdg_data_home,
                              const char* home);

// The choice of one given directory (tests point the saves at a temporary
// one): used when it is a safe, writable directory or does not exist yet
// (then made on the first write), else SAVE_DIR_NONE with the reason.
SaveDirChoice save_dir_at(const char* path);

// Why a directory may not hold saved files ("it belongs to another user",
// "group or others may write in it"), or null when it is safe.
const char* save_dir_unsafe(const char* path);

// Makes a choice the directory every saved file is read from and written
// to. For SAVE_DIR_NONE prints its problem on stderr ("save: <problem>;
// playing without saving"): the one message about saving this run.
void save_dir_use(const SaveDirChoice& choice);

// Back to the state at program start: the working directory, "." (tests).
void save_dir_reset();

// Writes "<save dir>/<name>" into path_buffer. False when saving is off (or
// the path would not fit); a directory still to be made simply holds no
// files yet.
bool save_dir_file(const char* name);

// Call before writing: makes a directory still missing (every missing part,
// mode 0700) and checks that the directory made is safe (someone may have
// made it first). False when saving is off or the directory cannot be made
// or is not safe; the latter print one message and turn saving off for the
// rest of the run.
bool save_dir_prepare();

// Called after each saved file is complete and in place; null (the default)
// on the desktop. A platform whose save directory lives in memory (the
// browser) copies it to lasting storage here.
extern void (*save_dir_after_write)();

// The save directory in use ("." until one is chosen).
const char* save_dir_path();
