// fuzz_inputs.h: one call per file reader that feeds it arbitrary bytes the
// way the game would meet them, and checks what the reader promises.
//
// The libFuzzer targets call these, and the regression test replays every
// input kept under tests/fuzz/regressions/<reader>/ through the same calls,
// so an input that once broke a reader keeps being tried by the plain suite.
#pragma once
#include <cstddef>
#include <cstdint>

// config.txt text: parsed into the engine's and the game's registry, then the
// post-load hooks run (validation and derived values).
void fuzz_config(const uint8_t* data, size_t size);

// An OBJ model's text.
void fuzz_obj(const uint8_t* data, size_t size);

// An image file, decoded as image_load would (no GL needed).
void fuzz_png(const uint8_t* data, size_t size);

// A font file, checked and baked at two sizes as label_create would.
void fuzz_font(const uint8_t* data, size_t size);

// A sound file, decoded as the audio module would (no device needed).
void fuzz_wav(const uint8_t* data, size_t size);

// The saved files: the input is cut into "migration_id", "skin",
// "best_score" and "settings" (a byte of each length, then the contents),
// and "scores" (the rest), written into the current directory and read
// back as at start-up.
void fuzz_save(const uint8_t* data, size_t size);

// A replay file: read as a hostile file, and when it reads, played through
// the simulation (short runs only, so an input stays quick) and compared.
void fuzz_replay(const uint8_t* data, size_t size);

// A save export (presentation/save_bundle.h) as an import meets it: read
// and checked whole; when it reads, its records are saved names within the
// bundle and encode back to the same bytes.
void fuzz_save_bundle(const uint8_t* data, size_t size);

// A request to the board server: a name, a key, a limit, a board, a run's
// id and a client's address (each a length byte and its bytes), then a
// replay's bytes, through server/board.h's checks (tests/fuzz/fuzz_board.cpp,
// linked only by the board's programs).
void fuzz_board_request(const uint8_t* data, size_t size);

// The name of each reader above, as used for corpus and regression folders.
struct FuzzReader {
    const char* name;
    void (*run)(const uint8_t* data, size_t size);
};
