// daily.cpp: day numbers, dates and the daily seed.
#include "game/daily.h"

namespace {

// Days from 1970-01-01 to year-month-day, and back (the civil calendar's
// 400-year cycle, starting each year in March so leap days fall last).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // Counting Jan and Feb with the year before is what lets one day-of-year formula serve all
    // twelve months.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years, so year -1 falls in
    // era -1 and not era 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // (153 * mp + 2) / 5 is the days before March-based month mp: April (mp 1) gives 31 and
    // January (mp 10) gives 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
    z += 719468;
    // The same round-down trick for negative day counts, using the 146097 days of a 400-year era.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The subtractions remove the leap days so plain division by 365 gives the year of the era:
    // doe 1460, year 3's leap day, gives 1459 / 365, which is 3.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The inverse of the day-of-year formula: March-based month 0 to 11.
    const int64_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

}  // namespace

uint32_t daily_day_of(int64_t unix_seconds) {
    // Exactly one day before the epoch: -86400 gives -(172799 / 86400), which is -1.
    const int64_t day =
        unix_seconds >= 0 ? unix_seconds / 86400 : -((-unix_seconds + 86399) / 86400);
    return day >= 1 && day <= DAILY_LAST_DAY ? uint32_t(day) : 0;
}

uint32_t daily_seed(uint32_t day) {
    // SplitMix64's finaliser over the day and a fixed salt ("TORVANE" in
    // ASCII); the low 32 bits, with 0 (which the generator cannot use)
    // moved to 1.
    uint64_t z = 0x544F5256414E45ull + uint64_t(day) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const uint32_t seed = uint32_t(z);
    return seed != 0 ? seed : 1;
}

void daily_date_text(uint32_t day, char out[DAILY_DATE_SIZE]) {
    int64_t y, m, d;
    // Day 1 traces to era 4, yoe 369, doy 307, mp 10, giving 1970-01-02.
    civil_from_days(day, &y, &m, &d);
    // The year keeps only its last four digits.
    const int digits[8] = {int(y / 1000 % 10), int(y / 100 % 10), int(y / 10 % 10), int(y % 10),
                           int(m / 10),        int(m % 10),       int(d / 10),      int(d % 10)};
    const char* at = "0000-00-00";
    // Each '0' in the template takes the next digit in order; dashes are copied.
    for (int i = 0, k = 0; i < 10; i++) out[i] = at[i] == '-' ? '-' : char('0' + digits[k++]);
    out[10] = '\0';
}

bool daily_date_parse(const char* text, uint32_t* day) {
    if (!text) return false;
    int64_t field[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    const char* p = text;
    for (int f = 0; f < 3; f++) {
        for (int i = 0; i < widths[f]; i++, p++) {
            if (*p < '0' || *p > '9') return false;
            field[f] = field[f] * 10 + (*p - '0');
        }
        // A dash is required only after the year and the month; short-circuit means p moves only
        // then.
        if (f < 2 && *p++ != '-') return false;
    }
    // Anything after the day, even one character, rejects the text.
    if (*p != '\0') return false;
    const int64_t y = field[0], m = field[1], d = field[2];
    if (m < 1 || m > 12 || d < 1) return false;
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int month_days[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > month_days[m - 1]) return false;
    const int64_t n = days_from_civil(y, m, d);
    // This also rejects 1970-01-01 itself, which is day 0.
    if (n < 1 || n > DAILY_LAST_DAY) return false;
    *day = uint32_t(n);
    return true;
}
