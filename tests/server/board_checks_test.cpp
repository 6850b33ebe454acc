// The board's request checks (server/board.h) without a server: what each
// accepts and refuses, with which status, in one line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/command_line.h"
#include "game/daily.h"
#include "game/replay.h"
#include "game/run.h"
#include "server/board.h"
#include "board_server.h"

namespace {

void expect_one_line(const BoardRefusal& r) {
    EXPECT_NE(r.error[0], '\0');
    EXPECT_EQ(strchr(r.error, '\n'), nullptr) << r.error;
}

TEST(BoardChecks, NamesAndKeys) {
    struct Case {
        std::string text;
        bool name_ok;
    };
    const Case names[] = {
        {"ace", true},
        {"A", true},
        {"sixteen chars ok", true},
        {"seventeen chars!!", false},
        {"", false},
        {" lead", false},
        {"trail ", false},
        {"in side", true},
        {std::string("nul\0x", 5), false},
        {"tab\there", false},
        {"\xc3\xa9t\xc3\xa9", false},  // not ASCII
        {"~!@#$%^&*()", true},
    };
    for (const Case& c : names) {
        BoardRefusal r{};
        SCOPED_TRACE(board_log_text(c.text.data(), c.text.size()));
        EXPECT_EQ(board_check_name(c.text.data(), c.text.size(), &r), c.name_ok);
        if (!c.name_ok) {
            EXPECT_EQ(r.status, 400);
            expect_one_line(r);
        }
    }
    BoardRefusal r{};
    EXPECT_FALSE(board_check_name(nullptr, 0, &r));

    const std::string good(32, 'k');
    const Case keys[] = {
        {good, true},
        {std::string(128, '-'), true},
        {"aZ09_-" + std::string(26, 'x'), true},
        {std::string(31, 'k'), false},
        {std::string(129, 'k'), false},
        {"", false},
        {good + "=", false},
        {std::string(31, 'k') + " ", false},
    };
    for (const Case& c : keys) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(board_check_key(c.text.data(), c.text.size(), &r), c.name_ok);
        if (!c.name_ok) {
            EXPECT_EQ(r.status, 401);
            expect_one_line(r);
        }
    }
}

TEST(BoardChecks, LimitsBoardsAndIds) {
    BoardRefusal r{};
    uint32_t limit = 0;
    EXPECT_TRUE(board_parse_limit(nullptr, 0, &limit, &r));
    EXPECT_EQ(limit, BOARD_LIMIT_DEFAULT);
    const std::pair<const char*, uint32_t> limits[] = {
        {"1", 1}, {"100", 100}, {"007", 7}, {"0", 0},  {"101", 0},
        {"", 0},  {"-1", 0},    {"1e2", 0}, {" 5", 0}, {"99999999999999999999", 0},
    };
    for (const auto& [text, want] : limits) {
        SCOPED_TRACE(text);
        limit = 0;
        EXPECT_EQ(board_parse_limit(text, strlen(text), &limit, &r), want != 0);
        if (want) {
            EXPECT_EQ(limit, want);
        } else {
            EXPECT_EQ(r.status, 400);
            expect_one_line(r);
        }
    }

    uint32_t day = 99;
    EXPECT_TRUE(board_parse_board("all-time", 8, &day, &r));
    EXPECT_EQ(day, 0u);
    uint32_t want = 0;
    ASSERT_TRUE(daily_date_parse("2026-12-17", &want));
    EXPECT_TRUE(board_parse_board("daily/2026-12-17", 16, &day, &r));
    EXPECT_EQ(day, want);
    EXPECT_EQ(board_name(day), "daily/2026-12-17");
    EXPECT_EQ(board_name(0), "all-time");
    for (const char* bad : {"all", "all-time/", "daily/", "daily/2026-13-01", "daily/2026-02-30",
                            "daily/1970-01-01", "daily/2026-12-17x", "weekly/2026-12-17"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(board_parse_board(bad, strlen(bad), &day, &r));
        EXPECT_EQ(r.status, 404);
        expect_one_line(r);
    }

    int64_t id = 0;
    EXPECT_TRUE(board_parse_run_id("42", 2, &id, &r));
    EXPECT_EQ(id, 42);
    for (const char* bad : {"0", "", "-3", "x", "12a", "9999999999999999999", "1 "}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(board_parse_run_id(bad, strlen(bad), &id, &r));
        EXPECT_EQ(r.status, 404);
    }
}

TEST(BoardChecks, PrintedTextHidesPasswordsAndControlBytes) {
    EXPECT_EQ(board_address_shown("postgresql://board:s3cret@db.example:5432/board"),
              "postgresql://board:***@db.example:5432/board");
    EXPECT_EQ(board_address_shown("postgres://u:p@ss@h/d?sslmode=require"),
              "postgres://u:***@h/d?sslmode=require");
    EXPECT_EQ(board_address_shown("postgresql://h/d?user=u&password=pw&x=1"),
              "postgresql://h/d?user=u&password=***&x=1");
    EXPECT_EQ(board_address_shown("sqlite:/var/lib/board.db"), "sqlite:/var/lib/board.db");
    EXPECT_EQ(board_log_text("a\x1b[2Jb\\", 7), "a\\x1b[2Jb\\x5c");
    EXPECT_EQ(board_log_text("abcdef", 6, 3), "abc...");
}

TEST(BoardChecks, RateLimitsRefillPerAddressAndKind) {
    board_rate_reset();
    board_rate_configure(2, 60);  // posts: a burst of 2, one back every 30 s
    uint32_t wait = 0;
    EXPECT_TRUE(board_rate_take("10.0.0.1", BoardRateKind::post, 100.0, &wait));
    EXPECT_TRUE(board_rate_take("10.0.0.1", BoardRateKind::post, 100.0, &wait));
    EXPECT_FALSE(board_rate_take("10.0.0.1", BoardRateKind::post, 100.0, &wait));
    EXPECT_EQ(wait, 30u);
    // Reads and other addresses have budgets of their own.
    EXPECT_TRUE(board_rate_take("10.0.0.1", BoardRateKind::read, 100.0, &wait));
    EXPECT_TRUE(board_rate_take("10.0.0.2", BoardRateKind::post, 100.0, &wait));
    EXPECT_FALSE(board_rate_take("10.0.0.1", BoardRateKind::post, 129.0, &wait));
    EXPECT_TRUE(board_rate_take("10.0.0.1", BoardRateKind::post, 130.5, &wait));

    // More addresses than the table holds: it never grows, and a newcomer
    // still gets a full bucket.
    for (uint32_t i = 0; i < 3 * BOARD_RATE_SLOTS; i++) {
        const std::string a = "192.168." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        EXPECT_TRUE(board_rate_take(a.c_str(), BoardRateKind::post, 200.0 + i, &wait)) << a;
    }
    board_rate_configure(0, 0);  // no limits
    for (int i = 0; i < 100; i++)
        EXPECT_TRUE(board_rate_take("10.0.0.1", BoardRateKind::post, 100.0, &wait));
    board_rate_reset();
}

TEST(BoardChecks, SixtyFourHexDigitsOfSha256) {
    char hex[BOARD_HASH_TEXT_SIZE];
    board_sha256_hex("abc", 3, hex);
    EXPECT_STREQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A readable run of this build longer than the board plays: four hours and
// a little of 0.1 s steps, all alike (a few bytes of updates and a digest a
// second).
std::vector<uint8_t> overlong_run() {
    ReplayHeader h{};
    h.format = REPLAY_FORMAT;
    snprintf(h.game_version, sizeof h.game_version, "%s", program_version());
    h.tunables_hash = run_tunables_hash();
    h.start.seed = 1;
    h.start.screen = {540.0f, 960.0f};
    h.end = RunEnd::died;
    h.tally.level = 1;
    std::vector<ReplayUpdate> updates(size_t(BOARD_GAME_TIME_MAX * 10) + 20);
    std::vector<ReplayMark> marks;
    ReplayClock clock;
    for (uint32_t i = 0; i < updates.size(); i++) {
        updates[i].input.screen = h.start.screen;
        updates[i].dt = 0.1f;
        if (clock.tick(0.1f) || i + 1 == updates.size()) marks.push_back({i, 0});
    }
    h.game_time = clock.time;
    std::vector<uint8_t> bytes;
    replay_write(h, updates, marks, &bytes);
    return bytes;
}

// The replay's checks, on a real run recorded with this build's tunables.
TEST(BoardChecks, ReplaysRefusedBeforeTheyPlay) {
    const ScriptedRun run = board_record(7, 300);
    ASSERT_FALSE(run.bytes.empty());
    const BoardBuild build{program_version(), run_tunables_hash()};
    const int64_t now = 1797465600;  // 2026-12-17 00:00 UTC
    const uint32_t today = daily_day_of(now);
    const ScriptedRun tomorrow = board_record(7, 300, uint16_t(today + 1));
    const ScriptedRun later = board_record(7, 300, uint16_t(today + 2));

    auto with = [&](std::vector<uint8_t> bytes, size_t at, const char* text) {
        memcpy(bytes.data() + at, text, strlen(text));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int status;  // 0: accepted
        const char* says;
    };
    std::vector<uint8_t> longer = run.bytes;
    longer.push_back(0);
    const Case cases[] = {
        {"the run", run.bytes, 0, ""},
        {"tomorrow's daily run", tomorrow.bytes, 0, ""},
        {"empty", {}, 400, "empty"},
        {"not a replay", {'h', 'i'}, 400, "not a replay"},
        {"a byte too many", longer, 400, "more than"},
        {"too large", std::vector<uint8_t>(BOARD_BODY_MAX + 1, 0), 413, "at most"},
        {"longer than the board plays", overlong_run(), 413, "longer than"},
        {"another version", with(run.bytes, 8, "0.9.9"), 422, "version 0.9.9"},
        {"other tunables", with(run.bytes, 24, "\x01\x02"), 422, "settings"},
        {"the day after tomorrow", later.bytes, 422, "still to come"},
        {"a daily run's seed not its day's", with(tomorrow.bytes, 32, "\x01"), 400, "seed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplayHeader header{};
        BoardRefusal r{};
        const bool ok = board_check_replay(c.bytes.data(), c.bytes.size(), build, now, &header, &r);
        EXPECT_EQ(ok, c.status == 0) << r.error;
        if (c.status == 0) continue;
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(std::string(r.error).find(c.says), std::string::npos) << r.error;
        expect_one_line(r);
    }
}

}  // namespace
