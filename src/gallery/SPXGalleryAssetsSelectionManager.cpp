/*
 * Keeps the photos picked so far and decides, tap by tap, whether one is added, let go or refused.
 * A tap goes through toggleSelectionOfAsset_fromPicker to openVerdict; a verdict known at once
 * leads straight to toggleJudged, a later one gets there through the answer block. toggleJudged
 * changes the list, the photo's selected flag and, for a photo already in a collage, the collage's
 * list. mutex_ guards selected_, judging_ and collageInfo_. finishPickingFromPicker hands the
 * result over and then empties the selection.
 */
#include "gallery/SPXGalleryAssetsSelectionManager.h"

#include <algorithm>

#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryImagePickerDelegate.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "platform/foundation/Log.h"

namespace {
std::mutex sharedMutex;
std::shared_ptr<SPXGalleryAssetsSelectionManager> shared;
std::function<bool(const SPXAsset&)> openCheckForTesting;

bool emptyIdentifier(const std::optional<std::string>& id) { return !id || id->empty(); }

// A photo object without a library photo gives an empty string, so code that matches photos by
// this value has to treat empty as no identifier.
std::string photoIdentifier(const SPXAsset& asset) {
    return asset.originalAsset() ? asset.originalAsset()->localIdentifier() : std::string();
}
}  // namespace

std::shared_ptr<SPXGalleryAssetsSelectionManager> SPXGalleryAssetsSelectionManager::sharedInstance() {
    std::lock_guard lock(sharedMutex);
    if (!shared) shared = std::make_shared<SPXGalleryAssetsSelectionManager>();
    return shared;
}

// Drops the shared instance and the remembered open verdicts; a check set by
// setOpenCheckForTesting stays in force until it is replaced.
void SPXGalleryAssetsSelectionManager::resetForTesting() {
    {
        std::lock_guard lock(sharedMutex);
        shared.reset();
    }
    SPXGalleryHelper::forgetOpenVerdicts();
}

void SPXGalleryAssetsSelectionManager::setOpenCheckForTesting(std::function<bool(const SPXAsset&)> check) {
    std::lock_guard lock(sharedMutex);
    openCheckForTesting = std::move(check);
}

// Asks the test check first, then the verdicts SPXGalleryHelper already knows, then starts a
// judgement. nullopt tells the caller not to toggle now: either this call started a judgement or
// an earlier one for the same photo is still running, in which case this call's judged block is
// dropped. When a value is returned, the caller makes the toggle itself.
std::optional<bool> SPXGalleryAssetsSelectionManager::openVerdict(const std::shared_ptr<SPXAsset>& asset, Picker* picker,
                                                                  std::function<void(bool accepted)> judged) {
    std::function<bool(const SPXAsset&)> check;
    {
        std::lock_guard lock(sharedMutex);
        // Copied out so that the check runs without sharedMutex held; a check that called
        // sharedInstance() would otherwise lock the same mutex twice.
        check = openCheckForTesting;
    }
    if (check) return check(*asset);
    const auto original = asset->originalAsset();
    if (auto known = SPXGalleryHelper::knownOpenVerdict(original)) return known;
    const std::string id = photoIdentifier(*asset);
    {
        std::lock_guard lock(mutex_);
        // Already on its way: this tap is ignored, the first one's verdict ticks the photo.
        if (std::find(judging_.begin(), judging_.end(), id) != judging_.end()) return std::nullopt;
        judging_.push_back(id);
    }
    std::weak_ptr<SPXGalleryAssetsSelectionManager> weak =
        std::static_pointer_cast<SPXGalleryAssetsSelectionManager>(shared_from_this());
    // Held weakly, since a judgement can outlast the picker. hadPicker tells a caller that passed
    // no picker, whose toggle still goes ahead, from one whose picker is gone when the answer
    // comes.
    std::weak_ptr<platform::foundation::Object> weakPicker;
    if (picker) weakPicker = picker->weak_from_this();
    auto answer = [weak, weakPicker, asset, id, judged = std::move(judged), hadPicker = picker != nullptr](bool openable) {
        auto self = weak.lock();
        if (!self) return;
        {
            // Erased in a scope of its own, because toggleJudged below locks mutex_ again and a
            // std::mutex must not be locked twice by one thread. It precedes the picker check, so
            // a photo whose picker closed can be judged again.
            std::lock_guard lock(self->mutex_);
            std::erase(self->judging_, id);
        }
        auto pickerObject = weakPicker.lock();
        if (hadPicker && !pickerObject) return;  // the picker closed meanwhile: nothing is taken
        auto config = SPXGalleryConfigManager::currentConfig();
        // Ticked by another road meanwhile: the verdict must not untick it.
        const bool alreadyTaken = config && config->canMultiSelect() && asset->isSelected();
        const bool accepted =
            alreadyTaken || self->toggleJudged(asset, dynamic_cast<Picker*>(pickerObject.get()), openable);
        if (judged) judged(accepted);
    };
    // A value here settles the question at once, so the identifier is withdrawn; left in judging_,
    // it would make later taps on this photo be ignored.
    if (auto now = SPXGalleryHelper::judgeOpenAsset(original, answer)) {
        std::lock_guard lock(mutex_);
        std::erase(judging_, id);
        return now;
    }
    return std::nullopt;
}

bool SPXGalleryAssetsSelectionManager::isJudgingAsset(const SPXAsset& asset) const {
    std::lock_guard lock(mutex_);
    return std::find(judging_.begin(), judging_.end(), photoIdentifier(asset)) != judging_.end();
}

bool SPXGalleryAssetsSelectionManager::isCollagePhotoLocked(const SPXAsset& asset) const {
    if (!collageInfo_) return false;
    const std::string id = photoIdentifier(asset);
    if (id.empty()) return false;
    return std::any_of(collageInfo_->prevSelectedAssets.begin(), collageInfo_->prevSelectedAssets.end(),
                       [&](const std::shared_ptr<SPXAsset>& entry) { return entry && photoIdentifier(*entry) == id; });
}

void SPXGalleryAssetsSelectionManager::resetSelectedAssets() {
    std::lock_guard lock(mutex_);
    selected_.clear();
    collageInfo_.reset();
}

bool SPXGalleryAssetsSelectionManager::canSelectAsset_fromPicker(const std::shared_ptr<SPXAsset>& asset,
                                                                 Picker* picker) const {
    (void)picker;
    // Both pixel sides must be non-zero: 0 x 3000 is refused, 1 x 1 passes. openVerdict and
    // toggleJudged use the photo without a null check, so this test has to come before them.
    return asset && asset->originalAsset() && asset->originalAsset()->pixelWidth() != 0 &&
           asset->originalAsset()->pixelHeight() != 0;
}

bool SPXGalleryAssetsSelectionManager::toggleSelectionOfAsset_fromPicker(const std::shared_ptr<SPXAsset>& asset,
                                                                         Picker* picker,
                                                                         std::function<void(bool accepted)> judged) {
    if (!canSelectAsset_fromPicker(asset, picker)) return false;
    auto config = SPXGalleryConfigManager::currentConfig();
    const bool multi = config && config->canMultiSelect();
    // Letting a photo go needs no judgement.
    if (multi && asset->isSelected()) return toggleJudged(asset, picker, true);
    const auto verdict = openVerdict(asset, picker, std::move(judged));
    if (!verdict) return false;  // judged off the main thread; the toggle follows the verdict
    return toggleJudged(asset, picker, *verdict);
}

// Answers true unless the photo is refused as unopenable or the limit is reached. The
// configuration is read again because a late verdict may arrive after it changed; a missing one
// counts as a single pick.
bool SPXGalleryAssetsSelectionManager::toggleJudged(const std::shared_ptr<SPXAsset>& asset, Picker* picker,
                                                    bool openable) {
    auto config = SPXGalleryConfigManager::currentConfig();
    const bool multi = config && config->canMultiSelect();
    // Taking a photo, never letting one go, needs its picture: one that cannot be opened is
    // refused here, on every screen of the picker, with the reason.
    if ((!multi || !asset->isSelected()) && !openable) {
        platform::foundation::log("SPXGalleryAssetsSelectionManager: a photo that cannot be opened was refused: " +
                                  photoIdentifier(*asset));
        SPXGalleryHelper::showCannotBeOpenedAlert();
        return false;
    }
    std::shared_ptr<SPXGalleryImagePickerDelegate> limitDelegate;
    {
        std::lock_guard lock(mutex_);
        if (!multi) {
            // A single pick replaces whatever was there and leaves the photo's selected flag
            // alone, so a second tap picks the photo again instead of letting it go.
            selected_.assign(1, asset);
            return true;
        }
        if (asset->isSelected()) {
            auto it = std::find_if(selected_.begin(), selected_.end(),
                                   [&](const std::shared_ptr<SPXAsset>& entry) { return entry->isEqual(*asset); });
            if (it != selected_.end()) {
                selected_.erase(it);
                asset->setSelected(false);
            } else if (isCollagePhotoLocked(*asset)) {
                // A photo of the collage unticked: it leaves the collage's list, and so the collage.
                const std::string id = photoIdentifier(*asset);
                auto& previous = collageInfo_->prevSelectedAssets;
                // The erase needs a match to exist; isCollagePhotoLocked has just found one under
                // the same lock.
                previous.erase(std::find_if(previous.begin(), previous.end(),
                                            [&](const auto& entry) { return entry && photoIdentifier(*entry) == id; }));
                asset->setSelected(false);
            }
            return true;
        }
        if (isCollagePhotoLocked(*asset)) {
            // Already in the collage: ticked, not added a second time.
            asset->setSelected(true);
            return true;
        }
        // The collage's photos use up room too. With a maximum of 5, 2 in the collage and 2
        // picked, 2 + 2 is below 5 and the photo is added; the next one meets 3 + 2 = 5 and falls
        // through to the limit.
        const std::size_t previous = collageInfo_ ? collageInfo_->prevSelectedAssets.size() : 0;
        if (selected_.size() + previous < config->maxSelectCount()) {
            selected_.push_back(asset);
            asset->setSelected(true);
            return true;
        }
        // Noted here and called once the lock is gone, since a delegate that came back to this
        // manager, say for selectedAssets(), would block on it.
        limitDelegate = config->pickerDelegate();
    }
    if (limitDelegate) limitDelegate->galleryImagePickerControllerDidReachMaxLimit(picker);
    return false;
}

// Sets the flag but never clears it. To get rid of a stale tick, the caller has to clear the flag
// first and then let this method restore it where it still holds.
void SPXGalleryAssetsSelectionManager::fixStateOfAsset(const std::shared_ptr<SPXAsset>& asset) const {
    if (!asset || asset->isSelected()) return;
    std::lock_guard lock(mutex_);
    if (std::any_of(selected_.begin(), selected_.end(),
                    [&](const std::shared_ptr<SPXAsset>& entry) { return entry->isEqual(*asset); }) ||
        isCollagePhotoLocked(*asset))
        asset->setSelected(true);
}

std::uint32_t SPXGalleryAssetsSelectionManager::numberOfSelectedAssetsInAssetCollection(
    const SPXAssetCollection& collection) const {
    std::lock_guard lock(mutex_);
    // For moments, the entries counted are those with a missing or empty collection identifier.
    // For another collection an entry needs an identifier equal to the collection's, so one
    // without is not counted there.
    if (collection.isMoments()) {
        return static_cast<std::uint32_t>(std::count_if(selected_.begin(), selected_.end(), [](const auto& entry) {
            return emptyIdentifier(entry->assetCollectionLocalIdentifier());
        }));
    }
    const auto id = collection.localIdentifier();
    return static_cast<std::uint32_t>(std::count_if(selected_.begin(), selected_.end(), [&](const auto& entry) {
        return entry->assetCollectionLocalIdentifier() && entry->assetCollectionLocalIdentifier() == id;
    }));
}

// The photos are copied under the lock and the delegate is called without it, while the selection
// still stands. Without a delegate the pick is dropped, and the answer is true either way.
bool SPXGalleryAssetsSelectionManager::finishPickingFromPicker(Picker* picker) {
    auto config = SPXGalleryConfigManager::currentConfig();
    auto delegate = config ? config->pickerDelegate() : nullptr;
    if (delegate) {
        SPXGalleryImagePickerDelegate::MediaInfos infos;
        Assets picked;
        {
            std::lock_guard lock(mutex_);
            if (collageInfo_) picked = collageInfo_->prevSelectedAssets;
            picked.insert(picked.end(), selected_.begin(), selected_.end());
        }
        for (const auto& asset : picked) {
            auto info = std::make_shared<SPXGalleryMediaInfo>();
            info->setSpxAsset(asset);
            infos.push_back(info);
        }
        delegate->galleryImagePickerController_didFinishPickingMediaWithInfos(picker, infos);
    }
    resetSelectedAssets();
    return true;
}

void SPXGalleryAssetsSelectionManager::deselectAllAssetsInAssetCollection(const SPXAssetCollection& collection) {
    // These two collections match by library photo, whatever album an entry was picked from.
    // deselectAsset_inAssetCollection locks for itself, so mutex_ may only be taken after this
    // branch.
    if (collection.isMoments() || collection.isRecentlyAdded()) {
        for (const auto& asset : collection.assets().value_or(Assets{})) deselectAsset_inAssetCollection(asset, collection);
        return;
    }
    const auto id = collection.localIdentifier();
    std::lock_guard lock(mutex_);
    std::erase_if(selected_, [&](const auto& entry) { return entry->assetCollectionLocalIdentifier() == id; });
}

void SPXGalleryAssetsSelectionManager::deselectAsset_inAssetCollection(const std::shared_ptr<SPXAsset>& asset,
                                                                      const SPXAssetCollection& collection) {
    if (!asset) return;
    std::lock_guard lock(mutex_);
    if (collection.isMoments() || collection.isRecentlyAdded()) {
        const std::string id = photoIdentifier(*asset);
        std::erase_if(selected_, [&](const auto& entry) { return photoIdentifier(*entry) == id; });
    } else {
        std::erase_if(selected_, [&](const auto& entry) { return entry->isEqual(*asset); });
    }
}

void SPXGalleryAssetsSelectionManager::deselectAssetsIfNeededWithCurrentAssets_inAssetCollection(
    const Assets& current, const SPXAssetCollection& collection) {
    // With A, B, C in the collection and A, C in current, B is deselected. The collection must
    // still hold its earlier list when this runs; if it already held the current one, nothing
    // would be dropped.
    for (const auto& asset : collection.assets().value_or(Assets{})) {
        const bool kept = std::any_of(current.begin(), current.end(),
                                      [&](const auto& entry) { return entry && entry->isEqual(*asset); });
        if (!kept) deselectAsset_inAssetCollection(asset, collection);
    }
}

SPXGalleryAssetsSelectionManager::Assets SPXGalleryAssetsSelectionManager::selectedAssets() const {
    std::lock_guard lock(mutex_);
    return selected_;
}

std::shared_ptr<SPXGalleryCollageInfo> SPXGalleryAssetsSelectionManager::collageInfo() const {
    std::lock_guard lock(mutex_);
    return collageInfo_;
}

void SPXGalleryAssetsSelectionManager::setCollageInfo(std::shared_ptr<SPXGalleryCollageInfo> info) {
    std::lock_guard lock(mutex_);
    collageInfo_ = std::move(info);
}
