// SPXSectionStateManager: the stamp section states (new marks, folding).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/Date.h"

class SPXSectionStateManagerContract {
public:
    virtual ~SPXSectionStateManagerContract() = default;
    // sectionStateInfo(sectionId) (made and stored when missing), then setSectionNewMarkDate on it.
    virtual void sectionStateInfo_setSectionNewMarkDate(std::int64_t sectionId, const platform::foundation::Date& date) = 0;
    // Writes all stamp section states to "section_state.plist" in "stamp_section_info".
    virtual void saveStampSectionState() = 0;

    // sharedObject
    static std::shared_ptr<SPXSectionStateManagerContract>& instance() {
        static std::shared_ptr<SPXSectionStateManagerContract> slot;
        return slot;
    }
};
