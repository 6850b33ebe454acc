// events.cpp: the simulation's fixed-capacity event list.
#include "game/events.h"

GameEvents game_events;

void game_event_push(GameEvent kind, uint8_t detail) {
    GameEvents& e = game_events;
    // When full, the record is discarded and only the counter grows, so a frame keeps its first
    // records.
    if (e.count >= GAME_EVENT_CAPACITY) {
        e.dropped++;
        return;
    }
    e.records[e.count++] = {kind, detail};
}

void game_events_drain(void (*handle)(const GameEventRecord& record)) {
    GameEvents& e = game_events;
    // A null handler still empties the list, discarding every record unseen.
    if (handle)
        for (uint16_t i = 0; i < e.count; i++) handle(e.records[i]);
    game_events_clear();
}

void game_events_clear() {
    game_events.count = 0;
    game_events.dropped = 0;
}
