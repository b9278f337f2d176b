// SPXTextSectionStateManager: the font-list section states; saveSectionState writes them.
#pragma once

#include <memory>

class SPXTextSectionStateManagerContract {
public:
    virtual ~SPXTextSectionStateManagerContract() = default;
    virtual void saveSectionState() = 0;

    // sharedObject
    static std::shared_ptr<SPXTextSectionStateManagerContract>& instance() {
        static std::shared_ptr<SPXTextSectionStateManagerContract> slot;
        return slot;
    }
};
