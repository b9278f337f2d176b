/*
 * Runs the stamp tool of the photo editor, from its bottom menu to the Detail button, the drag to
 * the trash and two usage hints. Selection and drag events from the canvas go through the shared
 * sticker steps first, and then the button, the trash and the menu are brought into line with the
 * layer. setupView() has to run before the menu or the Detail button exists, so the other methods
 * test both pointers. Catalogue checks run on a global queue and report to the hub on the main
 * queue, while blocks that outlive a call hold weak references.
 */
#include "decorations/SPXStaticStampController.h"

#include <cmath>

#include "catalogue/SPXCamStampModels.h"
#include "decorations/SPXLayerZPositionHelper.h"
#include "decorations/SPXSkinManager+Decorations.h"
#include "decorations/brush/SPXPostBrushList.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStickerLayer.h"
#include "editkit/SPXStickerLayerHistory.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/NSTimerSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXSmartTooltip.h"

namespace A = SPXStickerLayerAttributes;
using namespace platform::ui;
using platform::graphics::Point;
using platform::graphics::Rect;

// ---- Tool ----

SPXStaticStampController::SPXStaticStampController(const std::shared_ptr<SPXImageEditContext>& context,
                                                   const std::shared_ptr<SPXStaticCommonControlDelegate>& hub)
    : SPXStaticControllerProtocol(context, hub) {}

std::shared_ptr<SPXStaticStampController> SPXStaticStampController::create(
    const std::shared_ptr<SPXImageEditContext>& context, const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) {
    // Construction takes two steps because shared_from_this() works only once a shared_ptr owns
    // the object. stickerControllerSelf() depends on it, so initStickerController() must not move
    // into the constructor; a tool made without create() lacks that setup.
    auto tool = std::make_shared<SPXStaticStampController>(context, hub);
    tool->initStickerController();
    return tool;
}

std::shared_ptr<SPXStaticStickerController> SPXStaticStampController::stickerControllerSelf() {
    // The sticker base and the protocol base are siblings, so the pointer is first cast down to
    // this class and then converts up to the sticker base on return. The result shares ownership
    // with the tool's other pointers.
    return std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
}

SPXStaticStampController::~SPXStaticStampController() {
    menu_.reset();
    // A hint window may still be open when the tool goes away. Its block holds only a weak pointer
    // and would do nothing, but invalidating the timer keeps it from staying scheduled for a dead
    // tool.
    if (longpressTimer_) longpressTimer_->invalidate();
    longpressTimer_.reset();
}

void SPXStaticStampController::setupView(const std::shared_ptr<View>& parent) {
    auto self = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The menu is built even without a parent view; it is then simply not attached. It exists
    // before the shared setup and setupDetail() run, and it starts hidden behind the container's
    // other subviews until the hub shows it.
    menu_ = SPXStaticStampMenuView::create(Rect(0, 0, width, 107), editContext());
    menu_->setHidden(true);
    menu_->setDelegate(std::static_pointer_cast<SPXStaticStampMenuViewDelegate>(self));
    // The hub only shows and hides the menu; it lives in the hub's container from the start.
    if (parent) {
        parent->addSubview(menu_);
        parent->sendSubviewToBack(menu_);
    }
    SPXStaticStickerController::setupView(parent);
    setupDetail();
}

// ---- Detail button and colour panel ----

namespace {
constexpr std::int64_t kDetailLabelTag = 69;
constexpr std::int64_t kDetailIconTag = 79;
}  // namespace

// Builds the Detail button in the view controller's view, not in the menu, so it can float over
// the canvas. Without a view controller or a canvas no button is made and manualButton_ stays
// null, a state the other methods have to accept.
void SPXStaticStampController::setupDetail() {
    auto context = editContext();
    auto screen = context ? context->viewController() : nullptr;
    auto c = canvas();
    if (!screen || !c) return;
    auto self = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float H = platform::ui::Screen::mainScreen()->bounds().size.height;

    const std::string text = SPXLocalizedString("Detail");
    auto font = platform::graphics::Font::boldSystemFontOfSize(12);
    const float t = static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(text, font).width);
    manualButton_ = Button::buttonWithType(ButtonType::Custom);
    // The terms are chosen so that the right edge lands 7 points from the screen edge whatever the
    // text width t is. With W = 375, H = 667 and t = 40 the frame is x = 285, y = 468, width 83,
    // height 32, so the right edge is 285 + 83 = 368 = 375 - 7. The label starts at 36, after the
    // icon, which leaves 7 points behind the text.
    manualButton_->setFrame(Rect(W - 7 - 37 - t - 6, H - 160 - 7 - 32, t + 43, 32));
    manualButton_->setShowsTouchWhenHighlighted(true);
    manualButton_->setHidden(true);
    // The tool owns the button and the button owns this handler, so a strong pointer in the
    // capture would form a cycle and neither would be freed.
    std::weak_ptr<SPXStaticStampController> weak = self;
    manualButton_->addTarget_action_forControlEvents(
        weak, "tapManualButton",
        [weak](Control&, Event*) {
            if (auto tool = weak.lock()) tool->tapManualButton();
        },
        kControlEventTouchUpInside);
    // A long press or a pan that starts on the button acts on the selected layer.
    c->addLongPressAndPanGestureToButton(manualButton_);
    SPXSkinManager::setEditStampButtonDetail(manualButton_);
    screen->view()->addSubview(manualButton_);
    auto label = std::make_shared<Label>(Rect(36, 0, t, 32));
    // The tags are the only handle on the label and the icon after setup: updateDetailButtonLook()
    // and updateMenuText() look them up with viewWithTag() instead of keeping fields.
    label->setTag(kDetailLabelTag);
    label->setText(text);
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setFont(font);
    SPXSkinManager::setEditStampButtonDetailLabel(label);
    manualButton_->addSubview(label);
    auto icon = std::make_shared<ImageView>(Rect(2, 0, 32, 32));
    icon->setTag(kDetailIconTag);
    SPXSkinManager::setEditStampButtonDetailIcon(icon);
    manualButton_->addSubview(icon);
}

void SPXStaticStampController::updateDetailButtonLook(const LayerPtr& layer) {
    if (!manualButton_ || !layer) return;
    // One changed setting is enough for the selected look: a layer with opacity 0.5 and everything
    // else neutral counts as adjusted. The comparisons are exact, so a reset has to write
    // precisely 0 for hue, saturation and brightness and 1 for opacity, or the button stays
    // highlighted.
    const bool adjusted = A::boolValue(*layer, A::kFlip) || A::floatValue(*layer, A::kHue) != 0 ||
                          A::floatValue(*layer, A::kSaturation) != 0 || A::floatValue(*layer, A::kBrightness) != 0 ||
                          layer->opacity() != 1;
    auto label = manualButton_->viewWithTag(kDetailLabelTag);
    auto icon = std::dynamic_pointer_cast<ImageView>(manualButton_->viewWithTag(kDetailIconTag));
    if (adjusted) {
        SPXSkinManager::setEditStampButtonDetailLabelSelected(label);
        SPXSkinManager::setEditStampButtonDetailIconSelected(icon);
    } else {
        SPXSkinManager::setEditStampButtonDetailLabel(label);
        SPXSkinManager::setEditStampButtonDetailIcon(icon);
    }
    manualButton_->setSelected(adjusted);
}

void SPXStaticStampController::tapManualButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "detailbutton");
    // Whoever found the button needs no hint about it any more.
    SPXTooltipManager::setDisableSmartTooltipStampDetail();
    auto panel = stickerDetailMenuView();
    if (!panel) return;
    // The panel's own visibility is the toggle state: a hidden panel means this tap opens it. The
    // button hides while the panel is open, and updateDetailMenuForClosing() or
    // updateDetailMenuForSaving() brings it back.
    const bool open = panel->isHidden();
    if (open && manualButton_) manualButton_->setHidden(true);
    showStickerManualView_animated(open, true);
}

void SPXStaticStampController::stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas* canvas,
                                                                              const LayerPtr& layer) {
    SPXStaticStickerController::stickerCanvas_didFinishComeBackAdjustmentLayer(canvas, layer);
    // The button follows the layer the canvas has selected now, which need not be the one passed
    // in. With nothing selected the button is left as it is.
    auto c = this->canvas();
    if (c && c->selectingLayer()) {
        updateDetailButtonLook(c->selectingLayer());
        if (manualButton_) manualButton_->setHidden(A::boolValue(*c->selectingLayer(), A::kDetailControlDisabled));
    }
}

// While the panel is open only the panel acts on the layer: the menu's buttons and the trash rest.
void SPXStaticStampController::updateDetailMenuForOpening() {
    if (menu_) {
        // The braced list needs a single element type, and undoButton() returns a different
        // pointer type from the other three, hence the cast to Button.
        for (const auto& button : {menu_->stickerButton(), menu_->photoButton(), menu_->drawButton(),
                                   std::static_pointer_cast<Button>(menu_->undoButton())})
            button->setEnabled(false);
    }
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
}

// Reverses what updateDetailMenuForOpening() switched off, for both ways out of the panel. Undo is
// the exception: it comes back only if the history allows it, so a count of 1 leaves it disabled
// and a count of 2 enables it, while a null manager keeps it off.
void SPXStaticStampController::enableMenuAfterDetail() {
    if (menu_) {
        for (const auto& button : {menu_->stickerButton(), menu_->photoButton(), menu_->drawButton()})
            button->setEnabled(true);
        auto m = manager();
        // More than the first, empty snapshot: there is something to undo.
        menu_->undoButton()->setEnabled(m && m->layerHistoryCount() > 1);
    }
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, true);
}

void SPXStaticStampController::updateDetailMenuForClosing() {
    SPXStaticStickerController::updateDetailMenuForClosing();
    if (manualButton_) manualButton_->setHidden(false);
    enableMenuAfterDetail();
}

// The look is read from the layer again, so adjustments confirmed in the panel show on the button
// at once. With no selected layer the button keeps its state, but the shared saving steps and the
// menu's release still run.
void SPXStaticStampController::updateDetailMenuForSaving() {
    auto c = canvas();
    if (c && c->selectingLayer() && manualButton_) {
        manualButton_->setHidden(false);
        updateDetailButtonLook(c->selectingLayer());
    }
    SPXStaticStickerController::updateDetailMenuForSaving();
    enableMenuAfterDetail();
}

void SPXStaticStampController::handleEditMenuChanged() {
    SPXStaticStickerController::handleEditMenuChanged();
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "stampbutton");
    // Trashed layers fly towards the menu's trash button, a little above its centre.
    if (auto c = canvas(); c && menu_ && menu_->trashButton()) {
        const Rect trash = menu_->trashButton()->frame();
        const Point centre(trash.origin.x + trash.size.width / 2, trash.origin.y + trash.size.height / 2);
        // The frame's centre is in menu coordinates while the canvas wants its own, so the point
        // is converted first and the 10 points come off afterwards, in canvas units. A trash frame
        // at (320, 20) sized 40 by 44 has its centre at (340, 42) before the conversion.
        Point point = c->convertPoint_fromView(centre, menu_.get());
        point.y -= 10;
        c->setTrashPoint(point);
    }
    // The hub holds the state of the mark, so it is read again each time the menu changes and the
    // menu's animation is started or stopped to match.
    if (auto hub = controlDelegate()) updateUIForNewMark(!hub->isNewMarkHidden(SPXEditMenuSegmentStamp));
    // The Detail button keeps to the right edge, the z-order buttons to the left.
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    if (manualButton_) {
        Rect f = manualButton_->frame();
        // Gives the same right edge as setupDetail(), this time from the button's current width:
        // with a screen width of 375 and a button width of 83, x is 375 - 7 - 83 = 285.
        f.origin.x = W - 7 - f.size.width;
        manualButton_->setFrame(f);
    }
    if (auto zView = layerZPositionHelper() ? layerZPositionHelper()->layerZPositionButtonView() : nullptr) {
        Rect f = zView->frame();
        f.origin.x = 2;
        zView->setFrame(f);
    }
}

void SPXStaticStampController::updateMenuText() {
    if (manualButton_) {
        const std::string text = SPXLocalizedString("Detail");
        const float t = static_cast<float>(
            NSStringSPXAdditions::compatibleSizeWithFont(text, platform::graphics::Font::boldSystemFontOfSize(12)).width);
        const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
        Rect f = manualButton_->frame();
        // A new language changes the text width, so the origin and the width change together and
        // the right edge stays put. On a 375 point screen, going from t = 40 to t = 60 moves x
        // from 285 to 265 and widens the button from 83 to 103; both end at 368. The label keeps
        // its left edge and only takes the new width.
        f.origin.x = W - 7 - 37 - t - 6;
        f.size.width = t + 43;
        manualButton_->setFrame(f);
        if (auto label = std::dynamic_pointer_cast<Label>(manualButton_->viewWithTag(kDetailLabelTag))) {
            Rect l = label->frame();
            l.size.width = t;
            label->setFrame(l);
            label->setText(text);
        }
    }
    if (menu_) menu_->updateMenuText();
    if (auto panel = stickerDetailMenuView()) panel->updateMenuText();
}

void SPXStaticStampController::handleEditMenuPreprocessing() {
    SPXStaticStickerController::handleEditMenuPreprocessing();
    // Nothing may offer details while the menus are switching. The button returns when a layer is
    // selected that allows detail control, or when the panel or a drag ends.
    if (manualButton_) manualButton_->setHidden(true);
}

// Puts undo and trash in their state for an empty canvas. The history and the layers themselves
// are not touched here.
void SPXStaticStampController::resetController() {
    if (!menu_) return;
    menu_->undoButton()->setEnabled(false);
    menu_->trashButton()->setEnabled(false);
}

void SPXStaticStampController::presentStampList(const SPXStampTableState& state) {
    // The picker opens over a closed detail panel, with the layer back in its place.
    if (auto panel = stickerDetailMenuView(); panel && !panel->isHidden()) showStickerManualView_animated(false, false);
    if (!menu_) return;
    // The state has to be in the menu before the tap is simulated, since the tap is what opens the
    // list. From there on the path is the same as in handleStickerButton().
    menu_->setTableState(state);
    menu_->stickerMenuViewDidTapSticker(nullptr);
}

void SPXStaticStampController::handleStickerButton() {
    if (menu_) menu_->stickerMenuViewDidTapSticker(nullptr);
}

void SPXStaticStampController::handleDrawButton() {
    auto context = editContext();
    if (!context) return;
    auto screen = SPXPostBrushStampViewController::create(context);
    screen->setDelegate(std::static_pointer_cast<SPXPostBrushStampViewControllerDelegate>(
        std::static_pointer_cast<SPXStaticStampController>(shared_from_this())));
    if (auto c = canvas()) c->deselectLayer();
    auto editor = context->editViewDelegate();
    // Only the thumbnail is fetched before the screen is presented, so the stamp maker opens
    // without waiting for the full image.
    if (editor) screen->setBgThumbnailImage(editor->getDisplayImage(true));
    if (auto controller = context->viewController()) controller->presentViewController_animated_completion(screen, true);
    // The full photo for the photo background is made off the main queue.
    std::weak_ptr<SPXPostBrushStampViewController> weakScreen = screen;
    std::weak_ptr<SPXImageEditViewDelegate> weakEditor = editor;
    platform::dispatch::DispatchQueue::global()->async([weakScreen, weakEditor] {
        // Both objects are locked before the full image is made, so the work is skipped if the
        // editor or the stamp maker has gone by then. Once locked, they stay alive until the image
        // has been handed over.
        auto e = weakEditor.lock();
        auto s = weakScreen.lock();
        if (e && s) s->setBackgroundImage(e->getDisplayImage(false));
    });
}

void SPXStaticStampController::postBrushStampViewControllerDidFinish(SPXPostBrushStampViewController&) {
    // The hub is captured weakly and the tool not at all, so the catalogue lookup can outlast
    // both. The lookup runs on the global queue, and the answer returns to the main queue because
    // the hub changes its menu there.
    std::weak_ptr<SPXStaticCommonControlDelegate> weakHub = controlDelegate();
    platform::dispatch::DispatchQueue::global()->async([weakHub] {
        const bool updated = SPXPostBrushList::hasUpdatedBrush();
        platform::dispatch::DispatchQueue::main()->async([weakHub, updated] {
            if (auto hub = weakHub.lock()) hub->setNewMark_isShow(SPXEditMenuSegmentBrush, updated);
        });
    });
}

void SPXStaticStampController::handleDidUpdateNewMark() { checkNewMark(); }

std::function<std::int32_t()> SPXStaticStampController::stampNewMarkCheck() const {
    // The returned function captures nothing, so it can run on another queue without keeping the
    // tool alive or reading its fields. An override should keep to the same rule.
    return [] { return static_cast<std::int32_t>(SPXCamStampListV2::hasUpdatedStamp()); };
}

void SPXStaticStampController::checkNewMark() {
    std::weak_ptr<SPXStaticCommonControlDelegate> weakHub = controlDelegate();
    // stampNewMarkCheck() is called here, on the caller's thread, and only the function it returns
    // travels to the global queue. The virtual call therefore happens while the tool surely
    // exists. Any answer other than 0 shows the mark, so 1 and 2 have the same effect.
    platform::dispatch::DispatchQueue::global()->async([weakHub, check = stampNewMarkCheck()] {
        const std::int32_t answer = check();
        platform::dispatch::DispatchQueue::main()->async([weakHub, answer] {
            if (auto hub = weakHub.lock()) hub->setNewMark_isShow(SPXEditMenuSegmentStamp, answer != 0);
        });
    });
}

void SPXStaticStampController::requestStampData() {
    auto client = SPXClient::sharedClient();
    if (!client) return;
    std::weak_ptr<SPXStaticStampController> weak = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    client->requestStampOverviewWithSuccess_failure(
        [weak](const std::shared_ptr<SPXCamStampListV2>&) {
            auto self = weak.lock();
            if (!self) return;
            auto context = self->editContext();
            // Only the mark check depends on the editor's screen. The store request below goes out
            // even if the screen has closed, as long as the tool itself is alive.
            if (context && context->viewController()) self->checkNewMark();
            self->requestStoreData();
        },
        [weak](const platform::foundation::Error&) {
            if (auto self = weak.lock()) self->requestStoreData();
        });
}

void SPXStaticStampController::requestStoreData() {
    if (auto client = SPXClient::sharedClient()) client->getStoreOverviewWithDelegate(weak_from_this());
}

void SPXStaticStampController::client_didGetStoreOverview_error(SPXClient&, const std::shared_ptr<SPXCamStoreList>& list,
                                                                const std::optional<platform::foundation::Error>& error) {
    auto context = editContext();
    // An answer that arrives after the editor has closed, without a list or with an error leaves
    // the mark as it was. The list's contents are not read here; its arrival only triggers a fresh
    // check.
    if (!context || !context->viewController() || !list || error) return;
    checkNewMark();
}

void SPXStaticStampController::updateUIForNewMark(bool show) {
    if (menu_) menu_->animateButtonForNewMark(show);
}

void SPXStaticStampController::staticStampMenuView_willSaveImageShapeCropFrameAtIndex_width(SPXStaticStampMenuView*,
                                                                                         std::int32_t index,
                                                                                         float width) {
    shapeCropFrameIndex_ = index;
    shapeCropFrameWidth_ = width;
}

void SPXStaticStampController::checkCurrentMenu() {
    auto hub = controlDelegate();
    // Does nothing when the hub already shows the stamp segment. Otherwise the z-order buttons are
    // hidden before the hub is moved to this tool's menu entry.
    if (!hub || hub->getCurrentControlMode() == SPXEditMenuSegmentStamp) return;
    showZButtons(false);
    hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
}

void SPXStaticStampController::handleUndoButton() {
    SPXStaticStickerController::handleUndoButton();
    // Counts towards the long-press hint only while the window opened by a new, crowded stamp
    // lasts; at other times an undo has no effect on the hint.
    countSmartTooltipLongpress(0.18);
}

void SPXStaticStampController::handleTrashButton() {
    // The menu has already trashed the selected layer (and selected the next one): trashing here
    // again took a second stamp with every tap.
    countSmartTooltipLongpress(0.3);
}

// ---- Canvas delegate ----

void SPXStaticStampController::stickerCanvas_didDeselectLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
    SPXStaticStickerController::stickerCanvas_didDeselectLayer(canvas, layer);
    if (manualButton_) manualButton_->setHidden(true);
}

void SPXStaticStampController::stickerCanvas_didSelectLayer_type(SPXStickerCanvas* canvas, const LayerPtr& layer,
                                                                 int kind) {
    SPXStaticStickerController::stickerCanvas_didSelectLayer_type(canvas, layer, kind);
    // Other kinds of selection get the shared steps only and leave the Detail button alone. For
    // kind 0 the button is also raised, because views added to the same parent since setup would
    // otherwise cover it.
    if (kind != 0 || !layer || !manualButton_) return;
    manualButton_->setHidden(A::boolValue(*layer, A::kDetailControlDisabled));
    updateDetailButtonLook(layer);
    if (auto parent = manualButton_->superview()) parent->bringSubviewToFront(manualButton_);
}

void SPXStaticStampController::stickerCanvas_didCreateNewLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
    // Every new layer, stamp or not, ends the previous hint window before anything else. It is
    // opened again below only if this layer is a stamp and the conditions hold.
    longpressCondition_ = false;
    SPXStaticStickerController::stickerCanvas_didCreateNewLayer(canvas, layer);
    auto c = this->canvas();
    if (!c || !layer) return;
    if (A::type(*layer) != A::kTypeStamp) return;
    // A stamp dropped into a crowd opens a short window in which undo or trashing counts towards
    // the long-press hint.
    if (SPXTooltipManager::isEnableSmartTooltipStampLongpress() && c->isSmartTooltipLongpressCondition()) {
        longpressCondition_ = true;
        // A timer from an earlier window must not survive into the new one. If one stamp lands at
        // 0 s and the next at 1.0 s, the old timer would fire at 1.8 s and end the second window
        // after 0.8 s instead of 1.8 s.
        if (longpressTimer_) longpressTimer_->invalidate();
        longpressTimer_.reset();
        std::weak_ptr<SPXStaticStampController> weak = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
        longpressTimer_ = NSTimerSPXAdditions::scheduledTimerWithTimeInterval_block_repeats(
            1.8,
            [weak] {
                if (auto self = weak.lock()) self->smartTooltipLongpressCheck();
            },
            false);
    }
    // The stamp is counted before the availability check, so the one just created is included when
    // the manager decides whether the hint is due.
    SPXTooltipManager::setSmartTooltipStampDetailCount();
    if (SPXTooltipManager::isAvailableSmartTooltipStampDetail()) {
        auto& loop = platform::dispatch::RunLoop::main();
        // Drops a hint that is still pending and then one already on screen, so stamps placed in
        // quick succession lead to one hint, not a stack. The target and the name form the key, so
        // this name must match the one passed to performAfterDelay() below.
        loop.cancelPreviousPerformRequests(delayedPerformTarget(), "showSmartTooltipStampDetail");
        removeSmartTooltipStampDetail();
        std::weak_ptr<SPXStaticStampController> weak = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
        // Kept at 0.018 s: the hint appears almost with the stamp.
        loop.performAfterDelay(
            delayedPerformTarget(), "showSmartTooltipStampDetail",
            [weak] {
                if (auto self = weak.lock()) self->showSmartTooltipStampDetail();
            },
            0.018);
    }
}

void SPXStaticStampController::stickerCanvas_didBeginHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
    SPXStaticStickerController::stickerCanvas_didBeginHandlingLayer(canvas, layer);
    bringDetailButtonToFront();
}

void SPXStaticStampController::stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
    SPXStaticStickerController::stickerCanvas_didMoveHandlingLayer(canvas, layer);
    auto c = this->canvas();
    auto view = editorView();
    if (c && view && layer && menu_) {
        // The trash opens for a layer dragged down over the menus, never while zoomed in.
        const Point at = c->convertPoint_toView(layer->position(), view.get());
        const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
        menu_->setTrashOpen(at.y > height - 62 - 98 && isZoomScaleOfCanvasScrollViewMinimum());
    }
    bringDetailButtonToFront();
    showEditButtons(false);
}

void SPXStaticStampController::stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas* canvas,
                                                                                const LayerPtr& layer, bool changed) {
    SPXStaticStickerController::stickerCanvas_didEndHandlingLayer_stickerChanged(canvas, layer, changed);
    if (menu_) menu_->setEnabled(true);
    auto c = this->canvas();
    // The trash state left by the last move decides what the release means. Just one branch runs:
    // a trashed layer must not also go through finishHandlingLayer(), which is for a layer that
    // stays on the canvas.
    if (menu_ && menu_->isTrashOpen() && c) {
        TapsyTracker::didClickWithAreaId_action("cmr_stp", "movetrash");
        // The canvas reports the trashing, which pushes the undo step and closes the trash.
        c->trashLayerWithNextSelection(false);
        countSmartTooltipLongpress(0.3);
    } else {
        finishHandlingLayer(layer, changed);
    }
    bringDetailButtonToFront();
    // Runs after the trashing, so it sees the selection as it is now. If no layer is selected any
    // more, only the editor's common icons come back.
    showEditButtons(true);
}

void SPXStaticStampController::stickerCanvas_didEndLongpressHandlingLayer(SPXStickerCanvas*,
                                                                         const LayerPtr& layer) {
    // A user who has long-pressed a stamp knows the gesture, so its hint is switched off. Layers
    // of other types do not count as proof.
    if (layer && A::type(*layer) == A::kTypeStamp) SPXTooltipManager::setDisableSmartTooltipStampLongpress();
}

// ---- Smart tooltips ----

void SPXStaticStampController::countSmartTooltipLongpress(double delay) {
    if (!longpressCondition_) return;
    // Counting comes before the availability check, so the current undo or trashing can be the one
    // that makes the hint due. Each further action inside the window cancels a pending hint and
    // schedules it anew, with the delay restarting from that action.
    SPXTooltipManager::setSmartTooltipStampLongpressCount();
    if (!SPXTooltipManager::isAvailableSmartTooltipStampLongpress()) return;
    auto& loop = platform::dispatch::RunLoop::main();
    loop.cancelPreviousPerformRequests(delayedPerformTarget(), "showSmartTooltipStampLongpress");
    removeSmartTooltipStampLongpress();
    std::weak_ptr<SPXStaticStampController> weak = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    loop.performAfterDelay(
        delayedPerformTarget(), "showSmartTooltipStampLongpress",
        [weak] {
            if (auto self = weak.lock()) self->showSmartTooltipStampLongpress();
        },
        delay);
}

void SPXStaticStampController::smartTooltipLongpressCheck() {
    // Normally reached from the timer itself. Dropping the pointer along with the flag leaves no
    // spent timer for the next stamp or the destructor to deal with.
    if (longpressTimer_) longpressTimer_->invalidate();
    longpressTimer_.reset();
    longpressCondition_ = false;
}

void SPXStaticStampController::showSmartTooltipStampDetail() {
    auto view = editorView();
    if (!view) return;
    auto tooltip = std::make_shared<SPXSmartTooltip>();
    tooltip->initWithTooltipType_withDeviceOrientation(SPXSmartTooltipTypeStampDetail, 1);
    if (manualButton_) {
        const Rect f = manualButton_->frame();
        // Aims the arrow at the middle of the button: with x = 285 and width 83 it points at
        // 326.5. Without a button the arrow keeps its default place.
        tooltip->moveArrow(Point(f.origin.x + f.size.width / 2, 0));
    }
    // No pointer to the tooltip is kept; removeFirstSmartTooltip() finds it again by type among
    // the editor view's subviews.
    tooltip->show(view);
}

void SPXStaticStampController::showSmartTooltipStampLongpress() {
    auto view = editorView();
    if (!view) return;
    auto tooltip = std::make_shared<SPXSmartTooltip>();
    tooltip->initWithTooltipType_withDeviceOrientation(SPXSmartTooltipTypeStampLongpress, 1);
    tooltip->show(view);
}

void SPXStaticStampController::removeSmartTooltipStampDetail() { removeFirstSmartTooltip(); }

void SPXStaticStampController::removeSmartTooltipStampLongpress() { removeFirstSmartTooltip(); }

void SPXStaticStampController::removeFirstSmartTooltip() {
    SPXCommonTooltip::sharedObject()->dismissTooltip();
    auto view = editorView();
    if (!view) return;
    // Stops at the first match, so the loop does not go on over a list that the removal may have
    // changed. The shared common tooltip is dismissed before this, even when there is no editor
    // view.
    for (const auto& sub : view->subviews()) {
        if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(sub)) {
            tooltip->removeSmartTooltip();
            return;
        }
    }
}

void SPXStaticStampController::bringDetailButtonToFront() {
    if (!manualButton_) return;
    if (auto parent = manualButton_->superview()) parent->bringSubviewToFront(manualButton_);
}

// The Detail and z-order buttons step aside while a layer is dragged. A stamp whose colours may not
// be adjusted keeps its Detail button hidden when the drag ends.
void SPXStaticStampController::showEditButtons(bool show) {
    auto c = canvas();
    if (auto layer = c ? c->selectingLayer() : nullptr) {
        if (manualButton_) {
            const bool detail = A::type(*layer) == A::kTypeStamp && !A::boolValue(*layer, A::kDetailControlDisabled);
            // Both conditions must hold for the button to show: a stamp with detail control hides
            // it for show = false and reveals it for show = true, while a layer of another type
            // keeps it hidden in both cases. With no selected layer neither button is touched.
            manualButton_->setHidden(!(show && detail));
        }
        auto zHelper = layerZPositionHelper();
        if (zHelper && zHelper->layerZPositionButtonView()) zHelper->layerZPositionButtonView()->setHidden(!show);
    }
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->displayCommonIcon(show);
}

void SPXStaticStampController::stickerCanvas_willBeginCreateStampAnimation(SPXStickerCanvas*, const LayerPtr&) {
    // The menu stays off while a new stamp animates into place, so no menu action can hit a
    // half-created layer. stickerCanvas_didFinishCreateStampAnimation() turns it on again, and so
    // does the end of a drag.
    if (menu_) menu_->setEnabled(false);
}

void SPXStaticStampController::stickerCanvas_didFinishCreateStampAnimation(SPXStickerCanvas*, const LayerPtr&) {
    if (menu_) menu_->setEnabled(true);
}
