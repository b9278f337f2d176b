// SPXFontStateManager: the font states; saveFontState writes "font_state.plist" in "font_info".
#pragma once

#include <memory>

class SPXFontStateManagerContract {
public:
    virtual ~SPXFontStateManagerContract() = default;
    virtual void saveFontState() = 0;

    // sharedObject
    static std::shared_ptr<SPXFontStateManagerContract>& instance() {
        static std::shared_ptr<SPXFontStateManagerContract> slot;
        return slot;
    }
};
