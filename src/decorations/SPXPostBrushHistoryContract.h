// SPXPostBrushHistory: the user's brush history.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class SPXPostBrushHistoryContract {
public:
    virtual ~SPXPostBrushHistoryContract() = default;
    // Loads the history of that user hash.
    virtual void setUserHash(const std::string& userHash) = 0;
    // stampList().count: the brush-made stamps.
    virtual std::size_t stampListCount() const = 0;
    // Deletes the image files of stamps that dropped out of the history.
    virtual void removeOldImage() {}
    // Deletes the files of the stamps the user removed from the history (the catalogue store's
    // background sweep calls it).
    virtual void removeStampsDeletedFromHistory() {}

    // sharedHistory
    static std::shared_ptr<SPXPostBrushHistoryContract>& instance() {
        static std::shared_ptr<SPXPostBrushHistoryContract> slot;
        return slot;
    }
};
