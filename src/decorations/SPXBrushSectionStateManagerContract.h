// SPXBrushSectionStateManager: the brush section states; saveSectionState writes them under the manager's lock.
#pragma once

#include <memory>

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
