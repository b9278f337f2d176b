// The camera screen's menu bars (their set-up and the bottom bar's answers), its pop-up menus and
// the reset button.
#include <random>

#include "camera/SPXCameraFocusView.h"
#include "camera/SPXCameraGuideView.h"
#include "camera/SPXCameraTakeButton.h"
#include "camera/SPXCameraViewController.h"
#include "camera/SPXLiveController.h"
#include "camera/SPXLiveFilterMenuView.h"
#include "camera/SPXLiveStampController.h"
#include "camera/SPXLiveStampMenuView.h"
#include "camera/SPXSkinManager+Camera.h"
#include "decorations/SPXStampIdNumber.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXOutFocusView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "gallery/SPXGalleryHelper.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Font.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXGuideTooltipView.h"
#include "ui/SPXSmartTooltip.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::dispatch::DispatchQueue;
using platform::ui::View;

namespace {

// Sends one tap to the tracker under the area "cmr_tap". The handlers for the photo picker report
// under "cmr_pta" instead, so they call TapsyTracker directly.
void tap(const char* action) { TapsyTracker::didClickWithAreaId_action("cmr_tap", action); }

constexpr std::uint32_t kResetIconColorKey = 56;

}  // namespace

// ---- Bars ----

void SPXCameraViewController::setupMenuArea() {
    // shared_from_this needs the controller to be owned by a shared_ptr already, so this cannot
    // run from the constructor. The bars are members of this screen and get it as a weak delegate;
    // a strong one would tie both into a cycle that keeps them alive.
    std::weak_ptr<SPXCameraViewController> weak = std::static_pointer_cast<SPXCameraViewController>(shared_from_this());
    topMenuView_ = std::make_shared<SPXCameraTopMenuView2>();
    topMenuView_->setFrame(SPXCameraViewLayout::topMenuViewFrame());
    topMenuView_->setDelegate(std::weak_ptr<SPXCameraTopMenuView2Delegate>(weak.lock()));
    topMenuView_->setupView();
    // The orders used in this file are 0 for the capture view, 1 for the frame overlay, 2 for the
    // sticker canvas, 3 for the stamp gesture view, 5 for the out-focus overlay, 9 and 10 for the
    // two bars and 11 for the pop-up menus. A new view has to find its place among them.
    addSubView_atOrder(topMenuView_, 9);

    cameraBottomMenuView_ = std::make_shared<SPXCameraBottomMenuView>();
    cameraBottomMenuView_->setFrame(SPXCameraViewLayout::bottomMenuViewFrame());
    cameraBottomMenuView_->setDelegate(std::weak_ptr<SPXCameraBottomMenuViewDelegate>(weak.lock()));
    // The section manager is handed over before setupView, so the bar already has it while it
    // builds its content.
    cameraBottomMenuView_->setSectionManager(sectionManager_);
    cameraBottomMenuView_->setupView();
    addSubView_atOrder(cameraBottomMenuView_, 10);
}

// Switches the bars together with the viewfinder's single tap and its three swipes, so that a
// disabled screen does not still react through the preview. Pinch, pan and rotation are not
// touched here. Each part is checked first, which lets this run before the bars or the gestures
// exist.
void SPXCameraViewController::enableButtons(bool enabled) {
    if (topMenuView_) topMenuView_->enableButtons(enabled);
    if (cameraBottomMenuView_) cameraBottomMenuView_->enableButtons(enabled);
    if (viewfinderGestures_) {
        const auto& g = *viewfinderGestures_;
        if (g.cameraSingleTap()) g.cameraSingleTap()->setEnabled(enabled);
        for (const auto& swipe : {g.swipeLeft(), g.swipeRight(), g.swipeDown()}) {
            if (swipe) swipe->setEnabled(enabled);
        }
    }
}

// Reports the tap and changes nothing. The name tells what the tap is about to do: a menu that
// still reads as open is reported as closing, so the bar has to call this before it flips its own
// state.
void SPXCameraViewController::cameraTopMenuView_didTapMoreButton(SPXCameraTopMenuView2* bar) {
    tap(bar && bar->isMoreMenuOpen() ? "topmenuclose" : "topmenuopen");
}

// A long press that lands on the top bar is passed to the sticker canvas, as the bottom bar's is,
// so that stamps can be handled there too. Without a stamp controller the press is dropped.
void SPXCameraViewController::cameraTopMenuView_didLongPressGesture(SPXCameraTopMenuView2*,
                                                                     platform::ui::GestureRecognizer& recognizer) {
    auto stamp = liveController_ ? liveController_->liveStampController() : nullptr;
    if (!stamp) return;
    stamp->stickerCanvasHandleLongPressGesture(recognizer);
}

void SPXCameraViewController::bottomMenuView_didTapRecentPhotoButton(SPXCameraBottomMenuView*, Button&) {
    // Start type 8 is a collage's camera, which also keeps the pan from pulling the gallery in.
    // Here it gets a tooltip in place of the album, and the return comes before the report, so
    // such a tap is not counted.
    if (cameraStartType_ == 8) {
        SPXGuideTooltipView::showTooltip_view(25, view());
        return;
    }
    tap("camerarollalbum");
    openRecentPhotoAlbum();
}

void SPXCameraViewController::bottomMenuView_didTapShopButton(SPXCameraBottomMenuView*, Button&) {
    tap("shop");
    // New frames open the frame list at its plain state; otherwise the stamp list.
    if (liveController_ && liveController_->newMarkResult() == 1) {
        presentFrameList(SPXFrameTableState{});
        return;
    }
    SPXStampTableState plain;
    plain.selectedTabIndex = 1;
    presentStampList(plain);
}

void SPXCameraViewController::bottomMenuView_didTapTakeButton(SPXCameraBottomMenuView*, Button&) { handleTakeButton(); }

void SPXCameraViewController::bottomMenuView_didTapFilterButton(SPXCameraBottomMenuView*, Button&) {
    tap("filtermenu");
    showToastMenu_animation(1, true);
}

// Flips the sub-menu flag in the status manager and reports the new state: a closed menu (false)
// becomes true and is sent as "bottommenuopen". The reset button's position is worked out from the
// same flag.
void SPXCameraViewController::bottomMenuView_didTapSubMenuButton(SPXCameraBottomMenuView*, Button&) {
    const bool open = !statusManager_->isBottomSubMenuOpen();
    statusManager_->setIsBottomSubMenuOpen(open);
    tap(open ? "bottommenuopen" : "bottommenuclose");
}

// The direction of the change is ignored. The reset button's frame is computed from the status
// manager's sub-menu flag, so that flag must hold the new value by the time this is called;
// otherwise the button moves to the place for the old height.
void SPXCameraViewController::bottomMenuView_willSubMenuOpen(SPXCameraBottomMenuView*, bool) {
    updateZoomSliderFrameWithAnimation(true);
    updateResetButtonFrameWithAnimation(true);
}

void SPXCameraViewController::bottomMenuView_didTapStampButton(SPXCameraBottomMenuView*, Button&) {
    showToastMenu_animation(2, true);
    tap("stampbutton");
}

void SPXCameraViewController::bottomMenuView_didTapFrameButton(SPXCameraBottomMenuView*, Button&) {
    // Frames are not offered in split-shoot mode: the user gets a tooltip, and neither pop-up 3
    // nor the report follows.
    if (statusManager_->isSplitShootMode()) {
        SPXGuideTooltipView::showTooltip_view(26, view());
        return;
    }
    showToastMenu_animation(3, true);
    tap("framebutton");
}

void SPXCameraViewController::bottomMenuView_didTapSplitShootButton(SPXCameraBottomMenuView*, Button&) {
    // Smart tooltips still on the screen are taken away before the split-shoot menu opens. The
    // cast picks them out of the subviews and leaves the other views alone.
    for (const auto& sub : view()->subviews()) {
        if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(sub)) tooltip->removeSmartTooltip();
    }
    showToastMenu_animation(4, true);
    tap("splitbutton");
}

// Each tap moves the out-focus one step on: off (-1), circle (0), linear (1), face (2), then off
// again. Where automatic out-focus is not available the face step is left out, so a tap at 1 goes
// straight to -1 with tooltip 22. The pointer action stays null for an unknown type and then also
// serves as the sign that nothing changed.
void SPXCameraViewController::bottomMenuView_didTapOutFocusButton(SPXCameraBottomMenuView*, Button&) {
    const std::int32_t type = statusManager_->outFocusingType();
    std::int32_t next = type;
    const char* action = nullptr;
    std::int32_t tooltip = -1;
    switch (type) {
    case -1: next = 0, action = "focuscircle", tooltip = 19; break;
    case 0: next = 1, action = "focuslinear", tooltip = 20; break;
    case 1:
        if (SPXUtility::isAvailableAutoOutfocus()) next = 2, action = "focusface", tooltip = 21;
        else next = -1, action = "focusoff", tooltip = 22;
        break;
    case 2: next = -1, action = "focusoff", tooltip = 22; break;
    default: break;  // an out-of-range stored type stalls the button
    }
    if (action) {
        // The state is written before the effects controller is told, because
        // FXController_didChangeOutFocusType reads the current type from the status manager to
        // decide whether to focus on the sharp area.
        statusManager_->setOutFocusingType(next);
        tap(action);
        SPXGuideTooltipView::showTooltip_view(tooltip, view());
    }
    auto fx = liveController_ ? liveController_->liveFXController() : nullptr;
    if (fx && action) fx->changeOutfocusType(next);
    if (cameraBottomMenuView_) cameraBottomMenuView_->updateOutfocusButton();
    checkResetStatus();
}

void SPXCameraViewController::bottomMenuView_didTapVignettingButton(SPXCameraBottomMenuView*, Button&) {
    if (statusManager_->selectedVignettingId() < 1) {
        static std::mt19937 random{std::random_device{}()};
        // Any id of 1 or more counts as on, so the draw must not give 0. The remainder lies in 0
        // to 9 and the added 1 makes it 1 to 10: a draw of 37 gives 7 and then id 8. The generator
        // is static, so it is seeded once and later taps carry on its sequence.
        statusManager_->setSelectedVignettingId(static_cast<std::int32_t>(random() % 10) + 1);
        tap("vignetteon");
        SPXGuideTooltipView::showTooltip_view(23, view());
    } else {
        statusManager_->setSelectedVignettingId(0);
        tap("vignetteoff");
        SPXGuideTooltipView::showTooltip_view(24, view());
    }
    checkResetStatus();
    if (cameraBottomMenuView_) cameraBottomMenuView_->updateVignettingButton();
    // The vignette is a stage of the live chain: the chain is built again with it.
    updateViewFinderCropArea(true);
}

void SPXCameraViewController::bottomMenuView_didTouched_point_event(SPXCameraBottomMenuView* bar,
                                                                    const std::shared_ptr<View>& touched, Point point,
                                                                    platform::ui::Event* event) {
    // Touching the bottom bar anywhere but on the take button stops the running timer. The take
    // button is left out so that its own handling can decide what a tap does to the timer. A null
    // bar counts as a touch elsewhere.
    if (!bar || touched != std::static_pointer_cast<View>(bar->takeButton())) killTimer();
    // The point arrives in the bottom bar's coordinates and is converted to the top bar's. The hit
    // test is run for what the top bar does on hearing of the touch; the view it returns is not
    // used.
    if (topMenuView_ && bar) topMenuView_->hitTest_withEvent(bar->convertPoint_toView(point, topMenuView_.get()), event);
}

void SPXCameraViewController::bottomMenuView_didLongPressGesture(SPXCameraBottomMenuView*,
                                                                  platform::ui::GestureRecognizer& recognizer) {
    auto stamp = liveController_ ? liveController_->liveStampController() : nullptr;
    if (!stamp) return;
    stamp->stickerCanvasHandleLongPressGesture(recognizer);
}

// Answers the bar's question whether stamps lie on the picture. Before the live controller or its
// stamp controller exists the answer is false, the same as for an empty canvas.
bool SPXCameraViewController::bottomMenuView_stampDecorated(SPXCameraBottomMenuView*, Button&) {
    auto stamps = liveController_ ? liveController_->liveStampController() : nullptr;
    return stamps && stamps->stickerCanvasLayersCount() > 0;
}

// A frame counts as decoration once the frame controller calls it edited, the same test that
// isDeviatingFromPlainState uses for the reset button. Without that controller the answer is
// false.
bool SPXCameraViewController::bottomMenuView_frameDecorated(SPXCameraBottomMenuView*, Button&) {
    auto frames = liveController_ ? liveController_->liveFrameController() : nullptr;
    return frames && frames->isFrameEdited();
}

// ---- First-launch intro ----

void SPXCameraViewController::addIntroView() {
    // The intro points at buttons of both bars, so setupMenuArea has to run first. An intro that
    // is already up is kept, and a second call does nothing.
    if (introView_ || !topMenuView_ || !cameraBottomMenuView_) return;
    auto intro = SPXCameraIntroView::make(view()->frame());
    std::weak_ptr<SPXCameraViewController> weak = std::static_pointer_cast<SPXCameraViewController>(shared_from_this());
    intro->setDelegate(std::weak_ptr<SPXCameraIntroViewDelegate>(weak.lock()));
    intro->setTopMenuMoreButtonPosition(topMenuView_->moreButton()->center());
    const auto& bottom = *cameraBottomMenuView_;
    // The height is put together from two coordinate systems: the take button area's centre is
    // relative to the bar, so the bar's own top is added. With the bar at y 500 and the area's
    // centre at 60, the intro points at y 560.
    intro->setBottomMenuMoreButtonPosition(
        {bottom.subMenuButton()->center().x, bottom.frame().origin.y + bottom.takeButtonAreaView()->center().y});
    intro->setBottomMenuHeight(bottom.btmMainMenuBGView()->frame().size.height);
    intro->setTopMenuView(topMenuView_);
    view()->addSubview(intro);
    intro->startIntroView();
    introView_ = intro;
}

void SPXCameraViewController::cameraIntroViewDidEndScroll(SPXCameraIntroView&) {
    // introView_ also serves as the mark that the intro is still running. It is cleared below, so
    // a second end-of-scroll report neither resets the filter nor adds the volume button handler
    // again.
    if (!introView_) return;
    if (auto filters = liveController_ ? liveController_->liveFilterController() : nullptr) filters->resetFilter();
    SPXSettings::saveFirstCameraIntroViewShowed();
    addVolumeButtonHandler();
    // The intro is calling this method itself, so it is not removed on the spot. The member is
    // cleared at once, while the local copy captured by the queued block keeps the view alive
    // until the main queue takes it off the screen.
    auto intro = introView_;
    introView_.reset();
    platform::dispatch::DispatchQueue::main()->async([intro] { intro->removeFromSuperview(); });
}

// ---- Pop-up menus ----

std::shared_ptr<SPXCameraToastMenuView> SPXCameraViewController::toastMenuViewWithName(std::uint32_t name) {
    // Pop-up menus are built on first use and kept in the dictionary by name, so a later call
    // returns the same view with its state.
    if (auto found = toastMenuDictionary_.find(name); found != toastMenuDictionary_.end()) return found->second;
    auto menu = std::make_shared<SPXCameraToastMenuView>(SPXCameraToastMenuView::hiddenFrame());
    std::weak_ptr<SPXCameraViewController> weak = std::static_pointer_cast<SPXCameraViewController>(shared_from_this());
    menu->setDelegate(std::weak_ptr<SPXCameraToastMenuViewDelegate>(weak.lock()));
    // A name without a controller is logged, and the menu is still built and kept. The close
    // button's handler allows for such a menu by falling back on the name that is showing.
    auto controller = liveController_ ? liveController_->toastMenuSubWithName(name) : nullptr;
    if (!controller) platform::foundation::log("SPXCameraViewController: pop-up menu " + std::to_string(name) + " has no controller");
    menu->setMenuController_forToastMenuName(controller, name);
    menu->initView();
    addSubView_atOrder(menu, 11);
    toastMenuDictionary_[name] = menu;
    return menu;
}

// Name 1 is the filter menu, 2 stamps, 3 frames and 4 split shoot, going by the buttons that open
// them; 0 stands for no menu. The other menus are hidden directly here, without asking
// shouldHideMenuView as the two hide methods do, so opening a menu cannot be refused by the one
// before it.
void SPXCameraViewController::showToastMenu_animation(std::uint32_t name, bool animated) {
    auto target = toastMenuViewWithName(name);
    for (const auto& [key, menu] : toastMenuDictionary_) {
        if (menu != target) menu->hideMenuWithAnimation_completion(animated, [](bool) {});
    }
    // The name is set before the menu starts to show. The callback for the coming menu then places
    // the reset button for an open pop-up, and checkResetStatus below finds a name other than 0
    // and keeps the button hidden.
    statusManager_->setCurrentShowingToastMenuName(name);
    target->showMenuWithAnimation_completion(animated, [](bool) {});
    checkResetStatus();
}

void SPXCameraViewController::hideToastMenuWithAnimation(bool animated) {
    const std::uint32_t showing = statusManager_->currentShowingToastMenuName();
    if (showing == 0) return;
    auto found = toastMenuDictionary_.find(showing);
    // The menu on screen may refuse to go, and then neither the state nor any view changes. A
    // showing name that has no menu in the dictionary cannot refuse, so its state is still
    // cleared.
    if (found != toastMenuDictionary_.end() && !found->second->shouldHideMenuView()) return;
    // Cleared before the menus are told to hide, because toastMenuView_willHideMenu moves the
    // reset button according to this name. With the old name still set, the button would be placed
    // above a menu that is leaving.
    statusManager_->setCurrentShowingToastMenuName(0);
    for (const auto& [key, menu] : toastMenuDictionary_) menu->hideMenuWithAnimation_completion(animated, [](bool) {});
}

// The menu on screen is asked for leave, not the one named. With menu 2 showing and a call for
// menu 3, a refusal by 2 ends the call; otherwise 3 is hidden and 2 stays recorded as showing. The
// record goes to 0 just when the named menu is the one showing.
void SPXCameraViewController::hideToastMenu_animation(std::uint32_t name, bool animated) {
    const std::uint32_t showing = statusManager_->currentShowingToastMenuName();
    auto found = toastMenuDictionary_.find(showing);
    if (found != toastMenuDictionary_.end() && !found->second->shouldHideMenuView()) return;
    if (showing == name) statusManager_->setCurrentShowingToastMenuName(0);
    if (auto menu = toastMenuDictionary_.find(name); menu != toastMenuDictionary_.end()) {
        menu->second->hideMenuWithAnimation_completion(animated, [](bool) {});
    }
}

// Despite its name this leaves the pop-up menus and the bars as they are, and
// currentShowingToastMenuName is not changed; hideToastMenuWithAnimation is the call for those.
// The view passed in is not used.
void SPXCameraViewController::hideMenuView(const std::shared_ptr<View>&) {
    // The transient views go: a series' preview and, unless the one-touch pointer keeps it, the
    // focus mark.
    hideShootPreview();
    // A mark hidden here must not be hidden again later by the tap's pending hide.
    if (cameraFocusView_) platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(cameraFocusView_.get(), "hideFocusView");
    if (cameraFocusView_ && SPXSettings::getOneTouchMode() != 1) cameraFocusView_->showFocusView(false);
    for (const auto& sub : view()->subviews()) {
        if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(sub)) tooltip->removeSmartTooltip();
    }
}

void SPXCameraViewController::cleanPreviewArea() {
    if (topMenuView_) topMenuView_->hideMoreMenusWithAnimation(true);
}

// The reset button gives way to a pop-up as soon as one is about to show. It comes back through
// checkResetStatus when the menu has finished hiding.
void SPXCameraViewController::toastMenuView_willShowMenu(SPXCameraToastMenuView&, std::uint32_t) {
    hideResetButtonWithAnimation(true);
    updateZoomSliderFrameWithAnimation(true);
    updateResetButtonFrameWithAnimation(true);
}

void SPXCameraViewController::toastMenuView_willHideMenu(SPXCameraToastMenuView&, std::uint32_t) {
    updateZoomSliderFrameWithAnimation(true);
    updateResetButtonFrameWithAnimation(true);
}

void SPXCameraViewController::toastMenuView_didTouched_point(SPXCameraToastMenuView& menu, platform::ui::Event* event, Point point) {
    if (topMenuView_) topMenuView_->hitTest_withEvent(menu.convertPoint_toView(point, topMenuView_.get()), event);
}

void SPXCameraViewController::toastMenuView_didTapCloseButton(SPXCameraToastMenuView& menu, platform::ui::Button&) {
    // The menu's own controller knows its name best. A menu made without a controller falls back
    // on the name recorded as showing, so the close button works for it as well.
    auto controller = menu.menuController();
    hideToastMenu_animation(controller ? controller->toastMenuName() : statusManager_->currentShowingToastMenuName(), true);
}

// The reset button is decided on here, after the menu has gone, and not in the will-hide callback,
// which just moves things. If another pop-up has taken over in the meantime, the recorded name is
// not 0 and the button stays hidden.
void SPXCameraViewController::toastMenuView_didHideMenu(SPXCameraToastMenuView&, std::uint32_t) { checkResetStatus(); }

// ---- Reset button ----

bool SPXCameraViewController::isDeviatingFromPlainState() {
    // The plain state is: no vignetting, no split shoot, zoom 1, exposure 0, no stamps, no edited
    // frame, out-focus -1 and filter 0. Zoom and exposure are compared exactly, so a zoom of 1.01
    // already counts as a change. Controllers that do not exist yet count as undecorated. A new
    // kind of look has to be added both here and in resetStatus.
    const auto& s = *statusManager_;
    if (s.selectedVignettingId() > 0 || s.isSplitShootMode()) return true;
    if (s.liveZoomScale() != 1 || s.liveExposure() != 0) return true;
    auto stamps = liveController_ ? liveController_->liveStampController() : nullptr;
    if (stamps && stamps->stickerCanvasLayersCount() > 0) return true;
    auto frames = liveController_ ? liveController_->liveFrameController() : nullptr;
    if (frames && frames->isFrameEdited() && !s.isSplitShootMode()) return true;
    return s.outFocusingType() != -1 || s.selectedFilterId() != 0;
}

// The reset button shows when something differs from the plain state and no pop-up menu is
// recorded as showing. Nothing watches the state for it, so code that changes one of those values
// has to call this afterwards.
void SPXCameraViewController::checkResetStatus() {
    if (isDeviatingFromPlainState() && statusManager_->currentShowingToastMenuName() == 0) {
        showResetButtonWithAnimation(true);
    } else {
        hideResetButtonWithAnimation(true);
    }
}

void SPXCameraViewController::showResetButtonWithAnimation(bool animated) {
    // The button is built on first need, so a session that stays plain never creates it. Every
    // other method that touches it therefore has to allow for a null button.
    if (!resetButton_) {
        resetButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
        resetButton_->setExclusiveTouch(true);
        resetButton_->setShowsTouchWhenHighlighted(true);
        resetButton_->setAdjustsImageWhenHighlighted(false);
        resetButton_->setAdjustsImageWhenDisabled(false);
        std::weak_ptr<SPXCameraViewController> weak = std::static_pointer_cast<SPXCameraViewController>(shared_from_this());
        // The controller owns the button and the button keeps this block, so the block holds the
        // controller weakly. A strong capture would close a cycle.
        resetButton_->addTarget_action_forControlEvents(weak, "tapResetButton:", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->tapResetButton();
        }, platform::ui::kControlEventTouchUpInside);
        auto background = SPXSkinManager::imgForSkinWithName("take_top_flashsign_bg");
        // The 12 points at either side keep their shape while the middle stretches, which lets one
        // background image fit whatever width the label gives the button.
        if (background) background = background->resizableImageWithCapInsets(platform::graphics::EdgeInsets{0, 12, 0, 12});
        resetButton_->setBackgroundImage_forState(background, platform::ui::kControlStateNormal);
        auto icon = std::make_shared<platform::ui::ImageView>(Rect(8, 2.5f, 13, 13));
        icon->setImage(SPXSkinManager::getImageWithSkinModel(
            SPXSkinModel::skinModelWithImageName("take_reset")->color(kResetIconColorKey)->alpha(0.5f)));
        resetButton_->addSubview(icon);
        resetLabel_ = std::make_shared<platform::ui::Label>();
        resetLabel_->setBackgroundColor(Color::clear());
        resetLabel_->setTextAlignment(platform::graphics::TextAlignment::Left);
        resetLabel_->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
        resetLabel_->setNumberOfLines(1);
        resetLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(10));
        resetLabel_->setTextColor(Color::white(0, 0.5f));
        resetLabel_->setText("Reset");
        resetLabel_->sizeToFit();
        const float lw = resetLabel_->frame().size.width;
        // The label begins at x 24, just after the icon, which covers 8 to 21, and 8 points are
        // left at its right. For a label 30 wide the centre is 15 + 24 = 39, the text runs from 24
        // to 54, and the button becomes 30 + 24 + 8 = 62 wide. The centre at y 10 is half the
        // button's height of 20.
        resetLabel_->setCenter({lw / 2 + 24, 10});
        resetButton_->addSubview(resetLabel_);
        resetButton_->setBounds(Rect(0, 0, lw + 24 + 8, 20));
        view()->addSubview(resetButton_);
        resetButton_->setAlpha(1);  // so that the frame update below places it
        updateResetButtonFrameWithAnimation(false);
        // Back to invisible once it is placed, so that the first show fades in at the right spot
        // and does not slide there.
        resetButton_->setAlpha(0);
    }
    // The animation block captures its own shared pointer to the button instead of the controller,
    // so the button outlives the block whatever happens to this screen.
    auto button = resetButton_;
    if (animated) View::animateWithDuration_animations(0.2, [button] { button->setAlpha(1); });
    else button->setAlpha(1);
}

void SPXCameraViewController::hideResetButtonWithAnimation(bool animated) {
    if (!resetButton_) return;
    auto button = resetButton_;
    if (animated) View::animateWithDuration_animations(0.2, [button] { button->setAlpha(0); });
    else button->setAlpha(0);
}

void SPXCameraViewController::updateResetButtonFrameWithAnimation(bool animated) {
    // An invisible button is not moved. That is why showResetButtonWithAnimation raises the alpha
    // for a moment when it first places the button.
    if (!resetButton_ || resetButton_->alpha() == 0) return;
    // The bottom menu's height depends on the preview ratio, the sub-menu and whether a pop-up is
    // open. All three come from the status manager, so they have to be up to date before this is
    // called.
    const float h = SPXCameraViewLayout::currentBottomMenuHeightWithCameraPreviewRatio_isSubMenuOpen_isToastMenuOpen(
        statusManager_->getCameraPreviewRatio(), statusManager_->isBottomSubMenuOpen(),
        statusManager_->currentShowingToastMenuName() != 0);
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float width = resetButton_->bounds().size.width;
    // The button sits 10 points from the right edge and 10 above the bottom menu; the second 10 in
    // y is half its height. On a 375 by 667 screen with h 150 and a width of 62, the centre is at
    // x 375 - 10 - 31 = 334 and y 667 - 150 - 20 = 497, so its edges lie at 365 and 507.
    const Point centre{W - 10 - width / 2, view()->bounds().size.height - h - 10 - 10};
    auto button = resetButton_;
    if (animated) View::animateWithDuration_animations(0.2, [button, centre] { button->setCenter(centre); });
    else button->setCenter(centre);
}

// Nothing is reset until the user confirms. The cancel side has no action, and the confirming one
// reaches the screen through a weak pointer, as the alert may outlast it.
void SPXCameraViewController::tapResetButton() {
    tap("statusbuttonreset");
    auto alert = SPXCustomAlertView::initWithStyle(2);
    std::weak_ptr<SPXCameraViewController> weak = std::static_pointer_cast<SPXCameraViewController>(shared_from_this());
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Do you want to reset your design?"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_reset"), [weak] {
            if (auto self = weak.lock()) self->resetStatus();
        },
        true);
}

// Brings the screen back to the state that isDeviatingFromPlainState calls plain. The sliders,
// state and decorations are reset first, then the filter chain is prepared from the result, then
// the bar's buttons are redrawn, and checkResetStatus comes last so that it judges the finished
// state.
void SPXCameraViewController::resetStatus() {
    if (zoomSlider_) zoomSlider_->resetWithActivate(false);
    resetZoomScale();
    if (exposureSlider_) {
        exposureSlider_->resetWithActivate(false);
        // The value is read back from the slider after its reset and goes both to the state and to
        // the camera, so the three agree. Without a slider the state alone is set to 0.
        statusManager_->setLiveExposure(exposureSlider_->value());
        changeExposureValue(exposureSlider_->value());
    } else {
        statusManager_->setLiveExposure(0);
    }
    if (liveController_) liveController_->resetDeco();
    // Looks chosen without their controller (a long press, the bar's out-focus and vignetting
    // buttons) live only in the state: put them back here, or a reset would leave them on.
    if (!liveController_ || !liveController_->liveFilterController()) statusManager_->setSelectedFilterId(0);
    if (!liveController_ || !liveController_->liveFXController()) statusManager_->setOutFocusingType(-1);
    // The vignetting lives only in the state (the effects controller merely reports its reset,
    // and look 0 may carry a vignetting of its own): a reset always turns it off.
    statusManager_->setSelectedVignettingId(0);
    prepareFilter();
    if (cameraBottomMenuView_) {
        cameraBottomMenuView_->updateFilterButton();
        cameraBottomMenuView_->updateVignettingButton();
        cameraBottomMenuView_->updateOutfocusButton();
        cameraBottomMenuView_->updateSplitshootThumbnail();
    }
    checkResetStatus();
}

// ---- Live controller answers ----

void SPXCameraViewController::liveFilterControllerWillAppearMenu() { hideResetButtonWithAnimation(true); }

// Runs before the new filter is in place, so just the vignetting button and the name animation are
// dealt with. The filter button and the chain follow in liveFilterControllerDidChangeFilterIndex.
void SPXCameraViewController::liveFilterControllerWillChangeToFilterModel_randomForward(const std::string& filterName,
                                                                                        bool forward) {
    if (cameraBottomMenuView_) cameraBottomMenuView_->updateVignettingButton();
    if (guideView_) guideView_->startFilterNameAnimation_forward(filterName, forward);
}

void SPXCameraViewController::liveFilterControllerDidChangeFilterIndex() {
    prepareFilter();
    checkResetStatus();
    if (cameraBottomMenuView_) cameraBottomMenuView_->updateFilterButton();
}

// A long press picks a look by its place in the filter manager's list, while the state stores the
// look's id, so the index is translated through the model. An index without a model is logged and
// changes nothing.
void SPXCameraViewController::liveFilterController_didLongpressAtIndex(long index) {
    auto model = filterManager_ ? filterManager_->filterModelAtIndex(index) : nullptr;
    if (!model) {
        platform::foundation::log("SPXCameraViewController: no look at index " + std::to_string(index));
        return;
    }
    // The id is written straight into the state, past the filter controller. The steps that
    // normally follow its report, preparing the chain, redrawing the button and checking the reset
    // button, are therefore repeated here.
    statusManager_->setSelectedFilterId(model->filterID());
    prepareFilter();
    if (cameraBottomMenuView_) cameraBottomMenuView_->updateFilterButton();
    checkResetStatus();
}

// The focusing branch goes by the type in the status manager and the other by the type passed in,
// so the state has to be set before this is called. Circle and linear focus once at the centre of
// the sharp area, off returns to continuous focus, and face (2) leaves the focus alone. In each
// case the chain is prepared again.
void SPXCameraViewController::FXController_didChangeOutFocusType(std::int32_t type) {
    const std::int32_t current = statusManager_->outFocusingType();
    if (current == 0 || current == 1) {
        // Focus, without watching the subject area, at the sharp area's centre.
        auto overlay = liveController_ && liveController_->liveFXController() ? liveController_->liveFXController()->outFocusView()
                                                                              : nullptr;
        if (overlay && camManager_ && captureView_) {
            // The overlay gives its centre in the coordinates of the screen's view, while the
            // camera's point is worked out within the capture view, so the point is converted
            // first.
            const Point centre = captureView_->convertPoint_fromView(overlay->centerPointInOutfocusView(), view().get());
            std::optional<Size> aperture;
            if (auto device = camManager_->inputCamera()) {
                const auto dims = device->activeFormat().dimensions;
                // The frame size of the active format helps to map the preview point to the
                // camera's. It stays unset when there is no device or a side is 0, so that no
                // ratio is built from an empty size.
                if (dims.width > 0 && dims.height > 0) aperture = Size(float(dims.width), float(dims.height));
            }
            const bool front = camManager_->cameraPosition() == platform::capture::CaptureDevicePosition::Front;
            camManager_->focusWithMode_exposeMode_devicePoint_monitorSubjectAreaChange(
                1, 1, SPXCameraViewfinderGestures::pointOfInterestForPoint(centre, captureView_->bounds().size, aperture, front), false);
            beginFocusAnimationWithPoint_focusType(captureView_->convertPoint_fromView(overlay->centerPointInOutfocusView(), view().get()), 1);
        }
    } else if (type == -1) {
        changeToContinuousAutoFocus();
    }
    prepareFilter();
    checkResetStatus();
    if (cameraBottomMenuView_) cameraBottomMenuView_->updateOutfocusButton();
}

// ---- Live filter controller ----

void SPXCameraViewController::liveFilterControllerWillAppearMenu(SPXLiveFilterController*) {
    liveFilterControllerWillAppearMenu();
}

void SPXCameraViewController::liveFilterControllerWillDisAppearMenu(SPXLiveFilterController*) { checkNewMark(); }

void SPXCameraViewController::liveFilterControllerWillChangeToFilterModel_randomForward(
    const std::shared_ptr<SPXFilterModel>& model, bool forward) {
    // A missing model is passed on as an empty name, so the overload that does the work need not
    // deal with null.
    liveFilterControllerWillChangeToFilterModel_randomForward(model ? model->filterName() : std::string(), forward);
}

void SPXCameraViewController::liveFilterControllerDidTapFilterSettingButton_menuView(
    SPXLiveFilterController*, const std::shared_ptr<SPXLiveFilterMenuView>& menuView) {
    // The screen does not open the filter settings itself; its owner does. The menu view goes
    // along as the delegate of the editing table, so changes made there reach the menu that asked.
    if (auto owner = delegate())
        owner->cameraViewControllerDidTapFilterSettingButton_filterManager_filterMenuView(
            this, filterManager_, std::static_pointer_cast<SPXFilterEditTableViewControllerDelegate>(menuView));
}

void SPXCameraViewController::liveFilterController_shouldHideRandomButton(SPXLiveFilterController*, bool) {}

void SPXCameraViewController::liveFilterControllerDidPopView(SPXLiveFilterController*) {
    if (auto owner = delegate()) owner->cameraViewControllerDidPopView(this);
}

void SPXCameraViewController::liveFilterController_didLongpressAtIndex(SPXLiveFilterController*,
                                                                      std::uint64_t index) {
    liveFilterController_didLongpressAtIndex(static_cast<long>(index));
}

void SPXCameraViewController::updateUseLiveFilter() {
    if (!filterManager_) return;
    const int id = statusManager_->selectedFilterId();
    // The look at index 0 is left out, as are an index below 0 and one past the end. With five
    // looks, indices 1 to 4 are reported as used and 0 is not.
    const int index = filterManager_->filterIndexForFilterID(id);
    if (index > 0 && index < filterManager_->numberOfFilters()) filterManager_->useFilterWithFilterId(id);
}

// ---- Live out-focus controller ----

void SPXCameraViewController::FXController_willMenuAppear(SPXLiveFXController*, bool appear) {
    if (guideView_) {
        if (appear) guideView_->hideOneTouchGuideWithAnimation(true);
        else if (statusManager_->oneTouchMode() == 1) guideView_->showOneTouchGuideWithAnimation(true);
    }
    // While the out-focus menu is up, the preview's own gestures are off. Closing it switches on
    // every recognizer of the capture view, whatever its state was before, so one that was
    // disabled for another reason does not stay disabled.
    if (captureView_)
        for (const auto& recognizer : captureView_->gestureRecognizers()) recognizer->setEnabled(!appear);
}

void SPXCameraViewController::FXController_didOutfocusViewInit(SPXLiveFXController*,
                                                               const std::shared_ptr<SPXOutFocusView>& outFocusView) {
    if (!outFocusView) return;
    // The overlay measures its points and takes its gestures in the screen's view. Other methods
    // rely on this when they convert centerPointInOutfocusView from view() to the capture view.
    outFocusView->setConvertPointView(view());
    outFocusView->setGestureView(view());
    addSubView_atOrder(outFocusView, 5);
}

// The blur is taken out of the working filter parameters alone; the type in the status manager
// keeps the user's choice, which the end of the gesture needs to bring the blur back. What is
// hidden or faded here is undone in FXController_didEndOutFocusGesture, so the two have to be
// changed together.
void SPXCameraViewController::FXController_didBeginOutFocusGesture(SPXLiveFXController*,
                                                                   platform::ui::GestureRecognizer&) {
    if (cameraFocusView_) cameraFocusView_->setHidden(true);
    // The drag runs without the blur; the gesture's end rebuilds the chain with it.
    updateFilter_strategyBlock_completionBlockBlock(false, [this] { filterFioroParam_.outFocusType = -1; }, nullptr);
    if (zoomSlider_) zoomSlider_->hideSliderAnimated(true);
    if (exposureSlider_) exposureSlider_->hideSliderAnimated(true);
    fadeBarsForOutFocus(0);
}

void SPXCameraViewController::FXController_didChangeOutFocusGesture(SPXLiveFXController*,
                                                                    platform::ui::GestureRecognizer& recognizer) {
    if (statusManager_->oneTouchMode() == 1 && cameraFocusView_) cameraFocusView_->setCenter(recognizer.locationInView(view().get()));
}

// When the finger rests, the camera focuses at the centre of the sharp area, not at the finger,
// because the two can differ during a drag. The end of the gesture does the same with focus type
// 1.
void SPXCameraViewController::FXController_didStayOutFocusGesture(SPXLiveFXController* controller,
                                                                  platform::ui::GestureRecognizer&) {
    auto overlay = controller ? controller->outFocusView() : nullptr;
    if (overlay && captureView_)
        focusToPoint_focusType(captureView_->convertPoint_fromView(overlay->centerPointInOutfocusView(), view().get()), 0);
}

void SPXCameraViewController::FXController_didEndOutFocusGesture(SPXLiveFXController* controller,
                                                                  platform::ui::GestureRecognizer&) {
    auto overlay = controller ? controller->outFocusView() : nullptr;
    if (overlay && captureView_)
        focusToPoint_focusType(captureView_->convertPoint_fromView(overlay->centerPointInOutfocusView(), view().get()), 1);
    // Rebuilds the chain that the start of the gesture had left without the blur. Leaving this out
    // would keep the picture sharp all over after a drag.
    prepareFilter();
    if (zoomSlider_) zoomSlider_->deactivate();
    if (exposureSlider_) exposureSlider_->deactivate();
    fadeBarsForOutFocus(1);
}

void SPXCameraViewController::FXController_didChangeOutFocusType(SPXLiveFXController*, std::int32_t type) {
    FXController_didChangeOutFocusType(type);
}

void SPXCameraViewController::FXController_didChangeVignettingType(SPXLiveFXController*, std::int32_t) {}

// Tells whether the pan belongs to the out-focus area. The circle is asked for type 0 and the line
// for type 1, and a layer counts as showing when it is neither hidden nor at opacity 0. Off and
// face have no area to drag, so for them the answer is false.
bool SPXCameraViewController::isOutFocusLayerShowing() {
    auto fx = liveController_ ? liveController_->liveFXController() : nullptr;
    auto overlay = fx ? fx->outFocusView() : nullptr;
    if (!overlay) return false;
    const std::int32_t type = statusManager_->outFocusingType();
    if (type == 0) return !overlay->circleLayer()->isHidden() && overlay->circleLayer()->opacity() > 0;
    if (type == 1) return !overlay->linearLayer()->isHidden() && overlay->linearLayer()->opacity() > 0;
    return false;
}

// A camera pan moves the out-focus area while it shows; otherwise it pulls the gallery in, except
// for a collage's camera.
void SPXCameraViewController::handleCameraPanGesture(platform::ui::PanGestureRecognizer& pan) {
    // A true answer means that the live controller, its effects controller and the overlay all
    // exist, so the next line uses them without checking again. Anyone who changes
    // isOutFocusLayerShowing has to keep that promise.
    if (isOutFocusLayerShowing()) {
        auto overlay = liveController_->liveFXController()->outFocusView();
        // The layer is shown at the start of the pan, before the first movement is applied, so the
        // user sees the area being dragged from the outset.
        if (pan.state() == platform::ui::GestureRecognizerState::Began) overlay->showOutFocusingLayer();
        overlay->changeOutFocusWithPanGesture(pan);
        return;
    }
    if (cameraStartType_ == 8 || !galleryGestureController_) return;
    galleryGestureController_->handleGalleryOpenWithGesture(pan);
}

// Rotation and pinch reach the overlay whenever it exists. The pan alone asks whether the layer is
// showing, because it has the gallery as a second meaning.
void SPXCameraViewController::handleRotationGesture(platform::ui::RotationGestureRecognizer& rotation) {
    auto fx = liveController_ ? liveController_->liveFXController() : nullptr;
    if (auto overlay = fx ? fx->outFocusView() : nullptr) overlay->changeOutFocusWithRotationGesture(rotation);
}

void SPXCameraViewController::changeOutFocusWithPinchGesture(platform::ui::PinchGestureRecognizer& pinch) {
    auto fx = liveController_ ? liveController_->liveFXController() : nullptr;
    if (auto overlay = fx ? fx->outFocusView() : nullptr) overlay->changeOutFocusWithPinchGesture(pinch);
}

// The top and bottom bars fade (alpha 0) or return (1) in 0.3 s where the preview lies under them.
void SPXCameraViewController::fadeBarsForOutFocus(float alpha) {
    const unsigned ratio = statusManager_->getCameraPreviewRatio();
    // Fading out depends on the preview ratio, but at alpha 1 the ratio is not asked and both bars
    // return. A bar that was faded under one ratio thus comes back even if the ratio has changed
    // since. A null entry is a bar to leave alone.
    auto top = SPXCameraViewLayout::isTopBGTransparencyWithCameraPreviewRatio(ratio) || alpha == 1 ? topMenuView_ : nullptr;
    auto bottom = SPXCameraViewLayout::isBottomBGTransparencyWithCameraPreviewRatio(ratio) || alpha == 1 ? cameraBottomMenuView_ : nullptr;
    View::animateWithDuration_animations(0.3, [top, bottom, alpha] {
        if (top) top->setAlpha(alpha);
        if (bottom) bottom->setAlpha(alpha);
    });
}

// ---- Live stamp controller ----

void SPXCameraViewController::stickerCanvasDidSelectLayer() { showToastMenu_animation(2, true); }

void SPXCameraViewController::processPinchGesture(platform::ui::GestureRecognizer& pinch) {
    // The stamp canvas hands over its recognizer as the base type. The cast gives null for
    // anything but a pinch, which is then ignored.
    auto* recognizer = dynamic_cast<platform::ui::PinchGestureRecognizer*>(&pinch);
    if (recognizer && viewfinderGestures_) viewfinderGestures_->processPinchGesture_stampMode(*recognizer, true);
}

// Puts the views of the picture back into their own orders, with the capture view at 0, the frame
// at 1, the sticker canvas at 2 and its gesture view at 3. Views that have not been made yet are
// passed over.
void SPXCameraViewController::sendSubviewToOriginal() {
    if (liveController_) {
        if (auto frame = liveController_->liveFrameController())
            if (auto overlay = frame->frameImageView()) addSubView_atOrder(overlay, 1);
        if (auto stamp = liveController_->liveStampController()) {
            if (auto canvas = stamp->stickerCanvas()) addSubView_atOrder(canvas, 2);
            if (auto gestures = stamp->gestureView()) addSubView_atOrder(gestures, 3);
        }
    }
    if (captureView_) addSubView_atOrder(captureView_, 0);
}

void SPXCameraViewController::handleLiveStampButton(Button*) {}

void SPXCameraViewController::liveStampControllerDidChangeStampCount(SPXLiveStampController*) {
    checkResetStatus();
    if (cameraBottomMenuView_) cameraBottomMenuView_->updateButtonImagesWithAnimation(true);
}

void SPXCameraViewController::liveStampControllerDidBeginHandling() {
    auto stamp = liveController_ ? liveController_->liveStampController() : nullptr;
    // The canvas comes to the front so that a stamp being moved is drawn over the bars and menus.
    // liveStampControllerDidEndHandling puts it back at order 2.
    if (auto canvas = stamp ? stamp->stickerCanvas() : nullptr) view()->bringSubviewToFront(canvas);
    if (cameraFocusView_) cameraFocusView_->showFocusView(false);
    // Shown without animation, and before the extra buttons are hidden and the fade below starts,
    // so that no running show animation works against them.
    showToastMenu_animation(2, false);
    auto container = toastMenuViewWithName(2);
    container->hideExtraButtonsWithAnimation(false);
    const unsigned ratio = statusManager_->getCameraPreviewRatio();
    auto top = SPXCameraViewLayout::isTopBGTransparencyWithCameraPreviewRatio(ratio) ? topMenuView_ : nullptr;
    const bool bottomSeeThrough = SPXCameraViewLayout::isBottomBGTransparencyWithCameraPreviewRatio(ratio);
    auto bottom = bottomSeeThrough ? cameraBottomMenuView_ : nullptr;
    // The stamp menu fades together with the bottom bar, on the same condition, since both cover
    // the lower part of the screen. Where the bar has a solid background, both stay visible.
    auto menu = bottomSeeThrough ? container : nullptr;
    View::animateWithDuration_animations(0.25, [top, bottom, menu] {
        if (top) top->setAlpha(0);
        if (bottom) bottom->setAlpha(0);
        if (menu) menu->setAlpha(0);
    });
}

// Restores all three views without asking for the preview ratio. Setting alpha 1 on a view that
// was not faded changes nothing, and one that was faded cannot be left invisible.
void SPXCameraViewController::liveStampControllerDidEndHandling() {
    auto container = toastMenuViewWithName(2);
    container->showExtraButtonsWithAnimation(true);
    auto top = topMenuView_;
    auto bottom = cameraBottomMenuView_;
    View::animateWithDuration_animations(0.25, [top, bottom, container] {
        if (top) top->setAlpha(1);
        if (bottom) bottom->setAlpha(1);
        container->setAlpha(1);
    });
    auto stamp = liveController_ ? liveController_->liveStampController() : nullptr;
    if (auto canvas = stamp ? stamp->stickerCanvas() : nullptr) addSubView_atOrder(canvas, 2);
}

void SPXCameraViewController::liveStampControllerWillAppearMenu(SPXLiveStampController*) {
    liveDecorationMenuWillAppear();
}

void SPXCameraViewController::liveStampControllerWillDisAppearMenu(SPXLiveStampController*) {
    liveDecorationMenuWillDisAppear();
}

void SPXCameraViewController::liveStampController_willEnterStampDetail(SPXLiveStampController*, bool enter) {
    auto top = topMenuView_;
    if (!top) return;
    View::animateWithDuration_animations(0.25, [top, enter] { top->setAlpha(enter ? 0 : 1); });
}

std::shared_ptr<platform::ui::ViewController> SPXCameraViewController::photoStampHistoryViewControllerForMenubar(
    std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubar) {
    return SPXPostStampHistoryTableViewController::photoStampHistoryForReceiver_menubar(
        std::static_pointer_cast<SPXCameraViewController>(shared_from_this()), std::move(menubar));
}

// The chosen stamp travels from the history list through this screen to the stamp menu, which
// treats it like a choice from its own list. If the stamp controller or its menu does not exist,
// the choice is dropped.
void SPXCameraViewController::postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(
    SPXPostStampHistoryTableViewController*, std::int64_t stampId) {
    auto stamps = liveController_ ? liveController_->liveStampController() : nullptr;
    auto menu = stamps ? stamps->stampMenuView() : nullptr;
    if (menu) menu->postStampTableViewController_didFinishWithPhotoStamp(nullptr, SPXStampIdNumber::numberWithLongLong(stampId));
}

bool SPXCameraViewController::liveStampController_didHandlingGesture(SPXLiveStampController* controller,
                                                                      platform::ui::GestureRecognizer& gesture) {
    if (statusManager_->oneTouchMode() != 1 || gesture.state() != platform::ui::GestureRecognizerState::Ended) return false;
    // With a stamp selected the tap belongs to that stamp, so no picture is taken and the canvas
    // goes on with the gesture.
    if (controller && controller->stickerCanvasSelectingLayer()) return false;
    // The one-touch tap: the canvas leaves the gesture alone and the camera shoots (the camera's
    // own tap stays quiet in stamp mode, so the shot is taken here).
    if (!isShowingShutter()) handleTakeButton();
    // The gesture counts as used even when the shutter is already showing and no new shot starts,
    // so that tap does not fall through to the canvas.
    return true;
}

// The comparison turns the code into a bool and so picks the other overload; passing the integer
// itself would make this method call itself without end. Code 0 binds the stamps and the frame,
// and any other code leaves them unbound.
void SPXCameraViewController::willAppearModalView(std::int32_t code) { willAppearModalView(code != 0); }

// While the stamp menu (2) is up, taps are meant for the stamps, so the camera's one-touch shot is
// off. In that state the shot comes from liveStampController_didHandlingGesture instead.
bool SPXCameraViewController::isOneTouchAvailable() const { return statusManager_->currentShowingToastMenuName() != 2; }

void SPXCameraViewController::presentStampList(const SPXStampTableState& state) {
    auto stamp = liveController_ ? liveController_->liveStampController() : nullptr;
    if (!stamp) return;
    stamp->presentStampList_tableState(true, state);
}

void SPXCameraViewController::liveFrameControllerDidChangeStatus() {
    checkResetStatus();
    if (cameraBottomMenuView_) cameraBottomMenuView_->updateButtonImagesWithAnimation(true);
}

// No order change of "category 2, section -1" is passed to the live frame: the strip has no tab 2
// (history 0, shop 1, sponsor 3, simple 4, pattern 5, shape 6), so the live frame would neither
// mark its list updated nor forget a place for it, and section -1 names no pack to remove; no
// picker sends such a change either. The pickers' real order changes reach the live frame
// through the frame list's own report.

void SPXCameraViewController::liveDecorationMenuWillAppear() {
    // Both sliders and the one-touch guide make room for the decoration menu. The guide comes back
    // when the menu goes, provided one-touch mode is still on.
    if (zoomSlider_) zoomSlider_->deactivate();
    if (exposureSlider_) exposureSlider_->deactivate();
    if (guideView_) guideView_->hideOneTouchGuideWithAnimation(true);
    hideResetButtonWithAnimation(true);
}

// Not an exact mirror of the appearing: the bottom sub-menu is opened, and the reset button is not
// brought back here. That is left to checkResetStatus once the pop-up has hidden, when it is known
// whether anything differs from the plain state.
void SPXCameraViewController::liveDecorationMenuWillDisAppear() {
    if (cameraBottomMenuView_) cameraBottomMenuView_->openSubMenu();
    if (zoomSlider_) zoomSlider_->deactivate();
    if (exposureSlider_) exposureSlider_->deactivate();
    if (guideView_ && statusManager_->oneTouchMode() == 1) guideView_->showOneTouchGuideWithAnimation(true);
}

// ---- Returns from other screens ----

void SPXCameraViewController::imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                                                 const SPXImagePickerInfo& info) {
    if (SPXUtility::isProgressBarShowDevice()) SPXActivityHUD::showInCenter(view());
    TapsyTracker::didClickWithAreaId_action("cmr_pta", "photoselect");
    std::shared_ptr<platform::ui::NavigationController> navigation;
    // The picker is handed to the owner as a navigation controller. If it is none, or there is no
    // picker, the owner gets null.
    if (picker) navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(picker->shared_from_this());
    std::weak_ptr<SPXCameraViewController> weak = std::static_pointer_cast<SPXCameraViewController>(shared_from_this());
    // The picker's own image, at most 2560 on its longer side (the size check shows its alert).
    auto pickedImagePath = [weak, navigation, original = info.originalImage] {
        auto self = weak.lock();
        if (!self) return;
        auto image = original ? UIImageSPXAdditions::resizeImageMaximum2560(original) : nullptr;
        if (!SPXGalleryHelper::checkSizeOfImage(image)) return;
        if (auto owner = self->delegate()) owner->imagePickerController_didFinishSelectImage(navigation, image);
    };
    // The picker's own image serves in three cases: there is no usable reference here, the library
    // lookup fails, or the asset has no representation or carries edits. In the remaining cases
    // the photo comes from the library.
    auto reference = info.referenceURL ? platform::foundation::URL::URLWithString(*info.referenceURL) : std::nullopt;
    if (!reference) {
        pickedImagePath();
        return;
    }
    // The library answers on its own queue; the answer is handled on the main queue.
    auto library = std::make_shared<platform::photos::AssetsLibrary>();
    // The result block also holds the library, which is otherwise just a local variable, so that
    // it stays alive while the lookup is pending.
    library->assetForURL_resultBlock_failureBlock(
        *reference,
        [weak, navigation, pickedImagePath, library](std::shared_ptr<platform::photos::AssetsLibraryAsset> asset) {
            DispatchQueue::main()->async([weak, navigation, pickedImagePath, asset] {
                // The user may have left the camera before the library answered; then the answer
                // is dropped without an alert.
                auto self = weak.lock();
                if (!self) return;
                auto representation = asset ? asset->defaultRepresentation() : nullptr;
                // A photo edited in the photo app: only the picker's image carries the edits.
                if (!representation || representation->metadata().count(platform::photos::kAdjustmentXMPKey)) {
                    pickedImagePath();
                    return;
                }
                auto screen = representation->fullScreenImage();
                if (!screen) {
                    // A picture that cannot be decoded is no small picture: the alert says so.
                    SPXActivityHUD::dismiss();
                    SPXGalleryHelper::showCannotBeOpenedAlert();
                    return;
                }
                // Both sides need at least 200 pixels: 200 by 200 passes, while 199 by 1000 gets
                // the alert.
                if (screen->width() < 200 || screen->height() < 200) {
                    auto alert = SPXCustomAlertView::initWithStyle(0);
                    alert->showMessage_withButtonText_action_animated(
                        SPXLocalizedString("Less than 200px in width or height"), SPXLocalizedString("OK"), nullptr, true);
                    SPXActivityHUD::dismiss();
                    return;
                }
                auto mediaInfo = SPXGalleryMediaInfo::initWithALAsset(asset);
                auto image = mediaInfo->fullScreenImage();
                // The check shows its own alert when it refuses the image, so the other branch
                // just has to take the progress view away.
                if (SPXGalleryHelper::checkSizeOfImage(image)) {
                    if (auto owner = self->delegate())
                        owner->imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(navigation, mediaInfo,
                                                                                                       image);
                } else {
                    SPXActivityHUD::dismiss();
                }
            });
        },
        [pickedImagePath](const platform::foundation::Error&) { DispatchQueue::main()->async(pickedImagePath); });
}

void SPXCameraViewController::imagePickerControllerDidCancel(platform::ui::ViewController*) {
    TapsyTracker::didClickWithAreaId_action("cmr_pta", "cancelbutton");
    dismissViewControllerAnimated_completion(true);
}

void SPXCameraViewController::skinSettingViewController_didCloseMenuView(SPXSkinSettingViewController*,
                                                                         bool changed) {
    // After a change of skin the screen is not popped: the closing mode is set first, so that it
    // is in place while cleanupForClose runs, and the method returns. Without a change the camera
    // simply comes back, with the status bar hidden again and white as the colour when the skin
    // names none.
    if (changed) {
        // The owner builds the camera again in the new skin once the session has stopped.
        cameraCloseModeType_ = 5;
        cleanupForClose();
        return;
    }
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
        true, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(Color::white(1)));
}

// Timers are cancelled first, so that none goes on running under the other screen. The stamps and
// the frame are bound unless the caller asks to leave them, as the gallery does.
// isMaintainSessionMode_ is set in either case.
void SPXCameraViewController::willAppearModalView(bool keepUnbound) {
    cancelAllTimer();
    if (!keepUnbound && liveController_) liveController_->bindingStampAndFrame();
    isMaintainSessionMode_ = true;
}

void SPXCameraViewController::checkNewMark() {
    std::weak_ptr<SPXCameraViewController> weak = std::static_pointer_cast<SPXCameraViewController>(shared_from_this());
    if (liveController_) {
        // The answer about the shop mark may come later, so the block looks up both the screen and
        // its bar again. The filter mark below needs no lookup elsewhere and is set at once.
        liveController_->checkNewMark([weak](bool show) {
            auto self = weak.lock();
            if (self && self->cameraBottomMenuView_) self->cameraBottomMenuView_->shopNewmarkView()->setHidden(!show);
        });
    }
    if (cameraBottomMenuView_ && filterManager_) {
        cameraBottomMenuView_->filterNewmarkView()->setHidden(!filterManager_->shouldShowNewmarkForStaticFilters());
    }
}

void SPXCameraViewController::presentFrameList(const SPXFrameTableState& state) {
    auto frames = liveController_ ? liveController_->liveFrameController() : nullptr;
    if (!frames) return;
    frames->presentFrameList_tableState(true, state);
}

void SPXCameraViewController::loadAssetLibrary() {
    if (galleryAssetLoader_) galleryAssetLoader_->loadRecentAssets();
}

// The bottom bar shows just the newest photo, so the loader is asked for one.
unsigned SPXCameraViewController::numberOfAssetsForGalleryAssetsLoader(SPXGalleryAssetLoader&) { return 1; }

void SPXCameraViewController::galleryAssetsLoader_didLoadRecentAssets_forceLoad(
    SPXGalleryAssetLoader&, const std::vector<std::shared_ptr<SPXGalleryRecentAsset>>& assets, bool forceLoad) {
    if (!cameraBottomMenuView_) return;
    auto newest = assets.empty() ? nullptr : assets.front();
    // The first entry is taken as the newest. If it is the photo already recorded, the button
    // stops its animation and keeps its picture, which spares loading the same thumbnail again.
    // With forceLoad the thumbnail is loaded anyway, and an empty library ends here in both cases.
    if (!newest || (!forceLoad && newest->identifier() == statusManager_->lastSavedPhotoIdentifier())) {
        cameraBottomMenuView_->stopRecentPhotoAnimation();
        return;
    }
    cameraBottomMenuView_->updateRecentAsset(newest);
    cameraBottomMenuView_->loadRecentPhotoThumbnailFromRecentAsset();
    // Remembered so that the next unforced load can tell whether the photo is new.
    statusManager_->setLastSavedPhotoIdentifier(newest->identifier());
}

void SPXCameraViewController::gestureControllerDidSelectGallery() {
    tap("flicktoalbumphoto");
    openRecentPhotoAlbum();
}

void SPXCameraViewController::openRecentPhotoAlbum() {
    cancelAllTimer();
    if (SPXUtility::isProgressBarShowDevice()) SPXActivityHUD::showInCenter(view());
    // The newest photo, in the photo view.
    presentAlbum_atIndex_lastAlbumState_shouldShowImageEnd(nullptr, -1, false, true);
}

void SPXCameraViewController::presentAlbum_atIndex_lastAlbumState_shouldShowImageEnd(
    const std::shared_ptr<platform::foundation::Object>& asset, std::int32_t index, bool lastAlbumState,
    bool shouldShowImageEnd) {
    // True leaves the stamps and the frame unbound while the gallery is open.
    willAppearModalView(true);
    auto self = std::static_pointer_cast<SPXCameraViewController>(shared_from_this());
    auto config = SPXGalleryHelper::setupSkipCropConfig(
        SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(self, self, true));
    // Picked photos go to the router, the screen's navigation controller.
    auto router = std::dynamic_pointer_cast<SPXGalleryControllerDelegate>(navigationController());
    // The navigation controller receives the picked photos if it implements the gallery's
    // delegate; otherwise this screen does. The member keeps the gallery controller alive after
    // this method returns, and opening the gallery again replaces it.
    galleryController_ = newGalleryController(router ? std::weak_ptr<SPXGalleryControllerDelegate>(router)
                                                      : std::weak_ptr<SPXGalleryControllerDelegate>(self));
    galleryController_->setShouldSaveLastState(true);
    galleryController_->launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(config, asset, index,
                                                                                              lastAlbumState, shouldShowImageEnd);
}

std::shared_ptr<SPXGalleryController> SPXCameraViewController::newGalleryController(
    std::weak_ptr<SPXGalleryControllerDelegate> delegate) {
    return SPXGalleryController::initWithDelegate(std::move(delegate));
}

void SPXCameraViewController::goToCropView_imagePickerController(
    const std::shared_ptr<SPXGalleryMediaInfo>& mediaInfo,
    const std::shared_ptr<platform::ui::NavigationController>& picker) {
    auto image = mediaInfo ? mediaInfo->fullScreenImage() : nullptr;
    // Without media info the size check is skipped, and with it the alert, and the camera is
    // started again. With an image that passes, the owner takes over and the camera is not
    // restarted.
    if (mediaInfo && SPXGalleryHelper::checkSizeOfImage(image)) {
        if (auto owner = delegate())
            owner->imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(picker, mediaInfo, image);
        return;
    }
    // Too small: the gallery helper has shown its alert; the camera runs again.
    upgradeOrStartCamera(true);
}
