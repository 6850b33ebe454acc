// paths.cpp: finding the data directory and choosing the save directory.
#include "engine/paths.h"
#include "engine/say.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* SHARED_DATA_DIR =
    "share/torvane";  // under the parent of the program's directory
constexpr const char* USER_DATA_DEFAULT =
    ".local/share";  // under $HOME when XDG_DATA_HOME gives none
constexpr const char* SAVE_SUBDIR = "torvane";
constexpr mode_t SAVE_DIR_MODE = 0700;
// Room kept after the save directory for "/" plus the longest saved-file
// name plus its temporary suffix (".tmp-XXXXXX"), so no saved path is ever
// cut.
constexpr size_t SAVE_NAME_ROOM = 32;

enum SaveDirState : uint8_t {
    SAVE_READY,    // the directory exists
    SAVE_PENDING,  // made on the first write
    SAVE_OFF,      // no saving this run
};

struct SaveDir {
    char path[PATH_BUFFER_SIZE];  // saved files are "<path>/<name>"
    SaveDirState state;
};
SaveDir save_dir = {".", SAVE_READY};

bool is_dir(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// True when "%s/%s" of dir and name fits in out.
bool join(char* out, size_t capacity, const char* dir, const char* name) {
    int n = snprintf(out, capacity, "%s/%s", dir, name);
    return n >= 0 && size_t(n) < capacity;
}

// Creates and removes a probe file rather than reading permission bits, so
// the answer is what a real write meets (root ignores the bits; a read-only
// mount or an access list does not show in them). On false errno says why.
bool dir_writable(const char* dir) {
    char probe[PATH_BUFFER_SIZE];
    if (!join(probe, sizeof probe, dir, ".write_probe_XXXXXX")) {
        errno = ENAMETOOLONG;
        return false;
    }
    int fd = mkstemp(probe);
    if (fd < 0) return false;
    close(fd);
    unlink(probe);
    return true;
}

// mkdir -p: every missing part of path is made with SAVE_DIR_MODE. On false
// errno says why.
bool make_dirs(const char* path) {
    char part[PATH_BUFFER_SIZE];
    if (!join(part, sizeof part, path, "")) {
        errno = ENAMETOOLONG;
        return false;
    }
    // Each separator after the first character ends one part; the added
    // trailing "/" ends the last.
    for (char* p = part + 1; *p; p++) {
        if (*p != '/') continue;
        *p = '\0';
        if (mkdir(part, SAVE_DIR_MODE) != 0) {
            int err = errno;
            if (err != EEXIST || !is_dir(part)) {
                errno = err == EEXIST ? ENOTDIR : err;
                return false;
            }
        }
        *p = '/';
    }
    return true;
}

SaveDirChoice save_nowhere(const char* path, const char* why) {
    SaveDirChoice c = {};
    c.kind = SAVE_DIR_NONE;
    snprintf(c.path, sizeof c.path, "%s", path);
    snprintf(c.problem, sizeof c.problem, "cannot save in %s: %s", path, why);
    return c;
}

}  // namespace

void (*save_dir_after_write)();

bool program_dir(char* out, uint16_t capacity) {
    if (capacity == 0) return false;
    char path[PATH_BUFFER_SIZE];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || size_t(n) >= sizeof path - 1) {
        if (!getcwd(out, capacity)) snprintf(out, capacity, ".");
        return false;
    }
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    if (!slash) {
        if (!getcwd(out, capacity)) snprintf(out, capacity, ".");
        return false;
    }
    // A program in "/" keeps the root as its directory.
    if (slash == path) slash++;
    *slash = '\0';
    snprintf(out, capacity, "%s", path);
    return true;
}

bool data_dir_holds_data(const char* dir) {
    char path[PATH_BUFFER_SIZE];
    return join(path, sizeof path, dir, "config.txt") && is_file(path) &&
           join(path, sizeof path, dir, "shaders") && is_dir(path);
}

void data_dir_search(const char* program_dir, DataDirSearch* out) {
    snprintf(out->places[0], PATH_BUFFER_SIZE, "%s", program_dir);

    // ../share/torvane, written without the "..": the program's directory
    // comes from /proc/self/exe, which has no symbolic links left to make
    // the textual parent differ from the real one.
    char parent[PATH_BUFFER_SIZE];
    snprintf(parent, sizeof parent, "%s", program_dir);
    size_t len = strlen(parent);
    while (len > 1 && parent[len - 1] == '/') parent[--len] = '\0';
    char* slash = strrchr(parent, '/');
    if (slash) {
        *slash = '\0';  // "/bin" gives "", so the place below is "/share/torvane"
        snprintf(out->places[1], PATH_BUFFER_SIZE, "%s/%s", parent, SHARED_DATA_DIR);
    } else {
        snprintf(out->places[1], PATH_BUFFER_SIZE, "%s/../%s", parent, SHARED_DATA_DIR);
    }

    out->found = -1;
    for (int i = 0; i < DATA_DIR_PLACES && out->found < 0; i++)
        if (data_dir_holds_data(out->places[i])) out->found = i;
}

bool data_dir_enter(const DataDirSearch& search) {
    if (search.found < 0) {
        say("engine: no game data (config.txt and shaders/) in %s or in %s\n", search.places[0],
            search.places[1]);
        return false;
    }
    const char* dir = search.places[search.found];
    if (chdir(dir) != 0) {
        say("engine: cannot enter the data directory %s: %s\n", dir, strerror(errno));
        return false;
    }
    return true;
}

const char* save_dir_unsafe(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return strerror(errno);
    if (st.st_uid != geteuid()) return "it belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "group or others may write in it";
    return nullptr;
}

SaveDirChoice save_dir_at(const char* path) {
    if (strlen(path) + SAVE_NAME_ROOM >= PATH_BUFFER_SIZE)
        return save_nowhere(path, "path too long");
    SaveDirChoice c = {};
    struct stat st;
    if (stat(path, &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return save_nowhere(path, "not a directory");
        if (const char* why = save_dir_unsafe(path)) return save_nowhere(path, why);
        if (!dir_writable(path)) return save_nowhere(path, strerror(errno));
        c.exists = true;
    } else if (errno != ENOENT) {
        // ENOTDIR (a file where a parent should be), EACCES and the like:
        // making the directory later would fail the same way.
        return save_nowhere(path, strerror(errno));
    }
    c.kind = SAVE_DIR_USER;
    snprintf(c.path, sizeof c.path, "%s", path);
    return c;
}

SaveDirChoice save_dir_choose(const char* data_dir, bool portable, const char* xdg_data_home,
                              const char* home) {
    if (portable && dir_writable(data_dir) && !save_dir_unsafe(data_dir)) {
        SaveDirChoice c = {};
        c.kind = SAVE_DIR_BESIDE_DATA;
        c.exists = true;
        snprintf(c.path, sizeof c.path, "%s", data_dir);
        return c;
    }

    // Only absolute values count; an empty or relative one is as if unset.
    char base[PATH_BUFFER_SIZE];
    int n;
    if (xdg_data_home && xdg_data_home[0] == '/') {
        n = snprintf(base, sizeof base, "%s/%s", xdg_data_home, SAVE_SUBDIR);
    } else if (home && home[0] == '/') {
        n = snprintf(base, sizeof base, "%s/%s/%s", home, USER_DATA_DEFAULT, SAVE_SUBDIR);
    } else {
        SaveDirChoice c = {};
        c.kind = SAVE_DIR_NONE;
        snprintf(c.problem, sizeof c.problem,
                 "cannot save: %s %s and neither XDG_DATA_HOME nor HOME names an absolute "
                 "directory",
                 data_dir, portable ? "is not a safe, writable directory" : "is installed data");
        return c;
    }
    if (n < 0 || size_t(n) + SAVE_NAME_ROOM >= sizeof base)
        return save_nowhere(base, "path too long");
    return save_dir_at(base);
}

void save_dir_use(const SaveDirChoice& choice) {
    snprintf(save_dir.path, sizeof save_dir.path, "%s", choice.path);
    if (choice.kind == SAVE_DIR_NONE) {
        save_dir.state = SAVE_OFF;
        say("save: %s; playing without saving\n", choice.problem);
    } else {
        save_dir.state = choice.exists ? SAVE_READY : SAVE_PENDING;
    }
}

void save_dir_reset() {
    snprintf(save_dir.path, sizeof save_dir.path, ".");
    save_dir.state = SAVE_READY;
}

bool save_dir_file(const char* name) {
    return save_dir.state != SAVE_OFF && join(path_buffer, sizeof path_buffer, save_dir.path, name);
}

bool save_dir_prepare() {
    if (save_dir.state != SAVE_PENDING) return save_dir.state == SAVE_READY;
    if (!make_dirs(save_dir.path)) {
        say("save: cannot create %s: %s; playing without saving\n", save_dir.path, strerror(errno));
        save_dir.state = SAVE_OFF;
        return false;
    }
    // Someone else may have made the directory between the choice and now.
    if (const char* why = save_dir_unsafe(save_dir.path)) {
        say("save: cannot save in %s: %s; playing without saving\n", save_dir.path, why);
        save_dir.state = SAVE_OFF;
        return false;
    }
    save_dir.state = SAVE_READY;
    return true;
}

const char* save_dir_path() { return save_dir.path; }
