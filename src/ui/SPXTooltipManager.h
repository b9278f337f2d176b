#pragma once

// SPXTooltipManager: remembers in the standard user defaults which hints the user has seen and
// when a counted hint is due. It holds no state of its own: every operation is class-level and
// reads and writes the user defaults directly (not through SPXSettings and its cache).
//
// Built so far: the full reset that start-up runs at the first launch and the settings page
// runs from its reset row. The counting, availability and version-reset operations come with
// the tooltips themselves.
// Main thread. Tests: tests/ui/SPXTooltipManagerTest.cpp
class SPXTooltipManager {
public:
    SPXTooltipManager() = delete;

    // With reset NO nothing happens at all (not even a synchronise). With reset YES: every
    // common tooltip mode type 0-13 and beauty tooltip mode type 0-8 becomes available, the
    // beauty opening count 0, every smart tooltip enabled with its start count (-100 for
    // ReturnHome, CollagePlus and CollageShadow, 0 for the others), and the CameraFilterSwipe
    // count 0 (its flag is left alone). The one-time beauty hints are never reset. The user
    // defaults are synchronised only when isSync is YES.
    static void resetTooltipManager_isSync(bool reset, bool isSync);
};
