/*
 * Cuts a photo to a ready-made shape or to a free outline and hands the cut-out on, either to a
 * collage delegate or to the border step. A bright photo masked by the shape lies over a dim copy
 * inside a zooming scroll view, and isFreeMode_ decides whether scrolls, presses and the cut go to
 * the crop canvas or to the free-draw controller. Each shape keeps its own placement, saved before
 * another takes the canvas and restored when it returns. Positions live in canvas points and
 * become photo pixels only when OK is tapped. The photo must be set before the view loads, because
 * the geometry is computed then.
 */
#include "crop/SPXImageShapeCropViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "crop/SPXBorderViewController.h"
#include "crop/SPXImageShapeMetaData.h"
#include "crop/SPXShapeCropCell.h"
#include "crop/SPXShapeManager.h"
#include "crop/SPXSkinManager+Crop.h"
#include "crop/SPXfreeDrawMaskLayer.h"
#include "editkit/SPXCanvasScrollView.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomSelectionTableView.h"

using platform::graphics::AffineTransform;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::InterpolationQuality;
using platform::graphics::Path;
using namespace platform::ui;

namespace {

constexpr const char* kArea = "cmr_psc";
// Half of pi in radians, the angle that lays the vertical table on its side.
constexpr float kQuarterTurn = 1.5707964f;
constexpr int kZoomViewTag = 110;

// Layout reads the portrait size, so the frames computed here do not depend on how the device is
// held.
Size portraitScreen() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size; }

// The image's size as shown (its orientation applied), in points.
Size shownSize(const std::shared_ptr<Image>& image) { return image ? image->size() : Size(); }

}  // namespace

// ---- Creation ----

std::shared_ptr<SPXImageShapeCropViewController> SPXImageShapeCropViewController::create() {
    return std::make_shared<SPXImageShapeCropViewController>();
}

SPXImageShapeCropViewController::~SPXImageShapeCropViewController() = default;

// The copy has scale 1, so the photo's size in points equals its size in pixels, and the cut
// relies on that when it maps canvas points to pixels. The orientation is kept here and only
// applied to the pixels at the cut. A null image clears the photo, after which makeCutout returns
// nothing.
void SPXImageShapeCropViewController::setOriginalImage(const ImagePtr& image) {
    originalImage_ = image ? Image::imageWithCGImage(image->CGImage(), 1, image->imageOrientation()) : nullptr;
}

SPXImageShapeCropViewController::ImagePtr SPXImageShapeCropViewController::shownImage() const { return originalImage_; }

// Tracker action names in shape order, sixteen of them, built once. Callers must keep the index
// under 16, by a check or by a remainder.
const std::vector<std::string>& SPXImageShapeCropViewController::shapeClickActions() {
    static const std::vector<std::string> actions{"square",     "squareround", "circle",   "triangle",
                                                  "diamond",    "diamondcut",  "star",     "star16",
                                                  "heart",      "brokenheart", "postage",  "trapezium",
                                                  "balloon1",   "balloon2",    "cloud",    "flower"};
    return actions;
}

// Indices start at 0 and names at 01: index 0 gives camera_crop_shape01_01 and index 11 gives
// camera_crop_shape12_01. The result is the key for both the crop canvas and the shape manager.
std::string SPXImageShapeCropViewController::shapeNameForIndex(std::int64_t index) {
    char name[44];  // room for any index: the prefix, 20 characters, the suffix and the terminator
    std::snprintf(name, sizeof name, "camera_crop_shape%02lld_01", static_cast<long long>(index + 1));
    return name;
}

// ---- Geometry ----

SPXImageShapeCropViewController::Rect SPXImageShapeCropViewController::calculateFitImageFrame(CGFloat g) const {
    // Finds where the photo lies in the canvas when a total margin of g points is kept free across
    // the width. Without a photo or a canvas the result is an empty rectangle, which makeCutout
    // later refuses.
    const Size photo = shownSize(originalImage_);
    const CGFloat w = photo.width, h = photo.height;
    const CGFloat cw = canvasSize_.width, ch = canvasSize_.height;
    if (!(w > 0) || !(h > 0) || !(cw > 0) || !(ch > 0)) return Rect();
    // The vertical margin follows the canvas's proportions, so the area left has the same shape as
    // the canvas. For a 320 by 408 canvas and g = 30 it is 38.25, leaving 290 by 369.75.
    const CGFloat gy = g * ch / cw;
    const CGFloat aw = cw - g, ah = ch - gy;
    CGFloat width = w, height = h;
    // A photo that already fits keeps its own size and is not enlarged; only a larger one is
    // scaled down.
    if (!(w <= aw && h <= ah)) {
        if (w > h) {
            width = aw;
            height = aw * h / w;
        } else if (w < h) {
            // A portrait photo is fitted by height, then held to the width. On a 320 by 408
            // canvas, 600 by 800 gives 306 by 408, while the nearly square 390 by 400 would be
            // 397.8 wide and is held to 320 by about 328.2.
            width = std::min(ah * w / h, aw);
            height = h * width / w;
            const CGFloat screenWidth = portraitScreen().width;
            if (width > screenWidth) {
                height = height * screenWidth / width;
                width = screenWidth;
            }
        } else {
            width = height = aw;
        }
    }
    // As g + aw is the full canvas width, this centres the photo in the whole canvas whatever the
    // margin. The 306-point wide photo starts at x = 7.
    return Rect((g + aw - width) / 2, (gy + ah - height) / 2, width, height);
}

// ---- Loading ----

void SPXImageShapeCropViewController::viewDidLoad() {
    // The order of the steps matters: the frames come first, the scroll view creates the view that
    // the free-draw canvas is put into, and the buttons must exist before a stored crop is
    // restored, since restoring enables OK and may switch modes.
    SPXBaseViewController::viewDidLoad();
    const Size screen = portraitScreen();
    // The canvas is what remains above the 107-point shape list and the 53-point menu; a 320 by
    // 568 screen leaves 320 by 408. The literal 160 in the later frames is the sum of these two
    // heights.
    canvasSize_ = Size(screen.width, screen.height - 107 - 53);
    fitImageFrame_ = calculateFitImageFrame(0);
    // Free drawing shows the photo with a 30-point margin, so it has a frame of its own. The cut
    // still measures against fitImageFrame_.
    fitResizeImageFrame_ = calculateFitImageFrame(30);
    // Every shape starts as a square as wide as the fitted photo's shorter side, centred on the
    // canvas. There is one placement per shape, so a shape's index is also its slot in the array.
    const CGFloat m = std::min(fitImageFrame_.size.width, fitImageFrame_.size.height);
    const auto count = SPXShapeManager::sharedInstance()->getShapeCount();
    shapeInfoArray_.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        auto placement = std::make_shared<SPXCropPlacement>();
        placement->bounds = Rect(0, 0, m, m);
        placement->position = Point(canvasSize_.width / 2, canvasSize_.height / 2);
        shapeInfoArray_.push_back(std::move(placement));
    }

    auto background = std::make_shared<View>(Rect(0, 0, canvasSize_.width, canvasSize_.height));
    SPXSkinManager::setShapeCropBackgroundColor(background);
    view()->addSubview(background);
    freeDrawController_ = SPXFreeDrawController::create();
    freeDrawController_->setDelegate(std::weak_ptr<SPXFreeDrawControllerDelegate>(
        std::static_pointer_cast<SPXImageShapeCropViewController>(shared_from_this())));
    setupScrollView();
    freeDrawController_->setupCanvasView(scrollTargetView_);
    freeDrawController_->setFitImageRect_fitRect(originalImage_, fitResizeImageFrame_);
    setupShapeList();
    setupBottomMenu();
    freeDrawController_->setupMenuView(view());
    setupGestures();

    // The mask lets the bright photo through only inside the shape; elsewhere the dim copy beneath
    // it shows.
    imageView_->layer()->setMask(cropCanvas_->cropHelper());
    selectedShapeIndex_ = 0;
    isMaskingOn_ = false;

    // Reopens an earlier crop. The holder's index is a shape slot, or -1 for a free outline,
    // matching what tapOkButton writes.
    if (auto meta = metaData()) {
        const auto index = meta->selectedShapeIndex();
        auto placement = std::dynamic_pointer_cast<SPXCropPlacement>(meta->shapeMetaInfo());
        if (index >= 0 && index < static_cast<std::int32_t>(shapeInfoArray_.size())) {
            // Work on a copy: a cancelled re-crop leaves the holder's state as it was.
            if (placement) shapeInfoArray_[static_cast<std::size_t>(index)] = placement->copy();
            tableView_->selectRowAtIndexPath_animated_scrollPosition(IndexPath::indexPathForRow_inSection(index, 0),
                                                                     false, TableViewScrollPosition::Middle);
            TapsyTracker::didClickWithAreaId_action(kArea, shapeClickActions()[static_cast<std::size_t>(index) % 16]);
            // These steps are done directly and not through selectShapeAtIndex, which first saves
            // the present canvas into the selected slot. That slot is still 0 here, so a restored
            // placement of shape 0 would be overwritten before it was used.
            cropCanvas_->setShapeName(shapeNameForIndex(index));
            restoreEditState(index);
            selectedShapeIndex_ = index;
        } else if (index == -1) {
            // The stored outline goes to the controller first, because the switch to free mode
            // then asks the controller for its edit state.
            freeDrawController_->updateMetaInfo(meta->shapeMetaInfo());
            handleCropMenuButton(freeButton_);
        } else {
            platform::foundation::log("SPXImageShapeCropViewController: a crop state of an unknown shape starts on "
                                      "the first shape");
        }
    }
    SPXActivityHUD::dismiss();
}

void SPXImageShapeCropViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    Application::sharedApplication().setStatusBarHidden(true);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden_animated(true, animated);
    navigationItem()->setHidesBackButton(true);
}

// Builds the zooming stack. The dim photo, the masked photo and the crop canvas all sit in one
// target view, so they zoom and move together and keep the same coordinates at every zoom.
void SPXImageShapeCropViewController::setupScrollView() {
    auto self = std::static_pointer_cast<SPXImageShapeCropViewController>(shared_from_this());
    const Rect frame(0, 0, canvasSize_.width, canvasSize_.height);
    imageScrollView_ = std::make_shared<SPXCanvasScrollView>(frame);
    imageScrollView_->setContentSize(canvasSize_);
    imageScrollView_->setMinimumZoomScale(1);
    imageScrollView_->setMaximumZoomScale(4);
    imageScrollView_->setRequiredNumberOfTouchesForScroll(1);
    imageScrollView_->setGesturesEnabled(true);
    imageScrollView_->setClipsToBounds(true);
    imageScrollView_->setShowsHorizontalScrollIndicator(false);
    imageScrollView_->setShowsVerticalScrollIndicator(false);
    // This screen is also the delegate of the shape table, so the scroll callbacks below compare
    // the sender with imageScrollView_ before they act.
    imageScrollView_->setDelegate(std::weak_ptr<ScrollViewDelegate>(std::static_pointer_cast<TableViewDelegate>(self)));
    view()->addSubview(imageScrollView_);

    const Rect inside = imageScrollView_->bounds();
    scrollTargetView_ = std::make_shared<View>(inside);
    scrollTargetView_->setTag(kZoomViewTag);
    scrollTargetView_->setUserInteractionEnabled(true);
    imageScrollView_->addSubview(scrollTargetView_);

    const Size photo = shownSize(originalImage_);
    // A photo smaller than the canvas both ways is centred at its own size; any other is scaled to
    // fit, keeping its proportions.
    const bool small = photo.width < canvasSize_.width && photo.height < canvasSize_.height;
    const auto mode = small ? ContentMode::Center : ContentMode::ScaleAspectFit;
    inactiveView_ = std::make_shared<ImageView>(inside);
    inactiveView_->setImage(originalImage_);
    inactiveView_->setContentMode(mode);
    // At a quarter opacity this copy shows what the crop leaves out while the masked photo above
    // it stays bright.
    inactiveView_->setAlpha(0.25f);
    scrollTargetView_->addSubview(inactiveView_);
    imageView_ = std::make_shared<ImageView>(inside);
    imageView_->setImage(originalImage_);
    imageView_->setContentMode(mode);
    scrollTargetView_->addSubview(imageView_);
    cropCanvas_ = SPXCropCanvas::create(inside, fitImageFrame_);
    scrollTargetView_->addSubview(cropCanvas_);
}

// Puts the horizontal shape list over a backdrop of the same area, then selects the first row to
// agree with the starting index 0.
void SPXImageShapeCropViewController::setupShapeList() {
    const Size screen = portraitScreen();
    auto backdrop = std::make_shared<View>(Rect(0, screen.height - 160, screen.width, 107));
    backdrop->setTag(89);
    SPXSkinManager::setShapeCropFreeBackgroundColor(backdrop);
    view()->addSubview(backdrop);
    listBackdrop_ = backdrop;

    auto self = std::static_pointer_cast<SPXImageShapeCropViewController>(shared_from_this());
    // A table turned a quarter to the left, so its rows run left to right over
    // (0, S - 160, W, 107); its own bounds are 107 across and W along the rows.
    tableView_ = std::make_shared<SPXCustomSelectionTableView>(Rect(0, 0, 107, screen.width));
    tableView_->setContentInset(EdgeInsets{5.5f, 0, 5.5f, 0});
    tableView_->setTransform(AffineTransform::makeRotation(-kQuarterTurn));
    // A turned view is placed by its centre, since its frame follows from the transform. With a
    // screen height of 568 the centre is at y = 461.5, so the 107-point strip runs from 408 to
    // 515.
    tableView_->setCenter({screen.width / 2, screen.height - 160 + 107.0f / 2});
    tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    tableView_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    SPXSkinManager::setShapeCropShapeBackgroundColor(tableView_);
    view()->addSubview(tableView_);
    tableView_->reloadData();
    if (tableView_->numberOfRowsInSection(0) > 0)
        tableView_->selectRowAtIndexPath_animated_scrollPosition(IndexPath::indexPathForRow_inSection(0, 0), false,
                                                                 TableViewScrollPosition::Top);
}

// Builds the bar with Cancel, the two mode buttons and OK, together with the thin lines that frame
// the list.
void SPXImageShapeCropViewController::setupBottomMenu() {
    const Size screen = portraitScreen();
    const CGFloat W = screen.width, S = screen.height;
    auto top = std::make_shared<ImageView>(Rect(0, S - 160, W, 0.5f));
    SPXSkinManager::setShapeCropShadowTop(top);
    view()->addSubview(top);
    auto bottom = std::make_shared<View>(Rect(0, S - 53.5f, W, 0.5f));
    SPXSkinManager::setShapeCropShadowBottom(bottom);
    view()->addSubview(bottom);

    menuView_ = std::make_shared<ImageView>(Rect(0, S - 53, W, 53));
    menuView_->setUserInteractionEnabled(true);
    SPXSkinManager::setShapeCropBottomMenuBackground(menuView_);
    view()->addSubview(menuView_);
    auto divider = std::make_shared<View>(Rect(W / 2, (53 - 23) / 2.0f, 0.5f, 23));
    SPXSkinManager::setShapeCropBottomMenuDivider(divider);
    menuView_->addSubview(divider);

    auto self = std::static_pointer_cast<SPXImageShapeCropViewController>(shared_from_this());
    std::weak_ptr<SPXImageShapeCropViewController> weak = self;
    // Creates a menu button and, if a method is given, calls it on touch up. The handler holds the
    // screen weakly, so the button does not keep the screen alive. Exclusive touch stops two of
    // these buttons from being pressed together.
    auto makeButton = [&](const Rect& frame, const char* selector, void (SPXImageShapeCropViewController::*action)()) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(frame);
        button->setExclusiveTouch(true);
        if (action)
            button->addTarget_action_forControlEvents(
                self, selector,
                [weak, action](Control&, Event*) {
                    if (auto screen = weak.lock()) ((*screen).*action)();
                },
                kControlEventTouchUpInside);
        menuView_->addSubview(button);
        return button;
    };
    cancelButton_ = makeButton(Rect(7, 7, 83, 40), "tapCancelButton", &SPXImageShapeCropViewController::tapCancelButton);
    cancelButton_->setTitle_forState(SPXLocalizedString("Cancel"), kControlStateNormal);
    SPXSkinManager::setShapeCropBottomMenuButtonCancel(cancelButton_);
    // No method is passed for the two mode buttons because their handler needs to know which one
    // was tapped; the loop below connects them.
    shapeButton_ = makeButton(Rect(W / 2 - 55, 7, 55, 40), "handleCropMenuButton:", nullptr);
    shapeButton_->setTag(88);
    shapeButton_->setSelected(true);
    SPXSkinManager::setShapeCropBottomMenuButtonShape(shapeButton_);
    freeButton_ = makeButton(Rect(W / 2, 7, 55, 40), "handleCropMenuButton:", nullptr);
    freeButton_->setTag(99);
    SPXSkinManager::setShapeCropBottomMenuButtonFree(freeButton_);
    for (const auto& modeButton : {shapeButton_, freeButton_}) {
        std::weak_ptr<Button> weakButton = modeButton;
        modeButton->addTarget_action_forControlEvents(
            self, "handleCropMenuButton:",
            [weak, weakButton](Control&, Event*) {
                auto screen = weak.lock();
                auto button = weakButton.lock();
                if (screen && button) screen->handleCropMenuButton(button);
            },
            kControlEventTouchUpInside);
    }
    okButton_ = makeButton(Rect(W - 90, 7, 83, 40), "tapOkButton", &SPXImageShapeCropViewController::tapOkButton);
    okButton_->setTag(59);
    // The title follows the two ways out of tapOkButton: a collage gets the cut-out at once,
    // otherwise the border step comes next. It is chosen here once, so the collage delegate has to
    // be set before the view loads.
    okButton_->setTitle_forState(SPXLocalizedString(collageDelegate() ? "Done" : "Next"), kControlStateNormal);
    okButton_->titleLabel()->setNumberOfLines(1);
    okButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    okButton_->setTitleEdgeInsets(EdgeInsets{0, 5, 0, 5});
    SPXSkinManager::setShapeCropBottomMenuButtonNext(okButton_);
}

// Adds the long press that previews the result and the double tap, both on the zoomed view, so
// they work in shape mode and in free mode as far as their handlers allow.
void SPXImageShapeCropViewController::setupGestures() {
    auto self = std::static_pointer_cast<SPXImageShapeCropViewController>(shared_from_this());
    std::weak_ptr<SPXImageShapeCropViewController> weak = self;
    auto press = std::make_shared<LongPressGestureRecognizer>();
    press->setMinimumPressDuration(0.3);
    // With only one point of movement allowed, a finger that starts to drag drops out of the long
    // press and is left to the other gestures.
    press->setAllowableMovement(1);
    press->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
    press->addTarget_action(self, "handleLongpressGesture:", [weak](GestureRecognizer& recognizer) {
        if (auto screen = weak.lock()) screen->handleLongpressGesture(recognizer);
    });
    scrollTargetView_->addGestureRecognizer(press);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(2);
    tap->setNumberOfTouchesRequired(1);
    tap->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
    tap->addTarget_action(self, "handleTapGesture:", [weak](GestureRecognizer& recognizer) {
        if (auto screen = weak.lock()) screen->handleTapGesture(recognizer);
    });
    scrollTargetView_->addGestureRecognizer(tap);
}

// ---- Shapes ----

void SPXImageShapeCropViewController::saveEditState(std::int64_t index) {
    // Stores the scroll offset, the zoom and the crop helper's state in the shape's slot. It reads
    // the live views, so it must run before they are changed for another shape or for free mode.
    // An index outside the array is ignored.
    if (index < 0 || index >= static_cast<std::int64_t>(shapeInfoArray_.size())) return;
    auto& placement = *shapeInfoArray_[static_cast<std::size_t>(index)];
    placement.contentOffset = imageScrollView_->contentOffset();
    placement.zoomScale = imageScrollView_->zoomScale();
    cropCanvas_->saveCropHelperState(placement);
}

// Puts a slot's state back on the views. Callers coming from free mode must clear isFreeMode_
// first, so that the scroll callbacks set off by the new zoom reach the crop canvas. An index
// outside the array is ignored.
void SPXImageShapeCropViewController::restoreEditState(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(shapeInfoArray_.size())) return;
    const auto& placement = *shapeInfoArray_[static_cast<std::size_t>(index)];
    cropCanvas_->restoreCropHelperState(placement);
    changeScrollViewBounds(0);
    // The zoom comes before the offset, because a change of zoom moves the content and would
    // disturb an offset set earlier.
    imageScrollView_->setZoomScale(placement.zoomScale);
    imageScrollView_->setContentOffset(placement.contentOffset);
    imageScrollView_->setRequiredNumberOfTouchesForScroll(1);
    // The photo may still carry the free outline's layer as its mask, so the helper is put back
    // each time.
    imageView_->layer()->setMask(cropCanvas_->cropHelper());
    imageView_->setNeedsDisplay();
    // A shape always gives something to cut, unlike free mode, where OK waits for an outline.
    okButton_->setEnabled(true);
}

// Resizes both photo views to the canvas less a margin, 0 for shapes and 30 for free drawing, and
// tells the free-draw controller the new bounds so that its drawing matches the photo.
void SPXImageShapeCropViewController::changeScrollViewBounds(CGFloat margin) {
    const Size photo = shownSize(originalImage_);
    const CGFloat cw = canvasSize_.width, ch = canvasSize_.height;
    auto mode = ContentMode::ScaleAspectFit;
    // A photo more than 15 points smaller than the canvas both ways is centred without any margin.
    // On a 320 by 408 canvas a 300 by 380 photo qualifies, as 315 is under 320 and 395 under 408.
    if (photo.width + 15 < cw && photo.height + 15 < ch) {
        margin = 0;
        mode = ContentMode::Center;
    }
    // The origin is half the margin each way, so coordinates inside the shrunken view still read
    // as canvas points. A 30-point margin on 320 by 408 gives (15, 19.125, 290, 369.75).
    // freeOutlineToCanvas undoes exactly this rectangle.
    const Rect bounds(margin / 2, (ch / cw) * margin / 2, cw - margin, ch - (ch / cw) * margin);
    for (const auto& photoView : {inactiveView_, imageView_}) {
        photoView->setBounds(bounds);
        photoView->setContentMode(mode);
        photoView->setImage(originalImage_);
    }
    if (freeDrawController_) freeDrawController_->changeViewBounds(bounds);
}

// Switches shapes in a fixed order: save the old slot, name the new shape, restore its slot, and
// only then move selectedShapeIndex_. Moving the index earlier would write the old shape's state
// into the new shape's slot.
void SPXImageShapeCropViewController::selectShapeAtIndex(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(shapeInfoArray_.size())) return;
    // Only the first sixteen shapes have an action name; a later one is selected without a tracker
    // call.
    if (index < 16) TapsyTracker::didClickWithAreaId_action(kArea, shapeClickActions()[static_cast<std::size_t>(index)]);
    saveEditState(selectedShapeIndex_);
    cropCanvas_->setShapeName(shapeNameForIndex(index));
    restoreEditState(index);
    selectedShapeIndex_ = static_cast<std::int32_t>(index);
}

// ---- Table ----

std::int64_t SPXImageShapeCropViewController::tableView_numberOfRowsInSection(TableView&, std::int64_t) {
    return static_cast<std::int64_t>(SPXShapeManager::sharedInstance()->getShapeCount());
}

std::optional<SPXImageShapeCropViewController::CGFloat> SPXImageShapeCropViewController::tableView_heightForRowAtIndexPath(
    TableView&, const IndexPath&) {
    // Because the table is turned, the row height is the width each shape takes along the screen.
    return 51;
}

std::shared_ptr<TableViewCell> SPXImageShapeCropViewController::tableView_cellForRowAtIndexPath(
    TableView& tableView, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SPXShapeCropCell>(
        tableView.dequeueReusableCellWithIdentifier(SPXShapeCropCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<SPXShapeCropCell>(TableViewCellStyle::Default, SPXShapeCropCell::kReuseIdentifier);
        cell->setCustomTableView(tableView_);
        auto self = std::static_pointer_cast<SPXImageShapeCropViewController>(shared_from_this());
        std::weak_ptr<SPXImageShapeCropViewController> weak = self;
        auto press = std::make_shared<LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.2);
        press->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
        // The recognizer is added once per cell and stays with it through reuse, so the handler
        // looks up the cell's row when the press happens and does not capture an index.
        press->addTarget_action(self, "tapBorderThumbLongPress:", [weak](GestureRecognizer& recognizer) {
            if (auto screen = weak.lock()) screen->tapBorderThumbLongPress(recognizer);
        });
        cell->addGestureRecognizer(press);
    }
    // The icons are set on every pass because a reused cell still carries those of its former row.
    cell->setIcons(SPXSkinManager::getShapeCropShapeIconForNormalWithIndex(indexPath.row()),
                   SPXSkinManager::getShapeCropShapeIconForSelectedWithIndex(indexPath.row()));
    return cell;
}

void SPXImageShapeCropViewController::tableView_didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    selectShapeAtIndex(indexPath.row());
}

// ---- Scroll view ----

std::optional<std::shared_ptr<View>> SPXImageShapeCropViewController::viewForZoomingInScrollView(
    ScrollView& scrollView) {
    // Only the photo's scroll view may zoom; for any other the answer is left open.
    if (&scrollView != imageScrollView_.get()) return std::nullopt;
    return scrollTargetView_;
}

// Passes the current scale to whichever canvas is active and marks it as not final for the
// free-draw controller. Moving the photo also ends a running preview, so the helper returns to the
// photo view.
void SPXImageShapeCropViewController::scrollViewDidScroll(ScrollView& scrollView) {
    if (&scrollView != imageScrollView_.get()) return;
    scrollView.setClipsToBounds(true);
    if (isFreeMode_)
        freeDrawController_->setZoomScale_isEnd(scrollView.zoomScale(), false);
    else
        cropCanvas_->setZoomScale(scrollView.zoomScale());
    if (isMaskingOn_) endMaskingPreview();
}

void SPXImageShapeCropViewController::scrollViewDidZoom(ScrollView& scrollView) {
    if (&scrollView != imageScrollView_.get()) return;
    scrollView.setClipsToBounds(true);
    if (isFreeMode_)
        freeDrawController_->setZoomScale_isEnd(scrollView.zoomScale(), false);
    else
        cropCanvas_->setZoomScale(scrollView.zoomScale());
    if (isMaskingOn_) endMaskingPreview();
}

void SPXImageShapeCropViewController::scrollViewWillBeginDecelerating(ScrollView& scrollView) {
    if (&scrollView == imageScrollView_.get() && !isFreeMode_) cropCanvas_->setZoomScale(scrollView.zoomScale());
}

void SPXImageShapeCropViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    if (&scrollView == imageScrollView_.get() && !isFreeMode_) cropCanvas_->setZoomScale(scrollView.zoomScale());
}

// The free-draw controller is told here that the scale is final; the callbacks during the zoom
// report it as still changing.
void SPXImageShapeCropViewController::scrollViewDidEndZooming_withView_atScale(ScrollView& scrollView, View*,
                                                                               CGFloat scale) {
    if (&scrollView == imageScrollView_.get() && isFreeMode_) freeDrawController_->setZoomScale_isEnd(scale, true);
}

// ---- Gestures ----

void SPXImageShapeCropViewController::endMaskingPreview() {
    // Can be reached from a scroll, a zoom or the end of the press, whichever comes first; the
    // flag makes the later calls do nothing. Masking is turned off before the helper goes back to
    // the photo view, since the helper can mask only one layer at a time.
    if (!isMaskingOn_) return;
    cropCanvas_->turnOffMasking();
    imageView_->layer()->setMask(cropCanvas_->cropHelper());
    isMaskingOn_ = false;
}

// The preview lasts as long as the finger is held. In free mode the controller does its own
// masking, and isMaskingOn_ stays out of it.
void SPXImageShapeCropViewController::handleLongpressGesture(GestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    if (isFreeMode_) {
        if (state == GestureRecognizerState::Began)
            freeDrawController_->turnOnMasking();
        else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled)
            freeDrawController_->turnOffMasking();
        return;
    }
    if (state == GestureRecognizerState::Began) {
        isMaskingOn_ = true;
        // A layer masks one layer at a time: the photo view lends the helper to the zoom view.
        imageView_->layer()->setMask(nullptr);
        cropCanvas_->turnOnMasking();
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        endMaskingPreview();
    }
}

// Refuses a long press while a free outline is being edited, so that the preview does not cut into
// the editing. Other gestures, and long presses at other times, may begin.
bool SPXImageShapeCropViewController::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (dynamic_cast<LongPressGestureRecognizer*>(&recognizer) && isFreeMode_ && freeDrawController_->isEditing())
        return false;
    return true;
}

// Counts only in shape mode and only inside the helper, tested in the crop canvas's own
// coordinates. The canvas is then given its current shape name again.
void SPXImageShapeCropViewController::handleTapGesture(GestureRecognizer& recognizer) {
    if (isFreeMode_) return;
    const Point location = recognizer.locationInView(cropCanvas_.get());
    if (cropCanvas_->helperContainsPoint(location)) cropCanvas_->setShapeName(cropCanvas_->shapeName());
}

// Holding a thumbnail previews a shape without choosing it. The selected shape's own thumbnail
// shows the masked result; another one puts that shape on the canvas until the finger lifts.
// selectedShapeIndex_ stays as it is throughout.
void SPXImageShapeCropViewController::tapBorderThumbLongPress(GestureRecognizer& recognizer) {
    auto cell = std::dynamic_pointer_cast<SPXShapeCropCell>(recognizer.view());
    if (!cell || !tableView_) return;
    auto pressed = tableView_->indexPathForCell(cell.get());
    if (!pressed) return;
    const std::int64_t p = pressed->row();
    const std::int64_t s = selectedShapeIndex_;
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        // The photo cannot be moved during the hold. This preview does not set isMaskingOn_, so a
        // scroll would not end it.
        imageScrollView_->setUserInteractionEnabled(false);
        if (p == s) {
            imageView_->layer()->setMask(nullptr);
            cropCanvas_->turnOnMasking();
        } else {
            // The selected shape's live state is saved first, as restoring the pressed shape's
            // slot replaces it on the views.
            saveEditState(s);
            cropCanvas_->setShapeName(shapeNameForIndex(p));
            restoreEditState(p);
        }
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        if (p == s) {
            cropCanvas_->turnOffMasking();
            imageView_->layer()->setMask(cropCanvas_->cropHelper());
        } else {
            // The pressed shape's slot is not saved, so the preview leaves its placement
            // unchanged, and the selected shape returns as it was saved at the start.
            cropCanvas_->setShapeName(shapeNameForIndex(s));
            restoreEditState(s);
        }
        imageScrollView_->setUserInteractionEnabled(true);
    }
}

// ---- Shapes or free outline ----

void SPXImageShapeCropViewController::handleCropMenuButton(const std::shared_ptr<Button>& sender) {
    // Ignores a sender that is neither mode button and a tap on the mode already active. A
    // repeated switch would save and restore state for the wrong mode.
    if (!sender || (sender != shapeButton_ && sender != freeButton_)) return;
    const bool toFree = sender == freeButton_;
    if (toFree == isFreeMode_) return;
    shapeButton_->setSelected(!toFree);
    freeButton_->setSelected(toFree);
    changeCropMenu(toFree);
}

void SPXImageShapeCropViewController::saveFreeDrawEditState() {
    freeDrawController_->saveEditState(
        SPXFreeDrawEditState{imageScrollView_->contentOffset(), imageScrollView_->zoomScale()});
}

// Brings back the free mode's view. On the first visit there is no saved state, so the zoom is 1
// and the offset is left alone. The margin is applied before the zoom and offset that build on it.
void SPXImageShapeCropViewController::restoreFreeDrawEditState() {
    const auto state = freeDrawController_->restoreEditState();
    changeScrollViewBounds(30);
    const float zoom = state ? state->zoomScale : 1.0f;
    imageScrollView_->setZoomScale(zoom);
    if (state) imageScrollView_->setContentOffset(state->contentOffset);
    // While drawing, one finger belongs to the outline, so scrolling takes two; in the
    // controller's other modes one is enough.
    imageScrollView_->setRequiredNumberOfTouchesForScroll(
        freeDrawController_->freeDrawCropMode() == SPXFreeDrawController::Draw ? 2 : 1);
    // Reads the scale back from the scroll view, which limits it to between 1 and 4, and reports
    // it as final.
    freeDrawController_->setZoomScale_isEnd(imageScrollView_->zoomScale(), true);
}

// Swaps the two modes in two stages: the state is changed at once, then the two menus cross over
// in an animation. In both directions the mode being left is saved before the other is restored,
// since both share one scroll view.
void SPXImageShapeCropViewController::changeCropMenu(bool toFree) {
    const Size screen = portraitScreen();
    const Rect shown(0, screen.height - 160, screen.width, 107);
    const Rect below(0, screen.height, screen.width, 107);
    const auto menu = freeDrawController_->freeDrawMenuView();
    if (toFree) {
        cropCanvas_->setHidden(true);
        // Stays disabled until the free-draw controller reports an outline through
        // freeDrawController_didDrawEndedCropLayer.
        okButton_->setEnabled(false);
        saveEditState(selectedShapeIndex_);
        // Set after the shape's state is saved and before the free state is restored, so that the
        // scroll callbacks caused by the restore go to the free-draw controller.
        isFreeMode_ = true;
        freeDrawController_->setCanvasHidden(false);
        restoreFreeDrawEditState();
    } else {
        saveFreeDrawEditState();
        // Cleared before restoreEditState, for the same reason in the other direction: the
        // restored zoom must reach the crop canvas.
        isFreeMode_ = false;
        cropCanvas_->setHidden(false);
        // Free mode hides the dim copy while there is no outline, so it has to be shown again for
        // the shapes.
        inactiveView_->setHidden(false);
        freeDrawController_->setCanvasHidden(true);
        restoreEditState(selectedShapeIndex_);
    }
    // The incoming menu slides up from below the screen, fading in, as the other one slides
    // down, fading out. The list is turned a quarter, so it is moved by its centre (its frame
    // is (0, S - 160, W, 107) in place, (0, S, W, 107) below). The outgoing menu is hidden once
    // it is down, so it is seen leaving.
    const std::shared_ptr<View> list = tableView_;
    const Point listShown(screen.width / 2, shown.origin.y + shown.size.height / 2);
    const Point listBelow(screen.width / 2, below.origin.y + below.size.height / 2);
    // Moves one of the two menus to its place or below the screen and sets its opacity to match.
    // The first argument picks the free menu or the list, the second says whether it is coming in.
    // A missing view is skipped.
    const auto place = [menu, list, shown, below, listShown, listBelow](bool free, bool in) {
        if (free && menu) menu->setFrame(in ? shown : below);
        if (!free && list) list->setCenter(in ? listShown : listBelow);
        if (const auto& v = free ? menu : list) v->setAlpha(in ? 1.0f : 0.0f);
    };
    if (const auto& incoming = toFree ? menu : list) {
        // The incoming menu is set below the screen before the animation starts, so that it slides
        // from there and not from wherever it was last left.
        place(toFree, false);
        incoming->setHidden(true);
    }
    auto& application = Application::sharedApplication();
    // Touches are ignored until the completion runs, so a second switch cannot start halfway. Each
    // begin needs its matching end, or the whole application would stay deaf to touches.
    application.beginIgnoringInteractionEvents();
    std::weak_ptr<View> weakMenu = menu;
    std::weak_ptr<View> weakList = list;
    View::animateWithDuration_animations_completion(
        0.3,
        [place, menu, list, toFree] {
            place(toFree, true);
            place(!toFree, false);
            if (const auto& incoming = toFree ? menu : list) incoming->setHidden(false);
        },
        [weakMenu, weakList, toFree](bool) {
            // The views are held weakly and checked, while the end of the ignoring does not depend
            // on either still being there.
            if (const auto outgoing = toFree ? weakList.lock() : weakMenu.lock()) outgoing->setHidden(true);
            Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

// A layer means there is an outline to cut: the photo shows bright inside it over the dim copy,
// and OK is enabled. A null layer removes the mask, so the whole photo is bright, the dim copy is
// hidden and OK is disabled.
void SPXImageShapeCropViewController::freeDrawController_didDrawEndedCropLayer(
    SPXFreeDrawController*, const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) {
    imageView_->layer()->setMask(layer);
    imageView_->setNeedsDisplay();
    inactiveView_->setHidden(layer == nullptr);
    okButton_->setEnabled(layer != nullptr);
}

// Saves the view while the controller is still in the old mode, so the offset and zoom are stored
// for that mode; the matching callback below applies those of the new one.
void SPXImageShapeCropViewController::freeDrawControllerWillChangeDrawMode(SPXFreeDrawController*) {
    saveFreeDrawEditState();
}

// Without a saved state the present zoom and offset carry over; the number of scrolling fingers is
// set either way.
void SPXImageShapeCropViewController::freeDrawController_didChangeDrawMode(
    SPXFreeDrawController* controller, const std::optional<SPXFreeDrawEditState>& state) {
    if (state) {
        imageScrollView_->setZoomScale(state->zoomScale);
        imageScrollView_->setContentOffset(state->contentOffset);
    }
    imageScrollView_->setRequiredNumberOfTouchesForScroll(
        controller && controller->freeDrawCropMode() == SPXFreeDrawController::Draw ? 2 : 1);
}

AffineTransform SPXImageShapeCropViewController::freeOutlineToCanvas() const {
    // The photo views are smaller in free mode (30-point margin): from their bounds back to the
    // canvas of shape mode, where the photo lies at fitImageFrame.
    const Rect bounds = imageView_->bounds();
    // Views without height give no scale, so the outline is then left unchanged and a division by
    // zero is avoided.
    if (!(bounds.size.height > 0)) return AffineTransform::identity();
    // With bounds (15, 19.125, 290, 369.75) in a 408-point high canvas, f is about 1.1034. The
    // corner (15, 19.125) goes to (0, 0) and x = 305 goes to 320, the canvas's right edge.
    const CGFloat f = canvasSize_.height / bounds.size.height;
    return AffineTransform{f, 0, 0, f, -bounds.origin.x * f, -bounds.origin.y * f};
}

// ---- The cut ----

SPXImageShapeCropViewController::ImagePtr SPXImageShapeCropViewController::cropImageWithFillAlpha_rect(
    const ImagePtr& image, const Rect& rect) {
    // Cuts a rectangle given in bitmap pixels, which may reach past the photo. The orientation is
    // not looked at, so the image must already be upright. An empty rectangle gives null.
    if (!image || !image->CGImage() || rect.isEmpty()) return nullptr;
    const auto& bitmap = *image->CGImage();
    // Rounded outward to whole pixels, so nothing asked for is lost: x from 10.4 to 30.6 becomes
    // 10 to 31. The caller has to use the same rounding to know where the cut begins.
    const Rect whole = rect.integral();
    if (whole.minX() >= 0 && whole.minY() >= 0 && whole.maxX() <= bitmap.width() && whole.maxY() <= bitmap.height())
        return Image::imageWithCGImage(bitmap.croppedToRect(whole), image->scale());
    auto context = BitmapContext::createImageContext(whole.size, false, 1);
    if (!context) return nullptr;
    // The part inside the photo lands where it belongs; the rest stays transparent.
    context->translateCTM(-whole.origin.x, -whole.origin.y);
    // Drawn at scale 1, so that one point of the context is one pixel of the photo.
    Image::imageWithCGImage(image->CGImage(), 1)->drawInRect(*context, Rect(0, 0, bitmap.width(), bitmap.height()));
    return Image::imageWithCGImage(context->makeImage(), image->scale());
}

SPXImageShapeCropViewController::ImagePtr SPXImageShapeCropViewController::rotateImage_imageRect_angle(
    const ImagePtr& image, const Rect& rect, CGFloat angle, CGFloat side) {
    if (!image) return nullptr;
    const CGFloat w = rect.size.width, h = rect.size.height;
    // The square takes the largest of the three lengths, so the picture fits in it before it is
    // turned, and a caller can ask for more room through side.
    const CGFloat L = std::max({side, w, h});
    auto context = BitmapContext::createImageContext(Size(L, L), false, image->scale());
    if (!context) return nullptr;
    context->setInterpolationQuality(InterpolationQuality::High);
    // Moves the origin to the centre, turns, and moves it back, so that the picture turns about
    // the square's middle, where it is then drawn.
    context->translateCTM(L / 2, L / 2);
    context->rotateCTM(angle);
    context->translateCTM(-L / 2, -L / 2);
    image->drawInRect(*context, Rect((L - w) / 2, (L - h) / 2, w, h));
    return Image::imageWithCGImage(context->makeImage(), image->scale());
}

SPXImageShapeCropViewController::ImagePtr SPXImageShapeCropViewController::cropImage_rect(const ImagePtr& image,
                                                                                          const Rect& rect) {
    return UIImageSPXAdditions::croppedImage(image, rect);
}

double SPXImageShapeCropViewController::areaLimitFactor(double area, Size pixels) {
    // The factor is for each side, hence the root. With the own area counted twice, the limited
    // picture has at most about half of the given area: 2000 by 1000 pixels against an area of
    // 1,000,000 gives sqrt(1 / 4) = 0.5, so 1000 by 500. An empty picture gives 1 and is left
    // alone.
    const double own = 2.0 * pixels.width * pixels.height;
    if (!(own > 0)) return 1.0;
    return std::sqrt(std::min(1.0, area / own));
}

SPXImageShapeCropViewController::ImagePtr SPXImageShapeCropViewController::limitImageArea(ImagePtr image,
                                                                                          double area) {
    if (!image) return nullptr;
    // Captures the image by reference, so it measures the current picture again after every
    // halving.
    const auto pixels = [&image] {
        return Size(image->size().width * image->scale(), image->size().height * image->scale());
    };
    const double k = areaLimitFactor(area, pixels());
    // An exact comparison works here because the factor is capped at 1.0 and the root of 1.0 is
    // 1.0. A picture within the limit is returned without being resampled.
    if (k == 1.0) return image;
    double f = k;
    // Large reductions go in halves to keep detail, and f doubles to keep the total right. For k =
    // 0.2 it goes 0.4, then 0.8: a width of 4000 becomes 2000, 1000 and finally 800, which is 4000
    // times 0.2.
    while (f < 0.5) {
        const Size half(std::ceil(pixels().width / 2), std::ceil(pixels().height / 2));
        image = UIImageSPXAdditions::resize_interpolationQuality(image, half, InterpolationQuality::High);
        if (!image) return nullptr;
        f *= 2;
    }
    // Rounding up keeps at least one pixel each way. It also means the two sides can shrink by
    // slightly different factors, which makeFreeCutout measures afterwards.
    const Size last(std::ceil(pixels().width * f), std::ceil(pixels().height * f));
    return UIImageSPXAdditions::resize_interpolationQuality(image, last, InterpolationQuality::High);
}

std::optional<SPXShapeCropResult> SPXImageShapeCropViewController::makeCutout() {
    // The height check also protects the division for r below. From here on the shape is cut in
    // steps: take the box around the turned shape, turn it upright, cut the unrotated box out of
    // it, limit the area, and clip to the shape.
    if (!originalImage_ || !cropCanvas_ || !(fitImageFrame_.size.height > 0)) return std::nullopt;
    if (isFreeMode_) return makeFreeCutout();
    const auto helper = cropCanvas_->cropHelper();
    // The crop box in canvas points, its angle, its unrotated corner and size.
    const Rect box = helper->frame();
    const double a = helper->transform().rotationZ();
    const Point o = cropCanvas_->cropOrigin();
    const Size unrotated = cropCanvas_->cropBounds().size;

    const Size photo = shownSize(originalImage_);
    // Photo pixels per canvas point; xo and yo are the empty borders beside the photo, in pixels.
    // A 600 by 800 photo shown 306 by 408 in a 320 by 408 canvas has r = 1.96 and xo = 13.73, so
    // canvas x = 7, the photo's left edge, gives pixel 0.
    const double r = photo.height / fitImageFrame_.size.height;
    const double xo = (r * canvasSize_.width - photo.width) / 2;
    const double yo = (r * canvasSize_.height - photo.height) / 2;
    // The crop below works on raw pixels, so these must lie the way the photo is shown.
    auto upright = UIImageSPXAdditions::fixOrientation(originalImage_);

    const Rect pixels(float(box.origin.x * r - xo), float(box.origin.y * r - yo), float(box.size.width * r),
                      float(box.size.height * r));
    // The lengths are taken without their sign, so a flipped box still gives a usable size.
    const double U = std::fabs(unrotated.width) * r, V = std::fabs(unrotated.height) * r;
    // Written as not at least 1 so that a value that is not a number is refused too.
    if (!(pixels.size.width >= 1) || !(pixels.size.height >= 1) || !(U >= 1) || !(V >= 1)) {
        platform::foundation::log("SPXImageShapeCropViewController: the shape's box is under one pixel; nothing is cut");
        return std::nullopt;
    }
    auto c1 = cropImageWithFillAlpha_rect(upright, pixels);
    if (!c1) return std::nullopt;
    // The cut began at the outward-rounded corner and not at pixels itself, so the corner's
    // position must be measured from this rectangle.
    const Rect c1Rect = pixels.integral();
    const Size c1Size = c1Rect.size;
    // The square must also hold the unrotated box: a long thin shape turned near 45 degrees is
    // longer than its turned box is wide.
    const CGFloat L = std::ceil(std::max({c1Size.width, c1Size.height, float(U), float(V)}));
    auto c2 = rotateImage_imageRect_angle(c1, Rect(0, 0, c1Size.width, c1Size.height), float(-a), L);
    if (!c2) return std::nullopt;
    // The unrotated corner in the square, turned with the picture.
    const double ux = (o.x * r - xo) - c1Rect.origin.x + (L - c1Size.width) / 2;
    const double uy = (o.y * r - yo) - c1Rect.origin.y + (L - c1Size.height) / 2;
    const double cx = L / 2.0, cy = L / 2.0;
    const double ca = std::cos(-a), sa = std::sin(-a);
    // A 100 by 60 box turned by 90 degrees about (200, 200), with r = 1 and no borders, has its
    // corner at (230, 150) and a turned box of (170, 150, 60, 100). Then L = 100 and ux, uy = 80,
    // 0, which turn back to 0, 20. The cut is (0, 20, 100, 60), centred in the square.
    const double tx = cx + (ux - cx) * ca - (uy - cy) * sa;
    const double ty = cy + (ux - cx) * sa + (uy - cy) * ca;
    auto c3 = cropImage_rect(c2, Rect(float(std::round(tx)), float(std::round(ty)), float(std::round(U)),
                                      float(std::round(V))));
    if (!c3) return std::nullopt;

    // Limit the area, halving first for quality.
    const Size edit = editImageSize();
    const double s = Screen::mainScreen()->scale();
    // The larger of the edit size and the canvas in device pixels sets the limit.
    const double area = std::max(double(edit.width) * edit.height,
                                 (s * canvasSize_.width) * (s * canvasSize_.height));
    c3 = limitImageArea(c3, area);
    if (!c3) return std::nullopt;

    const CGFloat Wc = c3->size().width, Hc = c3->size().height;
    Path path;
    // The selected row names the shape, with selectedShapeIndex_ as the fallback when no row is
    // selected.
    const auto row = tableView_ ? tableView_->indexPathForSelectedRow() : std::nullopt;
    if (auto shape = SPXShapeManager::sharedInstance()->shape(shapeNameForIndex(row ? row->row() : selectedShapeIndex_)))
        path = *shape;
    // Differing signs mean the shape is mirrored; flipping both ways amounts to a half turn, not a
    // mirror image. Shape paths are drawn in a 320 by 320 square. At Wc = 640 a mirrored x of 80
    // lands on 640 - 160 = 480, a plain one on 160.
    const bool mirrored = (cropCanvas_->scaleX() > 0) != (cropCanvas_->scaleY() > 0);
    if (mirrored)
        path.applyTransform(AffineTransform{-Wc / 320, 0, 0, Hc / 320, Wc, 0});
    else
        path.applyTransform(AffineTransform::makeScale(Wc / 320, Hc / 320));
    auto cut = UIImageSPXAdditions::cropWithMaskClipPath(c3, path);
    if (!cut) return std::nullopt;
    return SPXShapeCropResult{cut, path};
}

// ---- OK and Cancel ----

void SPXImageShapeCropViewController::tapOkButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "nextbutton");
    auto result = makeCutout();
    // Without a cut-out the screen simply stays open and nothing is reported.
    if (!result) return;
    if (auto collage = collageDelegate()) {
        auto meta = std::make_shared<SPXImageShapeMetaData>();
        if (isFreeMode_) {
            // The marker for a free outline, which viewDidLoad reads to reopen in free mode.
            meta->setSelectedShapeIndex(-1);
            meta->setShapeMetaInfo(freeDrawController_->getFreeMetaInfo());
            collage->cropViewControllerDidFinishCropped_withImage_cropPath_saveMetaInfo(this, result->image,
                                                                                      result->cropPath, meta);
            return;
        }
        meta->setSelectedShapeIndex(selectedShapeIndex_);
        // The slot may be older than what is on screen, so it is brought up to date before the
        // copy is made. The holder gets a copy, so later edits here do not reach it.
        saveEditState(selectedShapeIndex_);
        if (selectedShapeIndex_ >= 0 && selectedShapeIndex_ < static_cast<std::int32_t>(shapeInfoArray_.size()))
            meta->setShapeMetaInfo(
                shapeInfoArray_[static_cast<std::size_t>(selectedShapeIndex_)]->copy());
        collage->cropViewControllerDidFinishCropped_withImage_cropPath_saveMetaInfo(this, result->image,
                                                                                  result->cropPath, meta);
        return;
    }
    auto stampMenu = delegate();
    // Without a collage the flow needs the delegate for the border step, which uses it as both
    // delegate and data source.
    if (!stampMenu) {
        platform::foundation::log("SPXImageShapeCropViewController: the creator is gone; the crop ends");
        finishFlow();
        return;
    }
    auto step = SPXBorderViewController::create(result->image, result->cropPath);
    step->setTalloStickerAreaId("cmr_psb");
    step->setDelegate(stampMenu);
    step->setDataSource(stampMenu);
    if (auto navigation = navigationController()) navigation->pushViewController_animated(step, true);
}

// Leaves the way the screen was opened: a presented navigation controller is dismissed as a whole,
// a plain one pops this screen, and a screen presented without navigation dismisses itself.
void SPXImageShapeCropViewController::finishFlow() {
    SPXActivityHUD::dismiss();
    if (auto navigation = navigationController()) {
        if (navigation->presentingViewController()) {
            navigation->dismissViewControllerAnimated_completion(true);
            return;
        }
        navigation->popViewControllerAnimated(true);
        return;
    }
    if (presentingViewController()) dismissViewControllerAnimated_completion(true);
}

// Reports nothing to either delegate. A collage's stored shape placement is unaffected, because
// viewDidLoad worked on a copy of it.
void SPXImageShapeCropViewController::tapCancelButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "cancelbutton");
    if (collageDelegate()) {
        dismissViewControllerAnimated_completion(true);
        return;
    }
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// The free outline's cut: the outline's box is not turned, so the photo is cut straight to the
// box (transparent where the box leaves the photo), limited in area, and clipped to the union of
// the closed outlines mapped into the cut-out's pixels.
std::optional<SPXShapeCropResult> SPXImageShapeCropViewController::makeFreeCutout() {
    // The outlines were drawn over the photo with its margin, whereas r, xo and yo below belong to
    // the full-size canvas, so this mapping has to come first.
    const auto toCanvas = freeOutlineToCanvas();
    std::vector<Path> outlines = freeDrawController_->getPaths();
    if (outlines.empty()) return std::nullopt;
    Path whole = freeDrawController_->getCGPath();
    whole.applyTransform(toCanvas);
    const Rect box = whole.boundingBox();
    const Size photo = shownSize(originalImage_);
    const double r = photo.height / fitImageFrame_.size.height;
    const double xo = (r * canvasSize_.width - photo.width) / 2;
    const double yo = (r * canvasSize_.height - photo.height) / 2;
    // Rounded to whole pixels here, so the outward rounding in cropImageWithFillAlpha_rect changes
    // nothing and pixels.origin is the true corner of the cut.
    const Rect pixels(float(std::round(box.origin.x * r - xo)), float(std::round(box.origin.y * r - yo)),
                      float(std::round(box.size.width * r)), float(std::round(box.size.height * r)));
    if (box.isNull() || !(pixels.size.width >= 1) || !(pixels.size.height >= 1)) {
        platform::foundation::log("SPXImageShapeCropViewController: the outline's box is under one pixel; nothing is cut");
        return std::nullopt;
    }
    auto upright = UIImageSPXAdditions::fixOrientation(originalImage_);
    auto c3 = cropImageWithFillAlpha_rect(upright, pixels);
    if (!c3) return std::nullopt;
    // Kept so that the reduction by limitImageArea can be measured for each side.
    const Size before = c3->size();
    const Size edit = editImageSize();
    const double s = Screen::mainScreen()->scale();
    c3 = limitImageArea(c3, std::max(double(edit.width) * edit.height,
                                     (s * canvasSize_.width) * (s * canvasSize_.height)));
    if (!c3) return std::nullopt;
    // Canvas points to the cut-out's pixels: into the photo, from the cut's corner, then by the
    // area limit's factor in each direction.
    const double kx = c3->size().width / before.width, ky = c3->size().height / before.height;
    // With r = 2, xo = 10, a cut starting at pixel 90 and kx = 0.5, canvas x = 50 gives 100 - 100
    // = 0 and x = 100 gives (200 - 100) * 0.5 = 50.
    const AffineTransform toCutout{float(r * kx), 0, 0, float(r * ky), float(-(xo + pixels.origin.x) * kx),
                                   float(-(yo + pixels.origin.y) * ky)};
    Path cropPath;
    // The outlines are changed in place, because the clipping below takes them one by one in
    // cut-out pixels, while the result carries them joined in a single path.
    for (auto& outline : outlines) {
        outline.applyTransform(toCanvas);
        outline.applyTransform(toCutout);
        cropPath.appendPath(outline);
    }
    auto cut = UIImageSPXAdditions::cropWithMaskClipPaths(c3, outlines);
    if (!cut) return std::nullopt;
    return SPXShapeCropResult{cut, cropPath};
}
