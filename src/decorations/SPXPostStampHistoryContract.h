// SPXPostStampHistory: the user's stamp history (photo stamps and stamps handed over by other apps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

class SPXPostStampHistoryContract {
public:
    virtual ~SPXPostStampHistoryContract() = default;
    // Loads the history of that user hash.
    virtual void setUserHash(const std::string& userHash) = 0;
    // photoStampHistoryList().count
    virtual std::size_t photoStampHistoryListCount() const = 0;
    // Stores the image as an external stamp of the caller and answers the (negative) section id
    // under which it is listed.
    virtual std::int64_t addExternalStampImage_withSectionTitle_withBundleId(
        const std::shared_ptr<platform::graphics::Image>& image, const std::optional<std::string>& title,
        const std::string& bundleId) = 0;

    // Deletes the image files of stamps that dropped out of the history.
    virtual void removeOldImage() {}

    // photoStampHistoryList: the photo-stamp ids, most recent first.
    virtual std::vector<std::int64_t> photoStampHistoryList() const { return {}; }
    // Removes one photo stamp (its files wait for deletion); saves the list.
    virtual void removePhotoStampWithStampId(std::int64_t stampId) { (void)stampId; }
    // Removes every photo stamp; saves the empty list.
    virtual void removePhotoStampHistory() {}
    // sharedHistory
    static std::shared_ptr<SPXPostStampHistoryContract>& instance() {
        static std::shared_ptr<SPXPostStampHistoryContract> slot;
        return slot;
    }
};
