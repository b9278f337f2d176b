/*
 * Keeps a selection in which the collage's earlier photos sit beside the new picks. The earlier
 * records are held both in selectedAssets_ and in prevSelectedAssets_, with their number in
 * prevSelectedAssetsCount_, and an untick has to keep the three in step. Toggling is left to the
 * base class, with a check before it and a clean-up after it.
 */
#include "gallery/legacy/SPXAssetsLibrary.h"

#include <algorithm>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXClassRegistry.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerDelegate.h"

void SPXAssetsLibrary::registerClass() {
    KXClassRegistry<KXAssetsLibrary, std::shared_ptr<KXConfig>>::registerClass(
        "SPXAssetsLibrary", [](std::shared_ptr<KXConfig> config) { return std::make_shared<SPXAssetsLibrary>(std::move(config)); });
}

// Subtracts in signed 64 bits so that a count above the selection's size gives 0 and does not
// wrap: 5 selected with 2 earlier gives 3, 1 with 2 gives 0.
std::uint32_t SPXAssetsLibrary::getCountOfSelectedAssets() const {
    const auto all = static_cast<std::int64_t>(selectedAssets_.size());
    const auto newOnes = all - prevSelectedAssetsCount_;
    return newOnes > 0 ? static_cast<std::uint32_t>(newOnes) : 0;
}

// Compares addresses, so another record of the same photo is not previous; isSamePick bridges that
// by URL.
bool SPXAssetsLibrary::isPrevious(const KXAsset& asset) const {
    return std::any_of(prevSelectedAssets_.begin(), prevSelectedAssets_.end(),
                       [&](const auto& previous) { return previous.get() == &asset; });
}

bool SPXAssetsLibrary::isSamePick(const KXAsset& a, const KXAsset& b) const {
    if (KXAssetsLibrary::isSamePick(a, b)) return true;
    // The URL decides only when one side is a collage photo. The test of a's URL keeps two records
    // without one from matching each other.
    return (isPrevious(a) || isPrevious(b)) && a.URL() && a.URL() == b.URL();
}

bool SPXAssetsLibrary::toggleAssetSelection(const std::shared_ptr<KXAsset>& asset) {
    // An untick that lets one of the collage's photos go: it leaves their list and their count.
    std::shared_ptr<KXAsset> previous;
    if (asset && !asset->selected() && config_ && config_->canMultiSelect() &&
        std::any_of(selectedAssets_.begin(), selectedAssets_.end(),
                    [&](const auto& chosen) { return chosen && isSamePick(*chosen, *asset); })) {
        // Already chosen (a collage's photo shown by a record not yet marked): ticked, not added.
        asset->setSelected(true);
        return true;
    }
    // The stored record is looked up before the base call, which may drop it from the selection,
    // and may be a different object from the one tapped.
    if (asset && asset->selected() && config_ && config_->canMultiSelect()) {
        const auto it = std::find_if(selectedAssets_.begin(), selectedAssets_.end(),
                                     [&](const auto& chosen) { return chosen && isSamePick(*chosen, *asset); });
        if (it != selectedAssets_.end() && isPrevious(**it)) previous = *it;
    }
    const bool answer = KXAssetsLibrary::toggleAssetSelection(asset);
    // The earlier list and count shrink only once the record has really left the selection.
    if (previous && std::find(selectedAssets_.begin(), selectedAssets_.end(), previous) == selectedAssets_.end()) {
        prevSelectedAssets_.erase(std::remove(prevSelectedAssets_.begin(), prevSelectedAssets_.end(), previous),
                                  prevSelectedAssets_.end());
        if (prevSelectedAssetsCount_ > 0) --prevSelectedAssetsCount_;
    }
    return answer;
}

bool SPXAssetsLibrary::didFinishPicking(KXImagePickerController* picker) {
    KXImagePickerDelegate::Items items(selectedAssets_.begin(), selectedAssets_.end());
    // Without a configuration or delegate nothing is sent, and the answer is still true.
    if (auto delegate = config_ ? config_->imagePickerDelegate() : nullptr)
        delegate->kxImagePickerController_didFinishPickingMediaWithInfos(picker, items);
    return true;
}
