// The event list the simulation fills for the presentation, and the events
// each rule reports where it happens.
#include <functional>
#include <vector>

#include "game/combat.h"
#include "game/enemies.h"
#include "game/events.h"
#include "game/flow.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/progression.h"
#include "game/world.h"
#include "sim_fixture.h"

// Readable records in failure messages.
static void PrintTo(const GameEventRecord& r, std::ostream* os) {
    *os << "{event " << int(r.kind) << ", detail " << int(r.detail) << "}";
}

namespace {

// Kept at namespace scope so the handler lambda in drain can append to it without capturing
// anything; drain clears it first, so records never carry over between calls.
std::vector<GameEventRecord> drained;

// Hands every stored record, in order, to the handler and returns a copy of them, so two drains in
// one expression compare on their own.
std::vector<GameEventRecord> drain() {
    drained.clear();
    game_events_drain([](const GameEventRecord& r) { drained.push_back(r); });
    return drained;
}

// Pushing with no detail is expected to store detail 0, which is why the second wanted record says
// 0.
TEST(GameEvents, KeepOrderDropPastCapacityAndDrainEmpties) {
    game_events_clear();
    game_event_push(GameEvent::enemy_destroyed, 5);
    game_event_push(GameEvent::player_shot);
    std::vector<GameEventRecord> want = {{GameEvent::enemy_destroyed, 5},
                                         {GameEvent::player_shot, 0}};
    EXPECT_EQ(drain(), want);
    // An immediate second drain must find nothing, which shows that draining also empties the
    // list.
    EXPECT_TRUE(drain().empty());

    // A full list keeps the first records and counts the rest.
    for (int i = 0; i < GAME_EVENT_CAPACITY + 3; i++)
        game_event_push(GameEvent::enemy_hit, uint8_t(i % 7));
    // Three pushes past capacity: count stops at the capacity and dropped counts exactly the three
    // that found no room.
    EXPECT_EQ(game_events.count, GAME_EVENT_CAPACITY);
    EXPECT_EQ(game_events.dropped, 3u);
    const std::vector<GameEventRecord> all = drain();
    ASSERT_EQ(all.size(), size_t(GAME_EVENT_CAPACITY));
    // Push i carries detail i % 7, so a last record with detail (CAPACITY - 1) % 7 shows the first
    // records stayed and the three newest were thrown away.
    EXPECT_EQ(all.back().detail, (GAME_EVENT_CAPACITY - 1) % 7);
    // A drain also resets the dropped tally, so overflow is reported once per drain.
    EXPECT_EQ(game_events.dropped, 0u);

    // Room again after a drain; a null handler only empties.
    game_event_push(GameEvent::heal);
    // A null handler still empties the list, so the count returns to zero.
    game_events_drain(nullptr);
    EXPECT_EQ(game_events.count, 0);
}

// Each table row starts from a freshly built world, and no events are left over for later tests.
class EventsTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // SetUp builds the world once; the table test calls reset_world again for each row.
        reset_world();
    }
    void TearDown() override {
        // Clears anything the last row pushed and left undrained, so it cannot reach the next
        // test.
        game_events_clear();
        SimTest::TearDown();
    }

    // A fresh world with the shipped tunables, for each row of a table.
    static void reset_world() {
        // The pools are destroyed before the memset and created again after it, so the zeroed
        // state gets working pools.
        game_destroy_pools();
        memset(&game, 0, sizeof game);
        game_create_pools();
        tunables = TUNABLE_DEFAULTS;
        build_xp_tables();
        game.level = 1;
        // Tunables, xp tables and the level 1 entries are set in this order before the player
        // fields below.
        load_level_entries(1);
        game.player_pos = {0.0f, 0.5f, 0.0f};
        game.player_hp = 100.0f;
        game.world_dt = 1.0f / 60.0f;
        game.move_min_x = game.move_min_z = -10.0f;
        game.move_max_x = game.move_max_z = 10.0f;
        game.last_interlude_time = game_clock();  // the gate lets choices through at once
        // Clears whatever the setup calls above pushed, so each row sees only the events its own
        // action causes.
        game_events_clear();
    }

    // hp and max_hp start equal, so each enemy starts at full health.
    static Enemy* add_enemy(Vec3 position, uint8_t type, float hp) {
        Enemy* e = pool_new<Enemy>(&game.enemy_pool);
        e->position = position;
        e->type = type;
        e->hp = e->max_hp = hp;
        return e;
    }
};

TEST_F(EventsTest, EachRuleReportsWhatAPlayerNotices) {
    using E = GameEvent;
    // want holds the exact sequence, with details; extra, missing or reordered events all fail the
    // row.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<GameEventRecord> want;
    } cases[] = {
        {"the turret fires at an enemy in range",
         [] {
             Enemy* e = add_enemy({2, 0.5f, 0}, 0, 10);
             player_fire(e, 2.0f);
         },
         {{E::player_shot, 0}}},
        {"the twin-barrel model's shot is one shot",
         [] {
             // Only the model differs from the row above, and one player_shot event is still
             // expected.
             game.skin_model = 3;
             Enemy* e = add_enemy({2, 0.5f, 0}, 0, 10);
             player_fire(e, 2.0f);
         },
         {{E::player_shot, 0}}},
        {"no shot while reloading",
         [] {
             // A positive fire_timer means the turret is still reloading, so the call must push
             // nothing.
             game.fire_timer = 1.0f;
             Enemy* e = add_enemy({2, 0.5f, 0}, 0, 10);
             player_fire(e, 2.0f);
         },
         {}},
        {"an armed enemy in range fires",
         [] {
             Enemy* e = add_enemy({3, 0.5f, 0}, 4, 10);
             // At world_dt 1/60 (about 0.0167 s), a timer of 0.001 runs out during this one step,
             // so the enemy fires once and reports its type, 4.
             e->fire_timer = 0.001f;
             enemies_move_and_fire();
         },
         {{E::enemy_shot, 4}}},
        {"a hit that does not kill",
         [] {
             // A 10-point hit leaves 40 of the 50 hp, so only enemy_hit with the type appears.
             damage_enemy(add_enemy({3, 0.5f, 0}, 2, 50), 10);
         },
         {{E::enemy_hit, 2}}},
        {"a kill names the type",
         [] {
             // 10 damage against 10 hp kills, and the detail carries type 5.
             damage_enemy(add_enemy({3, 0.5f, 0}, 5, 10), 10);
         },
         {{E::enemy_destroyed, 5}}},
        {"an enemy bullet that hurts",
         [] {
             Bullet* b = pool_new<Bullet>(&game.bullet_pool);
             b->position = game.player_pos;
             b->owner = 3;
             // The bullet lies on the player, so this one step hits; 100 hp survives it and
             // player_hit is reported.
             bullets_step();
         },
         {{E::player_hit, 0}}},
        {"an enemy bullet that kills",
         [] {
             // With 1 hp the same hit kills, so player_destroyed replaces player_hit.
             game.player_hp = 1.0f;
             Bullet* b = pool_new<Bullet>(&game.bullet_pool);
             b->position = game.player_pos;
             b->owner = 3;
             bullets_step();
         },
         {{E::player_destroyed, 0}}},
        {"a ram the player survives",
         [] { enemy_contact(add_enemy(game.player_pos, 1, 5)); },
         {{E::enemy_destroyed, 1}, {E::player_hit, 0}}},
        {"a ram by the hunter",
         [] { enemy_contact(add_enemy(game.player_pos, 6, 5)); },
         {{E::enemy_destroyed, 6}, {E::player_destroyed, 0}}},
        {"a diamond",
         [] {
             // A diamond on the player is picked up in a single step.
             Diamond* d = pool_new<Diamond>(&game.diamond_pool);
             d->position = game.player_pos;
             diamonds_step();
         },
         {{E::diamond_picked, 0}}},
        {"the diamond that completes the level",
         [] {
             // One diamond's xp closes the 10-point gap, so level_up follows diamond_picked in
             // that order.
             game.xp = game.xp_next_threshold - 10;
             Diamond* d = pool_new<Diamond>(&game.diamond_pool);
             d->position = game.player_pos;
             diamonds_step();
         },
         {{E::diamond_picked, 0}, {E::level_up, 0}}},
        {"a bomb blast through two enemies",
         [] {
             // The 10 hp type 0 enemy dies and the 500 hp type 4 one only takes a hit; the blast
             // is reported before either enemy.
             add_enemy({1, 0.5f, 0}, 0, 10);
             add_enemy({0, 0.5f, 1}, 4, 500);
             Bomb* b = pool_new<Bomb>(&game.bomb_pool);
             b->position = game.player_pos;
             // The large countdown keeps a second bomb from spawning during the step.
             game.bomb_spawn_timer = 100.0f;
             bombs_step();
         },
         {{E::bomb_blast, 0}, {E::enemy_destroyed, 0}, {E::enemy_hit, 4}}},
        {"a heal",
         [] {
             Heal* h = pool_new<Heal>(&game.heal_pool);
             h->position = game.player_pos;
             game.heal_spawn_timer = 100.0f;
             heals_step();
         },
         {{E::heal, 0}}},
        {"a magnet",
         [] {
             Magnet* m = pool_new<Magnet>(&game.magnet_pool);
             m->position = game.player_pos;
             game.magnet_spawn_timer = 100.0f;
             magnets_step();
         },
         {{E::magnet, 0}}},
        {"one choice per level-up screen",
         [] {
             // The events level_up pushes are cleared first, so only the choices count; the second
             // choice on the same screen reports nothing.
             level_up();
             game_events_clear();
             level_up_choose(game.level_up_option_a);
             level_up_choose(game.level_up_option_b);
         },
         {{E::upgrade_chosen, 0}}},
        {"the game-over screen starts when the death slow-down ends",
         [] {
             game.game_over = 1;
             // A 1/60 s step outlasts 0.001 s, so the first update ends the slow-down and reports
             // game_over once.
             game.death_timer = 0.001f;
             game_update(1.0f / 60.0f);
             game_update(1.0f / 60.0f);  // the frozen screen reports nothing more
         },
         {{E::game_over, 0}}},
        {"nothing happens in the lobby",
         [] {
             game.in_lobby = 1;
             // The enemy's fire timer runs out during this update, yet in the lobby no event is
             // expected at all.
             add_enemy({1, 0.5f, 0}, 3, 10)->fire_timer = 0.001f;
             game_update(1.0f / 60.0f);
         },
         {}},
    };
    for (const Case& c : cases) {
        // Failure messages name the row that failed.
        SCOPED_TRACE(c.name);
        // Resets everything between rows, so one row's enemies, pickups or flags never affect the
        // next.
        reset_world();
        c.act();
        EXPECT_EQ(drain(), c.want);
    }
}

}  // namespace
