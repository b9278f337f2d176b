// SPXPostStampHistory: the user's stamp history (photo stamps and stamps handed over by other apps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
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

    // Puts a catalogue stamp (date and clock stamps too) first in the used-stamp history.
    virtual void addStamp(const std::shared_ptr<platform::foundation::Object>& stamp) { (void)stamp; }
    // Moves a photo stamp to the front of the photo-stamp history.
    virtual void addPhotoStampId(std::int64_t stampId) { (void)stampId; }
    // Stores a new photo stamp (image, thumbnail, scale) first in the photo-stamp history.
    // Answers the new photo stamp's id, nullopt when it could not be stored.
    virtual std::optional<std::int64_t> addPhotoStampImage_withScale(
        const std::shared_ptr<platform::graphics::Image>& image, float scale) {
        (void)image, (void)scale;
        return std::nullopt;
    }
    // Moves an external stamp to the front of its section's list.
    virtual void addExternalStampId_withSectionId(std::int64_t stampId, std::int32_t sectionId) {
        (void)stampId, (void)sectionId;
    }
    // The bundle id of the app that supplied an external stamp section.
    virtual std::optional<std::string> externalBundleId(std::int32_t sectionId) const {
        (void)sectionId;
        return std::nullopt;
    }

    // The full-size image stored under a photo-stamp id; nil when there is none.
    virtual std::shared_ptr<platform::graphics::Image> stampOriginal(std::int64_t stampId) const {
        (void)stampId;
        return nullptr;
    }
    // The scale stored for a photo-stamp id, as its text; nullopt when none is stored.
    virtual std::optional<std::string> stampScale(std::int64_t stampId) const {
        (void)stampId;
        return std::nullopt;
    }

    // sharedHistory
    static std::shared_ptr<SPXPostStampHistoryContract>& instance() {
        static std::shared_ptr<SPXPostStampHistoryContract> slot;
        return slot;
    }
};
