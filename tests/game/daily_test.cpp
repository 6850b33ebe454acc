// The daily run's calendar and seed: dates and day numbers agree both
// ways, only real dates are read, and the seed of a day is fixed for good
// (every platform and every later build must give the same one).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/daily.h"

namespace {

TEST(Daily, DatesAndDaysAgree) {
    struct Case {
        const char* date;
        uint32_t day;
    } cases[] = {
        {"1970-01-02", 1},     {"2000-02-29", 11016}, {"2000-03-01", 11017},
        {"2026-12-17", 20804}, {"2100-03-01", 47541}, {"2149-06-06", DAILY_LAST_DAY},
    };
    for (const Case& c : cases) {
        uint32_t day = 0;
        EXPECT_TRUE(daily_date_parse(c.date, &day)) << c.date;
        EXPECT_EQ(day, c.day) << c.date;
        char text[DAILY_DATE_SIZE];
        daily_date_text(c.day, text);
        EXPECT_STREQ(text, c.date);
    }
    // Every day of the range goes there and back.
    for (uint32_t d = 1; d <= DAILY_LAST_DAY; d++) {
        char text[DAILY_DATE_SIZE];
        daily_date_text(d, text);
        uint32_t back = 0;
        ASSERT_TRUE(daily_date_parse(text, &back)) << text;
        ASSERT_EQ(back, d) << text;
    }
}

TEST(Daily, OnlyRealDatesInRangeAreRead) {
    const char* bad[] = {"",           "2026-12-1",  "2026-12-170", "2026/12/17", "2026-13-01",
                         "2026-00-10", "2026-02-29", "2100-02-29",  "2026-04-31", "1970-01-01",
                         "2149-06-07", "+026-12-17", "2026-12-17 ", "12-17-2026", "２026-12-17"};
    for (const char* text : bad) {
        uint32_t day = 7;
        EXPECT_FALSE(daily_date_parse(text, &day)) << text;
        EXPECT_EQ(day, 7u) << text;
    }
    EXPECT_FALSE(daily_date_parse(nullptr, nullptr));
}

TEST(Daily, DayOfTheClockIsTheUtcDay) {
    EXPECT_EQ(daily_day_of(1797465600), 20804u);  // 2026-12-17 00:00:00 UTC
    EXPECT_EQ(daily_day_of(20804 * 86400), 20804u);
    EXPECT_EQ(daily_day_of(20804 * 86400 + 86399), 20804u);
    EXPECT_EQ(daily_day_of(20804 * 86400 - 1), 20803u);
    EXPECT_EQ(daily_day_of(-1), 0u);
    EXPECT_EQ(daily_day_of(100), 0u);  // day 0 has no daily run
    EXPECT_EQ(daily_day_of(int64_t(DAILY_LAST_DAY + 1) * 86400), 0u);
}

TEST(Daily, SeedsAreFixedAndDiffer) {
    // The formula of docs/DAILY.md, pinned: changing it changes every
    // player's daily run and strands every stored one.
    EXPECT_EQ(daily_seed(20804), 2213626234u);
    std::set<uint32_t> seen;
    for (uint32_t d = 20000; d < 21000; d++) {
        EXPECT_NE(daily_seed(d), 0u);
        seen.insert(daily_seed(d));
    }
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
