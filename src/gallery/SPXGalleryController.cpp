#include "gallery/SPXGalleryController.h"

#include <map>
#include <optional>
#include <utility>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryLauncher.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringFormat.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"

namespace {

constexpr const char* kStatisticsArea = "agy";

struct ClickRecord {
    std::string action;
    std::optional<std::string> documentId;
    bool modePrefix = false;
};

using ClickTable = std::map<std::pair<std::string, std::string>, ClickRecord>;

const ClickTable& singleSelectTable() {
    static const ClickTable table = {
        {{"ali", "cancelbtn"}, {"cancel"}},
        {{"ali", "cameraroll"}, {"albumselect", "_all"}},
        {{"ali", "others"}, {"albumselect", "_other"}},
        {{"pli", "backbtn"}, {"gotoalbumlist"}},
        {{"pli", "cancelbtn"}, {"cancel"}},
        {{"pli", "phototmb"}, {"photoselectinlist"}},
        {{"pht", "backbtn"}, {"gotophotolist"}},
        {{"pht", "cancelbtn"}, {"cancel"}},
        {{"pht", "infobtn"}, {"photoinfo"}},
        {{"pht", "attachbtn"}, {"photoselectinend"}},
        {{"pht", "sharebtn"}, {"sharebtn", std::nullopt, true}},
        {{"pht", "trashbtn"}, {"photodelete", std::nullopt, true}},
        {{"pht", "designbtn"}, {"photoselect", std::nullopt, true}},
    };
    return table;
}

const ClickTable& multiSelectTable() {
    static const ClickTable table = {
        {{"ali", "cancelbtn"}, {"cancel"}},
        {{"ali", "cameraroll"}, {"albumselect", "_all"}},
        {{"ali", "others"}, {"albumselect", "_other"}},
        {{"ali", "attachbtn"}, {"clgphotoselect"}},
        {{"pli", "backbtn"}, {"gotoalbumlist"}},
        {{"pli", "cancelbtn"}, {"cancel"}},
        {{"pli", "phototmb"}, {"photoselectinlist"}},
        {{"pli", "photocheck"}, {"clgphotoaddinlist"}},
        {{"pli", "photouncheck"}, {"clgphotocancel"}},
        {{"pli", "attachbtn"}, {"clgphotoselect"}},
        {{"pht", "backbtn"}, {"gotophotolist"}},
        {{"pht", "infobtn"}, {"photoinfo"}},
        {{"pht", "checkbtn"}, {"clgphotoaddinend"}},
        {{"pht", "uncheckbtn"}, {"clgphotocancel"}},
        {{"pht", "attachbtn"}, {"clgphotoselect"}},
    };
    return table;
}

void record(const ClickTable& table, const std::string& areaId, const std::string& action) {
    auto it = table.find({areaId, action});
    if (it == table.end()) return;
    const ClickRecord& click = it->second;
    if (click.modePrefix) {
        TapsyTracker::didClickWithAreaId_action(kStatisticsArea, click.action);
    } else if (click.documentId) {
        TapsyTracker::didClickWithAreaIdNoPrefix_action_documentId(kStatisticsArea, click.action, click.documentId);
    } else {
        TapsyTracker::didClickWithAreaIdNoPrefix_action(kStatisticsArea, click.action);
    }
}

}  // namespace

std::shared_ptr<SPXGalleryController> SPXGalleryController::initWithDelegate(
    std::weak_ptr<SPXGalleryControllerDelegate> delegate) {
    return std::make_shared<SPXGalleryController>(std::move(delegate));
}

void SPXGalleryController::registerMaker() {
    SPXGalleryControllerContract::maker() = [](std::weak_ptr<SPXGalleryControllerDelegate> delegate) {
        return std::static_pointer_cast<SPXGalleryControllerContract>(initWithDelegate(std::move(delegate)));
    };
    SPXGalleryMediaInfo::registerMaker();
}

// ---- Launching ----

void SPXGalleryController::launchCustomPicker(const std::shared_ptr<SPXGalleryConfig>& config) {
    if (!SPXUtility::isOSVersionOverIOS8()) {
        platform::foundation::log("KXImagePickerController is not available yet");
        return;
    }
    auto self = std::static_pointer_cast<SPXGalleryController>(shared_from_this());
    config->setPickerDelegate(self);
    auto launcher = std::make_shared<SPXGalleryLauncher>();
    launcher->launch(config);
}

void SPXGalleryController::launchGalleryWithConfig(const std::shared_ptr<SPXGalleryConfig>& config) {
    if (!config) return;
    SPXGalleryConfigManager::lastInfo()->setShouldUseStateBeforeClose(false);
    launchCustomPicker(config);
}

void SPXGalleryController::launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(
    const std::shared_ptr<SPXGalleryConfig>& config, const std::shared_ptr<platform::foundation::Object>& asset,
    std::int32_t index, bool useAlbumState, bool shouldShowImageEnd) {
    if (!config) return;
    auto lastInfo = SPXGalleryConfigManager::lastInfo();
    lastInfo->setShouldUseStateBeforeClose(useAlbumState);
    if (!useAlbumState) {
        lastInfo->resetAssetAndStateInfo();
        if (index != -1) {
            lastInfo->setShouldUseStateBeforeClose(true);
            lastInfo->setAsset(std::make_shared<SPXAsset>(SPXGalleryHelper::PHAssetFromAsset(asset), std::nullopt));
            lastInfo->setAssetIndex(index);
            lastInfo->setState(SPXGalleryViewStatePhotoView);
        }
    }
    SPXGalleryConfigManager::sharedInstance()->setShouldShowImageEnd(shouldShowImageEnd);
    launchCustomPicker(config);
}

void SPXGalleryController::launchGalleryWithConfig_selectedCollageImageMoldels_layoutCount(
    const std::shared_ptr<SPXGalleryConfig>& config,
    const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& collageMediaInfos, std::uint32_t layoutCount) {
    if (!config) return;
    SPXGalleryConfigManager::lastInfo()->setShouldUseStateBeforeClose(false);
    auto collage = std::make_shared<SPXGalleryCollageInfo>();
    collage->layoutCount = static_cast<std::int32_t>(layoutCount);
    for (const auto& info : collageMediaInfos)
        if (info && info->spxAsset()) collage->prevSelectedAssets.push_back(info->spxAsset());
    SPXGalleryAssetsSelectionManager::sharedInstance()->setCollageInfo(std::move(collage));
    launchCustomPicker(config);
}

// ---- Picker reports ----

void SPXGalleryController::galleryImagePickerController_didFinishPickingMediaWithInfos(Picker* picker,
                                                                                       const MediaInfos& infos) {
    picker_didFinishPickingMediaWithInfos(picker, infos);
}

void SPXGalleryController::galleryImagePickerController_shareImage(
    Picker* picker, const std::shared_ptr<platform::graphics::Image>& image) {
    picker_shareImage(picker, image);
}

void SPXGalleryController::galleryImagePickerControllerDidCancel(Picker* picker) { pickerDidCancel(picker); }

void SPXGalleryController::galleryImagePickerControllerDidReachMaxLimit(Picker* picker) { pickerDidReachMaxLimit(picker); }

void SPXGalleryController::galleryImagePickerController_didClickWithAreaId_action(Picker* picker,
                                                                                  const std::string& areaId,
                                                                                  const std::string& action) {
    auto config = SPXGalleryConfigManager::currentConfig();
    picker_didClickWithAreaId_action_canMultiSelect(picker, areaId, action, config && config->canMultiSelect());
}

void SPXGalleryController::galleryImagePickerController_didDeletePhotoFromImagePicker(
    Picker* picker, const std::shared_ptr<SPXAsset>& asset) {
    (void)picker, (void)asset;
    if (auto delegate = delegate_.lock()) delegate->galleryController_didDeletePhotoFromGallery(this);
}

void SPXGalleryController::imagePickerController_didFinishPickingMediaWithInfo(
    platform::ui::ImagePickerController& picker, const platform::foundation::Dictionary& info) {
    SPXImagePickerInfo converted;
    if (auto it = info.find(platform::ui::kImagePickerControllerOriginalImage); it != info.end())
        converted.originalImage = std::dynamic_pointer_cast<platform::graphics::Image>(it->second.asObject());
    if (auto it = info.find(platform::ui::kImagePickerControllerReferenceURL); it != info.end()) {
        if (const auto* text = it->second.asString()) converted.referenceURL = *text;
    }
    if (auto delegate = delegate_.lock()) delegate->imagePickerController_didFinishPickingMediaWithInfo(&picker, converted);
}

void SPXGalleryController::imagePickerControllerDidCancel(platform::ui::ImagePickerController& picker) {
    if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(&picker);
}

void SPXGalleryController::navigationController_willShowViewController_animated(
    platform::ui::NavigationController& navigationController, const std::shared_ptr<platform::ui::ViewController>& shown,
    bool animated) {
    (void)shown, (void)animated;
    if (SPXUtility::isOSVersionOverIOS7()) SPXSkinManager::setCommonNavigationTitleBar(navigationController.navigationBar());
}

// ---- The funnel ----

void SPXGalleryController::storePicker(Picker* picker) {
    imagePickerController_.reset();
    if (picker) imagePickerController_ = std::dynamic_pointer_cast<Picker>(picker->shared_from_this());
}

void SPXGalleryController::picker_didFinishPickingMediaWithInfos(Picker* picker, const MediaInfos& infos) {
    storePicker(picker);
    if (auto delegate = delegate_.lock()) delegate->galleryController_didFinishPickingMediaWithInfos(this, infos);
}

void SPXGalleryController::picker_shareImage(Picker* picker, const std::shared_ptr<platform::graphics::Image>& image) {
    storePicker(picker);
    auto scaled = UIImageSPXAdditions::resizeImageMaximum2560(image);
    if (auto delegate = delegate_.lock()) delegate->galleryController_shareImage(this, scaled);
}

void SPXGalleryController::pickerDidCancel(Picker* picker) {
    storePicker(picker);
    // Only the older picker keeps its state in the camera; the gallery's own screens write
    // their last state themselves when they close.
    if (auto delegate = delegate_.lock()) delegate->galleryControllerDidCancel(this);
}

void SPXGalleryController::pickerDidReachMaxLimit(Picker* picker) {
    (void)picker;
    auto alert = SPXCustomAlertView::init();
    alert->showMessage_withButtonText_action_animated(
        platform::foundation::stringWithFormat(SPXLocalizedString("gallery_max_attach_guide"), kLimitAlertCount),
        SPXLocalizedString("OK"), nullptr, true);
}

void SPXGalleryController::picker_didClickWithAreaId_action_canMultiSelect(Picker* picker, const std::string& areaId,
                                                                           const std::string& action,
                                                                           bool canMultiSelect) {
    (void)picker;
    if (canMultiSelect) {
        sendCollageTapsyDidClickWithAreaId_action(areaId, action);
    } else {
        sendTapsyDidClickWithAreaId_action(areaId, action);
    }
}

void SPXGalleryController::sendTapsyDidClickWithAreaId_action(const std::string& areaId, const std::string& action) {
    record(singleSelectTable(), areaId, action);
}

void SPXGalleryController::sendCollageTapsyDidClickWithAreaId_action(const std::string& areaId,
                                                                     const std::string& action) {
    record(multiSelectTable(), areaId, action);
}

std::shared_ptr<platform::ui::NavigationController> SPXGalleryController::imagePickerController() const {
    return imagePickerController_.lock();
}
