/*
 * Lays out one table row of thumbnails and refills it as the row is reused. The constructor builds
 * all the buttons once, with the overlays its flags ask for, and setItems later finds those
 * overlays by tag, shows the buttons the row needs and hides the rest. Sizes come from the static
 * grid functions, so the table and the cell work from the same numbers. Taps go to the delegate
 * through weak references, and the button's tag tells it which asset was meant.
 */
#include "gallery/legacy/KXAssetsCell.h"

#include <cmath>

#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/foundation/StringFormat.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::graphics::Rect;
using platform::ui::InterfaceOrientation;

namespace {
bool landscape(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
}
}  // namespace

// The screen size is the portrait one, so its height is the width available in landscape: 568 / 79
// gives 7 columns. The result should not exceed kButtonCount, since a row has no more buttons than
// that to fill.
int KXAssetsCell::imageCountPerCell(InterfaceOrientation orientation) {
    const auto screen = KXUtility::screenBoundsFixedToPortraitOrientation().size;
    if (landscape(orientation)) return static_cast<int>(std::floor(screen.height / 79));
    return screen.width > 500 ? 5 : 4;
}

float KXAssetsCell::thumbnailGap() { return KXUtility::screenWidth() > 500 ? 16 : 1; }

// A gap of 1 counts as no left margin. A 320-point screen gives 320 / 4 = 80; a 768-point one
// gives (768 - 16) / 5 = 150.4, rounded to 150. The portrait value is also the horizontal step
// between thumbnails in setItems.
float KXAssetsCell::heightOfCell(InterfaceOrientation orientation) {
    if (landscape(orientation)) return 79;
    const float gap = thumbnailGap();
    const float g = gap == 1 ? 0 : gap;
    return std::round((KXUtility::screenWidth() - g) / imageCountPerCell(InterfaceOrientation::Portrait));
}

// Fractions are dropped, not rounded: 65.9 gives "1:05 " and 3725 gives "1:02:05 ". The trailing
// space stands between the digits and the edge of the right-aligned label.
std::string KXAssetsCell::durationText(double seconds) {
    const int total = static_cast<int>(seconds);
    if (total < 3600) return platform::foundation::stringWithFormat("%i:%02i ", total / 60, total % 60);
    return platform::foundation::stringWithFormat("%i:%02i:%02i ", total / 3600, (total / 60) % 60, total % 60);
}

// The flags are fixed for the cell's life, because they decide here which overlays exist; setItems
// only updates what was built.
KXAssetsCell::KXAssetsCell(std::string bundleName, bool isMultipleSelection, bool isImageSelection, bool usingEdit,
                           std::string reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      isMultipleSelection_(isMultipleSelection),
      isImageSelection_(isImageSelection),
      usingEdit_(usingEdit),
      bundleName_(std::move(bundleName)) {
    setBackgroundColor(platform::graphics::Color::clear());
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    for (int i = 0; i < kButtonCount; ++i) {
        auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        // A provisional frame: setItems replaces the x position and the size but keeps this y of
        // 2. The overlays are laid out against the 75-point side.
        button->setFrame(Rect(4 + 79.0f * i, 2, 75, 75));
        button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
        button->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Fill);
        button->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Fill);
        button->setAdjustsImageWhenHighlighted(false);
        if (isImageSelection_ && usingEdit_) addEditingStrip(button);
        if (!isImageSelection_) addDurationStrip(button);
        // Added after the strips, so the check button lies above them.
        if (isMultipleSelection_) addCheckButton(button);
        contentView()->addSubview(button);
        imageButtons_.push_back(button);
    }
}

void KXAssetsCell::addCheckButton(const std::shared_ptr<platform::ui::Button>& button) {
    auto check = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    check->setExclusiveTouch(true);
    auto normal = SPXSkinManager::imageOfAssetCellCheckbox();
    check->setImage_forState(normal, platform::ui::kControlStateNormal);
    check->setImage_forState(SPXSkinManager::imageOfAssetCellCheckboxChecked(), platform::ui::kControlStateSelected);
    // Without a skin image the box is taken as 22 by 22 points.
    const float w = normal ? normal->size().width : 22, h = normal ? normal->size().height : 22;
    // The left and bottom insets leave exactly w by h for the picture in the top right of a larger
    // frame, so touches beside and below the box count too. With w = 22 on a 320-point screen the
    // frame starts at 80 - 1 - 33 - 2 = 44 and ends at 77, two points inside the 79-point
    // thumbnail.
    check->setImageEdgeInsets({0, w / 2, 10, 0});
    check->setFrame(Rect(heightOfCell() - thumbnailGap() - 1.5f * w - 2, 2, 1.5f * w, h + 10));
    check->setTag(kCheckButtonTag);
    button->addSubview(check);
}

void KXAssetsCell::addDurationStrip(const std::shared_ptr<platform::ui::Button>& button) {
    auto strip = std::make_shared<platform::ui::ImageView>(KXUtility::imageWithRetinaNamed_bundleName("play_bg", bundleName_));
    strip->setFrame(Rect(0, 75 - 15, 75, 15));
    // The button is resized after this, so the mask keeps the strip along its bottom edge and
    // across its width.
    strip->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleTopMargin);
    auto icon = std::make_shared<platform::ui::ImageView>(KXUtility::imageWithRetinaNamed_bundleName("icon_play", bundleName_));
    icon->setFrame(Rect(6, 75 - 13, 8, 11));
    auto label = std::make_shared<platform::ui::Label>(Rect(0, 75 - 15, 75, 15));
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setFont(platform::graphics::Font::boldSystemFontOfSize(10));
    label->setTextColor(platform::graphics::Color::white(1));
    label->setTextAlignment(platform::graphics::TextAlignment::Right);
    label->setTag(kDurationLabelTag);
    button->addSubview(strip);
    button->addSubview(icon);
    button->addSubview(label);
}

void KXAssetsCell::addEditingStrip(const std::shared_ptr<platform::ui::Button>& button) {
    auto strip = std::make_shared<platform::ui::View>(Rect(0, 75 - 23, 75, 23));
    strip->setBackgroundColor(platform::graphics::Color::rgb(0, 0, 0, 0.7f));
    // A plain view would take the touch itself; this lets a tap on the strip reach the thumbnail
    // button.
    strip->setUserInteractionEnabled(false);
    strip->setTag(kEditingStripTag);
    auto icon = std::make_shared<platform::ui::ImageView>(
        KXUtility::imageWithRetinaNamed_bundleName("icon_photoedit03", bundleName_));
    auto label = std::make_shared<platform::ui::Label>(Rect(0, 0, 0, 0));
    label->setFont(platform::graphics::Font::boldSystemFontOfSize(10));
    label->setTextColor(KXUtility::colorWithHex(0xE7E7E7));
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setShadowColor(platform::graphics::Color::rgb(0, 0, 0, 0.75f));
    label->setShadowOffset({0, 1});
    // The word always comes from this bundle, whichever bundle supplies the icon.
    label->setText(KXUtility::localizedStringForKey_bundleName("gallery_editing", "VomoGallery_VOMOSkin.bundle"));
    label->sizeToFit();
    const float stripWidth = 75;
    // The localized word may be too long: beyond 75 - 27 = 48 points it gets a fixed width and a
    // shrinking font. Otherwise icon and word are centred as one group, 21 being the icon's 17
    // plus a space of 4. A 30-point word gives x = (75 - 51) / 2 = 12 and starts at 33.
    if (label->frame().size.width > stripWidth - 27) {
        icon->setFrame(Rect(3, 3, 17, 17));
        label->setFrame(Rect(24, 0, stripWidth - 27, 23));
        label->setAdjustsFontSizeToFitWidth(true);
    } else {
        const float x = std::ceil((stripWidth - (label->frame().size.width + 21)) / 2);
        icon->setFrame(Rect(x, 3, 17, 17));
        label->setFrame(Rect(x + 21, 0, label->frame().size.width, 23));
    }
    strip->addSubview(icon);
    strip->addSubview(label);
    button->addSubview(strip);
}

// The label is created the first time a button needs it, then only hidden and shown again as the
// cell is reused.
void KXAssetsCell::showCannotOpen(platform::ui::Button& button, bool show) {
    auto label = button.viewWithTag(kCannotOpenLabelTag);
    if (!show) {
        if (label) label->setHidden(true);
        return;
    }
    if (!label) {
        label = SPXGalleryAssetCell::newCannotOpenLabel();
        label->setTag(kCannotOpenLabelTag);
        label->setUserInteractionEnabled(false);
        // Taken from the button's current bounds, so setItems sizes the button before calling
        // this; the mask follows later size changes.
        label->setFrame(button.bounds().insetBy(4, 4));
        label->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                   platform::ui::kViewAutoresizingFlexibleHeight);
        // Under the check box, when the button has one.
        if (auto check = button.viewWithTag(kCheckButtonTag)) button.insertSubview_belowSubview(label, check);
        else button.addSubview(label);
    }
    label->setHidden(false);
}

// Every piece of state a button shows is set again or hidden here, since the cell may have shown
// another row before. The cell must already be owned by a shared_ptr, because the actions are
// registered with weak_from_this().
void KXAssetsCell::setItems_section_row_orientation_delegate(const std::vector<std::shared_ptr<KXAsset>>& items,
                                                             std::int64_t section, std::int64_t row,
                                                             InterfaceOrientation orientation,
                                                             const std::shared_ptr<KXAssetsCellDelegate>& delegate) {
    delegate_ = delegate;
    const auto n = static_cast<std::int64_t>(items.size());
    const float c = heightOfCell(), gap = thumbnailGap(), g = gap == 1 ? 0 : gap;
    const int k = imageCountPerCell(orientation);
    auto library = delegate ? delegate->assetsLibraryForCell() : nullptr;
    // The actions capture this weak copy, so a cell waiting for reuse does not keep its delegate
    // alive, and a tap after the delegate has gone does nothing.
    std::weak_ptr<KXAssetsCellDelegate> weakDelegate = delegate;
    for (int i = 0; i < kButtonCount; ++i) {
        auto& button = imageButtons_[static_cast<std::size_t>(i)];
        // With 4 columns, button 1 of row 2 shows item 9. Buttons beyond the column count or the
        // end of the items are emptied and hidden.
        const std::int64_t index = row * k + i;
        if (i >= k || index >= n) {
            button->setImage_forState(nullptr, platform::ui::kControlStateNormal);
            button->setHidden(true);
            continue;
        }
        const auto& item = items[static_cast<std::size_t>(index)];
        if (isImageSelection_ && usingEdit_) {
            if (auto strip = button->viewWithTag(kEditingStripTag))
                strip->setHidden(!(library && library->checkEditedForAsset(*item)));
        }
        if (!isImageSelection_) {
            double duration = 0;
            if (item->originalAsset()) duration = item->originalAsset()->valueForProperty("ALAssetPropertyDuration").doubleValue();
            // This writes to the item as well as reading it. The duration must be strictly below
            // the delegate's limit; without a delegate, or with the default limit of 0, no movie
            // passes. An item without an original asset counts as 0 seconds.
            item->setIsValidPlayTime(delegate && duration < delegate->maxVideoDurationForCell());
            if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(button->viewWithTag(kDurationLabelTag)))
                label->setText(durationText(duration));
        }
        auto frame = button->frame();
        // For c = 80 and gap 1, button 1 sits at x = 80 and is 79 wide; for c = 150 and gap 16, it
        // sits at 166 and is 134 wide.
        button->setFrame(Rect(g + c * i, frame.origin.y, c - gap, c - gap));
        // Section 3, index 12 becomes 300012. The two parts can be told apart only while the index
        // stays below kTagSection.
        button->setTag(section * kTagSection + index);
        button->setHidden(false);
        auto thumbnail = item->thumbnail();
        button->setImage_forState(thumbnail, platform::ui::kControlStateNormal);
        // The decoding check comes last, so it runs only for photos that have an original asset
        // but no thumbnail.
        showCannotOpen(*button, isImageSelection_ && !thumbnail && item->originalAsset() &&
                                    !SPXGalleryHelper::canOpenAsset(item->originalAsset()));
        // The action from the previous use is removed first; otherwise actions would pile up on a
        // reused button and one tap would be reported several times.
        button->removeTarget_action_forControlEvents(nullptr, "didAssetSelected:", platform::ui::kControlEventAllEvents);
        button->addTarget_action_forControlEvents(
            weak_from_this(), "didAssetSelected:",
            [weakDelegate](platform::ui::Control& sender, platform::ui::Event*) {
                if (auto receiver = weakDelegate.lock()) receiver->didAssetSelected(static_cast<platform::ui::Button&>(sender));
            },
            platform::ui::kControlEventTouchUpInside);
        if (isMultipleSelection_) {
            // Only items not marked as selected are refreshed from the library; a selected one is
            // shown as it stands. This has to come before the check button copies the state below.
            if (!item->selected() && library) library->refreshSelectedState(*item);
            if (auto check = std::dynamic_pointer_cast<platform::ui::Button>(button->viewWithTag(kCheckButtonTag))) {
                check->removeTarget_action_forControlEvents(nullptr, "didAssetCheckBoxSelected:", platform::ui::kControlEventAllEvents);
                check->addTarget_action_forControlEvents(
                    weak_from_this(), "didAssetCheckBoxSelected:",
                    [weakDelegate](platform::ui::Control& sender, platform::ui::Event*) {
                        if (auto receiver = weakDelegate.lock())
                            receiver->didAssetCheckBoxSelected(static_cast<platform::ui::Button&>(sender));
                    },
                    platform::ui::kControlEventTouchUpInside);
                check->setSelected(item->selected());
            }
        }
    }
}
