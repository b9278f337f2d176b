// SPXPostFrameHistory: the user's frame history.
#pragma once

#include <memory>
#include <string>

class SPXPostFrameHistoryContract {
public:
    virtual ~SPXPostFrameHistoryContract() = default;
    // Loads the history of that user hash.
    virtual void setUserHash(const std::string& userHash) = 0;

    // sharedHistory
    static std::shared_ptr<SPXPostFrameHistoryContract>& instance() {
        static std::shared_ptr<SPXPostFrameHistoryContract> slot;
        return slot;
    }
};
