// SPXPostBrushHistory: the user's brush history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

class SPXPostBrushHistoryContract {
public:
    virtual ~SPXPostBrushHistoryContract() = default;
    // Loads the history of that user hash.
    virtual void setUserHash(const std::string& userHash) = 0;
    // stampList().count: the brush-made stamps.
    virtual std::size_t stampListCount() const = 0;
    // Deletes the image files of stamps that dropped out of the history.
    virtual void removeOldImage() {}
    // stampList: the brush-made stamp ids, most recent first.
    virtual std::vector<std::int64_t> stampList() const { return {}; }
    // Moves a brush stamp to the front of the brush-stamp list.
    virtual void addStampNumber(std::int64_t stampId) { (void)stampId; }
    // Removes one id (its files wait for deletion) and saves.
    virtual void removeStamp(std::int64_t stampId) { (void)stampId; }
    // Removes every id and saves.
    virtual void removeStampHistory() {}
    // The small image of a brush stamp; nullptr when there is none.
    virtual std::shared_ptr<platform::graphics::Image> stampThumbnail(std::int64_t stampId) const {
        (void)stampId;
        return nullptr;
    }
    // The full-size image stored under a brush-stamp id; nil when there is none.
    virtual std::shared_ptr<platform::graphics::Image> stampOriginal(std::int64_t stampId) const {
        (void)stampId;
        return nullptr;
    }
    // Deletes the files of the stamps the user removed from the history (the catalogue store's
    // background sweep calls it).
    virtual void removeStampsDeletedFromHistory() {}

    // sharedHistory
    static std::shared_ptr<SPXPostBrushHistoryContract>& instance() {
        static std::shared_ptr<SPXPostBrushHistoryContract> slot;
        return slot;
    }
};
