/*
 * Builds the beauty screen's bottom menu and routes events between its controls, the beauty
 * controller, the editing canvas and a delegate. setupMenuInView has to run first, because
 * setupBeautyController returns at once without the menu; the latter creates the controller,
 * registers its panels by mode and selects the first tab. A tab tap goes through
 * beautyMenuChanged, which asks the delegate, and then changeSubMenu_animated, which records the
 * mode and swaps the panels. Render reports from the controller come back to switch Close and
 * Done. Panels, canvas, delegate and floating buttons are held weakly, so each use locks them
 * first and copes with their absence.
 */
#include "beauty/SPXBeautyStaticController.h"

#include <algorithm>

#include "beauty/SPXBeautyController.h"
#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyEyesController.h"
#include "beauty/SPXBeautyEyesMenuView.h"
#include "beauty/SPXBeautyFaceController.h"
#include "beauty/SPXBeautyFaceMenuView.h"
#include "beauty/SPXBeautyFaceCanvas.h"
#include "beauty/SPXBeautyMenu.h"
#include "beauty/SPXBeautySkinCareController.h"
#include "beauty/SPXBeautySkinCareMenuView.h"
#include "beauty/SPXBeautySkinController.h"
#include "beauty/SPXBeautySkinMenuView.h"
#include "beauty/SPXBeautyToneController.h"
#include "beauty/SPXBeautyToneMenuView.h"
#include "beauty/SPXBeautyTouchCorrectionController.h"
#include "beauty/SPXBeautyTouchCorrectionMenuView.h"
#include "beauty/SPXBeautyStatusManager.h"
#include "beauty/SPXBeautyTouchCanvas.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXSkinManager+EditorTools.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "ui/SPXOverlyScrollView.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Application;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::View;

namespace {
// Indexed by mode. kTabLooks, the panel list in setupBeautyController and the two tab constants
// below rely on the same order, so a tab that moves has to move in all of them.
constexpr const char* kTabTitleKeys[SPXBeautyStaticController::kModeCount] = {
    "beauty_tab_skin", "beauty_tab_face", "beauty_tab_eyes", "beauty_tab_touch_shape", "beauty_tab_touch_skin",
    "beauty_tab_color"};
constexpr int kTouchCorrectionTab = 3, kSkinCareTab = 4;
// The touch tool whose zoom the face does not decide.
constexpr int kVolumizeTouchMode = 2;
// Added to the tab index to form the tag of its warning mark: tab 1 gets 201 and tab 2 gets 202.
constexpr long kWarningTagOffset = 200;

// One styling function per tab, called by index in setupMenuInView.
void (*const kTabLooks[SPXBeautyStaticController::kModeCount])(const SPXSkinManager::ButtonPtr&) = {
    SPXSkinManager::setBeautyEditGNBMenuButtonSkin,  SPXSkinManager::setBeautyEditGNBMenuButtonFace,
    SPXSkinManager::setBeautyEditGNBMenuButtonEyes,  SPXSkinManager::setBeautyEditGNBMenuButtonTouch,
    SPXSkinManager::setBeautyEditGNBMenuButtonSkinCare, SPXSkinManager::setBeautyEditGNBMenuButtonColor};

// Falls back to black when the skin lookup yields no colour.
Color sideButtonColour() {
    return SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(30)).value_or(Color::black());
}

// Measured on the portrait bounds, so the panel and menu offsets computed from it agree with the
// widths setupMenuInView used, whichever way the device is held.
float screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

SPXBeautyStaticController::SPXBeautyStaticController(std::weak_ptr<SPXBeautyEditContext> editContext,
                                                     std::weak_ptr<SPXBeautyStatusManager> beautyStatusManager)
    : editContext_(std::move(editContext)), beautyStatusManager_(std::move(beautyStatusManager)) {}

// Relies on shared_from_this, so the hub must already be owned by a shared_ptr; the constructor
// cannot call it, nor anything that uses it, such as setupMenuInView.
std::shared_ptr<SPXBeautyStaticController> SPXBeautyStaticController::selfPtr() {
    return std::static_pointer_cast<SPXBeautyStaticController>(shared_from_this());
}

float SPXBeautyStaticController::sideButtonWidth(float width) { return width > 500 ? 110.0f : 51.0f; }

// Worked values: a 414 wide screen leaves 414 - 102 = 312 for six tabs, 52 each, which fits
// exactly. A 375 wide screen leaves 273, or 45.5 each, so the minimum of 49 applies and the tabs
// need 294, 21 more than the strip shows.
float SPXBeautyStaticController::tabWidth(float width) {
    return std::max((width - 2 * sideButtonWidth(width)) / kModeCount, 49.0f);
}

// Runs once: a second call returns at once, as does a null view. All frames inside the menu are
// relative to its own top edge, with the panel area from 0 to 107 and the button row from 107 to
// 160.
void SPXBeautyStaticController::setupMenuInView(const ViewPtr& view) {
    if (editMenuView_ || !view) return;
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float W = screen.size.width, H = screen.size.height;
    const float B = sideButtonWidth(W);
    // The control handlers capture this weak pointer. The hub owns the controls, so a strong
    // capture would form a cycle and neither would ever be freed.
    std::weak_ptr<SPXBeautyStaticController> weak = selfPtr();

    editMenuView_ = std::make_shared<ImageView>(Rect{0, H - kMenuHeight, W, kMenuHeight});
    editMenuView_->setUserInteractionEnabled(true);
    SPXSkinManager::setEditGNBSubMenuBackground(editMenuView_);
    view->addSubview(editMenuView_);

    auto topLine = std::make_shared<ImageView>(Rect{0, kPanelHeight - 0.5f, W, 0.5f});
    SPXSkinManager::setEditGNBTopLine(topLine);
    editMenuView_->addSubview(topLine);

    auto sideButton = [&](Rect frame, const char* selector, void (SPXBeautyStaticController::*action)()) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(frame);
        button->setBackgroundColor(sideButtonColour());
        // Keeps Close and Done from being pressed at the same time as another control.
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            weak, selector,
            [weak, action](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            platform::ui::kControlEventTouchUpInside);
        return button;
    };
    closeButton_ = sideButton(Rect{0, kPanelHeight, B, kRowHeight}, "didTapCloseButton:",
                              &SPXBeautyStaticController::didTapCloseButton);
    SPXSkinManager::setBeautyEditGNBMenuButtonClose(closeButton_);
    editMenuView_->addSubview(closeButton_);
    doneButton_ = sideButton(Rect{W - B, kPanelHeight, B, kRowHeight}, "didTapDoneButton:",
                             &SPXBeautyStaticController::didTapDoneButton);
    // A fresh menu has nothing to hand back; later changes of this state go through
    // setDoneButtonEnabled, which consults the delegate.
    doneButton_->setEnabled(false);
    SPXSkinManager::setBeautyEditGNBMenuButtonDone(doneButton_);
    editMenuView_->addSubview(doneButton_);

    const float T = tabWidth(W);
    // The content is at least as wide as the strip, so the far-end offset below cannot turn
    // negative: it is 0 when the tabs fit, and 21 on a 375 wide screen.
    const float content = std::max(kModeCount * T, W - 2 * B);
    mainMenu_ = std::make_shared<SPXBeautyMenu>(Rect{B, kPanelHeight, W - 2 * B, kRowHeight});
    mainMenu_->setNumberOfSegments(kModeCount);
    mainMenu_->setSegmentedControlButtonFrameValid(true);
    const auto& strip = mainMenu_->scrollMenuView();
    strip->setContentSize(Size{content, kRowHeight});
    auto status = beautyStatusManager_.lock();
    // Only the horizontal offset changes. beautyControllerAnimateMainMenu later brings it back to
    // 0.
    if (status && status->isFirstBeautifying())
        strip->setContentOffset(Point{content - strip->frame().size.width, strip->contentOffset().y});
    mainMenu_->addTarget_action_forControlEvents(
        weak, "beautyMenuChanged:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->beautyMenuChanged();
        },
        platform::ui::kControlEventValueChanged);
    SPXSkinManager::setEditGNBBackgroundColor(mainMenu_);
    editMenuView_->addSubview(mainMenu_);

    for (int i = 0; i < kModeCount; ++i) {
        const auto& tab = mainMenu_->buttons()[i];
        tab->setFrame(Rect{i * T, 0, T, kRowHeight});
        kTabLooks[i](tab);
        if (i == 1 || i == 2) {
            // The face and eyes tabs carry a warning mark while no face is known.
            auto mark = std::make_shared<ImageView>(Rect{T / 2 + 10, 6, 10, 10});
            SPXSkinManager::setBeautyEditGNBExclamationMark(mark);
            mark->setUserInteractionEnabled(false);
            mark->setTag(i + kWarningTagOffset);
            // Marks start hidden and appear only through setWarningIcon_isShow.
            mark->setHidden(true);
            tab->addSubview(mark);
        }
    }
    updateMenuTextBeauty();
}

// Parks the panel one panel height down, at y 107, transparent and hidden, which is the position
// changeSubMenu_animated raises it from. The panel keeps its own left edge and is stretched to the
// right screen edge: with x 20 on a 375 wide screen it becomes 355 wide. A null panel, a mode
// outside 0 to 5 or a missing menu is ignored.
void SPXBeautyStaticController::setSubMenuView_forMode(const ViewPtr& panel, int mode) {
    if (!panel || mode < 0 || mode >= kModeCount || !editMenuView_) return;
    // Stored weakly, so a panel that has been destroyed simply reads back as null from
    // subMenuViewForMode.
    panels_[mode] = panel;
    Rect frame = panel->frame();
    panel->setFrame(Rect{frame.origin.x, kPanelHeight, screenWidth() - frame.origin.x, kPanelHeight});
    panel->setHidden(true);
    panel->setAlpha(0);
    editMenuView_->addSubview(panel);
    // Below the row: a panel sinking away passes behind the tabs.
    editMenuView_->sendSubviewToBack(panel);
}

SPXBeautyStaticController::ViewPtr SPXBeautyStaticController::subMenuViewForMode(int mode) const {
    if (mode < 0 || mode >= kModeCount) return nullptr;
    return panels_[mode].lock();
}

// Runs once, and only after setupMenuInView. The order matters: the controller gets its bridge and
// delegate before it builds its views, the panels are read only after setupSubMenuViews, and the
// first tab is selected only after the panels are registered, since the switch looks them up by
// mode. The hub's own delegate should be set by then too, because selecting the tab already
// consults it.
void SPXBeautyStaticController::setupBeautyController(float rowY) {
    if (beautyController_ || !editMenuView_) return;
    const auto self = selfPtr();
    const auto context = editContext_.lock();
    beautyController_ = SPXBeautyController::create(editContext_, self);
    beautyController_->setBeautyHelper(beautyHelper_);
    if (context && context->beautyTouchCanvas())
        context->beautyTouchCanvas()->setDelegate(
            std::weak_ptr<SPXBeautyTouchCanvasDelegate>(beautyController_->touchCorrectionController()));
    beautyController_->setDelegate(std::weak_ptr<SPXBeautyControllerDelegate>(self));
    beautyController_->setupSubMenuViews(editMenuView_, rowY);
    setFloatingButtons(beautyController_->moveAreaButton(), beautyController_->showOriginalButton());
    const ViewPtr panels[kModeCount] = {beautyController_->skinController()->skinMenuView(),
                                        beautyController_->faceController()->faceMenuView(),
                                        beautyController_->eyesController()->eyesMenuView(),
                                        beautyController_->touchPanelController()->touchCorrectionMenuView(),
                                        beautyController_->skinCareController()->skinCareMenuView(),
                                        beautyController_->toneController()->toneMenuView()};
    for (int mode = 0; mode < kModeCount; ++mode) setSubMenuView_forMode(panels[mode], mode);
    selectFirstTab();
    if (context && context->canvasScrollView()) context->canvasScrollView()->setZoomScale_animated(1.0f, true);
    // The bridge copies the photo's pixels on this queue; the controller's interface work comes
    // back to the main queue, and so does the last hold on the controller, which owns views.
    std::weak_ptr<SPXBeautyController> weakController = beautyController_;
    // The image is locked here, on the calling thread, so the block keeps it alive until it has
    // run; if the screen has already dropped it, the controller receives null. If the controller
    // is gone before the block starts, nothing happens.
    platform::dispatch::DispatchQueue::global()->async([weakController, image = cropImage_.lock()] {
        auto controller = weakController.lock();
        if (!controller) return;
        controller->setCropImage(image);
        platform::dispatch::DispatchQueue::main()->async([controller = std::move(controller)] {});
    });
}

void SPXBeautyStaticController::selectFirstTab() {
    if (mainMenu_) mainMenu_->setSelectedSegmentIndex(0);
}

// Can be called again after a language change: the title, font size and inset are rewritten on
// every pass, so a smaller size from the previous language does not linger.
void SPXBeautyStaticController::updateMenuTextBeauty() {
    if (!mainMenu_) return;
    const std::string language = SPXSettings::getQBLanguageCode();
    auto is = [&](long key) { return language == SPXUtility::languageCodeWithLanguageKey(key); };
    const bool ru = is(11), hi = is(13);
    // Key 11 also shrinks the touch correction title to 7.5, and key 13 also lowers the skin care
    // title by one point. These two and the six keys listed here all get the 7 point skin care
    // title; other languages use 9.
    const bool smallSkinCare = ru || hi || is(8) || is(9) || is(10) || is(14) || is(15) || is(16);
    for (int i = 0; i < kModeCount; ++i) {
        const auto& tab = mainMenu_->buttons()[i];
        tab->setTitle_forState(SPXLocalizedString(kTabTitleKeys[i]), platform::ui::kControlStateNormal);
        if (i == kTouchCorrectionTab) {
            tab->titleLabel()->setFont(platform::graphics::Font::systemFontOfSize(ru ? 7.5f : 9.0f));
        } else if (i == kSkinCareTab) {
            tab->setTitleEdgeInsets(EdgeInsets{hi ? 35.0f : 34.0f, 1, 0, 0});
            tab->titleLabel()->setFont(platform::graphics::Font::systemFontOfSize(smallSkinCare ? 7.0f : 9.0f));
        }
    }
}

// Called when the strip's selection has already moved. Without a delegate the switch goes ahead
// unasked. During the preprocessing call currentBeautyControllerMode still returns the old tab; in
// the changed call it returns the new one.
void SPXBeautyStaticController::beautyMenuChanged() {
    if (!mainMenu_) return;
    const int mode = static_cast<int>(mainMenu_->selectedIndex());
    auto delegate = delegate_.lock();
    if (delegate && !delegate->beautyStaticController_canChangeMode(*this, mode)) {
        // The strip is put back silently, since an ordinary selection would send another value
        // change and enter this method again.
        mainMenu_->setSelectedSegmentIndexWithNoEvent(currentEditMode_);
        return;
    }
    if (delegate) delegate->beautyStaticController_handleEditMenuPreprocessing(*this, mode);
    changeSubMenu_animated(mode, true);
    // Locked again because the delegate may have been replaced or cleared during the calls above.
    if ((delegate = delegate_.lock())) delegate->beautyStaticController_handleEditMenuChanged(*this, mode);
}

// The mode and current panel are recorded before anything moves, so callers see the new state at
// once, even while the slide is running. A mode without a living panel just sends the old panel
// away.
void SPXBeautyStaticController::changeSubMenu_animated(int mode, bool animated) {
    auto newPanel = subMenuViewForMode(mode);
    auto oldPanel = currentSubMenuView_.lock();
    currentSubMenuView_ = newPanel;
    currentEditMode_ = mode;
    // Matters when the switch does not come from a tap: the strip follows without sending an
    // event, so the delegate is not asked.
    if (mainMenu_ && mainMenu_->selectedIndex() != mode) mainMenu_->setSelectedSegmentIndexWithNoEvent(mode);
    const float W = screenWidth();
    // Holds both panels strongly, so they survive until the animation has used them. Choosing the
    // open tab again skips the hiding branch, and the panel stays where it is.
    auto change = [newPanel, oldPanel, W] {
        if (oldPanel && oldPanel != newPanel) {
            const float x = oldPanel->frame().origin.x;
            oldPanel->setFrame(Rect{x, kPanelHeight, W - x, kPanelHeight});
            oldPanel->setAlpha(0);
            oldPanel->setHidden(true);
        }
        if (newPanel) {
            const float x = newPanel->frame().origin.x;
            newPanel->setFrame(Rect{x, 0, W - x, kPanelHeight});
            newPanel->setAlpha(1);
            newPanel->setHidden(false);
        }
    };
    if (!animated) {
        change();
        return;
    }
    // Paired with the end call in the completion, which ignores its finished flag so that touches
    // return even after an interrupted slide. The path without animation leaves before this line
    // and never blocks them.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    // Resets the start of the slide, so the panel travels from y 107 to 0 wherever it was left.
    // The panel already open is exempt, or it would vanish and rise again.
    if (newPanel && newPanel != oldPanel) {
        const float x = newPanel->frame().origin.x;
        newPanel->setFrame(Rect{x, kPanelHeight, W - x, kPanelHeight});
        newPanel->setAlpha(0);
        newPanel->setHidden(true);
    }
    View::animateWithDuration_delay_options_animations_completion(
        kPanelSlideSeconds, 0, platform::ui::kViewAnimationOptionShowHideTransitionViews, change,
        [](bool) { Application::sharedApplication().endIgnoringInteractionEvents(); });
}

// Passing true is a request, not an order: Done stays disabled if the delegate is gone or reports
// no changes. Passing false disables it without asking.
void SPXBeautyStaticController::setDoneButtonEnabled(bool enabled) {
    if (!doneButton_) return;
    auto delegate = delegate_.lock();
    doneButton_->setEnabled(enabled && delegate && delegate->beautyStaticControllerIsBeautyEdited(*this));
}

void SPXBeautyStaticController::didTapCloseButton() {
    if (auto delegate = delegate_.lock()) delegate->beautyStaticControllerDidTapCloseButton(*this);
}

void SPXBeautyStaticController::didTapDoneButton() {
    if (auto delegate = delegate_.lock()) delegate->beautyStaticControllerDidTapDoneButton(*this);
}

// The minimum zoom and the inset apply in every case, and only the zoom itself depends on the
// face. On a 375 wide canvas the left inset is 375 * 0.1 * 0.5 = 18.75.
void SPXBeautyStaticController::downZoomScaleTo(float scale) {
    auto context = editContext_.lock();
    auto scrollView = context ? context->canvasScrollView() : nullptr;
    if (!scrollView) return;
    scrollView->setMinimumZoomScale(scale);
    scrollView->setContentInset(EdgeInsets{0, scrollView->frame().size.width * 0.1f * 0.5f, 0, 0});
    auto status = beautyStatusManager_.lock();
    // A missing status manager counts as no known face, so the canvas then zooms to the given
    // scale.
    if (status && status->isFaceRecognized() && beautyTouchMode_ != kVolumizeTouchMode) return;
    scrollView->setZoomScale_animated(scale, true);
}

void SPXBeautyStaticController::updateBeforeEditProcess() {
    auto context = editContext_.lock();
    auto scrollView = context ? context->canvasScrollView() : nullptr;
    if (!scrollView) return;
    scrollView->setGesturesEnabled(false);
    scrollView->setScrollEnabled(false);
    scrollView->setClipsToBounds(true);
    scrollView->setRequiredNumberOfTouchesForScroll(1);
}

// Each item is handled on its own, so the floating buttons are still hidden when the edit context
// or a canvas is gone.
void SPXBeautyStaticController::updateForEditProcess() {
    auto context = editContext_.lock();
    auto face = context ? context->beautyFaceCanvas() : nullptr;
    auto touch = context ? context->beautyTouchCanvas() : nullptr;
    if (face) {
        face->setIsGesturesEnabled(false);
        face->setHidden(true);
    }
    if (touch) {
        touch->setIsGesturesEnabled(false);
        touch->setHidden(true);
    }
    if (auto move = moveAreaButton_.lock()) {
        move->setHidden(true);
        // Hiding does not clear the selected state; without this the button would come back still
        // selected.
        move->setSelected(false);
    }
    if (auto original = showOriginalButton_.lock()) original->setHidden(true);
}

// Sets the frame directly, so a caller that wants the menu to slide has to wrap the call in its
// own animation. On a 375 wide screen the menu moves to x -375.
void SPXBeautyStaticController::transitMainMenuHorizontal_show(bool horizontal, bool) {
    if (!editMenuView_) return;
    Rect frame = editMenuView_->frame();
    frame.origin.x = horizontal ? -screenWidth() : 0;
    editMenuView_->setFrame(frame);
}

void SPXBeautyStaticController::setWarningIcon_isShow(unsigned index, bool show) {
    // The bound check comes first because the index is passed on unchanged; an index past the last
    // tab is ignored.
    if (mainMenu_ && index < static_cast<unsigned>(mainMenu_->numberOfSegments()))
        mainMenu_->setWarningIcon_isShow(index, show);
}

void SPXBeautyStaticController::beautyControllerDidStartApplyingFilter() {
    if (closeButton_) closeButton_->setEnabled(false);
    setDoneButtonEnabled(false);
}

// Close returns unconditionally, whereas Done returns only if the delegate now reports an edited
// photo.
void SPXBeautyStaticController::beautyControllerDidEndApplyingFilter() {
    if (closeButton_) closeButton_->setEnabled(true);
    setDoneButtonEnabled(true);
}

void SPXBeautyStaticController::beautyControllerDidResetAllChanges() { setDoneButtonEnabled(false); }

void SPXBeautyStaticController::beautyControllerAnimateMainMenu() {
    if (!mainMenu_) return;
    auto strip = mainMenu_->scrollMenuView();
    // The block holds the strip itself rather than the hub, and keeps its vertical offset while
    // sliding back to the first tab.
    View::animateWithDuration_animations(kFirstUseSlideSeconds, [strip] {
        strip->setContentOffset(Point{0, strip->contentOffset().y});
    });
}
