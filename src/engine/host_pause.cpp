// host_pause.cpp: when the host asks the game to pause.
#include "engine/host_pause.h"

bool host_pause_wanted(const HostView& before, const HostView& now) {
    return (now.unfocused && !before.unfocused) || (now.minimised && !before.minimised) ||
           (now.hidden && !before.hidden) || (before.pad && !now.pad);
}

bool host_away(const HostView& view) { return view.minimised || view.hidden; }
