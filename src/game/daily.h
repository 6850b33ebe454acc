// daily.h: the daily run. Every player who starts a daily run on the same
// UTC day gets the same seed, and so the same waves, on every platform
// (docs/DAILY.md gives the formula). A day is counted from 1970-01-01 UTC,
// which is day 0; days 1 to DAILY_LAST_DAY (2149-06-06) can be named in a
// replay's header.
//
// Pure arithmetic: nothing here reads a clock. The caller hands in the
// seconds since the epoch it read.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t DAILY_LAST_DAY = 65535;
constexpr size_t DAILY_DATE_SIZE = 11;  // "YYYY-MM-DD" and its NUL

// The UTC day holding `unix_seconds` (floor division: a second before the
// epoch is day -1). Days outside 1..DAILY_LAST_DAY give 0, no daily run.
uint32_t daily_day_of(int64_t unix_seconds);

// The seed of day `day`'s run: never 0.
uint32_t daily_seed(uint32_t day);

// "YYYY-MM-DD" of a day, proleptic Gregorian.
void daily_date_text(uint32_t day, char out[DAILY_DATE_SIZE]);

// Reads exactly "YYYY-MM-DD" (a real date, within 1..DAILY_LAST_DAY);
// false for anything else, leaving *day alone.
bool daily_date_parse(const char* text, uint32_t* day);
