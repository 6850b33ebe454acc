// When the host asks the game to pause: the player's attention going
// elsewhere, never its coming back.
#include <gtest/gtest.h>

#include "engine/host_pause.h"

namespace {

// Each row is a change from before to now, and only a change towards the player's absence should
// pause. That means a flag among the first three being newly set, or the pad flag being cleared. A
// return in the other direction never pauses.
TEST(HostPause, LosingTheFocusTheWindowTheTabOrThePadPausesAndNothingElse) {
    // The four flags, as the row names show, are: focus lost, window minimised, tab hidden and pad
    // connected. at_rest is a focused, visible window with no pad.
    const HostView at_rest = {false, false, false, false};
    const HostView with_pad = {false, false, false, true};
    struct Case {
        const char* what;
        HostView before, now;
        bool pauses;
    } cases[] = {
        {"nothing changes", at_rest, at_rest, false},
        {"the focus lost", at_rest, {true, false, false, false}, true},
        {"the focus back", {true, false, false, false}, at_rest, false},
        {"minimised", at_rest, {false, true, false, false}, true},
        {"restored", {false, true, false, false}, at_rest, false},
        {"minimised, having lost the focus first",
         {true, false, false, false},
         {true, true, false, false},
         true},
        {"the tab hidden", at_rest, {false, false, true, false}, true},
        {"the tab shown", {false, false, true, false}, at_rest, false},
        {"the pad pulled out", with_pad, at_rest, true},
        {"a pad plugged in", at_rest, with_pad, false},
        {"the pad pulled out of a window in the background",
         {true, false, false, true},
         {true, false, false, false},
         true},
        {"the focus back and the pad in", {true, false, false, false}, with_pad, false},
    };
    // Each row's description is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases) EXPECT_EQ(host_pause_wanted(c.before, c.now), c.pauses) << c.what;
}

TEST(HostPause, AwayOnlyWhileNothingCanBeSeen) {
    // Losing only the focus leaves the window visible, so it does not count as away, with or
    // without a pad.
    EXPECT_FALSE(host_away({true, false, false, true}));  // behind another window
    EXPECT_TRUE(host_away({false, true, false, false}));
    EXPECT_TRUE(host_away({false, false, true, false}));
}

}  // namespace
