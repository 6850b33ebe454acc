// command_line.cpp: option parsing, the help text and the version.
#include "engine/command_line.h"

#include <cstdlib>
#include <cstring>

#include "engine/paths.h"

#ifndef TORVANE_VERSION
#error "TORVANE_VERSION is set by the build from the project version"
#endif

namespace {

// The fixed opening of the help. print_help writes it first and then adds a Files section, so the
// text ends on a newline. Its key list is constant, so it names the default keys whatever the
// saved bindings are.
constexpr const char* HELP_TEXT =
    "torvane: a small 3D arcade game: steer a tank whose turret fires by itself,\n"
    "collect diamonds, pick upgrades and outlast the enemy tanks.\n"
    "\n"
    "Usage: torvane [--windowed | --fullscreen]\n"
    "       torvane --replay FILE [--windowed | --fullscreen]\n"
    "       torvane --verify FILE [--config CONFIG]\n"
    "       torvane --help | --version\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help and exit\n"
    "      --version    show the version and exit\n"
    "      --windowed   start in a window, whatever the settings say\n"
    "      --fullscreen start fullscreen on the primary monitor\n"
    "  (with neither, the settings screen's choice is used; a window by default)\n"
    "      --replay FILE  start by watching the replay FILE (a run's .tvr)\n"
    "      --verify FILE  play the replay FILE again without a window, print its\n"
    "                   tally and whether every digest matched; exit 0 when it\n"
    "                   did, 1 when it did not, 2 for a file that is not a replay\n"
    "      --config CONFIG  with --verify: the game's settings from CONFIG instead\n"
    "                   of the config.txt the game would read\n"
    "\n"
    "Keys:\n"
    "  W A S D, arrows  steer the tank\n"
    "  drag             steer with a virtual joystick (press anywhere on the field)\n"
    "  Enter            start a run in the lobby; choose in a menu; leave the game-over screen\n"
    "  Up, Down         move between the buttons of a menu (Left, Right change a setting)\n"
    "  Escape           pause (Resume, Restart, Settings, Quit to lobby); back; resume\n"
    "  1, 2             pick the left or the right upgrade at a level-up\n"
    "  M                mute or unmute the sound (remembered)\n"
    "  P                freeze or unfreeze the world\n"
    "  Alt+Enter        toggle fullscreen\n"
    "  Q                quit (during a run press it twice)\n"
    "\n"
    "Gamepad: the left stick steers like the drag, the d-pad like the arrows;\n"
    "A or Start = Enter, B or Back = Escape, X = 1, Y = 2.\n"
    "\n"
    "These are the defaults: Settings, Controls gives every action (steering,\n"
    "pause, mute, freeze, the upgrades, quit) a key and a pad button of your choice.\n";

// Longest part of an unknown argument shown, in characters of the argument.
constexpr size_t SHOWN_ARGUMENT_MAX = 200;

// Prints an argument with everything but printable ASCII as \xNN (and "\"
// as "\\"), so an escape sequence in it cannot retitle, recolour or
// otherwise drive the terminal; a very long one is cut with "...".
}  // namespace

void command_line_print_escaped(FILE* f, const char* arg) {
    size_t i = 0;
    for (; arg[i] && i < SHOWN_ARGUMENT_MAX; i++) {
        // Reading the byte as unsigned keeps bytes from 0x80 up printing as two hex digits, where
        // a negative plain char would widen to eight; ESC, for example, prints as \x1b.
        const unsigned char c = static_cast<unsigned char>(arg[i]);
        if (c == '\\')
            fputs("\\\\", f);
        else if (c >= 0x20 && c < 0x7F)
            fputc(c, f);
        else
            fprintf(f, "\\x%02x", c);
    }
    // arg[i] is non-zero here only when the loop stopped at the limit with characters left. An
    // argument of 250 characters prints its first 200 and "...", while one of exactly 200 prints
    // no mark.
    if (arg[i]) fputs("...", f);
}

namespace {

// Shows where a start from program_dir would find its data and its saves, reading XDG_DATA_HOME
// and HOME from the environment. Without a data directory it names both places searched and
// returns, so no save or replay line follows.
void print_help(FILE* f, const char* program_dir) {
    fputs(HELP_TEXT, f);
    fputs("\nFiles:\n", f);

    DataDirSearch search;
    data_dir_search(program_dir, &search);
    if (search.found < 0) {
        fprintf(f, "  data   not found (looked in %s and %s)\n", search.places[0],
                search.places[1]);
        return;
    }
    const char* data_dir = search.places[search.found];
    fprintf(f, "  data   %s\n", data_dir);

    // The flag tells save_dir_choose whether the data came from the first place searched.
    SaveDirChoice save =
        save_dir_choose(data_dir, search.found == 0, getenv("XDG_DATA_HOME"), getenv("HOME"));
    if (save.kind == SAVE_DIR_NONE)
        fprintf(f, "  saves  none, playing without saving: %s\n", save.problem);
    else
        fprintf(f, "  saves  %s%s\n", save.path, save.exists ? "" : " (made at the first save)");
    if (save.kind != SAVE_DIR_NONE)
        fprintf(f, "  replays of the last and the best run: %s/replays/last.tvr and best.tvr\n",
                save.path);
}

}  // namespace

CommandLine command_line_parse(int argc, const char* const* argv) {
    // Starts as a plain run in neither window mode, with no file, config or unknown argument. Only
    // what the loop matches changes it.
    CommandLine c = {COMMAND_RUN, false, false, nullptr, nullptr, nullptr};
    bool help = false, version = false, replay_wanted = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const bool verify = strcmp(a, "--verify") == 0, replay = strcmp(a, "--replay") == 0;
        // A flag takes the next argument as its file only while no file is set. A second --verify
        // or --replay, or one with nothing after it, falls through to the last branch and becomes
        // the unknown argument: "--verify a --replay b" keeps a as the file and reports
        // "--replay".
        if ((verify || replay) && i + 1 < argc && !c.file) {
            c.file = argv[++i];
            replay_wanted = replay;
        } else if (strcmp(a, "--config") == 0 && i + 1 < argc && !c.config) {
            c.config = argv[++i];
        } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            help = true;
        } else if (strcmp(a, "--version") == 0) {
            version = true;
        } else if (strcmp(a, "--windowed") == 0) {
            // Each mode flag clears the other, so whichever of --windowed and --fullscreen comes
            // last decides.
            c.fullscreen = false;
            c.windowed = true;
        } else if (strcmp(a, "--fullscreen") == 0) {
            c.fullscreen = true;
            c.windowed = false;
        } else if (!c.unknown) {
            c.unknown = a;
        }
    }
    // --config belongs to --verify alone.
    if (c.config && !(c.file && !replay_wanted) && !c.unknown) c.unknown = "--config";
    // "--help --bogus" gives COMMAND_UNKNOWN and "--version --help" gives COMMAND_HELP. With none
    // of these and no file, the action stays COMMAND_RUN.
    if (c.unknown)
        c.action = COMMAND_UNKNOWN;
    else if (help)
        c.action = COMMAND_HELP;
    else if (version)
        c.action = COMMAND_VERSION;
    else if (c.file)
        c.action = replay_wanted ? COMMAND_REPLAY : COMMAND_VERIFY;
    return c;
}

const char* program_version() { return TORVANE_VERSION; }

// Returns the exit status to end the process with, or -1 when the caller has to carry out the
// action itself.
int command_line_answer(const CommandLine& command, const char* program_dir, FILE* out, FILE* err) {
    switch (command.action) {
    case COMMAND_RUN:
    case COMMAND_VERIFY:
    case COMMAND_REPLAY:
        return -1;
    case COMMAND_HELP:
        print_help(out, program_dir);
        return 0;
    case COMMAND_VERSION:
        fprintf(out, "torvane %s\n", program_version());
        return 0;
    case COMMAND_UNKNOWN:
        fputs("torvane: unknown option '", err);
        command_line_print_escaped(err, command.unknown);
        fputs("'\n\n", err);
        // The full help, its Files section included, goes to err after the one line, so nothing is
        // written to out for an unknown option.
        print_help(err, program_dir);
        return 2;
    }
    // Reached only for a value outside the enum, which gets the same -1 as a run.
    return -1;
}
