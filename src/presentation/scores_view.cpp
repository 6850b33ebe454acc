// scores_view.cpp: the scores screen, the lobby's daily line and the
// game-over screen's line about the best score.
#include <cinttypes>
#include <cstring>

#include "engine/files.h"
#include "game/daily.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/menus.h"
#include "presentation/online.h"
#include "presentation/scores.h"
#include "presentation/sounds.h"
#include "render/label.h"

namespace {

void set_text(const Layout* layout, const char* name, const char* text) {
    label_set_text(layout_find_label(layout, name), text);
}

// 12345678 as "12 345 678": long scores read at a glance.
void grouped(uint64_t v, char* out, uint16_t size) {
    // For "12345678" (n = 8), a space goes before i = 2 (six digits remain) and i = 5 (three
    // remain), giving "12 345 678". The o + 2 < size test leaves room for a space, a digit and the
    // terminator, so a short buffer cuts the text instead of overflowing.
    char digits[24];
    format_into(digits, sizeof digits, "%" PRIu64, v);
    const int n = int(strlen(digits));
    int o = 0;
    for (int i = 0; i < n && o + 2 < size; i++) {
        if (i > 0 && (n - i) % 3 == 0) out[o++] = ' ';
        out[o++] = digits[i];
    }
    out[o] = '\0';
}

const char* ordinal_suffix(uint32_t n) {
    // 11-13, and likewise 111-113, take "th". Otherwise the last digit decides: 1st, 22nd, 103rd.
    if (n % 100 >= 11 && n % 100 <= 13) return "th";
    switch (n % 10) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

// How many rows the screen shows at once: its script's "row_<n>" buttons
// (all ten, or fewer at a larger interface scale, a page at a time).
uint32_t rows_shown() {
    // Counts row_1, row_2 and so on up to the first missing placeholder. The floor of 1 keeps the
    // page arithmetic in show_rows from dividing by zero.
    uint32_t n = 0;
    char name[16];
    Vec2 c, size;
    for (; n < SCORES_KEPT; n++) {
        format_into(name, sizeof name, "row_%u", unsigned(n + 1));
        if (!layout_placeholder_rect(assets.scores_layout, name, &c, &size)) break;
    }
    return n > 0 ? n : 1;
}

// The rows' texts, from the player's table as it stands.
void show_own_rows() {
    const Layout* l = assets.scores_layout;
    const ScoreTable& t = scores_table();
    // All ten #score/#info pairs are set from scores_first onward, blanked past the last row, so a
    // shorter page or table leaves no stale text.
    for (uint32_t shown = 0; shown < SCORES_KEPT; shown++) {
        const uint32_t i = menus.scores_first + shown;
        char name[16], text[96] = "", score[32];
        if (i < t.count) {
            const ScoreRow& r = t.rows[i];
            grouped(r.score, score, sizeof score);
            format_into(text, sizeof text, "%u.  %s", unsigned(i + 1), score);
        }
        format_into(name, sizeof name, "#score%u", unsigned(shown + 1));
        set_text(l, name, text);
        text[0] = '\0';
        if (i < t.count) {
            const ScoreRow& r = t.rows[i];
            char date[DAILY_DATE_SIZE] = "";
            const uint32_t day = daily_day_of(r.played_at);
            // The date is left out when played_at is outside the daily range.
            if (day != 0) daily_date_text(day, date);
            format_into(text, sizeof text, "Level %u  %u kills  %s%s", unsigned(r.level),
                        unsigned(r.kills), date, r.mode == ReplayMode::daily ? "  daily" : "");
        }
        format_into(name, sizeof name, "#info%u", unsigned(shown + 1));
        set_text(l, name, text);
    }
    // Priority: the empty-table hint, then any pending outbox status, then the prompt.
    const char* waiting = online_outbox_status();
    set_text(l, "#note",
             t.count == 0 ? "No runs yet: your ten best will be kept here"
             : waiting[0] ? waiting
                          : "Choose a run to watch it");
}

// Today's daily board, as far as it has been read.
void show_today_rows() {
    const Layout* l = assets.scores_layout;
    const OnlineBoard& b = online_today();
    for (uint32_t shown = 0; shown < SCORES_KEPT; shown++) {
        const uint32_t i = menus.scores_first + shown;
        char name[16], text[96] = "", score[32];
        // Nothing is listed until the board has loaded.
        const bool row = b.loaded && i < b.count;
        if (row)
            format_into(text, sizeof text, "%lld.  %s", (long long)b.rows[i].rank, b.rows[i].name);
        format_into(name, sizeof name, "#score%u", unsigned(shown + 1));
        set_text(l, name, text);
        text[0] = '\0';
        if (row) {
            grouped(b.rows[i].score, score, sizeof score);
            format_into(text, sizeof text, "%s   Level %u  %u kills", score,
                        unsigned(b.rows[i].level), unsigned(b.rows[i].kills));
        }
        format_into(name, sizeof name, "#info%u", unsigned(shown + 1));
        set_text(l, name, text);
    }
    char note[160];
    // Priority: the board's own message, then the player's rank, then an empty board, then no run
    // of the player's.
    if (b.message[0])
        format_into(note, sizeof note, "%s", b.message);
    else if (b.my_rank > 0) {
        char score[32];
        grouped(b.my_score, score, sizeof score);
        format_into(note, sizeof note, "You: rank %lld today with %s", (long long)b.my_rank, score);
    } else if (b.loaded && b.count == 0)
        format_into(note, sizeof note, "No daily runs on the board yet today");
    else
        format_into(note, sizeof note, "You have no daily run on the board today");
    set_text(l, "#note", note);
}

// Declared ahead because show_rows needs it before its definition.
uint32_t row_count();

void show_rows() {
    const Layout* l = assets.scores_layout;
    // The page shown holds the ringed row (BACK keeps the page it was on).
    const uint32_t per_page = rows_shown(), rows = row_count();
    // Focus runs over rows + 1 positions, the last being Back. The page starts at the focused row
    // rounded down to a page: with 4 per page, focus 6 gives first 4. Focus on Back keeps the
    // current page.
    const uint32_t focus = menus.scores_focus % (rows + 1);
    if (focus < rows) menus.scores_first = uint8_t(focus / per_page * per_page);
    // The row count can shrink, for example on a tab switch or a board reload, leaving the page
    // past the end. It then returns to the first page.
    if (menus.scores_first >= rows) menus.scores_first = 0;
    // Where some rows are on another page, the page button names the next.
    char more[32] = "";
    if (rows > per_page) {
        // The next page wraps to the start. With 10 rows and 4 per page, first 4 reads "Runs 9-10"
        // and first 8 reads "Runs 1-4".
        const uint32_t next = menus.scores_first + per_page < rows ? menus.scores_first + per_page : 0;
        const uint32_t last = next + per_page < rows ? next + per_page : rows;
        format_into(more, sizeof more, "Runs %u-%u", unsigned(next + 1), unsigned(last));
    }
    set_text(l, "#more", more);
    if (menus.scores_today) {
        char title[32] = "TODAY";
        char date[DAILY_DATE_SIZE];
        // TODAY stays as the title when the clock is outside the daily range.
        if (const uint32_t d = scores_today()) {
            daily_date_text(d, date);
            format_into(title, sizeof title, "%s", date);
        }
        set_text(l, "#title", title);
        set_text(l, "#tab", "MINE");
        show_today_rows();
    } else {
        set_text(l, "#title", "SCORES");
        set_text(l, "#tab", "TODAY");
        show_own_rows();
    }
}

uint32_t row_count() {
    // The online board counts no rows until it has loaded.
    if (!menus.scores_today) return scores_table().count;
    const OnlineBoard& b = online_today();
    return b.loaded ? b.count : 0;
}

void switch_tab() {
    menus.scores_today = !menus.scores_today;
    menus.scores_focus = 0;
    menus.scores_first = 0;
    // The fetch is asked for before show_rows, so the tab first shows the board's state as it
    // stands.
    if (menus.scores_today) online_fetch_today();
    sounds_ui(SOUND_BUTTON_PRESS);
    show_rows();
}

void watch_row(uint32_t row) {
    sounds_ui(SOUND_BUTTON_PRESS);
    if (menus.scores_today) {
        const OnlineBoard& b = online_today();
        // Watching an online run leaves the screen open and refreshes it. An own run closes the
        // screen only if its replay actually started.
        if (row < b.count) online_watch_run(b.rows[row].id, b.rows[row].name);
        show_rows();
        return;
    }
    if (scores_watch(row)) menus.scores_open = false;
}

}  // namespace

void scores_screen_open() {
    menus.scores_open = true;
    // Always opens on the player's own tab at the first row.
    menus.scores_today = false;
    menus.scores_focus = 0;
    menus.scores_first = 0;
    show_rows();
    sounds_ui(SOUND_BUTTON_PRESS);
}

void scores_screen_close() {
    menus.scores_open = false;
    sounds_ui(SOUND_BUTTON_PRESS);
}

void scores_screen_key(KeyCode code) {
    const uint32_t rows = row_count();
    uint8_t& focus = menus.scores_focus;
    if (code == KEY_LEFT || code == KEY_RIGHT) {
        switch_tab();
        return;
    }
    // The row count is read again on every key and the focus taken modulo rows + 1, because the
    // count can change while the focus is held.
    if (menu_focus_key(code, &focus, uint8_t(rows + 1), false)) {
        show_rows();  // Up or Down past the page's rows turns the page
        return;
    }
    if (code == KEY_ESCAPE || (code == KEY_ENTER && focus % (rows + 1) == rows)) {
        scores_screen_close();
        return;
    }
    if (code == KEY_ENTER) watch_row(focus % (rows + 1));
}

void scores_screen_press(Vec2 pos) {
    const Layout* l = assets.scores_layout;
    // Presses are tested in order: back, tab, page button, rows. The first hit wins.
    if (layout_hit(l, "back_button", pos)) {
        scores_screen_close();
        return;
    }
    if (layout_hit(l, "tab_button", pos)) {
        switch_tab();
        return;
    }
    const uint32_t rows = row_count(), per_page = rows_shown();
    if (rows > per_page && layout_hit(l, "more_button", pos)) {
        const uint32_t next = menus.scores_first + per_page;
        // Moving the focus to the next page's first row, or 0 after the last page, is what makes
        // show_rows turn the page.
        menus.scores_focus = uint8_t(next < rows ? next : 0);
        sounds_ui(SOUND_BUTTON_PRESS);
        show_rows();
        return;
    }
    // Buttons are numbered within the page, so scores_first is added to reach the table index.
    // Buttons past the last row are ignored.
    for (uint32_t shown = 0; shown < per_page; shown++) {
        const uint32_t i = menus.scores_first + shown;
        char name[16];
        format_into(name, sizeof name, "row_%u", unsigned(shown + 1));
        if (i >= rows || !layout_hit(l, name, pos)) continue;
        menus.scores_focus = uint8_t(i);
        watch_row(i);
        return;
    }
}

void scores_screen_draw() {
    const Layout* l = assets.scores_layout;
    // The day's board fills in as its answers arrive.
    static uint32_t shown_revision;
    if (menus.scores_today && online_today().revision != shown_revision) {
        shown_revision = online_today().revision;
        show_rows();
    }
    layout_draw(l);
    const uint32_t rows = row_count();
    const uint32_t focus = menus.scores_focus % (rows + 1);
    char name[16] = "back_button";
    // The ring's button name is relative to the page. Focus on Back rings back_button.
    if (focus < rows)
        format_into(name, sizeof name, "row_%u", unsigned(focus - menus.scores_first + 1));
    menu_draw_ring(l, MENU_RING_ON_PANEL, name);
}

void scores_show_daily_line() {
    const uint32_t today = scores_today();
    char text[96] = "";
    // Outside the daily range the line is set to empty, clearing it.
    if (today != 0) {
        char date[DAILY_DATE_SIZE];
        daily_date_text(today, date);
        const uint64_t best = scores_daily_best_today();
        if (best != 0) {
            char score[32];
            grouped(best, score, sizeof score);
            format_into(text, sizeof text, "Daily run %s   today's best %s", date, score);
        } else {
            format_into(text, sizeof text, "Daily run %s: the same waves for everyone", date);
        }
    }
    set_text(assets.lobby_layout, "#daily", text);
}

void scores_show_game_over_line(uint64_t score, uint64_t best_before, uint32_t place) {
    char text[96], best[32];
    // The best shown is the higher of the run's score and the previous best. For example, score
    // 1200 with best 1500 at place 3 gives "3rd of your ten best   Best 1 500".
    grouped(score > best_before ? score : best_before, best, sizeof best);
    if (score > best_before && best_before != 0)
        format_into(text, sizeof text, "New best score!");
    else if (score > best_before)
        format_into(text, sizeof text, "Your first best score!");
    else if (place != 0)
        format_into(text, sizeof text, "%u%s of your ten best   Best %s", unsigned(place),
                    ordinal_suffix(place), best);
    else
        format_into(text, sizeof text, "Best %s", best);
    set_text(assets.game_over_layout, "#best", text);
}

void scores_show_online_line() {
    Label* l = layout_find_label(assets.game_over_layout, "#online");
    const char* text = online_last_run_status();
    // The label is set only when it exists and its text differs from the status.
    if (l && strcmp(l->text, text) != 0) label_set_text(l, text);
}
