// SPXPostStampHistory: the user's stamp history (photo stamps and stamps handed over by other apps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

class SPXCamStampV2;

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

    // ---- Photo stamps ----
    // photoStampHistoryList: the photo-stamp ids, most recent first.
    virtual std::vector<std::int64_t> photoStampHistoryList() const { return {}; }
    // Moves a photo stamp to the front of the photo-stamp history.
    virtual void addPhotoStampId(std::int64_t stampId) { (void)stampId; }
    // Stores a new photo stamp (image, thumbnail, scale) first in the photo-stamp history.
    // Answers the new photo stamp's id, nullopt when it could not be stored.
    virtual std::optional<std::int64_t> addPhotoStampImage_withScale(
        const std::shared_ptr<platform::graphics::Image>& image, float scale) {
        (void)image, (void)scale;
        return std::nullopt;
    }
    // Removes one photo stamp (its files wait for deletion); saves the list.
    virtual void removePhotoStampWithStampId(std::int64_t stampId) { (void)stampId; }
    // Removes every photo stamp; saves the empty list.
    virtual void removePhotoStampHistory() {}

    // ---- Used catalogue stamps ----
    using StampPtr = std::shared_ptr<SPXCamStampV2>;
    // stampHistoryList: the used catalogue stamps, newest first.
    virtual std::vector<StampPtr> stampHistoryList() const { return {}; }
    // Puts a catalogue stamp (date and clock stamps too) first in the used-stamp history.
    virtual void addStamp(const std::shared_ptr<platform::foundation::Object>& stamp) { (void)stamp; }
    virtual void removeStamp(const StampPtr& stamp) { (void)stamp; }
    // Removes the used stamps the predicate picks, under the history's list lock.
    virtual void removeStampsFromHistoryListWhere(const std::function<bool(const SPXCamStampV2&)>& predicate) {
        (void)predicate;
    }
    virtual void removeStampHistory() {}

    // ---- External stamps ----
    // The external sections (-101, -102, ..., -1000) in list order.
    virtual std::vector<std::int32_t> getSortedSectionIdsFromExternalStampList() const { return {}; }
    virtual std::vector<std::int64_t> externalStampList(std::int32_t sectionId) const {
        (void)sectionId;
        return {};
    }
    virtual std::optional<std::string> externalSectionTitle(std::int32_t sectionId) const {
        (void)sectionId;
        return std::nullopt;
    }
    // The bundle id of the app that supplied an external stamp section.
    virtual std::optional<std::string> externalBundleId(std::int32_t sectionId) const {
        (void)sectionId;
        return std::nullopt;
    }
    // Moves an external stamp to the front of its section's list.
    virtual void addExternalStampId_withSectionId(std::int64_t stampId, std::int32_t sectionId) {
        (void)stampId, (void)sectionId;
    }
    virtual void removeExternalStampWithStampId_withSectionId(std::int64_t stampId, std::int32_t sectionId) {
        (void)stampId, (void)sectionId;
    }
    virtual void removeExternalStamp(std::int32_t sectionId) { (void)sectionId; }

    // ---- Images of photo and external stamps ----
    // The small image of a photo or external stamp; nullptr when there is none.
    virtual std::shared_ptr<platform::graphics::Image> stampThumbnail(std::int64_t stampId) const {
        (void)stampId;
        return nullptr;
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
