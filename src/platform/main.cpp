// main.cpp: the program entry: read the options, then run the desktop
// program with the game's hooks.
#include "engine/command_line.h"
#include "engine/engine.h"
#include "engine/paths.h"
#include "platform/platform.h"
#include "presentation/game_hooks.h"
#include "presentation/replays.h"

int main(int argc, char** argv) {
    // Options are answered before anything opens a window.
    CommandLine command = command_line_parse(argc, argv);
    if (command.action == COMMAND_VERIFY)
        return replays_verify_command(command.file, command.config, stdout, stderr);
    if (command.action != COMMAND_RUN) {
        char dir[PATH_BUFFER_SIZE];
        program_dir(dir, sizeof dir);
        return command_line_answer(command, dir, stdout, stderr);
    }
    if (command.action == COMMAND_REPLAY && !replays_read_for_start(command.file, stderr)) return 2;
    engine_start_fullscreen = command.fullscreen;
    engine_start_windowed = command.windowed;
    return platform_run(&game_hooks);
}
