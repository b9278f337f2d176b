#include "gallery/legacy/SPXAssetsLibrary.h"

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXClassRegistry.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerDelegate.h"

void SPXAssetsLibrary::registerClass() {
    KXClassRegistry<KXAssetsLibrary, std::shared_ptr<KXConfig>>::registerClass(
        "SPXAssetsLibrary", [](std::shared_ptr<KXConfig> config) { return std::make_shared<SPXAssetsLibrary>(std::move(config)); });
}

std::uint32_t SPXAssetsLibrary::getCountOfSelectedAssets() const {
    const auto all = static_cast<std::int64_t>(selectedAssets_.size());
    const auto newOnes = all - prevSelectedAssetsCount_;
    return newOnes > 0 ? static_cast<std::uint32_t>(newOnes) : 0;
}

bool SPXAssetsLibrary::didFinishPicking(KXImagePickerController* picker) {
    KXImagePickerDelegate::Items items(selectedAssets_.begin(), selectedAssets_.end());
    if (auto delegate = config_ ? config_->imagePickerDelegate() : nullptr)
        delegate->kxImagePickerController_didFinishPickingMediaWithInfos(picker, items);
    return true;
}
