// command_line.h: the program's options (--help, --version, --windowed,
// --fullscreen, --verify FILE), read before anything opens a window.
#pragma once
#include <cstdio>

enum CommandAction : unsigned char {
    COMMAND_RUN,      // play the game
    COMMAND_HELP,     // --help or -h
    COMMAND_VERSION,  // --version
    COMMAND_UNKNOWN,  // an argument not understood
    COMMAND_VERIFY,   // --verify FILE: play a replay without a window and compare
    COMMAND_REPLAY,   // --replay FILE: start the game playing a replay
};

struct CommandLine {
    CommandAction action;
    bool fullscreen;      // start in fullscreen mode (--fullscreen)
    bool windowed;        // start in a window (--windowed); with neither, the saved setting
    const char* unknown;  // COMMAND_UNKNOWN: the first argument not understood (points into argv)
    const char* file;     // COMMAND_VERIFY, COMMAND_REPLAY: the replay (points into argv)
    const char* config;   // COMMAND_VERIFY: --config's file, else null (points into argv)
};

// Reads the arguments after the program name. Any argument not understood
// (--verify or --replay without its file, or a second one, among them) wins
// over everything else (an error is never hidden), then help, then the
// version, then --verify or --replay; of --windowed and --fullscreen the
// last one counts (they go with --replay). --config FILE goes with --verify
// alone.
CommandLine command_line_parse(int argc, const char* const* argv);

// The version from the build ("1.0.0").
const char* program_version();

// Answers a command line that does not start the game: help (with the data
// and save directories a start from program_dir would use, computed without
// making anything) or the version on out, returning 0; for an unknown
// argument one line naming it and the help on err, returning 2. Returns -1
// for COMMAND_RUN, COMMAND_VERIFY and COMMAND_REPLAY (the program's own to
// answer), printing nothing.
int command_line_answer(const CommandLine& command, const char* program_dir, FILE* out, FILE* err);

// Prints an argument with everything but printable ASCII as \xNN (and "\"
// as "\\"), so an escape sequence in it cannot drive the terminal; a very
// long one is cut with "...".
void command_line_print_escaped(FILE* f, const char* arg);
