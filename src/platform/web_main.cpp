// web_main.cpp: the browser program's entry: the game's hooks on the web
// platform, and a summary of the game's state that the page (and the browser
// tests) can read.
#include <emscripten.h>

#include <cmath>

#include "audio/audio.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/pool.h"
#include "game/state.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/settings.h"
#include "platform/platform.h"
#include "presentation/game_hooks.h"
#include "presentation/replays.h"

int main() { return platform_run(&game_hooks); }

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

}  // namespace

extern "C" {

// The state as one line of JSON, positions on screen in logical units; the
// text lasts until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_game_status() {
    static char text[900];
    const Vec2 play = assets.lobby_layout
                          ? layout_placeholder_pos(assets.lobby_layout, "play_button")
                          : Vec2{0.0f, 0.0f};
    const Vec2 pickup = nearest_pickup();
    const ReplayWatchStatus watch = replays_watch_status();
    format_into(text, sizeof text,
                "{\"lobby\":%d,\"paused\":%d,\"level_up\":%d,\"game_over\":%d,"
                "\"game_over_ready\":%d,\"skins\":%d,"
                "\"score\":%llu,\"best\":%llu,\"level\":%d,\"hp\":%.2f,\"x\":%.3f,\"z\":%.3f,"
                "\"enemies\":%d,\"pickup\":[%.3f,%.3f],\"sound\":%d,\"samples\":%d,"
                "\"screen_w\":%.1f,\"screen_h\":%.1f,\"play_button\":[%.1f,%.1f],"
                "\"engine_paused\":%d,\"muted\":%d,\"run_seed\":%u,\"last_replay\":%d,"
                "\"best_replay\":%d,\"watching\":%d,\"watch_ended\":%d,\"watch_diverged\":%d,"
                "\"watch_played\":%u,\"watch_updates\":%u}",
                game.in_lobby, game.paused, game.level_up_open, game.game_over,
                game.game_over_ready, game.skins_open,
                (unsigned long long)game.score, (unsigned long long)game.best_score, game.level,
                game.player_hp, game.player_pos.x, game.player_pos.z, game.enemy_pool.count,
                pickup.x, pickup.y, audio_active() ? 1 : 0, engine.msaa_samples_used, screen_w,
                screen_h, play.x, play.y, engine.engine_paused ? 1 : 0, settings.muted ? 1 : 0,
                replays_run_seed(), replays_last_available() ? 1 : 0,
                replays_best_available() ? 1 : 0, watch.on ? 1 : 0, watch.ended ? 1 : 0,
                watch.diverged ? 1 : 0, watch.played, watch.updates);
    return text;
}

}  // extern "C"
