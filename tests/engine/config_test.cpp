// Configuration registry and "config.txt" grammar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/config.h"
#include "engine/types.h"
#include "said.h"

namespace {

// A small registry resembling the engine's "main" section plus a game section.
struct Vars {
    uint8_t fps_enabled;
    Rgb fps_color;
    float speed;       // "game" section
    float main_speed;  // "speed" also exists in "main"
    int16_t small;
    int32_t big;
    uint8_t tiny;
    char name[128];
    float pair[2];
    float triple[3];
    uint8_t rgba[4];
    float list[4];
    float list_count;
    uint8_t bytes[3];
    uint8_t byte_count;
    float untyped;
};
Vars v;

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        config_clear();
        memset(&v, 0, sizeof v);
        config_begin_section("main");
        config_register_typed("fps_enabled_in_release", &v.fps_enabled, CONFIG_BOOL);
        config_register_typed("fps_color", &v.fps_color, 0, CONFIG2_RGB);
        config_register_typed("speed", &v.main_speed, CONFIG_FLOAT);
        config_end_section();
        config_begin_section("game");
        config_register_typed("speed", &v.speed, CONFIG_FLOAT);
        config_register_typed("small", &v.small, CONFIG_INT16);
        config_register_typed("big", &v.big, CONFIG_INT32);
        config_register_typed("tiny", &v.tiny, CONFIG_INT8);
        config_register_typed("name", v.name, CONFIG_STRING);
        config_register_typed("pair", v.pair, CONFIG_VEC2);
        config_register_typed("triple", v.triple, CONFIG_VEC3);
        config_register_typed("rgba", v.rgba, 0, CONFIG2_RGBA);
        config_register_float_array("list", v.list, 4, &v.list_count);
        config_register_byte_array("bytes", v.bytes, 3, &v.byte_count);
        config_register("untyped", &v.untyped);
        config_end_section();
    }
    void TearDown() override { config_clear(); }
};

TEST_F(ConfigTest, SectionRules) {
    // Before any header every entry is searched: the first "speed" is main's.
    config_parse("speed=1\n[game]\nspeed=2\n\nspeed=3\n[main]\nspeed=4\n");
    EXPECT_FLOAT_EQ(v.main_speed, 4.0f);  // 1, then 3 (after the blank line), then 4
    EXPECT_FLOAT_EQ(v.speed, 2.0f);
}

TEST_F(ConfigTest, KeyOnlyInHeaderSectionFoundAfterBlankLine) {
    config_parse("[game]\n\nsmall=7\n");
    EXPECT_EQ(v.small, 7);
}

TEST_F(ConfigTest, BoolNeedsExactlyTrue) {
    struct Case {
        const char* text;
        uint8_t expected;
    } cases[] = {
        {"[main]\nfps_enabled_in_release=true\n", 1},
        {"[main]\nfps_enabled_in_release=TRUE\n", 0},
        {"[main]\nfps_enabled_in_release=true # on\n", 0},  // value ends in a blank
        {"[main]\nfps_enabled_in_release = true\n", 1},
        {"[main]\nfps_enabled_in_release=true  \n", 1},  // trailing blanks are trimmed
        {"[main]\nfps_enabled_in_release=true\r\n", 1},  // CR dropped
    };
    for (const Case& c : cases) {
        v.fps_enabled = 9;
        config_parse(c.text);
        EXPECT_EQ(v.fps_enabled, c.expected) << c.text;
    }
}

TEST_F(ConfigTest, HeaderDropsLastCharacterWhateverItIs) {
    config_parse("[main] # comment\n");
    EXPECT_STREQ(config_registry.current_section, "main]");
    config_parse("[main]\n");
    EXPECT_STREQ(config_registry.current_section, "main");
    // A lone '[' names nothing and leaves the section alone.
    config_parse("[\n");
    EXPECT_STREQ(config_registry.current_section, "main");
}

TEST_F(ConfigTest, ListsAndFixedTuples) {
    v.fps_color = {1, 2, 3};
    config_parse("[main]\nfps_color=255,0\n");
    EXPECT_EQ(v.fps_color.r, 255);
    EXPECT_EQ(v.fps_color.g, 0);
    EXPECT_EQ(v.fps_color.b, 3);  // missing element keeps the old value

    config_parse("[main]\nfps_color=10,20,30,40\n[game]\nrgba=1,,2, 3 ,4,5\n");
    EXPECT_EQ(v.fps_color.b, 30);
    EXPECT_EQ(v.rgba[0], 1);
    EXPECT_EQ(v.rgba[1], 2);  // empty piece skipped
    EXPECT_EQ(v.rgba[2], 3);
    EXPECT_EQ(v.rgba[3], 4);

    config_parse("[game]\nlist=1, 2.5 ,3\npair=0.5\ntriple=1,2,3,4\n");
    EXPECT_FLOAT_EQ(v.list[0], 1.0f);
    EXPECT_FLOAT_EQ(v.list[1], 2.5f);
    EXPECT_FLOAT_EQ(v.list[2], 3.0f);
    EXPECT_FLOAT_EQ(v.list_count, 3.0f);
    EXPECT_FLOAT_EQ(v.pair[0], 0.5f);
    EXPECT_FLOAT_EQ(v.triple[2], 3.0f);
}

TEST_F(ConfigTest, ArraysStopAtTheirCapacity) {
    // More elements than the target holds: the rest are dropped, never written
    // past the end.
    config_parse("[game]\nbytes=1,2,3,4,5,6\nlist=1,2,3,4,5,6,7\n");
    EXPECT_EQ(v.byte_count, 3);
    EXPECT_EQ(v.bytes[2], 3);
    EXPECT_FLOAT_EQ(v.list[3], 4.0f);
    EXPECT_FLOAT_EQ(v.list_count, 4.0f);
}

TEST_F(ConfigTest, NumericConversions) {
    config_parse(
        "[game]\nsmall=70000\nbig=-12abc\ntiny=300\nspeed=abc\nname=  hello world  # x\n"
        "untyped=5\n");
    EXPECT_EQ(v.small, int16_t(70000 & 0xFFFF));
    EXPECT_EQ(v.big, -12);
    EXPECT_EQ(v.tiny, 300 & 0xFF);
    EXPECT_FLOAT_EQ(v.speed, 0.0f);
    EXPECT_STREQ(v.name, "hello world  ");  // blanks inside and before the comment stay
    EXPECT_FLOAT_EQ(v.untyped, 0.0f);       // no type bit: nothing stored
}

TEST_F(ConfigTest, LineShapes) {
    // Blanks inside a key are dropped; comments; no '='; no final line feed;
    // leading blanks; an over-long line is cut, not overrun.
    std::string longline = "[game]\nname=" + std::string(300, 'x') + "\n";
    config_parse(longline.c_str());
    EXPECT_EQ(strlen(v.name), 127u - 5u);  // the line holds 127 characters, "name=" included

    config_parse("[main]\n  fps _color = 9,8,7\n# speed=5\nspeed\n[game]\n\tsmall=3");
    EXPECT_EQ(v.fps_color.r, 9);
    EXPECT_EQ(v.fps_color.b, 7);
    EXPECT_FLOAT_EQ(v.main_speed, 0.0f);
    EXPECT_EQ(v.small, 3);
}

int hook_calls;
void count_hook() { hook_calls++; }
void other_hook() { hook_calls += 100; }

TEST_F(ConfigTest, HooksRunInOrderAndRemove) {
    hook_calls = 0;
    config_add_hook(count_hook);
    config_add_hook(count_hook);
    config_add_hook(other_hook);
    config_remove_hook([] {});  // not registered: nothing changes
    config_run_hooks();
    EXPECT_EQ(hook_calls, 102);
    config_remove_hook(count_hook);
    EXPECT_EQ(config_registry.hook_count, 2);
    EXPECT_EQ(config_registry.post_load_hooks[0], other_hook);  // the last moved into the gap
}

TEST_F(ConfigTest, FullTablesRefuseInsteadOfOverrunning) {
    config_clear();
    static float sink;
    for (int i = 0; i < CONFIG_MAX_VARS; i++) ASSERT_NE(config_register("k", &sink), nullptr);
    EXPECT_EQ(config_register("k", &sink), nullptr);
    EXPECT_EQ(config_registry.count, CONFIG_MAX_VARS);
    for (int i = 0; i < CONFIG_MAX_HOOKS + 3; i++) config_add_hook(count_hook);
    EXPECT_EQ(config_registry.hook_count, CONFIG_MAX_HOOKS);
}

TEST_F(ConfigTest, MissingFileKeepsValuesAndRunsHooks) {
    char dir[] = "/tmp/config_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    v.speed = 42.0f;
    hook_calls = 0;
    config_add_hook(count_hook);
    said_start();
    config_load();
    std::string err = said_text();
    EXPECT_EQ(chdir(cwd), 0);
    rmdir(dir);
    EXPECT_FLOAT_EQ(v.speed, 42.0f);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_NE(err.find("config.txt"), std::string::npos);
}

// The loader's messages: "config: <file>:<line>: ..." lines on stderr.
std::string parse_and_capture(const std::string& bytes, const char* file = "test.txt") {
    said_start();
    config_parse_bytes(bytes.data(), bytes.size(), file);
    return said_text();
}

int line_count(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

// Every kind of damage is reported once, naming the file and the line; the
// value handling stays what the grammar says (a junk number keeps its leading
// number, no number at all leaves the variable alone, a rejected file changes
// nothing).
TEST_F(ConfigTest, ReportsEachProblemOnceWithFileAndLine) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string text;
        const char* where;     // "file:line:" expected in the message; null: no message at all
        const char* fragment;  // expected in the message
        float speed_after;     // [game] speed starts at 7
    } cases[] = {
        {"clean text", "[game]\nspeed=4\n# note\n\n[main]\nfps_color=1,2,3\n", nullptr, "", 4},
        {"unknown key", "[game]\nspeed=4\nsped=5\n", "test.txt:3:", "unknown key \"sped\"", 4},
        {"unknown section", "[gmae]\nspeed=4\nsmall=2\n", "test.txt:1:", "[gmae]", 7},
        {"junk after a number", "[game]\nspeed=2.5x\n", "test.txt:2:", "read as 2.5", 2.5f},
        {"no number", "[game]\nspeed=fast\n", "test.txt:2:", "left as it was", 7},
        {"empty number", "[game]\nspeed=\n", "test.txt:2:", "not a number", 7},
        {"junk list element", "[main]\nfps_color=1,x,3\n", "test.txt:2:", "element 2", 7},
        {"integer too wide", "[game]\nsmall=70000\n", "test.txt:2:", "16 bits", 7},
        {"colour past 255", "[main]\nfps_color=1,2,300\n", "test.txt:2:", "300", 7},
        {"not a boolean", "[main]\nfps_enabled_in_release=yes\n", "test.txt:2:", "true nor false",
         7},
        {"no '='", "[game]\nspeed 4\n", "test.txt:2:", "neither key=value", 7},
        {"doubled '='", "[game]\nspeed==5\n", "test.txt:2:", "more than one '='", 5},
        {"two values", "[game]\nspeed=4=6\n", "test.txt:2:", "\"6\", is used", 6},
        {"cut line", "[game]\nname=" + std::string(200, 'x') + "\nspeed=4\n",
         "test.txt:2:", "longer than 127", 4},
        {"cut comment", "#" + std::string(200, '-') + "\n[game]\nspeed=4\n", nullptr, "", 4},
        {"blank line moves a key", "[game]\nsmall=1\n\nspeed=4\n",
         "test.txt:4:", "blank line, which ended section [game]", 7},
        {"blank line, key only in that section", "[game]\n\nsmall=1\n", nullptr, "", 7},
        {"NUL byte", "[game]\nspeed=4\n\0\n"s, "test.txt:3:", "NUL", 7},
        {"UTF-16 LE", "\xFF\xFE[\0g\0]\0\n\0"s, "test.txt:", "UTF-16", 7},
        {"UTF-16 BE", "\xFE\xFF\0[\0g\0]\0\n"s, "test.txt:", "UTF-16", 7},
        {"UTF-16 without a mark", "[\0g\0a\0m\0e\0]\0\n\0s\0p\0e\0e\0d\0=\0\x34\0"s,
         "test.txt:1:", "NUL", 7},
        {"UTF-8 mark", "\xEF\xBB\xBF[game]\nspeed=4\n", nullptr, "", 4},
        {"empty file", "", "test.txt:", "empty", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config_registry.in_section = false;
        v.speed = 7;
        std::string err = parse_and_capture(c.text);
        EXPECT_FLOAT_EQ(v.speed, c.speed_after);
        if (!c.where) {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_EQ(line_count(err), 1) << err;
        EXPECT_NE(err.find(std::string("config: ") + c.where), std::string::npos) << err;
        EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
    }
    // The blank line sent the key to the first "speed", main's.
    EXPECT_FLOAT_EQ(v.main_speed, 4.0f);
}

// Random bytes produce messages, never more than the cap plus a summary.
TEST_F(ConfigTest, DamagedTextIsReportedWithinTheCap) {
    std::mt19937 gen(7);
    for (int round = 0; round < 20; round++) {
        std::string bytes(4000, ' ');
        for (char& b : bytes) b = char(1 + gen() % 255);  // no NUL: parsed line by line
        std::string err = parse_and_capture(bytes, "random.txt");
        EXPECT_GT(line_count(err), 0);
        EXPECT_LE(line_count(err), CONFIG_MAX_REPORTS + 1);
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind("config: random.txt:", 0), 0u) << line;
    }
}

// config_load hands the file's size to the parser, so a NUL inside the file
// rejects it instead of silently ending the text there.
TEST_F(ConfigTest, LoadSeesANulInTheFile) {
    char dir[] = "/tmp/config_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    const char bytes[] = "[game]\nspeed=3\n\0[game]\nsmall=5\n";
    FILE* f = fopen("config.txt", "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes, 1, sizeof bytes - 1, f);
    fclose(f);
    v.speed = 42.0f;
    said_start();
    config_load();
    std::string err = said_text();
    remove("config.txt");
    EXPECT_EQ(chdir(cwd), 0);
    rmdir(dir);
    EXPECT_FLOAT_EQ(v.speed, 42.0f);
    EXPECT_EQ(v.small, 0);
    EXPECT_NE(err.find("config.txt:3:"), std::string::npos) << err;
}

// An array registered through the plain path, with its capacity, stores and
// counts exactly as one registered through the helper; without a capacity
// its value is refused with a message and nothing is written.
TEST_F(ConfigTest, PlainArrayRegistrationStoresLikeTheHelper) {
    struct Arrays {
        float floats[4];
        float float_count;
        uint8_t bytes[3];
        uint8_t byte_count;
        uint8_t guard[8];
    };
    static Arrays plain, helper, uncounted;
    memset(&plain, 0, sizeof plain);
    memset(&helper, 0, sizeof helper);
    memset(&uncounted, 0xEE, sizeof uncounted);
    config_begin_section("arrays");
    ConfigVar* pf = config_register("plain_floats", plain.floats, 4);
    ASSERT_NE(pf, nullptr);
    pf->type_flags2 = CONFIG2_FLOAT_ARRAY;
    pf->count_target = &plain.float_count;
    ConfigVar* pb = config_register_typed("plain_bytes", plain.bytes, 0, CONFIG2_BYTE_ARRAY, 3);
    ASSERT_NE(pb, nullptr);
    pb->count_target = &plain.byte_count;
    config_register_float_array("helper_floats", helper.floats, 4, &helper.float_count);
    config_register_byte_array("helper_bytes", helper.bytes, 3, &helper.byte_count);
    ConfigVar* nf = config_register("no_capacity", uncounted.floats);
    nf->type_flags2 = CONFIG2_FLOAT_ARRAY;
    nf->count_target = &uncounted.float_count;
    config_end_section();

    std::string err = parse_and_capture(
        "[arrays]\nplain_floats=1,2.5,3\nhelper_floats=1,2.5,3\n"
        "plain_bytes=9,8,7,6\nhelper_bytes=9,8,7,6\nno_capacity=1,2,3\n");
    EXPECT_FLOAT_EQ(plain.floats[1], 2.5f);
    EXPECT_FLOAT_EQ(plain.float_count, 3.0f);
    EXPECT_EQ(plain.bytes[2], 7);
    EXPECT_EQ(plain.byte_count, 3);
    EXPECT_EQ(memcmp(&plain, &helper, sizeof plain), 0);
    // The refused array: untouched, its count too.
    for (size_t i = 0; i < sizeof uncounted; i++)
        EXPECT_EQ(reinterpret_cast<uint8_t*>(&uncounted)[i], 0xEE) << i;
    EXPECT_NE(err.find("test.txt:6: no_capacity"), std::string::npos) << err;
    EXPECT_NE(err.find("capacity"), std::string::npos) << err;
}

}  // namespace
