// SPXFontStateManager: the process-wide table of SPXFontState by font id, loaded once from
// "font_info/font_state.plist" in Documents ({"fonts": [...]}) and written back on request; the
// line heights of the built-in fonts from "snaporacore.bundle/font/fontname_list.plist"; and the
// flag telling the font picker whether any catalogue font carries a new mark.
// fontState never answers nil: an unknown id gets a fresh state, kept. A missing or unreadable
// file starts an empty table; the next save replaces it.
// Threads: the main queue and the download manager; one lock guards the table, saves are
// serialised and write outside the lock. State objects themselves are not locked.
// Tests: tests/decorations/text/SPXFontStateManagerTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "catalogue/SPXFontState.h"

class SPXFontStateManager : public platform::foundation::Object {
public:
    using StatePtr = std::shared_ptr<SPXFontState>;
    using Date = platform::foundation::Date;

    static std::shared_ptr<SPXFontStateManager> sharedObject();
    static void resetSharedObjectForTesting();

    // Loads the states and the height list (construct with the sandbox in place).
    SPXFontStateManager();
    std::string className() const override { return "SPXFontStateManager"; }

    StatePtr fontState(std::int64_t fontId);
    void setFontState(const StatePtr& state);
    virtual void removeFontState(std::int64_t fontId);
    // A state with that PostScript name, or nullptr.
    StatePtr getFontStateFromPostScripName(const std::string& name);
    // YES when the file existed.
    bool loadFontState();
    virtual void saveFontState();
    // The result of the save: YES when the file was written.
    bool writeFontState();
    void loadFontHeight();
    // The listed height when it is not 0; otherwise the line height of the font of that name at
    // 22 points (the 22-point text font when there is none).
    float getFontHeight(const std::string& fontName);
    // The new-mark rule for a catalogue font; the answer is kept in isFontExistNew.
    bool checkNewMarkStatus_lastCheckedNewMarkDate(std::optional<Date> newMarkDate,
                                                   std::optional<Date> lastCheckedNewMarkDate);
    bool isFontExistNew() const { return isFontExistNew_; }
    void setIsFontExistNew(bool value) { isFontExistNew_ = value; }

    static std::string stateFilePath();

private:
    mutable std::mutex lock_;
    std::mutex saveLock_;
    std::map<std::int64_t, StatePtr> states_;
    std::map<std::string, float> heights_;
    std::atomic<bool> isFontExistNew_{false};
};
