// SPXPostFrameHistory: the user's frame history.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SPXPostFrameHistoryContract {
public:
    virtual ~SPXPostFrameHistoryContract() = default;
    // Loads the history of that user hash.
    virtual void setUserHash(const std::string& userHash) = 0;
    // Drops the used frames of a pack whose data the catalogue store removed.
    virtual void removeFrameWithSectionId(std::int64_t sectionId) {}

    // sharedHistory
    static std::shared_ptr<SPXPostFrameHistoryContract>& instance() {
        static std::shared_ptr<SPXPostFrameHistoryContract> slot;
        return slot;
    }
};
