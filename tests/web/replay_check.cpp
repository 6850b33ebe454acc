// replay_check: the scripted run of tests/harness/replay_script.h recorded,
// and replays verified, by the simulation alone, built for the desktop and
// for the browser with the browser build's flags. The browser tests record
// the same run on both sides (the files must be the same bytes) and verify
// each side's file on the other.
//
// Desktop:
//   replay_check record SEED MAX_UPDATES FILE [--tough]   the run, and a line of JSON
//   replay_check verify FILE [--tough]                    exit 0 matched, 1 not, 2 bad
// Browser (replay_check.js): check_record, check_bytes, check_buffer,
// check_verify, check_text (below).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files.h"
#include "game/replay.h"
#include "harness/replay_script.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define CHECK_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define CHECK_EXPORT
#endif

namespace {

std::vector<uint8_t> bytes;
char text[512];

void prepare(int tough) {
    replay_script_prepare();
    if (tough) use_tough_tank();
}

}  // namespace

extern "C" {

// Records the scripted run; its bytes stay for check_bytes, its summary in
// check_text. Returns the file's size.
CHECK_EXPORT uint32_t check_record(uint32_t seed, int max_updates, int tough) {
    prepare(tough);
    const ScriptedRun run = record_scripted_run({.seed = seed, .max_updates = max_updates});
    bytes = run.bytes;
    snprintf(text, sizeof text,
             "{\"updates\":%d,\"game_time\":%.3f,\"level\":%u,\"level_ups\":%d,\"score\":%llu,"
             "\"kills\":%u,\"pickups\":%d,\"died\":%d,\"bytes\":%zu}",
             run.updates, run.game_time, unsigned(run.tally.level), run.level_ups,
             (unsigned long long)run.tally.score, unsigned(run.tally.kills), run.pickups,
             run.end == RunEnd::died ? 1 : 0, bytes.size());
    replay_script_finish();
    return uint32_t(bytes.size());
}

CHECK_EXPORT const uint8_t* check_bytes() { return bytes.data(); }

// Room for a file of `size` bytes, to be verified by check_verify.
CHECK_EXPORT uint8_t* check_buffer(uint32_t size) {
    bytes.assign(size, 0);
    return bytes.data();
}

// Verifies the bytes in the buffer: 0 matched, 1 not, 2 not a replay; the
// verdict's line in check_text.
CHECK_EXPORT int check_verify(int tough) {
    prepare(tough);
    const ReplayCheck c = replay_verify(bytes.data(), bytes.size());
    snprintf(text, sizeof text, "score %llu, level %u, %u digests: %s",
             (unsigned long long)c.tally.score, unsigned(c.tally.level), c.marks_checked,
             c.message);
    replay_script_finish();
    return c.verdict == ReplayVerdict::matched ? 0 : c.verdict == ReplayVerdict::mismatched ? 1 : 2;
}

CHECK_EXPORT const char* check_text() { return text; }

}  // extern "C"

#ifdef __EMSCRIPTEN__
#include <unistd.h>
// The page calls the functions above; config.txt is embedded at the root.
int main() { return chdir("/"); }
#else
int main(int argc, char** argv) {
    const bool tough = argc > 1 && strcmp(argv[argc - 1], "--tough") == 0;
    const int args = argc - (tough ? 1 : 0);
    if (args == 5 && strcmp(argv[1], "record") == 0) {
        check_record(uint32_t(strtoul(argv[2], nullptr, 10)), atoi(argv[3]), tough);
        FILE* f = fopen(argv[4], "wb");
        if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            fprintf(stderr, "replay_check: cannot write %s\n", argv[4]);
            return 2;
        }
        fclose(f);
        printf("%s\n", text);
        return 0;
    }
    if (args == 3 && strcmp(argv[1], "verify") == 0) {
        format_into(path_buffer, sizeof path_buffer, "%s", argv[2]);
        uint32_t size = 0;
        char* data = file_read_whole(&size);
        if (!data) {
            fprintf(stderr, "replay_check: cannot read %s: %s\n", argv[2], file_read_problem());
            return 2;
        }
        memcpy(check_buffer(size), data, size);
        free(data);
        const int code = check_verify(tough);
        printf("%s\n", text);
        return code;
    }
    fprintf(stderr,
            "usage: replay_check record SEED MAX_UPDATES FILE [--tough]\n"
            "       replay_check verify FILE [--tough]\n");
    return 2;
}
#endif
