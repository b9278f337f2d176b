/*
 * Runs the step where the user picks a border for a cut-out image, previews it live and renders
 * the final stamp. The preview strokes the outline, scaled to fit 160 points: the row picked in
 * the strip gives the stroke's colour or pattern, the slider its width. Done repeats the drawing
 * at the cut-out's full size, reading the row from the table and the width from the preview layer,
 * so those two hold the state that counts. Setup must go images, preview, slider, table, because
 * restoring a saved choice in the table step uses all the earlier ones.
 */
#include "crop/SPXBorderViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "crop/SPXBorderCell.h"
#include "crop/SPXSkinManager+Crop.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ShapeLayer.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomSelectionTableView.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

using platform::graphics::AffineTransform;
using platform::graphics::BitmapContext;
using platform::graphics::BlendMode;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

constexpr float kQuarterTurn = 1.5707964f;
// Pixels per point of the pattern tiles and the fake image. The final stamp's canvas takes the
// cut-out's own scale instead.
constexpr float kScreenScale = 2.0f;

// Pattern numbers of rows 4 to 43, in the strip's order.
constexpr int kPatternNumbers[] = {15, 16, 17, 41, 42, 12, 13, 43, 14, 25, 44, 24, 18, 40, 19, 45, 11, 20, 37, 26,
                                   27, 31, 30, 28, 29, 33, 35, 32, 39, 34, 36, 38, 3,  4,  5,  6,  7,  8,  9,  10};

// Pads the number to two digits: "draw_pattern", 3 and "png" give "draw_pattern03.png". A name
// longer than 47 characters would be cut.
std::string numbered(const char* prefix, int number, const char* extension) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%02d.%s", prefix, number, extension);
    return name;
}

bool isJpegPattern(int n) { return n == 41 || n == 42 || n == 43 || n == 25 || n == 24; }
// Kept apart from the pattern list because the two sets of files differ: 41 is a jpg pattern with
// a png thumbnail, 31 the other way round.
bool isJpegThumbnail(int n) { return n == 25 || n == 24 || n == 31; }

// A classic image by name; a missing ".jpg" (or ".png") is looked for under the other extension.
// The first name is tried quietly: only an image missing under both names is logged as missing.
SPXBorderViewController::ImagePtr classicImage(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto image = UIImageSPXAdditions::imageWithRetinaNamedForCamera("classic.bundle/" + name)) return image;
    const auto dot = name.rfind('.');
    // Without an extension there is no second name to try.
    if (dot == std::string::npos) return nullptr;
    const std::string other = name.substr(dot) == ".jpg" ? ".png" : ".jpg";
    return SPXSkinManager::classicImageWithName(name.substr(0, dot) + other);
}

// Starting a new path drops whatever the context still held, so the next stroke or fill sees this
// outline alone.
void addPath(BitmapContext& context, const Path& path) {
    context.beginPath();
    context.addPath(path);
}

}  // namespace

// ---- Creation ----

std::shared_ptr<SPXBorderViewController> SPXBorderViewController::create(const ImagePtr& croppedImage,
                                                                         const Path& cropPath) {
    // The controller must be owned by a shared_ptr, because the setup steps call shared_from_this,
    // which throws without an owner.
    return std::make_shared<SPXBorderViewController>(croppedImage, cropPath);
}

SPXBorderViewController::SPXBorderViewController(const ImagePtr& croppedImage, const Path& cropPath)
    : croppedImage_(croppedImage), cropPath_(cropPath) {
    const Size size = croppedImage_ ? croppedImage_->size() : Size();
    // A null or empty image skips this, which avoids dividing by zero; scale and size then keep
    // their initial values.
    if (size.width > 0 && size.height > 0) {
        // The tighter side decides and the scale never passes 1. A 640 by 320 image gives 0.25 and
        // 0.5, so 0.25 and a preview of 160 by 80; a 100 by 50 image keeps its size.
        stampScale_ = std::min(std::min(160.0f, size.width) / size.width, std::min(160.0f, size.height) / size.height);
        scaledSize_ = Size(size.width * stampScale_, size.height * stampScale_);
    }
}

SPXBorderViewController::~SPXBorderViewController() = default;

// ---- Rows ----

std::optional<Color> SPXBorderViewController::colorForRow(std::int64_t row) {
    switch (row) {
        case 1: return Color::rgbHex(0xFFFFFF);
        case 2: return Color::rgbHex(0xCBCBCB);
        case 3: return Color::rgbHex(0x000000);
        default: return std::nullopt;
    }
}

std::string SPXBorderViewController::patternImageName(std::int64_t row) {
    // Rows without a pattern get an empty name, which classicImage answers with null.
    if (row < 4 || row >= kRowCount) return {};
    // Row 4 reads entry 0. Row 7 reads entry 3, number 41, and so becomes "draw_pattern41.jpg".
    const int n = kPatternNumbers[row - 4];
    return numbered("draw_pattern", n, isJpegPattern(n) ? "jpg" : "png");
}

std::string SPXBorderViewController::thumbnailImageName(std::int64_t row) {
    switch (row) {
        case 0: return "crop_border00.png";
        case 1: return "draw_thumb01.png";
        case 2: return "draw_thumb21.png";
        case 3: return "draw_thumb02.png";
        default: break;
    }
    if (row < 4 || row >= kRowCount) return {};
    const int n = kPatternNumbers[row - 4];
    return numbered("draw_thumb", n, isJpegThumbnail(n) ? "jpg" : "png");
}

// One entry for each of rows 1 to 9, read at row - 1. Shortening the list means lowering the limit
// in tableView_didSelectRowAtIndexPath too.
const std::vector<std::string>& SPXBorderViewController::clickActions() {
    static const std::vector<std::string> actions{"black", "gray", "white", "wood", "woodblack",
                                                  "grass", "grid", "tile",  "leather"};
    return actions;
}

SPXBorderViewController::ImagePtr SPXBorderViewController::createImageWithPattern_reverse(const ImagePtr& pattern,
                                                                                          bool reverse) {
    if (!pattern || !pattern->CGImage()) return nullptr;
    // The pattern's pixels read at scale 2.
    const Size size(pattern->CGImage()->width() / kScreenScale, pattern->CGImage()->height() / kScreenScale);
    // A pattern of 200 by 100 pixels gives a tile of 100 by 50 points.
    return patternTile_size_reverse(pattern, size, reverse);
}

// Repeats the pattern twice in each direction, each copy at half of size. The reverse flag sets
// the direction of the y axis, so its two results are vertical mirrors of each other; the preview
// asks for true, the final stamp for false. A missing pattern or a side that is not above zero
// gives null.
SPXBorderViewController::ImagePtr SPXBorderViewController::patternTile_size_reverse(const ImagePtr& pattern, Size size,
                                                                                    bool reverse) {
    if (!pattern || !pattern->CGImage() || !(size.width > 0) || !(size.height > 0)) return nullptr;
    const auto q = Image::imageWithCGImage(pattern->CGImage(), kScreenScale, pattern->imageOrientation());
    auto context = BitmapContext::createImageContext(size, false, kScreenScale);
    if (!context) return nullptr;
    context->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
    // With the origin at mid-height, the visible y range is -h/2 to h/2 whichever sign the next
    // line picks. The loops below draw rows at -h, -h/2, 0 and h/2; the middle two are seen, the
    // outer two fall outside the image.
    context->translateCTM(0, size.height / 2);
    context->scaleCTM(1, reverse ? 1 : -1);
    const CGFloat tw = size.width / 2, th = size.height / 2;
    // Tiles of half the point size from (0, 0), as far as the flipped space reaches.
    for (CGFloat y = -size.height; y < size.height; y += th)
        for (CGFloat x = 0; x < size.width; x += tw) q->drawInRect(*context, Rect(x, y, tw, th));
    return Image::imageWithCGImage(context->makeImage(), kScreenScale);
}

// Row 0 or a pattern that failed to load gives nullopt, which leaves the layer without a stroke.
// Pattern rows build a new tile on each call, and patternImages_ must be filled first.
std::optional<Color> SPXBorderViewController::previewStrokeForRow(std::int64_t row) const {
    if (row >= 1 && row <= 3) return colorForRow(row);
    if (row >= 4 && row < kRowCount) {
        auto tile = createImageWithPattern_reverse(patternImages_[static_cast<std::size_t>(row - 4)], true);
        if (tile) return Color::patternWithImage(tile);
    }
    return std::nullopt;
}

// ---- Loading ----

void SPXBorderViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    viewSize_ = view()->bounds().size;
    patternImages_.clear();
    for (std::int64_t row = 4; row < kRowCount; ++row) {
        auto image = classicImage(patternImageName(row));
        if (!image) platform::foundation::log("SPXBorderViewController: no image " + patternImageName(row));
        // A missing image still takes its place as null, so row - 4 stays the right index for the
        // rows after it.
        patternImages_.push_back(std::move(image));
    }
    thumbImages_.clear();
    for (std::int64_t row = 0; row < kRowCount; ++row)
        thumbImages_.push_back(classicImage(thumbnailImageName(row)));
    setupPreview();
    setupSlider();
    setupTable();
    setupMenu();
}

void SPXBorderViewController::setupPreview() {
    const CGFloat W = viewSize_.width, H = viewSize_.height;
    // The 160 points left free at the bottom hold the strip (107) and the menu (53).
    backgroundView_ = std::make_shared<View>(Rect(0, 0, W, H - 160));
    SPXSkinManager::setShapeCropBorderBackgroundColor(backgroundView_);
    view()->addSubview(backgroundView_);
    const Rect frame((W - scaledSize_.width) / 2, (H - 160 - scaledSize_.height) / 2, scaledSize_.width,
                     scaledSize_.height);
    borderImageView_ = std::make_shared<ImageView>(frame);
    fakeImageView_ = std::make_shared<ImageView>(frame);
    backgroundView_->addSubview(borderImageView_);
    backgroundView_->addSubview(fakeImageView_);
    croppedImageView_ = std::make_shared<ImageView>(Rect(0, 0, scaledSize_.width, scaledSize_.height));
    croppedImageView_->setImage(croppedImage_);
    fakeImageView_->addSubview(croppedImageView_);

    Path scaled = cropPath_;
    // Only the copy is scaled. cropPath_ stays in the cut-out's own coordinates, which
    // renderStampImage needs.
    scaled.applyTransform(AffineTransform::makeScale(stampScale_, stampScale_));
    shapeLayer_ = ShapeLayer::layer();
    // A null action turns off the implicit animation for its key, so the line width follows the
    // slider at once instead of gliding after it.
    Layer::Actions off;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "lineWidth"})
        off[key] = nullptr;
    shapeLayer_->setActions(std::move(off));
    shapeLayer_->setFrame(croppedImageView_->bounds());
    shapeLayer_->setPath(scaled);
    // The stroke is centred on the outline, so a width of 18 shows 9 points outside it, matching
    // the slider's starting value of 9.
    shapeLayer_->setLineWidth(2.0f * 9);
    shapeLayer_->setOpaque(false);
    // Clipping would cut the outer half of the stroke wherever the outline touches the layer's
    // edge.
    shapeLayer_->setMasksToBounds(false);
    shapeLayer_->setFillColor(Color::clear());
    shapeLayer_->setStrokeColor(std::nullopt);
    borderImageView_->layer()->addSublayer(shapeLayer_);

    // The fake image covers the stroke's inner half with the background colour; the cut-out
    // lies on top, so the border shows outside the outline only.
    if (auto context = BitmapContext::createImageContext(scaledSize_, false, kScreenScale)) {
        // Must run while the layer has no stroke colour; a coloured stroke would be baked into the
        // fake image and no longer follow the slider.
        shapeLayer_->renderInContext(*context);
        if (auto fill = SPXSkinManager::colorFromColorKey(32)) {
            context->setFillColor(*fill);
            addPath(*context, scaled);
            context->fillPath();
        }
        fakeImageView_->setImage(Image::imageWithCGImage(context->makeImage(), kScreenScale));
    }
    backgroundView_->bringSubviewToFront(fakeImageView_);
    fakeImageView_->bringSubviewToFront(croppedImageView_);
}

void SPXBorderViewController::setupSlider() {
    const CGFloat W = viewSize_.width, H = viewSize_.height;
    lightBorderImageView_ = std::make_shared<ImageView>(Rect(15, H - 185, 14, 14));
    boldBorderImageView_ = std::make_shared<ImageView>(Rect(W - 29, H - 185, 14, 14));
    // The slider and its two icons start hidden because row 0 has no width to set; picking another
    // row shows them.
    lightBorderImageView_->setHidden(true);
    boldBorderImageView_->setHidden(true);
    SPXSkinManager::setShapeCropBorderImageBorderLight(lightBorderImageView_);
    SPXSkinManager::setShapeCropBorderImageBorderBold(boldBorderImageView_);
    view()->addSubview(lightBorderImageView_);
    view()->addSubview(boldBorderImageView_);

    borderSlider_ = SPXPinSlider::create(Rect(38, H - 189, W - 75, 20));
    SPXSkinManager::setSliderTrackImage(borderSlider_);
    SPXSkinManager::setSliderThumbWithSlider(borderSlider_);
    // Read after the skin calls, which may have changed the height. A height of 31 would give d =
    // 11 and put the bounds origin at y = 2, with the bounds 20 high again.
    const CGFloat height = borderSlider_->frame().size.height;
    if (height != 20) {
        const int d = static_cast<int>(height - 20);
        borderSlider_->setBounds(Rect(38, static_cast<CGFloat>(d - 9), W - 75, 20));
    }
    // The value is the visible border in preview points. applyBorder doubles it, so the line width
    // runs from 0 to 36.
    borderSlider_->setMaximumValue(18);
    borderSlider_->setMinimumValue(0);
    borderSlider_->setValue(9);
    auto self = std::static_pointer_cast<SPXBorderViewController>(shared_from_this());
    // The slider belongs to this controller, so its handlers capture it weakly; a strong capture
    // would form a cycle and keep both alive.
    std::weak_ptr<SPXBorderViewController> weak = self;
    borderSlider_->setDataSource(std::weak_ptr<SPXPinSliderDataSource>(self));
    borderSlider_->addTarget_action_forControlEvents(
        self, "touchSlider",
        [weak](Control&, Event*) {
            if (auto step = weak.lock()) step->touchSlider();
        },
        kControlEventValueChanged);
    // Dragging redraws the border on each value change, while the tracker hears of it only when
    // the finger lifts, on the slider or off it.
    borderSlider_->addTarget_action_forControlEvents(
        self, "endTouchSlider",
        [weak](Control&, Event*) {
            if (auto step = weak.lock()) step->endTouchSlider();
        },
        kControlEventTouchUpInside | kControlEventTouchUpOutside);
    borderSlider_->setHidden(true);
    view()->addSubview(borderSlider_);
}

void SPXBorderViewController::setupTable() {
    const CGFloat W = viewSize_.width, H = viewSize_.height;
    auto self = std::static_pointer_cast<SPXBorderViewController>(shared_from_this());
    // Turned a quarter to the left: rows run left to right over (0, H - 160, W, 107).
    tableView_ = std::make_shared<SPXCustomSelectionTableView>(Rect(0, 0, 107, W));
    // Top and bottom insets become the strip's left and right ends after the turn.
    tableView_->setContentInset(EdgeInsets{5.5f, 0, 5.5f, 0});
    tableView_->setTransform(AffineTransform::makeRotation(-kQuarterTurn));
    // The centre lies 53.5 below H - 160, so the turned table ends at H - 53, exactly where the
    // menu begins.
    tableView_->setCenter({W / 2, H - 160 + 107.0f / 2});
    tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    tableView_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    SPXSkinManager::setShapeCropBorderSelectionBackgroundColor(tableView_);
    view()->addSubview(tableView_);
    tableView_->reloadData();

    auto source = dataSource_.lock();
    // No data source, a zero or negative index, or one past the last row all lead to "No Frame".
    const std::int32_t previous = source ? source->previousSelectedImageShapeCropFrameIndex() : 0;
    if (previous > 0 && previous < kRowCount) {
        // A saved width 2c comes back as c - 0.5, whose ceiling is c again.
        borderSlider_->setValue(source->previousSelectedImageShapeCropFrameWidth() / 2.0f - 0.5f);
        // Copies the restored value to the layer. A saved width of 18 sets the slider to 8.5,
        // which rounds up to 9 and gives 18 again.
        applyBorder();
        const auto path = IndexPath::indexPathForRow_inSection(previous, 0);
        tableView_->selectRowAtIndexPath_animated_scrollPosition(path, false, TableViewScrollPosition::Middle);
        // Selecting a row in code does not notify the delegate, so the handler is called by hand.
        // It must follow the selection, because updateBorder reads the row back from the table.
        tableView_didSelectRowAtIndexPath(*tableView_, path);
    } else {
        tableView_->selectRowAtIndexPath_animated_scrollPosition(IndexPath::indexPathForRow_inSection(0, 0), false,
                                                                 TableViewScrollPosition::Top);
        borderImageView_->setHidden(true);
    }
}

void SPXBorderViewController::setupMenu() {
    const CGFloat W = viewSize_.width, H = viewSize_.height;
    auto top = std::make_shared<ImageView>(Rect(0, H - 160, W, 0.5f));
    SPXSkinManager::setShapeCropBorderShadowTop_withViewSize(top, viewSize_);
    view()->addSubview(top);
    auto bottom = std::make_shared<ImageView>(Rect(0, H - 53.5f, W, 0.5f));
    SPXSkinManager::setShapeCropBorderShadowBottom_withViewSize(bottom, viewSize_);
    view()->addSubview(bottom);
    menuView_ = std::make_shared<ImageView>(Rect(0, H - 53, W, 53));
    // Image views ignore touches by default, and the buttons inside would then get none either.
    menuView_->setUserInteractionEnabled(true);
    SPXSkinManager::setShapeCropBorderBottomMenuBackground(menuView_);
    view()->addSubview(menuView_);

    auto self = std::static_pointer_cast<SPXBorderViewController>(shared_from_this());
    std::weak_ptr<SPXBorderViewController> weak = self;
    // The builder captures by reference because it is used only within this method. The handler it
    // registers outlives the method, so it keeps its own copies of weak and action.
    auto makeButton = [&](const Rect& frame, const char* selector, void (SPXBorderViewController::*action)()) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(frame);
        button->addTarget_action_forControlEvents(
            self, selector,
            [weak, action](Control&, Event*) {
                if (auto step = weak.lock()) ((*step).*action)();
            },
            kControlEventTouchUpInside);
        menuView_->addSubview(button);
        return button;
    };
    cancelButton_ = makeButton(Rect(7, 7, 83, 40), "tapCancelButton", &SPXBorderViewController::tapCancelButton);
    cancelButton_->setTitle_forState(SPXLocalizedString("Cancel"), kControlStateNormal);
    SPXSkinManager::setShapeCropBorderBottomMenuButtonCancel(cancelButton_);
    const CGFloat screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Placed from the right edge of the portrait screen: a width of 320 gives x = 230 and an end
    // at 313, the same margin of 7 that Cancel has on the left.
    okButton_ = makeButton(Rect(screenWidth - 90, 7, 83, 40), "tapOkButton", &SPXBorderViewController::tapOkButton);
    okButton_->setTitle_forState(SPXLocalizedString("Done"), kControlStateNormal);
    SPXSkinManager::setShapeCropBorderBottomMenuButtonDone(okButton_);
}

// ---- Selection ----

std::int64_t SPXBorderViewController::selectedRow() const {
    // Without a table or a selection the answer is row 0, so callers treat both as "No Frame".
    auto selected = tableView_ ? tableView_->indexPathForSelectedRow() : std::nullopt;
    return selected ? selected->row() : 0;
}

void SPXBorderViewController::setBorderControlsHidden(bool hidden) {
    borderSlider_->setHidden(hidden);
    lightBorderImageView_->setHidden(hidden);
    boldBorderImageView_->setHidden(hidden);
    // Hides the shape layer along with the view that hosts it. The stroke colour stays set, so
    // code that needs to know whether there is a border must ask for the selected row.
    borderImageView_->setHidden(hidden);
}

std::int64_t SPXBorderViewController::tableView_numberOfRowsInSection(TableView&, std::int64_t) { return kRowCount; }

std::optional<SPXBorderViewController::CGFloat> SPXBorderViewController::tableView_heightForRowAtIndexPath(
    TableView&, const IndexPath&) {
    return 71;
}

std::shared_ptr<TableViewCell> SPXBorderViewController::tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                                       const IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<SPXBorderCell>(tableView.dequeueReusableCellWithIdentifier(SPXBorderCell::kReuseIdentifier));
    if (!cell) {
        // The table and the long press are attached only when a cell is made. Reused cells keep
        // them; adding the recognizer on each request would pile up several on one cell.
        cell = std::make_shared<SPXBorderCell>(TableViewCellStyle::Default, SPXBorderCell::kReuseIdentifier);
        cell->setCustomTableView(tableView_);
        auto self = std::static_pointer_cast<SPXBorderViewController>(shared_from_this());
        std::weak_ptr<SPXBorderViewController> weak = self;
        auto press = std::make_shared<LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.3);
        press->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
        press->addTarget_action(self, "tapBorderThumbLongPress:", [weak](GestureRecognizer& recognizer) {
            if (auto step = weak.lock()) step->tapBorderThumbLongPress(recognizer);
        });
        cell->addGestureRecognizer(press);
    }
    const auto row = indexPath.row();
    // Both branches set the label and the picture, because a reused cell may come from the other
    // kind of row.
    if (row == 0) {
        cell->boardText()->setHidden(false);
        SPXSkinManager::setShapeCropBorderCellImage(cell->boardImageView());
    } else {
        cell->boardText()->setHidden(true);
        cell->boardImageView()->setImage(row < kRowCount ? thumbImages_[static_cast<std::size_t>(row)] : nullptr);
    }
    return cell;
}

void SPXBorderViewController::tableView_didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const auto row = indexPath.row();
    if (row == 0) {
        setBorderControlsHidden(true);
        return;
    }
    // clickActions has nine entries, so row 9 reads the last one; later rows are not reported.
    if (row <= 9) TapsyTracker::didClickWithAreaId_action(talloStickerAreaId_, clickActions()[static_cast<std::size_t>(row - 1)]);
    // The new stroke is set before the border is shown, so that the previous row's stroke does not
    // appear first.
    updateBorder();
    setBorderControlsHidden(false);
}

void SPXBorderViewController::updateBorder() { shapeLayer_->setStrokeColor(previewStrokeForRow(selectedRow())); }

// ---- Slider ----

void SPXBorderViewController::touchSlider() { applyBorder(); }

// Rounds up to whole points and doubles, as only the outer half is seen: 4.3 becomes 5, a line
// width of 10.
void SPXBorderViewController::applyBorder() { shapeLayer_->setLineWidth(std::ceil(borderSlider_->value()) * 2.0f); }

void SPXBorderViewController::endTouchSlider() { TapsyTracker::didClickWithAreaId_action(talloStickerAreaId_, "slider"); }

std::optional<std::string> SPXBorderViewController::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    char text[16];
    // Rounds up as applyBorder does, so the pin shows the visible width: 4.3 reads "5".
    std::snprintf(text, sizeof text, "%.f", std::ceil(slider.value()));
    return std::string(text);
}

// ---- Long-press preview ----

void SPXBorderViewController::tapBorderThumbLongPress(GestureRecognizer& recognizer) {
    auto cell = std::dynamic_pointer_cast<SPXBorderCell>(recognizer.view());
    if (!cell || !tableView_) return;
    auto pressed = tableView_->indexPathForCell(cell.get());
    if (!pressed) return;
    const std::int64_t p = pressed->row(), s = selectedRow();
    // With "No Frame" both pressed and selected there is no border to show or hide.
    if (p == 0 && s == 0) return;
    const auto state = recognizer.state();
    const bool began = state == GestureRecognizerState::Began;
    // Only the start and the end of a press matter; the changes reported while the finger moves
    // are ignored.
    if (!began && state != GestureRecognizerState::Ended && state != GestureRecognizerState::Cancelled) return;
    // The row to show: the pressed one while held, the selected one afterwards. With row 5
    // selected and row 8 pressed, the stroke goes to 8 and then back to 5.
    const std::int64_t c = began ? p : s;
    if (p != 0 && p != s) {
        // With "No Frame" selected the border view is hidden, so it is uncovered just for the
        // press. On release c is 0, which also clears the stroke.
        if (s == 0) borderImageView_->setHidden(!began);
        // At slider value 0 the stroke has no width, so no tile is built for it.
        if (borderSlider_->value() != 0) shapeLayer_->setStrokeColor(previewStrokeForRow(c));
    } else {
        // Pressing "No Frame", or the selected row itself, shows the cut-out without its border
        // until release.
        borderImageView_->setHidden(began);
    }
}

// ---- Done and Cancel ----

SPXBorderViewController::Size SPXBorderViewController::stampCanvasSize() const {
    const Size size = croppedImage_ ? croppedImage_->size() : Size();
    // Room for the stroke at full size plus 300 spare. A line width of 18 at scale 0.25 gives 72 +
    // 300 = 372, so a 640 by 320 cut-out gets a canvas of 1012 by 692.
    const CGFloat u = (shapeLayer_ ? shapeLayer_->lineWidth() : 18.0f) / stampScale_ + 300;
    return Size(size.width + u, size.height + u);
}

SPXBorderViewController::ImagePtr SPXBorderViewController::renderStampImage() const {
    if (!croppedImage_ || !(stampScale_ > 0)) return nullptr;
    const std::int64_t row = selectedRow();
    const Size size = croppedImage_->size();
    // Dividing by the preview scale turns preview points into the cut-out's own, so the border
    // keeps its proportion to the image.
    const CGFloat L = shapeLayer_->lineWidth() / stampScale_;
    // Half the canvas surplus. Outline and cut-out are both shifted by it; if it differed from
    // stampCanvasSize, the picture would sit off centre.
    const CGFloat a = (L + 300) / 2;
    auto context = BitmapContext::createImageContext(stampCanvasSize(), false, croppedImage_->scale());
    if (!context) return nullptr;
    Path outline = cropPath_;
    outline.applyTransform(AffineTransform::makeTranslation(a, a));

    std::optional<Color> stroke;
    if (row >= 1 && row <= 3) {
        stroke = colorForRow(row);
    } else if (row >= 4 && row < kRowCount) {
        const auto& pattern = patternImages_.size() > static_cast<std::size_t>(row - 4)
                                  ? patternImages_[static_cast<std::size_t>(row - 4)]
                                  : nullptr;
        if (pattern) {
            // The pattern enlarged by 1 / scale, tiled: drawn straight into the tile, one
            // resampling instead of a resize and a redraw.
            const Size full(std::round(pattern->size().width / stampScale_),
                            std::round(pattern->size().height / stampScale_));
            // Matches the preview's tile size divided by the scale. A pattern of 100 points at
            // scale 2 previews as a 100-point tile; at stampScale_ 0.25 it becomes 400 points
            // here.
            const Size tile(full.width * pattern->scale() / kScreenScale, full.height * pattern->scale() / kScreenScale);
            if (auto image = patternTile_size_reverse(pattern, tile, false)) stroke = Color::patternWithImage(image);
        }
    }
    // Row 0, a missing pattern or a zero width skips the border, and the stamp is the cut-out
    // alone.
    if (stroke && L > 0) {
        context->setStrokeColor(*stroke);
        context->setLineWidth(L);
        addPath(*context, outline);
        context->strokePath();
        // The stroke's inner half goes; the cut-out covers the rest.
        context->setBlendMode(BlendMode::Clear);
        // The outline is added again because stroking uses up the current path.
        addPath(*context, outline);
        context->fillPath();
        // Left on Clear, the drawing of the cut-out below would erase instead of paint.
        context->setBlendMode(BlendMode::Normal);
    }
    // Drawn one point larger on each side, so that its edge overlaps the cleared border edge
    // rather than leaving a thin seam.
    croppedImage_->drawInRect(*context, Rect(a - 1, a - 1, size.width + 2, size.height + 2));
    auto rendered = Image::imageWithCGImage(context->makeImage(), croppedImage_->scale());
    const Rect opaque = UIImageSPXAdditions::fastOpaqueRect(rendered);
    // The spare margin is trimmed to the opaque rectangle, with 16 passed as the gap. If nothing
    // is opaque there is no stamp, and the caller gets null.
    if (opaque.isEmpty()) return nullptr;
    return UIImageSPXAdditions::cropWithRect_withGap(rendered, opaque, 16);
}

void SPXBorderViewController::tapOkButton() {
    TapsyTracker::didClickWithAreaId_action(talloStickerAreaId_, "donebutton");
    auto stamp = renderStampImage();
    if (!stamp) platform::foundation::log("SPXBorderViewController: the cut-out has no visible pixel");
    // Saves the row together with the layer's doubled width, the form setupTable expects when it
    // restores the choice.
    if (auto source = dataSource_.lock())
        source->borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(
            this, static_cast<std::int32_t>(selectedRow()), shapeLayer_->lineWidth());
    // Called even when the stamp is null, so the delegate must accept that. This method does not
    // close the step itself.
    if (auto delegate = delegate_.lock()) delegate->borderViewController_didFinishStampImage_withScale(this, stamp, stampScale_);
}

void SPXBorderViewController::tapCancelButton() {
    // Leaves without saving the choice or telling the delegate; outside a navigation controller it
    // does nothing.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
