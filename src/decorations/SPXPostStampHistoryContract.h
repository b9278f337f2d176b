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

// The id of a photo, brush, external or text stamp as the history rows hold it and the stamp
// list hands it to its delegate.
class SPXStampIdentifier : public platform::foundation::Object {
public:
    explicit SPXStampIdentifier(std::int64_t value) : value(value) {}
    std::string className() const override { return "SPXStampIdentifier"; }
    const std::int64_t value;
};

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

    // ---- What the stamp list reads and deletes (an empty history by default) ----
    using StampPtr = std::shared_ptr<SPXCamStampV2>;
    // The used catalogue stamps, newest first.
    virtual std::vector<StampPtr> stampHistoryList() const { return {}; }
    // Removes the used stamps the predicate picks, under the history's list lock.
    virtual void removeStampsFromHistoryListWhere(const std::function<bool(const SPXCamStampV2&)>& predicate) {
        (void)predicate;
    }
    virtual std::vector<std::int64_t> photoStampHistoryList() const { return {}; }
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
    // The small image of a photo or external stamp; nullptr when there is none.
    virtual std::shared_ptr<platform::graphics::Image> stampThumbnail(std::int64_t stampId) const {
        (void)stampId;
        return nullptr;
    }
    // Records a used catalogue stamp (newest first); the editor's stamp tool calls it on a pick.
    virtual void addStamp(const StampPtr& stamp) { (void)stamp; }
    virtual void removeStamp(const StampPtr& stamp) { (void)stamp; }
    virtual void removePhotoStampWithStampId(std::int64_t stampId) { (void)stampId; }
    virtual void removeExternalStampWithStampId_withSectionId(std::int64_t stampId, std::int32_t sectionId) {
        (void)stampId, (void)sectionId;
    }
    virtual void removeStampHistory() {}
    virtual void removePhotoStampHistory() {}
    virtual void removeExternalStamp(std::int32_t sectionId) { (void)sectionId; }

    // sharedHistory
    static std::shared_ptr<SPXPostStampHistoryContract>& instance() {
        static std::shared_ptr<SPXPostStampHistoryContract> slot;
        return slot;
    }
};
