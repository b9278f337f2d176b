/*
 * Draws a grid of colour buttons and turns taps on it into calls to a delegate. The colour list is
 * filled first, then one swatch image and one button are built per entry, so an index means the
 * same place in rgbColors_ and buttons_. A tap travels as the tag 100 + index to tapColorButton(),
 * which moves the mark itself and then tells the delegate. selectColorButton() and its RGB twin
 * work the other way round: they move the mark to fit a given colour and report nothing.
 */
#include "decorations/text/SPXStaticTextColorSelView.h"

#include <cstdio>

#include "decorations/text/SPXTextStampMaker.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIColorColorSpaces.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "decorations/text/SPXSkinManager+Text.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXColorMenuViewCommonDelegate.h"

using platform::graphics::Rect;
using platform::ui::Button;

namespace {

constexpr std::uint32_t kTextColors[] = {
    0xFFFFFE, 0xE72E44, 0xFF6C00, 0x009E25, 0x0047D1, 0x7820B9, 0x412D12,  // index 0 is replaced
    0x000000, 0xFB6593, 0xFFEF00, 0x53DA3F, 0x00AED9, 0xBC34BA, 0x9A816B,
    0xFFFFFF, 0xF9C5C7, 0xFFFF91, 0xC1FF44, 0x37E6BF, 0xE5CDFF, 0xC6B6B1,
};
// The last two rows of kTextColors, so an entry sits seven places lower here: 0xFB6593 is index 1
// instead of 8. The last entry is again the picker's place.
constexpr std::uint32_t kShareColorsTwoRows[] = {
    0x000000, 0xFB6593, 0xFFEF00, 0x53DA3F, 0x00AED9, 0xBC34BA, 0x9A816B,
    0xFFFFFF, 0xF9C5C7, 0xFFFF91, 0xC1FF44, 0x37E6BF, 0xE5CDFF, 0xC6B6B1,
};
constexpr int kShareMode = 9;

}  // namespace

std::shared_ptr<SPXStaticTextColorSelView> SPXStaticTextColorSelView::create(const Rect& frame, int colorMode) {
    auto view = std::make_shared<SPXStaticTextColorSelView>(frame, colorMode);
    // Has to follow make_shared: setupColorButton() calls shared_from_this(), which needs an owner
    // and so can't run in the constructor.
    view->init();
    return view;
}

SPXStaticTextColorSelView::SPXStaticTextColorSelView(const Rect& frame, int colorMode)
    : View(frame), colorMode_(colorMode) {}

void SPXStaticTextColorSelView::init() {
    setupRgbColors();
    setupColorButton();
}

void SPXStaticTextColorSelView::setupRgbColors() {
    rgbColors_.clear();
    if (colorMode_ == kShareMode && SPXSettings::getScreenSizeRatio() == 1) {
        for (auto rgb : kShareColorsTwoRows) rgbColors_.push_back(UIColorSPXAdditions::colorWithRGB(rgb));
        return;
    }
    for (auto rgb : kTextColors) rgbColors_.push_back(UIColorSPXAdditions::colorWithRGB(rgb));
    if (colorMode_ == kShareMode) {
        // Black takes the first place, so index 7, black in the table, becomes grey; otherwise
        // black would stand in the grid twice and matching would stop at the first.
        rgbColors_[0] = UIColorSPXAdditions::colorWithRGB(0x000000);
        rgbColors_[7] = UIColorSPXAdditions::colorWithRGB(0x888888);
    } else {
        rgbColors_[0] = SPXTextStampMaker::defaultTextStrokeColor();
    }
}

void SPXStaticTextColorSelView::setupColorButton() {
    // Weak, because the view owns the buttons and a strong reference in their handlers would keep
    // the view alive for ever.
    std::weak_ptr<SPXStaticTextColorSelView> weak = std::static_pointer_cast<SPXStaticTextColorSelView>(shared_from_this());
    const std::size_t count = rgbColors_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // For i = 9 this gives column 2, row 1: the button starts at (84, 41) and the swatch at
        // (85, 42.5), which centres the swatch with a rim of 1 point at the sides and 1.5 above
        // and below.
        const float col = static_cast<float>(i % kColumns), row = static_cast<float>(i / kColumns);
        auto swatch = std::make_shared<platform::ui::ImageView>(Rect(col * kColumnStep + 1, row * kRowStep + 1.5f, 35, 33));
        swatch->layer()->setCornerRadius(3);
        swatch->setClipsToBounds(true);
        swatch->setTag(static_cast<std::int64_t>(10 + i));
        if (i + 1 == count) {
            swatch->setImage(SPXSkinManager::classicImageWithName(std::string_view("text_color_pickerbtn.png")));
        } else if (i == 0 && colorMode_ != kShareMode) {
            SPXSkinManager::setEditTextColorPopupNoColorView(swatch);
        } else {
            swatch->setBackgroundColor(rgbColors_[i]);
        }
        // The swatch goes in before its button, so the button lies on top, takes the touch and
        // draws its marked look over the colour.
        addSubview(swatch);

        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(Rect(col * kColumnStep, row * kRowStep, 37, 36));
        button->setTag(static_cast<std::int64_t>(100 + i));
        const std::int64_t tag = button->tag();
        button->addTarget_action_forControlEvents(
            weak, "tapColorButton:",
            [weak, tag](platform::ui::Control&, platform::ui::Event*) {
                if (auto grid = weak.lock()) grid->tapColorButton(tag);
            },
            platform::ui::kControlEventTouchUpInside);
        // For the picker's place this judges the list colour, not the image shown there.
        const bool outline = SPXSkinManager::shouldApplyOutlineForColor(rgbColors_[i]);
        if (i == 0 && colorMode_ != kShareMode) {
            UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(std::string("text_color_effect_pressed"))
                                              ->color(30)
                                              ->state(platform::ui::kControlStateHighlighted | platform::ui::kControlStateSelected));
            UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(std::string("text_color_effect_selected"))
                                              ->color(57)
                                              ->state(platform::ui::kControlStateSelected));
        } else if (colorMode_ == 2) {
            if (outline)
                SPXSkinManager::setCommonColorPopupButtonStrokeColorOutline(button);
            else
                SPXSkinManager::setCommonColorPopupButtonStrokeColor(button);
        } else if (colorMode_ == 0 || colorMode_ == kShareMode) {
            if (outline)
                SPXSkinManager::setCommonColorPopupButtonFillColorOutline(button);
            else
                SPXSkinManager::setCommonColorPopupButtonFillColor(button);
        }
        addSubview(button);
        buttons_.push_back(button);
    }
}

std::shared_ptr<Button> SPXStaticTextColorSelView::buttonAtIndex(std::size_t index) const {
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

int SPXStaticTextColorSelView::selectedIndex() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isSelected()) return static_cast<int>(i);
    return -1;
}

// Clears the other buttons in the same pass, so at most one stays marked; an index beyond the grid
// clears the mark.
void SPXStaticTextColorSelView::selectIndex(std::size_t index) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(i == index);
}

void SPXStaticTextColorSelView::selectColorButton(const Color& color) {
    for (std::size_t i = 0; i < rgbColors_.size(); ++i) {
        if (UIColorColorSpaces::isEqualToColor(rgbColors_[i], color)) {
            selectIndex(i);
            return;
        }
    }
    // No entry matches, so the colour is a custom one and the picker button carries the mark.
    selectIndex(buttons_.size() - 1);
}

// Ignores alpha: a half-transparent copy of an entry fails selectColorButton() but finds its
// button here.
void SPXStaticTextColorSelView::selectColorButtonRGBOnly(const Color& color) {
    for (std::size_t i = 0; i < rgbColors_.size(); ++i) {
        if (UIColorColorSpaces::isEqualToColorRGBOnly(rgbColors_[i], color)) {
            selectIndex(i);
            return;
        }
    }
    selectIndex(buttons_.size() - 1);
}

std::string SPXStaticTextColorSelView::documentIdForEntry(std::size_t index, const Color& color) {
    // Ten characters and the terminator fit; index 1 with code 0xE72E44 gives "0xffe72e44". The
    // prefix follows the index, not the colour's alpha.
    char document[16];
    std::snprintf(document, sizeof document, index == 0 ? "0x00%06x" : "0xff%06x", UIColorSPXAdditions::colorCode(color));
    return document;
}

bool SPXStaticTextColorSelView::isContainColor(const Color& color) const {
    for (const Color& entry : rgbColors_)
        if (UIColorColorSpaces::isEqualToColor(entry, color)) return true;
    return false;
}

void SPXStaticTextColorSelView::tapColorButton(std::int64_t tag) {
    const auto count = static_cast<std::int64_t>(rgbColors_.size());
    if (tag < 100 || tag >= 100 + count) return;
    auto delegate = delegate_.lock();
    // The tag of the last place: 120 with 21 entries, 113 with 14. It opens the picker and leaves
    // the mark and the colour as they are, since nothing has been chosen yet.
    if (tag == count + 99) {
        if (colorMode_ == kShareMode) TapsyTracker::didClickWithAreaId_action("shr_sti", "colordetail");
        if (delegate) delegate->showColorPickerView(true);
        return;
    }
    const auto index = static_cast<std::size_t>(tag - 100);
    const Color color = rgbColors_[index];
    TapsyTracker::didClickWithAreaId_action_documentId(colorMode_ == kShareMode ? "shr_sti" : "cmr_tcm", "select",
                                                       documentIdForEntry(index, color));
    selectIndex(index);
    // Without a delegate the tap is still counted and marked, but no colour goes out.
    if (!delegate) return;
    // A fully transparent current colour would hide the choice: the owner goes back to opaque.
    if (auto transparency = delegate->transparencyValue(); transparency && *transparency == 0)
        delegate->setTransparencyValue(color.withAlpha(1));
    delegate->applySelectedColor_withIndex(color, static_cast<int>(index));
}
