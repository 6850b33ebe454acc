// replay.cpp: the ".tvr" recorder, reader and verifier.
#include "game/replay.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/command_line.h"
#include "engine/engine.h"
#include "engine/tween.h"
#include "game/daily.h"
#include "game/events.h"
#include "game/progression.h"
#include "game/world.h"

namespace {

// ---- the update record -------------------------------------------------
//
// Each update is one tag byte and what changed since the update before
// (the first one is compared with a zero input and a zero step):
//   bits 0-1  the step: 0 as before, 1 a zigzag varint added to the bits of
//             the one before, 2 four bytes of float bits
//   bit 2     a byte: keys (bits 0-3), joystick held (4), paused (5), the
//             level-up pick (6-7: 0, 1 or 2)
//   bit 3     the joystick's origin, two coordinates
//   bit 4     the joystick's knob, two coordinates
//   bit 5     the pad's stick, two floats
//   bit 6     the screen's size, two floats
// A tag of 0x80 is followed by a varint n >= 1: the update before, n more
// times. A coordinate is a varint v: v = 1 is followed by four bytes of
// float bits; an even v is a zigzag step count (v / 2) of 1/POINTER_STEPS
// added to the coordinate before.
constexpr uint8_t DT_SAME = 0, DT_DELTA = 1, DT_RAW = 2, DT_MASK = 3;
// Flag bits 2 to 6 can combine freely with the two step bits. 0x80 is never a flag: only a tag of
// exactly 0x80 is a repeat record, and decode_update rejects any other tag that has it set.
constexpr uint8_t TAG_CONTROL = 1 << 2, TAG_ORIGIN = 1 << 3, TAG_GRAB = 1 << 4, TAG_PAD = 1 << 5,
                  TAG_SCREEN = 1 << 6, TAG_REPEAT = 0x80;
// The raw marker is odd, while every grid code is a zigzag value shifted left by one and so even.
// The reader can therefore tell the two kinds apart from the varint alone.
constexpr uint32_t COORD_RAW = 1;
// on_grid and In::coord both refuse step counts at or beyond this limit. That keeps the int32
// conversion and the division by POINTER_STEPS exact in both directions.
constexpr float GRID_LIMIT = 16777216.0f;  // 2^24 steps: every one a float exactly
// Each digest entry is a 4-byte little-endian update index followed by an 8-byte hash, as laid out
// by write_file and read by replay_parse.
constexpr uint32_t MARK_SIZE = 12;

// memcpy copies the bits without breaking aliasing rules. Comparisons built on these bits are
// bitwise, so a NaN equals itself and -0 differs from 0.
uint32_t float_bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

float bits_float(uint32_t b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}

// Maps small signed values to small unsigned ones: 0→0, -1→1, 1→2, -2→3. v >> 63 is all ones for a
// negative v, which flips the shifted bits.
uint64_t zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
// Inverse of zigzag. For example, 3 gives (3 >> 1) ^ -1 = 1 ^ -1 = -2.
int64_t unzigzag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

// The coordinate as a whole count of pointer steps, when it is exactly one.
bool on_grid(float v, int32_t* steps) {
    // For v = 3 / POINTER_STEPS, s comes out as 3.0 and the coordinate sits on the grid at 3
    // steps.
    const float s = v * POINTER_STEPS;
    // The negated comparison also rejects NaN and infinities, because any comparison with NaN is
    // false.
    if (!(std::fabs(s) < GRID_LIMIT) || s != std::nearbyint(s)) return false;
    *steps = int32_t(s);
    // The round trip must give back the very same bits the decoder will produce. -0 becomes 0
    // steps, which decodes to +0, so -0 falls back to a raw float.
    return float_bits(float(*steps) / POINTER_STEPS) == float_bits(v);  // -0 stays raw
}

// Keys above bit 3 are dropped here. Two inputs that differ only there therefore encode
// identically and compare as unchanged in encode_update.
uint8_t control_byte(const RunInput& in) {
    return uint8_t((in.keys & 15) | (in.joystick_active ? 16 : 0) | (in.paused ? 32 : 0) |
                   (in.level_up_pick << 6));
}

// ---- writing bytes into a fixed buffer -----------------------------------

struct Out {
    uint8_t* data;
    uint32_t size, capacity;
    bool overflow;

    void put(const void* p, uint32_t n) {
        // size never exceeds capacity, so capacity - size cannot wrap. Testing it this way also
        // avoids overflowing size + n.
        if (overflow || capacity - size < n) {
            overflow = true;
            return;
        }
        memcpy(data + size, p, n);
        size += n;
    }
    void u8(uint8_t v) { put(&v, 1); }
    void u32(uint32_t v) {
        // Always little-endian, whatever the host byte order.
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        put(b, 4);
    }
    void f32(float v) { u32(float_bits(v)); }
    // Seven bits per byte, lowest group first, with the high bit set while more bytes follow. For
    // example, 300 becomes 0xAC 0x02. Ten bytes hold any 64-bit value.
    void varint(uint64_t v) {
        uint8_t b[10];
        uint32_t n = 0;
        // The do-while makes 0 still write a single byte, 0x00.
        do {
            b[n] = uint8_t(v & 0x7f);
            v >>= 7;
            if (v) b[n] |= 0x80;
            n++;
        } while (v);
        put(b, n);
    }
    // Both coordinates must be on the grid, and prev must be the value the reader will also hold.
    // For example, prev at 10 steps and v at 7 steps give a delta of -3, zigzag 5, code 10: one
    // byte. Otherwise the coordinate costs five bytes.
    void coord(float prev, float v) {
        int32_t a, b;
        if (on_grid(prev, &a) && on_grid(v, &b)) {
            varint(zigzag(int64_t(b) - int64_t(a)) << 1);
        } else {
            varint(COORD_RAW);
            f32(v);
        }
    }
};

// One update's record: what changed since the update before.
void encode_update(Out& o, const RunInput& last, uint32_t last_dt_bits, const RunInput& in,
                   uint32_t dt_bits) {
    uint8_t tag = 0;
    // The difference of two uint32 values is taken in 64 bits, so it cannot wrap.
    const int64_t delta = int64_t(dt_bits) - int64_t(last_dt_bits);
    if (dt_bits != last_dt_bits)
        tag |= (delta > -(1 << 20) && delta < (1 << 20)) ? DT_DELTA : DT_RAW;
    if (control_byte(in) != control_byte(last)) tag |= TAG_CONTROL;
    // The comparison is bitwise, matching the raw bits the reader restores. A NaN that stays NaN
    // is not a move; a change from 0 to -0 is.
    auto moved = [](Vec2 a, Vec2 b) {
        return float_bits(a.x) != float_bits(b.x) || float_bits(a.y) != float_bits(b.y);
    };
    if (moved(in.joystick_origin, last.joystick_origin)) tag |= TAG_ORIGIN;
    if (moved(in.joystick_grab, last.joystick_grab)) tag |= TAG_GRAB;
    if (moved(in.pad_stick, last.pad_stick)) tag |= TAG_PAD;
    if (moved(in.screen, last.screen)) tag |= TAG_SCREEN;
    // The tag goes first, then the fields in a fixed order: step, control, origin x and y, grab x
    // and y, pad, screen. decode_update reads them in the same order.
    o.u8(tag);
    if ((tag & DT_MASK) == DT_DELTA) o.varint(zigzag(delta));
    if ((tag & DT_MASK) == DT_RAW) o.u32(dt_bits);
    if (tag & TAG_CONTROL) o.u8(control_byte(in));
    if (tag & TAG_ORIGIN) {
        o.coord(last.joystick_origin.x, in.joystick_origin.x);
        o.coord(last.joystick_origin.y, in.joystick_origin.y);
    }
    if (tag & TAG_GRAB) {
        o.coord(last.joystick_grab.x, in.joystick_grab.x);
        o.coord(last.joystick_grab.y, in.joystick_grab.y);
    }
    // The pad stick and the screen size are always written as raw floats; they never use the grid.
    if (tag & TAG_PAD) o.f32(in.pad_stick.x), o.f32(in.pad_stick.y);
    if (tag & TAG_SCREEN) o.f32(in.screen.x), o.f32(in.screen.y);
}

// ---- the header, both ways ------------------------------------------------

void put_le(uint8_t* p, uint64_t v, int n) {
    // Writes the lowest byte first, n bytes in all.
    for (int i = 0; i < n; i++) p[i] = uint8_t(v >> (8 * i));
}

uint64_t get_le(const uint8_t* p, int n) {
    uint64_t v = 0;
    // Walks from the highest byte down while shifting left, so p[0] ends up as the lowest byte.
    for (int i = n - 1; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

void put_f32(uint8_t* p, float v) { put_le(p, float_bits(v), 4); }
float get_f32(const uint8_t* p) { return bits_float(uint32_t(get_le(p, 4))); }
void put_f64(uint8_t* p, double v) {
    uint64_t b;
    memcpy(&b, &v, 8);
    put_le(p, b, 8);
}
double get_f64(const uint8_t* p) {
    const uint64_t b = get_le(p, 8);
    double v;
    memcpy(&v, &b, 8);
    return v;
}

void header_write(const ReplayHeader& h, uint8_t* p) {
    // Zeroing first leaves the tail of the version field and any header byte not written below at
    // zero. replay_parse requires those bytes to be zero, including the pair at offset 110.
    memset(p, 0, REPLAY_HEADER_SIZE);
    memcpy(p, REPLAY_MAGIC, 4);
    put_le(p + 4, h.format, 2);
    put_le(p + 6, REPLAY_HEADER_SIZE, 2);
    // strnlen caps the copy at the field width. A version that fills the field is therefore stored
    // without a terminator, and the parser adds its own.
    memcpy(p + 8, h.game_version, strnlen(h.game_version, REPLAY_VERSION_SIZE));
    put_le(p + 24, h.tunables_hash, 8);
    put_le(p + 32, h.start.seed, 4);
    p[36] = h.start.skin_model;
    p[37] = h.start.skin_color;
    p[38] = uint8_t(h.mode);
    p[39] = uint8_t(h.end);
    put_f32(p + 40, h.start.screen.x);
    put_f32(p + 44, h.start.screen.y);
    put_f32(p + 48, h.start.hull_angle);
    put_f32(p + 52, h.start.hull_target_angle);
    put_f32(p + 56, h.start.turret_angle);
    put_f32(p + 60, h.start.turret_target_angle);
    put_f64(p + 64, h.start.interlude_age);
    put_le(p + 72, h.update_count, 4);
    put_le(p + 76, h.body_size, 4);
    put_le(p + 80, h.mark_count, 4);
    put_le(p + 84, h.tally.level, 2);
    put_le(p + 86, h.daily_day, 2);
    put_le(p + 88, h.tally.score, 8);
    // Kill counts are two bytes each, starting at offset 96, one per enemy type.
    for (int i = 0; i < ENEMY_TYPE_COUNT; i++) put_le(p + 96 + 2 * i, h.tally.kills_by_type[i], 2);
    put_f64(p + 112, h.game_time);
}

// ---- the recorder -----------------------------------------------------------

// The recorder's memory, reserved once: about 12 hours of keys or 2 of
// drag at 60 updates a second, and a digest a second for 9 hours. A longer
// run plays on unrecorded.
constexpr uint32_t RECORD_BODY_CAPACITY = 4u << 20;
// At one digest per second, this fills after about 9 hours. add_mark then marks the recording
// overflowed.
constexpr uint32_t RECORD_MARK_CAPACITY = 32768;

// A single global recorder. body and marks are the buffers reserved once and kept across runs.
// last and last_dt_bits hold the last update that was actually encoded, used both by the repeat
// test and as the encoder's base. updates counts every update, including ones folded into repeats.
struct Recorder {
    uint8_t* body;
    ReplayMark* marks;
    Out out;
    uint32_t mark_count;
    bool active, finished, overflowed;
    ReplayHeader header;
    ReplayClock clock;
    RunInput last;
    uint32_t last_dt_bits;
    uint32_t pending_repeats;  // equal updates not written yet
    uint32_t updates;
};
Recorder recorder;

// Must run before the next full record and at the end of the run, so the repeat count lands in
// update order.
void flush_repeats() {
    Recorder& r = recorder;
    if (r.pending_repeats == 0) return;
    r.out.u8(TAG_REPEAT);
    r.out.varint(r.pending_repeats);
    r.pending_repeats = 0;
}

// Digests the update that just ran, whose zero-based index is updates - 1, using the current state
// hash. A full table stops the whole recording.
void add_mark() {
    Recorder& r = recorder;
    if (r.mark_count >= RECORD_MARK_CAPACITY) {
        r.overflowed = true;
        return;
    }
    r.marks[r.mark_count++] = {r.updates - 1, run_state_hash()};
}

// ---- reading bytes -------------------------------------------------------------

struct In {
    const uint8_t* at;
    const uint8_t* end;

    bool u8(uint8_t* v) {
        if (at >= end) return false;
        *v = *at++;
        return true;
    }
    bool u32(uint32_t* v) {
        if (end - at < 4) return false;
        *v = uint32_t(get_le(at, 4));
        at += 4;
        return true;
    }
    bool varint(uint64_t* v) {
        *v = 0;
        // At most ten bytes: shifts of 0, 7, …, 63.
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!u8(&b)) return false;
            *v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;  // longer than any 64-bit value
    }
    // Mirrors Out::coord. Code 1 reads four raw bytes. Any other code must be even and prev must
    // be on the grid, because only then does the writer emit a step code.
    bool coord(float prev, float* v) {
        uint64_t code;
        if (!varint(&code)) return false;
        if (code == COORD_RAW) {
            uint32_t bits;
            if (!u32(&bits)) return false;
            *v = bits_float(bits);
            return true;
        }
        int32_t base;
        // This rejects odd codes other than 1, as well as a step code that follows an off-grid
        // coordinate.
        if ((code & 1) || !on_grid(prev, &base)) return false;
        const int64_t steps = int64_t(base) + unzigzag(code >> 1);
        // Keeps the result inside the range where the float conversion is exact and on_grid would
        // accept it again.
        if (!(steps > -int64_t(GRID_LIMIT) && steps < int64_t(GRID_LIMIT))) return false;
        *v = float(steps) / POINTER_STEPS;
        return true;
    }
};

// One update's record over `in` and `dt_bits` (the update before).
// Returns false on bytes that do not decode; `repeat` gets the count of a
// repeat record (0 for a full one).
bool decode_update(In& src, RunInput* in, uint32_t* dt_bits, uint64_t* repeat) {
    uint8_t tag;
    *repeat = 0;
    if (!src.u8(&tag)) return false;
    // A repeat record is exactly the tag 0x80 followed by a count of at least 1.
    if (tag == TAG_REPEAT) return src.varint(repeat) && *repeat >= 1;
    if (tag & TAG_REPEAT) return false;
    switch (tag & DT_MASK) {
    case DT_SAME:
        break;
    case DT_DELTA: {
        uint64_t v;
        if (!src.varint(&v)) return false;
        *dt_bits = uint32_t(uint64_t(*dt_bits) + uint64_t(unzigzag(v)));
        break;
    }
    case DT_RAW:
        if (!src.u32(dt_bits)) return false;
        break;
    // Step code 3 has no meaning.
    default:
        return false;
    }
    if (tag & TAG_CONTROL) {
        uint8_t c;
        if (!src.u8(&c)) return false;
        in->keys = c & 15;
        in->joystick_active = (c >> 4) & 1;
        in->paused = (c >> 5) & 1;
        in->level_up_pick = c >> 6;
    }
    if (tag & TAG_ORIGIN) {
        if (!src.coord(in->joystick_origin.x, &in->joystick_origin.x)) return false;
        if (!src.coord(in->joystick_origin.y, &in->joystick_origin.y)) return false;
    }
    if (tag & TAG_GRAB) {
        if (!src.coord(in->joystick_grab.x, &in->joystick_grab.x)) return false;
        if (!src.coord(in->joystick_grab.y, &in->joystick_grab.y)) return false;
    }
    uint32_t bits;
    if (tag & TAG_PAD) {
        if (!src.u32(&bits)) return false;
        in->pad_stick.x = bits_float(bits);
        if (!src.u32(&bits)) return false;
        in->pad_stick.y = bits_float(bits);
    }
    if (tag & TAG_SCREEN) {
        if (!src.u32(&bits)) return false;
        in->screen.x = bits_float(bits);
        if (!src.u32(&bits)) return false;
        in->screen.y = bits_float(bits);
    }
    return true;
}

// Any comparison with NaN is false, so NaN fails every range check below.
bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

// What is wrong with one decoded update, or null.
const char* bad_update(const RunInput& in, float dt) {
    if (!within(dt, 0.0f, FRAME_DT_MAX)) return "a time step outside 0 to 0.1 s";
    if (in.level_up_pick > 2) return "a level-up pick other than none, left or right";
    for (float v :
         {in.joystick_origin.x, in.joystick_origin.y, in.joystick_grab.x, in.joystick_grab.y})
        if (!within(v, -REPLAY_MAX_POINTER, REPLAY_MAX_POINTER)) return "a pointer off any screen";
    for (float v : {in.pad_stick.x, in.pad_stick.y})
        if (!within(v, -1.0f, 1.0f)) return "a stick beyond its full tilt";
    for (float v : {in.screen.x, in.screen.y})
        if (!within(v, 0.0f, REPLAY_MAX_SCREEN)) return "a screen size out of range";
    return nullptr;
}

// vsnprintf truncates to size and always terminates when size is nonzero.
void say_into(char* error, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(error, size, format, args);
    va_end(args);
}

// Accepts only the bytes 0x20 to 0x7e. Bytes of 0x80 and above fail whether char is signed or not.
bool printable(const char* s) {
    for (; *s; s++)
        if (*s < 0x20 || *s > 0x7e) return false;
    return true;
}

}  // namespace

// Accumulates in double. When time reaches next_mark, it moves next_mark to the whole second after
// time. For example, time going from 0.99 to 1.006 returns true and sets next_mark to 2. A step
// that crosses several seconds still returns true only once.
bool ReplayClock::tick(float dt) {
    time += double(dt);
    if (time < next_mark) return false;
    next_mark = std::floor(time) + 1.0;
    return true;
}

// ---- recording ------------------------------------------------------------------

bool replay_recorder_init() {
    // The buffers are reserved once; later calls keep them.
    Recorder& r = recorder;
    if (r.body) return true;
    r.body = static_cast<uint8_t*>(malloc(RECORD_BODY_CAPACITY));
    r.marks = static_cast<ReplayMark*>(malloc(RECORD_MARK_CAPACITY * sizeof(ReplayMark)));
    // If either allocation fails, both are released and the recorder is reset, so it is never left
    // holding half its memory.
    if (!r.body || !r.marks) {
        replay_recorder_free();
        return false;
    }
    return true;
}

void replay_recorder_free() {
    free(recorder.body);
    free(recorder.marks);
    // Resetting clears the freed pointers together with all other state.
    recorder = Recorder{};
}

// Resets all state but keeps the reserved buffers. Without buffers, the recorder stays inactive
// and every later record call returns early.
void replay_record_begin(const RunStart& start, ReplayMode mode, uint16_t daily_day) {
    Recorder& r = recorder;
    uint8_t* body = r.body;
    ReplayMark* marks = r.marks;
    r = Recorder{};
    r.body = body;
    r.marks = marks;
    if (!r.body) return;
    r.out = {r.body, 0, RECORD_BODY_CAPACITY, false};
    r.active = true;
    ReplayHeader& h = r.header;
    h.format = REPLAY_FORMAT;
    snprintf(h.game_version, sizeof h.game_version, "%s", program_version());
    h.tunables_hash = run_tunables_hash();
    h.start = start;
    h.mode = mode;
    h.daily_day = mode == ReplayMode::daily ? daily_day : 0;
    // The first update's screen is compared with 0 by 0, so it always carries its screen size
    // unless that size is zero.
    r.last.screen = {0.0f, 0.0f};
}

void replay_record_input(const RunInput& in, float dt) {
    Recorder& r = recorder;
    if (!r.active || r.overflowed) return;
    // Past REPLAY_MAX_UPDATES the run goes on, but no file will come of it.
    if (r.updates >= REPLAY_MAX_UPDATES) {
        r.overflowed = true;
        return;
    }
    r.updates++;
    const uint32_t dt_bits = float_bits(dt);
    // The run's clock ticks after the update (replay_record_after_update),
    // with this step.
    if (r.updates > 1 && run_input_same(in, r.last) && dt_bits == r.last_dt_bits) {
        r.pending_repeats++;
        return;
    }
    flush_repeats();
    encode_update(r.out, r.last, r.last_dt_bits, in, dt_bits);
    // After an overflow, every later record call returns early, and replay_record_end produces no
    // file.
    if (r.out.overflow) r.overflowed = true;
    r.last = in;
    r.last_dt_bits = dt_bits;
}

void replay_record_after_update() {
    Recorder& r = recorder;
    if (!r.active || r.overflowed || r.updates == 0) return;
    // The update's own step is still in last_dt_bits even when the update was folded into a
    // repeat, because repeats have equal step bits. Digests therefore fall on the updates where
    // the run's time crosses a whole second.
    if (r.clock.tick(bits_float(r.last_dt_bits))) add_mark();
}

void replay_record_end(RunEnd how) {
    Recorder& r = recorder;
    if (!r.active) return;
    r.active = false;
    if (r.overflowed || r.updates == 0) return;
    flush_repeats();
    // The last update always has its digest.
    if (r.mark_count == 0 || r.marks[r.mark_count - 1].update != r.updates - 1) add_mark();
    // The add_mark above may itself have filled the table.
    if (r.out.overflow || r.overflowed) {
        r.overflowed = true;
        return;
    }
    ReplayHeader& h = r.header;
    h.end = how;
    h.update_count = r.updates;
    h.body_size = r.out.size;
    h.mark_count = r.mark_count;
    h.tally = run_tally();
    h.game_time = r.clock.time;
    r.finished = true;
}

bool replay_recording() { return recorder.active; }
// Clearing finished as well makes replay_record_bytes refuse the cancelled run.
void replay_record_cancel() { recorder.active = recorder.finished = false; }
bool replay_record_finished() { return recorder.finished; }
bool replay_record_overflowed() { return recorder.overflowed; }
const ReplayHeader& replay_record_header() { return recorder.header; }

namespace {

// File layout: the header, the body as recorded, then mark_count entries of 12 bytes. The total
// matches exactly the size replay_parse expects.
void write_file(const ReplayHeader& h, const uint8_t* body, const ReplayMark* marks,
                std::vector<uint8_t>* out) {
    out->assign(REPLAY_HEADER_SIZE + h.body_size + size_t(h.mark_count) * MARK_SIZE, 0);
    uint8_t* p = out->data();
    header_write(h, p);
    memcpy(p + REPLAY_HEADER_SIZE, body, h.body_size);
    p += REPLAY_HEADER_SIZE + h.body_size;
    for (uint32_t i = 0; i < h.mark_count; i++, p += MARK_SIZE) {
        put_le(p, marks[i].update, 4);
        put_le(p + 4, marks[i].hash, 8);
    }
}

}  // namespace

// Only available after replay_record_end has finished a run that did not overflow.
bool replay_record_bytes(std::vector<uint8_t>* out) {
    const Recorder& r = recorder;
    if (!r.finished) return false;
    write_file(r.header, r.body, r.marks, out);
    return true;
}

// Encodes a list of updates with the recorder's rules. The header's three counts are replaced; the
// marks are written exactly as given.
bool replay_write(ReplayHeader header, const std::vector<ReplayUpdate>& updates,
                  const std::vector<ReplayMark>& marks, std::vector<uint8_t>* out) {
    std::vector<uint8_t> body(updates.size() * 40 + 16);
    Out o{body.data(), 0, uint32_t(body.size()), false};
    // Starts from a zero input and a zero step, the same base the reader assumes.
    RunInput last{};
    uint32_t last_dt = 0, repeats = 0;
    for (size_t i = 0; i < updates.size(); i++) {
        const uint32_t dt = float_bits(updates[i].dt);
        if (i > 0 && run_input_same(updates[i].input, last) && dt == last_dt) {
            repeats++;
            continue;
        }
        if (repeats) o.u8(TAG_REPEAT), o.varint(repeats), repeats = 0;
        encode_update(o, last, last_dt, updates[i].input, dt);
        last = updates[i].input;
        last_dt = dt;
    }
    if (repeats) o.u8(TAG_REPEAT), o.varint(repeats);
    // If the encoded body outgrows its buffer, no file is produced.
    if (o.overflow) return false;
    header.update_count = uint32_t(updates.size());
    header.body_size = o.size;
    header.mark_count = uint32_t(marks.size());
    write_file(header, body.data(), marks.data(), out);
    return true;
}

// ---- reading ----------------------------------------------------------------------

bool replay_parse(const uint8_t* data, size_t size, Replay* out, char* error, size_t error_size) {
    *out = Replay{};
    ReplayHeader& h = out->header;
    auto fail = [&](const char* format, auto... args) {
        say_into(error, error_size, format, args...);
        return false;
    };
    // The size is checked before anything is read. out->body will point into data, so data must
    // outlive the Replay.
    if (size > REPLAY_MAX_BYTES)
        return fail("larger than a replay can be (%zu bytes, at most %u)", size, REPLAY_MAX_BYTES);
    // Tells apart a file that lacks the magic bytes from one that has them but is shorter than a
    // header.
    if (size < REPLAY_HEADER_SIZE || memcmp(data, REPLAY_MAGIC, 4) != 0)
        return fail(size < 4 || memcmp(data, REPLAY_MAGIC, 4) != 0
                        ? "not a replay (no TVR header)"
                        : "cut short inside its header (%zu bytes)",
                    size);
    h.format = uint16_t(get_le(data + 4, 2));
    if (h.format != REPLAY_FORMAT)
        return fail("replay format %u; this build reads format %u", unsigned(h.format),
                    unsigned(REPLAY_FORMAT));
    if (get_le(data + 6, 2) != REPLAY_HEADER_SIZE)
        return fail("a header of %u bytes; format 1 has %u", unsigned(get_le(data + 6, 2)),
                    REPLAY_HEADER_SIZE);
    // The terminator goes at index REPLAY_VERSION_SIZE, one past the copied field.
    memcpy(h.game_version, data + 8, REPLAY_VERSION_SIZE);
    h.game_version[REPLAY_VERSION_SIZE] = '\0';
    if (h.game_version[0] == '\0' || !printable(h.game_version))
        return fail("a game version that is not printable text");
    // Bytes after the terminator must be zero, as header_write leaves them, so each version string
    // has only one encoding.
    for (size_t i = strlen(h.game_version); i < REPLAY_VERSION_SIZE; i++)
        if (data[8 + i] != 0) return fail("bytes after the game version's end");
    h.tunables_hash = get_le(data + 24, 8);
    RunStart& s = h.start;
    s.seed = uint32_t(get_le(data + 32, 4));
    s.skin_model = data[36];
    s.skin_color = data[37];
    if (s.skin_model >= SKIN_MODEL_COUNT || s.skin_color >= SKIN_COLOR_COUNT)
        return fail("skin %u/%u does not exist", unsigned(s.skin_model), unsigned(s.skin_color));
    if (data[38] > uint8_t(ReplayMode::daily)) return fail("unknown run mode %u", data[38]);
    h.mode = ReplayMode(data[38]);
    // Only RunEnd values from died through abandoned are accepted.
    if (data[39] < uint8_t(RunEnd::died) || data[39] > uint8_t(RunEnd::abandoned))
        return fail("unknown way for the run to end (%u)", data[39]);
    h.end = RunEnd(data[39]);
    s.screen = {get_f32(data + 40), get_f32(data + 44)};
    s.hull_angle = get_f32(data + 48);
    s.hull_target_angle = get_f32(data + 52);
    s.turret_angle = get_f32(data + 56);
    s.turret_target_angle = get_f32(data + 60);
    s.interlude_age = get_f64(data + 64);
    if (!within(s.screen.x, 0, REPLAY_MAX_SCREEN) || !within(s.screen.y, 0, REPLAY_MAX_SCREEN))
        return fail("a screen size out of range");
    for (float a : {s.hull_angle, s.hull_target_angle, s.turret_angle, s.turret_target_angle})
        if (!within(a, -360.0f, 360.0f)) return fail("a starting angle out of range");
    if (!(s.interlude_age >= 0.0 && s.interlude_age <= REPLAY_MAX_INTERLUDE_AGE))
        return fail("an interlude age out of range");
    h.update_count = uint32_t(get_le(data + 72, 4));
    h.body_size = uint32_t(get_le(data + 76, 4));
    h.mark_count = uint32_t(get_le(data + 80, 4));
    if (h.update_count == 0 || h.update_count > REPLAY_MAX_UPDATES)
        return fail("%u updates (1 to %u)", h.update_count, REPLAY_MAX_UPDATES);
    // Each update has at most one digest, and every file carries at least the last update's
    // digest.
    if (h.mark_count == 0 || h.mark_count > h.update_count)
        return fail("%u digests for %u updates", h.mark_count, h.update_count);
    h.tally.level = uint16_t(get_le(data + 84, 2));
    if (h.tally.level == 0) return fail("level 0 in its tally");
    if (get_le(data + 110, 2) != 0) return fail("reserved header bytes that are not zero");
    h.daily_day = uint16_t(get_le(data + 86, 2));
    if (h.mode == ReplayMode::free_run && h.daily_day != 0)
        return fail("a free run that names a day");
    if (h.mode == ReplayMode::daily) {
        if (h.daily_day == 0) return fail("a daily run that names no day");
        if (s.seed != daily_seed(h.daily_day)) {
            char date[DAILY_DATE_SIZE];
            daily_date_text(h.daily_day, date);
            return fail("a daily run whose seed is not the seed of %s", date);
        }
    }
    h.tally.score = get_le(data + 88, 8);
    for (int i = 0; i < ENEMY_TYPE_COUNT; i++) {
        h.tally.kills_by_type[i] = uint16_t(get_le(data + 96 + 2 * i, 2));
        // The total kill count is not stored in the file; it is summed here from the per-type
        // counts.
        h.tally.kills += h.tally.kills_by_type[i];
    }
    h.game_time = get_f64(data + 112);
    if (!(h.game_time >= 0.0 && h.game_time < 1e9)) return fail("a game time out of range");
    // The sum is computed in 64 bits so that a huge body_size cannot wrap. It must equal the file
    // size exactly.
    const uint64_t expected =
        uint64_t(REPLAY_HEADER_SIZE) + h.body_size + uint64_t(h.mark_count) * MARK_SIZE;
    if (expected != size)
        return fail(size < expected ? "cut short: %zu bytes of the %llu its header announces"
                                    : "%zu bytes, more than the %llu its header announces",
                    size, (unsigned long long)expected);

    // Every update decodes, within range; the digests fall where the run's
    // time says they do.
    out->body = data + REPLAY_HEADER_SIZE;
    // The digest table starts where the body ends. The reader's bound is that start, so body
    // decoding cannot run into the table.
    const uint8_t* marks = out->body + h.body_size;
    out->marks.resize(h.mark_count);
    for (uint32_t i = 0; i < h.mark_count; i++)
        out->marks[i] = {uint32_t(get_le(marks + MARK_SIZE * i, 4)),
                         get_le(marks + MARK_SIZE * i + 4, 8)};
    In src{out->body, marks};
    RunInput in{};
    uint32_t dt_bits = 0;
    ReplayClock clock;
    uint32_t update = 0, next_mark = 0;
    // An update needs a digest when the clock crossed a second, or when it is the last update. The
    // next digest in the file must then name exactly this update. A digest on any other update
    // stays pending, fails the next due update, and is otherwise caught after the loop.
    auto expect_mark = [&](bool due) {
        if (!due && update + 1 != h.update_count) return true;
        if (next_mark < h.mark_count && out->marks[next_mark].update == update) {
            next_mark++;
            return true;
        }
        return false;
    };
    while (update < h.update_count) {
        uint64_t repeat;
        const size_t at = size_t(src.at - data);
        if (!decode_update(src, &in, &dt_bits, &repeat))
            return fail("update %u (byte %zu) does not decode", update, at);
        // A repeat needs an earlier update to repeat.
        if (update == 0 && repeat) return fail("starts with a repeat of no update");
        // The repeat count must fit within the updates still left.
        if (repeat > h.update_count - update)
            return fail("update %u repeats past the run's end", update);
        const float dt = bits_float(dt_bits);
        // Repeated updates share the same input and step, so checking them once covers them all.
        if (const char* why = bad_update(in, dt))
            return fail("update %u (byte %zu) has %s", update, at, why);
        // Each repeated update ticks the clock and may need its own digest. For example, 120
        // repeats of 1/60 s cross two seconds and need two digests inside the run of repeats.
        for (uint64_t k = 0; k < (repeat ? repeat : 1); k++, update++)
            if (!expect_mark(clock.tick(dt)))
                return fail("no digest where second %.0f of the run ends (update %u)",
                            std::floor(clock.time), update);
    }
    // The body must be consumed exactly.
    if (src.at != src.end) return fail("bytes after the last update");
    // Catches digests that fall on updates where no second of the run ends.
    if (next_mark != h.mark_count) return fail("digests that fall on no second of the run");
    return true;
}

// Requires an exact version string and the same tunables hash.
bool replay_matches_build(const ReplayHeader& h, char* error, size_t error_size) {
    if (strcmp(h.game_version, program_version()) != 0) {
        say_into(error, error_size, "made by version %s; this is version %s", h.game_version,
                 program_version());
        return false;
    }
    if (h.tunables_hash != run_tunables_hash()) {
        say_into(error, error_size,
                 "made with other game settings (config.txt differs from this build's)");
        return false;
    }
    return true;
}

// Starts from a zero input and a zero step, matching the base decode_update expects.
void replay_cursor_start(ReplayCursor* c, const Replay& replay) {
    *c = ReplayCursor{};
    c->at = replay.body;
    c->end = replay.body + replay.header.body_size;
    c->updates_left = replay.header.update_count;
}

bool replay_cursor_next(ReplayCursor* c, RunInput* in, float* dt) {
    if (c->updates_left == 0) return false;
    // With no repeats pending, the next record is decoded. A repeat record sets the count and
    // recurses once to hand out the first repeated copy. The count is at least 1, so the recursion
    // goes only one level deep.
    if (c->repeats_left == 0) {
        In src{c->at, c->end};
        uint64_t repeat;
        if (!decode_update(src, &c->input, &c->dt_bits, &repeat)) return false;
        c->at = src.at;
        if (repeat) {
            c->repeats_left = uint32_t(repeat);
            return replay_cursor_next(c, in, dt);
        }
    } else {
        c->repeats_left--;
    }
    // updates_left stops iteration at the header's count, even if body bytes remain.
    c->updates_left--;
    *in = c->input;
    *dt = bits_float(c->dt_bits);
    return true;
}

// ---- verifying ------------------------------------------------------------------------

void replay_simulation_prepare() {
    // Sets up the pools, the experience tables and the move bounds that simulating a run relies
    // on.
    game_create_pools();
    build_xp_tables();
    world_set_move_bounds();
}

// Parses the file, then replays every update through the game and compares the digests and the
// final tally.
ReplayCheck replay_verify(const uint8_t* data, size_t size) {
    ReplayCheck check{};
    check.first_mismatch_update = -1;
    Replay replay;
    char error[200];
    if (!replay_parse(data, size, &replay, error, sizeof error)) {
        check.verdict = ReplayVerdict::bad_file;
        say_into(check.message, sizeof check.message, "%s", error);
        return check;
    }
    const ReplayHeader& h = replay.header;
    // A different build does not stop the simulation; its reason is kept for the message.
    check.same_build = replay_matches_build(h, error, sizeof error);

    run_begin(h.start);
    ReplayCursor cursor;
    replay_cursor_start(&cursor, replay);
    ReplayClock clock;
    RunInput in;
    float dt;
    uint32_t update = 0, mark = 0;
    while (replay_cursor_next(&cursor, &in, &dt)) {
        run_input_apply(in);
        game_update(dt);
        tween_advance(dt);
        game_events_clear();
        // The clock ticks after the update with that update's step, as replay_record_after_update
        // does, so digest indices line up.
        clock.tick(dt);
        // Digests are checked in order. Every checked one is counted, but only the first mismatch
        // is recorded.
        if (mark < replay.marks.size() && replay.marks[mark].update == update) {
            check.marks_checked++;
            if (run_state_hash() != replay.marks[mark].hash && check.first_mismatch_update < 0) {
                check.first_mismatch_update = update;
                check.first_mismatch_time = clock.time;
            }
            mark++;
        }
        update++;
    }
    check.tally = run_tally();
    check.game_time = clock.time;
    const RunTally& want = h.tally;
    // The kill total itself is not compared, only the per-type counts. The game time must match
    // bit for bit.
    const bool tally_same =
        check.tally.score == want.score && check.tally.level == want.level &&
        memcmp(check.tally.kills_by_type, want.kills_by_type, sizeof want.kills_by_type) == 0 &&
        check.game_time == h.game_time;
    // A digest mismatch is reported first, then a tally mismatch, then a build difference. A
    // differing build's reason is appended to the first kind of message.
    if (check.first_mismatch_update >= 0) {
        check.verdict = ReplayVerdict::mismatched;
        say_into(check.message, sizeof check.message,
                 "goes another way at second %.0f of the run (update %lld)%s%s",
                 std::floor(check.first_mismatch_time), (long long)check.first_mismatch_update,
                 check.same_build ? "" : "; it was ", check.same_build ? "" : error);
    } else if (!tally_same) {
        check.verdict = ReplayVerdict::mismatched;
        say_into(check.message, sizeof check.message,
                 "ends with score %llu, level %u after %.3f s; the file says score %llu, "
                 "level %u after %.3f s",
                 (unsigned long long)check.tally.score, unsigned(check.tally.level),
                 check.game_time, (unsigned long long)want.score, unsigned(want.level),
                 h.game_time);
    } else if (!check.same_build) {
        check.verdict = ReplayVerdict::mismatched;
        say_into(check.message, sizeof check.message, "%s", error);
    } else {
        check.verdict = ReplayVerdict::matched;
        say_into(check.message, sizeof check.message, "every digest matched (%u)",
                 check.marks_checked);
    }
    return check;
}
