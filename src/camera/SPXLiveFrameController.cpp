/*
 * Keeps the camera's frame overlay in step with the frame chosen in the strip, in the frame list
 * or in a saved state. A choice runs through applyFrame to tapFrame, which loads the image on a
 * serial queue and returns to the main queue, where changeFrameEffect adjusts, turns and shows it.
 * A late image is shown only if its orientation is still the current one. isFrameEdited_ decides
 * whether turns and ratio changes reload the frame and whether the choice outlives the controller.
 * Removing the frame goes through handleOriginalButton. Controllers must come from create, since
 * init needs shared ownership.
 */
#include "camera/SPXLiveFrameController.h"

#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampTableViewController.h"

#include <cmath>

#include "camera/SPXLiveFrameDetailMenuView.h"
#include "camera/SPXLiveFrameMenuView.h"
#include "camera/SPXLiveStampController.h"
#include "camera/SPXSkinManager+Camera.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "frames/SPXFrameEffectManager.h"
#include "frames/SPXFrameStripSteps.h"
#include "frames/SPXImageFrameHelper.h"
#include "frames/SPXPostFrameCell.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXProgressView.h"

using platform::dispatch::DispatchQueue;
using platform::dispatch::RunLoop;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::IndexPath;

namespace {

// Names the delayed call that raises the progress HUD, so that a new tap or a finished load can
// cancel just that call.
constexpr const char* kShowProgress = "showProgressView";

// The flag belongs to the process, not to a controller, so a second camera screen does not repeat
// the request made when the network came up.
bool& requestedOnReachability() {
    static bool flag = false;
    return flag;
}

std::shared_ptr<SPXCameraStatusManager> cameraState() { return SPXCameraStatusManager::sharedInstance(); }

// Gives the angle that brings an image composed for a turned device back onto the portrait
// overlay: 180 degrees for orientation 2, 90 for 3 and 270 for 4. Orientation 1 and unknown values
// give 0, which means no rotation.
float turnFor(std::int32_t orientation) {
    switch (orientation) {
        case 2: return static_cast<float>(M_PI);
        case 3: return static_cast<float>(M_PI / 2);
        case 4: return static_cast<float>(3 * M_PI / 2);
        default: return 0;
    }
}

}  // namespace

// ---- Creation ----

std::shared_ptr<SPXLiveFrameController> SPXLiveFrameController::create(const std::shared_ptr<platform::ui::View>& parentView,
                                                                       const std::shared_ptr<platform::ui::ViewController>& viewController) {
    auto controller = std::make_shared<SPXLiveFrameController>(parentView, viewController);
    // init runs after make_shared because it calls shared_from_this, which would throw inside the
    // constructor.
    controller->init();
    return controller;
}

// Lets the next reachability change in a test start a request again.
void SPXLiveFrameController::resetProcessFlagsForTesting() { requestedOnReachability() = false; }

SPXLiveFrameController::SPXLiveFrameController(const std::shared_ptr<platform::ui::View>& parentView,
                                               const std::shared_ptr<platform::ui::ViewController>& viewController)
    : viewController_(viewController) {
    // Without a parent view the overlay starts with an empty rectangle and gets its real frame
    // from setRatioMode.
    frameImageView_ = std::make_shared<platform::ui::ImageView>(parentView ? parentView->frame() : Rect());
    frameImageView_->setContentMode(platform::ui::ContentMode::ScaleToFill);
    // The overlay lies over the preview, so it must let touches through to what is beneath it.
    frameImageView_->setUserInteractionEnabled(false);
}

void SPXLiveFrameController::init() {
    operationQueue_ = std::make_shared<platform::dispatch::OperationQueue>();
    // One load at a time keeps the image work in order, and cancelAllOperations can then drop what
    // still waits behind the running load.
    operationQueue_->setMaxConcurrentOperationCount(1);
    frameEffectManager_ = std::make_shared<SPXFrameEffectManager>();
    imageFrameHelper_ = std::make_shared<SPXImageFrameHelper>();
    frameManualHelper_ = std::make_shared<SPXImageManualHelper>();
    SPXLiveFrameModeFlag() = true;
    imageMode_ = 1;
    currentOrientation_ = 1;
    isFrameMode_ = false;
    // A saved name counts as an edited frame from the start. Otherwise the destructor would reset
    // the saved choice of a camera screen whose frame menu was never opened.
    isFrameEdited_ = cameraState()->selectedFrameName().has_value();
    SPXFrameStripSteps::observeCatalogue(std::static_pointer_cast<SPXLiveFrameController>(shared_from_this()), downloadObserver_,
                                         reachabilityObserver_, kSPXReachabilityChangedNotification);
}

SPXLiveFrameController::~SPXLiveFrameController() {
    // The choice survives in the camera state for the next camera screen.
    auto state = cameraState();
    // There are three cases. An edited frame with a menu is saved, no edited frame clears the
    // state, and an edited frame without a menu leaves the state as it is, since nothing could
    // have changed it here.
    if (isFrameEdited_ && frameMenuView_) frameMenuView_->saveFrameStatus(*state);
    else if (!isFrameEdited_) state->resetFrameStatus();
    // Delayed calls are registered under this address, so they are withdrawn before the address
    // becomes invalid.
    RunLoop::main().cancelPreviousPerformRequests(this);
    if (frameMenuView_ && frameMenuView_->frameTableView()) frameMenuView_->frameTableView()->setFrameDelegate({});
    if (operationQueue_) operationQueue_->cancelAllOperations();
}

std::shared_ptr<platform::ui::View> SPXLiveFrameController::frameImageView() const { return frameImageView_; }

// Builds the menu, the section buttons, the Detail panel and the error toast on the first call and
// returns the same menu afterwards. The order matters, because several steps call methods that
// look for parts made earlier.
std::shared_ptr<platform::ui::View> SPXLiveFrameController::menuView() {
    if (frameMenuView_) return frameMenuView_;
    auto self = std::static_pointer_cast<SPXLiveFrameController>(shared_from_this());
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The member is set before setRatioMode runs below. That method calls menuView when there is
    // no menu, so a late assignment would recurse.
    frameMenuView_ = std::make_shared<SPXLiveFrameMenuView>(Rect(0, 0, W, SPXCameraViewLayout::toastMenuHeight()),
                                                            std::weak_ptr<SPXFrameTableViewDelegate>(self), frameEffectManager_);
    frameMenuView_->lazyInit();
    setRatioMode(cameraState()->cameraRatio());
    if (auto strip = frameMenuView_->frameTableView()) strip->setImageFrameHelper(imageFrameHelper_);
    frameSectionScrollMenuView_ = SPXFrameSectionScrollMenuView::create(Rect(0, 0, 58, frameMenuView_->bounds().size.height), 1);
    frameSectionScrollMenuView_->setClipsToBounds(true);
    frameSectionScrollMenuView_->setDelegate(std::weak_ptr<SPXFrameSectionScrollMenuViewDelegate>(self));
    frameSectionScrollMenuView_->backgroundImageView()->setAlpha(1);
    frameMenuView_->addSubview(frameSectionScrollMenuView_);
    // This needs both the strip and the section buttons; without either of them it returns and
    // leaves the buttons unmade.
    remakeFrameScrollMenu();
    frameDetailMenuView_ = SPXLiveFrameDetailMenuView::create(Rect(0, SPXCameraViewLayout::bottomMenuOffsetY() - 107, W, 0),
                                                              std::weak_ptr<SPXFrameDetailMenuViewDelegate>(self), frameEffectManager_);
    frameDetailMenuView_->setManualHelper(frameManualHelper_);
    networkErrorView_ = std::make_shared<SPXProgressView>(Rect());
    // The toast goes into the owner's view rather than the menu, so it does not depend on the
    // menu's own bounds.
    if (auto owner = viewController_.lock()) owner->view()->addSubview(networkErrorView_);
    // The request comes last so that an answer, which resets strip, buttons and overlay, finds all
    // of them in place.
    requestFrameData();
    return frameMenuView_;
}

// Asking for the strip through this method builds the whole menu if needed. Code that must not
// cause that, such as updateNewMark or changeFrameEffect, reads frameMenuView_ directly.
std::shared_ptr<SPXFrameTableView> SPXLiveFrameController::frameTableView() {
    menuView();
    return frameMenuView_ ? frameMenuView_->frameTableView() : nullptr;
}

const std::shared_ptr<platform::ui::Button>& SPXLiveFrameController::detailButton() {
    if (!detailButton_) {
        detailButton_ = std::make_shared<platform::ui::Button>(Rect(0, 0, 35, 35));
        detailButton_->setShowsTouchWhenHighlighted(true);
        detailButton_->setHidden(true);
        // The controller owns the button and the button owns this handler, so a strong capture
        // would keep both alive for good.
        auto weak = std::weak_ptr<SPXLiveFrameController>(std::static_pointer_cast<SPXLiveFrameController>(shared_from_this()));
        detailButton_->addTarget_action_forControlEvents(
            weak, "handleDetailButton:",
            [weak](platform::ui::Control&, platform::ui::Event*) {
                if (auto controller = weak.lock()) controller->handleDetailButton();
            },
            platform::ui::kControlEventTouchUpInside);
        // Runs after the member is set, because updateExtraButtons returns at once when there is
        // no button.
        updateExtraButtons();
    }
    return detailButton_;
}

void SPXLiveFrameController::updateExtraButtons() {
    if (!detailButton_) return;
    SPXSkinManager::setNormalButton_imageName(detailButton_, "take_detail");
    SPXSkinManager::setSelectedButton_imageName(detailButton_, "take_detail");
    SPXSkinManager::updateButtonShadow(detailButton_);
}

std::optional<std::vector<std::shared_ptr<platform::ui::Button>>> SPXLiveFrameController::menuExraButtonArray() {
    return std::vector<std::shared_ptr<platform::ui::Button>>{detailButton()};
}

void SPXLiveFrameController::showTopArea(bool show) {
    // The button shows only if the area is wanted and the current frame allows detail control.
    // Callers that change the frame must therefore set isDetailControlEnabled_ first, as
    // applyFrame does.
    detailButton()->setHidden(!show || !isDetailControlEnabled_);
    updatePopupButtonAlpha();
}

void SPXLiveFrameController::updatePopupButtonAlpha() {
    if (!detailButton()->isHidden()) detailButton()->setAlpha(1.0f);
}

std::optional<bool> SPXLiveFrameController::shouldHideMenu() {
    // The frame menu must stay while the Detail toast is up, so the answer is false exactly then.
    return !(frameDetailToastMenuView_ && frameDetailToastMenuView_->isMenuShow());
}

void SPXLiveFrameController::menuWillAppear() {
    isFrameMode_ = true;
    auto strip = frameTableView();
    if (!strip) return;
    strip->checkNewMarkStatus();
    strip->reloadData();
    // The preload knows two kinds: mode 0 passes 0, while the other modes, 1, 2 and 5, all pass 1.
    imageFrameHelper_->cachePreLoadWithRatio_size(imageMode_ != 0 ? 1 : 0, frameImageSize_);
    frameMenuView_->selectCurrentFrame();
    if (auto delegate = delegate_.lock()) delegate->liveFrameControllerWillAppearMenu();
    // Category -1, section 0 and index -1 together mean that no frame is selected, so there is
    // nothing for the Detail button to edit.
    if (strip->selectedFrameCategory() == -1 && strip->selectedFrameSection() == 0 && strip->selectedFrameIndex() == -1) {
        detailButton()->setHidden(true);
        updatePopupButtonAlpha();
        return;
    }
    // The flag is read from the selected frame again. If no path or no frame is found, it keeps
    // its last value.
    if (auto onScreen = strip->selectedIndexPathOnScreen())
        if (auto frame = getSelectedCategoryFrame(*onScreen)) isDetailControlEnabled_ = frame->isDetailControlEnabled;
    detailButton()->setHidden(!isDetailControlEnabled_);
    updatePopupButtonAlpha();
}

void SPXLiveFrameController::menuWillDisAppear() {
    isFrameMode_ = false;
    hideFrameDetailMenuWithAnimation(true);
    showTopArea(false);
    if (auto delegate = delegate_.lock()) delegate->liveFrameControllerWillDisAppearMenu();
}

void SPXLiveFrameController::menuDidAppear() { SPXPostDecoList::sharedObject()->decoPreloadThreadFrame(); }

// Suspends the preload that menuDidAppear started, then refreshes the new marks of the strip.
void SPXLiveFrameController::menuDidDisAppear() {
    SPXPostDecoList::sharedObject()->suspendPreloadThreadFrame();
    updateNewMark();
}

void SPXLiveFrameController::updateNewMark() {
    if (auto strip = frameMenuView_ ? frameMenuView_->frameTableView() : nullptr) strip->updateNewMark();
}

// Rebuilds the section buttons from the strip's categories. Call it after
// remakeFrameCategoryArray, as resetFrame and takeClosedList do, or the buttons will describe the
// old categories.
void SPXLiveFrameController::remakeFrameScrollMenu() {
    auto strip = frameMenuView_ ? frameMenuView_->frameTableView() : nullptr;
    if (!frameSectionScrollMenuView_ || !strip) return;
    // No category shown yet: the shop's, which follows the history when that is shown.
    if (strip->showingFrameCategory() < 0) strip->setShowingFrameCategory(strip->showFrameSectionList(SPXFrameTabIndexHistory) ? 1 : 0);
    frameSectionScrollMenuView_->remakeMenuForFrameTableView(*strip);
}

void SPXLiveFrameController::didChangedSelectedIndexFrameSectionScroll_index(SPXFrameSectionScrollMenuView&, std::int32_t index) {
    auto strip = frameMenuView_ ? frameMenuView_->frameTableView() : nullptr;
    if (!strip) return;
    // The scroll offsets are saved before the category changes, while they still belong to the
    // category being left.
    strip->saveCategoryOffsets();
    strip->setFirstInitSectionScroll(false);
    strip->setShowingFrameCategory(index);
    strip->moveToScrollForCategory_animated(index, true);
}

// ---- Ratio, orientation, saved choice ----

std::optional<std::int32_t> SPXLiveFrameController::imageModeFor(std::uint32_t ratio, std::int32_t orientation) {
    // Only ratio 1 has a separate sideways mode: orientation 1 or 2 gives mode 1, and 3 or 4 gives
    // mode 2. Ratio 2 gives 5 in every orientation, so composingSize has to look at the
    // orientation for that mode itself.
    const bool sideways = orientation == 3 || orientation == 4;
    switch (ratio) {
        case 0: return 0;
        case 1: return sideways ? 2 : 1;
        case 2: return 5;
        default: return std::nullopt;
    }
}

// Gives the size at which a frame is composed before changeFrameEffect turns it. An overlay of 300
// by 400 in mode 2 is composed at 400 by 300, and the quarter turn then brings it back to 300 by
// 400. Without the swap the turned image would be stretched to fit the overlay.
Size SPXLiveFrameController::composingSize(std::int32_t orientation) const {
    const Size size = frameImageView_->frame().size;
    const bool sideways = orientation == 3 || orientation == 4;
    if (imageMode_ == 2 || (imageMode_ == 5 && sideways)) return Size(size.height, size.width);
    return size;
}

void SPXLiveFrameController::setRatioMode(std::uint32_t ratio) {
    if (!frameMenuView_) {
        menuView();  // building the menu sets the camera state's ratio first
        // menuView has just run this method with the camera state's ratio, so a second pass is
        // needed only for a different one.
        if (ratio == cameraState()->cameraRatio()) return;
    }
    // The cached thumbnails were made for the previous ratio.
    imageFrameHelper_->removeAllFrameThumbs();
    frameMenuView_->setRatioMode(ratio);
    const auto mode = imageModeFor(ratio, currentOrientation_);
    if (!mode) return;  // an unknown ratio keeps the mode and the overlay
    imageMode_ = *mode;
    const Rect preview = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(ratio);
    frameImageSize_ = preview.size;
    auto weak = std::weak_ptr<SPXLiveFrameController>(std::static_pointer_cast<SPXLiveFrameController>(shared_from_this()));
    auto overlay = frameImageView_;
    // The overlay fades out before it is resized, so the old image is not seen stretched to the
    // new shape. The alpha stays 0 until changeFrameEffect sets it again.
    platform::ui::View::animateWithDuration_animations_completion(
        0.25, [overlay] { overlay->setAlpha(0); },
        [weak, overlay, preview](bool) {
            // The new frame must be in place before tapFrame runs, because composingSize reads the
            // overlay's size.
            overlay->setFrame(preview);
            auto controller = weak.lock();
            if (controller && controller->isFrameEdited_)
                controller->tapFrame_animated_orientation(std::nullopt, true, controller->currentOrientation_);
        });
}

void SPXLiveFrameController::handleOrientationChange_ratioMode(std::int32_t orientation, std::uint32_t ratio) {
    // Values outside 1 to 4 and repeats are ignored, so the frame keeps its last known turn and no
    // load is started for nothing.
    if (orientation < 1 || orientation > 4 || orientation == currentOrientation_) return;
    currentOrientation_ = orientation;
    // Ratio 1 is the one ratio whose mode depends on the orientation; the mode must change before
    // the reload reads it.
    if (ratio == 1) imageMode_ = (orientation == 3 || orientation == 4) ? 2 : 1;
    if (isFrameEdited_) tapFrame_animated_orientation(std::nullopt, true, orientation);
}

void SPXLiveFrameController::restoreFrameStatus(const SPXCameraStatusManager& state) {
    // A state without a frame name changes nothing here; it does not remove a frame that is
    // already applied.
    if (!state.selectedFrameName()) return;
    isFrameEdited_ = true;
    auto strip = frameTableView();
    if (strip) strip->reloadData();
    auto weak = std::weak_ptr<SPXLiveFrameController>(std::static_pointer_cast<SPXLiveFrameController>(shared_from_this()));
    // The work below runs in a later main queue pass, when the passed state may have changed or be
    // gone. The copy holds the four values that describe the choice as they are now.
    auto copy = std::make_shared<SPXCameraStatusManager>();
    copy->setSelectedFrameName(state.selectedFrameName());
    copy->setSelectedFrameCategory(state.selectedFrameCategory());
    copy->setSelectedFrameSection(state.selectedFrameSection());
    copy->setSelectedFrameIndex(state.selectedFrameIndex());
    // Deferring the rest lets the reload above take effect before the selection is put back. The
    // weak handle covers a camera screen closed in between.
    DispatchQueue::main()->async([weak, copy] {
        auto controller = weak.lock();
        if (!controller) return;
        if (controller->frameSectionScrollMenuView_)
            controller->frameSectionScrollMenuView_->setDirectSelectButton(copy->selectedFrameCategory());
        // The Detail sliders and button show the restored frame's values at once.
        if (auto panel = controller->frameDetailMenuView_) {
            // The name comes from the copy, since the strip takes over the restored selection only
            // further down.
            panel->updateFrameManualUI(copy->selectedFrameName());
            controller->handleFrameManualButton(panel->isFrameManualChanged(copy->selectedFrameName()));
        }
        if (controller->frameMenuView_) controller->frameMenuView_->restoreFrameStatus(*copy);
    });
}

void SPXLiveFrameController::resetToBasic() {
    if (auto strip = frameTableView()) {
        strip->setContentOffset_animated({0, 0}, true);
        // The stored section and index refer to the present categories, so they are dropped before
        // the categories are rebuilt.
        SPXFrameStripSteps::forgetSelection(*strip);
        strip->remakeFrameCategoryArray();
        remakeFrameScrollMenu();
        if (frameSectionScrollMenuView_) {
            frameSectionScrollMenuView_->setSelectedIndex(0);
            frameSectionScrollMenuView_->setSelectButtonUI_withScroll(0, true);
        }
        strip->reloadData();
    }
    // false means that no tap was made: no statistics are sent, and the scrolling done above is
    // not repeated.
    handleOriginalButton(false);
}

void SPXLiveFrameController::saveHistoryFrame() {
    if (auto strip = frameTableView()) strip->saveHistoryFrame();
    // Saving may make the history category appear, which shifts the positions of the categories
    // after it, so the buttons are rebuilt.
    remakeFrameScrollMenu();
}

void SPXLiveFrameController::removeFrameThumbCache() { imageFrameHelper_->removeAllFrameThumbs(); }

void SPXLiveFrameController::updateMenuText() {
    if (frameDetailMenuView_) frameDetailMenuView_->updateMenuText();
}

void SPXLiveFrameController::handleNetworkActiveNotification() {
    if (auto strip = frameTableView()) {
        // The path is read before the reload, because reloadData clears the table's selection. It
        // is then selected again without scrolling, so the strip does not jump.
        const auto selected = strip->indexPathForSelectedFrame();
        strip->reloadData();
        if (selected) strip->selectRowAtIndexPath_animated_scrollPosition(selected, false, platform::ui::TableViewScrollPosition::None);
    }
    requestFrameData();
}

// ---- Choosing and showing ----

SPXLiveFrameController::FramePtr SPXLiveFrameController::getSelectedCategoryFrame(const IndexPath& indexPath) {
    auto strip = frameTableView();
    return strip ? strip->getSelectedCategoryFrame(indexPath) : nullptr;
}

void SPXLiveFrameController::tableView_didSelectRowAtIndexPath(SPXFrameTableView& strip, const IndexPath& indexPath) {
    // A HUD still pending from the previous tap would otherwise appear over the outcome of this
    // one.
    RunLoop::main().cancelPreviousPerformRequests(this, kShowProgress);
    // The strip decides what the row stands for and this method acts on the answer. The frame list
    // uses the same path after a choice, so both kinds of choice behave alike.
    const auto choice = strip.frameChoiceAtIndexPath(indexPath);
    using Kind = SPXFrameTableView::FrameChoice::Kind;
    switch (choice.kind) {
        case Kind::NoFrame:
            hideProgressView();
            handleOriginalButton(false);
            break;
        // An expired pack is not applied; the question about it is put to the user first.
        case Kind::ConfirmExpiry: confirmExpiredFrameSection(choice.sectionId); break;
        case Kind::Loading:
            hideProgressView();
            showProgressView();  // stays up over a pack without frames yet
            break;
        case Kind::Apply: applyFrame(choice.frame); break;
        case Kind::Nothing: break;
    }
}

// Makes the frame the current choice in state, strip and Detail panel, and then starts the load.
// The strip must already have the row selected, because tapFrame is called without a path and asks
// the strip for it.
void SPXLiveFrameController::applyFrame(const FramePtr& frame) {
    auto strip = frameTableView();
    if (!frame || !strip) return;
    isDetailControlEnabled_ = frame->isDetailControlEnabled;
    showTopArea(true);
    isFrameEdited_ = true;
    cameraState()->setIsFrameApplied(true);
    if (auto delegate = delegate_.lock()) delegate->liveFrameControllerDidChangeStatus();
    // The name is set before the load, since changeFrameEffect falls back on it and the long-press
    // code uses it to bring the frame back.
    strip->setSelectedFrameName(frame->name);
    if (frameDetailMenuView_) {
        frameDetailMenuView_->setSelectedFrameNameForManual(frame->name);
        frameDetailMenuView_->updateFrameManualUI(frame->name);
    }
    tapFrame_animated_orientation(std::nullopt, true, currentOrientation_);
    // The document id joins section and name, for example 12_star for a frame named star in
    // section 12.
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_frm", "select",
                                                        std::to_string(frame->sectionId) + "_" + frame->name.value_or(""));
}

// Loads a frame and shows it. Without a path it takes the strip's selected row, which is the
// normal choice; with a path it serves a long-press preview. The cache is tried first and the
// network second, both off the main thread. Back on the main queue the result is shown only if it
// is still wanted.
void SPXLiveFrameController::tapFrame_animated_orientation(const std::optional<IndexPath>& indexPath, bool animated,
                                                           std::int32_t orientation) {
    auto strip = frameTableView();
    if (!strip) return;
    const std::optional<IndexPath> p = indexPath ? indexPath : strip->indexPathForSelectedFrame();
    // A path with row -1 stands for no selected frame, so there is nothing to load.
    if (!p || p->row() == -1) return;
    const std::int64_t row = p->row();
    auto frame = getSelectedCategoryFrame(*p);
    // Size and mode are read here because the views belong to the main thread. The load then works
    // with fixed values even if the camera turns meanwhile.
    const Size size = composingSize(orientation);
    const std::int32_t mode = imageMode_;
    hideProgressView();
    auto weak = std::weak_ptr<SPXLiveFrameController>(std::static_pointer_cast<SPXLiveFrameController>(shared_from_this()));
    // The HUD waits half a second, so a quick cache hit finishes without a flash. The result
    // handler cancels this call under the same key.
    RunLoop::main().performAfterDelay(this, kShowProgress, [weak] {
        if (auto controller = weak.lock()) controller->showProgressView();
    }, 0.5);
    // Loads that have not started are dropped. One that is already running may still finish, which
    // is why its result is checked again on the main queue.
    operationQueue_->cancelAllOperations();
    // The helper is held weakly, so a waiting load does not keep the image cache alive after the
    // controller has gone.
    auto weakHelper = std::weak_ptr<SPXImageFrameHelper>(imageFrameHelper_);
    const bool startedWithPath = indexPath.has_value();
    operationQueue_->addOperationWithBlock([weak, weakHelper, frame, size, mode, orientation, row, animated, startedWithPath] {
        auto helper = weakHelper.lock();
        // Skips the work, and above all the network, when the camera screen was closed while this
        // load waited.
        if (!helper || weak.expired()) return;
        auto image = frame ? helper->getFrameOriginalImagesFromCache_ratio_size(*frame, mode, size) : nullptr;
        const bool hit = SPXImageFrameHelper::isValidImage(image);
        // Anything but a valid cached image is replaced by the network's answer, which may be null
        // and is handled as a failure below.
        if (!hit) image = frame ? helper->getFrameOriginalImagesFromRemote_ratio_size(*frame, mode, size) : nullptr;
        const std::optional<std::string> name = frame ? frame->name : std::nullopt;
        DispatchQueue::main()->async([weak, image, hit, name, orientation, row, animated, startedWithPath] {
            auto controller = weak.lock();
            if (!controller) {
                // The HUD is shared and not owned by the controller, so it is taken down even when
                // the controller no longer exists.
                SPXActivityHUD::dismiss();
                return;
            }
            RunLoop::main().cancelPreviousPerformRequests(controller.get(), kShowProgress);
            if (hit) {
                controller->hideProgressView();
                // An image composed for another orientation has the wrong shape and is dropped.
                if (controller->currentOrientation_ == orientation)
                    controller->changeFrameEffect_withFrameName_animated_orienation(image, name, animated, orientation);
                return;
            }
            if (!image) {
                controller->hideProgressView();
                // The error toast appears only when offline; a failed load with a working network
                // ends without a message.
                if (!SPXReachability::sharedSPXReachability()->m_connect()) controller->showNetworkErrorView();
                return;
            }
            auto strip = controller->frameMenuView_ ? controller->frameMenuView_->frameTableView() : nullptr;
            // A network image can arrive after another tap. If row 3 was requested and row 5 is
            // selected by now, the image for row 3 is not shown.
            const auto selected = strip ? strip->indexPathForSelectedFrame() : std::nullopt;
            const bool current = !strip || (selected && selected->row() == row);
            // A long-press preview is not the selected row, so it is accepted while the press
            // lasts. A load started without a path counts as ended and has to match the selection.
            const bool pressEnded = startedWithPath ? controller->isFrameLongPressEnded_ : true;
            if (current || !pressEnded) {
                if (controller->currentOrientation_ != orientation) return;  // the turn's own load shows the frame
                controller->changeFrameEffect_withFrameName_animated_orienation(image, name, animated, orientation);
            }
            controller->hideProgressView();
        });
    });
}

// Applies the saved look to an image, turns it for the device and puts it on the overlay. With
// neither an image nor a name it clears the overlay, which is how handleOriginalButton uses it.
void SPXLiveFrameController::changeFrameEffect_withFrameName_animated_orienation(const ImagePtr& image,
                                                                                const std::optional<std::string>& name, bool animated,
                                                                                std::int32_t orientation) {
    if (orientation != currentOrientation_) return;
    auto strip = frameMenuView_ ? frameMenuView_->frameTableView() : nullptr;
    // Without a given name the strip's selected name is used. If that is missing too, adjusted
    // stays null and the overlay becomes empty.
    const std::optional<std::string> n = name ? name : (strip ? strip->selectedFrameName() : std::nullopt);
    ImagePtr adjusted, original = image;
    float t = 0;
    if (n) {
        const auto v = frameEffectManager_->effectAtName(n);
        // The saved effect values are applied to a separate result, so the original remains
        // available for later changes in the Detail panel.
        adjusted = SPXFrameStripSteps::imageInLook(v, *frameManualHelper_, image);
        t = v[SPXFrameEffectManager::kTransparency];
    }
    if (const float angle = turnFor(currentOrientation_); angle != 0 && orientation != 1) {
        // Both images get the same turn, so that switching between them, as the reset button does,
        // never changes the direction.
        if (adjusted) adjusted = UIImageSPXAdditions::rotate(adjusted, angle);
        if (original) original = UIImageSPXAdditions::rotate(original, angle);
    }
    // Turned but not adjusted: the Detail panel starts from this image, and a reset shows it
    // again.
    frameOriginalImage_ = original;
    if (frameDetailMenuView_ && !frameDetailMenuView_->isHidden()) frameDetailMenuView_->addManualHelper(original);
    // Split shooting hides the overlay through its alpha but keeps the image loaded. Without a
    // name the transparency is 0.
    frameImageView_->setAlpha(cameraState()->isSplitShootMode() ? 0.0f : SPXFrameEffectManager::alphaForTransparency(t));
    frameImageView_->setImage(adjusted);
    // The new overlay fades in over the old one.
    if (animated) SPXFrameTableView::addReloadFade(frameImageView_->layer(), 0.3);
}

// Removes the applied frame from strip, state and overlay. Other methods call it with false when a
// frame has to go without a tap; a tap also sends statistics, clears the row and scrolls to the
// start.
void SPXLiveFrameController::handleOriginalButton(bool fromUser) {
    auto strip = frameMenuView_ ? frameMenuView_->frameTableView() : nullptr;
    if (fromUser && strip) {
        TapsyTracker::didClickWithAreaId_action("cmr_frm", "original");
        // The row is deselected here, while the strip still knows it; forgetSelection below drops
        // that knowledge.
        if (auto selected = strip->indexPathForSelectedFrame()) strip->deselectRowAtIndexPath_animated(*selected, true);
        strip->setContentOffset_animated({0, 0}, true);
    }
    // From now on turns and ratio changes reload nothing, and the destructor resets the stored
    // choice instead of saving it.
    isFrameEdited_ = false;
    if (strip) SPXFrameStripSteps::forgetSelection(*strip);
    cameraState()->setIsFrameApplied(false);
    if (auto delegate = delegate_.lock()) delegate->liveFrameControllerDidChangeStatus();
    showTopArea(false);
    // This comes after forgetSelection, because changeFrameEffect asks the strip for a name when
    // it gets none.
    changeFrameEffect_withFrameName_animated_orienation(nullptr, std::nullopt, true, currentOrientation_);
}

void SPXLiveFrameController::confirmExpiredFrameSection(std::int64_t sectionId) {
    const auto strip = frameTableView();
    SPXFrameStripSteps::confirmExpiredPack(
        sectionId, strip.get(), [this] { handleOriginalButton(false); }, [this] { remakeFrameScrollMenu(); });
}

void SPXLiveFrameController::tableView_didTapOriginalThumbnailView(SPXFrameTableView&, platform::ui::GestureRecognizer*) {
    handleOriginalButton(true);
}

void SPXLiveFrameController::tableView_didSelectCategory_section_sectionId(SPXFrameTableView&, std::int32_t tab, std::int32_t section,
                                                                          std::int64_t sectionId) {
    // The helper fills tableState_ and reports whether the list should open; on false the tap ends
    // here.
    if (!SPXFrameStripSteps::takeCategoryTap(tab, section, sectionId, tableState_)) return;
    presentFrameList_tableState(true, tableState_);
}

void SPXLiveFrameController::openFrameListAtTab(std::int32_t tab, const char* action) {
    tableState_ = SPXFrameStripSteps::stateForTabIcon(tab, action);
    presentFrameList_tableState(true, tableState_);
}

void SPXLiveFrameController::tableView_didScrollCategory(SPXFrameTableView& strip, std::int32_t position) {
    SPXFrameStripSteps::followStripScroll(frameSectionScrollMenuView_.get(), strip, position);
}

void SPXLiveFrameController::tableView_didChangeFrameCategory_withInit(SPXFrameTableView& strip, std::int32_t position, bool init) {
    SPXFrameStripSteps::changeStripCategory(strip, position, init, [this] { remakeFrameScrollMenu(); });
}

void SPXLiveFrameController::presentFrameList_tableState(bool animated, const SPXFrameTableState& state) {
    tableState_ = state;
    // The camera ties the stamp mode's menu to this mode before the picker covers it.
    if (auto delegate = delegate_.lock()) delegate->willAppearModalView(0);
    if (auto strip = frameMenuView_ ? frameMenuView_->frameTableView() : nullptr) strip->hideFastScroll();
    // The Detail toast goes without animation, since the list is about to cover it.
    hideFrameDetailMenuWithAnimation(false);
    auto owner = viewController_.lock();
    if (!owner) return;
    auto self = std::static_pointer_cast<SPXLiveFrameController>(shared_from_this());
    // The stamp mode's menu answers the picker's stamp list and lends it its place.
    auto stamp = stampController_.lock();
    // The stamp controller may be gone. The picker then gets no stamp delegate and a default stamp
    // state, while the frame list still works.
    auto stampMenu = stamp ? stamp->stampMenuAsPickerDelegate() : nullptr;
    const SPXStampTableState stampState = stampMenu ? stamp->stampMenuTableState() : SPXStampTableState{};
    // The list opens inside the decoration picker, whose title switches to the stamp list.
    auto container = std::make_shared<SPXPostShopViewController>(stampMenu, stampState,
                                                                 std::weak_ptr<SPXPostFrameTableViewControllerDelegate>(self), state);
    container->setIsFrameMode(true);
    if (auto stamps = container->stampList()) stamps->setIsLiveStampMode(true);
    const auto& frames = container->frameTableViewController();
    // The list receives the image mode, not the camera ratio, so it already reflects a sideways
    // device.
    frames->frameRatio = imageMode_;
    // An empty view in the overlay's place: the list's preview takes its geometry from it.
    frames->stagePhotoView = std::make_shared<platform::ui::ImageView>(
        frameImageView_ ? frameImageView_->frame() : platform::graphics::Rect{});
    owner->presentViewController_animated_completion(container, animated, nullptr);
}

// Ends the frame list. An object that is not a frame means that the list was closed without a
// choice, and the strip then just catches up with edits made there. A frame is recorded in the
// history, and after the dismissal it is applied through the same path as a tap on the strip.
void SPXLiveFrameController::postFrameTableViewController_didFinishWithFrame_positionInfo(
    SPXPostFrameTableViewController*, const std::shared_ptr<platform::foundation::Object>& object, std::int32_t tab,
    std::int32_t, std::int32_t) {
    auto frame = std::dynamic_pointer_cast<SPXCamFrameV4>(object);
    auto owner = viewController_.lock();
    if (!frame) {
        takeClosedList();
        if (owner) owner->dismissViewControllerAnimated_completion(true, nullptr);
        return;
    }
    // Split shooting takes no frame: the list stays with the explanation.
    if (cameraState()->isSplitShootMode()) {
        SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
            SPXLocalizedString("camera_splitshoot_frame_smart_tooltip"), SPXLocalizedString("OK"), [] {}, true);
        return;
    }
    // The choice can come while another mode is active, so the frame mode is brought up first; its
    // strip and overlay are needed next.
    if (!isFrameMode_)
        if (auto delegate = delegate_.lock()) delegate->handleLiveFrameButton();
    // A new choice replaces the old selection, so the message about a changed list must not follow
    // from edits made before it.
    isFrameListUpdated_ = false;
    if (auto strip = frameTableView()) strip->reloadCheckMark();
    // The frame enters the history before the strip looks it up, so a search in the history tab
    // can find it.
    SPXPostFrameHistory::sharedHistory()->addFrame(frame);
    std::weak_ptr<SPXLiveFrameController> weakSelf = std::static_pointer_cast<SPXLiveFrameController>(shared_from_this());
    // The frame is shown once the list has gone.
    auto apply = [weakSelf, frame, tab] {
        auto self = weakSelf.lock();
        auto strip = self ? self->frameTableView() : nullptr;
        if (!strip) return;
        const auto chosen = strip->selectFrameFromList(tab, frame->name);
        // If the strip cannot place the frame, the previous frame stays applied and only the
        // section buttons are refreshed.
        if (!chosen) {
            self->remakeFrameScrollMenu();
            return;
        }
        if (self->frameSectionScrollMenuView_) self->frameSectionScrollMenuView_->setDirectSelectButton(strip->showingFrameCategory());
        const auto ip = chosen->indexPath;
        // Applying starts the load right away; the steps after it only lay out the strip and do
        // not touch the overlay's image.
        self->tableView_didSelectRowAtIndexPath(*strip, ip);
        self->remakeFrameScrollMenu();
        // The strip is laid out again on its rebuilt categories, at the chosen frame.
        strip->setFirstInitDataLoad(false);
        // The category change is announced as an initial one, directly after the flag for the
        // first data load was cleared, so that the strip lays itself out anew.
        self->tableView_didChangeFrameCategory_withInit(*strip, strip->showingFrameCategory(), true);
        strip->moveToScrollForIndexPath_animated(ip, false);
        // A pack opened to select the frame folds again, its one row now showing the chosen frame.
        if (chosen->unfolded) strip->foldSection(ip.section());
        // The reload cleared the table's selection: the row is selected again once the strip has
        // laid out its rebuilt sections.
        const auto row = chosen->unfolded ? IndexPath(ip.section(), 0) : ip;
        std::weak_ptr<SPXFrameTableView> weakStrip = strip;
        DispatchQueue::main()->async([weakStrip, row] {
            if (auto alive = weakStrip.lock())
                alive->selectRowAtIndexPath_animated_scrollPosition(row, false, platform::ui::TableViewScrollPosition::None);
        });
    };
    if (owner)
        owner->dismissViewControllerAnimated_completion(true, apply);
    else
        apply();
}

// Brings the strip in line with edits made in the closed list. Categories are rebuilt first, then
// the applied frame is looked up by name, since its old position may now belong to another frame.
// The frame is removed, moved or left alone accordingly, and its row is selected again at the end.
void SPXLiveFrameController::takeClosedList() {
    auto strip = frameTableView();
    if (!strip) return;
    strip->remakeFrameCategoryArray();
    remakeFrameScrollMenu();
    strip->reloadData();
    strip->reloadCheckMark();
    bool moved = false;
    const std::int32_t category = strip->selectedFrameCategory();
    if (category != -1 && strip->selectedIndexPathOnScreen()) {
        const auto onScreen = *strip->selectedIndexPathOnScreen();
        const auto place = strip->getIndexPathWithCategoryIndex_frameName(category, strip->selectedFrameName());
        if (!place) {
            // The selected frame is gone (its pack deleted or the history emptied in the list).
            if (isFrameListUpdated_)
                SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("The Frames list has been updated."), true);
            // Category -1 makes the check further down return early, so no attempt is made to
            // scroll to the lost frame.
            strip->setSelectedFrameCategory(-1);
            strip->setSelectedIndexPathOnScreen(std::nullopt);
            handleOriginalButton(false);
        } else if (place->section() != strip->getSectionOfCategoryAtTableSection(onScreen.section()) || place->row() != onScreen.row()) {
            // Example: the frame was at section 4, row 2, and the pack before it was deleted. It
            // is now found at section 3, row 2, so the stored section, index and on-screen path
            // are all rewritten together.
            strip->setSelectedFrameSection(static_cast<std::int32_t>(place->section()));
            strip->setSelectedFrameIndex(static_cast<std::int32_t>(place->row()));
            strip->setSelectedIndexPathOnScreen(
                strip->getIndexPathWithCategory_section_row(category, static_cast<std::int32_t>(place->section()), place->row()));
            moved = true;
        }
    }
    isFrameListUpdated_ = false;
    if (strip->selectedFrameCategory() == -1 || !strip->selectedIndexPathOnScreen()) {
        // Both fold marks are dropped with the selection, or they would affect the next closing of
        // the list.
        isFoldedFrameSection_ = isUnFoldedFrameSection_ = false;
        return;
    }
    if (isFoldedFrameSection_) {
        isFoldedFrameSection_ = false;
        // A folded pack has one row left, so row 0 stands for the applied frame whatever its index
        // inside the pack is.
        const auto row0 = strip->getIndexPathWithCategory_section_row(strip->selectedFrameCategory(), strip->selectedFrameSection(), 0);
        strip->moveToScrollForIndexPath_animated(row0, false);
        strip->selectRowAtIndexPath_animated_scrollPosition(row0, true, platform::ui::TableViewScrollPosition::None);
        return;
    }
    // The strip scrolls only if the frame's place changed or its pack was unfolded; otherwise the
    // user's scroll position is kept.
    if (isUnFoldedFrameSection_ || moved) strip->moveToScrollForIndexPath_animated(strip->selectedIndexPathOnScreen(), false);
    isUnFoldedFrameSection_ = false;
    // reloadData cleared the selection, so the row is selected again even when nothing moved.
    strip->selectRowAtIndexPath_animated_scrollPosition(strip->selectedIndexPathOnScreen(), true,
                                                        platform::ui::TableViewScrollPosition::None);
}

void SPXLiveFrameController::changeSectionOrderOfCategory_section(std::int32_t tab, std::int64_t section) {
    auto strip = frameTableView();
    if (!strip) return;
    // The strip stores a position among its categories, while the list reports a tab index. The
    // two are converted before comparing, because the positions depend on which categories are
    // shown.
    const std::int32_t selected =
        strip->selectedFrameCategory() == -1 ? -1 : strip->getFrameTabIndexWithCategoryIndex(strip->selectedFrameCategory());
    // Tabs 3 to 6 are marked for an update in the strip, and their saved scroll offsets are
    // dropped, as these no longer fit the changed order.
    if (tab >= 3 && tab <= 6) {
        strip->setTableUpdate(tab);
        strip->resetCategoryOffsets(tab);
    } else if (tab == SPXFrameTabIndexHistory && section == -2 && selected == SPXFrameTabIndexHistory) {
        // takeClosedList reads this mark and explains to the user why the applied frame
        // disappeared.
        isFrameListUpdated_ = true;
        strip->resetCategoryOffsets(0);
        // Leaves before removeSection, so this history case does not reach the effect manager.
        return;
    }
    if (strip->selectedFrameCategory() != -1 && strip->selectedIndexPathOnScreen() && selected == tab) isFrameListUpdated_ = true;
    strip->resetCategoryOffsets(tab);
    frameEffectManager_->removeSection_section(tab, section);
}

void SPXLiveFrameController::postFrameTableViewController_didFold_section_ofCategory(SPXPostFrameTableViewController*, bool fold,
                                                                                     std::int64_t section, std::int32_t tab) {
    auto strip = frameTableView();
    if (!strip || tab == SPXFrameTabIndexShop) return;
    // Only the pack that holds the applied frame matters; folding any other pack needs no
    // follow-up when the list closes.
    if (const auto found = strip->packStateInShowingCategory(tab, section);
        found && found->sectionInCategory == strip->selectedFrameSection()) {
        if (fold) {
            // The row is noted before the pack folds, so the applied frame is still known when one
            // row stands for the whole pack.
            found->state->selectedRow = strip->selectedFrameIndex();
            isFoldedFrameSection_ = true;
        } else {
            isUnFoldedFrameSection_ = true;
        }
    }
}

// ---- The Detail toast ----

void SPXLiveFrameController::handleDetailButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_frm", "detailbutton");
    showFrameDetailMenuWithAnimation(true);
}

// Builds the Detail toast on first use and shows it. The toast wraps the panel made by menuView,
// so the menu is built first if needed.
void SPXLiveFrameController::showFrameDetailMenuWithAnimation(bool animated) {
    if (!frameDetailToastMenuView_) {
        menuView();
        if (!frameDetailMenuView_) return;
        frameDetailToastMenuView_ = std::make_shared<SPXCameraToastMenuView>(SPXCameraToastMenuView::hiddenFrame());
        auto self = std::static_pointer_cast<SPXLiveFrameController>(shared_from_this());
        frameDetailToastMenuView_->setDelegate(std::weak_ptr<SPXCameraToastMenuViewDelegate>(self));
        // The toast gets its delegate and its panel before initView, which sets it up from them.
        frameDetailToastMenuView_->setMenuController_forToastMenuName(frameDetailMenuView_, toastMenuName_);
        frameDetailToastMenuView_->initView();
        // Over the camera's pop-up container that holds the frame menu.
        auto holder = frameMenuView_->superview();
        if (auto host = holder ? holder->superview() : nullptr) host->addSubview(frameDetailToastMenuView_);
    }
    frameDetailToastMenuView_->showMenuWithAnimation_completion(animated, [](bool) {});
}

void SPXLiveFrameController::hideFrameDetailMenuWithAnimation(bool animated) {
    if (frameDetailToastMenuView_) frameDetailToastMenuView_->hideMenuWithAnimation_completion(animated, [](bool) {});
}

void SPXLiveFrameController::toastMenuView_willShowMenu(SPXCameraToastMenuView&, std::uint32_t) {
    detailButton()->setHidden(true);
    if (auto delegate = delegate_.lock()) delegate->liveFrameController_willShowDetailMenu(true);
    auto strip = frameTableView();
    if (!strip || !frameDetailMenuView_) return;
    // The name is taken from the selected row on screen. The close button, the image to edit and
    // the edited name are all set before the panel becomes visible.
    const auto name = strip->frameNameFromIndexPathRow(strip->selectedIndexPathOnScreen());
    frameDetailMenuView_->updateFrameManualCloseButton(name);
    frameDetailMenuView_->addManualHelper(frameOriginalImage_);
    frameDetailMenuView_->setSelectedFrameNameForManual(strip->selectedFrameName());
}

void SPXLiveFrameController::toastMenuView_willHideMenu(SPXCameraToastMenuView&, std::uint32_t) {
    if (auto delegate = delegate_.lock()) delegate->liveFrameController_willShowDetailMenu(false);
    // The thumbnail is drawn again because the sliders may have changed the look of the frame
    // while the toast was open.
    if (auto strip = frameTableView()) strip->updateFrameThumbnail(strip->selectedIndexPathOnScreen());
}

void SPXLiveFrameController::toastMenuView_didHideMenu(SPXCameraToastMenuView&, std::uint32_t) {
    detailButton()->setHidden(!isDetailControlEnabled_);
    auto strip = frameTableView();
    if (strip && frameDetailMenuView_) {
        // The button stays highlighted while the frame has changed values. The panel is asked
        // before clearHelper lets go of what toastMenuView_willShowMenu gave it.
        handleFrameManualButton(frameDetailMenuView_->isFrameManualChanged(strip->frameNameFromIndexPathRow(strip->selectedIndexPathOnScreen())));
        frameDetailMenuView_->clearHelper();
    }
    if (auto delegate = delegate_.lock()) delegate->liveFrameController_didShowDetailMenu(false);
}

void SPXLiveFrameController::handleFrameManualButton(bool changed) { detailButton()->setSelected(changed); }

void SPXLiveFrameController::handleFrameFilteredImage_transparency(const ImagePtr& image, std::int32_t transparency) {
    auto strip = frameTableView();
    // The comparison below works on optional names, so two missing names count as equal too.
    const auto name = strip ? strip->frameNameFromIndexPathRow(strip->selectedIndexPathOnScreen()) : std::nullopt;
    // The alpha follows only while the panel edits the frame on screen; the image always.
    if (frameDetailMenuView_ && name == frameDetailMenuView_->selectedFrameNameForManual())
        frameImageView_->setAlpha(SPXFrameEffectManager::alphaForTransparency(static_cast<float>(transparency)));
    frameImageView_->setImage(image);
    if (frameDetailMenuView_) frameDetailMenuView_->updateFrameManualCloseButton(name);
    platform::foundation::NotificationCenter::defaultCenter().post(SPXImageManualView::kResetButtonEnabledNotification);
}

// Shows the unadjusted image again with the given transparency. The panel is then given that same
// image, so the next slider move starts from the original and not from the last result.
void SPXLiveFrameController::handleFrameManualResetButton(float transparency) {
    frameImageView_->setAlpha(SPXFrameEffectManager::alphaForTransparency(transparency));
    frameImageView_->setImage(frameOriginalImage_);
    if (frameDetailMenuView_) frameDetailMenuView_->addManualHelper(frameOriginalImage_);
}

// Only hides the Detail toast, whatever the first argument says.
void SPXLiveFrameController::showFrameManualMenu_animated(bool, bool animated) { hideFrameDetailMenuWithAnimation(animated); }

// ---- Long-press preview ----

Size SPXLiveFrameController::previewComposingSize() const {
    const Size size = frameImageView_->frame().size;
    return imageMode_ == 2 ? Size(size.height, size.width) : size;
}

// Previews the pressed frame while the finger is down and brings the applied one back on release.
// Example: the frame at section 2, row 1 is applied and row 4 is pressed. Row 4 is shown from the
// cache or loaded, the selection stays at row 1, and the release shows row 1 again.
void SPXLiveFrameController::tapFrameThumbLongPress(platform::ui::GestureRecognizer& recognizer) {
    auto strip = frameTableView();
    if (!strip) return;
    const auto state = recognizer.state();
    using State = platform::ui::GestureRecognizerState;
    const auto selected = strip->indexPathForSelectedFrame();
    if (state == State::Began) {
        auto cell = std::dynamic_pointer_cast<platform::ui::TableViewCell>(recognizer.view() ? recognizer.view()->shared_from_this() : nullptr);
        const auto pressed = cell ? strip->indexPathForCell(cell.get()) : std::nullopt;
        // A load started by this press checks the flag when it finishes, to learn whether the
        // preview is still wanted.
        isFrameLongPressEnded_ = false;
        // The overlay does not show the applied frame during a press, so its Detail controls are
        // blocked until the release.
        detailButton()->setEnabled(false);
        if (frameDetailMenuView_) frameDetailMenuView_->setUserInteractionEnabled(false);
        // -1 means that there is no category to put back on release. It stays that way on the
        // early returns below.
        strip->setLongPressFrameCategory(-1);
        if (!pressed || (selected && selected->row() == pressed->row() && selected->section() == pressed->section())) {
            frameImageView_->setImage(nullptr);  // the applied frame's own cell: the preview shows bare
            return;
        }
        // The category of the applied frame is kept for the length of the press and written back
        // when it ends.
        strip->setLongPressFrameCategory(strip->selectedFrameCategory());
        auto frame = getSelectedCategoryFrame(*pressed);
        // The row of a folded pack stands for the whole pack and not for one frame, so the preview
        // is left empty.
        if (strip->isSectionFolded(pressed->section())) {
            strip->setLongPressFrameCategory(-1);
            frameImageView_->setImage(nullptr);
            return;
        }
        // A cached image is shown at once. Otherwise the pressed path goes to tapFrame, which
        // marks that load as a preview.
        auto image = frame ? imageFrameHelper_->getFrameOriginalImagesFromCache_ratio_size(*frame, imageMode_, previewComposingSize()) : nullptr;
        if (image)
            changeFrameEffect_withFrameName_animated_orienation(image, frame->name, true, currentOrientation_);
        else
            tapFrame_animated_orientation(pressed, true, currentOrientation_);
        return;
    }
    // Movement during the press reports other states, which must not end the preview.
    if (state != State::Ended && state != State::Cancelled) return;
    // Set before the applied frame returns, so a preview still loading is refused when it arrives
    // late.
    isFrameLongPressEnded_ = true;
    if (strip->longPressFrameCategory() != -1) strip->setSelectedFrameCategory(strip->longPressFrameCategory());
    // A cancelled press also stops the fade that may still be running from the preview.
    if (state == State::Cancelled) frameImageView_->layer()->removeAllAnimations();
    // A selection in section 0, or none at all, has no frame to bring back, so the overlay is
    // emptied.
    if (selected && selected->section() != 0) {
        auto frame = getSelectedCategoryFrame(*selected);
        auto image = frame ? imageFrameHelper_->getFrameOriginalImagesFromCache_ratio_size(*frame, imageMode_, previewComposingSize()) : nullptr;
        changeFrameEffect_withFrameName_animated_orienation(image, strip->selectedFrameName(), true, currentOrientation_);
    } else {
        frameImageView_->setImage(nullptr);
    }
    // Undoes the two locks set when the press began; both must be lifted on every ending,
    // cancelled or not.
    if (frameDetailMenuView_) frameDetailMenuView_->setUserInteractionEnabled(true);
    detailButton()->setEnabled(true);
}

// ---- HUD and toast ----

void SPXLiveFrameController::showProgressView() { SPXActivityHUD::showInView_status(nullptr, std::string("Loading...")); }

void SPXLiveFrameController::hideProgressView() { SPXActivityHUD::dismiss(); }

void SPXLiveFrameController::showNetworkErrorView() {
    // The toast is made in menuView, so before that there is nothing to show the error in.
    if (!networkErrorView_) return;
    networkErrorView_->setViewType_withText_withText2(2, SPXLocalizedString("Network Error", ""), std::nullopt);
    networkErrorView_->showWithDuration(3.0f);
}

// ---- Catalogue ----

void SPXLiveFrameController::requestFrameData() {
    // The client may answer after the camera screen has closed. Both answers therefore hold the
    // controller weakly and also stop when its delegate is gone.
    auto weak = std::weak_ptr<SPXLiveFrameController>(std::static_pointer_cast<SPXLiveFrameController>(shared_from_this()));
    SPXClient::sharedClient()->requestFrameOverviewWithSuccess_failure(
        [weak](const std::shared_ptr<SPXCamFrameListV4>& list) {
            auto controller = weak.lock();
            if (!controller || !controller->delegate_.lock()) return;
            // No network, or nothing changed since the stored copy: the frame mode stays as it is.
            if (!SPXReachability::sharedSPXReachability()->m_connect() || !list) return;
            controller->hideProgressView();
            // Takes the same path as a change reported by the frame list, so the user is told
            // before the frame is reset.
            controller->postFrameTableViewControllerDidChagneData(nullptr);
        },
        [weak](const std::optional<platform::foundation::Error>&) {
            auto controller = weak.lock();
            if (!controller || !controller->delegate_.lock() || !SPXReachability::sharedSPXReachability()->m_connect()) return;
            controller->hideProgressView();
            // A failed request does no harm to a catalogue that is already loaded. Only without
            // one is the stored JSON read and the strip rebuilt from it.
            if (SPXPostDecoList::sharedObject()->isFrameDataLoaded()) return;
            SPXPostDecoList::sharedObject()->loadFrameJSONV4();
            controller->resetFrameData();
        });
}

void SPXLiveFrameController::postFrameTableViewControllerDidChagneData(SPXPostFrameTableViewController*) {
    auto strip = frameTableView();
    // The message has to come before resetFrameData, which clears the selection this test reads.
    // It is limited to the case where a visible selection is about to be lost.
    if (cameraState()->currentShowingToastMenuName() == 3 && !SPXPostDecoList::sharedObject()->frameCategoryArray().empty() && strip &&
        strip->selectedIndexPathOnScreen())
        SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("The Frames list has been updated."), true);
    resetFrameData();
}

void SPXLiveFrameController::resetFrameData() {
    // Saved effect values belong to the frames of the old catalogue, so they go first, before the
    // strip is rebuilt.
    frameEffectManager_->reset();
    if (auto strip = frameTableView()) {
        strip->reloadCheckMark();
        strip->checkNewMarkStatus();
        strip->setTableUpdate(7);
    }
    resetFrame();
}

void SPXLiveFrameController::resetFrame() {
    auto strip = frameTableView();
    if (strip) {
        // Old positions mean nothing in the new catalogue, so the selection is dropped first.
        // Categories, section buttons and table then follow in this order, each built from the one
        // before.
        SPXFrameStripSteps::forgetSelection(*strip);
        strip->remakeFrameCategoryArray();
    }
    remakeFrameScrollMenu();
    if (strip) strip->reloadData();
    // A new catalogue always ends with no frame applied.
    handleOriginalButton(false);
}

void SPXLiveFrameController::SPXReachabilityChanged() {
    // Being offline does not use up the single request; the flag is set at the first change that
    // finds a connection.
    if (!SPXReachability::sharedSPXReachability()->m_connect() || requestedOnReachability()) return;
    // Set before the request starts, so a second notification during the request does not send
    // another one.
    requestedOnReachability() = true;
    requestFrameData();
}

void SPXLiveFrameController::downloadCompleteNotification(const platform::foundation::Dictionary& userInfo) {
    // Only the download status of the categories is renewed here; the selection and the overlay
    // are not touched by this method.
    if (auto strip = frameTableView()) strip->remakeFrameCategoryArrayForDownloadStatus(userInfo);
}
