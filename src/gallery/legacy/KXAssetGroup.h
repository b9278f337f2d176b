// KXAssetGroup: one album of the older assets library as the older picker lists it: the
// library group (replaced when the group is looked up again), its persistent id (the album's
// identity in the picker), URL, type bit, counts (-1 until counted; the previous listing's count
// shows meanwhile) and poster image.
// Main thread; the counting queue writes assetsCount.
// Tests: tests/gallery/legacy/KXRecordsTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetsGroup.h"

class KXConfig;

class KXAssetGroup : public platform::foundation::Object {
public:
    std::string className() const override { return "KXAssetGroup"; }

    static std::shared_ptr<KXAssetGroup> kxGroupWithALAsset_pickerConfig(std::shared_ptr<platform::photos::AssetsGroup> group,
                                                                         const std::shared_ptr<KXConfig>& config);

    std::int32_t assetsCountForDisplay() const;
    bool isValid() const;
    std::string name() const;
    std::shared_ptr<platform::graphics::Image> posterImage() const;

    std::uint32_t alAssetsGroupType() const { return alAssetsGroupType_; }
    void setAlAssetsGroupType(std::uint32_t type) { alAssetsGroupType_ = type; }
    const std::string& persistentID() const { return persistentID_; }
    void setPersistentID(std::string id) { persistentID_ = std::move(id); }
    const std::optional<platform::foundation::URL>& URL() const { return url_; }
    void setURL(std::optional<platform::foundation::URL> url) { url_ = std::move(url); }
    std::int32_t beforeAssetsCount() const { return beforeAssetsCount_; }
    void setBeforeAssetsCount(std::int32_t count) { beforeAssetsCount_ = count; }
    std::int32_t assetsCount() const { return assetsCount_; }
    void setAssetsCount(std::int32_t count) { assetsCount_ = count; }
    std::shared_ptr<platform::photos::AssetsGroup> originalAssetsGroup() const { return std::atomic_load(&group_); }
    void setOriginalAssetsGroup(std::shared_ptr<platform::photos::AssetsGroup> group) { std::atomic_store(&group_, group); }
    std::int32_t pickerType() const { return pickerType_; }
    void setPickerType(std::int32_t type) { pickerType_ = type; }

private:
    std::uint32_t alAssetsGroupType_ = 0;
    mutable std::optional<std::string> name_;
    std::string persistentID_;
    std::optional<platform::foundation::URL> url_;
    std::atomic<std::int32_t> beforeAssetsCount_{-1};
    std::atomic<std::int32_t> assetsCount_{-1};
    mutable std::shared_ptr<platform::graphics::Image> posterImage_;
    std::shared_ptr<platform::photos::AssetsGroup> group_;
    std::int32_t pickerType_ = 0;
};
