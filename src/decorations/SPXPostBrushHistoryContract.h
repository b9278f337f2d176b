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
    // The ids of the brush-made stamps, and what the stamp list does with them (nothing by default).
    virtual std::vector<std::int64_t> stampList() const { return {}; }
    virtual std::shared_ptr<platform::graphics::Image> stampThumbnail(std::int64_t stampId) const {
        (void)stampId;
        return nullptr;
    }
    virtual void removeStamp(std::int64_t stampId) { (void)stampId; }
    virtual void removeStampHistory() {}

    // sharedHistory
    static std::shared_ptr<SPXPostBrushHistoryContract>& instance() {
        static std::shared_ptr<SPXPostBrushHistoryContract> slot;
        return slot;
    }
};
