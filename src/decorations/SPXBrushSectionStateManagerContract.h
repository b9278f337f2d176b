#pragma once

#include <memory>

// SPXBrushSectionStateManager: the brush section states; saveSectionState writes them under the manager's lock.
class SPXBrushSectionStateManagerContract {
public:
    virtual ~SPXBrushSectionStateManagerContract() = default;
    virtual void saveSectionState() = 0;

    // sharedObject
    static std::shared_ptr<SPXBrushSectionStateManagerContract>& instance() {
        static std::shared_ptr<SPXBrushSectionStateManagerContract> slot;
        return slot;
    }
};
