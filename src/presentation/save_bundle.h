// save_bundle.h: the save folder as one file, to keep elsewhere or carry to
// another browser or machine (the web page's export and import): every file
// the game saves, by name, in a bundle that says what it is and checks
// itself.
//
// The bundle, little-endian:
//   8 bytes   "TVSAVES" and a NUL
//   2 bytes   version, 1
//   2 bytes   the records that follow, at most SAVE_BUNDLE_MAX_RECORDS
//   each record:
//     1 byte    its name's length, 1 to SAVE_BUNDLE_NAME_MAX
//     the name  a saved file's ("settings", "replays/run_3.tvr", ...)
//     4 bytes   its length, at most that file's own bound
//     the bytes of the file
//   4 bytes   CRC-32 of everything before it
//
// An import reads the whole bundle and checks every record with the game's
// own readers (the settings, skin, best score, scores table, replays and
// the board's key) before anything is written: a bad, damaged or foreign
// file is refused with one plain line and the save folder is left as it
// was. Each file is then written as every save is (save_write_file);
// files of the folder the bundle does not name are left alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t SAVE_BUNDLE_VERSION = 1;
constexpr uint32_t SAVE_BUNDLE_MAX_RECORDS = 64;  // the saved files number about 50 at most
constexpr uint32_t SAVE_BUNDLE_NAME_MAX = 32;
// A bundle of every saved file at its largest stays below this; a file
// larger than it is refused unread.
constexpr uint32_t SAVE_BUNDLE_MAX_BYTES = 64u << 20;

struct SaveBundleRecord {
    char name[SAVE_BUNDLE_NAME_MAX + 1];
    const uint8_t* data;  // into the bytes handed to save_bundle_read
    uint32_t size;
};

struct SaveBundle {
    uint32_t count;
    SaveBundleRecord records[SAVE_BUNDLE_MAX_RECORDS];
};

// The bytes of a bundle of `records` (tests and save_bundle_pack).
void save_bundle_encode(const SaveBundleRecord* records, uint32_t count, std::vector<uint8_t>* out);

// Reads and checks a bundle whole; false, with one line for the player in
// `why` (no trailing newline), when anything in it is wrong.
bool save_bundle_read(const uint8_t* data, size_t size, SaveBundle* out, char* why,
                      size_t why_size);

// Packs the save folder: the files the game reads back (the best score,
// skin, settings, scores, the board's key, the version marker), the last
// and best runs' replays, the replays of the scores' rows and the runs
// waiting in the outbox. False, with one line in `why`, when the folder
// holds nothing to pack or a file cannot be read.
bool save_bundle_pack(std::vector<uint8_t>* out, char* why, size_t why_size);

// Checks a bundle and writes its files into the save folder; false, with
// one line in `why`, when it is refused (nothing written) or a write fails.
bool save_bundle_import(const uint8_t* data, size_t size, char* why, size_t why_size);
