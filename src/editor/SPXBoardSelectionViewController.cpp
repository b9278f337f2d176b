/*
 * Runs the screen on which a drawing board is picked, with a large preview, a sideways strip of
 * thumbnails and a menu bar. A row number selects a two-digit key from boardIndexes_, the key
 * gives a board kind, and the kind decides whether the board is filled with a colour, tiled from a
 * pattern or cropped from a picture. The current ratio steers board size, thumbnail crop and row
 * height, so a ratio change must also refresh the preview and reload the table. The chosen board
 * is drawn anew at full resolution and handed to the delegate.
 */
#include "editor/SPXBoardSelectionViewController.h"

#include <algorithm>
#include <cmath>

#include "editkit/SPXSkinManager+EditorTools.h"
#include "editor/SPXBoardCell.h"
#include "foundation/SPXAlbumManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomSelectionTableView.h"

using platform::graphics::AffineTransform;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

// Area id sent with each click this screen reports to the tracker.
constexpr const char* kArea = "cmr_bgs";
constexpr float kQuarterTurn = 1.5707964f;

// Strip order, where the position is the row and the entry is the key used in resource names and
// in the maps. It holds each key from 01 to 49 once; the row count comes from boardTypes_, so a
// key added here must be added there as well.
const char* const kDisplayOrder[] = {"01", "21", "02", "22", "15", "16", "17", "23", "41", "42", "12", "13", "43",
                                     "14", "25", "44", "24", "18", "40", "19", "45", "11", "20", "37", "26", "27",
                                     "31", "30", "28", "29", "33", "35", "32", "39", "34", "36", "38", "03", "04",
                                     "05", "06", "07", "08", "09", "10", "46", "47", "48", "49"};

// Pads to the key format of kDisplayOrder, so 7 becomes "07" and 12 stays "12". Without the zero
// the map lookups for the first nine boards would miss.
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

float screenScale() { return Screen::mainScreen()->scale(); }

}  // namespace

// ---- Creation ----

std::shared_ptr<SPXBoardSelectionViewController> SPXBoardSelectionViewController::create() {
    return std::make_shared<SPXBoardSelectionViewController>();
}

SPXBoardSelectionViewController::~SPXBoardSelectionViewController() = default;

unsigned SPXBoardSelectionViewController::supportedInterfaceOrientations() { return 2; }

// Gives an empty rectangle until setupImageView has run.
Rect SPXBoardSelectionViewController::imageViewFrame() const { return imageView_ ? imageView_->frame() : Rect(); }

std::string SPXBoardSelectionViewController::ratioIconName(std::int32_t ratio) {
    switch (ratio) {
        case SPXBoardRatioPortrait:
            return "album_icon_ratio2";
        case SPXBoardRatioLandscape:
            return "album_icon_ratio3";
        default:
            return "album_icon_ratio1";
    }
}

// Distance between row starts along the strip: 55 + 3 = 58 for portrait, 71 + 3 = 74 otherwise. It
// must agree with tableView_heightForRowAtIndexPath, because maintainScrollPosition computes
// offsets from it before the table has reloaded.
SPXBoardSelectionViewController::CGFloat SPXBoardSelectionViewController::rowExtent(std::int32_t ratio) {
    return ratio == SPXBoardRatioPortrait ? 58 : 74;
}

std::optional<std::int32_t> SPXBoardSelectionViewController::boardKind(const std::string& key) const {
    auto found = boardTypes_.find(key);
    if (found == boardTypes_.end()) return std::nullopt;
    return found->second;
}

// Falls back to row 0 when there is no table or no selection, so callers always have a row to
// draw.
std::int64_t SPXBoardSelectionViewController::selectedRow() const {
    auto selected = tableView_ ? tableView_->indexPathForSelectedRow() : std::nullopt;
    return selected ? selected->row() : 0;
}

void SPXBoardSelectionViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    // Stored first because the preview, the strip and later changeRatio all measure from it. The
    // board data must likewise be ready before setupImageView, which draws row 0 at once, and the
    // shadows come last so that they lie over the other views.
    viewSize_ = view()->bounds().size;
    view()->setBackgroundColor(SPXSkinManager::colorFromColorKey(32));
    setupBoardInfo();
    setupMenuBar();
    setupImageView();
    setupThumbnailTableView();
    setupShadowView();
}

// ---- Board data ----

void SPXBoardSelectionViewController::setupBoardInfo() {
    boardIndexes_.assign(std::begin(kDisplayOrder), std::end(kDisplayOrder));
    // Every key starts as a pattern, and the colour and picture entries below then overwrite their
    // own. Running this loop later would turn them back into patterns.
    for (int n = 1; n <= 49; ++n) boardTypes_[twoDigits(n)] = SPXBoardKindPattern;
    colorValues_ = {{"01", Color::rgbHex(0xFFFFFF)}, {"02", Color::rgbHex(0x000000)}, {"21", Color::rgbHex(0xCBCBCB)}};
    // Only keys with an entry in colorValues_ become colours, which createBoardImageWithIndex
    // relies on when it looks the colour up.
    for (const auto& [key, colour] : colorValues_) boardTypes_[key] = SPXBoardKindColor;
    for (const char* key : {"22", "23", "48", "49"}) {
        boardTypes_[key] = SPXBoardKindPicture;
        // These codes are read by cropImage_withSize_boardIndex: 0 selects the lower part for a
        // landscape board, 7 the centred band for a portrait one.
        horizontalCropAreas_[key] = 0;
        verticalCropAreas_[key] = 7;
    }
    currentRatio_ = SPXBoardRatioSquare;
    updateResolutionImageSize();
}

// Must run after each change of currentRatio_, since createBoardImageWithIndex and changeRatio
// read the stored size and not the ratio. The longer side is 640 for each ratio.
void SPXBoardSelectionViewController::updateResolutionImageSize() {
    switch (currentRatio_) {
        case SPXBoardRatioPortrait:
            resolutionImageSize_ = {480, 640};
            break;
        case SPXBoardRatioLandscape:
            resolutionImageSize_ = {640, 480};
            break;
        default:
            resolutionImageSize_ = {640, 640};
            break;
    }
}

// ---- Views ----

void SPXBoardSelectionViewController::setupMenuBar() {
    const Size s = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    auto self = std::static_pointer_cast<SPXBoardSelectionViewController>(shared_from_this());
    std::weak_ptr<SPXBoardSelectionViewController> weak = self;
    menuView_ = std::make_shared<ImageView>(Rect(0, s.height - 53, s.width, 53));
    menuView_->setUserInteractionEnabled(true);
    SPXSkinManager::setBoardBackgroundBottomMenu(menuView_);
    view()->addSubview(menuView_);

    auto makeButton = [&](const Rect& frame, const char* selector, void (SPXBoardSelectionViewController::*action)()) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(frame);
        // Keeps two menu buttons from being pressed at the same time.
        button->setExclusiveTouch(true);
        // The handler holds the screen weakly, so it does not keep the screen alive, and a tap
        // that arrives after the screen has gone does nothing.
        button->addTarget_action_forControlEvents(
            self, selector,
            [weak, action](Control&, Event*) {
                if (auto screen = weak.lock()) ((*screen).*action)();
            },
            kControlEventTouchUpInside);
        menuView_->addSubview(button);
        return button;
    };
    // Shares the width left beside the ratio button between two equal buttons. At width 320, half
    // is 103 and b is 127: cancel spans 55 to 182, design spans 186 to 313, which leaves the 4
    // point gap and the 7 point right margin.
    const CGFloat half = (s.width - 7 - 44 - 4 - 4 - 4 - 44 - 7) * 0.5f;
    const CGFloat b = half + 24;
    currentRatio_ = SPXBoardRatioSquare;
    ratioButton_ = makeButton(Rect(7, 7, 44, 40), "tapRatioButton", &SPXBoardSelectionViewController::tapRatioButton);
    SPXSkinManager::setBoardButtonRatio_withImageName(ratioButton_, ratioIconName(currentRatio_));
    cancelButton_ = makeButton(Rect(55, 7, b, 40), "tapCancelButton", &SPXBoardSelectionViewController::tapCancelButton);
    cancelButton_->setTitle_forState(SPXLocalizedString("Cancel"), kControlStateNormal);
    SPXSkinManager::setBoardButtonCancel(cancelButton_);
    okButton_ = makeButton(Rect(half + 55 + 24 + 4, 7, b, 40), "tapOkButton", &SPXBoardSelectionViewController::tapOkButton);
    okButton_->setTitle_forState(SPXLocalizedString("Design!"), kControlStateNormal);
    SPXSkinManager::setBoardButtonDesign(okButton_);
}

void SPXBoardSelectionViewController::setupImageView() {
    const CGFloat w = viewSize_.width;
    const CGFloat h = viewSize_.height;
    // The 160 points left free below are the strip's 107 plus the menu bar's 53. The same sum
    // appears in setupThumbnailTableView and changeRatio and has to change with them.
    auto area = std::make_shared<ImageView>(Rect(0, 0, w, h - 160));
    SPXSkinManager::setBoardBackgroundImageArea(area);
    view()->addSubview(area);
    // A square as wide as the view, centred vertically in the area. With a 320 by 568 view the
    // area is 408 high and the square starts at (408 - 320) / 2 = 44.
    imageView_ = std::make_shared<ImageView>(Rect(0, (h - 160 - w) * 0.5f, w, w));
    imageView_->setBackgroundColor(Color::clear());
    // Needs imageView_ to exist with its frame set, because the preview is resized to that frame.
    imageView_->setImage(previewImageForRow(0, true));
    area->addSubview(imageView_);
}

void SPXBoardSelectionViewController::setupThumbnailTableView() {
    const CGFloat w = viewSize_.width;
    const CGFloat h = viewSize_.height;
    // A table turned a quarter to the left, so its rows run left to right on screen over
    // (0, h - 160, w, 107); its own bounds are 107 across and w along the rows.
    tableView_ = std::make_shared<SPXCustomSelectionTableView>(Rect(0, 0, 107, w));
    // The inset makes the strip rest at offset -5.5 at its start, the value maintainScrollPosition
    // returns to.
    tableView_->setContentInset(EdgeInsets{5.5f, 0, 5.5f, 0});
    tableView_->setTransform(AffineTransform::makeRotation(-kQuarterTurn));
    // Positioned by its centre because a view's frame is not dependable once it carries a
    // rotation.
    tableView_->setCenter({w / 2, h - 160 + 107.0f / 2});
    auto self = std::static_pointer_cast<SPXBoardSelectionViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    tableView_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    SPXSkinManager::setBoardBackgroundThumbArea(tableView_);
    view()->addSubview(tableView_);
    tableView_->reloadData();
    // Selects the first row only after reloadData has given the table its rows. The matching
    // preview was already set in setupImageView.
    tableView_->selectRowAtIndexPath_animated_scrollPosition(IndexPath::indexPathForRow_inSection(0, 0), false,
                                                             TableViewScrollPosition::Top);
}

void SPXBoardSelectionViewController::setupShadowView() {
    const Size s = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    // Hairlines on the strip's two long edges, measured from the screen height. At 568 the upper
    // one lies at 408 and the lower one at 514.5, directly above the menu bar.
    auto top = std::make_shared<ImageView>(Rect(0, s.height - 53 - 107, s.width, 0.5f));
    SPXSkinManager::setBoardMenuShadowTop(top);
    view()->addSubview(top);
    auto bottom = std::make_shared<ImageView>(Rect(0, s.height - 53 - 0.5f, s.width, 0.5f));
    SPXSkinManager::setBoardMenuShadowBottom(bottom);
    view()->addSubview(bottom);
}

// ---- Images ----

SPXBoardSelectionViewController::ImagePtr SPXBoardSelectionViewController::boardResourceImage(const std::string& prefix,
                                                                                            const std::string& key) {
    // Tries the png before the jpg, so a board that has both uses the png. If neither exists the
    // miss is logged and null is returned, which callers must check.
    if (auto png = SPXSkinManager::classicImageWithName(prefix + key + ".png")) return png;
    if (auto jpg = SPXSkinManager::classicImageWithName(prefix + key + ".jpg")) return jpg;
    platform::foundation::log("SPXBoardSelectionViewController: no image " + prefix + key);
    return nullptr;
}

SPXBoardSelectionViewController::ImagePtr SPXBoardSelectionViewController::createImageWithColor_size(
    const Color& color, Size size) const {
    auto context = BitmapContext::createImageContext(size, false, screenScale());
    if (!context) return nullptr;
    context->setFillColor(color);
    context->fillRect(Rect(0, 0, size.width, size.height));
    return Image::imageWithCGImage(context->makeImage(), screenScale());
}

SPXBoardSelectionViewController::ImagePtr SPXBoardSelectionViewController::createImageWithPattern_size(
    const ImagePtr& pattern, Size size) const {
    if (!pattern || !pattern->CGImage()) return nullptr;
    auto context = BitmapContext::createImageContext(size, false, screenScale());
    if (!context) return nullptr;
    // Tiles of the pattern's pixel size, laid as the y-up drawing of the phone does.
    const Size tile{pattern->size().width * pattern->scale(), pattern->size().height * pattern->scale()};
    // Puts y 0 on the lower edge with y growing upwards, so tiling starts at the bottom left. The
    // shift has to come before the flip: at height 640 it maps y to 640 - y, while the reverse
    // order would map it to -(y + 640), outside the canvas.
    context->translateCTM(0, size.height);
    context->scaleCTM(1, -1);
    context->drawTiledImage(Rect(0, 0, tile.width, tile.height), *pattern->uprightBitmap());
    return Image::imageWithCGImage(context->makeImage(), screenScale());
}

SPXBoardSelectionViewController::ImagePtr SPXBoardSelectionViewController::cropImage_withSize_boardIndex(
    const ImagePtr& image, Size size, const std::string& key) const {
    if (!image) return nullptr;
    const CGFloat side = std::max(size.width, size.height);
    // Scales to a square of the longer side first, so the wanted size always fits inside it and
    // only the crop's origin remains to be chosen.
    auto square = UIImageSPXAdditions::resize(image, Size{side, side});
    if (!square) return nullptr;
    Point origin{0, 0};
    if (size.width > size.height) {
        // Horizontal crop area 0: the lower three quarters.
        auto area = horizontalCropAreas_.find(key);
        // For 640 by 480 the origin is y = 640 / 4 = 160, and 160 + 480 reaches the square's lower
        // edge. A key without this code keeps the origin at the top.
        if (area != horizontalCropAreas_.end() && area->second == 0) origin = {0, size.width / 4};
    } else if (size.width < size.height) {
        // Vertical crop area 7: the centred band.
        auto area = verticalCropAreas_.find(key);
        // For 480 by 640 the origin is x = 640 / 8 = 80, which leaves 80 on either side of the 480
        // wide band. A key without this code is cropped from the left edge.
        if (area != verticalCropAreas_.end() && area->second == 7) origin = {size.height / 8, 0};
    }
    return UIImageSPXAdditions::cropWithRect(square, Rect(origin.x, origin.y, size.width, size.height));
}

SPXBoardSelectionViewController::ImagePtr SPXBoardSelectionViewController::createBoardImageWithIndex(
    std::int64_t row) const {
    // Rows outside the list give null, and previewImageForRow depends on this check before it
    // indexes the same list.
    if (row < 0 || row >= static_cast<std::int64_t>(boardIndexes_.size())) return nullptr;
    const std::string& key = boardIndexes_[static_cast<std::size_t>(row)];
    const auto kind = boardKind(key).value_or(SPXBoardKindPattern);
    // Colours need no resource file. The at() call throws for a missing key, so the colour kind
    // may be given only to keys that have a colour value.
    if (kind == SPXBoardKindColor) return createImageWithColor_size(colorValues_.at(key), resolutionImageSize_);
    auto image = boardResourceImage("draw_pattern", key);
    if (!image) return nullptr;
    image = Image::imageWithCGImage(image->CGImage(), image->scale(), image->imageOrientation());
    // Patterns repeat to fill the board, whereas pictures are scaled and cropped once.
    if (kind == SPXBoardKindPattern) return createImageWithPattern_size(image, resolutionImageSize_);
    return cropImage_withSize_boardIndex(image, resolutionImageSize_, key);
}

SPXBoardSelectionViewController::ImagePtr SPXBoardSelectionViewController::updateThumbImageWithIndex(
    std::int64_t row) const {
    if (row < 0 || row >= static_cast<std::int64_t>(boardIndexes_.size())) return nullptr;
    const std::string& key = boardIndexes_[static_cast<std::size_t>(row)];
    auto thumb = boardResourceImage("draw_thumb", key);
    // Stored thumbnails are used as they are for the square ratio; the other two ratios cut them
    // to three quarters on one side, 65 * 0.75 = 48.75.
    if (!thumb || currentRatio_ == SPXBoardRatioSquare) return thumb;
    const bool portrait = currentRatio_ == SPXBoardRatioPortrait;
    // Pictures go through the same crop as the full board, so the thumbnail shows the part that
    // the board will show. The size is multiplied by the image scale here: at scale 2 a portrait
    // thumbnail is asked for as 97.5 by 130.
    if (boardKind(key) == SPXBoardKindPicture) {
        const CGFloat t = thumb->scale();
        return cropImage_withSize_boardIndex(thumb, portrait ? Size{48.75f * t, 65 * t} : Size{65 * t, 48.75f * t},
                                             key);
    }
    // Other kinds take the middle band, with (65 - 48.75) / 2 = 8.125 cut from each side.
    return UIImageSPXAdditions::cropWithRect(thumb, portrait ? Rect(8.125f, 0, 48.75f, 65) : Rect(0, 8.125f, 65, 48.75f));
}

SPXBoardSelectionViewController::ImagePtr SPXBoardSelectionViewController::previewImageForRow(std::int64_t row,
                                                                                            bool resizeAlways) const {
    auto board = createBoardImageWithIndex(row);
    // A null board covers invalid rows, so the key lookup below stays in range. Without an image
    // view there is no frame to fit, and the board is returned at its own size.
    if (!board || !imageView_) return board;
    const std::string& key = boardIndexes_[static_cast<std::size_t>(row)];
    // With resizeAlways false a picture board keeps its full size and the image view does the
    // scaling; colours and patterns are resized in either case.
    if (!resizeAlways && boardKind(key) == SPXBoardKindPicture) return board;
    return UIImageSPXAdditions::resize(board, imageView_->frame().size);
}

// ---- Table ----

std::int64_t SPXBoardSelectionViewController::tableView_numberOfRowsInSection(TableView& tableView,
                                                                             std::int64_t section) {
    (void)tableView, (void)section;
    // Equals the length of boardIndexes_, since setupBoardInfo gives both the same 49 keys.
    return static_cast<std::int64_t>(boardTypes_.size());
}

std::optional<SPXBoardSelectionViewController::CGFloat> SPXBoardSelectionViewController::tableView_heightForRowAtIndexPath(
    TableView& tableView, const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
    // Gives 58 for portrait and 74 otherwise, the same values as rowExtent.
    return SPXBoardCell::calcHeight(currentRatio_ == SPXBoardRatioPortrait ? 55 : 71);
}

std::shared_ptr<TableViewCell> SPXBoardSelectionViewController::tableView_cellForRowAtIndexPath(
    TableView& tableView, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SPXBoardCell>(tableView.dequeueReusableCellWithIdentifier(SPXBoardCell::kReuseIdentifier));
    // Only a new cell gets the table and the recogniser. A reused cell still has both, and adding
    // them on each pass would pile up recognisers that all fire for one press.
    if (!cell) {
        cell = std::make_shared<SPXBoardCell>(TableViewCellStyle::Default, SPXBoardCell::kReuseIdentifier);
        // Lets the cell ignore selection changes while the table reports a touch sequence.
        cell->setCustomTableView(tableView_);
        auto self = std::static_pointer_cast<SPXBoardSelectionViewController>(shared_from_this());
        std::weak_ptr<SPXBoardSelectionViewController> weak = self;
        auto press = std::make_shared<LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.3);
        press->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
        press->addTarget_action(self, "tapBoardThumbLongPress:", [weak](GestureRecognizer& recognizer) {
            if (auto screen = weak.lock()) screen->tapBoardThumbLongPress(recognizer);
        });
        cell->addGestureRecognizer(press);
    }
    // Done for reused cells as well, because such a cell may still carry the layout and frame
    // image of an earlier ratio or the thumbnail of another row.
    cell->updateViewWithIndex_imageRatio(indexPath.row(), currentRatio_);
    cell->boardImageView()->setImage(updateThumbImageWithIndex(indexPath.row()));
    return cell;
}

void SPXBoardSelectionViewController::tableView_didSelectRowAtIndexPath(TableView& tableView,
                                                                       const IndexPath& indexPath) {
    (void)tableView;
    // Reports the row position and not the board key, so reordering kDisplayOrder changes what a
    // reported number refers to.
    TapsyTracker::didClickWithAreaId_action_documentId(kArea, "select", std::to_string(indexPath.row()));
    imageView_->setImage(previewImageForRow(indexPath.row(), false));
}

// ---- Actions ----

void SPXBoardSelectionViewController::tapBoardThumbLongPress(GestureRecognizer& recognizer) {
    auto cell = std::dynamic_pointer_cast<SPXBoardCell>(recognizer.view());
    if (!cell || !tableView_) return;
    // The row is looked up at press time because cells are reused and the recogniser is not tied
    // to one row.
    auto pressed = tableView_->indexPathForCell(cell.get());
    // The selected row is already in the preview, so pressing it has nothing to show.
    if (!pressed || pressed->row() == selectedRow()) return;
    const auto state = recognizer.state();
    // Holding a thumbnail shows its board without selecting it, and letting go or cancelling
    // brings the selected board back. Other states leave the preview alone.
    if (state == GestureRecognizerState::Began)
        imageView_->setImage(previewImageForRow(pressed->row(), true));
    else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled)
        imageView_->setImage(previewImageForRow(selectedRow(), true));
}

void SPXBoardSelectionViewController::changeRatio() {
    // Cycles from square to landscape to portrait and back to square. The steps below depend on
    // this order: the ratio sets the resolution size, that size sets the preview frame, and the
    // preview image is drawn from both.
    currentRatio_ = currentRatio_ == SPXBoardRatioSquare     ? SPXBoardRatioLandscape
                    : currentRatio_ == SPXBoardRatioLandscape ? SPXBoardRatioPortrait
                                                              : SPXBoardRatioSquare;
    SPXSkinManager::setBoardButtonRatio_withImageName(ratioButton_, ratioIconName(currentRatio_));
    updateResolutionImageSize();
    const CGFloat ratio = resolutionImageSize_.width / resolutionImageSize_.height;
    const Size area{viewSize_.width, viewSize_.height - 160};
    const Size fitted = SPXMath::maxSizeInSize_innerRatio(area, ratio);
    // Centres the fitted size in the space above the strip and the menu bar. The frame is set
    // before the image because the preview is resized to it.
    imageView_->setFrame(Rect((area.width - fitted.width) * 0.5f, (area.height - fitted.height) * 0.5f, fitted.width,
                              fitted.height));
    imageView_->setImage(previewImageForRow(selectedRow(), true));
}

// Keeps the first fully reached thumbnail at the same distance from the strip's edge when the row
// height changes. It must run after changeRatio, for the new row extent, and before reloadData,
// while the cells still have their old frames.
void SPXBoardSelectionViewController::maintainScrollPosition() {
    CGFloat offset = tableView_->contentOffset().y;
    // Treats a reading of -6 as the resting offset -5.5, so a strip at its start stays there.
    if (offset == -6) offset = -5.5f;
    for (const auto& path : tableView_->indexPathsForVisibleRows()) {
        auto cell = tableView_->cellForRowAtIndexPath(path);
        if (!cell) continue;
        // The 1.5 is the gap between a cell's edge and its frame image, as laid out in
        // SPXBoardCell.
        const CGFloat b = cell->frame().origin.y + 1.5f;
        if (b >= offset) {
            const Point current = tableView_->contentOffset();
            // Going from extent 74 to 58 at offset 200, row 3 is the first match with b = 3 * 74 +
            // 1.5 = 223.5, a distance of 23.5. The new offset is 58 * 3 + 1.5 - 23.5 = 152, and
            // row 3 again lies 23.5 past it.
            tableView_->setContentOffset(
                Point(current.x, rowExtent(currentRatio_) * static_cast<CGFloat>(path.row()) + 1.5f - (b - offset)));
            return;
        }
    }
}

void SPXBoardSelectionViewController::tapRatioButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "ratiobutton");
    // Read before the reload, which clears the table's selection.
    const std::int64_t selected = selectedRow();
    changeRatio();
    maintainScrollPosition();
    tableView_->reloadData();
    // Restores the selection without scrolling, so the offset set by maintainScrollPosition is
    // kept.
    tableView_->selectRowAtIndexPath_animated_scrollPosition(IndexPath::indexPathForRow_inSection(selected, 0), false,
                                                             TableViewScrollPosition::None);
}

void SPXBoardSelectionViewController::tapCancelButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "cancelbutton");
    // With start type 6 the delegate is told and has to close the screen. Otherwise the screen
    // pops itself and the delegate hears nothing.
    if (SPXSettings::getCameraStartType() == 6) {
        if (auto target = delegate()) target->boardSelectionViewControllerDidCancel(this);
        return;
    }
    Application::sharedApplication().setStatusBarHidden(true);
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true);
        navigation->popViewControllerAnimated(true);
    }
}

void SPXBoardSelectionViewController::tapOkButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "designbutton");
    if (auto albums = SPXAlbumManager::getSharedInstance()) albums->initializeImageMetadata();
    // Draws the board again because the image in the preview may have been resized to the preview
    // frame. The edit image is then derived from this full-size one, and the delegate receives
    // both.
    auto resolution = createBoardImageWithIndex(selectedRow());
    auto edit = UIImageSPXAdditions::resizeImageFitInEditView(resolution);
    didFinishCapturingBoardImage_withResolutionImage(edit, resolution);
}

void SPXBoardSelectionViewController::didFinishCapturingBoardImage_withResolutionImage(const ImagePtr& image,
                                                                                     const ImagePtr& resolutionImage) {
    // Without a delegate the images are dropped and the screen stays open.
    if (auto target = delegate())
        target->boardSelectionViewController_didFinishCapturingBoardImage_withResolutionImage(this, image,
                                                                                              resolutionImage);
}
