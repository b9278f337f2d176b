/*
 * Builds and drives the grid of colour swatches in the collage colour panel. init() fills a colour
 * table and a thumbnail table, then creates one face view and one button per palette entry: the
 * face shows the colour or tile, the button above it takes the tap and shows the selection. A tap
 * either asks the delegate for the picker or the album, or selects the swatch and reports its
 * colour and index. The colour table, faces and buttons are parallel vectors keyed by palette
 * index. Slots depend on whether the photo swatch is visible, so code that changes its visibility
 * then calls placeSwatches().
 */
#include "collage/SPXCollageDetailColorSelView.h"

#include <cmath>

#include "collage/SPXUtility+Collage.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorColorSpaces.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "collage/SPXSkinManager+Collage.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXColorMenuViewCommonDelegate.h"

namespace {

using platform::graphics::Color;

// Entry n is swatch n + 2, so 0xFFFFFF is swatch 2 and 0xC590B2 is swatch 27. The order matters
// beyond looks, because the delegate receives the index along with the colour.
constexpr std::uint32_t kPlainColours[26] = {
    0xFFFFFF, 0x888888, 0x000000, 0x412D12, 0x9A816B, 0xE72E44, 0xFF6C00, 0x009E25, 0x098F94,
    0x0047D1, 0x7820B9, 0xAC4271, 0xFB6593, 0xFFEF00, 0x53DA3F, 0x0CF3C5, 0x05ADD7, 0xBC34BA,
    0xB15892, 0xF9C5C7, 0xFFFF91, 0xC1FF44, 0xABFFCF, 0x50F5EF, 0xE5CDFF, 0xC590B2};
// File-name numbers in display order, not sorted: swatch 28 uses "15" and swatch 59 uses "47".
// They are strings so that the leading zero of "03" to "09" survives into the file names.
constexpr const char* kPatternNumbers[32] = {"15", "16", "17", "12", "13", "14", "25", "24", "18", "19", "11",
                                             "20", "26", "27", "31", "30", "28", "29", "33", "35", "32", "34",
                                             "03", "04", "05", "06", "07", "08", "09", "10", "46", "47"};

// Tries the names in order and stops at the first one that loads; null means that none did.
std::shared_ptr<platform::graphics::Image> firstImage(std::initializer_list<std::string> names) {
    for (const auto& name : names)
        if (auto image = SPXSkinManager::classicImageWithName(name)) return image;
    return nullptr;
}

// A pattern's colour carries its tile, so canvases draw the tile itself. A missing tile image
// leaves the entry a plain mid grey, so every index still has a colour.
Color patternColour(int index) {
    // The index must be 28-59, which paletteColor() checks before calling. Index 31 gives 31 - 28
    // = 3, hence "12", and draw_pattern12.png is tried before draw_pattern12.jpg.
    const std::string n = kPatternNumbers[index - SPXCollageDetailColorSelView::kFirstPattern];
    if (auto image = firstImage({"draw_pattern" + n + ".png", "draw_pattern" + n + ".jpg"}))
        return Color::patternWithImage(image);
    return UIColorSPXAdditions::colorWithRGB_WithAlpha(0x888888, 1.0f);
}

}  // namespace

SPXCollageDetailColorSelView::SPXCollageDetailColorSelView(std::int32_t colorMode, std::int32_t colorMenuMode)
    : View(platform::graphics::Rect{}), colorMode_(colorMode), colorMenuMode_(colorMenuMode) {}

bool SPXCollageDetailColorSelView::isFillColorMode(std::int32_t mode) {
    return mode == 0 || mode == 1 || mode == 4 || mode == 6 || mode == 7 || mode == 9 || mode == 10;
}

// Whole columns that fit the portrait width less 20 points: 375 gives 355 / 42 = 8.45, cut to 8.
// The lower bound of 1 matters because getMaxHeight() and placeSwatches() divide by the result.
int SPXCollageDetailColorSelView::perRow() {
    const float p = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    return std::max(1, static_cast<int>((p - 20) / kPitchX));
}

// Rounds the row count up so that a partly filled last row counts in full: with 8 per row, (60 +
// 7) / 8 = 8 rows, and 8 * 41 = 328.
int SPXCollageDetailColorSelView::getMaxHeight() const {
    const int rows = (kPaletteCount + perRow() - 1) / perRow();
    return rows * static_cast<int>(kPitchY);
}

std::optional<Color> SPXCollageDetailColorSelView::paletteColor(std::int32_t index) {
    if (index >= 2 && index < kFirstPattern) return UIColorSPXAdditions::colorWithRGB_WithAlpha(kPlainColours[index - 2], 1.0f);
    if (index >= kFirstPattern && index < kPaletteCount) return patternColour(index);
    return std::nullopt;
}

// Must run once a shared_ptr owns the view, because setupColorButton() calls shared_from_this().
// Both tables have to be filled first, since the faces are built from them.
void SPXCollageDetailColorSelView::init() {
    rgbColors_.clear();
    // Black placeholders for swatches 0 and 1, which have no palette colour. They keep the vector
    // position equal to the swatch index, so rgbColors_[2] is swatch 2.
    rgbColors_.push_back(UIColorSPXAdditions::colorWithRGB_WithAlpha(0, 1.0f));
    rgbColors_.push_back(UIColorSPXAdditions::colorWithRGB_WithAlpha(0, 1.0f));
    for (int i = 2; i < kPaletteCount; ++i) rgbColors_.push_back(*paletteColor(i));
    thumbImages_.clear();
    // A thumbnail that cannot be found is stored as null rather than skipped, so position n stays
    // tied to swatch 28 + n.
    for (const char* n : kPatternNumbers)
        thumbImages_.push_back(firstImage({std::string("draw_thumb") + n + ".png", std::string("draw_thumb") + n + ".jpg",
                                           std::string("crop_border") + n + ".png"}));
    setupColorButton();
}

SPXCollageDetailColorSelView::ImagePtr SPXCollageDetailColorSelView::getThumbnailImageAtIndex(std::int32_t index) const {
    if (index < kFirstPattern || index >= kPaletteCount) return nullptr;
    return thumbImages_[static_cast<std::size_t>(index - kFirstPattern)];
}

SPXCollageDetailColorSelView::ButtonPtr SPXCollageDetailColorSelView::swatchButton(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(buttons_.size())) return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

bool SPXCollageDetailColorSelView::isPhotoButtonShown() const { return photoButton_ && !photoButton_->isHidden(); }

void SPXCollageDetailColorSelView::setupColorButton() {
    // The tap handlers capture a weak pointer: the view holds its buttons, so a strong capture in
    // their handlers would form an ownership cycle.
    std::weak_ptr<SPXCollageDetailColorSelView> weak =
        std::static_pointer_cast<SPXCollageDetailColorSelView>(shared_from_this());
    // Slot 1, inset by one point from the photo button's frame at x = 42. The image goes in before
    // its button so that the button lies above it and receives the touch.
    photoImageView_ = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{43, 1, 35, 33});
    photoImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    photoImageView_->setClipsToBounds(true);
    photoImageView_->layer()->setCornerRadius(3);
    photoImageView_->setBackgroundColor(Color::rgb(1, 0, 0));
    photoImageView_->setHidden(true);
    addSubview(photoImageView_);
    photoButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    photoButton_->setFrame({kPitchX, 0, 37, 36});
    photoButton_->setTag(kPhotoButtonTag);
    photoButton_->setHidden(true);
    SPXSkinManager::setCommonColorPopupButtonFillColor(photoButton_);
    photoButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handlePhotoButton:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handlePhotoButton();
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(photoButton_);
    // Menu modes other than 0 and 2 start without a photo swatch. Mode 2 asks for the free-type
    // image, mode 0 for the other one.
    if (colorMenuMode_ == 0 || colorMenuMode_ == 2)
        if (auto photo = SPXUtility::getCollageBackgroundImageForFreeType(colorMenuMode_ == 2)) {
            photoImageView_->setImage(photo);
            photoImageView_->setHidden(false);
            photoButton_->setHidden(false);
        }

    buttons_.clear();
    faces_.clear();
    for (int i = 0; i < kPaletteCount; ++i) {
        auto face = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{0, 0, 35, 33});
        face->layer()->setCornerRadius(3);
        face->setClipsToBounds(true);
        face->setTag(i + perRow() + 3);
        if (i == 1) {
            face->setImage(SPXSkinManager::classicImageWithName(std::string("text_color_pickerbtn.png")));
        } else if (i >= 2 && i < kFirstPattern) {
            face->setBackgroundColor(rgbColors_[static_cast<std::size_t>(i)]);
        } else if (i >= kFirstPattern) {
            face->setImage(thumbImages_[static_cast<std::size_t>(i - kFirstPattern)]);
            // Without a thumbnail the face falls back to the entry's colour, which is the pattern
            // tile or, if that is missing too, mid grey.
            if (!face->image()) face->setBackgroundColor(rgbColors_[static_cast<std::size_t>(i)]);
        }
        addSubview(face);
        auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setTag(kSwatchTagBase + i);
        button->addTarget_action_forControlEvents(
            shared_from_this(), "handleColorButton:",
            [weak, i](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) self->handleSwatch(i);
            },
            platform::ui::kControlEventTouchUpInside);
        addSubview(button);
        // Both vectors must hold entry i before styleSwatch(i) runs, as it indexes them without a
        // range check.
        faces_.push_back(face);
        buttons_.push_back(button);
        styleSwatch(i);
    }
    // Comes last because the slots depend on the photo swatch's visibility, settled above, and on
    // the full button list.
    placeSwatches();
}

void SPXCollageDetailColorSelView::styleSwatch(std::int32_t i) {
    const auto& button = buttons_[static_cast<std::size_t>(i)];
    if (i == 0) {
        // The album face in fill modes, the no-colour face otherwise.
        const auto face = std::dynamic_pointer_cast<platform::ui::ImageView>(faces_[0]);
        // The same face is reused when the mode changes, so its background is reset before either
        // look is applied.
        faces_[0]->setBackgroundColor(Color::clear());
        if (isFillMode()) {
            SPXSkinManager::setCollageEditColorPopupEffectViewPhoto(face);
            button->setImage_forState(nullptr, platform::ui::kControlStateSelected);
        } else {
            SPXSkinManager::setCollageEditColorPopupNoColorView(face);
            for (unsigned state : {unsigned(platform::ui::kControlStateNormal), unsigned(platform::ui::kControlStateHighlighted),
                                   unsigned(platform::ui::kControlStateSelected | platform::ui::kControlStateHighlighted)})
                button->setImage_forState(nullptr, state);
            SPXSkinManager::setCollageEditColorPopupButtonSelected(button);
        }
        return;
    }
    // Swatch 1 is left out because its table entry is a placeholder, not a colour it displays.
    const bool outline = i != 1 && SPXSkinManager::shouldApplyOutlineForColor(rgbColors_[static_cast<std::size_t>(i)]);
    if (isFillMode())
        outline ? SPXSkinManager::setCommonColorPopupButtonFillColorOutline(button)
                : SPXSkinManager::setCommonColorPopupButtonFillColor(button);
    else
        outline ? SPXSkinManager::setCommonColorPopupButtonStrokeColorOutline(button)
                : SPXSkinManager::setCommonColorPopupButtonStrokeColor(button);
}

void SPXCollageDetailColorSelView::placeSwatches() {
    const int row = perRow();
    const bool shifted = isPhotoButtonShown();
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        // Swatch 0 keeps its slot while the rest make room for the photo. With 8 per row, swatch 8
        // normally sits at column 0, row 1 (0, 41); with the photo shown it takes slot 9 and moves
        // to (42, 41).
        const int slot = (shifted && i >= 1) ? i + 1 : i;
        const float x = static_cast<float>(slot % row) * kPitchX;
        const float y = static_cast<float>(slot / row) * kPitchY;
        buttons_[static_cast<std::size_t>(i)]->setFrame({x, y, 37, 36});
        // The offsets centre the 35 x 33 face in the 37 x 36 button, leaving 1 point at each side
        // and 1.5 above and below.
        faces_[static_cast<std::size_t>(i)]->setFrame({x + 1, y + 1.5f, 35, 33});
    }
}

void SPXCollageDetailColorSelView::deselectAll() {
    for (const auto& button : buttons_) button->setSelected(false);
    if (photoButton_) photoButton_->setSelected(false);
}

// Swatch 1, and swatch 0 in fill modes, only open another view, so they return before the
// selection is touched. For the others the selection changes even without a delegate. The index
// must be 0-59, because the colour lookup at the end is unchecked.
void SPXCollageDetailColorSelView::handleSwatch(std::int32_t index) {
    const auto target = lockedDelegate();
    if (index == 1) {
        if (target) target->showColorPickerView(true);
        return;
    }
    if (index == 0 && isFillMode()) {
        if (target) target->showImagePickerView();
        return;
    }
    deselectAll();
    if (auto button = swatchButton(index)) button->setSelected(true);
    if (!target) return;
    if (index == 0)
        target->applySelectedColor_withIndex(Color::clear(), 0);
    else
        target->applySelectedColor_withIndex(rgbColors_[static_cast<std::size_t>(index)], index);
}

void SPXCollageDetailColorSelView::handlePhotoButton() {
    deselectAll();
    photoButton_->setSelected(true);
    if (auto target = lockedDelegate()) target->applyPhotoImage();
}

// Needs init() to have run, since the photo views are used without a null check. Every swatch is
// restyled, because fill and stroke modes use different button styles.
void SPXCollageDetailColorSelView::changeColorMode(std::int32_t colorMode) {
    colorMode_ = colorMode;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) styleSwatch(i);
    // The photo swatch returns in fill modes only if it has an image to show; leaving fill mode
    // hides it but keeps the image for a later return.
    if (isFillMode() && photoImageView_->image() && !isPhotoButtonShown()) {
        photoImageView_->setHidden(false);
        photoButton_->setHidden(false);
    } else if (!isFillMode() && isPhotoButtonShown()) {
        photoImageView_->setHidden(true);
        photoButton_->setHidden(true);
    }
    placeSwatches();
}

void SPXCollageDetailColorSelView::selectColorButton(const Color& color) {
    bool matched = false;
    // Starts at 2 to skip the placeholder colours. The loop does not stop at a match, so that
    // swatches which differ are deselected; a pattern that fell back to mid grey matches plain
    // 0x888888 together with swatch 3.
    for (int i = 2; i < static_cast<int>(buttons_.size()); ++i) {
        // A pattern equals only the same tile; its colour components say nothing.
        const auto& entry = rgbColors_[static_cast<std::size_t>(i)];
        const bool same = entry.isPattern() || color.isPattern()
                              ? entry.isPattern() && color.isPattern() && entry.patternImage() == color.patternImage()
                              : UIColorColorSpaces::isEqualToColor(entry, color);
        buttons_[static_cast<std::size_t>(i)]->setSelected(same);
        matched = matched || same;
    }
    if (matched) {
        buttons_[1]->setSelected(false);
        return;
    }
    photoButton_->setSelected(false);
    // In fill modes swatch 0 is the album button, not a colour choice, so its state is left alone.
    if (!isFillMode()) buttons_[0]->setSelected(false);
    buttons_[1]->setSelected(true);
}

// An index that is negative or between 60 and 9999 has no swatch, so it simply leaves nothing
// selected.
void SPXCollageDetailColorSelView::selectColorButtonWithIndex(std::int32_t index) {
    deselectAll();
    if (index >= kPhotoIndex) {
        photoButton_->setSelected(true);
        return;
    }
    if (auto button = swatchButton(index)) button->setSelected(true);
}

void SPXCollageDetailColorSelView::updatePhotoThumb(const ImagePtr& image) {
    // The grid is laid out again only when the swatch first appears; if it is already visible, the
    // others have made room for it.
    if (!isPhotoButtonShown()) {
        photoImageView_->setHidden(false);
        photoButton_->setHidden(false);
        placeSwatches();
    }
    deselectAll();
    photoButton_->setSelected(true);
    photoImageView_->setImage(image);
}

bool SPXCollageDetailColorSelView::isPickerButtonSelected() const {
    // The size check lets this be asked before init(), when there are no buttons yet.
    return buttons_.size() > 1 && buttons_[1]->isSelected();
}
