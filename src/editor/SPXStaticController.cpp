/*
 * Runs the editor's bottom menu and owns the tools behind it: stage, filter and frame for a photo
 * or board, the collage tool for a collage, and stamp, brush and text for both. The hub is created
 * and given its tools first, then setupMenuView builds the bar and lets the tools add their views.
 * A tap on a segment closes the tool being left, swaps the submenu and then tells the new tool,
 * with currentSegment_ and currentView_ as the shared record of what is open. The remaining
 * methods pass requests on to the tools that exist in the current mode, which is why tool pointers
 * are checked for null throughout.
 */
#include "editor/SPXStaticController.h"

#include <algorithm>

#include "collage/SPXCollageController.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStaticStampMenuView.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/brush/SPXStaticBrushController.h"
#include "decorations/text/SPXStaticTextController.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXSkinManager+EditorTools.h"
#include "editkit/SPXStickerLayerHistory.h"
#include "editor/SPXStaticStageController.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXStaticFXMenuView.h"
#include "filters/SPXStaticFilterController.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXPostFrameCell.h"
#include "frames/SPXStaticFrameController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXSegmentedControl.h"
#include "ui/SPXSmartTooltip.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

// Sizes are taken from the portrait bounds, so the menu's arithmetic gives the same widths however
// the device is held.
Size portraitScreen() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size; }

}  // namespace

// ---- Creation ----

std::shared_ptr<SPXStaticController> SPXStaticController::create(const std::shared_ptr<SPXImageEditContext>& context,
                                                                  std::int32_t editMode) {
    // Construction takes two steps because init calls shared_from_this(), which works only once a
    // shared_ptr owns the object. Calling init from the constructor would fail, so build a hub
    // through create() and not with the constructor alone.
    auto hub = std::make_shared<SPXStaticController>(editMode);
    hub->init(context);
    return hub;
}

SPXStaticController::SPXStaticController(std::int32_t editMode) : editMode_(editMode) {}

// Hands the hub itself to the new tool, so it needs a hub already owned by a shared_ptr; the same
// holds for newStampController.
std::shared_ptr<SPXStaticFilterController> SPXStaticController::newFilterController(
    const std::shared_ptr<SPXImageEditContext>& context) {
    return SPXStaticFilterController::create(context, std::static_pointer_cast<SPXStaticController>(shared_from_this()));
}

std::shared_ptr<SPXStaticStampController> SPXStaticController::newStampController(
    const std::shared_ptr<SPXImageEditContext>& context) {
    return SPXStaticStampController::create(context, std::static_pointer_cast<SPXStaticController>(shared_from_this()));
}

SPXStaticController::~SPXStaticController() {
    // Pending requests go first, while the tools are still alive, because their addresses are the
    // keys the requests are cancelled by.
    cancelPreviousAllPerformRequest();
    // The tools are shared objects and may outlive the hub, so their link back to it is cut here.
    // The casts to the common protocol let pointers of different classes sit in one list.
    for (const auto& tool : {std::static_pointer_cast<SPXStaticControllerProtocol>(filterController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(frameController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(stampController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(brushController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(textController_)})
        if (tool) tool->setControlDelegate(nullptr);
    // The memory kept for more full-size pictures (looks, composition, the save) goes with the
    // editor, not half a minute later on the screen that follows.
    platform::graphics::PixelMemoryPool::releaseKeptMemory();
}

// Creates the tools the mode needs and leaves the others null: a collage gets no stage, filter or
// frame tool, and a photo or board gets no collage tool. Later methods rely on those nulls to tell
// what a mode offers.
void SPXStaticController::init(const std::shared_ptr<SPXImageEditContext>& context) {
    auto self = std::static_pointer_cast<SPXStaticController>(shared_from_this());
    SPXLiveFrameModeFlag() = false;  // the frame strip's explain text takes the editor's colours
    editContext_ = context;
    if (isCollage()) {
        collageController_ = std::make_shared<SPXCollageController>(context, self);
    } else {
        stageController_ = std::make_shared<SPXStaticStageController>(context, self);
        filterController_ = newFilterController(context);
        frameController_ = SPXStaticFrameController::create(context, self);
    }
    stampController_ = newStampController(context);
    brushController_ = SPXStaticBrushController::create(context, self);
    textController_ = SPXStaticTextController::create(context, self);
    // The context is passed round once more when the tools are in place, through the same path a
    // later change of context takes.
    setEditContext(context);
    // Records the segment that counts as open at the start, 0 for a collage and 3 (the stage tool)
    // otherwise, without running a menu change. setupMenuView selects the same segment 3 later,
    // and the two must agree.
    currentSegment_ = isCollage() ? 0 : 3;
    isTeleport_ = false;
}

// Replaces the context in the hub and then in the listed tools; tools the mode lacks are skipped.
void SPXStaticController::setEditContext(const std::shared_ptr<SPXImageEditContext>& context) {
    editContext_ = context;
    for (const auto& tool : {std::static_pointer_cast<SPXStaticControllerProtocol>(filterController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(frameController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(stampController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(textController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(brushController_)})
        if (tool) tool->setEditContext(context);
    if (isCollage() && collageController_) collageController_->setEditContext(context);
}

// ---- Layout ----

SPXStaticController::CGFloat SPXStaticController::nextButtonWidthForScreen() const {
    // Wide screens get a wide button whatever the mode. A 375-point screen gives 51 for a photo
    // and 50 for a collage, a 768-point screen gives 110.
    if (portraitScreen().width > 500) return 110;
    return isCollage() ? 50 : 51;
}

// The buttons need a minimum width for each mode, and the content grows to the visible width when
// there is room. For a photo at 375 points, 324 are visible and 400 are needed, so the result is
// 400 and the bar scrolls by 76. At 768 points, 658 are visible, so the result is 658 and nothing
// scrolls.
SPXStaticController::CGFloat SPXStaticController::mainMenuContentWidth() const {
    const CGFloat visible = portraitScreen().width - nextButtonWidthForScreen();
    const CGFloat content = isCollage() ? 270 : (editMode_ == SPXStaticControllerEditModeBoard ? 350 : 400);
    return std::max(content, visible);
}

// The fixed widths fill the minimum content exactly: 8 buttons of 50 make 400 for a photo, 7 make
// 350 for a board, and 5 of 54 make 270 for a collage. With room to spare the visible width is
// shared out instead, so a photo at 768 points gets 658 / 8 = 82.25 a button. Adding a button to a
// mode means changing both the divisor here and the minimum in mainMenuContentWidth.
SPXStaticController::CGFloat SPXStaticController::segmentWidth() const {
    const CGFloat visible = portraitScreen().width - nextButtonWidthForScreen();
    // Exact comparison works here because std::max returns one of its two arguments unchanged, and
    // the visible width is computed the same way in both methods.
    if (mainMenuContentWidth() != visible) return isCollage() ? 54 : 50;
    if (isCollage()) return visible / 5;
    return editMode_ == SPXStaticControllerEditModeBoard ? visible / 7 : visible / 8;
}

// Gives a button the skin that belongs to its segment. Only stamp, brush and text have a long
// variant, so isLong is ignored for the others, and an index outside 0 to 9 changes nothing.
void SPXStaticController::applySegmentBinding(std::int32_t segment, bool isLong) {
    auto button = mainMenu_->buttonAtSegmentIndex(static_cast<std::size_t>(segment));
    switch (segment) {
        case 0:
            return SPXSkinManager::setCollageEditGNBMenuButtonLayout(button);
        case 1:
            return SPXSkinManager::setCollageEditGNBMenuButtonLayoutDetail(button);
        case 2:
            return SPXSkinManager::setEditGNBMenuButtonBeauty(button);
        case 3:
            return SPXSkinManager::setEditGNBMenuButtonTransform(button);
        case 4:
            return SPXSkinManager::setEditGNBMenuButtonFx(button);
        case 5:
            return SPXSkinManager::setEditGNBMenuButtonOutfocus(button);
        case 6:
            return SPXSkinManager::setEditGNBMenuButtonFrame(button);
        case 7:
            return isLong ? SPXSkinManager::setEditGNBMenuButtonStampLong(button)
                          : SPXSkinManager::setEditGNBMenuButtonStamp(button);
        case 8:
            return isLong ? SPXSkinManager::setEditGNBMenuButtonBrushLong(button)
                          : SPXSkinManager::setEditGNBMenuButtonBrush(button);
        case 9:
            return isLong ? SPXSkinManager::setEditGNBMenuButtonTextLong(button)
                          : SPXSkinManager::setEditGNBMenuButtonText(button);
        default:
            return;
    }
}

// Places the mode's buttons from left to right without renumbering them: a segment keeps its index
// in every mode and only its position differs. For a photo with 50-point buttons, segment 2 starts
// at 0, segment 3 at 50 and segment 9 at 350, ending at 400. For a board segment 3 starts at 0 and
// segment 9 at 300.
void SPXStaticController::layoutMainMenuButtons() {
    std::vector<std::int32_t> segments;
    if (isCollage())
        segments = {0, 1};
    else if (editMode_ == SPXStaticControllerEditModeBoard)
        segments = {3, 4, 5, 6};
    else
        segments = {2, 3, 4, 5, 6};
    for (std::int32_t segment : {7, 8, 9}) segments.push_back(segment);

    const CGFloat width = segmentWidth();
    // A collage on a 320-point screen has 270 visible points, and 270 / 5 is exactly 54, so it
    // takes the long skins even though the width came from the division.
    const bool isLong = width == 54 || Screen::userInterfaceIdiom() == UserInterfaceIdiom::Pad;
    CGFloat x = 0;
    for (std::int32_t segment : segments) {
        mainMenu_->buttonAtSegmentIndex(static_cast<std::size_t>(segment))->setFrame(Rect(x, 0, width, kMainMenuHeight));
        applySegmentBinding(segment, isLong);
        x += width;
    }
    // Segments a mode does not lay out keep an empty frame.
    for (std::int32_t segment = 0; segment < 10; ++segment)
        if (std::find(segments.begin(), segments.end(), segment) == segments.end())
            mainMenu_->buttonAtSegmentIndex(static_cast<std::size_t>(segment))->setFrame(Rect());
}

// Builds the bar in the order container, scroll button, segmented menu, next button, and then the
// tools' own views. Call it after init, since it uses the tools made there, and before methods
// that need the menu, which mostly return early without it.
void SPXStaticController::setupMenuView(const ViewPtr& parent) {
    const Size screen = portraitScreen();
    const CGFloat w = screen.width;
    const CGFloat n = nextButtonWidthForScreen();
    const CGFloat content = mainMenuContentWidth();
    auto self = std::static_pointer_cast<SPXStaticController>(shared_from_this());
    // The handlers below capture this weak pointer. The hub owns the buttons and the buttons own
    // the handlers, so a strong capture would form a cycle and keep the hub alive.
    std::weak_ptr<SPXStaticController> weak = self;
    // Kept for teleportToMenuMode, which must work out the visible width from the same button
    // width as this layout.
    nextButtonWidth_ = n;

    editMenuView_ = std::make_shared<ImageView>(Rect(0, screen.height - kEditMenuHeight, w, kEditMenuHeight));
    // The container is an image view, so touches are switched on explicitly for the buttons placed
    // inside it.
    editMenuView_->setUserInteractionEnabled(true);
    SPXSkinManager::setEditGNBSubMenuBackground(editMenuView_);
    if (parent) parent->addSubview(editMenuView_);

    auto topLine = std::make_shared<ImageView>(Rect(0, 106.5f, w, 0.5f));
    SPXSkinManager::setEditGNBTopLine(topLine);
    editMenuView_->addSubview(topLine);

    leftScrollButton_ = Button::buttonWithType(ButtonType::Custom);
    leftScrollButton_->setFrame(Rect(0, kSubMenuHeight, 28, kMainMenuHeight));
    // Starts hidden; scrollViewDidScroll decides when it appears.
    leftScrollButton_->setHidden(true);
    leftScrollButton_->addTarget_action_forControlEvents(
        self, "handleLeftScrollButton",
        [weak](Control&, Event*) {
            if (auto hub = weak.lock()) hub->handleLeftScrollButton();
        },
        kControlEventTouchUpInside);
    SPXSkinManager::setEditGNBScrollShadowLeft(leftScrollButton_);
    editMenuView_->addSubview(leftScrollButton_);

    mainMenu_ = SPXSegmentedControl::create(Rect(0, kSubMenuHeight, w - n, kMainMenuHeight));
    mainMenu_->setDelegate(std::weak_ptr<SPXSegmentedControlDelegate>(self));
    // Ten segments are created in every mode so that the indices match the switches in this class.
    // Those a mode does not use are given empty frames in layoutMainMenuButtons.
    mainMenu_->setNumberOfSegments(10);
    mainMenu_->setupBeautyButtonAtIndex(2);
    mainMenu_->setSegmentedControlButtonFrameValid(true);
    auto scroll = mainMenu_->scrollMenuView();
    scroll->setDelegate(std::weak_ptr<ScrollViewDelegate>(self));
    scroll->setContentSize(Size(content, kMainMenuHeight));
    SPXSkinManager::setEditGNBBackgroundColor(scroll);
    editMenuView_->addSubview(mainMenu_);

    if (!isCollage()) {
        // Opens scrolled to its right end; animateMainMenu glides it back.
        isMainMenuAnimating_ = true;
        // The animating flag has to be set before this line. The hub is already the scroll view's
        // delegate, and for a photo at 375 points the offset becomes 400 - 324 = 76, past the 50
        // at which scrollViewDidScroll would show the left button.
        scroll->setContentOffset(Point(content - (w - n), scroll->contentOffset().y));
    }
    layoutMainMenuButtons();
    // The mark on segment 2 appears for a photo alone and stays until segmentedControlDidTapBeauty
    // records that beauty was used.
    if (editMode_ == SPXStaticControllerEditModePhoto) mainMenu_->setNewMark_isShow(2, !SPXSettings::isUnifiedBeautyUsed());

    mainMenu_->addTarget_action_forControlEvents(
        self, "editMainMenuChanged:",
        [weak](Control&, Event*) {
            if (auto hub = weak.lock()) hub->editMainMenuChanged();
        },
        kControlEventValueChanged);
    mainMenu_->updateNewmarkButtons();

    nextButton_ = Button::buttonWithType(ButtonType::Custom);
    nextButton_->setFrame(Rect(w - n, kSubMenuHeight, n, kMainMenuHeight));
    nextButton_->setBackgroundColor(SPXSkinManager::colorFromColorKey(30));
    nextButton_->setExclusiveTouch(true);
    // Next is not handled by the hub: it goes through the context to the editor. The hub, the
    // context or the editor may be gone by the time of the tap, and then nothing happens.
    nextButton_->addTarget_action_forControlEvents(
        self, "handleNext",
        [weak](Control&, Event*) {
            auto hub = weak.lock();
            auto context = hub ? hub->editContext() : nullptr;
            if (auto editor = context ? context->editViewDelegate() : nullptr) editor->handleNext();
        },
        kControlEventTouchUpInside);
    SPXSkinManager::setEditGNBMenuButtonNextOK(nextButton_);
    editMenuView_->addSubview(nextButton_);

    // The collage branch has to return before the code below, which reads the stage tool without a
    // check; a collage has none.
    if (isCollage()) {
        for (const auto& tool : {std::static_pointer_cast<SPXStaticControllerProtocol>(brushController_),
                                 std::static_pointer_cast<SPXStaticControllerProtocol>(stampController_),
                                 std::static_pointer_cast<SPXStaticControllerProtocol>(textController_),
                                 std::static_pointer_cast<SPXStaticControllerProtocol>(collageController_)})
            if (tool) tool->setupView(editMenuView_);
        return;
    }
    // Selecting without an event keeps editMainMenuChanged from running before the tools have set
    // up their views.
    mainMenu_->setSelectedSegmentIndexWithNoEvent(3);
    for (const auto& tool : {std::static_pointer_cast<SPXStaticControllerProtocol>(stageController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(filterController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(frameController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(brushController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(stampController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(textController_)})
        if (tool) tool->setupView(editMenuView_);
    // Matches the segment 3 that init recorded. The first menu change takes this view as the one
    // to hide.
    currentView_ = stageController_->menuView();
    auto stampMenu = stampController_ ? stampController_->stampMenuView() : nullptr;
    // The stamp menu reaches the frame tool through this link, so it is made once both tools are
    // set up.
    if (stampMenu) stampMenu->setFrameDelegate(frameController_);
    // The frame tool's list opens inside the decoration picker, whose stamp side the stamp tool's
    // menu answers, opening where the menu's own list was left.
    std::weak_ptr<SPXStaticStampMenuView> weakStampMenu = std::dynamic_pointer_cast<SPXStaticStampMenuView>(stampMenu);
    if (frameController_)
        frameController_->setFramePickerMaker(
            [weakStampMenu](std::weak_ptr<SPXPostFrameTableViewControllerDelegate> frameDelegate, const SPXFrameTableState& state) {
                // The menu is captured weakly, since the frame tool keeps this function. If the
                // menu has gone, the picker still opens, with a default stamp state and an empty
                // stamp delegate.
                auto menu = weakStampMenu.lock();
                const SPXStampTableState stampState = menu ? menu->tableState() : SPXStampTableState{};
                auto picker = std::make_shared<SPXPostShopViewController>(
                    std::weak_ptr<SPXPostStampTableViewControllerDelegate>(std::static_pointer_cast<SPXPostStampTableViewControllerDelegate>(menu)),
                    stampState, std::move(frameDelegate), state);
                // Frame mode is chosen before the frame list is taken from the picker; the
                // returned pair gives the caller both the screen to show and the list inside it.
                picker->setIsFrameMode(true);
                return SPXFramePicker{picker, picker->frameTableViewController()};
            });
}

// Goes in at index 0, behind the bar's other views. It does nothing before setupMenuView, and each
// call adds a new line, so one call per bar is enough.
void SPXStaticController::addShadowBorder() {
    if (!editMenuView_) return;
    auto shadow = std::make_shared<ImageView>(Rect(0, 0, portraitScreen().width, 0.5f));
    SPXSkinManager::setEditGNBSubMenuTopShadow(shadow);
    editMenuView_->insertSubview_atIndex(shadow, 0);
}

// Glides the bar from its right end, where setupMenuView left it, back to offset 0 in 0.4 seconds.
// The animating flag is cleared only when that ends, so the left scroll button does not flash up
// on the way.
void SPXStaticController::animateMainMenu() {
    if (!mainMenu_) return;
    auto scroll = mainMenu_->scrollMenuView();
    std::weak_ptr<SPXStaticController> weak = std::static_pointer_cast<SPXStaticController>(shared_from_this());
    std::weak_ptr<ScrollView> weakScroll = scroll;
    View::animateWithDuration_animations_completion(
        0.4,
        [weakScroll] {
            if (auto view = weakScroll.lock()) view->setContentOffset(Point(0, view->contentOffset().y));
        },
        [weak](bool) {
            if (auto hub = weak.lock()) hub->isMainMenuAnimating_ = false;
        });
}

// ---- Menu change ----

std::shared_ptr<SPXStaticControllerProtocol> SPXStaticController::toolForSegment(std::int32_t segment) const {
    // Null can mean that the mode has no such tool, that the segment is 2, or that the index is
    // out of range; lacksToolForSegment tells the first case from the other two. Segments 0 and 1
    // share the collage tool, 4 and 5 the filter tool.
    switch (segment) {
        case 0:
        case 1:
            return collageController_;
        case 3:
            return stageController_;
        case 4:
        case 5:
            return filterController_;
        case 6:
            return frameController_;
        case 7:
            return stampController_;
        case 8:
            return brushController_;
        case 9:
            return textController_;
        default:
            return nullptr;
    }
}

// True only for a real tool segment this mode does not have, for example 4 in a collage or 0 for a
// photo. An index of -1, nothing selected, gives false, so the menu change goes ahead.
bool SPXStaticController::lacksToolForSegment(std::int32_t segment) const {
    // Segment 2 is the beauty button, which has no tool of the hub.
    if (segment < 0 || segment > 9 || segment == 2) return false;
    return !toolForSegment(segment);
}

// Follows the same numbering as toolForSegment, but segments that share a tool have separate views
// here. A new segment has to be added to both switches.
SPXStaticController::ViewPtr SPXStaticController::subMenuViewForSegment(std::int32_t segment) const {
    switch (segment) {
        case 0:
            return collageController_ ? collageController_->layoutMenuView() : nullptr;
        case 1:
            return collageController_ ? collageController_->layoutDetailMenuView() : nullptr;
        case 3:
            return stageController_ ? stageController_->menuView() : nullptr;
        case 4:
            return filterController_ ? filterController_->filterTableView() : nullptr;
        case 5:
            return filterController_ ? filterController_->fxMenuView() : nullptr;
        case 6:
            return frameController_ ? frameController_->menuView() : nullptr;
        case 7:
            return stampController_ ? stampController_->stampMenuView() : nullptr;
        case 8:
            return brushController_ ? brushController_->brushDrawMenuView() : nullptr;
        case 9:
            return textController_ ? textController_->textMenuView() : nullptr;
        default:
            return nullptr;
    }
}

// The three steps depend on their order: preProcessing reads currentSegment_ as the segment being
// left, changeSubMenu_animated overwrites it, and postProcessing reads it as the segment just
// opened.
void SPXStaticController::editMainMenuChanged() {
    if (!mainMenu_) return;
    const std::int32_t segment = mainMenu_->selectedSegmentIndex();
    if (lacksToolForSegment(segment)) {
        // This mode has no tool there (the collage has no filter or frame tool): the hub stays.
        mainMenu_->setSelectedSegmentIndexWithNoEvent(currentSegment_);
        // postProcessing normally clears this flag. It is skipped on this path, so the flag is
        // cleared here, or the next tap by the user would pass for a jump made by code.
        isTeleport_ = false;
        return;
    }
    preProcessing(segment);
    changeSubMenu_animated(segment, true);
    postProcessing();
}

// Lets the tool being left close up, then prepares the canvas and the lists for the segment about
// to open. With nothing selected it does neither.
void SPXStaticController::preProcessing(std::int32_t segment) {
    if (!mainMenu_ || mainMenu_->selectedSegmentIndex() == -1) return;
    auto context = editContext();
    auto editor = context ? context->editViewDelegate() : nullptr;
    auto canvas = context ? context->stickerCanvas : nullptr;
    // A change started by code through updateSelectedMainMenuIndexWithIndex keeps the current
    // zoom; a tap on the menu resets it.
    if (!isTeleport_ && editor) editor->resetZoomScale_animated(false, true);

    switch (currentSegment_) {
        case 0:
        case 1:
            // Segments 0 and 1 belong to the same tool, so it is also told where the user is going
            // and can tell a switch between its two menus from leaving it.
            if (collageController_) collageController_->handleEditMenuPreprocessing_nextSegment(currentSegment_, segment);
            break;
        case 3:
            if (stageController_) stageController_->handleEditMenuPreprocessing();
            break;
        case 4:
        case 5:
            if (filterController_) filterController_->handleEditMenuPreprocessing(currentSegment_);
            break;
        case 6:
            if (frameController_) frameController_->handleEditMenuPreprocessing();
            break;
        case 7:
            if (stampController_) stampController_->handleEditMenuPreprocessing();
            // Leaving stamp or text drops the layer selection; the brush branch leaves the
            // selection as it is.
            if (canvas) canvas->deselectLayer();
            break;
        case 8:
            if (brushController_) brushController_->handleEditMenuPreprocessing();
            removeBrushMenuSmartTooltip();
            break;
        case 9:
            if (textController_) textController_->handleEditMenuPreprocessing();
            if (canvas) canvas->deselectLayer();
            break;
        default:
            break;
    }

    // Whether the canvas may create layers depends on the segment being opened: not on 3, 4 or 6,
    // but on the others, including 5, which shares the filter tool with 4. The two lists are also
    // refreshed here, before their views slide in.
    bool canCreate = true;
    if (segment == 3) {
        canCreate = false;
    } else if (segment == 4) {
        if (filterController_) filterController_->reloadFilterTableViewWithCurrentCropImage();
        canCreate = false;
    } else if (segment == 6) {
        reloadFrameTableView();
        canCreate = false;
    }
    if (canvas) canvas->setIsCanCreate(canCreate);
}

// Swaps the open submenu for that of the given segment. If the view is the same as before, it
// returns with the segment record untouched. A segment without a view, such as -1, closes the open
// submenu and leaves none showing.
void SPXStaticController::changeSubMenu_animated(std::int32_t segment, bool animated) {
    auto oldView = currentView_.lock();
    // The stamp and text buttons can lie outside the visible part of the bar when code jumps to
    // them, so the bar is scrolled first.
    if (segment == 7 || segment == 9) teleportToMenuMode(segment);
    auto newView = subMenuViewForSegment(segment);
    if (newView == oldView) return;
    // The record is updated before the animation starts, so a second change made during it works
    // from the new state, and the completion below can tell whether the old view has been
    // reopened.
    currentView_ = newView;
    previousSegment_ = currentSegment_;
    currentSegment_ = segment;

    const CGFloat w = portraitScreen().width;
    // Both placements keep the view's own left edge and stretch it to the right edge of the
    // screen: a view at x = 28 on a 375-point screen becomes 347 wide. Shown means at the top of
    // the bar and opaque; resting means one submenu height lower and transparent. They capture the
    // width by value, so they can run after the hub is gone.
    auto shown = [w](const ViewPtr& view) {
        const CGFloat x = view->frame().origin.x;
        view->setFrame(Rect(x, 0, w - x, kSubMenuHeight));
        view->setAlpha(1);
        view->setHidden(false);
    };
    auto resting = [w](const ViewPtr& view) {
        const CGFloat x = view->frame().origin.x;
        view->setFrame(Rect(x, kSubMenuHeight, w - x, kSubMenuHeight));
        view->setAlpha(0);
    };
    if (!animated) {
        if (newView) shown(newView);
        if (oldView) {
            resting(oldView);
            oldView->setHidden(true);
        }
        return;
    }
    auto& application = Application::sharedApplication();
    // Touches are blocked for the length of the slide. Every call here needs its matching end call
    // in the completion, or the whole application stops responding.
    application.beginIgnoringInteractionEvents();
    if (newView) {
        // The new view is put at its resting place before the animation, so it slides up from
        // there and not from wherever it was last left.
        resting(newView);
        newView->setHidden(false);
    }
    std::weak_ptr<View> weakNew = newView;
    std::weak_ptr<View> weakOld = oldView;
    std::weak_ptr<SPXStaticController> weak = std::static_pointer_cast<SPXStaticController>(shared_from_this());
    View::animateWithDuration_delay_options_animations_completion(
        0.3, 0, kViewAnimationOptionShowHideTransitionViews,
        [weakNew, weakOld, shown, resting] {
            if (auto view = weakNew.lock()) shown(view);
            if (auto view = weakOld.lock()) resting(view);
        },
        [weakOld, weak](bool) {
            auto old = weakOld.lock();
            auto hub = weak.lock();
            // The view left is hidden unless it has become the current one again meanwhile.
            if (old && (!hub || hub->currentView_.lock() != old)) old->setHidden(true);
            // Stands outside the checks above so that it also runs when the hub or the old view
            // has already been destroyed.
            Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

// Tells the tool that has just been opened, after changeSubMenu_animated has updated
// currentSegment_. Segments 4 and 5 pass their number because one tool serves both.
void SPXStaticController::postProcessing() {
    // The progress display is taken down only when both the segment left and the one opened are
    // real ones, not -1.
    if (previousSegment_ != -1 && currentSegment_ != -1) SPXActivityHUD::dismiss();
    switch (currentSegment_) {
        case 0:
        case 1:
            if (collageController_) collageController_->handleEditMenuChanged(currentSegment_);
            break;
        case 3:
            TapsyTracker::didClickWithAreaId_action("cmr_mnu", "editcropbutton");
            if (stageController_) stageController_->handleEditMenuChanged();
            break;
        case 4:
            if (filterController_) filterController_->handleEditMenuChanged(4);
            break;
        case 5:
            TapsyTracker::didClickWithAreaId_action("cmr_mnu", "vignettfocusbutton");
            if (filterController_) filterController_->handleEditMenuChanged(5);
            break;
        case 6:
            if (frameController_) frameController_->handleEditMenuChanged();
            break;
        case 7:
            if (stampController_) stampController_->handleEditMenuChanged();
            break;
        case 8:
            if (brushController_) brushController_->handleEditMenuChanged();
            break;
        case 9:
            if (textController_) textController_->handleEditMenuChanged();
            break;
        default:
            break;
    }
    // The jump flag covers a single menu change and ends here.
    isTeleport_ = false;
}

// Scrolls the bar just far enough to uncover a button that runs past the right edge, and never to
// the left. For a photo at 375 points, the text button ends at 400 and 324 points are visible, so
// the offset becomes 76. The stamp button ends at 300 and needs no scrolling.
void SPXStaticController::teleportToMenuMode(std::int32_t segment) {
    if (isCollage() || !mainMenu_) return;
    auto button = mainMenu_->buttonAtSegmentIndex(static_cast<std::size_t>(segment));
    if (!button) return;
    auto scroll = mainMenu_->scrollMenuView();
    const CGFloat visible = portraitScreen().width - nextButtonWidth_;
    const Rect frame = button->frame();
    const Point offset = scroll->contentOffset();
    if (frame.origin.x + frame.size.width > offset.x + visible)
        scroll->setContentOffset_animated(Point(frame.origin.x + frame.size.width - visible, offset.y), true);
}

void SPXStaticController::handleLeftScrollButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "scrolltoleft");
    auto scroll = mainMenu_->scrollMenuView();
    scroll->setContentOffset_animated(Point(0, scroll->contentOffset().y), true);
}

// Shows the left scroll button once the bar is 50 points or more from its start. While the opening
// animation runs it can be hidden but not shown.
void SPXStaticController::scrollViewDidScroll(ScrollView& scrollView) {
    if (isCollage() || !leftScrollButton_) return;
    if (scrollView.contentOffset().x < 50) {
        leftScrollButton_->setHidden(true);
    } else if (!isMainMenuAnimating_) {
        // The segmented menu was added after this button and covers the same place, so the button
        // has to be raised to be seen and tapped.
        editMenuView_->bringSubviewToFront(leftScrollButton_);
        leftScrollButton_->setHidden(false);
    }
}

// ---- SPXStaticCommonControlDelegate ----

void SPXStaticController::resetStaticController() {
    // Empties the canvas and the undo history before resetting the brush, stamp and text tools, so
    // these start again from an empty canvas. The stage, filter and frame tools are not reset.
    auto context = editContext();
    if (context && context->stickerCanvas) {
        context->stickerCanvas->clearCanvas();
        context->stickerCanvas->clearBrushLayers();
    }
    if (context && context->stickerManager) context->stickerManager->clearHistories();
    for (const auto& tool : {std::static_pointer_cast<SPXStaticControllerProtocol>(brushController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(stampController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(textController_)})
        if (tool) tool->resetController();
}

// The flag is set before the selection, because selecting can fire the change event at once and
// preProcessing reads the flag in that call.
void SPXStaticController::updateSelectedMainMenuIndexWithIndex(std::int32_t index) {
    isTeleport_ = true;
    if (mainMenu_) mainMenu_->setSelectedSegmentIndex(index);
}

// Stamp and text share the undo and trash states, so both menus are updated together whichever is
// open. An unknown type changes nothing.
void SPXStaticController::updateMenuButtonStatusWithType_status(std::int32_t type, bool status) {
    auto stampMenu = stampController_ ? stampController_->stampMenuView() : nullptr;
    auto textMenu = textController_ ? textController_->textMenuView() : nullptr;
    auto enable = [](const std::shared_ptr<Button>& button, bool enabled) {
        if (button) button->setEnabled(enabled);
    };
    switch (type) {
        case SPXMenuButtonTypeUndo:
            if (stampMenu) enable(stampMenu->undoButton(), status);
            if (textMenu) enable(textMenu->undoButton(), status);
            break;
        case SPXMenuButtonTypeTrash:
            if (stampMenu) {
                enable(stampMenu->trashButton(), status);
                // The trash is drawn closed on every update, whether the button is being enabled
                // or disabled.
                stampMenu->setTrashOpen(false);
            }
            if (textMenu) {
                enable(textMenu->trashButton(), status);
                textMenu->setTrashOpen(false);
            }
            break;
        case SPXMenuButtonTypeTextColorAndFont:
            if (textMenu) {
                enable(textMenu->colorButton(), status);
                enable(textMenu->fontButton(), status);
                // The wraps get the opposite state: they are enabled exactly while the colour and
                // font buttons are disabled.
                enable(textMenu->colorButtonWrap(), !status);
                enable(textMenu->fontButtonWrap(), !status);
            }
            break;
        default:
            break;
    }
}

// Moves the bar a full screen width to the left, to x = -375 on a 375-point screen, or back to 0.
// The frame is set directly, without an animation of its own.
void SPXStaticController::transitMainMenuHorizontal_show(bool horizontal, bool show) {
    (void)show;
    if (!editMenuView_) return;
    Rect frame = editMenuView_->frame();
    frame.origin.x = horizontal ? -portraitScreen().width : 0;
    editMenuView_->setFrame(frame);
}

// The mark on the main menu is set for any segment, but only the stamp, brush and text tools are
// also told to update their own menus.
void SPXStaticController::setNewMark_isShow(std::int32_t segment, bool show) {
    if (mainMenu_) mainMenu_->setNewMark_isShow(segment, show);
    std::shared_ptr<SPXStaticControllerProtocol> tool;
    if (segment == 7) tool = stampController_;
    if (segment == 8) tool = brushController_;
    if (segment == 9) tool = textController_;
    if (tool) tool->updateUIForNewMark(show);
}

// Before the menu exists the answer is false, that is, not hidden.
bool SPXStaticController::isNewMarkHidden(std::uint32_t segment) {
    return mainMenu_ ? mainMenu_->isNewMarkHidden(static_cast<std::int32_t>(segment)) : false;
}

void SPXStaticController::setWarningIcon_isShow(std::int32_t segment, bool show) {
    if (mainMenu_) mainMenu_->setWarningIcon_isShow(segment, show);
}

// The opacity menu needs two things to be visible: display must be true and the selected filter
// must not be index 0. The last line hides it again in that second case.
void SPXStaticController::displayFilterIcon(bool display) {
    if (!filterController_) return;
    if (auto button = filterController_->filterManualButton()) button->setHidden(!display);
    auto opacity = filterController_->filterOpacityMenuView();
    if (!opacity) return;
    opacity->setHidden(!display);
    if (filterController_->filterTableSelectedIndex() == 0) opacity->setHidden(true);
}

// ---- SPXSegmentedControlDelegate ----

void SPXStaticController::segmentedControlDidTapBeauty(SPXSegmentedControl& control) {
    // Beauty has no submenu, so this tap does not go through the menu change: it records the use,
    // clears the mark and leaves the rest to the editor. The record is what keeps the mark away
    // when the bar is next built.
    SPXSettings::setUnifiedBeautyAsUsed();
    control.setNewMark_isShow(2, false);
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->staticControllerdidSelectBeautyMenu(this);
}

// ---- Broadcasts and services ----

void SPXStaticController::checkNewMark() {
    // The frame and stamp tools are asked to request their data before their marks are checked.
    // Without a menu there is nowhere to show a mark, so no request is made either.
    if (!mainMenu_) return;
    if (!isCollage()) {
        if (filterController_) filterController_->checkNewMark();
        if (frameController_) {
            frameController_->requestFrameData();
            frameController_->checkNewMark();
        }
    }
    if (stampController_) {
        stampController_->requestStampData();
        stampController_->checkNewMark();
    }
    if (brushController_) brushController_->checkNewMark();
    if (textController_) textController_->checkNewMark();
}

void SPXStaticController::updateNewMark() {
    if (filterController_) filterController_->updateNewMark();
    if (frameController_) frameController_->updateNewMark();
}

// The stage tool is called through its own type, outside the list. The filter tool is called
// twice, for its effects menu here and for its own text in the list.
void SPXStaticController::updateMenuText() {
    if (stageController_) stageController_->updateMenuText();
    if (filterController_) filterController_->updateFXMenuText();
    for (const auto& tool : {std::static_pointer_cast<SPXStaticControllerProtocol>(frameController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(stampController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(brushController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(textController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(filterController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(collageController_)})
        if (tool) tool->updateMenuText();
}

// Takes the snapshot that isImageChanged later compares against, so a tool that saves its state
// here should also be asked there.
void SPXStaticController::saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) {
    auto context = editContext();
    auto canvas = context ? context->stickerCanvas : nullptr;
    const auto layers = canvas ? canvas->stickerLayersIncludeBrushDraw() : SPXStickerLayerHistory::Layers{};
    if (isCollage() && collageController_) collageController_->saveChangeManagerStatus(changeManager);
    // Brush layers are included, as they are in the comparison, or a brush stroke would show up as
    // a difference in the number of layers.
    changeManager.stickerLayer = std::make_shared<SPXStickerLayerHistory>(layers, isCollage());
    for (const auto& tool : {std::static_pointer_cast<SPXStaticControllerProtocol>(stageController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(filterController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(frameController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(brushController_)})
        if (tool) tool->saveChangeManagerStatus(changeManager);
}

// Compares the present state with the snapshot and stops at the first difference. Stamps and text
// are covered by the layer comparison, so those tools are not asked. If no layer snapshot was
// saved, that comparison is skipped and counts as no change.
bool SPXStaticController::isImageChanged(const SPXImageEditChangeManager& changeManager) {
    auto context = editContext();
    auto canvas = context ? context->stickerCanvas : nullptr;
    const auto layers = canvas ? canvas->stickerLayersIncludeBrushDraw() : SPXStickerLayerHistory::Layers{};
    if (isCollage()) {
        if (collageController_ && collageController_->isImageChanged(changeManager)) return true;
        if (changeManager.stickerLayer && changeManager.stickerLayer->isChangedCollageLayers(layers)) return true;
        return brushController_ && brushController_->isImageChanged(changeManager);
    }
    if (changeManager.stickerLayer && changeManager.stickerLayer->isChangedLayers(layers)) return true;
    for (const auto& tool : {std::static_pointer_cast<SPXStaticControllerProtocol>(stageController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(filterController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(frameController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(brushController_)})
        if (tool && tool->isImageChanged(changeManager)) return true;
    return false;
}

// Looks at the present state alone, without a snapshot. A collage always counts as edited; a photo
// counts when it has a frame or filter edit or at least one layer. The stage tool is not
// consulted, so its work alone gives false here.
bool SPXStaticController::isImageEdited() {
    if (isCollage()) return true;
    if (frameController_ && frameController_->isFrameEdited()) return true;
    if (filterController_ && filterController_->isFilterEdited()) return true;
    auto context = editContext();
    return context && context->stickerCanvas && !context->stickerCanvas->stickerLayersIncludeBrushDraw().empty();
}

// Switches touches for the bar and also for single buttons of the filter, frame and stage tools. A
// call with false must be followed by one with true, or the bar stays dead.
void SPXStaticController::enableEventForRotaition(bool enabled) {
    if (editMenuView_) editMenuView_->setUserInteractionEnabled(enabled);
    if (filterController_)
        if (auto button = filterController_->filterManualButton()) button->setUserInteractionEnabled(enabled);
    if (frameController_)
        if (auto button = frameController_->frameManualButton()) button->setUserInteractionEnabled(enabled);
    if (stageController_ && stageController_->menuView()) {
        const auto& menu = stageController_->menuView();
        menu->rotateButton()->setUserInteractionEnabled(enabled);
        menu->flipButton()->setUserInteractionEnabled(enabled);
        menu->resetButton()->setUserInteractionEnabled(enabled);
    }
}

// Only reports the pinch to the tracker, under the area of the open tool; segments other than 7, 8
// and 9 report nothing.
void SPXStaticController::handlePinchGesture() {
    if (currentSegment_ == 7) TapsyTracker::didClickWithAreaId_action("cmr_stp", "pinch");
    if (currentSegment_ == 8) TapsyTracker::didClickWithAreaId_action("cmr_brs", "pinch");
    if (currentSegment_ == 9) TapsyTracker::didClickWithAreaId_action("cmr_txt", "pinch");
}

// Closes the detail menu of the open tool at once, without animation, and clears the tool's note
// that it was showing. Stamp, brush and text have no such pair of calls and run the same clean-up
// as when their segment is left, but the canvas selection is not touched.
void SPXStaticController::initDetailMenuView() {
    switch (currentSegment_) {
        case 4:
            if (filterController_) {
                filterController_->showManualMenu_animated(false, false);
                filterController_->setWasManualViewShowed(false);
            }
            break;
        case 5:
            if (filterController_) {
                filterController_->showVignetteOutFocusDetailMenu_animated(false, false);
                filterController_->setWasVignetteOutFocusDetailShown(false);
            }
            break;
        case 6:
            if (frameController_) {
                frameController_->showFrameManualMenu_animated(false, false);
                frameController_->setWasManualViewShowed(false);
            }
            break;
        case 7:
        case 8:
        case 9:
            if (auto tool = toolForSegment(currentSegment_)) tool->handleEditMenuPreprocessing();
            break;
        default:
            break;
    }
}

void SPXStaticController::handleReceiveMemoryWarning() {
    if (frameController_) frameController_->handleReceiveMemoryWarning();
}

// Passes on the shape of a new crop, for example 1200 by 800 as 1.5, so thumbnails match the
// photo. A null image is ignored; the height must be above zero because the ratio divides by it.
// The filter tool also keeps the image, which reloadFrameTableView later uses as its source.
void SPXStaticController::updateCropImage(const ImagePtr& image) {
    if (!image) return;
    const Size size = image->size();
    const CGFloat ratio = size.width / size.height;
    if (filterController_) {
        filterController_->setCropImage(image);
        filterController_->updateThumbnailSizeWithImageRatio(ratio);
    }
    if (frameController_) frameController_->updateThumbnailSizeWithImageRatio(ratio);
}

void SPXStaticController::reloadFrameTableView() {
    if (!frameController_) return;
    ImagePtr thumbnail;
    if (filterController_) {
        // The filter renderer is given its thumbnail source when the filter tool first opens; the
        // frame tool opened before it would show a blank photo, so the source is handed in here.
        auto helper = filterController_->filterHelper();
        if (helper && !helper->thumbnailImage() && filterController_->cropImage())
            helper->setThumbnailImage(filterController_->cropImage());
        // Read after the source has been supplied above. Without a filter tool the thumbnail stays
        // null and the frame list is reloaded with that.
        thumbnail = filterController_->filteredThumbnailImage();
    }
    frameController_->reloadFrameWithThumbnailImage(thumbnail);
}

// The order of the calls is the stacking order: the bar is raised first, so the text colour menu
// and then the brush menu end up above it.
void SPXStaticController::bringEditMenuViewToFront(const ViewPtr& view) {
    if (!view) return;
    if (editMenuView_) view->bringSubviewToFront(editMenuView_);
    if (textController_)
        if (auto menu = textController_->textColorMenuView()) view->bringSubviewToFront(menu);
    if (brushController_)
        if (auto menu = brushController_->brushDrawMenuView()) view->bringSubviewToFront(menu);
}

// Changes only how the button looks; the selected segment stays as it was.
void SPXStaticController::setBeautyButtonSelected(bool selected) {
    if (!mainMenu_) return;
    if (auto button = mainMenu_->buttonAtSegmentIndex(2)) button->setSelected(selected);
}

void SPXStaticController::handleImageMode(std::int32_t mode) {
    if (filterController_) filterController_->updateFitlerTableSize(mode);
    if (frameController_) frameController_->updateFrameTableSize(mode);
}

// Both sizes go to static functions of the text stamp maker, so they are not tied to one hub: the
// last editor to set them decides.
void SPXStaticController::updateSourceImageSize(Size size) { SPXTextStampMaker::setSourceImageSize(size); }
void SPXStaticController::updateDisplayImageSize(Size size) { SPXTextStampMaker::setDisplayImageSize(size); }

void SPXStaticController::removeBrushMenuSmartTooltip() {
    // The common tooltip is one shared object and can be dismissed even when there is no screen to
    // search below.
    SPXCommonTooltip::sharedObject()->dismissTooltip();
    auto context = editContext();
    auto owner = context ? context->viewController() : nullptr;
    if (!owner) return;
    for (const auto& subview : owner->view()->subviews()) {
        if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(subview)) {
            tooltip->removeSmartTooltip();
            // Stops after the first match. Removing a tooltip can change the list of subviews
            // being walked, so the loop must not go on.
            return;
        }
    }
}

// Requests are cancelled by object address, so the hub and its tools each need their own call. The
// destructor relies on this too, and nothing here uses shared_from_this(), which would fail at
// that point.
void SPXStaticController::cancelPreviousAllPerformRequest() {
    auto& loop = platform::dispatch::RunLoop::main();
    loop.cancelPreviousPerformRequests(this);
    for (const auto& tool : {std::static_pointer_cast<SPXStaticControllerProtocol>(filterController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(frameController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(stampController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(brushController_),
                             std::static_pointer_cast<SPXStaticControllerProtocol>(textController_)})
        if (tool) loop.cancelPreviousPerformRequests(tool.get());
}
