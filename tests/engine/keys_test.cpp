// The GLFW key -> KeyCode table.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "engine/keys.h"

// Spot checks at the seams between GLFW's runs of numbers show that codes carry on from run to
// run. For example, GLFW_KEY_0 gets 7, right after SLASH's 6. Keys outside the table, including
// numbers past any GLFW key, map to 0.
TEST(Keys, TableMatchesGlfwNumbers) {
    struct Case {
        int glfw;
        KeyCode code;
    } cases[] = {
        {GLFW_KEY_SPACE, 1},
        {GLFW_KEY_APOSTROPHE, 2},
        {GLFW_KEY_SLASH, 6},
        {GLFW_KEY_0, 7},
        {GLFW_KEY_1, KEY_1},
        {GLFW_KEY_2, KEY_2},
        {GLFW_KEY_9, 16},
        {GLFW_KEY_SEMICOLON, 17},
        {GLFW_KEY_EQUAL, 18},
        {GLFW_KEY_A, KEY_A},
        {GLFW_KEY_D, KEY_D},
        {GLFW_KEY_P, KEY_P},
        {GLFW_KEY_Q, KEY_Q},
        {GLFW_KEY_S, KEY_S},
        {GLFW_KEY_W, KEY_W},
        {GLFW_KEY_Z, 44},
        {GLFW_KEY_LEFT_BRACKET, 45},
        {GLFW_KEY_GRAVE_ACCENT, 48},
        {GLFW_KEY_ESCAPE, KEY_ESCAPE},
        {GLFW_KEY_ENTER, KEY_ENTER},
        {GLFW_KEY_RIGHT, KEY_RIGHT},
        {GLFW_KEY_LEFT, KEY_LEFT},
        {GLFW_KEY_DOWN, KEY_DOWN},
        {GLFW_KEY_UP, KEY_UP},
        {GLFW_KEY_END, 62},
        {GLFW_KEY_CAPS_LOCK, 63},
        {GLFW_KEY_PAUSE, 67},
        {GLFW_KEY_F1, 68},
        {GLFW_KEY_F12, 79},
        {GLFW_KEY_LEFT_SHIFT, 80},
        {GLFW_KEY_RIGHT_SUPER, 87},
        // Outside the table.
        {GLFW_KEY_KP_1, 0},
        {GLFW_KEY_F13, 0},
        {GLFW_KEY_WORLD_1, 0},
        {GLFW_KEY_MENU, 0},
        {GLFW_KEY_UNKNOWN, 0},
        {GLFW_KEY_KP_ENTER, 0},
        {100000, 0},
    };
    // The GLFW number is printed on failure to identify the row.
    for (const Case& c : cases) EXPECT_EQ(key_code_of(c.glfw), c.code) << c.glfw;
}

TEST(Keys, CodesAreDenseAndIncreasing) {
    // Every code 1..87 is reached exactly once, in increasing key order.
    int last_code = 0, seen = 0;
    // Zero means unmapped and is skipped. last_code starts at 0, so the first mapped key must get
    // code 1.
    for (int k = 0; k <= GLFW_KEY_LAST; k++) {
        KeyCode c = key_code_of(k);
        if (c == 0) continue;
        EXPECT_EQ(c, last_code + 1) << k;
        last_code = c;
        seen++;
    }
    // Together with the step check above, this count pins the codes to exactly 1..KEY_CODE_COUNT.
    EXPECT_EQ(seen, KEY_CODE_COUNT);
}
