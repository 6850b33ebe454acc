// The WAV reader on the shipped sounds, on valid files laid out in the ways
// real writers do, and on damaged files built here from a valid one. Each
// damaged file must be refused with one message naming it and leave the
// record zeroed (and never crash).
//
// With TORVANE_SAVE_REGRESSIONS=<dir> set, every damaged file built here is
// also written to <dir>/wav: that is how the files under
// tests/fuzz/regressions/wav were made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "audio/wav.h"
#include "fuzz/damaged_inputs.h"

namespace {

void append16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void append32(Bytes& b, uint32_t v) {
    append16(b, v & 0xFFFF);
    append16(b, v >> 16);
}

void append_id(Bytes& b, const char* id) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(id[i]));
}

// --- building files ----------------------------------------------------------

// Samples covering both extremes and both signs, so a byte-order or sign
// mistake shows.
const std::vector<int16_t> SAMPLES = {0, 1, -1, 32767, -32768, 0x1234, -0x4321, 200};

struct Format {
    uint16_t format = 1;  // PCM
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t block_align = 2;
    uint16_t bits = 16;
};

Bytes fmt_body(const Format& f) {
    Bytes b;
    append16(b, f.format);
    append16(b, f.channels);
    append32(b, f.rate);
    append32(b, f.rate * f.block_align);
    append16(b, f.block_align);
    append16(b, f.bits);
    return b;
}

Bytes sample_bytes(const std::vector<int16_t>& samples) {
    Bytes b;
    for (int16_t s : samples) append16(b, uint16_t(s));
    return b;
}

struct Chunk {
    std::string id;
    Bytes body;
    int64_t stated = -1;  // size written in the header; -1: the body's size
};

// A RIFF file of the chunks, each padded to an even length as writers do.
Bytes riff(const std::vector<Chunk>& chunks, const char* form = "WAVE") {
    Bytes out;
    append_id(out, "RIFF");
    append32(out, 0);  // the size, filled in below
    append_id(out, form);
    for (const Chunk& c : chunks) {
        append_id(out, c.id.c_str());
        append32(out, c.stated < 0 ? uint32_t(c.body.size()) : uint32_t(c.stated));
        out.insert(out.end(), c.body.begin(), c.body.end());
        if (c.body.size() & 1) out.push_back(0);
    }
    const uint32_t riff_size = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; i++) out[4 + i] = uint8_t(riff_size >> (8 * i));
    return out;
}

Chunk fmt_chunk(const Format& f = {}) { return {"fmt ", fmt_body(f)}; }
Chunk data_chunk() { return {"data", sample_bytes(SAMPLES)}; }
// A 3-byte chunk the reader does not use: its pad byte must be skipped too.
Chunk odd_list_chunk() { return {"LIST", {'a', 'b', 'c'}}; }

Bytes valid_wav() { return riff({fmt_chunk(), data_chunk()}); }

// --- tests -------------------------------------------------------------------

TEST(WavDecode, ValidLayoutsGiveTheSamplesExactly) {
    Bytes fmt_18 = fmt_body({});
    append16(fmt_18, 0);  // the extension size a WAVEFORMATEX writer adds
    Bytes trailing_cut = valid_wav();
    const Bytes cut_chunk = {'L', 'I', 'S', 'T', 40, 0, 0, 0, 1};  // 40 bytes said, 1 there
    trailing_cut.insert(trailing_cut.end(), cut_chunk.begin(), cut_chunk.end());
    Bytes wrong_riff_size = valid_wav();
    wrong_riff_size[4] = 3;
    wrong_riff_size[5] = wrong_riff_size[6] = wrong_riff_size[7] = 0;
    Format slowest, fastest;
    slowest.rate = WAV_RATE_MIN;
    fastest.rate = WAV_RATE_MAX;

    struct Case {
        const char* layout;
        Bytes bytes;
        uint32_t rate;
    } cases[] = {
        {"plain", valid_wav(), 22050},
        {"odd chunk before data", riff({fmt_chunk(), odd_list_chunk(), data_chunk()}), 22050},
        {"odd chunk before fmt", riff({odd_list_chunk(), fmt_chunk(), data_chunk()}), 22050},
        {"data before fmt", riff({data_chunk(), fmt_chunk()}), 22050},
        {"18-byte fmt", riff({{"fmt ", fmt_18}, data_chunk()}), 22050},
        {"a cut chunk after data", trailing_cut, 22050},
        {"RIFF size understated", wrong_riff_size, 22050},
        {"slowest rate", riff({fmt_chunk(slowest), data_chunk()}), WAV_RATE_MIN},
        {"fastest rate", riff({fmt_chunk(fastest), data_chunk()}), WAV_RATE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        WavSound sound;
        bool ok = false;
        const std::string err =
            said_by([&] { ok = wav_decode(c.bytes.data(), c.bytes.size(), "test.wav", &sound); });
        ASSERT_TRUE(ok) << err;
        EXPECT_EQ(err, "");
        EXPECT_EQ(sound.sample_rate, c.rate);
        ASSERT_EQ(sound.sample_count, SAMPLES.size());
        EXPECT_EQ(std::vector<int16_t>(sound.samples, sound.samples + sound.sample_count), SAMPLES);
        wav_free(&sound);
        EXPECT_EQ(sound.samples, nullptr);
        EXPECT_EQ(sound.sample_count, 0u);
    }
}

TEST(WavDecode, DamagedOrUnplayableFilesAreRefused) {
    const Bytes good = valid_wav();
    Bytes not_riff = good;
    not_riff[3] = 'X';  // "RIFX", the big-endian variant
    Bytes fmt_renamed = good;
    fmt_renamed[14] = 'x';  // "fmx "
    Bytes data_renamed = good;
    data_renamed[39] = '4';  // "dat4"
    Format float32, extensible, stereo, bits8, bits24, frames4, rate0, rate_huge, too_slow,
        too_fast;
    float32.format = 3, float32.bits = 32, float32.block_align = 4;
    extensible.format = 0xFFFE;
    stereo.channels = 2, stereo.block_align = 4;
    bits8.bits = 8, bits8.block_align = 1;
    bits24.bits = 24, bits24.block_align = 3;
    frames4.block_align = 4;
    rate0.rate = 0;
    rate_huge.rate = 1000000;
    too_slow.rate = WAV_RATE_MIN - 1;
    too_fast.rate = WAV_RATE_MAX + 1;
    Bytes fmt_14 = fmt_body({});
    fmt_14.resize(14);  // the old WAVEFORMAT record, without bits per sample

    struct Case {
        const char* file;
        Bytes bytes;
        const char* message;  // part of the one line expected
    } cases[] = {
        {"empty.wav", {}, "no RIFF header"},
        {"not_riff.wav", not_riff, "no RIFF header"},
        {"not_wave.wav", riff({fmt_chunk(), data_chunk()}, "AVI "), "not WAVE"},
        {"riff_header_only.wav", Bytes(good.begin(), good.begin() + 12), "no fmt chunk"},
        {"cut_in_fmt.wav", Bytes(good.begin(), good.begin() + 30), "cut short"},
        {"no_fmt.wav", fmt_renamed, "no fmt chunk"},
        {"fmt_too_short.wav", riff({{"fmt ", fmt_14}, data_chunk()}), "too short"},
        {"float_format_3.wav", riff({fmt_chunk(float32), data_chunk()}), "format 3"},
        {"extensible_format.wav", riff({fmt_chunk(extensible), data_chunk()}), "format 65534"},
        {"stereo.wav", riff({fmt_chunk(stereo), data_chunk()}), "2 channels"},
        {"8_bit.wav", riff({fmt_chunk(bits8), data_chunk()}), "8-bit"},
        {"24_bit.wav", riff({fmt_chunk(bits24), data_chunk()}), "24-bit"},
        {"4_byte_frames.wav", riff({fmt_chunk(frames4), data_chunk()}), "4-byte sample frames"},
        {"rate_0.wav", riff({fmt_chunk(rate0), data_chunk()}), "0 Hz"},
        {"rate_1000000.wav", riff({fmt_chunk(rate_huge), data_chunk()}), "1000000 Hz"},
        {"rate_7999.wav", riff({fmt_chunk(too_slow), data_chunk()}), "7999 Hz"},
        {"rate_96001.wav", riff({fmt_chunk(too_fast), data_chunk()}), "96001 Hz"},
        {"data_past_end.wav", Bytes(good.begin(), good.end() - 3), "cut short"},
        {"odd_data_size.wav", riff({fmt_chunk(), {"data", {1, 2, 3, 4, 5, 6, 7}}}),
         "not a whole number of samples"},
        {"no_data.wav", data_renamed, "no data chunk"},
        {"zero_samples.wav", riff({fmt_chunk(), {"data", {}}}), "no samples"},
        {"data_size_ffffffff.wav", riff({fmt_chunk(), {"data", sample_bytes(SAMPLES), 0xFFFFFFFF}}),
         "cut short"},
        {"list_size_ffffffff.wav",
         riff({fmt_chunk(), {"LIST", {'a', 'b', 'c', 'd'}, 0xFFFFFFFF}, data_chunk()}),
         "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        save_regression("wav", c.file, c.bytes);
        // Filled with garbage first: a refusal must leave it zeroed.
        int16_t dummy = 7;
        WavSound sound = {&dummy, 99, 99};
        bool ok = true;
        const std::string err =
            said_by([&] { ok = wav_decode(c.bytes.data(), c.bytes.size(), c.file, &sound); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(sound.samples, nullptr);
        EXPECT_EQ(sound.sample_count, 0u);
        EXPECT_EQ(sound.sample_rate, 0u);
        EXPECT_EQ(line_count(err), 1) << err;
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST(WavDecode, NullDataIsRefusedAndFreeingNothingIsFine) {
    WavSound sound;
    const std::string err =
        said_by([&] { EXPECT_FALSE(wav_decode(nullptr, 0, "none.wav", &sound)); });
    EXPECT_EQ(line_count(err), 1) << err;
    EXPECT_EQ(sound.samples, nullptr);
    wav_free(&sound);
    wav_free(nullptr);
}

// The sounds the audio module asks for by name.
TEST(WavDecode, ShippedSoundsDecode) {
    const char* names[] = {
        "player_shot",
        "enemy_shot",
        "enemy_hit",
        "enemy_destroyed_small",
        "enemy_destroyed_medium",
        "enemy_destroyed_large",
        "player_hit",
        "player_destroyed",
        "diamond_picked",
        "bomb_blast",
        "heal",
        "magnet",
        "level_up",
        "upgrade_chosen",
        "button_press",
        "skins_open",
        "skins_close",
        "game_over",
    };
    for (const char* name : names) {
        const std::string file = std::string("sounds/") + name + ".wav";
        SCOPED_TRACE(file);
        const Bytes bytes = read_file(file);
        ASSERT_FALSE(bytes.empty()) << "missing or empty";
        WavSound sound;
        const std::string err = said_by(
            [&] { EXPECT_TRUE(wav_decode(bytes.data(), bytes.size(), file.c_str(), &sound)); });
        EXPECT_EQ(err, "");
        EXPECT_EQ(sound.sample_rate, 22050u);
        EXPECT_GT(sound.sample_count, 0u);
        wav_free(&sound);
    }
}

}  // namespace
