// The router's flows: what follows when the camera, the gallery, the crop page, the board
// chooser, the editor, the share page, the home screen, the settings and the welcome screen
// report to it.
#include <algorithm>
#include <cstdio>

#include "app/SPXNavigationController.h"
#include "beauty/SPXBeautyImageEditViewController.h"
#include "editor/SPXCollageImageEditViewController.h"
#include "editor/SPXCollageImageEditViewController.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UINavigationSPXAdditions.h"
#include "gallery/SPXGalleryHelper.h"
#include "home/SPXSkinSettingViewController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Window.h"
#include "ui/SPXActivityHUD.h"

using platform::dispatch::DispatchQueue;
using platform::ui::Application;
using platform::ui::View;

namespace {

// Seconds for the fade that takes the welcome screen to the home screen. The slide transitions
// pass their own durations where they are added.
constexpr double kFadeDuration = 0.2;

// A layer transition animating the layer's next change (nothing without a layer).
void addTransition(const std::shared_ptr<platform::ui::Layer>& layer, const char* type, const char* subtype,
                   double duration, bool easeInOut, const char* key) {
    // A missing layer is expected input: windowLayerOf gives null for a view outside a window. The
    // caller then goes on with its pop or dismissal, just without the slide.
    if (!layer) return;
    auto transition = platform::ui::Transition::animation();
    transition->setType(type);
    transition->setSubtype(subtype);
    transition->setDuration(duration);
    if (easeInOut) transition->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName("easeInEaseOut"));
    // Callers add the transition first and pop or dismiss without animation right after, because
    // the transition animates the change that follows it. Added after the change, it would have
    // nothing to show.
    layer->addAnimation_forKey(transition, key);
}

// Takes the layer of the window instead of the view's own, so a slide covers the whole window
// while a presented stack is dismissed. A null view, or a view in no window, gives null, which
// addTransition accepts.
std::shared_ptr<platform::ui::Layer> windowLayerOf(const std::shared_ptr<platform::ui::View>& view) {
    auto window = view ? view->window() : nullptr;
    return window ? window->layer() : nullptr;
}


}  // namespace

// ---- Camera -------------------------------------------------------------------------------------

void SPXNavigationController::cameraViewController_didFinishResolutionCapturedImage(
    SPXCameraViewController* camera, const ImagePtr& image) {
    (void)camera;
    // Start type 4 has no crop step: the captured picture opens a new editor at once. For the
    // other types this callback brings the full picture for an editor that is already on the
    // stack.
    if (SPXSettings::getCameraStartType() == 4) {
        auto editor = makeEditor();
        if (!editor) return;
        editor->setCropImage(image);
        editor->updateLayoutWithCropImage();
        editor->removeOldImages();
        editor->setIsStartPreload(isStartPreload_);
        const auto screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
        // The canvas starts at the top left, as wide as the portrait screen and 160 points
        // shorter. A 320 by 568 screen gives a canvas of 320 by 408.
        editor->setInitialCanvasRect({0, 0, screen.size.width, screen.size.height - 160.0f});
        UINavigationControllerSPXAdditions::popToRootAndPushViewController_animated(*this, editor, false);
        // The preload flag is spent on one editor: it was handed over above and is cleared here,
        // so the next editor does not start with it. The crop and board roads do the same.
        isStartPreload_ = false;
        // The camera reference and the source belong to the main thread: handed over there.
        std::weak_ptr<SPXNavigationController> weak = selfPtr();
        // The block holds the editor and the picture strongly, so both last until it runs, but the
        // router only weakly. If the router is gone by then, the source image is not set.
        DispatchQueue::main()->async([weak, editor, image] {
            auto self = weak.lock();
            if (!self) return;
            self->cameraViewController_ = nullptr;
            editor->setSaveSourceImage(image);
        });
        return;
    }
    // Without an editor on the stack the picture is dropped and the camera reference stays as it
    // was.
    if (auto editor = firstEditorOnStack()) {
        cameraViewController_ = nullptr;
        editor->setSaveSourceImage(image);
    }
}

// The counterpart of the type 4 branch in cameraViewController_didFinishResolutionCapturedImage:
// for that type the router opens the editor itself, so the camera is told not to go on with its
// own next step. Every other type answers true.
bool SPXNavigationController::cameraViewController_shouldCountinueAfterCapture(SPXCameraViewController* camera,
                                                                              const ImagePtr& image) {
    (void)camera, (void)image;
    return SPXSettings::getCameraStartType() != 4;
}

void SPXNavigationController::cameraViewControllerDidTapFilterSettingButton_filterManager_filterMenuView(
    SPXCameraViewController* camera, const std::shared_ptr<SPXFilterManager>& filterManager,
    const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterMenuView) {
    (void)camera;
    auto list = SPXFilterEditTableViewController::create();
    list->setDelegate(filterMenuView);
    list->setFilterManager(filterManager);
    // The list serves the camera and the editor alike, and this flag tells them apart: true from
    // the camera here, false from the editor in
    // imageEditViewControllerDidTapFilterSettingButton_filterManager_filterTableView. Changes go
    // to the filter menu as delegate, not to the router.
    list->setIsLiveFilterMode(true);
    pushViewController_animated(list, true);
}

void SPXNavigationController::cameraViewControllerDidTapSettingButton(SPXCameraViewController* camera) {
    (void)camera;
    auto settings = newSettingsPageViewController();
    // The router is both the delegate, which hears of the close in didTapBack and
    // settingsPageViewController_willCloseWithSkinChange, and the router the page uses for its own
    // roads. The road from the share page splits the two roles.
    settings->setDelegate(selfPtr());
    settings->setRouter(selfPtr());
    pushViewController_animated(settings, true);
}

void SPXNavigationController::cameraViewControllerDidPopView(SPXCameraViewController* camera) {
    (void)camera;
    popViewControllerAnimated(true);
}

// Puts the crop page on the picker's stack, or on the router's own when the picker is null, as it
// is when imagePickerController_didFinishPickingMediaWithInfo falls back to the plain image.
void SPXNavigationController::imagePickerController_didFinishSelectImage(
    const std::shared_ptr<platform::ui::NavigationController>& picker, const ImagePtr& image) {
    auto crop = newImageCropViewController();
    crop->setDelegate(selfPtr());
    crop->setOriginalImage(image);
    // callerWaiting_ may be an empty function, so it is tested before it is called. The share
    // button is hidden only when it is set and answers true.
    crop->setShouldHideShareButton(callerWaiting_ && callerWaiting_());
    if (picker) {
        picker->pushViewController_animated(crop, true);
    } else {
        pushViewController_animated(crop, true);
    }
}

// Loads the full-resolution image of the picked item and opens the editor with it, skipping the
// crop page. The full-screen image passed in is not used; callers may give null for it, and for
// the picker as well.
void SPXNavigationController::imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(
    const std::shared_ptr<platform::ui::NavigationController>& picker,
    const std::shared_ptr<SPXGalleryMediaInfo>& mediaInfo, const ImagePtr& fullScreenImage) {
    (void)fullScreenImage;
    // Stored before the null check, so a null pick also clears the item remembered from the pick
    // before.
    mediaInfo_ = mediaInfo;
    if (!mediaInfo) return;
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    mediaInfo->fullResolutionImageWithProgressHandler_completionBlock(
        [](double fraction) {
            char text[16];
            // The fraction runs from 0 to 1 and is shown as a whole percentage: 0.456 becomes
            // "46%" and 1.0 becomes "100%".
            std::snprintf(text, sizeof text, "%.0f%%", fraction * 100.0);
            // The queued block needs its own string, because the character buffer is gone once
            // this handler returns.
            std::string status = text;
            DispatchQueue::main()->async([status] { SPXActivityHUD::setStatus(status); });
        },
        [weak, picker](ImagePtr image, const platform::foundation::Dictionary& info) {
            // A null image is how a failed load arrives. The message, the release of the input
            // block and the alert all run on the main queue, and the editor is not opened.
            if (!image) {
                DispatchQueue::main()->async([] {
                    SPXActivityHUD::dismissWithError_afterDelay(SPXLocalizedString("image_loading_failed"), 1.0f);
                    Application::sharedApplication().endIgnoringInteractionEvents();
                    // The indicator is not up on every road here: the person is told in an alert
                    // too, and stays in the picker.
                    SPXGalleryHelper::showCannotBeOpenedAlert();
                });
                return;
            }
            auto limited = UIImageSPXAdditions::resizeImageMaximum2560(image);
            // Transparency is judged by the type identifier, not by the pixels. "public.png" is
            // cut after its last dot to "png" and counts as transparent; "public.jpeg" does not. A
            // missing or non-string identifier leaves the answer at false.
            bool transparent = false;
            auto uti = info.find("PHImageFileUTIKey");
            if (uti != info.end() && uti->second.isString()) {
                std::string extension = uti->second.stringValue();
                const auto dot = extension.rfind('.');
                // An identifier without a dot is taken whole, so a bare "PNG" is lowered to "png"
                // and still matches.
                extension = dot == std::string::npos ? extension : extension.substr(dot + 1);
                std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
                transparent = extension == "png" || extension == "gif";
            }
            // The router is held weakly through the load, which may outlast it; the picker is held
            // strongly, so it is still there to be handed on.
            if (auto self = weak.lock())
                self->moveToEditViewWithImage_isTransparentBackground_pickerController(limited, transparent, picker);
        });
}

void SPXNavigationController::cameraViewController_didFinishEditedImage(SPXCameraViewController* camera,
                                                                        const platform::foundation::Dictionary& info) {
    (void)camera;
    // The camera argument is not read, which is why albumManager_didFinishEditedImageSaved can
    // call this with null. The result goes to the first editor on the stack, and nobody is told
    // when there is none.
    if (auto editor = firstEditorOnStack()) editor->didFinishEditedImageSaved(info);
}

void SPXNavigationController::cameraViewController_didFailEditedImage(SPXCameraViewController* camera,
                                                                      const platform::foundation::Dictionary& info) {
    (void)camera;
    if (auto editor = firstEditorOnStack()) editor->didFailEditedImageSaved(info);
}

void SPXNavigationController::cameraViewControllerDidTapCameraClose(SPXCameraViewController* camera) {
    (void)camera;
    // Type 2 is written on the ways out of the camera and the board chooser. didTapBack and
    // settingsPageViewController_willCloseWithSkinChange later compare it with the type the camera
    // itself still holds.
    writeStartType(2);
    setStatusBarHidden(false);
    cameraViewController_ = nullptr;
    // In landscape the screen slides in from the left instead of the animated pop.
    const bool portrait =
        Application::sharedApplication().statusBarOrientation() == platform::ui::InterfaceOrientation::Portrait;
    // The transition must be on the layer before the pop below. That pop is animated in portrait
    // only, so the two movements never run together.
    if (!portrait)
        addTransition(view()->layer(), platform::ui::kTransitionPush, platform::ui::kTransitionFromLeft, 0.3, false,
                      "transition");
    popViewControllerAnimated(portrait);
}

void SPXNavigationController::cameraViewControllerDidTapGo2Home(SPXCameraViewController* camera) {
    (void)camera;
    // Input is ignored while the flip runs, so that a second tap cannot start another road in the
    // middle of it. When the flip stops, the handler below passes control to
    // animationDidStop_finished_context.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    writeStartType(2);
    setStatusBarHidden(false);
    cameraViewController_ = nullptr;
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    // The order matters: the block is opened and set up first, the pop and the flip are placed
    // inside it, and the commit starts it. The pop itself is not animated because the flip
    // supplies the movement.
    View::beginAnimations_context(kGo2HomeAnimationID, nullptr);
    View::setAnimationCurve(platform::ui::ViewAnimationCurve::EaseInOut);
    View::setAnimationDuration(kFlipDuration);
    View::setAnimationDidStopHandler([weak](const std::string& animationID, bool finished, void* context) {
        if (auto self = weak.lock()) self->animationDidStop_finished_context(animationID, finished, context);
    });
    popViewControllerAnimated(false);
    View::setAnimationTransition_forView_cache(platform::ui::ViewAnimationTransition::FlipFromLeft, view(), false);
    View::commitAnimations();
}

// Builds a new camera and makes it the only screen above the root, so the new skin colour is
// applied by replacement and not by repainting the old camera.
void SPXNavigationController::cameraViewControllerDidChangeSkinColor(SPXCameraViewController* camera) {
    (void)camera;
    setupCameraViewController();
    // The local reference keeps this very camera for the queued block, even if
    // cameraViewController_ is changed before the block runs.
    auto fresh = cameraViewController_;
    if (!fresh) return;
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    // The stack is swapped from the main queue and not inside the callback of the camera that is
    // being replaced.
    DispatchQueue::main()->async([weak, fresh] {
        if (auto self = weak.lock())
            UINavigationControllerSPXAdditions::popToRootAndPushViewController_animated(*self, fresh, false);
    });
}

void SPXNavigationController::cameraViewControllerDidTapSkinSettingButton(SPXCameraViewController* camera) {
    setStatusBarHidden(false);
    auto page = newSkinSettingViewController();
    // The camera, not the router, hears about the chosen skin. It arrives as a raw pointer, so a
    // shared one is taken from it and cast back to its own type. With a null camera the page gets
    // no delegate.
    if (camera) {
        page->setDelegate(std::dynamic_pointer_cast<SPXCameraViewController>(camera->shared_from_this()));
    }
    pushViewController_animated(page, true);
}

// ---- Gallery ------------------------------------------------------------------------------------

void SPXNavigationController::galleryController_didFinishPickingMediaWithInfos(
    SPXGalleryController* gallery, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
    // Only the first picked item is used: of three picks the second and third are ignored. An
    // empty list, a null item or one without an asset leaves the gallery as it is.
    if (infos.empty() || !infos.front() || !infos.front()->hasAsset()) return;
    auto info = infos.front();
    // The raw gallery pointer is read here, before queueing. The block carries shared references
    // to the item and the picker, so it does not depend on the gallery still being alive.
    auto picker = gallery ? gallery->imagePickerController() : nullptr;
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    DispatchQueue::main()->async([weak, info, picker] {
        auto self = weak.lock();
        if (!self) return;
        const auto type = SPXSettings::getCameraStartType();
        // Types 3 and 5 are written by the two album buttons of the home screen, so their picks
        // are loaded by the router itself, as are those of type 10. For other types the camera
        // opens its crop view, and without a camera nothing follows.
        if (type == 3 || type == 5 || type == 10) {
            self->imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(picker, info, nullptr);
        } else if (self->cameraViewController_) {
            self->cameraViewController_->goToCropView_imagePickerController(info, picker);
        }
    });
}

void SPXNavigationController::galleryController_shareImage(SPXGalleryController* gallery,
                                                           const ImagePtr& image) {
    auto picker = gallery ? gallery->imagePickerController() : nullptr;
    // The share page goes onto the gallery's own stack, so without a picker there is nowhere to
    // show it.
    if (!picker) return;
    auto page = newSharePageViewController();
    if (!page) return;
    page->setAfterShareImage(image);
    page->setPreviewImageHeightForPick(image ? image->size().height : 0.0f);
    page->setNavigationControllerDelegate(selfPtr());
    picker->pushViewController_animated(page, true);
}

void SPXNavigationController::galleryControllerDidCancel(SPXGalleryController* gallery) {
    (void)gallery;
    const auto type = SPXSettings::getCameraStartType();
    std::shared_ptr<KXGestureController> gesture;
    // Looks for the gesture of the screen the gallery was opened from. Types 3 and 5 come from the
    // home screen's album buttons, so home is asked even if a camera exists. Other types ask the
    // camera, and fall back to home when there is none.
    if (type != 3 && type != 5 && cameraViewController_) {
        gesture = cameraViewController_->galleryGestureController();
    } else if (homeViewController_) {
        gesture = homeViewController_->galleryGestureController();
    }
    // The gesture is told before the dismissal starts, and the gallery reference is dropped last.
    if (gesture) gesture->handleGalleryDismiss();
    dismissViewControllerAnimated_completion(true);
    galleryController_ = nullptr;
}

void SPXNavigationController::galleryController_didDeletePhotoFromGallery(SPXGalleryController* gallery,
                                                                          const std::shared_ptr<SPXAsset>& photo) {
    (void)gallery, (void)photo;
    if (cameraViewController_) cameraViewController_->loadAssetLibrary();
}

// Looks up the library asset behind the picked image so the full resolution can be loaded.
// Whenever that is not possible, it falls back to the image the picker delivered.
void SPXNavigationController::imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                                                  const SPXImagePickerInfo& info) {
    (void)picker;
    if (SPXUtility::isProgressBarShowDevice()) SPXActivityHUD::showInCenter(view());
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    // The fallback is shared by three cases: no usable reference URL, an asset that is missing or
    // edited, and a failed lookup. It keeps the picker's image itself, so it does not need the
    // info after this method returns, and it goes to the crop page.
    auto plainPath = [weak, original = info.originalImage] {
        auto self = weak.lock();
        if (!self) return;
        auto image = UIImageSPXAdditions::resizeImageMaximum2560(original);
        // An image that does not pass the size check goes no further, so the crop page is not
        // opened.
        if (SPXGalleryHelper::checkSizeOfImage(image)) self->imagePickerController_didFinishSelectImage(nullptr, image);
    };
    auto reference = info.referenceURL ? platform::foundation::URL::URLWithString(*info.referenceURL) : std::nullopt;
    auto library = std::make_shared<platform::photos::AssetsLibrary>();
    if (!reference) {
        plainPath();
        return;
    }
    library->assetForURL_resultBlock_failureBlock(
        *reference,
        [weak, plainPath](std::shared_ptr<platform::photos::AssetsLibraryAsset> asset) {
            auto self = weak.lock();
            if (!self) return;
            auto representation = asset ? asset->defaultRepresentation() : nullptr;
            const auto metadata = representation ? representation->metadata() : platform::foundation::Dictionary{};
            // AdjustmentXMP in the metadata marks an asset that carries edits. Its stored data may
            // lack them, so the image from the picker is used. An asset without a representation
            // has empty metadata and is not taken for an edited one.
            if (!asset || metadata.count("AdjustmentXMP")) {
                plainPath();
                return;
            }
            auto mediaInfo = SPXGalleryMediaInfo::initWithALAsset(asset);
            auto screenImage = mediaInfo ? mediaInfo->fullScreenImage() : nullptr;
            // The full-screen image serves here for the size check. The method called next ignores
            // it and loads the full resolution on its own; the null picker tells it that no
            // gallery stack is involved.
            if (mediaInfo && SPXGalleryHelper::checkSizeOfImage(screenImage)) {
                self->imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(nullptr, mediaInfo,
                                                                                               screenImage);
            } else {
                SPXActivityHUD::dismiss();
            }
        },
        [plainPath](const platform::foundation::Error&) { plainPath(); });
}

void SPXNavigationController::imagePickerControllerDidCancel(platform::ui::ViewController* picker) {
    setStatusBarHidden(false);
    setNavigationBarHidden_animated(true, false);
    // Asking for the view would load it, so the check comes first: a picker whose view was never
    // loaded has no window to slide. The dismissal below is not animated because the transition
    // moves the window.
    if (picker && picker->isViewLoaded())
        addTransition(windowLayerOf(picker->view()), platform::ui::kTransitionPush, platform::ui::kTransitionFromRight,
                      0.35, true, "transition");
    dismissViewControllerAnimated_completion(false);
}

// ---- Crop page ----------------------------------------------------------------------------------

void SPXNavigationController::imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
    SPXImageCropViewController* page, const ImagePtr& cropImage, const ImagePtr& resolutionImage,
    bool beautyTapped) {
    cameraViewController_ = nullptr;
    auto editor = makeEditor();
    if (!editor) return;
    editor->setIsAlbumImage(true);
    editor->setCropImage(cropImage);
    editor->setSaveSourceImage(resolutionImage);
    editor->setIsStartPreload(isStartPreload_);
    // The canvas starts where the crop selection stood on the screen, so the picture keeps its
    // place when the editor takes over. Without a page the editor keeps its own starting
    // rectangle.
    if (page) editor->setInitialCanvasRect(page->getSelectedFrameInScreen());
    editor->updateLayoutWithCropImage();
    editor->removeOldImages();
    // The editor is placed on the router's stack before the crop page's stack is dismissed, so it
    // is already underneath when the presented screens go away.
    UINavigationControllerSPXAdditions::popToRootAndPushViewController_animated(*this, editor, true);
    if (page) {
        auto navigation = page->navigationController();
        // Only a separate, presented stack is dismissed here. If the crop page was on the router's
        // own stack, the pop to the root has already taken it off.
        if (navigation && navigation.get() != this) navigation->dismissViewControllerAnimated_completion(false);
        page->setFitImageView(nullptr);
    }
    isStartPreload_ = false;
    // Beauty on the crop page opens the beauty screen over the new editor: the crop page asks for
    // it, though the router's start-mode rules would ignore the flag (docs/architecture.md,
    // Readings); a person who tapped beauty expects the beauty screen.
    if (beautyTapped) imageEditViewControllerDidSelectBeautyMode(editor.get());
}

// Shares the cropped picture straight from the crop page without making an editor. The resolution
// image is not used, and the crop page becomes the delegate of the share page.
void SPXNavigationController::imageCropViewController_shareImageWithoutEditing_resolutionImage_previewHeight(
    SPXImageCropViewController* page, const ImagePtr& image, const ImagePtr& resolutionImage,
    float previewHeight) {
    (void)resolutionImage;
    if (cameraViewController_) cameraViewController_->hideMenuView();
    auto share = newSharePageViewController();
    if (!share) return;
    // The before picture is given only when the crop rectangle was changed. An untouched crop
    // leaves the share page with the after picture alone.
    if (page && page->isImageCropRectChanged()) share->setBeforeShareImage(page->originalImage());
    share->setAfterShareImage(image);
    share->setPreviewImageHeightForPick(previewHeight);
    share->setNavigationControllerDelegate(selfPtr());
    if (page) share->setDelegate(page->shared_from_this());
    auto navigation = page ? page->navigationController() : nullptr;
    // The crop page's own stack takes the share page when it is a separate one. When it has none,
    // or is on the router's, the stack holding the camera is tried first and the router's own is
    // the last choice.
    if (!navigation || navigation.get() == this) {
        auto cameraNavigation = cameraViewController_ ? cameraViewController_->navigationController() : nullptr;
        if (cameraNavigation) {
            cameraNavigation->pushViewController_animated(share, true);
        } else {
            pushViewController_animated(share, true);
        }
    } else {
        if (auto bar = navigation->navigationBar()) bar->setTranslucent(false);
        navigation->pushViewController_animated(share, true);
    }
}

void SPXNavigationController::imageCropViewController_didFinishResolutionImage(SPXImageCropViewController* page,
                                                                              const ImagePtr& image) {
    (void)page;
    // The full-resolution result can come after the editor has been opened with the smaller crop,
    // so it is set as the source of the editor already on the stack. Without an editor it is
    // dropped.
    if (auto editor = firstEditorOnStack()) editor->setSaveSourceImage(image);
}

// ---- Drawing board ------------------------------------------------------------------------------

void SPXNavigationController::boardSelectionViewController_didFinishCapturingBoardImage_withResolutionImage(
    SPXBoardSelectionViewController* chooser, const ImagePtr& boardImage, const ImagePtr& resolutionImage) {
    auto editor = makeEditor();
    if (!editor) return;
    // The board flags and the save origin are what set this editor apart from one opened by the
    // camera or the crop page. The drawn board is the crop image, and its larger version is the
    // source for saving.
    editor->setIsBoardMode(true);
    editor->setIsAlbumImage(false);
    editor->setCropImage(boardImage);
    editor->setSaveSourceImage(resolutionImage);
    editor->setEditSaveFromType(2);
    editor->setIsStartPreload(isStartPreload_);
    if (chooser) editor->setInitialCanvasRect(chooser->imageViewFrame());
    // The editor takes the place of the chooser on the stack, while the camera and crop roads go
    // back to the root before they push theirs.
    UINavigationControllerSPXAdditions::popAndPushViewController_animated(*this, editor, true);
    isStartPreload_ = false;
}

void SPXNavigationController::boardSelectionViewControllerDidCancel(SPXBoardSelectionViewController* chooser) {
    (void)chooser;
    // Replaces the type 6 that homeViewControllerDidTapDraw wrote when it opened the chooser.
    writeStartType(2);
    setStatusBarHidden(false);
    popViewControllerAnimated(true);
    setNavigationBarHidden_animated(true, true);
}

// ---- Editor -------------------------------------------------------------------------------------

void SPXNavigationController::imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(
    SPXImageEditViewController* editor, const ImagePtr& image, const ImagePtr& resolutionImage, bool isEdited) {
    // Without an image there is nothing to share or leave with, so the editor stays open.
    if (!image) return;
    // With the share page switched on, the editor stays below it on the stack. Otherwise the
    // editor is left at once: type 10 starts the direct camera again, and other types return to
    // the screen below.
    if (SPXSettings::sharePageEnabled() == 1) {
        auto page = newSharePageViewController();
        if (!page) return;
        page->setAfterShareImage(resolutionImage);
        // The before picture is meant for an edited single photo: an unedited one has no
        // difference to show, and a collage gets none even when it was edited.
        if (isEdited && editor && !dynamic_cast<SPXCollageImageEditViewController*>(editor))
            page->setBeforeShareImage(editor->editSourceImage());
        if (editor) page->setDelegate(editor->shared_from_this());
        page->setPreviewImageHeightForPick(image->size().height);
        pushViewController_animated(page, true);
    } else if (SPXSettings::getCameraStartType() == 10) {
        popViewControllerAnimated(false);
        goToDirectCamera(false);
    } else {
        popViewControllerAnimated(true);
    }
}

void SPXNavigationController::imageEditViewControllerDidClose_isAnimated(SPXImageEditViewController* editor,
                                                                        bool animated) {
    (void)editor, (void)animated;
    const auto type = SPXSettings::getCameraStartType();
    // Types 1, 4 and 10 began at a camera, so closing the editor leads back to a newly set up one.
    // Neither the pop nor the push is animated, so the screen below does not slide past. Other
    // types, such as 6 from the drawing board, get an animated pop.
    if (type == 1 || type == 4 || type == 10) {
        setStatusBarHidden(true);
        setNavigationBarHidden_animated(true, false);
        popViewControllerAnimated(false);
        setupCameraViewController();
        if (cameraViewController_) pushViewController_animated(cameraViewController_, false);
    } else {
        setStatusBarHidden(false);
        setNavigationBarHidden_animated(true, false);
        popViewControllerAnimated(true);
    }
}

void SPXNavigationController::imageEditViewControllerDidTapFilterSettingButton_filterManager_filterTableView(
    SPXImageEditViewController* editor, const std::shared_ptr<SPXFilterManager>& filterManager,
    const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterTableView) {
    (void)editor;
    auto list = SPXFilterEditTableViewController::create();
    list->setDelegate(filterTableView);
    list->setFilterManager(filterManager);
    list->setIsLiveFilterMode(false);
    pushViewController_animated(list, true);
}

void SPXNavigationController::imageEditViewControllerDidPopView(SPXImageEditViewController* editor) {
    (void)editor;
    popViewControllerAnimated(true);
}

// Opens the beauty screen over the editor. It is reached both from the editor and from the crop
// page, which calls it with the editor it has just pushed.
void SPXNavigationController::imageEditViewControllerDidSelectBeautyMode(SPXImageEditViewController* editor) {
    if (!editor) return;
    auto& application = Application::sharedApplication();
    SPXActivityHUD::showInView(application.keyWindow());
    // The indicator and the input block are set before the work is queued. Input stays blocked
    // until the beauty screen ends it, or until the early return below does.
    application.beginIgnoringInteractionEvents();
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    std::weak_ptr<SPXImageEditViewController> weakEditor =
        std::dynamic_pointer_cast<SPXImageEditViewController>(editor->shared_from_this());
    // Building the beauty screen waits for a later turn of the main queue, which lets the
    // indicator appear first. Router and editor are both held weakly, since either may be gone by
    // then.
    DispatchQueue::main()->async([weak, weakEditor] {
        auto self = weak.lock();
        auto editor = weakEditor.lock();
        if (!self || !editor) {
            // Nothing will end the block the beauty screen would have ended.
            SPXActivityHUD::dismiss();
            Application::sharedApplication().endIgnoringInteractionEvents();
            return;
        }
        // The beauty screen works on the editor's crop image and shares its static filter
        // controller and beauty helper. The editor is also its delegate and data source, so the
        // result goes back there and not to the router.
        auto beauty = std::make_shared<SPXBeautyImageEditViewController>(editor->cropImageForBeauty(),
                                                                           editor->staticFilterController());
        beauty->setDelegate(std::dynamic_pointer_cast<SPXBeautyImageEditViewControllerDelegate>(editor));
        beauty->setDataSource(std::dynamic_pointer_cast<SPXBeautyImageEditViewControllerDataSource>(editor));
        beauty->setBeautyHelper(editor->beautyHelper());
        editor->presentViewController_animated_completion(beauty, true);
    });
}

// ---- Share page ---------------------------------------------------------------------------------

void SPXNavigationController::dismissSharePageViewController_animated(SPXSharePageViewController* page,
                                                                      bool animated) {
    (void)page, (void)animated;
    // A camera that is still held has its view transform and its split shot reset before it is
    // shown again. The move to the camera gets true whatever the animated argument says.
    if (cameraViewController_) {
        cameraViewController_->view()->setTransform(platform::graphics::AffineTransform{});
        cameraViewController_->resetSplitshoot();
    }
    moveToCamera(true);
}

void SPXNavigationController::popSharePageViewController_animated(SPXSharePageViewController* page,
                                                                  bool animated) {
    (void)animated;
    // The camera reference is dropped first, so this happens even when there is no page to close.
    cameraViewController_ = nullptr;
    if (!page) return;
    if (auto navigation = page->navigationController()) {
        // The home screen slides in from the left.
        if (navigation->isViewLoaded())
            addTransition(windowLayerOf(navigation->view()), platform::ui::kTransitionPush,
                          platform::ui::kTransitionFromLeft, 0.35, true, "transition");
        navigation->dismissViewControllerAnimated_completion(false);
    }
}

// ---- Album manager ------------------------------------------------------------------------------

void SPXNavigationController::albumManager_didFinishEditedImageSaved(SPXAlbumManager& manager,
                                                                     const platform::foundation::Dictionary& info) {
    (void)manager;
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    // The album manager's report is moved to the main queue before an editor is touched. The block
    // has its own copy of the info, and null stands for the camera because the receiving method
    // does not read it.
    DispatchQueue::main()->async([weak, info] {
        if (auto self = weak.lock()) self->cameraViewController_didFinishEditedImage(nullptr, info);
    });
}

void SPXNavigationController::albumManager_didFailEditedImageSaved(SPXAlbumManager& manager,
                                                                   const platform::foundation::Dictionary& info) {
    (void)manager;
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    DispatchQueue::main()->async([weak, info] {
        if (auto self = weak.lock()) self->cameraViewController_didFailEditedImage(nullptr, info);
    });
}

// ---- Home ---------------------------------------------------------------------------------------

void SPXNavigationController::homeViewControllerDidTapCamera(SPXHomeViewController* sender) {
    (void)sender;
    // The home buttons write the start type before opening their screen, because later callbacks
    // read it to choose their road. The camera writes 1, the album 3, beauty 4, beauty from the
    // album 5, drawing 6, the collage 8 and settings 9.
    writeStartType(1);
    setStatusBarHidden(true);
    setupCameraViewController();
    // The setup can leave no camera, and then nothing is pushed and the home screen stays.
    if (cameraViewController_) pushViewController_animated(cameraViewController_, true);
}

void SPXNavigationController::homeViewControllerDidTapAlbum(SPXHomeViewController* sender) {
    (void)sender;
    // Type 3 makes galleryController_didFinishPickingMediaWithInfos load the pick through the
    // router instead of handing it to a camera.
    writeStartType(3);
    setStatusBarHidden(true);
    showAlbum(true);
}

void SPXNavigationController::homeViewControllerDidTapBeauty(SPXHomeViewController* sender) {
    (void)sender;
    // Opens the same camera as the plain button, but type 4 sends the captured picture straight to
    // a new editor.
    writeStartType(4);
    setStatusBarHidden(true);
    setupCameraViewController();
    if (cameraViewController_) pushViewController_animated(cameraViewController_, true);
}

void SPXNavigationController::homeViewControllerDidTapBeautyFromAlbum(SPXHomeViewController* sender) {
    (void)sender;
    // The gallery callbacks treat 5 like 3, so the album opens and closes the same way. The
    // separate number keeps the beauty road recognisable to code that reads the start type.
    writeStartType(5);
    setStatusBarHidden(true);
    showAlbum(true);
}

void SPXNavigationController::homeViewControllerDidTapDraw(SPXHomeViewController* sender) {
    (void)sender;
    writeStartType(6);
    setStatusBarHidden(true);
    auto chooser = newBoardSelectionViewController();
    chooser->setDelegate(selfPtr());
    pushViewController_animated(chooser, true);
}

void SPXNavigationController::homeViewControllerDidTapCollage(SPXHomeViewController* sender) {
    (void)sender;
    // ExternalCalledToCamera and ExternalCalledToBeautyProfileCamera look for this type: with a
    // camera on top of the stack they drop it and wait a moment before opening another.
    writeStartType(8);
    setStatusBarHidden(true);
    auto collage = newCollageImageEditViewController();
    collage->setDelegate(selfPtr());
    pushViewController_animated(collage, true);
}

void SPXNavigationController::homeViewControllerDidTapSettings(SPXHomeViewController* sender) {
    (void)sender;
    // With type 9, didTapBack reaches its last branch: it pops to the root and drops the camera
    // reference.
    writeStartType(9);
    auto settings = newSettingsPageViewController();
    settings->setDelegate(selfPtr());
    settings->setRouter(selfPtr());
    pushViewController_animated(settings, true);
}

void SPXNavigationController::homeViewControllerDidTapStyleSetting(SPXHomeViewController* sender) {
    setStatusBarHidden(false);
    auto page = newSkinSettingViewController();
    // A null sender means the home screen the router holds. Either way that home screen, not the
    // router, hears about the chosen style.
    auto home = sender ? std::dynamic_pointer_cast<SPXHomeViewController>(sender->shared_from_this())
                       : homeViewController_;
    page->setDelegate(std::dynamic_pointer_cast<SPXSkinSettingViewControllerDelegate>(home));
    pushViewController_animated(page, true);
}

void SPXNavigationController::pushSkinSettingViewController(
    const std::shared_ptr<SPXSkinSettingViewControllerDelegate>& delegate,
    const std::shared_ptr<platform::ui::NavigationController>& navigation) {
    auto page = newSkinSettingViewController();
    page->setDelegate(delegate);
    // The page is shown on the caller's own stack, as a presented screen needs, and on the
    // router's when none is given.
    if (navigation) {
        navigation->pushViewController_animated(page, true);
    } else {
        pushViewController_animated(page, true);
    }
}

void SPXNavigationController::pushSettingsPageViewControllerFromShare(
    const std::shared_ptr<SPXSettingsPageViewControllerDelegate>& delegate,
    const std::shared_ptr<platform::ui::NavigationController>& navigation) {
    auto settings = newSettingsPageViewController();
    settings->setDelegate(delegate);
    // The delegate belongs to the caller, but the roads out of the settings still run through this
    // router.
    settings->setRouter(selfPtr());
    settings->setIsFromeShare(true);
    if (navigation) {
        navigation->pushViewController_animated(settings, true);
    } else {
        pushViewController_animated(settings, true);
    }
}

void SPXNavigationController::homeViewControllerDidTapDirectCamera(SPXHomeViewController* sender) {
    (void)sender;
    goToDirectCamera(true);
}

// ---- Camera requested by another app ------------------------------------------------------------

void SPXNavigationController::ExternalCalledToBeautyProfileCamera(bool animated) {
    (void)animated;
    // Presented screens are removed only when the editing status is off; when it is on, they are
    // left in place.
    if (!isEnableEditingStatus()) dismissViewControllerAnimated_completion(false);
    // A camera already on the screen is switched to beauty mode where it stands, and the stack and
    // the saved settings are not touched.
    if (isCameraViewControllerVisible()) {
        cameraViewController_->changeBeautyCameraMode();
        return;
    }
    // Read before the pop to the root, since afterwards the top of the stack is no longer the
    // screen the call arrived on.
    const bool cameraOnTop = std::dynamic_pointer_cast<SPXCameraViewController>(topViewController()) != nullptr;
    popToRootViewControllerAnimated(false);
    // Both settings are written before homeViewControllerDidTapBeauty sets up the camera, so the
    // new camera can start from them.
    SPXSettings::setBeautyCameraStartType_isSync(1, true);
    SPXSettings::setRatioMode_isSync(0, true);
    // A camera opened within the collage road is dropped, and the next one is pushed 0.1 seconds
    // later, after the pop has been carried out. In every other case the beauty road starts at
    // once.
    if (SPXSettings::getCameraStartType() == 8 && cameraOnTop) {
        cameraViewController_ = nullptr;
        std::weak_ptr<SPXNavigationController> weak = selfPtr();
        DispatchQueue::main()->after(0.1, [weak] {
            // The home screen is read from the router when the block runs, so no raw pointer is
            // kept across the delay.
            if (auto self = weak.lock()) self->homeViewControllerDidTapBeauty(self->homeViewController_.get());
        });
    } else {
        homeViewControllerDidTapBeauty(homeViewController_.get());
    }
}

void SPXNavigationController::ExternalCalledToCamera(bool animated) {
    (void)animated;
    // Read once, before the dismissal can change the answer, because the choice for type 4 below
    // needs it again.
    const bool editing = isEnableEditingStatus();
    if (!editing) dismissViewControllerAnimated_completion(false);
    // Unlike the beauty request, this one leaves a visible camera in the mode it has.
    if (isCameraViewControllerVisible()) return;
    const bool cameraOnTop = std::dynamic_pointer_cast<SPXCameraViewController>(topViewController()) != nullptr;
    popToRootViewControllerAnimated(false);
    const auto type = SPXSettings::getCameraStartType();
    auto home = homeViewController_.get();
    if (type == 8 && cameraOnTop) {
        cameraViewController_ = nullptr;
        std::weak_ptr<SPXNavigationController> weak = selfPtr();
        DispatchQueue::main()->after(0.1, [weak] {
            if (auto self = weak.lock()) self->homeViewControllerDidTapCamera(self->homeViewController_.get());
        });
    } else if (type == 10) {
        homeViewControllerDidTapDirectCamera(home);
    } else if (type == 4 && !editing) {
        homeViewControllerDidTapBeauty(home);
    } else {
        homeViewControllerDidTapCamera(home);
    }
}

// ---- Settings, style menu, welcome --------------------------------------------------------------

std::shared_ptr<SettingsPageViewController> SPXNavigationController::newSettingsPageViewController() {
    return std::make_shared<SettingsPageViewController>();
}

std::shared_ptr<SPXSkinSettingViewController> SPXNavigationController::newSkinSettingViewController() {
    return std::make_shared<SPXSkinSettingViewController>();
}

std::shared_ptr<SPXGalleryController> SPXNavigationController::newGalleryController(
    std::weak_ptr<SPXGalleryControllerDelegate> delegate) {
    return SPXGalleryController::initWithDelegate(std::move(delegate));
}

void SPXNavigationController::settingsPageViewController_willCloseWithSkinChange(SettingsPageViewController* page,
                                                                                 bool changed) {
    (void)page;
    // Without a skin change, or without a camera to restyle, closing the settings is an ordinary
    // step back and is left to didTapBack.
    if (changed && cameraViewController_) {
        // The saved type is 2 while the camera still holds 10, so this camera is not returned to.
        // The home screen takes on the new skin and the camera is dropped, to be set up again when
        // next needed.
        if (SPXSettings::getCameraStartType() == 2 && cameraViewController_->cameraStartType() == 10) {
            if (homeViewController_) homeViewController_->reloadHomeSkin();
            popToRootViewControllerAnimated(true);
            setNavigationBarHidden_animated(true, false);
            cameraViewController_ = nullptr;
        } else {
            // The camera is told through the same call that a closing skin page makes. The null
            // stands for that page, and true says that the skin changed.
            cameraViewController_->skinSettingViewController_didCloseMenuView(nullptr, true);
        }
        return;
    }
    didTapBack(nullptr);
}

void SPXNavigationController::didTapBack(SettingsPageViewController* page) {
    (void)page;
    setStatusBarHidden(false);
    auto type = SPXSettings::getCameraStartType();
    // Changes the local copy only; the saved setting stays 2. With a camera of type 10 the value 0
    // leads to the last branch, which pops to the root and drops the camera, where an unchanged 2
    // would pop just one screen.
    if (type == 2 && cameraViewController_ && cameraViewController_->cameraStartType() == 10) type = 0;
    if (type == 1 || type == 4 || type == 2) {
        popViewControllerAnimated(true);
    } else if (type == 10) {
        // Type 10 must end at the direct camera. Without a camera the settings are popped and the
        // direct camera is started; with one, its mode is put right before the pop uncovers it.
        if (!cameraViewController_) {
            popViewControllerAnimated(false);
            goToDirectCamera(true);
        } else {
            if (cameraViewController_->cameraStartType() != 10) cameraViewController_->changeDirectCameraMode();
            popViewControllerAnimated(false);
        }
    } else {
        popToRootViewControllerAnimated(true);
        cameraViewController_ = nullptr;
    }
    // Runs after every branch, so the navigation bar is hidden whichever screen comes up.
    setNavigationBarHidden_animated(true, false);
}

void SPXNavigationController::styleMenuViewControllerDidHandleBackButton(platform::ui::ViewController* controller) {
    (void)controller;
    setStatusBarHidden(false);
    popViewControllerAnimated(true);
    setNavigationBarHidden_animated(true, true);
}

void SPXNavigationController::welcomeSkinViewControllerDidTapSelectButton() {
    setStatusBarHidden(false);
    setNavigationBarHidden_animated(true, false);
    if (SPXSettings::getCameraStartType() == 10) {
        // A camera that is already there is used again, and one is set up only when it is missing.
        // It becomes the single screen above the root; if the setup yields none, the stack is left
        // alone.
        if (!cameraViewController_) setupCameraViewController();
        if (cameraViewController_)
            UINavigationControllerSPXAdditions::popToRootAndPushViewController_animated(*this, cameraViewController_,
                                                                                      false);
    } else {
        cameraViewController_ = nullptr;
        // The welcome screen fades into the home screen.
        addTransition(view()->layer(), platform::ui::kTransitionFade, "", kFadeDuration, false, "fadeTransition");
        popToRootViewControllerAnimated(false);
    }
    // Dropped last, after the stack has been changed, so the router's reference keeps the welcome
    // screen alive while its own callback is being handled.
    welcomeSkinViewController_ = nullptr;
}
