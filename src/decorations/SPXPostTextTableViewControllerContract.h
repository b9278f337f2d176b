// SPXPostTextTableViewController's class-level reset: the font picker forgets its remembered tab
// and scroll position. The text area fills the slot.
#pragma once

#include <functional>

struct SPXPostTextTableViewControllerContract {
    using ResetTablePosition = std::function<void()>;
    static ResetTablePosition& resetTablePositionSlot() {
        static ResetTablePosition slot;
        return slot;
    }
    static void resetTablePosition() {
        if (auto& slot = resetTablePositionSlot()) slot();
    }
};
