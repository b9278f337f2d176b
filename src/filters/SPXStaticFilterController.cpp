/*
 * Drives the filter segment of the photo editor: the strip of looks, the manual sliders, the
 * opacity bar, previews, saving and change detection. Choosing a look or moving a slider starts a
 * render in the helper, whose completion returns through a weak pointer and puts the image on the
 * stage. cropImage_ is the unfiltered source for these renders, and the helper's effects carry the
 * out-focus and vignetting state. Create the tool with create(), then call setupView before the
 * views are needed. The preprocessing handlers run when a segment is left and remember what the
 * changed handlers restore.
 */
#include "filters/SPXStaticFilterController.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXImageFilterEffect.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterManualRecord.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXSkinManager+Filter.h"
#include "filters/SPXStaticFXMenuView.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSmartTooltip.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Application;
using platform::ui::Control;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::View;

namespace {

// Scheduling and cancelling must use the same string, because the pending call is found by target
// and name.
constexpr const char* kShowTooltipSelector = "showSmartTooltipFilterDetail";
constexpr const char* kNewMarkScrollSelector = "scrollToNewFilter";
constexpr unsigned kShowHideTransitionViews = 256;

Size portrait() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size; }

float textWidth(const std::string& text, std::uint32_t fontKey) {
    auto font = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(fontKey));
    return NSStringSPXAdditions::compatibleSizeWithFont(text, font).width;
}

// Cuts towards zero, so 3.7 becomes 3 and -3.7 becomes -3. Every slider value handed to a render
// goes through this, which keeps the renders and the save on the same numbers.
int truncated(float value) { return static_cast<int>(value); }

// Changes the vertical position only and accepts a null view, so callers need not test the
// optional parts of a menu.
void moveToY(const std::shared_ptr<View>& view, float y) {
    if (!view) return;
    auto frame = view->frame();
    frame.origin.y = y;
    view->setFrame(frame);
}

// The overlay reports taps and drags through the same callbacks. Only the non-tap gestures fade
// the controls and remember the effect types.
bool isTap(const GestureRecognizer& recognizer) {
    return dynamic_cast<const platform::ui::TapGestureRecognizer*>(&recognizer) != nullptr;
}

}  // namespace

// ---- Creation ----

std::shared_ptr<SPXStaticFilterController> SPXStaticFilterController::create(
    const std::shared_ptr<SPXImageEditContext>& context, const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) {
    auto tool = std::make_shared<SPXStaticFilterController>(context, hub);
    // A separate step after construction, because shared_from_this cannot be used inside the
    // constructor.
    tool->takeOverlay();
    return tool;
}

SPXStaticFilterController::SPXStaticFilterController(const std::shared_ptr<SPXImageEditContext>& context,
                                                     const std::shared_ptr<SPXStaticCommonControlDelegate>& hub)
    : SPXStaticControllerProtocol(context, hub) {}

// Pending delayed calls are keyed by this address and are dropped before it can be reused. Nothing
// called from here may use self(), which throws once the last owner is gone.
SPXStaticFilterController::~SPXStaticFilterController() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    removeFilterGestures();
}

// Valid only while a shared_ptr owns the tool. The casts go through Object and are unchecked.
std::shared_ptr<SPXStaticFilterController> SPXStaticFilterController::self() {
    return std::static_pointer_cast<SPXStaticFilterController>(
        std::static_pointer_cast<platform::foundation::Object>(shared_from_this()));
}

// The overlay belongs to the edit context and reports to one delegate, so the tool that took it
// last receives its gestures.
void SPXStaticFilterController::takeOverlay() {
    if (auto overlay = outFocusView())
        overlay->setDelegate(std::static_pointer_cast<SPXOutFocusViewDelegate>(self()));
}

void SPXStaticFilterController::setEditContext(const std::shared_ptr<SPXImageEditContext>& context) {
    // The base has to store the context first: takeOverlay finds the overlay through
    // editContext().
    SPXStaticControllerProtocol::setEditContext(context);
    takeOverlay();
}

std::shared_ptr<SPXImageEditViewDelegate> SPXStaticFilterController::editor() const {
    auto context = editContext();
    return context ? context->editViewDelegate() : nullptr;
}

std::shared_ptr<View> SPXStaticFilterController::editorView() const {
    auto context = editContext();
    auto owner = context ? context->viewController() : nullptr;
    return owner ? owner->view() : nullptr;
}

// Null without a context, and also when the context holds no overlay of this type. Callers treat
// both as having no overlay.
std::shared_ptr<SPXOutFocusView> SPXStaticFilterController::outFocusView() const {
    auto context = editContext();
    return context ? std::dynamic_pointer_cast<SPXOutFocusView>(context->outFocusView) : nullptr;
}

std::shared_ptr<SPXStaticFXMenuView> SPXStaticFilterController::fxMenu() const {
    // Gives access to the menu's buttons. The result is null until setupFXMenuView has run.
    return std::dynamic_pointer_cast<SPXStaticFXMenuView>(fxMenuView_);
}

std::int64_t SPXStaticFilterController::selectedIndex() const {
    // Without a strip the answer is 0, the same index as the unfiltered look.
    return filterTableView_ ? filterTableView_->selectedIndex() : 0;
}

std::int32_t SPXStaticFilterController::filterTableSelectedIndex() const {
    return static_cast<std::int32_t>(selectedIndex());
}

std::int32_t SPXStaticFilterController::opacityValue() const {
    // Reads the adjust value rather than the slider's value, so code that moves the bar has to set
    // both. Without a bar the result is 100.
    return filterOpacityMenuView_ ? filterOpacityMenuView_->opacitySlider()->adjustValue() : 100;
}

void SPXStaticFilterController::setFilterHelper(const std::shared_ptr<SPXImageFilterHelper>& helper) {
    filterHelper_ = helper;
    // The manual record lives in the detail menu. If the helper arrives before setupView, it gets
    // null here and receives the record at the end of the set-up.
    if (helper) helper->setManualRecord(filterDetailMenuView_ ? filterDetailMenuView_->manualRecord() : nullptr);
    if (filterTableView_) filterTableView_->setFilterHelper(helper);
    if (filterDetailMenuView_) filterDetailMenuView_->setFilterHelper(helper);
}

void SPXStaticFilterController::setFilterManager(const std::shared_ptr<SPXFilterManager>& manager) {
    filterManager_ = manager;
    // Either order of manager and views works: existing views are updated here, and views made
    // later take the manager in setupView.
    if (filterTableView_) filterTableView_->setCatalogue(manager);
    if (filterDetailMenuView_) filterDetailMenuView_->setFilterManager(manager);
}

// ---- Set-up ----

void SPXStaticFilterController::setupView(const std::shared_ptr<View>& parent) {
    const Size screen = portrait();
    const float W = screen.width, H = screen.height;
    auto me = self();
    auto view = editorView();
    // The effect menu is added first. The strip is sent to the back after it, so it ends up
    // beneath the effect menu in the parent.
    setupFXMenuView(parent);

    filterTableView_ = SPXStaticFilterTableView::create(Rect(0, 0, W, 107),
                                                        std::static_pointer_cast<SPXStaticFilterTableViewDelegate>(me));
    filterTableView_->imageWidth = 65;
    filterTableView_->imageHeight = 65;
    filterTableView_->imagePaddingY = 18;
    filterTableView_->setFilterHelper(filterHelper_);
    filterTableView_->setCatalogue(filterManager());
    if (parent) {
        parent->addSubview(filterTableView_);
        parent->sendSubviewToBack(filterTableView_);
    }
    filterTableView_->setHidden(true);

    // Starts with height 0 on the line H - 160 and is opened upwards by showManualMenu_animated.
    filterDetailMenuView_ = SPXStaticFilterDetailMenuView::create(
        Rect(0, H - 160, W, 0), std::static_pointer_cast<SPXStaticFilterDetailMenuViewDelegate>(me));
    filterDetailMenuView_->setFilterHelper(filterHelper_);
    filterDetailMenuView_->setFilterManager(filterManager_);
    filterDetailMenuView_->setHidden(true);
    if (view) view->addSubview(filterDetailMenuView_);

    const auto& record = filterDetailMenuView_->manualRecord();
    if (auto manager = filterManager()) {
        // The record gets its starting brightness, contrast, saturation and opacity values for the
        // looks before it goes to the helper, so that no render reads an unfilled record.
        record->initializeBCSWithFilterModels(manager->allFilterModelList());
        record->loadOpacity(manager->allFilterModelList());
    }
    if (auto helper = filterHelper()) helper->setManualRecord(record);

    // Views are added to the editor in the order detail menu, manual button, opacity bar, and
    // later ones are drawn on top.
    setupManualButton();

    // The bar keeps 34.5 points free on both sides and ends exactly on H - 160. With W = 320 it is
    // 251 wide.
    filterOpacityMenuView_ = SPXFilterOpacityMenuView::create(
        Rect(34.5f, H - 234, W - 69, 74), std::static_pointer_cast<SPXFilterOpacityMenuViewDelegate>(me));
    filterOpacityMenuView_->setHidden(true);
    if (view) view->addSubview(filterOpacityMenuView_);
}

void SPXStaticFilterController::setupManualButton() {
    const Size screen = portrait();
    const std::string detail = SPXLocalizedString("Detail");
    const float tw = textWidth(detail, 11);
    auto me = self();
    std::weak_ptr<SPXStaticFilterController> weak = me;
    // With a 320-point screen and text 40 wide, the button is 83 wide at x = 230, so it ends 7
    // points before the edge. changeManualButtonImage uses the same sums and has to be changed
    // together with this line.
    filterManualButton_ = std::make_shared<platform::ui::Button>(Rect(screen.width - tw - 50, screen.height - 199, tw + 43, 32));
    filterManualButton_->setShowsTouchWhenHighlighted(true);
    filterManualButton_->addTarget_action_forControlEvents(
        weak, "tapManualButton",
        [weak](Control&, platform::ui::Event*) {
            if (auto tool = weak.lock()) tool->tapManualButton();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setEditFXButtonDetail(filterManualButton_);
    // The hook is optional, so it is tested before the call.
    if (auto context = editContext(); context && context->addStickerCanvasGesturesToButton)
        context->addStickerCanvasGesturesToButton(filterManualButton_);
    auto label = std::make_shared<platform::ui::Label>(Rect(36, 0, tw, 32));
    // No member keeps the label or the icon. updateMenuText and changeManualButtonImage find them
    // again by tag, so the tags must stay different from each other.
    label->setTag(kManualLabelTag);
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setText(detail);
    SPXSkinManager::setEditFXButtonDetailLabel(label);
    filterManualButton_->addSubview(label);
    auto icon = std::make_shared<platform::ui::ImageView>(Rect(2, 0, 32, 32));
    icon->setTag(kManualIconTag);
    SPXSkinManager::setEditFXButtonDetailIcon(icon);
    filterManualButton_->addSubview(icon);
    if (auto view = editorView()) view->addSubview(filterManualButton_);
    filterManualButton_->setHidden(true);
}

// ---- Segments 4 and 5 ----

void SPXStaticFilterController::handleEditMenuChanged() {
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "filterbutton");
    // This also shows the opacity bar when the current look has one, which is why the branch below
    // hides it again for the manual menu.
    updateOpacityMenuView_tooltipShow(selectedIndex(), false);
    auto e = editor();
    // Set by handleEditMenuPreprocessing when the segment was left. The menu comes back without
    // animation, as if it had stayed open.
    if (wasManualViewShowed_) {
        if (filterOpacityMenuView_) filterOpacityMenuView_->setHidden(true);
        showManualMenu_animated(true, false);
        if (e) e->setEditMode(SPXEditToolModeFilterManual);
    } else {
        if (e) e->setEditMode(SPXEditToolModeFilter);
        if (filterManualButton_) filterManualButton_->setHidden(false);
    }
    if (e) e->handleEditMenuChanged();
    // Comes last among the visible changes. Preprocessing removes these recognizers again, so
    // swipes do not change looks in other segments.
    addFilterGestures();

    // The newest look's mark: once per installation, scroll the strip to it.
    auto manager = filterManager();
    if (!manager || !filterTableView_) return;
    const int index = manager->filterIndexForFilterID(54);
    if (manager->shouldShowNewmarkAtStaticFilterIndex(index) && !SPXSettings::getMangaFilterScrollAnimationDone()) {
        // The delayed call holds only the strip, and weakly. It is keyed by this tool, so the
        // destructor cancels it.
        std::weak_ptr<SPXStaticFilterTableView> strip = filterTableView_;
        platform::dispatch::RunLoop::main().performAfterDelay(
            this, kNewMarkScrollSelector,
            [strip, index] {
                if (auto s = strip.lock()) s->scrollToIndex_animated(index, true);
            },
            0.5);
        // Stored when the scroll is scheduled rather than when it runs, so entering the segment
        // again within the half second does not schedule a second one.
        SPXSettings::setMangaFilterScrollAnimationDone_isSync(true, true);
    }
}

void SPXStaticFilterController::handleEditMenuPreprocessing() {
    // Has to be read before the menu is closed, since closing hides it.
    wasManualViewShowed_ = filterDetailMenuView_ && !filterDetailMenuView_->isHidden();
    // Closing without animation runs its final step at once, and that step shows the manual button
    // and may show the opacity bar. Both must therefore be hidden after this call, not before.
    if (wasManualViewShowed_) showManualMenu_animated(false, false);
    if (filterManualButton_) filterManualButton_->setHidden(true);
    if (filterOpacityMenuView_) filterOpacityMenuView_->setHidden(true);
    if (filterTableView_) filterTableView_->updateNewMark();
    checkNewMark();
    removeFilterGestures();
}

void SPXStaticFilterController::handleEditMenuChanged(std::int32_t segment) {
    if (segment == SPXEditMenuSegmentFilter) {
        handleEditMenuChanged();
        return;
    }
    // Renders in this segment start from the cropped photo. Leaving it clears the helper's copy
    // again.
    if (auto helper = filterHelper()) helper->setOriginalImage(cropImage_);
    if (auto e = editor()) e->setEditMode(SPXEditToolModeOutFocus);
    const bool applied = fxMenuView_ && fxMenuView_->isVignetteOutFocusApplied();
    auto panel = vignetteOutFocusIntensityView_;
    auto button = vignetteOutFocusDetailButton_;
    if (!panel || !button) return;
    // The panel reopens only if it was open on leaving and an effect is still applied. Otherwise
    // the Detail button stands in its place, or nothing when no effect is on.
    if (applied && wasVignetteOutFocusDetailShown_) {
        panel->setHidden(false);
        button->setHidden(true);
    } else {
        panel->setHidden(true);
        button->setHidden(!applied);
    }
}

void SPXStaticFilterController::handleEditMenuPreprocessing(std::int32_t segment) {
    if (segment == SPXEditMenuSegmentFilter) {
        handleEditMenuPreprocessing();
        return;
    }
    // Remembered before hiding, for the test made on the next entry.
    wasVignetteOutFocusDetailShown_ = vignetteOutFocusIntensityView_ && !vignetteOutFocusIntensityView_->isHidden();
    if (vignetteOutFocusIntensityView_) vignetteOutFocusIntensityView_->setHidden(true);
    if (vignetteOutFocusDetailButton_) vignetteOutFocusDetailButton_->setHidden(true);
    if (auto helper = filterHelper()) helper->clearOriginalCache();
    if (auto overlay = outFocusView()) {
        // Both guides are hidden whichever one is in use. Their animations are dropped as well, so
        // a fade in progress does not play on after the segment has changed.
        for (const std::shared_ptr<platform::ui::Layer>& layer :
             {std::static_pointer_cast<platform::ui::Layer>(overlay->circleLayer()),
              std::static_pointer_cast<platform::ui::Layer>(overlay->linearLayer())}) {
            if (!layer) continue;
            layer->setHidden(true);
            layer->removeAllAnimations();
        }
    }
}

void SPXStaticFilterController::addFilterGestures() {
    auto view = editorView();
    if (!view) return;
    // Makes repeated calls harmless: without it, entering twice would add a second set and one
    // swipe would move two looks.
    removeFilterGestures();
    auto me = self();
    std::weak_ptr<SPXStaticFilterController> weak = me;
    // All three recognizers ask the tool before taking a touch, which keeps them off the controls
    // at the bottom of the screen.
    auto delegate = std::static_pointer_cast<platform::ui::GestureRecognizerDelegate>(me);
    auto left = std::make_shared<platform::ui::SwipeGestureRecognizer>(weak, "handleSwipeLeft:", [weak](GestureRecognizer&) {
        if (auto tool = weak.lock()) tool->handleSwipeLeft();
    });
    left->setDirection(platform::ui::kSwipeGestureRecognizerDirectionLeft);
    auto right = std::make_shared<platform::ui::SwipeGestureRecognizer>(weak, "handleSwipeRight:", [weak](GestureRecognizer&) {
        if (auto tool = weak.lock()) tool->handleSwipeRight();
    });
    right->setDirection(platform::ui::kSwipeGestureRecognizerDirectionRight);
    auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(weak, "handleLongPress:",
                                                                            [weak](GestureRecognizer& g) {
                                                                                if (auto tool = weak.lock()) tool->handleLongPress(g);
                                                                            });
    // The press starts after 0.3 seconds.
    press->setMinimumPressDuration(0.3);
    for (const std::shared_ptr<GestureRecognizer>& g : {std::static_pointer_cast<GestureRecognizer>(left),
                                                        std::static_pointer_cast<GestureRecognizer>(right),
                                                        std::static_pointer_cast<GestureRecognizer>(press)}) {
        g->setDelegate(delegate);
        view->addGestureRecognizer(g);
    }
    // The members are weak and the view keeps the recognizers alive, so these are assigned after
    // the recognizers were added to it.
    swipeLeftGesture_ = left;
    swipeRightGesture_ = right;
    longPressGesture_ = press;
}

void SPXStaticFilterController::removeFilterGestures() {
    auto view = editorView();
    for (const std::shared_ptr<GestureRecognizer>& g :
         {std::static_pointer_cast<GestureRecognizer>(swipeLeftGesture_.lock()),
          std::static_pointer_cast<GestureRecognizer>(swipeRightGesture_.lock()),
          std::static_pointer_cast<GestureRecognizer>(longPressGesture_.lock())}) {
        // A recognizer that has already gone locks to null and is skipped. The members are cleared
        // even without a view.
        if (g && view) view->removeGestureRecognizer(g);
    }
    swipeLeftGesture_.reset();
    swipeRightGesture_.reset();
    longPressGesture_.reset();
}

std::shared_ptr<GestureRecognizer> SPXStaticFilterController::longPressGesture() const { return longPressGesture_.lock(); }

bool SPXStaticFilterController::gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, platform::ui::Touch& touch) {
    auto view = editorView();
    if (!view) return false;
    // The lowest 160 points are left to the strip and menus. In a view 568 points high, a touch at
    // y = 408 is accepted and one at 409 is refused.
    return touch.locationInView(view.get()).y <= view->bounds().height() - 160;
}

void SPXStaticFilterController::handleSwipeLeft() { selectNextFilter(); }
void SPXStaticFilterController::handleSwipeRight() { selectPrevFilter(); }

void SPXStaticFilterController::handleLongPress(GestureRecognizer& recognizer) {
    switch (recognizer.state()) {
        case GestureRecognizerState::Began:
            // Passes the selected index, which makes the preview show the unfiltered photo for as
            // long as the finger stays down.
            handleFilterThumbLongPress(selectedIndex());
            break;
        case GestureRecognizerState::Ended:
        case GestureRecognizerState::Cancelled:
        // Cancelled and failed presses end the preview too; otherwise the photo and the blocked
        // input would not be restored.
        case GestureRecognizerState::Failed:
            handleFilterThumbLongPressEnd();
            break;
        default:
            break;
    }
}

void SPXStaticFilterController::selectNextFilter() {
    // A swipe does nothing while the manual menu is open, because its sliders belong to the look
    // that was selected when it opened. selectPrevFilter follows the same rule.
    if (filterDetailMenuView_ && !filterDetailMenuView_->isHidden()) return;
    if (filterTableView_) filterTableView_->selectNextFilter();
}

void SPXStaticFilterController::selectPrevFilter() {
    if (filterDetailMenuView_ && !filterDetailMenuView_->isHidden()) return;
    if (filterTableView_) filterTableView_->selectPrevFilter();
}

void SPXStaticFilterController::checkNewMark() {
    if (isNewmarkChecked_) return;
    auto manager = filterManager();
    const bool show = manager && manager->shouldShowNewmarkForStaticFilters();
    if (auto hub = controlDelegate()) hub->setNewMark_isShow(SPXEditMenuSegmentFilter, show);
    // The check is closed only when no mark is left to show. As long as one is, later calls ask
    // the manager again.
    if (!show) isNewmarkChecked_ = true;
}

void SPXStaticFilterController::updateNewMark() {
    if (filterTableView_) filterTableView_->updateNewMark();
}

void SPXStaticFilterController::updateMenuText() {
    if (filterManualButton_) {
        const std::string detail = SPXLocalizedString("Detail");
        if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(filterManualButton_->viewWithTag(kManualLabelTag))) {
            label->setText(detail);
            auto frame = label->frame();
            frame.size.width = textWidth(detail, 11);
            label->setFrame(frame);
        }
    }
    // Runs after the label has its new text and width, and sets the button's own frame to match.
    // For a look other than 0 it keeps the compact icon form.
    changeManualButtonImage();
    if (filterTableView_) filterTableView_->reload();
    if (filterDetailMenuView_) filterDetailMenuView_->updateMenuText();
}

// Restores the controls as entering the segment does, but leaves the edit mode and the gestures
// alone.
void SPXStaticFilterController::updateEditMode() {
    updateOpacityMenuView_tooltipShow(selectedIndex(), false);
    if (wasManualViewShowed_) {
        if (filterOpacityMenuView_) filterOpacityMenuView_->setHidden(true);
        showManualMenu_animated(true, false);
    } else if (filterManualButton_) {
        filterManualButton_->setHidden(false);
    }
}

// ---- Choosing a look ----

void SPXStaticFilterController::showRendered(const ImagePtr& image, bool reEnableNext) {
    auto e = editor();
    // A null image means that the render failed or was dropped. The stage is left unchanged, and
    // reEnableNext still takes effect so the user is not stuck.
    if (!image) {
        platform::foundation::log("SPXStaticFilterController: the render gave no image; the photo stays as it was");
        if (e && reEnableNext) e->enableNextButton(true);
        return;
    }
    if (!e) return;
    // The stage is updated before the editor checks whether there is something to save.
    e->changeStagePhotoView(image);
    e->checkSaveImageChanged();
    if (reEnableNext) e->enableNextButton(true);
}

// The main path of a tap on a look: update the bar, block Next, start the render through the
// detail menu, and finish in the completion. skipOpacity suppresses only the tooltip; the bar
// itself is updated either way.
void SPXStaticFilterController::handleTapFilterThumbnail_randomFilter_skipOpacity(std::int64_t index, bool randomFilter,
                                                                                 bool skipOpacity) {
    updateOpacityMenuView_tooltipShow(index, !skipOpacity);
    const bool manualShown = filterDetailMenuView_ && !filterDetailMenuView_->isHidden();
    // The line above may have shown the bar, but it has no place while the manual menu is open.
    if (manualShown && filterOpacityMenuView_) filterOpacityMenuView_->setHidden(true);
    if (auto e = editor()) e->enableNextButton(false);
    std::weak_ptr<SPXStaticFilterController> weak = self();
    auto completion = [weak, index, randomFilter](const ImagePtr& image) {
        auto tool = weak.lock();
        if (!tool) return;
        auto helper = tool->filterHelper();
        if (!helper) return;
        // Passing true enables Next again, for a null image as well.
        tool->showRendered(image, true);
        if (!image) return;
        const bool hidden = !tool->filterDetailMenuView_ || tool->filterDetailMenuView_->isHidden();
        // Compares pointers, not pixels. The helper's original is released only while the manual
        // menu is closed, since an open menu keeps rendering from it.
        if (hidden && tool->cropImage_ == helper->originalImage()) helper->clearOriginalHelper();
        // A random look has a new pattern now, so its thumbnail in the strip would otherwise show
        // the old one.
        if (randomFilter) tool->updateThumbnailImageForRandomSeed(index);
        SPXTooltipManager::setSmartTooltipFilterDetailCount();
        if (SPXTooltipManager::isAvailableSmartTooltipFilterDetail()) {
            auto& loop = platform::dispatch::RunLoop::main();
            // Quick taps would stack tooltips, so a pending one is cancelled and a visible one
            // removed before the next is planned.
            loop.cancelPreviousPerformRequests(tool.get(), kShowTooltipSelector);
            tool->removeSmartTooltipFilterDetail();
            // Other looks wait 0.1818 seconds before the tooltip appears; look 0 shows it at once.
            if (index != 0) {
                loop.performAfterDelay(
                    tool.get(), kShowTooltipSelector,
                    [weak] {
                        if (auto t = weak.lock()) t->showSmartTooltipFilterDetail();
                    },
                    0.1818);
            } else {
                tool->showSmartTooltipFilterDetail();
            }
        }
    };
    if (filterDetailMenuView_)
        filterDetailMenuView_->handleFilterChanged_random_completion_image(static_cast<std::uint32_t>(index), randomFilter,
                                                                          completion, cropImage_);
    // Does not wait for the render: the button's width depends on the selected look and its colour
    // on the manual values.
    changeManualButtonImage();
}

void SPXStaticFilterController::showSmartTooltipFilterDetail() {
    auto view = editorView();
    if (!view || !filterManualButton_) return;
    auto tooltip = std::make_shared<SPXSmartTooltip>();
    tooltip->initWithTooltipType_withDeviceOrientation(5, 1);
    const Rect button = filterManualButton_->frame();
    // The arrow points at the middle of the button. For a button at x = 230 with width 83 that is
    // 271.5.
    tooltip->moveArrow(Point(button.minX() + button.width() / 2, 0));
    tooltip->show(view);
}

void SPXStaticFilterController::removeSmartTooltipFilterDetail() {
    SPXCommonTooltip::sharedObject()->dismissTooltip();
    auto view = editorView();
    if (!view) return;
    for (const auto& subview : view->subviews()) {
        if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(subview)) {
            tooltip->removeSmartTooltip();
            // Stops after the first one found, so the loop does not go on over a list that the
            // removal may have changed.
            return;
        }
    }
}

void SPXStaticFilterController::staticFilterTableViewDidTapFilterSettingButton(SPXStaticFilterTableView&) {
    if (auto e = editor()) e->showFilterSettingView();
}

void SPXStaticFilterController::staticFilterTableViewDidPopView(SPXStaticFilterTableView&) {
    if (auto e = editor()) e->hideFilterSettingView();
}

void SPXStaticFilterController::staticFilterTableViewDidReloadTableView_filterIndex(SPXStaticFilterTableView& strip,
                                                                                   std::int64_t index) {
    strip.reload();
    // The selection is set after the reload, so that it applies to the new rows, and without
    // animation so the strip does not visibly jump.
    strip.selectFilterForIndex_animated(index, false);
}

// ---- Long-press previews ----

void SPXStaticFilterController::handleFilterThumbLongPress(std::int64_t index) {
    // A press already showing keeps its saved image and its single ignore.
    if (isLongPressShowing_) return;
    isLongPressShowing_ = true;
    // Paired with the end call in handleFilterThumbLongPressEnd. isLongPressShowing_ keeps the two
    // in step.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    // Cleared before the render starts, so that its completion is allowed to show the preview.
    isFilterLongPressEnded_ = false;
    if (filterManualButton_) filterManualButton_->setEnabled(false);
    if (filterDetailMenuView_) filterDetailMenuView_->setUserInteractionEnabled(false);
    if (filterOpacityMenuView_) filterOpacityMenuView_->setUserInteractionEnabled(false);
    auto context = editContext();
    auto photo = context ? context->stagePhotoView : nullptr;
    // Kept to put back on release, so ending the preview needs no new render.
    previousFilterImage_ = photo ? photo->image() : nullptr;
    // Pressing the look already in use shows the photo without it, for comparison. No render is
    // needed.
    if (index == selectedIndex()) {
        if (photo) photo->setImage(cropImage_);
        return;
    }
    auto helper = filterHelper();
    if (!helper) return;
    // The four values are brightness, contrast, saturation and opacity, as kept for the pressed
    // look rather than the one now selected.
    const auto details = helper->getFilterDetailsForSelectedRow(static_cast<int>(index));
    // With the manual menu open no source is passed, because opening that menu has already given
    // cropImage_ to the helper as its original.
    const bool manualHidden = !filterDetailMenuView_ || filterDetailMenuView_->isHidden();
    std::weak_ptr<SPXStaticFilterController> weak = self();
    helper->applyFilterWithIndex_completion(
        static_cast<int>(index), truncated(details[0]), truncated(details[1]), truncated(details[2]),
        static_cast<int>(details[3]),
        [weak](const ImagePtr& image) {
            auto tool = weak.lock();
            auto h = tool ? tool->filterHelper() : nullptr;
            if (!h) return;
            // A render that finishes after the finger was lifted must not replace the photo that
            // was just restored.
            if (!tool->isFilterLongPressEnded_)
                if (auto e = tool->editor()) e->changeStagePhotoView(image);
            const bool hidden = !tool->filterDetailMenuView_ || tool->filterDetailMenuView_->isHidden();
            if (hidden && tool->cropImage_ == h->originalImage()) h->clearOriginalHelper();
        },
        manualHidden ? cropImage_ : nullptr, true);
}

void SPXStaticFilterController::handleFilterThumbLongPressEnd() {
    // An end without its begin (the press was refused) must not release someone else's ignore.
    if (!isLongPressShowing_) return;
    isLongPressShowing_ = false;
    Application::sharedApplication().endIgnoringInteractionEvents();
    // Tells a render still on its way that its result is no longer wanted.
    isFilterLongPressEnded_ = true;
    if (filterManualButton_) filterManualButton_->setEnabled(true);
    if (filterDetailMenuView_) filterDetailMenuView_->setUserInteractionEnabled(true);
    if (filterOpacityMenuView_) filterOpacityMenuView_->setUserInteractionEnabled(true);
    auto context = editContext();
    // Restored directly on the photo view. The editor's change check is not run, since nothing was
    // edited.
    if (auto photo = context ? context->stagePhotoView : nullptr) photo->setImage(previousFilterImage_);
    // Drops the reference so that a full image is not kept between presses.
    previousFilterImage_ = nullptr;
}

// ---- Manual and opacity menus ----

bool SPXStaticFilterController::isOriginalFilter() { return selectedIndex() == 0; }

void SPXStaticFilterController::tapManualButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_flt", "manualmodeon");
    // Using the button once turns off the tooltip that points at it.
    SPXTooltipManager::setDisableSmartTooltipFilterDetail();
    // Opens the menu when it is hidden and closes it otherwise. Without a menu the call returns at
    // once.
    showManualMenu_animated(filterDetailMenuView_ && filterDetailMenuView_->isHidden(), true);
}

// Moves the top edge while the bottom stays on y0. On a screen 568 points high, y0 is 408; the
// open menu is at y = 207 with height 201, the closed one at 408 with height 0.
void SPXStaticFilterController::showManualMenu_animated(bool show, bool animated) {
    auto menu = filterDetailMenuView_;
    if (!menu) return;
    const float y0 = platform::ui::Screen::mainScreen()->bounds().height() - 160;
    menu->updateManualCloseButton();
    // Made visible for closing too, so that the collapse can be seen. The final step hides it.
    menu->setHidden(false);
    if (filterManualButton_) filterManualButton_->setHidden(true);
    // The children get their places before the frame changes, so they travel with the menu instead
    // of shifting inside it.
    moveToY(menu->bcsMenuView(), 76);
    moveToY(menu->manualResetButton(), 42);
    moveToY(menu->manualCloseButton(), 42);
    std::weak_ptr<SPXStaticFilterDetailMenuView> weakMenu = menu;
    auto change = [weakMenu, show, y0] {
        auto m = weakMenu.lock();
        if (!m) return;
        auto frame = m->frame();
        frame.origin.y = show ? y0 - 201 : y0;
        frame.size.height = show ? 201 : 0;
        m->setFrame(frame);
    };
    std::weak_ptr<SPXStaticFilterController> weak = self();
    // Runs after the movement, or immediately without animation. Opening hands the current look to
    // the menu and the unfiltered photo to the helper; closing returns to filter mode and clears
    // the helper's cached original.
    auto finish = [weak, show] {
        auto tool = weak.lock();
        if (!tool || !tool->filterDetailMenuView_) return;
        auto m = tool->filterDetailMenuView_;
        auto e = tool->editor();
        auto helper = tool->filterHelper();
        if (show) {
            if (tool->filterOpacityMenuView_) tool->filterOpacityMenuView_->setHidden(true);
            // Clipping is off while the menu is open, so parts may reach beyond its frame. It is
            // on again when closed, because at height 0 the children would otherwise still be
            // drawn.
            m->setClipsToBounds(false);
            if (e) e->setEditMode(SPXEditToolModeFilterManual);
            m->setSelectedFilterIndexForManual(static_cast<std::uint32_t>(tool->selectedIndex()));
            if (tool->filterTableView_) m->setSelectedFilterId(tool->filterTableView_->selectedFilterId());
            if (helper) helper->setOriginalImage(tool->cropImage_);
        } else {
            tool->updateOpacityMenuView_tooltipShow(tool->selectedIndex(), false);
            m->setHidden(true);
            m->setClipsToBounds(true);
            if (tool->filterManualButton_) tool->filterManualButton_->setHidden(false);
            if (e) e->setEditMode(SPXEditToolModeFilter);
            // The sliders may have been moved or reset in the menu, and the button's colour
            // reports that.
            tool->changeManualButtonImage();
            if (helper) helper->clearOriginalCache();
        }
    };
    if (!animated) {
        change();
        finish();
        return;
    }
    if (show && filterOpacityMenuView_) filterOpacityMenuView_->setHidden(true);
    // The end call is in the completion, outside the steps that depend on the tool, so input
    // returns even if the tool has gone in the meantime.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    View::animateWithDuration_delay_options_animations_completion(0.4, 0, kShowHideTransitionViews, change,
                                                                  [finish](bool) {
                                                                      finish();
                                                                      Application::sharedApplication().endIgnoringInteractionEvents();
                                                                  });
}

void SPXStaticFilterController::updateOpacityMenuView_tooltipShow(std::int64_t index, bool showTooltip) {
    auto menu = filterOpacityMenuView_;
    if (!menu) return;
    auto helper = filterHelper();
    auto manager = filterManager();
    auto model = manager ? manager->filterModelAtIndex(static_cast<long>(index)) : nullptr;
    // Look 0 has no opacity to set, so the bar is hidden for it. It keeps its last value, and code
    // that needs the opacity of look 0 should ask the helper.
    if (index <= 0 || !helper || !model) {
        menu->setHidden(true);
        return;
    }
    const int op = static_cast<int>(helper->getFilterDetailsForSelectedRow(static_cast<int>(index))[3]);
    menu->updateTooltip_opacityValue(model->filterName(), static_cast<float>(op));
    menu->opacitySlider()->setValue(static_cast<float>(op));
    // Needed next to setValue, because opacityValue() reads this one when a render starts.
    menu->opacitySlider()->setAdjustValue(op);
    menu->setHidden(false);
    if (showTooltip) menu->showTooltip();
}

void SPXStaticFilterController::changeManualButtonImage() {
    auto button = filterManualButton_;
    if (!button) return;
    const float W = portrait().width;
    auto label = button->viewWithTag(kManualLabelTag);
    auto icon = button->viewWithTag(kManualIconTag);
    auto frame = button->frame();
    // A chosen look shrinks the button to its 32-point icon; look 0 shows the text too. With W =
    // 320 and text 40 wide, the frames are 281 to 313 and 230 to 313, so the right edge does not
    // move.
    if (selectedIndex() != 0) {
        if (label) label->setHidden(true);
        frame.origin.x = W - 39;
        frame.size.width = 32;
        if (icon) icon->setFrame(Rect(0, icon->frame().minY(), 32, 32));
    } else {
        const float tw = textWidth(SPXLocalizedString("Detail"), 11);
        if (label) label->setHidden(false);
        frame.origin.x = W - tw - 50;
        frame.size.width = tw + 43;
        if (icon) icon->setFrame(Rect(2, icon->frame().minY(), 32, 32));
    }
    button->setFrame(frame);
    // Highlighted when brightness, contrast or saturation differ from their starting values, so
    // this shows while the menu is closed.
    if (filterDetailMenuView_ && filterDetailMenuView_->isBcsChanged()) {
        SPXSkinManager::setEditFXButtonDetailLabelSelected(label);
        SPXSkinManager::setEditFXButtonDetailIconSelected(icon);
    } else {
        SPXSkinManager::setEditFXButtonDetailLabel(label);
        SPXSkinManager::setEditFXButtonDetailIcon(icon);
    }
}

// ---- Rendering for the editor ----

void SPXStaticFilterController::applyFilterWithImage_completion(const ImagePtr& image, const ImageCompletion& completion) {
    auto helper = filterHelper();
    // Nothing is rendered then, and completion is not called.
    if (!helper || !filterDetailMenuView_) return;
    const auto& menu = *filterDetailMenuView_;
    // Uses what the controls show at this moment. The image passed in is the source, so the editor
    // can render a photo other than cropImage_.
    helper->applyFilterWithIndex_completion(filterTableSelectedIndex(), truncated(menu.brightnessSlider()->value()),
                                            truncated(menu.contrastSlider()->value()),
                                            truncated(menu.saturationSlider()->value()), opacityValue(), completion,
                                            image, false);
}

void SPXStaticFilterController::applyFilteredImage_completion(const ImagePtr& image, const ImageCompletion& completion) {
    std::weak_ptr<SPXStaticFilterController> weak = self();
    applyFilterWithImage_completion(image, [weak, image, completion](const ImagePtr& result) {
        auto tool = weak.lock();
        auto helper = tool ? tool->filterHelper() : nullptr;
        if (!helper) return;
        // When the source was the helper's own original, it is no longer needed after the render
        // and is released before the caller goes on. If the tool or helper has gone, the caller's
        // completion is skipped.
        if (image && image == helper->originalImage()) helper->clearOriginalHelper();
        if (completion) completion(result);
    });
}

SPXStaticFilterController::EffectPtr SPXStaticFilterController::filterEffectCopy() const {
    auto helper = filterHelper();
    auto effect = helper ? helper->filterEffects() : nullptr;
    // Without a helper a fresh default effect is returned, so callers get a valid object.
    EffectPtr copy = effect ? effect->copy() : std::make_shared<SPXImageFilterEffect>();
    // The rest of what a save needs is read here too, on the main thread: the compose step may
    // run on another queue. The values stay with this copy, so every render of the save that
    // hands it back uses them, however often it asks.
    SaveSnapshot snapshot;
    snapshot.valid = true;
    // The snapshot refers to the copy weakly. It is valid for a save only as long as the caller
    // keeps the returned effect alive.
    snapshot.effect = copy;
    auto manager = filterManager();
    if (auto model = manager ? manager->filterModelAtIndex(static_cast<long>(selectedIndex())) : nullptr) {
        snapshot.filterID = model->filterID();
        snapshot.patternId = model->patternId();
    }
    if (filterDetailMenuView_) {
        snapshot.brightness = truncated(filterDetailMenuView_->brightnessSlider()->value());
        snapshot.contrast = truncated(filterDetailMenuView_->contrastSlider()->value());
        snapshot.saturation = truncated(filterDetailMenuView_->saturationSlider()->value());
    }
    snapshot.opacity = opacityValue();
    {
        // Snapshot and renderer are guarded by one mutex, because
        // getFilteredSourceImage_filterEffect may read them from another queue.
        std::lock_guard<std::mutex> lock(saveMutex_);
        saveSnapshot_ = snapshot;
        // The save's own renderer: made here and kept by the tool, so it is made and released
        // on the main thread whichever queue renders with it.
        if (!saver_) saver_ = std::make_shared<SPXImageFilterHelper>();
    }
    return copy;
}

SPXStaticFilterController::ImagePtr SPXStaticFilterController::getFilteredSourceImage_filterEffect(const ImagePtr& image,
                                                                                                  const EffectPtr& effect) {
    if (!image) return nullptr;
    // The values taken with this effect copy; a call with another effect (or none) reads them now.
    auto takenWith = [&] {
        std::lock_guard<std::mutex> lock(saveMutex_);
        // Matches by identity: only the very object returned by filterEffectCopy finds its values,
        // not an equal copy. Locking the weak pointer rules out a new effect placed at an old
        // address.
        const bool matches = saveSnapshot_.valid && effect && saveSnapshot_.effect.lock() == effect;
        return matches ? std::optional<SaveSnapshot>(saveSnapshot_) : std::nullopt;
    };
    auto snapshot = takenWith();
    if (!snapshot) {
        (void)filterEffectCopy();
        std::lock_guard<std::mutex> lock(saveMutex_);
        snapshot = saveSnapshot_;
    }
    std::shared_ptr<SPXImageFilterHelper> saver;
    {
        std::lock_guard<std::mutex> lock(saveMutex_);
        // Only the pointer is taken under the lock. The render runs outside it, so the main thread
        // is not held up. The renderer exists by now, because filterEffectCopy makes it along with
        // the first valid snapshot.
        saver = saver_;
    }
    saver->setResolutionlImage(image);
    // The renderer gets its own copy, so the caller's effect is not shared with it through this
    // setting.
    saver->setFilterEffects(effect ? effect->copy() : nullptr);
    auto result = saver->applyFilterWithFilterID_patternID_sourceImage(snapshot->filterID, snapshot->patternId, image,
                                                                      snapshot->brightness, snapshot->contrast,
                                                                      snapshot->saturation, snapshot->opacity, effect);
    // The full-resolution photo is not kept past the save.
    saver->clearOriginalHelper();
    return result;
}

SPXStaticFilterController::ImagePtr SPXStaticFilterController::filteredThumbnailImage() {
    auto helper = filterHelper();
    return helper ? helper->thumbnailImageAtFilterIndex(filterTableSelectedIndex(), true) : nullptr;
}

void SPXStaticFilterController::waitUntilAllFilterOperationsAreFinished() {
    if (auto helper = filterHelper()) (void)helper->waitUntilAllOperationsAreFinished();
}

void SPXStaticFilterController::reloadFilterTableViewWithCropImage(const ImagePtr& image) {
    // From here on this image is the source of the renders and of the unfiltered preview. The
    // helper's thumbnail source is replaced before the strip reloads, so the new cells are built
    // from it.
    cropImage_ = image;
    if (auto helper = filterHelper()) helper->setThumbnailImage(image);
    if (filterTableView_) filterTableView_->reload();
}

void SPXStaticFilterController::reloadFilterTableViewWithCurrentCropImage() { reloadFilterTableViewWithCropImage(cropImage_); }

// ---- Change tracking ----

void SPXStaticFilterController::saveChangeManagerStatus(SPXImageEditChangeManager& g) {
    // The stored index is unsigned, so a negative selection is saved as 0 instead of wrapping to a
    // huge number.
    g.filterIndex = static_cast<std::uint32_t>(std::max<std::int64_t>(0, selectedIndex()));
    auto helper = filterHelper();
    // The kept opacity of the selected look, as isImageChanged compares it: the bar shows the same
    // value for every look but look 0, where it is hidden and still holds the last look's value.
    g.filterOpacity = helper ? static_cast<int>(helper->getFilterDetailsForSelectedRow(
                                   static_cast<int>(selectedIndex()))[3])
                             : opacityValue();
    // A copy is needed: the live effects go on changing, and comparing them with themselves would
    // report no change.
    g.filterEffect = helper ? helper->filterEffects()->copy() : nullptr;
    auto manager = filterManager();
    auto model = manager ? manager->filterModelAtIndex(static_cast<long>(selectedIndex())) : nullptr;
    // With no model the seed is -1.
    g.randomFilterSeed = model ? model->patternId() : -1;
    if (filterDetailMenuView_) filterDetailMenuView_->saveChangeManagerStatus(g);
}

bool SPXStaticFilterController::isImageChanged(const SPXImageEditChangeManager& g) {
    const std::int64_t index = selectedIndex();
    // The first difference decides. The order is look, random pattern, opacity, manual values,
    // then effects, and the values must be read as saveChangeManagerStatus stored them.
    if (index != static_cast<std::int64_t>(g.filterIndex)) return true;
    auto manager = filterManager();
    auto model = manager ? manager->filterModelAtIndex(static_cast<long>(index)) : nullptr;
    // The seed counts only for looks that have patterns; for others a different value says nothing
    // about the picture.
    if (model && model->patternCount() >= 1 && model->patternId() != g.randomFilterSeed) return true;
    auto helper = filterHelper();
    if (helper && static_cast<int>(helper->getFilterDetailsForSelectedRow(static_cast<int>(index))[3]) != g.filterOpacity)
        return true;
    if (filterDetailMenuView_ && filterDetailMenuView_->isImageChanged(g)) return true;
    return helper && helper->filterEffects()->isImageChanged(g.filterEffect);
}

// True when a look other than 0 is selected, a manual value was changed, or an effect is on. With
// look 0, untouched sliders and vignetting type 3 the result is true; with that type at -1 and no
// out-focus it is false.
bool SPXStaticFilterController::isFilterEdited() const {
    auto helper = filterHelper();
    const auto effect = helper ? helper->filterEffects() : nullptr;
    const bool noEffects = !effect || (effect->outFocusingType == -1 && effect->vignettingType == -1);
    const bool bcs = filterDetailMenuView_ && filterDetailMenuView_->isBcsChanged();
    return !(noEffects && selectedIndex() == 0 && !bcs);
}

// ---- Thumbnails ----

void SPXStaticFilterController::updateThumbnailSizeWithImageRatio(CGFloat ratio) {
    if (!filterTableView_) return;
    auto& strip = *filterTableView_;
    // The stage's image gives the shape; without one the ratio does.
    float w = ratio, h = 1;
    auto context = editContext();
    // The image supplies the exact proportions, while the ratio passed in still chooses the branch
    // below.
    if (auto image = context && context->stagePhotoView ? context->stagePhotoView->image() : nullptr) {
        w = image->size().width;
        h = image->size().height;
    }
    // Also catches a ratio that is not a number and an empty image, which would lead to a division
    // by zero further down.
    if (std::isnan(ratio) || ratio == 1 || w <= 0 || h <= 0) {
        strip.imageWidth = 65;
        strip.imageHeight = 65;
        strip.imagePaddingY = 18;
    } else if (ratio > 1) {
        strip.imageWidth = 65;
        // A 600 x 400 photo gives 65 * 400 / 600 + 1.25 = 44.58. The padding is then 30.42, so top
        // and height add up to 75.
        strip.imageHeight = 65 * h / w + 1.25f;
        strip.imagePaddingY = 75 - strip.imageHeight;
        strip.imagePaddingX = 1.5f;
    } else {
        // A 300 x 400 photo gives 48.75 + 1.25 = 50 points of width. The side padding would be 0
        // and is raised to 1.5; narrower photos are centred within 50 points.
        strip.imageWidth = 65 * w / h + 1.25f;
        strip.imageHeight = 65;
        strip.imagePaddingY = 18;
        strip.imagePaddingX = std::max(1.5f, (50 - strip.imageWidth) / 2);
    }
}

void SPXStaticFilterController::updateFitlerTableSize(std::int32_t imageMode) {
    auto context = editContext();
    auto image = context && context->stagePhotoView ? context->stagePhotoView->image() : nullptr;
    float ratio = 1;
    // The limit keeps the ratio above 1, so a square photo in landscape mode still takes the
    // landscape branch instead of the square one. Portrait mode does the reverse with 0.9999.
    // Without an image 4:3 and 3:4 are used, and other modes stay at 1.
    if (imageMode == SPXEditImageModeLandscape) ratio = image ? std::max(1.0001f, image->size().width / image->size().height) : 4.0f / 3;
    if (imageMode == SPXEditImageModePortrait) ratio = image ? std::min(0.9999f, image->size().width / image->size().height) : 3.0f / 4;
    updateThumbnailSizeWithImageRatio(ratio);
}

void SPXStaticFilterController::updateThumbnailImage() { updateThumbnailImageForRandomSeed(selectedIndex()); }

void SPXStaticFilterController::updateThumbnailImageForRandomSeed(std::int64_t index) {
    auto helper = filterHelper();
    if (!helper) return;
    std::weak_ptr<SPXStaticFilterTableView> strip = filterTableView_;
    // Only the finished row is reloaded, so the strip keeps its position. The strip is held weakly
    // because the render may outlast it.
    helper->applyThumbnailAtIndex(static_cast<int>(index), [strip](int row) {
        if (auto s = strip.lock()) s->reloadImageAtIndex(row);
    });
}

// ---- Re-rendering after manual and opacity changes ----

void SPXStaticFilterController::applyBCS() {
    auto helper = filterHelper();
    if (!helper || !filterDetailMenuView_) return;
    // The render below passes no source image, so the helper must have an original. One that is
    // already set is kept.
    if (!helper->originalImage()) helper->setOriginalImage(cropImage_);
    std::weak_ptr<SPXStaticFilterController> weak = self();
    // Serves as the normal completion and, with a null image, as the last callback. In both cases
    // the notification lets the reset button update its state.
    auto shown = [weak](const ImagePtr& image) {
        auto tool = weak.lock();
        if (!tool || !tool->filterHelper()) return;
        tool->updateStagePhotoView(image);
        platform::foundation::NotificationCenter::defaultCenter().post(
            SPXFilterManualView::kResetButtonEnabledNotification);
    };
    const auto& menu = *filterDetailMenuView_;
    helper->applyFilterWithIndex_completion(filterTableSelectedIndex(), truncated(menu.brightnessSlider()->value()),
                                            truncated(menu.contrastSlider()->value()),
                                            truncated(menu.saturationSlider()->value()), opacityValue(), shown, nullptr,
                                            false, false, [shown] { shown(nullptr); });
}

void SPXStaticFilterController::updateStagePhotoView(const ImagePtr& image) {
    showRendered(image, false);
    // After each manual change the close button and the thumbnail are brought in line with the new
    // values.
    if (filterDetailMenuView_) filterDetailMenuView_->updateManualCloseButton();
    updateThumbnailImage();
}

void SPXStaticFilterController::applyOpacity() {
    auto helper = filterHelper();
    auto manager = filterManager();
    const std::int64_t index = selectedIndex();
    auto model = manager ? manager->filterModelAtIndex(static_cast<long>(index)) : nullptr;
    if (!helper || !model || !filterDetailMenuView_) return;
    const int op = opacityValue();
    // Kept per look under its filter ID as text. This changes the record in memory only;
    // saveOpacity is the separate step that stores it.
    filterDetailMenuView_->manualRecord()->opacityDic()[std::to_string(model->filterID())] =
        platform::foundation::Value(static_cast<std::int64_t>(op));
    // Manual values come from the helper's record of the look, while the opacity is the one just
    // read from the bar.
    const auto d = helper->getFilterDetailsForSelectedRow(static_cast<int>(index));
    std::weak_ptr<SPXStaticFilterController> weak = self();
    auto shown = [weak](const ImagePtr& image) {
        auto tool = weak.lock();
        auto h = tool ? tool->filterHelper() : nullptr;
        if (!h) return;
        tool->showRendered(image, false);
        // Without an image the thumbnail stays as it was and the helper's original is not
        // released.
        if (!image) return;
        const bool hidden = !tool->filterDetailMenuView_ || tool->filterDetailMenuView_->isHidden();
        if (hidden && tool->cropImage_ == h->originalImage()) h->clearOriginalHelper();
        tool->updateThumbnailImage();
    };
    helper->applyFilterWithIndex_completion(static_cast<int>(index), truncated(d[0]), truncated(d[1]), truncated(d[2]),
                                            op, shown, cropImage_, false, false, [shown] { shown(nullptr); });
}

void SPXStaticFilterController::saveOpacity() {
    if (filterDetailMenuView_) filterDetailMenuView_->manualRecord()->saveOpacity();
}

// ---- Overlay hooks ----

bool SPXStaticFilterController::outFocusGestureRecognizer_shouldReceiveTouch(GestureRecognizer&,
                                                                            platform::ui::Touch& touch) {
    auto view = editorView();
    auto overlay = outFocusView();
    if (!view || !overlay) return false;
    // A touch outside the displayed photo is refused, so the bars around it do not move the focus
    // shape.
    if (!overlay->imageAreaRect().contains(touch.locationInView(view.get()))) return false;
    // A touch on a button goes to the button, even when the button lies over the photo.
    return !std::dynamic_pointer_cast<platform::ui::Button>(touch.view());
}

void SPXStaticFilterController::outFocusView_didBeginGesture(SPXOutFocusView&, GestureRecognizer& recognizer) {
    auto helper = filterHelper();
    auto effects = helper ? helper->filterEffects() : nullptr;
    if (!isTap(recognizer)) {
        std::weak_ptr<SPXStaticFilterController> weak = self();
        View::animateWithDuration_animations(0.3, [weak] {
            auto tool = weak.lock();
            if (!tool) return;
            // The controls fade out so that they do not cover the photo while the shape is being
            // moved. The end of the gesture fades them in again.
            tool->updateVignetteOutFocusEditButtonsAlpha(0);
            if (auto e = tool->editor()) e->changeAlphaOfBackButton(0);
        });
        auto menu = fxMenu();
        // Taken from the menu's buttons, not from the effects, because the effects are set to -1
        // below and a second gesture could begin before the first has ended.
        prevOutFocusingType_ = menu && menu->outFocusCircleButton()->isSelected()   ? 0
                               : menu && menu->outFocusLinearButton()->isSelected() ? 1
                                                                                   : -1;
        // Remembered only if nothing is held yet. If a pinch begins during a drag with look 4, the
        // effects already say -1, and the test keeps the 4.
        if (prevVignettingType_ == -1 && effects) prevVignettingType_ = effects->vignettingType;
    }
    // Both types are cleared before the render, which therefore gives the photo without the
    // effects as a base for the gesture.
    if (effects) {
        effects->outFocusingType = -1;
        effects->vignettingType = -1;
    }
    applyFilterWithoutOutFocusVignetting();
    if (auto e = editor()) e->showCoverImageView(false);
}

void SPXStaticFilterController::outFocusView_didEndGesture(SPXOutFocusView&, GestureRecognizer& recognizer) {
    auto helper = filterHelper();
    auto effects = helper ? helper->filterEffects() : nullptr;
    if (!isTap(recognizer)) {
        std::weak_ptr<SPXStaticFilterController> weak = self();
        View::animateWithDuration_animations(0.3, [weak] {
            auto tool = weak.lock();
            if (!tool) return;
            tool->updateVignetteOutFocusEditButtonsAlpha(1);
            if (auto e = tool->editor()) e->changeAlphaOfBackButton(1);
        });
        // Put back before the final render, which picks its geometry by this type.
        if (effects) effects->outFocusingType = prevOutFocusingType_;
        if (prevVignettingType_ != -1) {
            if (effects) effects->vignettingType = prevVignettingType_;
            // -1 marks the memory as empty, so the next gesture stores a fresh value.
            prevVignettingType_ = -1;
        }
    }
    if (auto e = editor()) e->showCoverImageView(true);
    // The full apply, with edit mode and geometry, renders the shape where the gesture left it.
    applyOutFocusVignetting();
}

void SPXStaticFilterController::outFocusViewDidTransformed(SPXOutFocusView&) { updateOutFocusValues(); }

void SPXStaticFilterController::updateOutFocusValues() {
    auto helper = filterHelper();
    if (!helper) return;
    auto effects = helper->filterEffects();
    if (auto overlay = outFocusView()) {
        // Only the geometry of the active shape is copied. With type -1 neither is, so positions
        // changed during a gesture arrive through applyOutFocusVignetting once the type has been
        // restored.
        if (effects->outFocusingType == 1) {
            effects->outFocusingPoints = overlay->linearLayerPoints();
        } else if (effects->outFocusingType == 0) {
            effects->outFocusingCenter = overlay->circleCenter();
            effects->outFocusingRadius = overlay->circleRadius();
        }
    }
    if (cropImage_) {
        const Size size = cropImage_->size();
        // Converts points to pixels: a 320 x 480 image at scale 2 is reported as 640 x 960.
        helper->setOriginalImageSize(Size(size.width * cropImage_->scale(), size.height * cropImage_->scale()));
    }
}

void SPXStaticFilterController::rotateOutFocusingPoints() {
    if (auto overlay = outFocusView()) overlay->rotateOutFocusView();
}

void SPXStaticFilterController::flipOutFocusingPoints() {
    if (auto overlay = outFocusView()) overlay->flipOutFocusView();
}

void SPXStaticFilterController::resetOutFocusFlipAndRotate(const ImagePtr& image) {
    // A null image keeps the current source, and the overlay is turned all the same.
    if (image) cropImage_ = image;
    auto overlay = outFocusView();
    if (!overlay) return;
    // Half a turn about the vertical axis mirrors the overlay left to right. It is added to the
    // existing transform, so two flips cancel out and an earlier rotation is kept.
    overlay->layer()->setTransform(
        overlay->layer()->transform().concat(platform::ui::Transform3D::makeRotation(static_cast<float>(M_PI), 0, 1, 0)));
    // Called after the transform is set, so that the overlay works from the new one.
    overlay->updateForImageTransform();
}
