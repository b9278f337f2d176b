// SPXFontStateManager: the font states; saveFontState writes "font_state.plist" in "font_info".
#pragma once

#include <cstdint>
#include <memory>

class SPXFontStateManagerContract {
public:
    virtual ~SPXFontStateManagerContract() = default;
    virtual void saveFontState() = 0;
    // Forgets the state of one font (kept in memory until the next save).
    virtual void removeFontState(std::int64_t fontId) { (void)fontId; }

    // sharedObject
    static std::shared_ptr<SPXFontStateManagerContract>& instance() {
        static std::shared_ptr<SPXFontStateManagerContract> slot;
        return slot;
    }
};
