// SPXPostTextHistory: the user's text-stamp history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

class SPXPostTextHistoryContract {
public:
    virtual ~SPXPostTextHistoryContract() = default;
    // Loads the history of that user hash.
    virtual void setUserHash(const std::string& userHash) = 0;

    // Deletes the image files of stamps that dropped out of the history.
    virtual void removeOldImage() {}
    // stampList: the text-stamp ids in the history's order.
    virtual std::vector<std::int64_t> stampList() const { return {}; }
    // Removes one id and its meta entry (its files wait for deletion) and saves.
    virtual void removeStamp(std::int64_t stampId) { (void)stampId; }
    // Removes every id and saves.
    virtual void removeStampHistory() {}
    // The small image of a text stamp; nullptr when there is none (the default).
    virtual std::shared_ptr<platform::graphics::Image> stampThumbnail(std::int64_t stampId) const {
        (void)stampId;
        return nullptr;
    }
    // Deletes the files of the stamps the user removed from the history (the catalogue store's
    // background sweep calls it).
    virtual void removeStampsDeletedFromHistory() {}
    // sharedHistory
    static std::shared_ptr<SPXPostTextHistoryContract>& instance() {
        static std::shared_ptr<SPXPostTextHistoryContract> slot;
        return slot;
    }
};
