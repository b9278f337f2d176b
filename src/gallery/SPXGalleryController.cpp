/*
 * Opens one of two photo pickers and brings their reports together for a single delegate. Each
 * launch checks the system version: older systems get the KX picker through launchLegacyPicker,
 * newer ones get the gallery through launchCustomPicker, with start state passed in process-wide
 * managers that must be filled before the launch. Reports from both pickers meet in the shared
 * picker_ and pickerDid methods. Finish, share and cancel first remember the picker weakly, since
 * the index and state queries read it from there. The delegate is weak too, so reports are dropped
 * once it is gone.
 */
#include "gallery/SPXGalleryController.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryLauncher.h"
#include "gallery/SPXGalleryPhotoViewController.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXEndMenuBarView.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXMediaInfo.h"
#include "gallery/legacy/KXMenuBarView.h"
#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/SPXAssetsLibrary.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringFormat.h"
#include "platform/photos/AssetsGroup.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/ui/Button.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"

namespace {

// The newest photo of the camera roll, looked up on the library's queue; nullptr for an empty
// roll or when the library does not answer within its bound.
std::shared_ptr<platform::photos::AssetsLibraryAsset> newestCameraRollPhoto(KXAssetsLibrary& library) {
    // The result and the semaphore are shared with the blocks because the library may still call
    // them after the wait below has timed out and this function has returned.
    auto found = std::make_shared<std::shared_ptr<platform::photos::AssetsLibraryAsset>>();
    auto done = std::make_shared<platform::dispatch::DispatchSemaphore>(0);
    library.enumerateGroupsWithTypes_usingBlock_failureBlock(
        platform::photos::kAssetsGroupSavedPhotos,
        [found, done](std::shared_ptr<platform::photos::AssetsGroup> group, bool* stop) {
            // The library ends its enumeration with a null group. With no group at all, that call
            // is the one that signals, so the waiter need not sit out the timeout.
            if (group) {
                *stop = true;
                // The filter has to be set before enumerating, so that videos are passed over.
                // Going in reverse makes the first asset delivered the newest one.
                group->setAssetsFilter(platform::photos::AssetsFilter::AllPhotos);
                group->enumerateAssetsWithOptions_usingBlock(
                    platform::photos::AssetsGroup::kEnumerationReverse,
                    [found](std::shared_ptr<platform::photos::AssetsLibraryAsset> asset, std::size_t, bool* stopAssets) {
                        // The enumeration also ends with a null asset, which must not overwrite a
                        // photo already found.
                        if (!asset) return;
                        *found = asset;
                        *stopAssets = true;
                    });
            }
            done->signal();
        },
        [done](const platform::foundation::Error&) { done->signal(); });
    // This blocks the calling thread, for at most kLookupTimeout. A timeout, a library failure and
    // an empty roll all give the caller nullptr.
    if (!done->wait(KXAssetsLibrary::kLookupTimeout)) return nullptr;
    return *found;
}

}  // namespace

std::shared_ptr<SPXGalleryController> SPXGalleryController::initWithDelegate(
    std::weak_ptr<SPXGalleryControllerDelegate> delegate) {
    return std::make_shared<SPXGalleryController>(std::move(delegate));
}

void SPXGalleryController::registerClasses() {
    KXAssetsLibrary::registerClass();
    SPXAssetsLibrary::registerClass();
    // The bars with the application's collage forms, which its configurations name.
    KXMenuBarView::registerClass();
    KXEndMenuBarView::registerClass();
}

// ---- Launching ----

void SPXGalleryController::launchCustomPicker(const std::shared_ptr<SPXGalleryConfig>& config) {
    auto self = std::static_pointer_cast<SPXGalleryController>(shared_from_this());
    // This replaces any delegate the caller had put in the configuration. The configuration holds
    // it weakly, so this controller has to stay alive while the picker is open for results to
    // arrive.
    config->setPickerDelegate(self);
    auto launcher = std::make_shared<SPXGalleryLauncher>();
    launcher->launch(config);
}

// Prepares the older picker and hands it to the opener, which picks the first screen. The opener
// may run after this method has returned, when the person answers the access question, and does
// not run at all if access is refused. It should therefore capture what it needs by value.
void SPXGalleryController::launchLegacyPicker(const std::shared_ptr<SPXGalleryConfig>& config,
                                              const std::function<void(KXImagePickerController&)>& opener) {
    // The counterpart is built only when there is none and is then kept in the configuration. A
    // second launch with the same configuration reuses it, with the values copied the first time.
    if (!config->legacyConfig()) {
        // A configuration made without the builders: the older picker's counterpart of its
        // fields.
        auto made = KXConfig::singleImageSelectConfigWithParentViewController_imagePickerDelegate(
            config->pickerParentViewController(), {});
        made->setImageEndPresentStyle(1);
        // The older picker gets its own bundle here; the bundle name of the gallery configuration
        // is not carried over.
        made->setBundleName("VomoGallery_CameraSkin.bundle");
        made->toNotSupportRotationConfig();
        made->setCanMultiSelect(config->canMultiSelect());
        made->setMaxSelectCount(config->maxSelectCount());
        made->setIsStatusBarHiddenAlways(config->isStatusBarHiddenAlways());
        made->setHasStampHistory(config->hasStampHistory());
        made->setSkipCrop(config->skipCrop());
        config->setLegacyConfig(made);
    }
    const auto& legacy = config->legacyConfig();
    auto self = std::static_pointer_cast<SPXGalleryController>(shared_from_this());
    legacy->setImagePickerDelegate(std::static_pointer_cast<KXImagePickerDelegate>(self));
    auto picker = KXImagePickerController::initWithConfig(legacy);
    // The controller takes two roles for the older picker: the one above brings picks and cancels,
    // this one brings navigation callbacks, which style the bar and the viewer's back button as
    // screens appear.
    picker->setDelegate(std::static_pointer_cast<platform::ui::NavigationControllerDelegate>(self));
    picker->updateGalleryForLanguageCode(SPXSettings::getQBLanguageCode());
    SPXSkinManager::setCommonNavigationTitleBar(picker->navigationBar());
    // The entries do not ask for photo access themselves: a library that is refused opens the
    // system picker instead, and an undecided one asks first.
    const int status = platform::photos::AssetsLibrary::authorizationStatus();
    // These are the assets library's authorization values: 1 is restricted, 2 is denied, 0 is not
    // yet determined. The remaining value, 3, is authorized and goes straight to the opener.
    if (status == 1 || status == 2) {
        picker->showUIImagePicker();
    } else if (status == 0) {
        // Capturing the picker by value keeps it alive until the answer comes, since nothing has
        // presented it yet.
        picker->assetsLibrary()->checkAssetsLibraryAccessable([picker, opener](bool accessible) {
            if (accessible) {
                opener(*picker);
            } else {
                picker->showUIImagePicker();
            }
        });
    } else {
        opener(*picker);
    }
}

// Opens the picker with no remembered position; a null configuration does nothing. The flag is
// cleared before the launch because the last-info object is process-wide and an earlier launch may
// have left it true.
void SPXGalleryController::launchGalleryWithConfig(const std::shared_ptr<SPXGalleryConfig>& config) {
    if (!config) return;
    if (!SPXUtility::isOSVersionOverIOS8()) {
        launchLegacyPicker(config, [](KXImagePickerController& picker) { picker.showGalleryImagePicker(); });
        return;
    }
    SPXGalleryConfigManager::lastInfo()->setShouldUseStateBeforeClose(false);
    launchCustomPicker(config);
}

// Opens the picker at a remembered position, at a given photo, or at its start. useAlbumState
// wins: with it set, asset and index are ignored on both paths. Otherwise an index of -1 means
// that no photo was given.
void SPXGalleryController::launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(
    const std::shared_ptr<SPXGalleryConfig>& config, const std::shared_ptr<platform::foundation::Object>& asset,
    std::int32_t index, bool useAlbumState, bool shouldShowImageEnd) {
    if (!config) return;
    if (!SPXUtility::isOSVersionOverIOS8()) {
        // The asset comes as a plain object. One of another type casts to null and is then treated
        // like a missing asset, so the newest photo is shown instead.
        auto al = std::dynamic_pointer_cast<platform::photos::AssetsLibraryAsset>(asset);
        launchLegacyPicker(config, [al, index, useAlbumState, shouldShowImageEnd](KXImagePickerController& picker) {
            if (useAlbumState) {
                // This state is what saveCurrentStateOfGallery wrote when an older picker was
                // cancelled. State 2 reopens the viewer at the saved asset, group and index; the
                // other states open the picker without a position. It is read inside the opener,
                // so it is current when access has been granted.
                auto state = SPXCameraStatusManager::sharedInstance();
                if (state->currentAlbumState() == 2) {
                    std::optional<platform::foundation::URL> groupURL;
                    if (state->currentAlbumGroupURL()) groupURL = platform::foundation::URL::URLWithString(*state->currentAlbumGroupURL());
                    picker.showGalleryEndWithALAsset_groupURL_atIndex(state->currentAlbumAsset(picker.assetsLibrary()),
                                                                      groupURL,
                                                                      static_cast<std::uint32_t>(state->currentAlbumIndex()));
                } else if (state->currentAlbumState() != 0) {
                    picker.showGalleryImagePicker();
                } else {
                    picker.showGalleryImagePicker(false);
                }
            } else if (index != -1 || shouldShowImageEnd) {
                // No asset (the camera's recent-photo button): the newest photo of the camera roll.
                auto shown = al ? al : newestCameraRollPhoto(*picker.assetsLibrary());
                // With index -1 and shouldShowImageEnd set, the index becomes 0. Without the
                // clamp, the cast to unsigned would turn -1 into 4294967295.
                picker.showGalleryEndWithALAsset_groupURL_atIndex(shown, std::nullopt,
                                                                  static_cast<std::uint32_t>(std::max(index, 0)));
            } else {
                picker.showGalleryImagePicker();
            }
        });
        return;
    }
    auto lastInfo = SPXGalleryConfigManager::lastInfo();
    lastInfo->setShouldUseStateBeforeClose(useAlbumState);
    // When the album state is wanted, the last info stays as the gallery left it. Otherwise it is
    // reset first, so that nothing of an earlier visit mixes with the photo set below.
    if (!useAlbumState) {
        lastInfo->resetAssetAndStateInfo();
        if (index != -1) {
            // A given photo is opened through the same restore path: the flag goes back to true
            // and the last info is filled as if the gallery had been closed on that photo. Doing
            // this before the reset would lose it.
            lastInfo->setShouldUseStateBeforeClose(true);
            lastInfo->setAsset(std::make_shared<SPXAsset>(SPXGalleryHelper::PHAssetFromAsset(asset), std::nullopt));
            lastInfo->setAssetIndex(index);
            lastInfo->setState(SPXGalleryViewStatePhotoView);
        }
    }
    // Written on each launch through here, false included, so that a true from an earlier one does
    // not carry over.
    SPXGalleryConfigManager::sharedInstance()->setShouldShowImageEnd(shouldShowImageEnd);
    launchCustomPicker(config);
}

// Opens the picker for a collage that may already hold photos. Those photos are handed over before
// the picker is shown, because they count against the limit. Infos that are null or lack the asset
// type of the picker in use are left out.
void SPXGalleryController::launchGalleryWithConfig_selectedCollageImageMoldels_layoutCount(
    const std::shared_ptr<SPXGalleryConfig>& config,
    const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& collageMediaInfos, std::uint32_t layoutCount) {
    if (!config) return;
    if (!SPXUtility::isOSVersionOverIOS8()) {
        launchLegacyPicker(config, [collageMediaInfos, layoutCount](KXImagePickerController& picker) {
            // The collage fields exist only on the application's own library class. With any other
            // library the picker still opens, but without the earlier photos.
            if (auto library = std::dynamic_pointer_cast<SPXAssetsLibrary>(picker.assetsLibrary())) {
                KXAssetsLibrary::Assets earlier;
                for (const auto& info : collageMediaInfos)
                    if (info && info->kxAsset()) earlier.push_back(info->kxAsset());
                library->setLayoutCount(static_cast<std::int32_t>(layoutCount));
                // The count is of the photos kept, not of the infos passed in: three infos of
                // which one has no KX asset give 2.
                library->setPrevSelectedAssetsCount(static_cast<std::int32_t>(earlier.size()));
                // The earlier photos go into the current selection as well as into their own list,
                // so they start out selected and can still be told from new picks.
                library->selectedAssets().insert(library->selectedAssets().end(), earlier.begin(), earlier.end());
                library->setPrevSelectedAssets(earlier);
            }
            picker.showGalleryImagePicker();
        });
        return;
    }
    SPXGalleryConfigManager::lastInfo()->setShouldUseStateBeforeClose(false);
    auto collage = std::make_shared<SPXGalleryCollageInfo>();
    collage->layoutCount = static_cast<std::int32_t>(layoutCount);
    for (const auto& info : collageMediaInfos)
        if (info && info->spxAsset()) collage->prevSelectedAssets.push_back(info->spxAsset());
    // The selection manager is shared, so this has to be set before the launch for the new picker
    // to find it.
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
    // The gallery's configuration is read from the process-wide manager, while the older picker
    // carries its own. Without a configuration the click counts as single-pick.
    auto config = SPXGalleryConfigManager::currentConfig();
    picker_didClickWithAreaId_action_canMultiSelect(picker, areaId, action, config && config->canMultiSelect());
}

void SPXGalleryController::galleryImagePickerController_didDeletePhotoFromImagePicker(
    Picker* picker, const std::shared_ptr<SPXAsset>& asset) {
    (void)picker;
    // A deletion goes straight to the delegate and does not change the remembered picker.
    if (auto delegate = delegate_.lock()) delegate->galleryController_didDeletePhotoFromGallery(this, asset);
}

void SPXGalleryController::kxImagePickerController_didFinishPickingMediaWithInfos(KXImagePickerController* picker,
                                                                                 const Items& infos) {
    // The conversion runs off the main thread under the activity indicator; the receiver of the
    // photos dismisses the indicator.
    std::weak_ptr<SPXGalleryController> weakSelf = std::static_pointer_cast<SPXGalleryController>(shared_from_this());
    // The raw pointer is only good for the length of this call, so the picker is retained for the
    // work that follows. The controller itself is captured weakly and may go away in the meantime.
    std::shared_ptr<KXImagePickerController> strongPicker =
        picker ? std::static_pointer_cast<KXImagePickerController>(picker->shared_from_this()) : nullptr;
    platform::dispatch::DispatchQueue::global()->async([weakSelf, strongPicker, infos] {
        // Queued before the conversion starts. The main queue runs its blocks in order, so the
        // indicator block runs before the one that delivers the results.
        platform::dispatch::DispatchQueue::main()->async([strongPicker] {
            // Asking for the view of a picker that has not loaded it would load it just to show
            // the indicator.
            if (!strongPicker || !strongPicker->isViewLoaded()) return;
            auto view = strongPicker->view();
            SPXActivityHUD::showInView_status_networkIndicator_posY_maskType(view, std::string(), true,
                                                                             view->frame().size.height / 2, 1);
        });
        MediaInfos converted;
        for (const auto& item : infos) {
            // An item of neither type still gets an info, left at its defaults, so the results
            // match the picks in number and order.
            auto info = std::make_shared<SPXGalleryMediaInfo>();
            if (auto asset = std::dynamic_pointer_cast<KXAsset>(item)) {
                info->setValuesFromKXAsset(asset);
            } else if (auto media = std::dynamic_pointer_cast<KXMediaInfo>(item)) {
                info->setValuesFromKXMediaInfo(media->asset, media->assetURL, media->groupPersistentID);
            }
            converted.push_back(info);
        }
        // Delivery returns to the main thread. The block holds the picker strongly, so the raw
        // pointer passed on stays valid for the whole call; after that only a weak reference
        // remains.
        platform::dispatch::DispatchQueue::main()->async([weakSelf, strongPicker, converted] {
            if (auto self = weakSelf.lock()) self->picker_didFinishPickingMediaWithInfos(strongPicker.get(), converted);
        });
    });
}

void SPXGalleryController::kxImagePickerController_shareImage(KXImagePickerController* picker,
                                                              const std::shared_ptr<platform::graphics::Image>& image) {
    picker_shareImage(picker, image);
}

void SPXGalleryController::kxImagePickerControllerDidCancel(KXImagePickerController* picker) { pickerDidCancel(picker); }

void SPXGalleryController::kxImagePickerControllerDidReachMaxLimit(KXImagePickerController* picker) {
    pickerDidReachMaxLimit(picker);
}

void SPXGalleryController::kxImagePickerController_didClickWithAreaId_action(KXImagePickerController* picker,
                                                                             const std::string& areaId,
                                                                             const std::string& action) {
    const bool multi = picker && picker->pickerConfig() && picker->pickerConfig()->canMultiSelect();
    picker_didClickWithAreaId_action_canMultiSelect(picker, areaId, action, multi);
}

// Copies the older picker's position to the camera status, where a later launch with useAlbumState
// reads it. It works on the remembered picker, so storePicker has to run first. For the gallery's
// own picker the cast gives null and nothing is written.
void SPXGalleryController::saveCurrentStateOfGallery() {
    auto picker = std::dynamic_pointer_cast<KXImagePickerController>(imagePickerController());
    if (!picker || !picker->pickerConfig()) return;
    const auto& config = picker->pickerConfig();
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setCurrentAlbumState(config->currentState());
    state->setCurrentAlbumIndex(config->currentIndex());
    // URLs are stored as strings. A missing one is written as nullopt, which clears the value of
    // an earlier visit.
    state->setCurrentAlbumAssetURL(config->currentAssetURL() ? std::optional<std::string>(config->currentAssetURL()->absoluteString())
                                                             : std::nullopt);
    state->setCurrentAlbumGroupURL(config->currentGroupURL() ? std::optional<std::string>(config->currentGroupURL()->absoluteString())
                                                             : std::nullopt);
}

// Gives the index of the photo on screen when the top screen is a viewer of either picker. It
// returns kNoIndex when no picker is remembered, its stack is empty or another screen is on top,
// so callers have to test for that value.
std::uint32_t SPXGalleryController::currentIndexOfAssetEnd() const {
    auto picker = imagePickerController();
    if (!picker || picker->viewControllers().empty()) return kNoIndex;
    const auto& last = picker->viewControllers().back();
    if (auto viewer = std::dynamic_pointer_cast<KXPhotoViewController>(last)) return viewer->currentIndex();
    if (auto viewer = std::dynamic_pointer_cast<SPXGalleryPhotoViewController>(last))
        return static_cast<std::uint32_t>(viewer->currentIndex());
    return kNoIndex;
}

void SPXGalleryController::imagePickerController_didFinishPickingMediaWithInfo(
    platform::ui::ImagePickerController& picker, const platform::foundation::Dictionary& info) {
    // Keys missing from the dictionary leave their fields at the defaults, and the delegate is
    // still called. It therefore has to cope with a result that has no image or no URL.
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
    (void)animated;
    if (SPXUtility::isOSVersionOverIOS7()) SPXSkinManager::setCommonNavigationTitleBar(navigationController.navigationBar());
    // The older picker's viewer: its back button gets the gallery look once (tag 997).
    if (shown && shown->className() == "KXPhotoViewController") {
        auto viewer = std::static_pointer_cast<KXPhotoViewController>(shown);
        auto bar = viewer->topMenuBarView();
        auto button = bar ? bar->leftButton() : nullptr;
        // This callback comes each time a screen is about to show, including on the way back to
        // it. The tag marks a button already styled, so the work is not repeated.
        if (button && button->tag() != KXPhotoViewController::kBackButtonStyledTag) {
            button->setContentEdgeInsets({11, 10, 11, 10});
            SPXSkinManager::setGalleryEndBottomMenuBack(button);
            // Sizing comes after the insets and the gallery look, since both affect the size that
            // fits.
            button->sizeToFit();
            button->setTag(KXPhotoViewController::kBackButtonStyledTag);
        }
    }
}

// ---- The funnel ----

void SPXGalleryController::storePicker(Picker* picker) {
    // The old reference is dropped first, so a report without a picker leaves none remembered. The
    // queries then answer with null or kNoIndex instead of describing an earlier picker.
    imagePickerController_.reset();
    if (picker) imagePickerController_ = std::dynamic_pointer_cast<Picker>(picker->shared_from_this());
}

void SPXGalleryController::picker_didFinishPickingMediaWithInfos(Picker* picker, const MediaInfos& infos) {
    // Storing comes before the delegate call, so that the delegate can already ask for
    // imagePickerController or currentIndexOfAssetEnd inside its callback.
    storePicker(picker);
    if (auto delegate = delegate_.lock()) delegate->galleryController_didFinishPickingMediaWithInfos(this, infos);
}

void SPXGalleryController::picker_shareImage(Picker* picker, const std::shared_ptr<platform::graphics::Image>& image) {
    storePicker(picker);
    // Either picker's share of a photo whose picture cannot be decoded comes with no image: the
    // person is told why, and no share page opens on nothing.
    if (!image) {
        SPXGalleryHelper::showCannotBeOpenedAlert();
        return;
    }
    // The delegate gets the resized image, not the one the picker reported.
    auto scaled = UIImageSPXAdditions::resizeImageMaximum2560(image);
    if (auto delegate = delegate_.lock()) delegate->galleryController_shareImage(this, scaled);
}

void SPXGalleryController::pickerDidCancel(Picker* picker) {
    // This has to precede the save below, which reads the remembered picker. The delegate is told
    // last, when the saved state is already up to date.
    storePicker(picker);
    // Only the older picker keeps its state in the camera; the gallery's own screens write
    // their last state themselves when they close.
    if (shouldSaveLastState_) saveCurrentStateOfGallery();
    if (auto delegate = delegate_.lock()) delegate->galleryControllerDidCancel(this);
}

void SPXGalleryController::pickerDidReachMaxLimit(Picker* picker) {
    (void)picker;
    auto alert = SPXCustomAlertView::init();
    alert->showMessage_withButtonText_action_animated(
        platform::foundation::stringWithFormat(SPXLocalizedString("gallery_max_attach_guide"), kLimitAlertCount),
        SPXLocalizedString("OK"), nullptr, true);
}

// Sends a click to the collage statistics for multi-pick and to the ordinary ones otherwise. The
// callers work out the flag, because the two pickers keep their configurations in different
// places.
void SPXGalleryController::picker_didClickWithAreaId_action_canMultiSelect(Picker* picker, const std::string& areaId,
                                                                           const std::string& action,
                                                                           bool canMultiSelect) {
    (void)picker;
    if (canMultiSelect) {
        KXImagePickerController::sendCollageTapsyDidClickWithAreaId_action(areaId, action);
    } else {
        KXImagePickerController::sendTapsyDidClickWithAreaId_action(areaId, action);
    }
}

void SPXGalleryController::sendTapsyDidClickWithAreaId_action(const std::string& areaId, const std::string& action) {
    KXImagePickerController::sendTapsyDidClickWithAreaId_action(areaId, action);
}

void SPXGalleryController::sendCollageTapsyDidClickWithAreaId_action(const std::string& areaId,
                                                                     const std::string& action) {
    KXImagePickerController::sendCollageTapsyDidClickWithAreaId_action(areaId, action);
}

std::shared_ptr<platform::ui::NavigationController> SPXGalleryController::imagePickerController() const {
    // The result is null before the first finish, share or cancel report, and again once the
    // picker has been freed. Callers have to check it; while they hold it, the picker stays alive.
    return imagePickerController_.lock();
}
