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

// The rows' texts, from the table as it stands.
void show_rows() {
    const Layout* l = assets.scores_layout;
    const ScoreTable& t = scores_table();
    for (uint32_t i = 0; i < SCORES_KEPT; i++) {
        char name[16], text[96] = "", score[32];
        if (i < t.count) {
            const ScoreRow& r = t.rows[i];
            grouped(r.score, score, sizeof score);
            format_into(text, sizeof text, "%u.  %s", unsigned(i + 1), score);
        }
        format_into(name, sizeof name, "#score%u", unsigned(i + 1));
        set_text(l, name, text);
        text[0] = '\0';
        if (i < t.count) {
            const ScoreRow& r = t.rows[i];
            char date[DAILY_DATE_SIZE] = "";
            const uint32_t day = daily_day_of(r.played_at);
            if (day != 0) daily_date_text(day, date);
            format_into(text, sizeof text, "Level %u  %u kills  %s%s", unsigned(r.level),
                        unsigned(r.kills), date, r.mode == ReplayMode::daily ? "  daily" : "");
        }
        format_into(name, sizeof name, "#info%u", unsigned(i + 1));
        set_text(l, name, text);
    }
    set_text(
        l, "#note",
        t.count == 0 ? "No runs yet: your ten best will be kept here" : "Choose a run to watch it");
}

void watch_row(uint32_t row) {
    sounds_ui(SOUND_BUTTON_PRESS);
    if (scores_watch(row)) menus.scores_open = false;
}

}  // namespace

void scores_screen_open() {
    menus.scores_open = true;
    menus.scores_focus = 0;
    show_rows();
    sounds_ui(SOUND_BUTTON_PRESS);
}

void scores_screen_close() {
    menus.scores_open = false;
    sounds_ui(SOUND_BUTTON_PRESS);
}

void scores_screen_key(KeyCode code) {
    const uint32_t rows = scores_table().count;
    uint8_t& focus = menus.scores_focus;
    if (menu_focus_key(code, &focus, uint8_t(rows + 1), false)) return;
    if (code == KEY_ESCAPE || (code == KEY_ENTER && focus % (rows + 1) == rows)) {
        scores_screen_close();
        return;
    }
    if (code == KEY_ENTER) watch_row(focus % (rows + 1));
}

void scores_screen_press(Vec2 pos) {
    const Layout* l = assets.scores_layout;
    if (layout_hit(l, "back_button", pos)) {
        scores_screen_close();
        return;
    }
    const uint32_t rows = scores_table().count;
    for (uint32_t i = 0; i < rows; i++) {
        char name[16];
        format_into(name, sizeof name, "row_%u", unsigned(i + 1));
        if (!layout_hit(l, name, pos)) continue;
        menus.scores_focus = uint8_t(i);
        watch_row(i);
        return;
    }
}

void scores_screen_draw() {
    const Layout* l = assets.scores_layout;
    layout_draw(l);
    const uint32_t rows = scores_table().count;
    const uint32_t focus = menus.scores_focus % (rows + 1);
    char name[16] = "back_button";
    if (focus < rows) format_into(name, sizeof name, "row_%u", unsigned(focus + 1));
    menu_draw_ring(l, MENU_RING_ON_PANEL, name);
}

void scores_show_daily_line() {
    const uint32_t today = scores_today();
    char text[96] = "";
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
    if (l && strcmp(l->text, text) != 0) label_set_text(l, text);
}
