// save_bundle.cpp: the save folder packed into one file and read back.
#include "presentation/save_bundle.h"

#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/paths.h"
#include "engine/say.h"
#include "game/replay.h"
#include "presentation/online.h"
#include "presentation/replays.h"
#include "presentation/save.h"
#include "presentation/scores.h"

namespace {

// The first 8 bytes of every export. save_bundle_read compares all of them, the trailing zero
// included, before any other check, so a file of another kind gets its own message rather than a
// size or checksum complaint.
constexpr uint8_t MAGIC[8] = {'T', 'V', 'S', 'A', 'V', 'E', 'S', 0};
// 8 bytes of magic, then the version at offset 8 and the record count at offset 10, each 2 bytes;
// the first record starts at offset 12.
constexpr uint32_t HEADER_SIZE = 12;  // magic, version, count
constexpr uint32_t SUM_SIZE = 4;
// numbered_replay refuses ids at or above 2^30, so "replays/run_1073741824.tvr" is not a saved
// name.
constexpr uint32_t NUMBERED_MAX = 1u << 30;  // replay and outbox ids stay below this

// The files of the folder's top that the game reads back.
constexpr const char* TOP_FILES[] = {"migration_id", "skin",   "best_score",
                                     "settings",     "scores", "board_key"};

// A table-driven CRC-32 with the reflected polynomial 0xedb88320. The table is built on the first
// call; table[1] is nonzero once built, so it serves as the flag.
uint32_t crc32_of(const uint8_t* p, size_t n) {
    static uint32_t table[256];
    if (!table[1]) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in without a branch.
            for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            table[i] = c;
        }
    }
    // Starts from all ones and inverts at the end, so an empty input gives 0.
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; i++) c = table[(c ^ p[i]) & 0xffu] ^ (c >> 8);
    return ~c;
}

// Writes the low n bytes of v, lowest first: v = 0x0102 with n = 2 appends 02 01. get reverses
// this, reading from the last byte back, so 02 01 gives 0x0102.
void put(std::vector<uint8_t>* out, uint32_t v, int n) {
    for (int i = 0; i < n; i++) out->push_back(uint8_t(v >> (8 * i)));
}
uint32_t get(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

// "<prefix><id>.tvr" with an id of 1 and up, written as the game writes it.
bool numbered_replay(const char* name, const char* prefix) {
    // The first digit must be 1 to 9, which rules out a zero id, leading zeros and the sign or
    // spaces strtoul would accept. ".tvr" must then follow the digits exactly:
    // "replays/run_12.tvr" passes, while "replays/run_012.tvr" and "replays/run_12.tvr.bak" fail.
    // An overflowing id makes strtoul return ULONG_MAX, which the bound refuses.
    const size_t n = strlen(prefix);
    if (strncmp(name, prefix, n) != 0) return false;
    const char* digits = name + n;
    if (*digits < '1' || *digits > '9') return false;
    char* end = nullptr;
    const unsigned long id = strtoul(digits, &end, 10);
    return id < NUMBERED_MAX && end && strcmp(end, ".tvr") == 0;
}

// A name the game saves a file under.
bool saved_name(const char* name) {
    // Only exact names pass. A top file under another folder, or any other path, is refused.
    for (const char* top : TOP_FILES)
        if (strcmp(name, top) == 0) return true;
    return strcmp(name, REPLAY_LAST_FILE) == 0 || strcmp(name, REPLAY_BEST_FILE) == 0 ||
           numbered_replay(name, "replays/run_") || numbered_replay(name, "outbox/");
}

// Every saved name with a slash is under "replays/" or "outbox/", and record_valid checks all of
// these with replay_parse.
bool is_replay(const char* name) { return strchr(name, '/') != nullptr; }

// Checks a file's bytes with the reader the game reads it with; false, with
// what is wrong in `why`.
bool record_valid(const char* name, const uint8_t* data, uint32_t size, char* why,
                  size_t why_size) {
    auto fail = [&](const char* what) {
        format_into(why, uint16_t(why_size), "%s", what);
        return false;
    };
    if (is_replay(name)) {
        Replay replay;
        return replay_parse(data, size, &replay, why, why_size);
    }
    if (strcmp(name, "migration_id") == 0)
        return size == 1 && data[0] == 1 ? true : fail("not a version this game writes");
    if (strcmp(name, "skin") == 0) {
        uint8_t model = 0, color = 0;
        return save_decode_skin(data, int32_t(size), &model, &color) ? true
                                                                     : fail("not a known skin");
    }
    if (strcmp(name, "best_score") == 0) return size == 8 ? true : fail("the wrong size");
    // The check decodes into a fresh SavedSettings and encodes it again. A byte the decoder does
    // not take leaves the field at its starting value, so the re-encoded byte differs: a volume
    // byte of 150 leaves sound_volume at 0, and memcmp fails. Only the record's own bytes are
    // compared, so the shorter records of earlier versions pass.
    if (strcmp(name, "settings") == 0) {
        // Every field the record holds must be one the game takes: read
        // and written again, the record comes back byte for byte.
        if (size == 0 || size > SETTINGS_FILE_SIZE) return fail("the wrong size");
        SavedSettings s = {};
        save_decode_settings(data, int32_t(size), &s);
        uint8_t again[SETTINGS_FILE_SIZE];
        save_encode_settings(s, again);
        return memcmp(again, data, size) == 0 ? true : fail("values out of range");
    }
    if (strcmp(name, "scores") == 0) {
        ScoreTable table;
        const char* what = "";
        // what points at scores_decode's reason when decoding fails.
        return scores_decode(data, size, &table, &what) ? true : fail(what);
    }
    if (strcmp(name, "board_key") == 0)
        return online_key_valid(data, int32_t(size)) ? true : fail("not a key this game makes");
    return fail("not a file the game saves");
}

// Reads a saved file whole; null when it is missing (*problem stays null)
// or cannot be read (*problem says why).
uint8_t* read_saved_file(const char* name, uint32_t* size, const char** problem) {
    *problem = nullptr;
    if (!save_dir_file(name)) return nullptr;
    char* bytes = file_read_whole(size);
    // A missing file leaves *problem null, so the caller skips it; only a file that exists but
    // cannot be read sets the reason.
    if (!bytes && !file_read_missing()) *problem = file_read_problem();
    return reinterpret_cast<uint8_t*>(bytes);
}

// records[i].data points into owned[i], which pack_file allocates and save_bundle_pack frees.
// total is an upper estimate of the record bytes. Once failed_name is set, no more files are
// packed.
struct Packing {
    SaveBundleRecord records[SAVE_BUNDLE_MAX_RECORDS];
    uint8_t* owned[SAVE_BUNDLE_MAX_RECORDS];
    uint32_t count;
    uint64_t total;
    const char* failed_name;
    const char* failed_problem;
};

// Adds the saved file `name` when it is there and the game would read it.
void pack_file(const char* name, Packing* p) {
    // After a failed read or at SAVE_BUNDLE_MAX_RECORDS records, later files are skipped, so the
    // failure reported is the first one.
    if (p->failed_name || p->count == SAVE_BUNDLE_MAX_RECORDS) return;
    uint32_t size = 0;
    const char* problem = nullptr;
    uint8_t* bytes = read_saved_file(name, &size, &problem);
    if (!bytes) {
        if (problem) p->failed_name = name, p->failed_problem = problem;
        return;
    }
    char why[160];
    // A file is dropped with a message instead of failing the export. The bundle then holds only
    // records whose names and contents pass the same checks save_bundle_read applies.
    if (!saved_name(name) || !record_valid(name, bytes, size, why, sizeof why)) {
        // The game does not read it either: left out.
        say("save: %s is left out of the export: %s\n", name, saved_name(name) ? why : "unknown");
        free(bytes);
        return;
    }
    SaveBundleRecord& r = p->records[p->count];
    format_into(r.name, sizeof r.name, "%s", name);
    r.data = bytes;
    r.size = size;
    p->owned[p->count++] = bytes;
    // Counts the longest possible name plus its length byte and 4 size bytes, so the sum is at
    // least the record's real size. A 100-byte file adds 32 + 5 + 100 = 137. The header and
    // checksum are not counted.
    p->total += SAVE_BUNDLE_NAME_MAX + 5 + size;
}

// save_list_folder gives bare file names; the folder is prefixed back, and only well-formed
// numbered names are packed.
void pack_outbox_file(const char* file, void* user) {
    char name[SAVE_BUNDLE_NAME_MAX + 1];
    format_into(name, sizeof name, "outbox/%s", file);
    if (numbered_replay(name, "outbox/")) pack_file(name, static_cast<Packing*>(user));
}

}  // namespace

// The count is written in 2 bytes and each name length in 1 byte, so callers keep count and name
// lengths within the header's bounds. The CRC covers every byte before it, header included, and is
// appended last.
void save_bundle_encode(const SaveBundleRecord* records, uint32_t count,
                        std::vector<uint8_t>* out) {
    out->assign(MAGIC, MAGIC + sizeof MAGIC);
    put(out, SAVE_BUNDLE_VERSION, 2);
    put(out, count, 2);
    for (uint32_t i = 0; i < count; i++) {
        const SaveBundleRecord& r = records[i];
        const size_t n = strlen(r.name);
        out->push_back(uint8_t(n));
        out->insert(out->end(), r.name, r.name + n);
        put(out, r.size, 4);
        out->insert(out->end(), r.data, r.data + r.size);
    }
    put(out, crc32_of(out->data(), out->size()), 4);
}

// Magic comes before the size bound so a foreign file is named as such. The checksum is checked
// before any record is walked, yet each record is still bounds-checked, since a matching CRC does
// not make a bundle well formed.
bool save_bundle_read(const uint8_t* data, size_t size, SaveBundle* out, char* why,
                      size_t why_size) {
    out->count = 0;
    auto fail = [&](const char* line) {
        format_into(why, uint16_t(why_size), "%s", line);
        out->count = 0;
        return false;
    };
    char line[SAVE_BUNDLE_NAME_MAX + 200];
    if (size < sizeof MAGIC || memcmp(data, MAGIC, sizeof MAGIC) != 0)
        return fail("That file is not a Torvane save export.");
    if (size > SAVE_BUNDLE_MAX_BYTES) return fail("That save export is too large.");
    if (size < HEADER_SIZE + SUM_SIZE) return fail("That save export is cut short.");
    const uint32_t version = get(data + 8, 2);
    if (version != SAVE_BUNDLE_VERSION)
        return fail("That save export comes from another version of the game.");
    // end is where the checksum starts; the records must fill the space up to it exactly (see the
    // final check).
    const size_t end = size - SUM_SIZE;
    if (get(data + end, 4) != crc32_of(data, end))
        return fail("That save export is damaged or cut short (its checksum does not match).");
    const uint32_t count = get(data + 10, 2);
    if (count == 0) return fail("That save export holds no saves.");
    if (count > SAVE_BUNDLE_MAX_RECORDS) return fail("That save export holds too many files.");
    size_t at = HEADER_SIZE;
    for (uint32_t i = 0; i < count; i++) {
        // at never passes end, so end - at below cannot wrap. Comparing r.size with end - at also
        // avoids adding a 4-byte size to at.
        if (at + 1 > end) return fail("That save export is cut short.");
        const uint32_t name_size = data[at++];
        if (name_size == 0 || name_size > SAVE_BUNDLE_NAME_MAX || at + name_size + 4 > end)
            return fail("That save export is damaged (a file's name does not fit).");
        SaveBundleRecord& r = out->records[i];
        memcpy(r.name, data + at, name_size);
        r.name[name_size] = '\0';
        at += name_size;
        // Only printable, non-space ASCII is accepted. A NUL inside a name would otherwise cut it
        // short for strcmp and saved_name.
        for (uint32_t k = 0; k < name_size; k++)
            if (r.name[k] < 0x21 || r.name[k] > 0x7e)
                return fail("That save export is damaged (a file's name is not readable).");
        r.size = get(data + at, 4);
        at += 4;
        if (r.size > end - at) return fail("That save export is cut short.");
        // Points into the caller's buffer, not a copy; the record is usable only while that buffer
        // lives.
        r.data = data + at;
        at += r.size;
        if (!saved_name(r.name))
            return fail(format_into(line, sizeof line,
                                    "That save export holds a file the game does not save (%s).",
                                    r.name));
        // Quadratic, but count is at most SAVE_BUNDLE_MAX_RECORDS.
        for (uint32_t k = 0; k < i; k++)
            if (strcmp(out->records[k].name, r.name) == 0)
                return fail(
                    format_into(line, sizeof line, "That save export holds %s twice.", r.name));
        char problem[160];
        if (!record_valid(r.name, r.data, r.size, problem, sizeof problem))
            return fail(format_into(line, sizeof line, "That save export's %s cannot be used: %s.",
                                    r.name, problem));
    }
    if (at != end) return fail("That save export is damaged (bytes left over).");
    // The count is set only on full success; every failure leaves it 0.
    out->count = count;
    return true;
}

bool save_bundle_pack(std::vector<uint8_t>* out, char* why, size_t why_size) {
    // Static and reset on each call, so the large record arrays are not on the stack.
    static Packing p;
    p = Packing{};
    for (const char* name : TOP_FILES) pack_file(name, &p);
    pack_file(REPLAY_LAST_FILE, &p);
    pack_file(REPLAY_BEST_FILE, &p);
    // The replays of the scores' rows, as the packed table names them.
    for (uint32_t i = 0; i < p.count; i++) {
        if (strcmp(p.records[i].name, SCORES_FILE) != 0) continue;
        ScoreTable table;
        const char* what = "";
        if (!scores_decode(p.records[i].data, p.records[i].size, &table, &what)) break;
        for (uint32_t row = 0; row < table.count; row++) {
            // A replay_id of 0 is a row with no replay.
            if (table.rows[row].replay_id == 0) continue;
            char name[SAVE_BUNDLE_NAME_MAX + 1];
            format_into(name, sizeof name, "replays/run_%u.tvr", table.rows[row].replay_id);
            pack_file(name, &p);
        }
        break;
    }
    save_list_folder("outbox", SAVE_BUNDLE_MAX_RECORDS, pack_outbox_file, &p);
    bool ok = true;
    // A read failure is reported before an empty folder, and both before a bundle that is too
    // large.
    if (p.failed_name) {
        format_into(why, uint16_t(why_size), "The save %s cannot be read: %s.", p.failed_name,
                    p.failed_problem);
        ok = false;
    } else if (p.count == 0) {
        format_into(why, uint16_t(why_size), "There are no saves to export yet.");
        ok = false;
    } else if (p.total > SAVE_BUNDLE_MAX_BYTES) {
        format_into(why, uint16_t(why_size), "The saves are too large to export.");
        ok = false;
    }
    if (ok) save_bundle_encode(p.records, p.count, out);
    // Freed only after encoding, because the records' data point into these buffers.
    for (uint32_t i = 0; i < p.count; i++) free(p.owned[i]);
    return ok;
}

bool save_bundle_import(const uint8_t* data, size_t size, char* why, size_t why_size) {
    // Static for its size; its records point into `data`, which must outlive the writes below.
    static SaveBundle bundle;
    if (!save_bundle_read(data, size, &bundle, why, why_size)) return false;
    if (!save_dir_prepare()) {
        format_into(why, uint16_t(why_size), "The game cannot save here, so nothing was imported.");
        return false;
    }
    // The replays first, then the files that name them.
    for (int pass = 0; pass < 2; pass++) {
        for (uint32_t i = 0; i < bundle.count; i++) {
            const SaveBundleRecord& r = bundle.records[i];
            if (is_replay(r.name) != (pass == 0)) continue;
            if (!save_write_file(r.name, r.data, r.size)) {
                format_into(why, uint16_t(why_size), "The save %s could not be written.", r.name);
                return false;
            }
        }
    }
    return true;
}
