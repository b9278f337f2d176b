/*
 * Turns a library group into an album record and answers its count, name and poster. The factory
 * copies id, URL, type and name at once; the poster, and a name that was absent then, are read
 * from the group on demand and kept. Methods take their own copy of the group pointer, so a
 * replacement meanwhile does not pull it away.
 */
#include "gallery/legacy/KXAssetGroup.h"

#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXUtility.h"

using platform::photos::kAssetsGroupPropertyName;

std::shared_ptr<KXAssetGroup> KXAssetGroup::kxGroupWithALAsset_pickerConfig(
    std::shared_ptr<platform::photos::AssetsGroup> group, const std::shared_ptr<KXConfig>& config) {
    auto record = std::make_shared<KXAssetGroup>();
    // No group still gives a record, never null: its counts are -1 and isValid() is false.
    if (!group) return record;
    // Each property is held while its text is read: the group answers a value of its own.
    const auto persistentID = group->valueForProperty(platform::photos::kAssetsGroupPropertyPersistentID);
    if (const auto* id = persistentID.asString()) record->persistentID_ = *id;
    if (KXUtility::isIOS5EqualOrOver()) {
        const auto groupURL = group->valueForProperty(platform::photos::kAssetsGroupPropertyURL);
        if (const auto* url = groupURL.asString()) record->url_ = platform::foundation::URL::URLWithString(*url);
    }
    record->pickerType_ = config ? config->pickerType() : 0;
    // Read now: the counting queue and the main thread both ask for it later.
    const auto groupName = group->valueForProperty(kAssetsGroupPropertyName);
    if (const auto* name = groupName.asString()) record->name_ = *name;
    record->alAssetsGroupType_ =
        static_cast<std::uint32_t>(group->valueForProperty(platform::photos::kAssetsGroupPropertyType).integerValue());
    // Comes last because the move empties the pointer that the reads above use.
    record->setOriginalAssetsGroup(std::move(group));
    return record;
}

// With 120 from the previous listing and no new count it answers 120; once the new count is 0 it
// answers 0, since zero is a real count. With neither it answers -1.
std::int32_t KXAssetGroup::assetsCountForDisplay() const {
    if (assetsCount_ >= 0) return assetsCount_;
    if (beforeAssetsCount_ >= 0) return beforeAssetsCount_;
    return -1;
}

// Asks the group itself and not name_, so a kept name cannot make an album that lost its group
// look valid.
bool KXAssetGroup::isValid() const {
    auto group = originalAssetsGroup();
    return group && group->valueForProperty(kAssetsGroupPropertyName).asString() != nullptr;
}

std::string KXAssetGroup::name() const {
    if (name_) return *name_;
    auto group = originalAssetsGroup();
    if (!group) return {};
    const auto groupName = group->valueForProperty(kAssetsGroupPropertyName);
    if (const auto* text = groupName.asString()) name_ = *text;
    return name_.value_or("");
}

std::shared_ptr<platform::graphics::Image> KXAssetGroup::posterImage() const {
    if (posterImage_) return posterImage_;
    auto group = originalAssetsGroup();
    if (!group) return nullptr;
    // A missing bitmap is not remembered, so the next call asks the group again.
    if (auto bitmap = group->posterImage())
        posterImage_ = platform::graphics::Image::imageWithCGImage(bitmap, KXUtility::mainScreenScale());
    return posterImage_;
}
