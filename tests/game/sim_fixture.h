// A fixture for simulation tests: a zeroed world with its pools, zeroed
// tunables but for the hit boxes, a seeded generator, recorded texts, and a
// temporary working directory for saves.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "engine/pool.h"
#include "engine/rng.h"
#include "engine/tween.h"
#include "game/state.h"
#include "game/texts.h"
#include "game/tunables.h"

class SimTest : public ::testing::Test {
protected:
    static inline std::map<GameText, std::string> texts;
    char dir[64] = "/tmp/sim_test_XXXXXX";
    char old_cwd[1024] = "";

    void SetUp() override {
        memset(&game, 0, sizeof game);
        memset(&tunables, 0, sizeof tunables);
        // Every tank is hit somewhere: the shipped hit boxes.
        memcpy(tunables.enemy_hit_half_size, TUNABLE_DEFAULTS.enemy_hit_half_size,
               sizeof tunables.enemy_hit_half_size);
        texts.clear();
        game_text_sink = [](GameText which, const char* text) { texts[which] = text; };
        rng_seed(12345);
        game_create_pools();
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
    }

    void TearDown() override {
        pool_destroy_all();
        game_text_sink = nullptr;
        EXPECT_EQ(chdir(old_cwd), 0);
        std::string cmd = std::string("rm -rf ") + dir;
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // Bytes of a file in the working directory, or "<missing>".
    static std::string file_bytes(const char* name) {
        FILE* f = fopen(name, "rb");
        if (!f) return "<missing>";
        std::string out;
        int c;
        while ((c = fgetc(f)) != EOF) out += char(c);
        fclose(f);
        return out;
    }

    static void write_bytes(const char* name, const std::string& bytes) {
        FILE* f = fopen(name, "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};
