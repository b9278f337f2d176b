/*
 * Runs the frame tool of the image editor: the strip of frames, its category switcher, the Detail
 * panel and the frame overlay on the stage. A tap on the strip passes through applyFrame to
 * tapFrame, which loads the overlay on a serial queue, and applyOverlayResult brings it to the
 * stage on the main queue. Catalogue replies and a closed frame list rebuild the strip first and
 * the switcher after it, since the switcher is made from the strip. The strip holds the selection,
 * while flags here control the Detail button and the progress view. create() must be used so that
 * init() runs, and setupView() builds the views the other methods work on.
 */
#include "frames/SPXStaticFrameController.h"

#include <algorithm>
#include <cmath>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXFrameEffectManager.h"
#include "frames/SPXFrameStripSteps.h"
#include "frames/SPXImageFrameHelper.h"
#include "frames/SPXPostFrameCell.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "frames/SPXSkinManager+Frames.h"
#include "frames/SPXStaticFrameTableView.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSmartTooltip.h"

using platform::dispatch::DispatchQueue;
using platform::dispatch::RunLoop;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::IndexPath;

namespace {

// These strings are the keys of delayed calls. A call is scheduled and cancelled under the same
// key, so cancelling the progress view leaves a waiting tooltip alone.
constexpr const char* kShowProgress = "showProgressView";
constexpr const char* kShowTooltip = "showSmartTooltipFrameDetail";
// Sizes in points. The switcher takes the left 58 and the strip the rest, so a screen 375 wide
// leaves the strip 317.
constexpr float kMenuHeight = 107;
constexpr float kSwitcherWidth = 58;

// Shared by every controller of the process, so that regaining the network asks for the catalogue
// once per run and not once per editor.
bool& requestedOnReachability() {
    static bool flag = false;
    return flag;
}
// Also shared by the whole process. Once a reply without a list has led to the stored catalogue
// being loaded, later replies of that kind leave the strip as it is.
bool& unchangedOverviewApplied() {
    static bool flag = false;
    return flag;
}

// Uses the portrait width whatever the device's orientation, so positions worked out at set-up and
// in updateMenuText() agree.
float screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

// The width measured here sizes both the label and its button. The label is drawn with the skin's
// font key 11, so that font and this one have to stay in step for the text to fit.
float detailTextWidth(const std::string& text) {
    return NSStringSPXAdditions::compatibleSizeWithFont(text, platform::graphics::Font::boldSystemFontOfSize(12)).width;
}

}  // namespace

// ---- Creation ----

std::shared_ptr<SPXStaticFrameController> SPXStaticFrameController::create(const std::shared_ptr<SPXImageEditContext>& context,
                                                                           const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) {
    // Creation takes two steps because init() calls shared_from_this(), which works only once a
    // shared_ptr owns the object.
    auto tool = std::make_shared<SPXStaticFrameController>(context, hub);
    tool->init();
    return tool;
}

// Clears both process-wide flags, so that one test's catalogue request does not silence the next
// test's.
void SPXStaticFrameController::resetProcessFlagsForTesting() {
    requestedOnReachability() = false;
    unchangedOverviewApplied() = false;
}

SPXStaticFrameController::SPXStaticFrameController(const std::shared_ptr<SPXImageEditContext>& context,
                                                   const std::shared_ptr<SPXStaticCommonControlDelegate>& hub)
    : SPXStaticControllerProtocol(context, hub) {}

void SPXStaticFrameController::init() {
    operationQueue_ = std::make_shared<platform::dispatch::OperationQueue>();
    // With one operation at a time overlay loads never run side by side, and tapFrame() can drop
    // the waiting ones before it adds its own.
    operationQueue_->setMaxConcurrentOperationCount(1);
    frameEffectManager_ = std::make_shared<SPXFrameEffectManager>();
    imageFrameHelper_ = std::make_shared<SPXImageFrameHelper>();
    frameManualHelper_ = std::make_shared<SPXImageManualHelper>();
    isFirstLaunch_ = true;
    SPXFrameStripSteps::observeCatalogue(std::static_pointer_cast<SPXStaticFrameController>(shared_from_this()), downloadObserver_,
                                         reachabilityObserver_, kSPXReachabilityChangedNotification);
}

// Views added to the editor can outlive the tool, so the strip's delegate is cleared first. The
// delayed calls are registered under this pointer and must go with it. A load that is already
// running holds only weak pointers and ends without the tool.
SPXStaticFrameController::~SPXStaticFrameController() {
    if (frameTableView_) frameTableView_->setFrameDelegate({});
    RunLoop::main().cancelPreviousPerformRequests(this);
    if (operationQueue_) operationQueue_->cancelAllOperations();
}

// Gives null when the context, its controller or the view is missing. Callers then use the
// screen's height or leave the view out.
std::shared_ptr<platform::ui::View> SPXStaticFrameController::editorView() const {
    auto context = editContext();
    auto controller = context ? context->viewController() : nullptr;
    return controller ? controller->view() : nullptr;
}

std::shared_ptr<SPXImageEditViewDelegate> SPXStaticFrameController::editor() const {
    auto context = editContext();
    return context ? context->editViewDelegate() : nullptr;
}

// A missing stage gives a zero size. tapFrame() reads this on the main thread and copies it into
// its background block, so the block never touches a view.
Size SPXStaticFrameController::stageFrameSize() const {
    auto context = editContext();
    return context && context->stageFrameView ? context->stageFrameView->frame().size : Size(0, 0);
}

// ---- Set-up ----

void SPXStaticFrameController::setupView(const std::shared_ptr<platform::ui::View>& parent) {
    auto self = std::static_pointer_cast<SPXStaticFrameController>(shared_from_this());
    const float W = screenWidth();
    menuView_ = std::make_shared<platform::ui::View>(Rect(0, 0, W, kMenuHeight));
    menuView_->setHidden(true);
    if (parent) {
        parent->addSubview(menuView_);
        parent->sendSubviewToBack(menuView_);
    }
    frameSectionScrollMenuView_ = SPXFrameSectionScrollMenuView::create(Rect(0, 0, kSwitcherWidth, kMenuHeight), 2);
    frameSectionScrollMenuView_->setClipsToBounds(true);
    // The switcher, the strip and the panel get the tool as a weak delegate. The tool owns all
    // three, so strong references would form a cycle and its destructor would never run.
    frameSectionScrollMenuView_->setDelegate(std::weak_ptr<SPXFrameSectionScrollMenuViewDelegate>(self));
    menuView_->addSubview(frameSectionScrollMenuView_);
    frameTableView_ = SPXFrameTableView::create<SPXStaticFrameTableView>(
        Rect(kSwitcherWidth, 0, W - kSwitcherWidth, kMenuHeight), std::weak_ptr<SPXFrameTableViewDelegate>(self), frameEffectManager_);
    // The strip shares the tool's image helper and effect manager, so thumbnails and the stage
    // overlay draw on the same images and the same Detail values.
    frameTableView_->setImageFrameHelper(imageFrameHelper_);
    menuView_->addSubview(frameTableView_);
    frameTableView_->setupFastScrollView(menuView_);

    // The Detail panel, closed at the bottom of its area, and the Detail button, its right edge 7
    // points from the screen's.
    const auto view = editorView();
    // A is the fixed lower edge of the Detail panel. With a view 667 high it is 507, the button
    // starts at 468 and the open panel covers 367 to 507. showFrameManualMenu_animated() repeats
    // this formula, so both must change together.
    const float A = (view ? view->bounds().size.height : SPXUtility::screenBoundsFixedToPortraitOrientation().size.height) - 160;
    frameDetailMenuView_ = SPXFrameDetailMenuView::create(Rect(0, A, W, 0), std::weak_ptr<SPXFrameDetailMenuViewDelegate>(self),
                                                          frameEffectManager_, false);
    frameDetailMenuView_->setManualHelper(frameManualHelper_);
    frameDetailMenuView_->setClipsToBounds(true);
    frameDetailMenuView_->setHidden(true);
    if (view) view->addSubview(frameDetailMenuView_);
    const std::string text = SPXLocalizedString("Detail");
    const float w = detailTextWidth(text);
    // Worked example: W 375 and a text width of 36 give x 289 and width 79, so the button ends at
    // 368. Inside it the icon covers 2 to 34 and the label starts at 36, which leaves 7 points
    // after the text.
    frameManualButton_ = std::make_shared<platform::ui::Button>(Rect(W - 44 - w - 6, A - 39, w + 43, 32));
    frameManualButton_->setShowsTouchWhenHighlighted(true);
    SPXSkinManager::setEditFrameButtonDetail(frameManualButton_);
    frameManualLabel_ = std::make_shared<platform::ui::Label>(Rect(36, 0, w, 32));
    // handleFrameManualButton() finds the label by tag 69 and the icon by tag 79. A tag changed
    // here alone would leave the button in its old colours.
    frameManualLabel_->setTag(69);
    frameManualLabel_->setBackgroundColor(platform::graphics::Color::clear());
    frameManualLabel_->setText(text);
    SPXSkinManager::setEditFrameButtonDetailLabel(frameManualLabel_);
    frameManualButton_->addSubview(frameManualLabel_);
    frameManualIcon_ = std::make_shared<platform::ui::ImageView>(Rect(2, 0, 32, 32));
    frameManualIcon_->setTag(79);
    SPXSkinManager::setEditFrameButtonDetailIcon(frameManualIcon_);
    frameManualButton_->addSubview(frameManualIcon_);
    frameManualButton_->setHidden(true);
    {
        // The button keeps this block and the tool keeps the button, so the block holds the tool
        // weakly.
        auto weakTool = std::weak_ptr<SPXStaticFrameController>(self);
        frameManualButton_->addTarget_action_forControlEvents(
            self, "tapFrameManualButton", [weakTool](platform::ui::Control&, platform::ui::Event*) {
                if (auto tool = weakTool.lock()) tool->tapFrameManualButton();
            },
            platform::ui::kControlEventTouchUpInside);
    }
    if (view) view->addSubview(frameManualButton_);
    // Until applyFrame() copies the setting of a chosen frame, showFrameManualButton() keeps the
    // button hidden.
    isDetailControlEnabled_ = false;

    auto weak = std::weak_ptr<SPXStaticFrameController>(self);
    // The stored catalogue is loaded 0.666 seconds later, off the set-up path. Inside, the order
    // matters: the catalogue first, then the strip's categories, and last the new mark and the
    // switcher, which both read the strip.
    RunLoop::main().performAfterDelay(this, "performFrameLoadThread", [weak] {
        auto tool = weak.lock();
        if (!tool) return;
        SPXPostDecoList::sharedObject()->loadFrameJSONV4();
        if (tool->frameTableView_) {
            tool->frameTableView_->reloadCheckMark();
            tool->frameTableView_->remakeFrameCategoryArray();
        }
        tool->checkNewMark();
        tool->remakeFrameScrollMenu();
    }, 0.666);
    // Fills the switcher at once from what the strip holds now. The delayed call above repeats
    // this after the catalogue is loaded.
    remakeFrameScrollMenu();
}

// Has to follow each rebuild of the strip's categories, or the switcher offers buttons for the old
// ones. A showing category is a position in the strip and not a tab number, which is why the shop
// is 1 behind the history and 0 without it.
void SPXStaticFrameController::remakeFrameScrollMenu() {
    if (!frameSectionScrollMenuView_ || !frameTableView_) return;
    // No category shown yet: the shop's, which follows the history when that is shown.
    if (frameTableView_->showingFrameCategory() < 0)
        frameTableView_->setShowingFrameCategory(frameTableView_->showFrameSectionList(SPXFrameTabIndexHistory) ? 1 : 0);
    frameSectionScrollMenuView_->remakeMenuForFrameTableView(*frameTableView_);
}

void SPXStaticFrameController::didChangedSelectedIndexFrameSectionScroll_index(SPXFrameSectionScrollMenuView&, std::int32_t index) {
    if (!frameTableView_) return;
    // The offsets are saved before the showing category changes and before the scroll starts, so
    // they describe the place being left.
    frameTableView_->saveCategoryOffsets();
    frameTableView_->setFirstInitSectionScroll(false);
    frameTableView_->setShowingFrameCategory(index);
    frameTableView_->moveToScrollForCategory_animated(index, true);
}

// First half of a menu change. It closes the panel and records in wasManualViewShowed_ whether it
// was open, and handleEditMenuChanged() reads that to open it again. The two calls have to come as
// a pair.
void SPXStaticFrameController::handleEditMenuPreprocessing() {
    if (frameSectionScrollMenuView_) frameSectionScrollMenuView_->setHidden(true);
    wasManualViewShowed_ = frameDetailMenuView_ && !frameDetailMenuView_->isHidden();
    if (wasManualViewShowed_) showFrameManualMenu_animated(false, false);
    // This must come after the panel is closed, because closing it shows the Detail button again
    // when a frame is applied.
    if (frameManualButton_) frameManualButton_->setHidden(true);
    updateNewMark();
}

// Passes the strip's answer to the hub, which shows the mark on the frame segment. Without a strip
// the mark is taken off.
void SPXStaticFrameController::checkNewMark() {
    if (auto hub = controlDelegate()) hub->setNewMark_isShow(SPXEditMenuSegmentFrame, frameTableView_ && frameTableView_->checkNewMarkStatus());
}

void SPXStaticFrameController::updateNewMark() {
    if (frameTableView_) frameTableView_->updateNewMark();
    checkNewMark();
}

// Second half of a menu change. It restores the panel or the Detail button, fills the strip on the
// first display, checks in the background whether frame images can be fetched, and informs the
// editor last.
void SPXStaticFrameController::handleEditMenuChanged() {
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "framebutton");
    auto edit = editor();
    if (wasManualViewShowed_) {
        showFrameManualMenu_animated(true, false);
        if (edit) edit->setEditMode(6);
    } else {
        if (edit) edit->setEditMode(5);
        // The Detail button returns only when a real row is selected, row -1 standing for none,
        // and when a frame has been applied.
        if (frameTableView_ && frameTableView_->selectedIndexPathOnScreen() && frameTableView_->selectedIndexPathOnScreen()->row() != -1 &&
            isFrameEdited_)
            showFrameManualButton();
    }
    if (frameSectionScrollMenuView_) frameSectionScrollMenuView_->setHidden(false);
    // Runs on the first display only. The catalogue must be loaded before the categories are made
    // from it, and the thumbnail preload is started before reloadData() asks for cells.
    if (isFirstLaunch_ && frameTableView_) {
        SPXPostDecoList::sharedObject()->loadFrameJSONV4();
        frameTableView_->setFirstInitSectionScroll(false);
        frameTableView_->setTableUpdate(7);
        frameTableView_->remakeFrameCategoryArray();
        remakeFrameScrollMenu();
        imageFrameHelper_->cachePreLoadWithRatio_size(SPXStateManager::sharedInstance()->imageEditMode(), frameTableView_->frameThumbSize());
        frameTableView_->reloadData();
        isFirstLaunch_ = false;
        // No stored catalogue yet (a first launch): ask for one now rather than leaving the strip
        // empty until the next return to the foreground.
        if (!SPXPostDecoList::sharedObject()->isFrameDataLoaded()) requestFrameData();
    }
    // Missing frame images need the network, and room on the disk.
    auto weakEditor = std::weak_ptr<SPXImageEditViewDelegate>(edit);
    // The check runs off the main thread and holds only the editor, weakly. It stops early when
    // both download flags are set, since no image is then missing.
    DispatchQueue::global()->async([weakEditor] {
        auto store = SPXPostDecoList::sharedObject();
        if (store->frameThumbnailDownloadCompleteCacheFlag() && store->frameOriginalDownloadCompleteCacheFlag()) return;
        const bool online = SPXReachability::sharedSPXReachability()->m_connect();
        // Disk space is asked for only when online. A value of 19 counts as low and 20 does not.
        const bool lowDisk = online && SPXUtility::getAvailableDiskSpaceKByte() < 20;
        if (!online || lowDisk)
            DispatchQueue::main()->async([weakEditor, online] {
                // This block is queued only when offline or low on disk, so online being true here
                // means the disk is the problem.
                if (auto edit = weakEditor.lock()) online ? edit->showDiskAlerView() : edit->showNetworkErrorView();
            });
    });
    // A load was still running when the menu changed. The progress view is taken down and shown
    // again over the editor's present view.
    if (isProgressing_) {
        hideProgressView();
        showProgressView();
    }
    if (edit) edit->handleEditMenuChanged();
}

// Lays the button out again for the current language with the same sums as setupView(). If the
// text grows from 36 to 50 points, the left edge moves 14 to the left and the right edge stays.
// The vertical position and the heights are kept.
void SPXStaticFrameController::updateMenuText() {
    if (!frameManualButton_ || !frameManualLabel_) return;
    const std::string text = SPXLocalizedString("Detail");
    const float w = detailTextWidth(text);
    const float W = screenWidth();
    Rect frame = frameManualButton_->frame();
    frameManualButton_->setFrame(Rect(W - 44 - w - 6, frame.origin.y, w + 43, frame.size.height));
    Rect label = frameManualLabel_->frame();
    frameManualLabel_->setFrame(Rect(label.origin.x, label.origin.y, w, label.size.height));
    frameManualLabel_->setText(text);
    if (frameDetailMenuView_) frameDetailMenuView_->updateMenuText();
}

// Brings back what the menu change had hidden: the panel if it was open, otherwise the Detail
// button if the strip has a selected frame.
void SPXStaticFrameController::updateEditMode() {
    if (wasManualViewShowed_) showFrameManualMenu_animated(true, false);
    else if (frameTableView_ && frameTableView_->selectedFrameIndex() != -1) showFrameManualButton();
}

void SPXStaticFrameController::showFrameManualButton() {
    if (!frameManualButton_) return;
    frameManualButton_->setHidden(false);
    // A frame may not allow Detail control, and this last test decides. Callers can therefore call
    // the method for any frame without checking first.
    if (!isDetailControlEnabled_) frameManualButton_->setHidden(true);
}

void SPXStaticFrameController::tapFrameManualButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "manualmodeon");
    // Once the button is found, its tooltip is never offered again.
    SPXTooltipManager::setDisableSmartTooltipFrameDetail();
    // The panel's hidden state serves as the toggle: a hidden panel opens and a shown one closes.
    if (frameDetailMenuView_) showFrameManualMenu_animated(frameDetailMenuView_->isHidden(), true);
}

void SPXStaticFrameController::showSmartTooltipFrameDetail() {
    auto view = editorView();
    if (!view || !frameManualButton_) return;
    auto tooltip = std::make_shared<SPXSmartTooltip>();
    tooltip->initWithTooltipType_withDeviceOrientation(5, 1);
    const auto button = frameManualButton_->frame();
    // The arrow is placed at the middle of the button. With x 289 and width 79 that is 328.5.
    tooltip->moveArrow(platform::graphics::Point(button.minX() + button.width() / 2, 0));
    tooltip->show(view);
}

// Takes down the shared tooltip and then the first SPXSmartTooltip among the editor's subviews.
// One is enough, because applyOverlayResult() calls this before it schedules another.
void SPXStaticFrameController::removeSmartTooltipFrameDetail() {
    SPXCommonTooltip::sharedObject()->dismissTooltip();
    auto view = editorView();
    if (!view) return;
    for (const auto& subview : view->subviews()) {
        if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(subview)) {
            tooltip->removeSmartTooltip();
            return;
        }
    }
}

// Opens or closes the Detail panel by moving its upper edge while the lower edge stays at A. With
// A at 507 it goes from 507 with height 0 to 367 with height 140. Closing a panel that is already
// closed is allowed: the closing steps run again and it stays hidden.
void SPXStaticFrameController::showFrameManualMenu_animated(bool show, bool animated) {
    auto panel = frameDetailMenuView_;
    if (!panel || !frameTableView_) return;
    // The name is taken before the animation and kept for the closing step, which asks whether
    // this frame's values were changed.
    const auto name = frameTableView_->frameNameFromIndexPathRow(frameTableView_->selectedIndexPathOnScreen());
    const auto view = editorView();
    const float A = (view ? view->bounds().size.height : SPXUtility::screenBoundsFixedToPortraitOrientation().size.height) - 160;
    panel->updateFrameManualCloseButton(name);
    // The panel is shown for closing too, so that its collapse can be seen. The closing step hides
    // it at the end.
    panel->setHidden(false);
    if (frameManualButton_) frameManualButton_->setHidden(true);
    const Rect current = panel->frame();
    const Rect target = show ? Rect(current.origin.x, A - 140, current.size.width, 140) : Rect(current.origin.x, A, current.size.width, 0);
    auto weak = std::weak_ptr<SPXStaticFrameController>(std::static_pointer_cast<SPXStaticFrameController>(shared_from_this()));
    // Runs once the panel has its final size. Clipping stays on while the panel grows and is
    // lifted only when it is open, and after closing it is put back once the panel is hidden. Edit
    // mode 6 goes with the open panel and 5 with the strip.
    auto finish = [weak, show, name] {
        auto tool = weak.lock();
        if (!tool || !tool->frameDetailMenuView_) return;
        auto& p = *tool->frameDetailMenuView_;
        auto edit = tool->editor();
        if (show) {
            p.setClipsToBounds(false);
            p.addManualHelper(tool->frameOriginalImage_);
            if (edit) edit->setEditMode(6);
            p.setSelectedFrameNameForManual(tool->frameTableView_ ? tool->frameTableView_->selectedFrameName() : std::nullopt);
        } else {
            p.setHidden(true);
            p.setClipsToBounds(true);
            if (tool->isFrameEdited_) tool->showFrameManualButton();
            p.clearHelper();
            if (edit) edit->setEditMode(5);
            // The button is visible again, so it takes the colour that tells whether this frame
            // has adjusted values.
            tool->handleFrameManualButton(p.isFrameManualChanged(name));
        }
    };
    // Without animation all closing steps are done when the method returns. Callers that go on to
    // hide the button or present the list rely on this.
    if (!animated) {
        panel->setFrame(target);
        finish();
        return;
    }
    auto& application = platform::ui::Application::sharedApplication();
    // Touches are ignored in the whole app for the 0.4 seconds, so no second tap can start another
    // move. The matching end call is in the completion and does not depend on the tool being
    // alive, because begin and end have to balance.
    application.beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.4, 0, platform::ui::kViewAnimationOptionShowHideTransitionViews, [panel, target] { panel->setFrame(target); },
        [finish](bool) {
            finish();
            platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

// Switches the label and icon between key 10 for adjusted values and key 57 for untouched ones. A
// subview not found by its tag becomes a null pointer, which the skin bindings ignore.
void SPXStaticFrameController::handleFrameManualButton(bool changed) {
    if (!frameManualButton_) return;
    auto label = std::dynamic_pointer_cast<platform::ui::Label>(frameManualButton_->viewWithTag(69));
    auto icon = std::dynamic_pointer_cast<platform::ui::ImageView>(frameManualButton_->viewWithTag(79));
    if (changed) {
        SPXSkinManager::setEditFrameButtonDetailLabelSelected(label);
        SPXSkinManager::setEditFrameButtonDetailIconSelected(icon);
    } else {
        SPXSkinManager::setEditFrameButtonDetailLabel(label);
        SPXSkinManager::setEditFrameButtonDetailIcon(icon);
    }
}

// Receives the overlay as redrawn with the panel's current values. It puts the overlay on the
// stage and then refreshes the save state, the panel's close button and the selected thumbnail, so
// that all show the same values.
void SPXStaticFrameController::handleFrameFilteredImage_transparency(const ImagePtr& image, std::int32_t transparency) {
    auto context = editContext();
    auto stage = context ? context->stageFrameView : nullptr;
    const auto name = frameTableView_ ? frameTableView_->frameNameFromIndexPathRow(frameTableView_->selectedIndexPathOnScreen()) : std::nullopt;
    if (stage) {
        // The transparency belongs to the frame the panel is set to. If another frame is selected
        // by now, the stage keeps its alpha.
        if (frameDetailMenuView_ && name == frameDetailMenuView_->selectedFrameNameForManual())
            stage->setAlpha(SPXFrameEffectManager::alphaForTransparency(static_cast<float>(transparency)));
        stage->setImage(image);
    }
    if (auto edit = editor()) edit->checkSaveImageChanged();
    if (frameDetailMenuView_) frameDetailMenuView_->updateFrameManualCloseButton(name);
    platform::foundation::NotificationCenter::defaultCenter().post(SPXImageManualView::kResetButtonEnabledNotification);
    if (frameTableView_) frameTableView_->updateFrameThumbnail(frameTableView_->selectedIndexPathOnScreen());
}

// Returns to the untouched overlay kept in frameOriginalImage_ by
// changeFrameEffect_withFrameName_animated(). The panel is given that image again, so the next
// adjustment starts from it.
void SPXStaticFrameController::handleFrameManualResetButton(float transparency) {
    auto context = editContext();
    if (auto stage = context ? context->stageFrameView : nullptr) {
        stage->setAlpha(SPXFrameEffectManager::alphaForTransparency(transparency));
        stage->setImage(frameOriginalImage_);
    }
    if (frameDetailMenuView_) frameDetailMenuView_->addManualHelper(frameOriginalImage_);
    if (auto edit = editor()) edit->checkSaveImageChanged();
    if (frameTableView_) frameTableView_->updateFrameThumbnail(frameTableView_->selectedIndexPathOnScreen());
}

// Fits the thumbnails to the photo's shape, with 65 points on one side. In mode 2 a photo of 600
// by 800 gives 65 by 87.92, which is 65 * 800 / 600 + 1.25. Mode 1 scales the width in the same
// way and other modes give squares. Without a photo the size counts as 1 by 1, so the scaled side
// is 66.25.
void SPXStaticFrameController::updateFrameTableSize(std::int32_t imageMode) {
    if (!frameTableView_) return;
    auto context = editContext();
    const auto image = context && context->stagePhotoView ? context->stagePhotoView->image() : nullptr;
    const Size s = image ? image->size() : Size(1, 1);
    if (imageMode == 2) frameTableView_->setFrameThumbSize(Size(65, 65 * s.height / s.width + 1.25f));
    else if (imageMode == 1) frameTableView_->setFrameThumbSize(Size(65 * s.width / s.height + 1.25f, 65));
    else frameTableView_->setFrameThumbSize(Size(65, 65));
}

void SPXStaticFrameController::updateThumbnailSizeWithImageRatio(platform::graphics::CGFloat ratio) {
    if (!frameTableView_) return;
    // NaN needs its own test, since any comparison with it is false and it would end up in mode 1.
    // A ratio of 1.33 selects mode 2, 0.75 selects mode 1 and exactly 1 gives squares.
    if (std::isnan(ratio) || ratio == 1) updateFrameTableSize(0);
    else updateFrameTableSize(ratio > 1 ? 2 : 1);
}

void SPXStaticFrameController::reloadFrameWithThumbnailImage(const ImagePtr& image) {
    if (!frameTableView_) return;
    // The new thumbnail has to be set before the layout call, which redraws the strip's
    // thumbnails.
    frameTableView_->setOriginalThumbnail(image);
    frameTableView_->layoutFrameThumbnail();
}

// Frees thumbnails only. The overlay on the stage stays referenced by frameOriginalImage_.
void SPXStaticFrameController::handleReceiveMemoryWarning() { imageFrameHelper_->removeAllFrameThumbs(); }

// A context without a view controller means the editor is gone. The strip is then cut off from the
// tool and released, which is one reason the other methods test frameTableView_ first.
void SPXStaticFrameController::setEditContext(const std::shared_ptr<SPXImageEditContext>& context) {
    SPXStaticControllerProtocol::setEditContext(context);
    if (context && !context->viewController() && frameTableView_) {
        frameTableView_->setFrameDelegate({});
        frameTableView_.reset();
    }
}

// ---- Progress ----

void SPXStaticFrameController::showProgressView() {
    if (auto view = editorView()) SPXActivityHUD::showInView_status(view, std::string("Loading..."));
}

void SPXStaticFrameController::hideProgressView() { SPXActivityHUD::dismiss(); }

// The progress view waits for kProgressDelay, so a load that ends sooner shows none.
// applyOverlayResult() and the next tap cancel the waiting call.
void SPXStaticFrameController::scheduleProgressView() {
    auto weak = std::weak_ptr<SPXStaticFrameController>(std::static_pointer_cast<SPXStaticFrameController>(shared_from_this()));
    RunLoop::main().performAfterDelay(this, kShowProgress, [weak] {
        if (auto tool = weak.lock()) tool->showProgressView();
    }, kProgressDelay);
}

void SPXStaticFrameController::cancelProgressView() { RunLoop::main().cancelPreviousPerformRequests(this, kShowProgress); }

// ---- Choosing a frame ----

SPXStaticFrameController::FramePtr SPXStaticFrameController::getSelectedCategoryFrame(const IndexPath& indexPath) {
    return frameTableView_ ? frameTableView_->getSelectedCategoryFrame(indexPath) : nullptr;
}

void SPXStaticFrameController::tableView_didSelectRowAtIndexPath(SPXFrameTableView& strip, const IndexPath& indexPath) {
    // The progress view still waiting belongs to the previous tap. It is cancelled before the
    // strip decides what the new one means.
    cancelProgressView();
    const auto choice = strip.frameChoiceAtIndexPath(indexPath);
    using Kind = SPXFrameTableView::FrameChoice::Kind;
    switch (choice.kind) {
        case Kind::ConfirmExpiry: confirmExpiredFrameSection(choice.sectionId); break;
        case Kind::Loading:
            hideProgressView();
            showProgressView();  // stays up over a pack without frames yet
            break;
        case Kind::Apply: applyFrame(choice.frame); break;
        case Kind::NoFrame:  // the editor keeps its frame
        case Kind::Nothing: break;
    }
}

// Makes a frame the current one. The Detail flag is set before showFrameManualButton() reads it,
// and the strip's selected name before the panel takes it over. tapFrame() comes after these,
// because it loads whatever the strip has selected.
void SPXStaticFrameController::applyFrame(const FramePtr& frame) {
    if (!frame || !frameTableView_) return;
    isDetailControlEnabled_ = frame->isDetailControlEnabled;
    if (!frameDetailMenuView_ || frameDetailMenuView_->isHidden()) showFrameManualButton();
    isFrameEdited_ = true;
    if (auto edit = editor()) edit->showCoverImageView(true);
    frameTableView_->setSelectedFrameName(frame->name);
    if (frameDetailMenuView_) {
        frameDetailMenuView_->setSelectedFrameNameForManual(frameTableView_->selectedFrameName());
        frameDetailMenuView_->updateFrameManualUI(frame->name);
    }
    tapFrame(std::nullopt);
    // The tracked id joins the section and the name: section 12 and name "a" give "12_a", and a
    // frame without a name gives "12_".
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_frm", "select",
                                                        std::to_string(frame->sectionId) + "_" + frame->name.value_or(""));
}

// Loads a frame's overlay in the background. Without a path it takes the row selected on screen,
// as after a tap. A path is given by the long press, and startedWithPath carries that difference
// to applyOverlayResult().
void SPXStaticFrameController::tapFrame(const std::optional<IndexPath>& indexPath) {
    if (!frameTableView_) return;
    const std::optional<IndexPath> ip = indexPath ? indexPath : frameTableView_->selectedIndexPathOnScreen();
    if (!ip || ip->row() == -1) return;
    auto frame = getSelectedCategoryFrame(*ip);
    const std::int32_t mode = SPXStateManager::sharedInstance()->imageEditMode();
    hideProgressView();
    scheduleProgressView();
    isProgressing_ = true;
    // Drops loads that have not started. One that is already running may still finish, and
    // applyOverlayResult() checks whether a server image is still wanted.
    operationQueue_->cancelAllOperations();
    const Size size = stageFrameSize();
    const std::int64_t row = ip->row();
    const bool startedWithPath = indexPath.has_value();
    auto weakTool = std::weak_ptr<SPXStaticFrameController>(std::static_pointer_cast<SPXStaticFrameController>(shared_from_this()));
    auto weakHelper = std::weak_ptr<SPXImageFrameHelper>(imageFrameHelper_);
    // The block works on copies of the size, the mode and the row, and on its own reference to the
    // frame, so a catalogue rebuilt meanwhile does not matter. The tool and the helper are weak,
    // so a waiting load does not keep them alive.
    operationQueue_->addOperationWithBlock([weakTool, weakHelper, frame, size, mode, row, startedWithPath] {
        auto helper = weakHelper.lock();
        if (!helper) return;
        ImagePtr image = frame ? helper->getFrameOriginalImagesFromCache_ratio_size(*frame, mode, size) : nullptr;
        const bool found = SPXImageFrameHelper::isValidImage(image);
        if (!found) {
            // The cache had no valid image, and with the tool gone there is no point in
            // downloading one. Only the shared progress view is left to remove.
            if (weakTool.expired()) {
                DispatchQueue::main()->async([] { SPXActivityHUD::dismiss(); });
                return;
            }
            image = frame ? helper->getFrameOriginalImagesFromRemote_ratio_size(*frame, mode, size) : nullptr;
        }
        // The result touches views, so it goes back to the main queue. The last argument is true
        // when the image had to be asked for from the server.
        DispatchQueue::main()->async([weakTool, image, frame, row, startedWithPath, found] {
            auto tool = weakTool.lock();
            if (!tool) {
                SPXActivityHUD::dismiss();
                return;
            }
            tool->applyOverlayResult(image, frame, row, startedWithPath, !found);
        });
    });
}

// Ends a load. A cached image is shown straight away, a server image only if it is still wanted,
// and a missing image leaves the stage as it was.
void SPXStaticFrameController::applyOverlayResult(const ImagePtr& image, const FramePtr& frame, std::int64_t row,
                                                  bool startedWithPath, bool fromServer) {
    cancelProgressView();
    if (!fromServer) {
        hideProgressView();
        isProgressing_ = false;
        changeFrameEffect_withFrameName_animated(image, frame ? frame->name : std::nullopt, true);
        return;
    }
    if (image) {
        auto selected = frameTableView_ ? frameTableView_->indexPathForSelectedFrame() : std::nullopt;
        // A server image can arrive late. It is shown if its row is still the selected one, or if
        // it was asked for by a long press whose finger is still down. If row 3 was tapped and row
        // 5 is selected by now, the image of row 3 is not shown.
        const bool current = (selected && selected->row() == row) || (startedWithPath && !isFrameLongPressEnded_);
        if (current) changeFrameEffect_withFrameName_animated(image, frame ? frame->name : std::nullopt, true);
        hideProgressView();
        isProgressing_ = false;
        // A frame fetched from the server: now and then the Detail button's tooltip.
        SPXTooltipManager::setSmartTooltipFrameDetailCount();
        if (SPXTooltipManager::isAvailableSmartTooltipFrameDetail()) {
            // Both a tooltip still waiting and one already on screen are removed first, so that
            // several downloads in a row do not stack tooltips.
            RunLoop::main().cancelPreviousPerformRequests(this, kShowTooltip);
            removeSmartTooltipFrameDetail();
            auto weak = std::weak_ptr<SPXStaticFrameController>(
                std::static_pointer_cast<SPXStaticFrameController>(shared_from_this()));
            RunLoop::main().performAfterDelay(this, kShowTooltip, [weak] {
                if (auto tool = weak.lock()) tool->showSmartTooltipFrameDetail();
            }, 0.3);
        }
        return;
    }
    hideProgressView();
    isProgressing_ = false;
    // An error is shown only when the device is offline. With a connection a failed load ends
    // without a message.
    if (!SPXReachability::sharedSPXReachability()->m_connect())
        if (auto edit = editor()) edit->showNetworkErrorView();
}

// Applies the selected frame's stored Detail values to an image, and leaves the stage alone.
SPXStaticFrameController::ImagePtr SPXStaticFrameController::getFilteredImage(const ImagePtr& image) {
    const auto name = frameTableView_ ? frameTableView_->selectedFrameName() : std::nullopt;
    return SPXFrameStripSteps::imageInLook(frameEffectManager_->effectAtName(name), *frameManualHelper_, image);
}

// Puts an overlay on the stage with the frame's Detail values. Without a name it uses the strip's
// selected frame. With neither, no filtered image is made and the stage is emptied, so methods
// that take the frame off must clear the strip's selection before they call this.
void SPXStaticFrameController::changeFrameEffect_withFrameName_animated(const ImagePtr& image, const std::optional<std::string>& name,
                                                                       bool animated) {
    const std::optional<std::string> n = name ? name : (frameTableView_ ? frameTableView_->selectedFrameName() : std::nullopt);
    ImagePtr filtered;
    float t = 0;
    if (n) {
        const auto v = frameEffectManager_->effectAtName(n);
        filtered = SPXFrameStripSteps::imageInLook(v, *frameManualHelper_, image);
        t = v[SPXFrameEffectManager::kTransparency];
    }
    // The unfiltered image is kept, because resetting the panel and opening it both start from it.
    frameOriginalImage_ = image;
    if (frameDetailMenuView_ && !frameDetailMenuView_->isHidden()) frameDetailMenuView_->addManualHelper(image);
    if (auto context = editContext(); context && context->stageFrameView) {
        context->stageFrameView->setAlpha(SPXFrameEffectManager::alphaForTransparency(t));
        context->stageFrameView->setImage(filtered);
        // The new overlay fades in over the old one.
        if (animated) SPXFrameTableView::addReloadFade(context->stageFrameView->layer(), 0.3);
    }
    if (auto edit = editor()) edit->checkSaveImageChanged();
}

// Puts the selected frame on the stage again for the current image mode, without a fade. A cached
// overlay is set directly, and on a miss tapFrame() fetches it. Nothing happens without a
// selection or when it lies in section 0.
void SPXStaticFrameController::setFrameImage() {
    if (!frameTableView_) return;
    auto edit = editor();
    // The editor's own mode comes first, and the shared state is used only when there is no
    // editor.
    const std::int32_t mode = edit ? edit->getCurrentImageMode() : SPXStateManager::sharedInstance()->imageEditMode();
    auto ip = frameTableView_->indexPathForSelectedFrame();
    if (!ip || ip->section() == 0) return;
    auto frame = getSelectedCategoryFrame(*ip);
    auto image = frame ? imageFrameHelper_->getFrameOriginalImagesFromCache_ratio_size(*frame, mode, stageFrameSize()) : nullptr;
    if (!image) {
        tapFrame(std::nullopt);
        return;
    }
    frameOriginalImage_ = image;
    if (auto context = editContext(); context && context->stageFrameView) {
        context->stageFrameView->setImage(getFilteredImage(image));
        context->stageFrameView->setAlpha(
            SPXFrameEffectManager::alphaForTransparency(frameEffectManager_->effectAtName(frame->name)[SPXFrameEffectManager::kTransparency]));
    }
}

void SPXStaticFrameController::resetFrameImage() {
    imageFrameHelper_->removeAllFrameThumbs();
    setFrameImage();
}

// Takes the frame off without any tracking or scrolling. All four selection fields of the strip
// are cleared before the last call, which would otherwise find the old name there and use it.
void SPXStaticFrameController::resetSelection() {
    if (frameManualButton_) frameManualButton_->setHidden(true);
    if (frameDetailMenuView_) frameDetailMenuView_->setHidden(true);
    isFrameEdited_ = false;
    if (frameTableView_) {
        frameTableView_->setSelectedFrameIndex(-1);
        frameTableView_->setSelectedFrameName(std::nullopt);
        frameTableView_->setSelectedFrameCategory(-1);
        frameTableView_->setSelectedIndexPathOnScreen(std::nullopt);
    }
    if (auto edit = editor()) edit->showCoverImageView(true);
    changeFrameEffect_withFrameName_animated(nullptr, std::nullopt, true);
}

// Returns to the photo without a frame. Only a tap by the user is tracked and scrolls the strip to
// its start. An expired or vanished pack passes false and leaves the strip where it is.
void SPXStaticFrameController::tapFrameOriginalImageButton(bool fromUser) {
    if (fromUser && frameTableView_) {
        TapsyTracker::didClickWithAreaId_action("cmr_frm", "original");
        // The row is deselected while the strip still knows it, since forgetSelection() further
        // down drops the selection.
        if (auto selected = frameTableView_->indexPathForSelectedFrame()) frameTableView_->deselectRowAtIndexPath_animated(*selected, true);
        frameTableView_->setContentOffset_animated({0, 0}, true);
    }
    hideProgressView();
    isProgressing_ = false;
    isDetailControlEnabled_ = false;
    if (frameManualButton_) frameManualButton_->setHidden(true);
    if (frameDetailMenuView_) frameDetailMenuView_->setHidden(true);
    if (frameTableView_) SPXFrameStripSteps::forgetSelection(*frameTableView_);
    isFrameEdited_ = false;
    if (auto edit = editor()) edit->showCoverImageView(true);
    changeFrameEffect_withFrameName_animated(nullptr, std::nullopt, true);
}

void SPXStaticFrameController::confirmExpiredFrameSection(std::int64_t sectionId) {
    SPXFrameStripSteps::confirmExpiredPack(
        sectionId, frameTableView_.get(), [this] { tapFrameOriginalImageButton(false); }, [this] { remakeFrameScrollMenu(); });
}

// Previews a frame for as long as the finger is down, and puts the selected one back when it
// lifts. Pressing the selected frame, or a row in a folded pack, shows the photo without a frame
// instead.
void SPXStaticFrameController::tapFrameThumbLongPress(platform::ui::GestureRecognizer& recognizer) {
    if (!frameTableView_) return;
    auto context = editContext();
    auto stage = context ? context->stageFrameView : nullptr;
    auto cell = std::dynamic_pointer_cast<platform::ui::TableViewCell>(recognizer.view() ? recognizer.view()->shared_from_this() : nullptr);
    const auto selected = frameTableView_->indexPathForSelectedFrame();
    const auto pressed = cell ? frameTableView_->indexPathForCell(cell.get()) : std::nullopt;
    auto edit = editor();
    const std::int32_t mode = edit ? edit->getCurrentImageMode() : 0;
    const auto state = recognizer.state();
    if (state == platform::ui::GestureRecognizerState::Began) {
        isFrameLongPressEnded_ = false;
        // The Detail controls act on the selected frame and not on the previewed one, so they are
        // blocked during the press. The end branch frees them for a cancelled press as well.
        if (frameManualButton_) frameManualButton_->setEnabled(false);
        if (frameDetailMenuView_) frameDetailMenuView_->setUserInteractionEnabled(false);
        // -1 means there is no category to restore at the end of the press.
        frameTableView_->setLongPressFrameCategory(-1);
        if (selected && pressed && *selected == *pressed) {
            if (stage) stage->setImage(nullptr);
            return;
        }
        if (!pressed) return;
        // The selected category is kept before the pressed frame is looked up, and the end branch
        // writes it back.
        frameTableView_->setLongPressFrameCategory(frameTableView_->selectedFrameCategory());
        auto frame = getSelectedCategoryFrame(*pressed);
        if (frameTableView_->isSectionFolded(pressed->section())) {
            frameTableView_->setLongPressFrameCategory(-1);
            if (stage) stage->setImage(nullptr);
            return;
        }
        // A cached preview appears at once. Otherwise tapFrame() gets the pressed path, which lets
        // the download through as long as isFrameLongPressEnded_ is false.
        auto image = frame ? imageFrameHelper_->getFrameOriginalImagesFromCache_ratio_size(*frame, mode, stageFrameSize()) : nullptr;
        if (image) {
            hideProgressView();
            isProgressing_ = false;
            changeFrameEffect_withFrameName_animated(image, frame->name, true);
        } else {
            tapFrame(pressed);
        }
    } else if (state == platform::ui::GestureRecognizerState::Ended || state == platform::ui::GestureRecognizerState::Cancelled) {
        // From here on a preview still downloading no longer passes the check in
        // applyOverlayResult() on the strength of the press.
        isFrameLongPressEnded_ = true;
        if (frameTableView_->longPressFrameCategory() != -1)
            frameTableView_->setSelectedFrameCategory(frameTableView_->longPressFrameCategory());
        // The selection was read at the top of the method and its overlay comes from the cache.
        // With nothing selected, or a selection in section 0, the stage is emptied.
        if (selected && selected->section() != 0) {
            auto frame = getSelectedCategoryFrame(*selected);
            auto image = frame ? imageFrameHelper_->getFrameOriginalImagesFromCache_ratio_size(*frame, mode, stageFrameSize()) : nullptr;
            changeFrameEffect_withFrameName_animated(image, frameTableView_->selectedFrameName(), true);
        } else if (stage) {
            stage->setImage(nullptr);
        }
        if (frameDetailMenuView_) frameDetailMenuView_->setUserInteractionEnabled(true);
        if (frameManualButton_) frameManualButton_->setEnabled(true);
    }
}

void SPXStaticFrameController::tableView_didTapOriginalThumbnailView(SPXFrameTableView&, platform::ui::GestureRecognizer*) {
    tapFrameOriginalImageButton(true);
}

void SPXStaticFrameController::tableView_didSelectCategory_section_sectionId(SPXFrameTableView&, std::int32_t tab, std::int32_t section,
                                                                             std::int64_t sectionId) {
    // A false result ends the tap here. Otherwise tableState_ has been passed to the helper and is
    // what the list opens with.
    if (!SPXFrameStripSteps::takeCategoryTap(tab, section, sectionId, tableState_)) return;
    // The panel is closed without animation, so its closing steps are over before the list covers
    // the editor.
    showFrameManualMenu_animated(false, false);
    if (frameSectionScrollMenuView_) frameSectionScrollMenuView_->setHidden(false);
    presentFrameList(tableState_);
}

void SPXStaticFrameController::openFrameListAtTab(std::int32_t tab, const char* action) {
    const auto state = SPXFrameStripSteps::stateForTabIcon(tab, action);
    showFrameManualMenu_animated(false, false);
    tableState_ = state;
    presentFrameList(tableState_);
}

void SPXStaticFrameController::tableView_didScrollCategory(SPXFrameTableView& strip, std::int32_t position) {
    // Scrolling the strip closes an open panel. The test for a hidden one matters because this
    // runs during scrolling, and each close would otherwise repeat all the closing steps.
    if (frameDetailMenuView_ && !frameDetailMenuView_->isHidden()) showFrameManualMenu_animated(false, false);
    SPXFrameStripSteps::followStripScroll(frameSectionScrollMenuView_.get(), strip, position);
}

void SPXStaticFrameController::tableView_didFinishReloadCheckMark(SPXFrameTableView&, bool) { checkNewMark(); }

void SPXStaticFrameController::tableView_didChangeFrameCategory_withInit(SPXFrameTableView& strip, std::int32_t position, bool init) {
    SPXFrameStripSteps::changeStripCategory(strip, position, init, [this] { remakeFrameScrollMenu(); });
}

// ---- Catalogue ----

void SPXStaticFrameController::requestFrameData() {
    auto weak = std::weak_ptr<SPXStaticFrameController>(std::static_pointer_cast<SPXStaticFrameController>(shared_from_this()));
    // Each reply first checks that both the tool and its editor still exist, so a reply that comes
    // after the editor has closed does nothing.
    auto alive = [weak]() -> std::shared_ptr<SPXStaticFrameController> {
        auto tool = weak.lock();
        if (!tool) return nullptr;
        auto context = tool->editContext();
        return context && context->viewController() ? tool : nullptr;
    };
    SPXClient::sharedClient()->requestFrameOverviewWithSuccess_failure(
        [alive](const std::shared_ptr<SPXCamFrameListV4>& list) {
            auto tool = alive();
            if (!tool) return;
            if (list) {
                SPXPostDecoList::sharedObject()->decoPreloadThreadFrame();
                tool->postFrameTableViewControllerDidChagneData(nullptr);
            } else if (!unchangedOverviewApplied()) {
                SPXPostDecoList::sharedObject()->loadFrameJSONV4();
                if (tool->frameTableView_) {
                    tool->frameTableView_->setTableUpdate(7);
                    tool->frameTableView_->remakeFrameCategoryArray();
                    tool->frameTableView_->reloadData();
                }
                tool->remakeFrameScrollMenu();
                // Set only after the stored catalogue has been applied, so a reply that finds the
                // tool gone does not use up the one chance.
                unchangedOverviewApplied() = true;
            }
        },
        [alive](const std::optional<platform::foundation::Error>&) {
            auto tool = alive();
            if (!tool) return;
            auto context = tool->editContext();
            // The steps below end in resetSelection(), which would take away the frame the user
            // has on the photo. With one there, the failure is ignored.
            if (context && context->stageFrameView && context->stageFrameView->image()) return;
            SPXPostDecoList::sharedObject()->loadFrameJSONV4();
            if (tool->frameTableView_) tool->frameTableView_->reloadCheckMark();
            tool->checkNewMark();
            if (tool->frameTableView_) {
                // The categories are made from the catalogue loaded above, the switcher from the
                // categories and the cells after that. The selection is dropped last, as its old
                // position may no longer fit.
                tool->frameTableView_->setTableUpdate(7);
                tool->frameTableView_->remakeFrameCategoryArray();
            }
            tool->remakeFrameScrollMenu();
            if (tool->frameTableView_) tool->frameTableView_->reloadData();
            tool->resetSelection();
        });
}

// Compares class names, so any controller of the editor's class counts as the editor. Without a
// navigation controller the topmost presented controller is looked at instead.
bool SPXStaticFrameController::isEditorInFront() const {
    auto context = editContext();
    auto owner = context ? context->viewController() : nullptr;
    if (!owner) return false;
    auto navigation = owner->navigationController();
    auto visible = navigation ? navigation->visibleViewController() : owner->topPresentedViewController();
    return visible && visible->className() == owner->className();
}

// Takes over a new catalogue: strip, switcher and selection are all rebuilt. The message has to be
// decided first, because it depends on a selected row and resetSelection() at the end clears that.
void SPXStaticFrameController::postFrameTableViewControllerDidChagneData(SPXPostFrameTableViewController*) {
    if (isEditorInFront() && SPXPostDecoList::sharedObject()->isFrameDataLoaded() && frameTableView_ &&
        frameTableView_->selectedIndexPathOnScreen())
        SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("The Frames list has been updated."), true);
    frameEffectManager_->reset();
    if (frameTableView_) {
        frameTableView_->resetCategoryOffsets(7);
        frameTableView_->setTableUpdate(7);
        frameTableView_->remakeFrameCategoryArray();
        frameTableView_->reloadData();
        frameTableView_->reloadCheckMark();
        // The strip goes to the start of the category the switcher is about to show. On a first
        // launch the catalogue comes after the strip was built with only the shop and an empty
        // SIMPLE, which made SIMPLE the showing category; the first display's scroll to it stopped
        // at the strip's start, the two heads being shorter than the strip. The rebuild above keeps
        // SIMPLE showing and the switcher follows it, so the strip must follow too, or it would sit
        // on the shop and the sponsor frames under a switcher that says SIMPLE.
        frameTableView_->moveToScrollForCategory_animated(frameTableView_->showingFrameCategory(), false);
    }
    remakeFrameScrollMenu();
    resetSelection();
}

void SPXStaticFrameController::SPXReachabilityChanged() {
    if (!SPXReachability::sharedSPXReachability()->m_connect() || requestedOnReachability()) return;
    // Set before the request goes out, so a second notification during the request does not start
    // another. The flag stays set if the request fails.
    requestedOnReachability() = true;
    requestFrameData();
}

void SPXStaticFrameController::downloadCompleteNotification(const platform::foundation::Dictionary& userInfo) {
    if (frameTableView_) frameTableView_->remakeFrameCategoryArrayForDownloadStatus(userInfo);
}

// ---- Change tracking, history, frame list ----

void SPXStaticFrameController::saveChangeManagerStatus(SPXImageEditChangeManager& manager) {
    const auto name = frameTableView_ ? frameTableView_->selectedFrameName() : std::nullopt;
    manager.frameName = name;
    const auto v = frameEffectManager_->effectAtName(name);
    manager.frameHue = v[0];
    manager.frameSaturation = v[1];
    manager.frameTransparency = v[2];
    manager.frameBrightness = v[3];
}

bool SPXStaticFrameController::isImageChanged(const SPXImageEditChangeManager& manager) {
    const auto s = frameTableView_ ? frameTableView_->selectedFrameName() : std::nullopt;
    const auto& m = manager.frameName;
    // The first test catches a frame added or removed. The second compares the names and runs only
    // when both sides have one, which makes reading them valid.
    if (s.has_value() != m.has_value()) return true;
    if (s && *s != *m) return true;
    // Without a frame the current values count as 0. The comparison is exact, so the smallest
    // change of a value counts as a change.
    const auto v = s ? frameEffectManager_->effectAtName(s) : SPXFrameEffectManager::Values{0, 0, 0, 0};
    return v[0] != manager.frameHue || v[1] != manager.frameSaturation || v[2] != manager.frameTransparency ||
           v[3] != manager.frameBrightness;
}

// Adds the current frame to the history and keeps the strip looking still, though the history may
// add rows above the cells in view.
void SPXStaticFrameController::saveHistoryFrame() {
    // The Detail values belong to the frame: kept with Next, they are there in the next edit and
    // in the camera, whether or not the panel was closed with its own button.
    frameEffectManager_->saveFrameEffectValues();
    if (!frameTableView_) {
        remakeFrameScrollMenu();
        return;
    }
    auto& strip = *frameTableView_;
    // The height before the change is needed for the offset below. If the content grows from 1000
    // to 1080, an offset of 200 becomes 280 and the same cells stay in view.
    const platform::graphics::CGFloat before = strip.contentSize().height;
    strip.saveHistoryFrame();
    remakeFrameScrollMenu();
    strip.reloadData();
    const auto onScreen = strip.selectedIndexPathOnScreen();
    // A single entry means the history category may have just appeared and pushed the others down.
    // The path on screen is worked out again from the category and section, with the row
    // unchanged.
    if (onScreen && SPXPostFrameHistory::sharedHistory()->frameHistoryList().size() == 1)
        strip.setSelectedIndexPathOnScreen(
            strip.getIndexPathWithCategory_section_row(strip.selectedFrameCategory(), strip.selectedFrameSection(), onScreen->row()));
    // In category 0 the selection moves to row 0 of its section, whatever row it had before.
    if (onScreen && strip.selectedFrameCategory() == 0)
        strip.setSelectedIndexPathOnScreen(strip.getIndexPathWithCategory_section_row(0, strip.selectedFrameSection(), 0));
    // The history category may have appeared before the cells in view: they keep their place.
    strip.layoutIfNeeded();
    // Read only after layoutIfNeeded(), since the table would otherwise still report the height
    // from before the reload.
    const platform::graphics::CGFloat after = strip.contentSize().height;
    strip.setContentOffset({0, strip.contentOffset().y + after - before});
    if (auto selected = strip.selectedIndexPathOnScreen())
        strip.selectRowAtIndexPath_animated_scrollPosition(selected, false, platform::ui::TableViewScrollPosition::None);
}

// Opens the full frame list over the editor. The panel and the fast scroll are put away first, and
// without an editor controller or a maker for the picker nothing is presented.
void SPXStaticFrameController::presentFrameList(const SPXFrameTableState& state) {
    tableState_ = state;
    if (frameDetailMenuView_ && !frameDetailMenuView_->isHidden()) showFrameManualMenu_animated(false, false);
    if (frameTableView_) frameTableView_->hideFastScroll();
    auto context = editContext();
    auto owner = context ? context->viewController() : nullptr;
    if (!owner || !framePickerMaker_) return;
    auto self = std::static_pointer_cast<SPXStaticFrameController>(shared_from_this());
    // The list opens inside the decoration picker, whose title switches to the stamp list.
    const auto built = framePickerMaker_(std::weak_ptr<SPXPostFrameTableViewControllerDelegate>(self), state);
    // Both parts are needed: the picker is what gets presented, and the frame list inside it takes
    // the image mode and the photo.
    if (!built.picker || !built.frameList) return;
    const auto& frames = built.frameList;
    frames->frameRatio = SPXStateManager::sharedInstance()->imageEditMode();
    frames->stagePhotoView = context->stagePhotoView;
    owner->presentViewController_animated_completion(built.picker, true, nullptr);
}

void SPXStaticFrameController::postFrameTableViewController_didFinishWithFrame_positionInfo(
    SPXPostFrameTableViewController*, const std::shared_ptr<platform::foundation::Object>& object, std::int32_t tab,
    std::int32_t, std::int32_t) {
    // The cast tells the two endings apart. A frame was chosen, while null or another object means
    // the list was closed without a choice. The strip is brought up to date before the list is
    // dismissed.
    auto frame = std::dynamic_pointer_cast<SPXCamFrameV4>(object);
    if (frameTableView_ && frame) takeFrameFromList(frame, tab);
    else if (frameTableView_) takeClosedList();
    auto context = editContext();
    if (auto owner = context ? context->viewController() : nullptr) owner->dismissViewControllerAnimated_completion(true);
}

// Selects on the strip a frame chosen in the list, then treats it like a tap on its row. The
// caller must have checked that the strip exists.
void SPXStaticFrameController::takeFrameFromList(const FramePtr& frame, std::int32_t tab) {
    auto& strip = *frameTableView_;
    auto hub = controlDelegate();
    // The list can be finished while another tool is showing. The editor is moved to the frame
    // segment first, and the strip to the frame's category.
    if (hub && hub->getCurrentControlMode() != SPXEditMenuSegmentFrame) {
        hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentFrame);
        strip.setFirstInitDataLoad(false);
        tableView_didChangeFrameCategory_withInit(strip, tab, true);
    }
    isFrameListUpdated_ = false;
    strip.reloadCheckMark();
    SPXPostFrameHistory::sharedHistory()->addFrame(frame);
    if (auto edit = editor()) edit->setEditMode(5);
    const auto chosen = strip.selectFrameFromList(tab, frame->name);
    // The frame was not found on the strip, so no overlay is loaded. The switcher is still rebuilt
    // to match the strip.
    if (!chosen) {
        platform::foundation::log("frame list: the chosen frame is not on the strip");
        remakeFrameScrollMenu();
        return;
    }
    if (frameSectionScrollMenuView_) frameSectionScrollMenuView_->setDirectSelectButton(strip.showingFrameCategory());
    // The same path as a tap, so an expired pack or one without frames is handled as it is there.
    tableView_didSelectRowAtIndexPath(strip, chosen->indexPath);
    remakeFrameScrollMenu();
    // A pack opened to select the frame folds again, its one row now showing the chosen frame.
    if (chosen->unfolded) strip.foldSection(chosen->indexPath.section());
}

// Brings the strip in line with what was done in the list when no frame was chosen. The selected
// frame is looked up again by name, since packs may have been moved, folded or deleted. The caller
// must have checked that the strip exists.
void SPXStaticFrameController::takeClosedList() {
    auto& strip = *frameTableView_;
    strip.remakeFrameCategoryArray();
    remakeFrameScrollMenu();
    strip.reloadData();
    strip.reloadCheckMark();
    bool moved = false;
    const std::int32_t category = strip.selectedFrameCategory();
    if (category != -1 && strip.selectedIndexPathOnScreen()) {
        const auto onScreen = *strip.selectedIndexPathOnScreen();
        const auto place = strip.getIndexPathWithCategoryIndex_frameName(category, strip.selectedFrameName());
        if (!place) {
            // The selected frame is gone (its pack deleted or expired in the list).
            if (isFrameListUpdated_) SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("The Frames list has been updated."), true);
            // The selection fields are cleared before the overlay is taken off. False is passed
            // because the user tapped nothing, so the strip does not scroll.
            strip.setSelectedFrameCategory(-1);
            strip.setSelectedIndexPathOnScreen(std::nullopt);
            tapFrameOriginalImageButton(false);
        } else if (place->section() != strip.getSectionOfCategoryAtTableSection(onScreen.section()) || place->row() != onScreen.row()) {
            // The found section counts within the category, while the path on screen counts over
            // the whole table. The section and index are stored as found, and the path is
            // converted back for the table.
            strip.setSelectedFrameSection(static_cast<std::int32_t>(place->section()));
            strip.setSelectedFrameIndex(static_cast<std::int32_t>(place->row()));
            strip.setSelectedIndexPathOnScreen(
                strip.getIndexPathWithCategory_section_row(category, static_cast<std::int32_t>(place->section()), place->row()));
            moved = true;
        }
    }
    isFrameListUpdated_ = false;
    if (strip.selectedFrameCategory() == -1 || !strip.selectedIndexPathOnScreen()) {
        // Without a selection there is nothing to scroll to. The fold flags are cleared so they do
        // not act when the list is closed the next time.
        isFoldedFrameSection_ = isUnFoldedFrameSection_ = false;
        return;
    }
    if (isFoldedFrameSection_) {
        isFoldedFrameSection_ = false;
        // A folded pack shows a single row, so row 0 stands for the selected frame whatever its
        // index in the pack.
        const auto row0 = strip.getIndexPathWithCategory_section_row(strip.selectedFrameCategory(), strip.selectedFrameSection(), 0);
        strip.moveToScrollForIndexPath_animated(row0, false);
        strip.selectRowAtIndexPath_animated_scrollPosition(row0, false, platform::ui::TableViewScrollPosition::None);
        return;
    }
    // The strip moves only if the selected pack was opened or the frame changed place. The row is
    // selected in either case, because reloadData() clears the table's own selection.
    if (isUnFoldedFrameSection_ || moved) strip.moveToScrollForIndexPath_animated(strip.selectedIndexPathOnScreen(), false);
    isUnFoldedFrameSection_ = false;
    strip.selectRowAtIndexPath_animated_scrollPosition(strip.selectedIndexPathOnScreen(), false,
                                                       platform::ui::TableViewScrollPosition::None);
}

// Notes a change to a pack made in the open list. The strip itself is rebuilt only in
// takeClosedList(), and isFrameListUpdated_ decides there whether losing the selected frame is
// announced.
void SPXStaticFrameController::changeSectionOrderOfCategory_section(std::int32_t tab, std::int64_t section) {
    if (!frameTableView_) return;
    auto& strip = *frameTableView_;
    // The strip stores the selected category as a position, while the list speaks of tabs. It is
    // converted before comparing, and -1 stays -1 for no selection.
    const std::int32_t selected = strip.selectedFrameCategory() == -1 ? -1 : strip.getFrameTabIndexWithCategoryIndex(strip.selectedFrameCategory());
    if (tab >= 3 && tab <= 6) {
        strip.setTableUpdate(tab);
        strip.resetCategoryOffsets(tab);
    } else if (tab == SPXFrameTabIndexHistory && section == -2 && selected == SPXFrameTabIndexHistory) {
        // This case ends early, so no Detail values are removed from the effect manager for it.
        isFrameListUpdated_ = true;
        strip.resetCategoryOffsets(0);
        return;
    }
    // The flag is set only when the change touches the tab of the selected frame. Changes
    // elsewhere stay without a message.
    if (strip.selectedFrameCategory() != -1 && strip.selectedIndexPathOnScreen() && selected == tab) isFrameListUpdated_ = true;
    strip.resetCategoryOffsets(tab);
    frameEffectManager_->removeSection_section(tab, section);
}

// Notes that a pack was folded or opened in the list. Only the pack holding the selected frame
// matters, in the category the strip is showing and never in the shop. The flags set here tell
// takeClosedList() where to scroll.
void SPXStaticFrameController::postFrameTableViewController_didFold_section_ofCategory(SPXPostFrameTableViewController*, bool fold,
                                                                                        std::int64_t section, std::int32_t tab) {
    if (!frameTableView_) return;
    auto& strip = *frameTableView_;
    if (tab == SPXFrameTabIndexShop || tab != strip.getFrameTabIndexWithCategoryIndex(strip.showingFrameCategory())) return;
    if (const auto found = strip.packStateInShowingCategory(tab, section);
        found && found->sectionInCategory == strip.selectedFrameSection()) {
        if (fold) {
            // The frame's row is stored with the pack before it folds, because the folded pack has
            // one row and the position would otherwise be lost.
            found->state->selectedRow = strip.selectedFrameIndex();
            isFoldedFrameSection_ = true;
        } else {
            isUnFoldedFrameSection_ = true;
        }
    }
}
