// events.h: what happened in the simulation this frame, for whoever presents it.
//
// The simulation pushes one record where something a player would notice
// happens (a shot, a hit, a kill, a pickup, a level-up, the end of a run);
// the presentation drains the list once per frame and turns the records
// into sounds. The simulation itself never reads the list.
#pragma once
#include <cstdint>

enum class GameEvent : uint8_t {
    player_shot,      // the turret fired (one per shot, twin barrels included)
    enemy_shot,       // detail: the enemy's type
    enemy_hit,        // a hit that did not kill; detail: the enemy's type
    enemy_destroyed,  // detail: the enemy's type
    player_hit,       // damage that did not kill
    player_destroyed,
    diamond_picked,
    bomb_blast,
    heal,
    magnet,
    level_up,
    upgrade_chosen,
    game_over,  // the game-over screen starts to appear
};

struct GameEventRecord {
    GameEvent kind;
    uint8_t detail;  // enemy type for the enemy events, else 0
    bool operator==(const GameEventRecord&) const = default;
};

// Room for one frame's worth; a frame that pushes more (a blast through a
// crowd) keeps the first ones and counts the rest as dropped.
constexpr int GAME_EVENT_CAPACITY = 128;

struct GameEvents {
    GameEventRecord records[GAME_EVENT_CAPACITY];
    uint16_t count;
    uint32_t dropped;  // pushes refused because the list was full, since the last drain
};

extern GameEvents game_events;

// Appends a record; skipped (and counted in `dropped`) when the list is full.
void game_event_push(GameEvent kind, uint8_t detail = 0);

// Calls handle for every record in the order pushed, then empties the list
// (a handler does not push).
void game_events_drain(void (*handle)(const GameEventRecord& record));

// Empties the list without looking at it.
void game_events_clear();
