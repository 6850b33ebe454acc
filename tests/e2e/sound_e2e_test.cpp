// What a player hears, as OpenAL Soft's wave-writer back end records it.
//
// The game runs in this process with OpenAL pointed at the "wave" driver,
// which mixes in real time on its own thread and appends every mixed sample
// to a file. The frames are scripted as in the other end-to-end runs. At
// each change (a run starts, a shot, a pause) the test notes how far the
// file has grown; everything mixed before the change lies below that mark
// plus WRITE_SLACK, and whatever is mixed after it lies above the mark. The
// test then waits for the file to grow past the stretch it wants to hear
// and reads the samples there: the checks hold however late the mixer thread
// runs on a busy machine. OpenAL reads its configuration once per process,
// which is why this test is a program of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "audio/audio.h"
#include "audio/wav.h"
#include "e2e_util.h"
#include "engine/files.h"
#include "platform/input.h"
#include "presentation/save.h"

namespace {

constexpr int OUTPUT_RATE = 22050;         // frames per second the writer mixes
constexpr int OUTPUT_FRAME_BYTES = 2 * 2;  // stereo, 16 bits
constexpr int SILENT = 2;                  // peak sample of a silent stretch, at most
constexpr int LOUD = 300;                  // peak sample of an audible one, at least
// Mixed samples not yet in the file's size: the writer's stdio buffer and
// the mixing period under way (4 KiB each), with room to spare.
constexpr double WRITE_SLACK = 0.25;   // seconds of output
constexpr double WRITER_STALL = 10.0;  // seconds to wait for a stretch before giving up

std::string conf_dir;
std::string heard_path;

// Points OpenAL at the wave writer, once, before anything in the process opens it.
class WaveWriter : public ::testing::Environment {
public:
    void SetUp() override {
        char dir[] = "/tmp/sound_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        conf_dir = dir;
        heard_path = conf_dir + "/heard.wav";
        const std::string conf = conf_dir + "/alsoft.conf";
        FILE* f = fopen(conf.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Plain 16-bit stereo without dither, so silence is exactly zero.
        fprintf(f,
                "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n"
                "frequency = %d\ndither = false\n[wave]\nfile = %s\n",
                OUTPUT_RATE, heard_path.c_str());
        fclose(f);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    void TearDown() override {
        remove(heard_path.c_str());
        remove((conf_dir + "/alsoft.conf").c_str());
        rmdir(conf_dir.c_str());
    }
};
const ::testing::Environment* const wave_writer =
    ::testing::AddGlobalTestEnvironment(new WaveWriter);

long bytes_for(double seconds) { return long(seconds * OUTPUT_RATE) * OUTPUT_FRAME_BYTES; }

// How far the output file has grown.
long heard_so_far() {
    struct stat st;
    return stat(heard_path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

// Waits (in real time: the mixer keeps writing) until the file holds `bytes`.
bool heard_up_to(long bytes) {
    for (int waited = 0; heard_so_far() < bytes; waited++) {
        if (waited * 0.01 > WRITER_STALL) return false;
        usleep(10 * 1000);
    }
    return true;
}

// The stretch of output from WRITE_SLACK after the mark on: all of it mixed
// after the change the mark was taken at. Returns once the file holds it.
struct Stretch {
    long start, end;
};

Stretch stretch_after(long mark, double seconds) {
    const Stretch s = {mark + bytes_for(WRITE_SLACK), mark + bytes_for(WRITE_SLACK + seconds)};
    EXPECT_TRUE(heard_up_to(s.end)) << "the wave writer stopped writing";
    return s;
}

// The file's bytes and where its samples start (after the data chunk's header).
struct Heard {
    std::string bytes;
    long samples_at = -1;
    int bits = 0;
};

Heard read_heard() {
    Heard h;
    h.bytes = read_file(heard_path.c_str());
    const std::string& b = h.bytes;
    auto le32 = [&b](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
               uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
    };
    size_t at = 12;  // after "RIFF", size, "WAVE"
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = le32(at + 4);
        if (id == "fmt " && at + 8 + 16 <= b.size())
            h.bits = uint8_t(b[at + 8 + 14]) | uint8_t(b[at + 8 + 15]) << 8;
        if (id == "data") {
            h.samples_at = long(at + 8);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return h;
}

// The largest sample magnitude in the file's bytes [from, to), printed for review.
int peak_between(const Heard& h, long from, long to, const char* what);
int peak_of(const Heard& h, long from, long to) {
    from = std::max(from, h.samples_at);
    from += (from - h.samples_at) & 1;  // on a sample boundary
    to = std::min(to, long(h.bytes.size()));
    int peak = 0;
    for (long i = from; i + 1 < to; i += 2) {
        const int16_t s = int16_t(uint8_t(h.bytes[i]) | uint8_t(h.bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(int(s)));
    }
    return peak;
}

int peak_between(const Heard& h, long from, long to, const char* what) {
    const int peak = peak_of(h, from, to);
    printf("heard %s: %.2f s, peak %d\n", what,
           double(to - from) / (OUTPUT_RATE * OUTPUT_FRAME_BYTES), peak);
    return peak;
}

// Seconds the shipped sound lasts at normal pitch.
double sound_seconds(const char* name) {
    char path[96];
    format_into(path, sizeof path, "sounds/%s.wav", name);
    const std::string bytes = read_file(path);
    WavSound wav{};
    if (!wav_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path, &wav))
        return 1.0;
    const double seconds = double(wav.sample_count) / wav.sample_rate;
    wav_free(&wav);
    return seconds;
}

// Runs frames until one in which the turret fired (its reload starts over).
bool run_until_a_shot(int limit) {
    for (int i = 0; i < limit; i++) {
        const float before = game.fire_timer;
        harness_frames(1, E2E_DT);
        if (game.fire_timer > before) return true;
    }
    return false;
}

// Drives onto a bomb placed under the tank: its blast starts in this frame.
void blow_a_bomb() {
    Bomb* bomb = pool_new<Bomb>(&game.bomb_pool);
    ASSERT_NE(bomb, nullptr);
    bomb->position = game.player_pos;
    harness_frames(1, E2E_DT);
    ASSERT_EQ(game.bomb_pool.count, 0) << "the bomb did not blow";
}

// The effects alone: starts with the sound on and the music turned off (a
// saved settings file of config.txt's values but a music volume of 0), so
// silence is silence.
class SoundE2e : public GameE2e {
protected:
    void SetUp() override {
        harness_clear_saves();
        std::string settings(SETTINGS_FILE_SIZE, '\0');
        settings[1] = 70;  // the effects' volume
        FILE* f = fopen(harness_saved_file("settings").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(settings.data(), 1, settings.size(), f);
        fclose(f);
        engine_start_seed = 2026;
        ASSERT_TRUE(harness_start(&game_hooks));
        rng_seed(2026);
    }
};

TEST_F(SoundE2e, SilentInTheLobbyHeardInPlayHeldWhilePausedSilentWhenMuted) {
    ASSERT_TRUE(audio_active()) << "OpenAL did not open its wave writer";

    // The lobby before any input: the mixer runs and writes only silence.
    frames(10);
    const long lobby_mark = heard_so_far();
    ASSERT_TRUE(heard_up_to(lobby_mark + bytes_for(0.5)));
    Heard h = read_heard();
    ASSERT_GE(h.samples_at, 0) << "no data chunk in " << heard_path;
    ASSERT_EQ(h.bits, 16);
    EXPECT_LE(peak_between(h, 0, long(h.bytes.size()), "in the lobby"), SILENT);

    // A run starts with a click; listening for the shots starts once it is over.
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_FALSE(game.in_lobby);
    frames(1);
    const double click = sound_seconds("button_press") / (1.0 - AUDIO_PITCH_SPREAD);
    const Stretch click_heard = stretch_after(heard_so_far(), click);
    game.player_hp = 1e6f;  // no ram ends this run early
    ASSERT_TRUE(run_until_a_shot(60 * 30));
    const Stretch shots = {click_heard.end, stretch_after(heard_so_far(), 0.3).end};
    h = read_heard();
    EXPECT_GE(peak_between(h, shots.start, shots.end, "after the first shots"), LOUD)
        << "the first shots were not heard";

    // Paused during a bomb's blast, the longest sound: nothing sounds.
    ASSERT_NO_FATAL_FAILURE(blow_a_bomb());
    harness_press_key(GLFW_KEY_ESCAPE);
    ASSERT_TRUE(game.paused);
    frames(2);
    const Stretch paused = stretch_after(heard_so_far(), 0.6);
    h = read_heard();
    EXPECT_LE(peak_between(h, paused.start, paused.end, "while paused"), SILENT)
        << "sound while paused";
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_FALSE(game.paused);
    frames(1);

    // The engine's P freeze holds a blast too, and letting go lets it sound on.
    ASSERT_NO_FATAL_FAILURE(blow_a_bomb());
    harness_press_key(GLFW_KEY_P);
    frames(2);
    const Stretch frozen = stretch_after(heard_so_far(), 0.5);
    harness_press_key(GLFW_KEY_P);
    frames(1);
    const Stretch after = stretch_after(heard_so_far(), 0.3);
    h = read_heard();
    EXPECT_LE(peak_between(h, frozen.start, frozen.end, "during the P freeze"), SILENT)
        << "sound during the P freeze";
    EXPECT_GE(peak_between(h, after.start, after.end, "after the freeze"), LOUD)
        << "the held blast did not go on";

    // M mutes: the rest of the blasts and the next shots go on unheard, and
    // the choice is saved.
    harness_press_key(GLFW_KEY_M);
    EXPECT_EQ(saved_file("settings").substr(0, 1), std::string("\x01", 1));
    const long muted_mark = heard_so_far();
    ASSERT_TRUE(run_until_a_shot(10 * 30));
    const Stretch muted = {muted_mark + bytes_for(WRITE_SLACK),
                           stretch_after(heard_so_far(), 0.3).end};
    h = read_heard();
    EXPECT_LE(peak_between(h, muted.start, muted.end, "while muted"), SILENT)
        << "sound while muted";
    harness_press_key(GLFW_KEY_M);
    EXPECT_EQ(saved_file("settings").substr(0, 1), std::string("\x00", 1));
}

// Starts with no saved files: the sound on and the music at config.txt's volume.
class MusicE2e : public GameE2e {};

// A stretch of output long enough to hold a beat of either track wherever it starts.
constexpr double MUSIC_STRETCH = 1.2;

TEST_F(MusicE2e, PlaysInTheLobbyDuckedWhenFrozenGoesOnWhilePausedSilentWhenMuted) {
    ASSERT_TRUE(audio_active()) << "OpenAL did not open its wave writer";

    // The lobby's track fades in and plays on.
    frames(45);
    const Stretch lobby = stretch_after(heard_so_far(), MUSIC_STRETCH);
    Heard h = read_heard();
    const int full = peak_between(h, lobby.start, lobby.end, "the lobby's music");
    EXPECT_GE(full, LOUD) << "no music in the lobby";

    // The P freeze lowers it, and does not stop it.
    harness_press_key(GLFW_KEY_P);
    frames(30);
    const Stretch frozen = stretch_after(heard_so_far(), MUSIC_STRETCH);
    harness_press_key(GLFW_KEY_P);
    h = read_heard();
    const int ducked = peak_between(h, frozen.start, frozen.end, "the music, frozen");
    EXPECT_LT(ducked, full * 0.6) << "the music was not lowered";
    EXPECT_GE(ducked, LOUD) << "the music stopped";

    // A run's pause holds every effect; the music goes on under the menu.
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_FALSE(game.in_lobby);
    game.player_hp = 1e6f;
    frames(45);
    harness_press_key(GLFW_KEY_ESCAPE);
    ASSERT_TRUE(game.paused);
    frames(30);
    const Stretch paused = stretch_after(heard_so_far(), MUSIC_STRETCH);
    h = read_heard();
    EXPECT_GE(peak_between(h, paused.start, paused.end, "the music, paused"), LOUD)
        << "no music while paused";

    // M mutes the music with the effects.
    harness_press_key(GLFW_KEY_M);
    frames(2);
    const Stretch muted = stretch_after(heard_so_far(), 0.5);
    h = read_heard();
    EXPECT_LE(peak_between(h, muted.start, muted.end, "the music, muted"), SILENT)
        << "music while muted";
    harness_press_key(GLFW_KEY_M);
}

// Minimised or hidden, the game is silent at once, with no frame drawn after
// (a hidden page draws none); shown again, the music plays on.
TEST_F(MusicE2e, FallsSilentWhileNothingOfTheGameCanBeSeen) {
    ASSERT_TRUE(audio_active()) << "OpenAL did not open its wave writer";
    struct Away {
        const char* what;
        void (*set)(bool away);
    };
    const Away aways[] = {
        {"minimised", [](bool away) { input_on_iconify(platform_window, away); }},
        {"the tab hidden", [](bool away) { input_on_page_hidden(away); }},
    };
    frames(45);
    for (const Away& away : aways) {
        SCOPED_TRACE(away.what);
        away.set(true);
        const Stretch gone = stretch_after(heard_so_far(), MUSIC_STRETCH);
        Heard h = read_heard();
        EXPECT_LE(peak_between(h, gone.start, gone.end, "the music, away"), SILENT)
            << "music while nothing can be seen";
        away.set(false);
        frames(5);
        const Stretch back = stretch_after(heard_so_far(), MUSIC_STRETCH);
        h = read_heard();
        EXPECT_GE(peak_between(h, back.start, back.end, "the music, back"), LOUD)
            << "the music did not come back";
    }
}

}  // namespace
