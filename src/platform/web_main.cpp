// web_main.cpp: the browser program's entry: the game's hooks on the web
// platform, and a summary of the game's state that the page (and the browser
// tests) can read.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/pool.h"
#include "game/state.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/census.h"
#include "presentation/settings.h"
#include "platform/platform.h"
#include "presentation/game_hooks.h"
#include "presentation/online.h"
#include "presentation/replays.h"
#include "presentation/save.h"
#include "presentation/save_bundle.h"
#include "presentation/scores.h"
#include "render/label.h"

extern "C" {
double page_wall_clock();                     // web_page.js
void saves_keep_imported(const char* names);  // web_page.js
}

int main() {
    // The page may fix the date (the browser tests' daily runs); 0 leaves
    // the scores on the real clock.
    scores_clock_override = int64_t(page_wall_clock());
    return platform_run(&game_hooks);
}

namespace {

// The collectable diamond or magnet nearest the player, relative to it
// (0, 0 when there is none).
Vec2 nearest_pickup() {
    Vec2 best = {0.0f, 0.0f};
    float best_d2 = INFINITY;
    auto consider = [&](Vec3 p) {
        const Vec2 d = {p.x - game.player_pos.x, p.z - game.player_pos.z};
        const float d2 = d.x * d.x + d.y * d.y;
        if (d2 < best_d2) best_d2 = d2, best = d;
    };
    for (int i = 0; i < game.diamond_pool.capacity; i++)
        if (pool_slot_used(&game.diamond_pool, i)) {
            const Diamond* d = pool_at<Diamond>(&game.diamond_pool, i);
            if (d->remove_timer <= 0.0f) consider(d->position);
        }
    for (int i = 0; i < game.magnet_pool.capacity; i++)
        if (pool_slot_used(&game.magnet_pool, i))
            consider(pool_at<Magnet>(&game.magnet_pool, i)->position);
    return best;
}

// `text` as the inside of a JSON string: quotes and backslashes escaped,
// anything outside printable ASCII left out.
void json_inner(const char* text, char* out, size_t size) {
    size_t o = 0;
    for (const char* c = text; *c && o + 3 < size; c++) {
        if (*c < 0x20 || *c > 0x7e) continue;
        if (*c == '"' || *c == '\\') out[o++] = '\\';
        out[o++] = *c;
    }
    out[o] = '\0';
}

}  // namespace

extern "C" {

// The state as one line of JSON, positions on screen in logical units; the
// text lasts until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_game_status() {
    static char text[1200];
    const Vec2 play = assets.lobby_layout
                          ? layout_placeholder_pos(assets.lobby_layout, "play_button")
                          : Vec2{0.0f, 0.0f};
    const Vec2 pickup = nearest_pickup();
    const ReplayWatchStatus watch = replays_watch_status();
    // The game-over screen's line on the run sent to the board.
    const Label* online_label =
        assets.game_over_layout ? layout_find_label(assets.game_over_layout, "#online") : nullptr;
    char online_line[300];
    json_inner(online_label ? online_label->text : "", online_line, sizeof online_line);
    format_into(text, sizeof text,
                "{\"lobby\":%d,\"paused\":%d,\"level_up\":%d,\"game_over\":%d,"
                "\"game_over_ready\":%d,\"skins\":%d,"
                "\"score\":%llu,\"best\":%llu,\"level\":%d,\"hp\":%.2f,\"x\":%.3f,\"z\":%.3f,"
                "\"enemies\":%d,\"pickup\":[%.3f,%.3f],\"sound\":%d,\"samples\":%d,"
                "\"screen_w\":%.1f,\"screen_h\":%.1f,\"play_button\":[%.1f,%.1f],"
                "\"engine_paused\":%d,\"muted\":%d,\"run_seed\":%u,\"last_replay\":%d,"
                "\"best_replay\":%d,\"watching\":%d,\"watch_ended\":%d,\"watch_diverged\":%d,"
                "\"watch_played\":%u,\"watch_updates\":%u,\"online_waiting\":%u,"
                "\"online_line\":\"%s\",\"render_scale\":%d,\"tier\":%d}",
                game.in_lobby, game.paused, game.level_up_open, game.game_over,
                game.game_over_ready, game.skins_open,
                (unsigned long long)game.score, (unsigned long long)game.best_score, game.level,
                game.player_hp, game.player_pos.x, game.player_pos.z, game.enemy_pool.count,
                pickup.x, pickup.y, audio_active() ? 1 : 0, engine.msaa_samples_used, screen_w,
                screen_h, play.x, play.y, engine.engine_paused ? 1 : 0, settings.muted ? 1 : 0,
                replays_run_seed(), replays_last_available() ? 1 : 0,
                replays_best_available() ? 1 : 0, watch.on ? 1 : 0, watch.ended ? 1 : 0,
                watch.diverged ? 1 : 0, watch.played, watch.updates, online_waiting(),
                online_line, int(frame_budget_scale(engine.frame_budget) * 100.0f + 0.5f),
                int(engine.frame_budget.tier));
    return text;
}

// ---- the save folder in the browser's storage -------------------------------
// The page's store path (web_page.js) merges this tab's files with the ones
// stored by other tabs (or journaled by an earlier visit) here, by the rules
// of presentation/save.h.

namespace {

struct MergeOut {
    std::vector<uint8_t> bytes;         // a merged "scores"
    uint32_t replays[2 * SCORES_KEPT];  // its rows' replays: (id, id in mine's folder or 0)
    uint32_t replay_count;
};
MergeOut merge_out;

}  // namespace

// Which version of the saved file `name` to keep: 0 theirs, 1 mine, 2 the
// merged bytes (web_saves_merged, for "scores", with the replays its rows
// name in web_saves_merged_replays). A null `mine` or `theirs` is no file.
EMSCRIPTEN_KEEPALIVE int web_saves_merge(const char* name, const uint8_t* mine, uint32_t mine_size,
                                         double mine_time, const uint8_t* theirs,
                                         uint32_t theirs_size, double theirs_time) {
    ScoresMerge scores;
    const SaveMergeKeeps keeps =
        save_merge(name, {mine, mine_size, mine_time}, {theirs, theirs_size, theirs_time}, &scores);
    if (keeps != SaveMergeKeeps::merged) return int(keeps);
    merge_out.bytes.resize(SCORES_FILE_SIZE);
    scores_encode(scores.table, merge_out.bytes.data());
    merge_out.replay_count = 0;
    for (uint32_t i = 0; i < scores.table.count; i++) {
        if (scores.table.rows[i].replay_id == 0) continue;
        merge_out.replays[2 * merge_out.replay_count] = scores.table.rows[i].replay_id;
        merge_out.replays[2 * merge_out.replay_count + 1] = scores.mine_replay_id[i];
        merge_out.replay_count++;
    }
    return int(keeps);
}

EMSCRIPTEN_KEEPALIVE const uint8_t* web_saves_merged() { return merge_out.bytes.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t web_saves_merged_size() { return uint32_t(merge_out.bytes.size()); }
EMSCRIPTEN_KEEPALIVE const uint32_t* web_saves_merged_replays() { return merge_out.replays; }
EMSCRIPTEN_KEEPALIVE uint32_t web_saves_merged_replay_count() { return merge_out.replay_count; }

// The tab's "scores" was replaced by a merged one: the table is read again,
// so the next run's replay takes an id no other tab's run holds.
EMSCRIPTEN_KEEPALIVE void web_saves_scores_changed() {
    if (platform_running()) scores_load();
}

}  // extern "C"

// ---- the save folder as one file: the page's export and import ----------

namespace {

// Where the page and the program hand a bundle over, in the browser's
// memory (not the save folder).
constexpr const char* EXPORT_FILE = "/export.tvsaves";
constexpr const char* IMPORT_FILE = "/import.tvsaves";

char saves_line[256];  // why the last export or import failed, else ""

}  // namespace

extern "C" {

// Packs the save folder (save_bundle.h) into EXPORT_FILE for the page to
// offer; false with the reason in web_saves_line().
EMSCRIPTEN_KEEPALIVE int web_export_saves() {
    saves_line[0] = '\0';
    std::vector<uint8_t> bytes;
    if (!save_bundle_pack(&bytes, saves_line, sizeof saves_line)) return 0;
    FILE* f = fopen(EXPORT_FILE, "wb");
    const bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && fclose(f) != 0) return 0;
    if (!ok) format_into(saves_line, sizeof saves_line, "The export could not be made.");
    return ok;
}

// Checks the bundle the page put in IMPORT_FILE and writes its files into
// the save folder; the page then keeps them in the browser's storage and
// starts again, so the game reads them as at any start. False, nothing
// written, with the reason in web_saves_line().
EMSCRIPTEN_KEEPALIVE int web_import_saves() {
    saves_line[0] = '\0';
    format_into(path_buffer, sizeof path_buffer, "%s", IMPORT_FILE);
    uint32_t size = 0;
    uint8_t* data = reinterpret_cast<uint8_t*>(file_read_whole(&size));
    remove(IMPORT_FILE);
    if (!data) {
        format_into(saves_line, sizeof saves_line, "That file cannot be read.");
        return 0;
    }
    const bool ok = save_bundle_import(data, size, saves_line, sizeof saves_line);
    if (ok) {
        static SaveBundle read;
        char why[8];
        std::string names;
        if (save_bundle_read(data, size, &read, why, sizeof why))
            for (uint32_t i = 0; i < read.count; i++)
                names += std::string(read.records[i].name) + "\n";
        saves_keep_imported(names.c_str());
    }
    free(data);
    return ok;
}
EMSCRIPTEN_KEEPALIVE const char* web_saves_line() { return saves_line; }

// The screen's census (census.h) as one line of JSON, sizes in CSS pixels
// of the page: {"controls": [{"name", "x", "y", "w", "h"}...], "texts":
// [the labels of the layouts drawn and the markers shown]}. The text lasts
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_screen_census() {
    static std::string text;
    static ScreenCensus census;
    screen_census(&census);
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size("#canvas", &css_w, &css_h);
    const double per = screen_w > 0 ? css_w / screen_w : 1.0;
    char piece[400], inner[300];
    text = "{\"controls\":[";
    for (uint32_t i = 0; i < census.control_count; i++) {
        const CensusControl& c = census.controls[i];
        json_inner(c.name, inner, sizeof inner);
        format_into(piece, sizeof piece,
                    "%s{\"name\":\"%s\",\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%.1f}", i ? "," : "",
                    inner, (c.centre.x - c.size.x * 0.5f) * per,
                    (c.centre.y - c.size.y * 0.5f) * per, c.size.x * per, c.size.y * per);
        text += piece;
    }
    text += "],\"texts\":[";
    bool first = true;
    auto add_text = [&](const char* t) {
        if (!t || !t[0]) return;
        json_inner(t, inner, sizeof inner);
        text += std::string(first ? "" : ",") + "\"" + inner + "\"";
        first = false;
    };
    for (uint32_t l = 0; l < census.layout_count; l++) {
        Pool* p = const_cast<Pool*>(&census.layouts[l]->elements);
        for (int i = 0; i < p->capacity; i++) {
            if (!pool_slot_used(p, i)) continue;
            const LayoutElement* e = pool_at<LayoutElement>(p, i);
            if (e->type == ElementType::label && e->label) add_text(e->label->text);
        }
    }
    for (uint32_t m = 0; m < census.marker_count; m++) add_text(census.markers[m]);
    text += "]}";
    return text.c_str();
}

}  // extern "C"
