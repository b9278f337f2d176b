// SPXPostTextHistory: the user's text-stamp history.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class SPXPostTextHistoryContract {
public:
    virtual ~SPXPostTextHistoryContract() = default;
    // Loads the history of that user hash.
    virtual void setUserHash(const std::string& userHash) = 0;

    // Deletes the image files of stamps that dropped out of the history.
    virtual void removeOldImage() {}
    // Deletes the files of the stamps the user removed from the history (the catalogue store's
    // background sweep calls it).
    virtual void removeStampsDeletedFromHistory() {}
    // sharedHistory
    static std::shared_ptr<SPXPostTextHistoryContract>& instance() {
        static std::shared_ptr<SPXPostTextHistoryContract> slot;
        return slot;
    }
};
