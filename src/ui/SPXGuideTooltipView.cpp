/*
 * Builds and places the tooltip box. Control enters at the static showTooltip_view, which clears
 * old tooltips by tag, lets setTooltip look up the type in a fixed table and lay the box out, then
 * attaches it and starts the countdown in hideTooltip. Layout runs centre first, size second: the
 * table entry picks a top or bottom centre, and the measured text then sets the bounds around it.
 * The icon and the text are optional, and the sizes shrink to match when either is absent.
 */
#include "ui/SPXGuideTooltipView.h"

#include <algorithm>
#include <array>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIViewTTCategory.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::CGFloat;
using platform::graphics::Font;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

namespace {

constexpr std::uint32_t kTextColorKey = 50;
constexpr std::uint32_t kBoxColorKey = 56;
constexpr CGFloat kIconSide = 30;
constexpr CGFloat kFontSize = 15;

enum class Place { Top, Bottom };

// One row per tooltip type, found by position, so a new type needs its row at the index equal to
// its enum value. On/off pairs may share an icon and differ only in text, as types 11 and 12 do.
// If the array size were raised without a row, the last entry would be zero-filled, with null
// names that still pass entryForType.
struct GuideEntry {
    const char* iconName;
    const char* textKey;
    Place place;
};

// Indexed by SPXGuideTooltipType.
constexpr std::array<GuideEntry, 27> kGuideTable = {{
    {"take_top_more_ratio_square", "tooltip_ratio_11", Place::Top},
    {"take_top_more_ratio_rect", "tooltip_ratio_34", Place::Top},
    {"take_top_more_ratio_full", "tooltip_ratio_full", Place::Top},
    {"take_top_more_flash_on", "tooltip_flash_on", Place::Top},
    {"take_top_more_flash_off", "tooltip_flash_off", Place::Top},
    {"take_top_more_flash_auto", "tooltip_flash_auto", Place::Top},
    {"take_top_more_flash_torch", "tooltip_flash_torch", Place::Top},
    {"take_top_more_time_off", "tooltip_timer_0", Place::Top},
    {"take_top_more_time_3", "tooltip_timer_3", Place::Top},
    {"take_top_more_time_5", "tooltip_timer_5", Place::Top},
    {"take_top_more_time_10", "tooltip_timer_10", Place::Top},
    {"take_top_more_touch", "tooltip_touchshot_on", Place::Top},
    {"take_top_more_touch", "tooltip_touchshot_off", Place::Top},
    {"take_top_more_mute", "tooltip_mute_off", Place::Top},
    {"take_top_more_mute", "tooltip_mute_on", Place::Top},
    {"take_top_more_grid", "tooltip_grid_on", Place::Top},
    {"take_top_more_grid", "tooltip_grid_off", Place::Top},
    {"take_top_more_mirror", "tooltip_mirror_on", Place::Top},
    {"take_top_more_mirror", "tooltip_mirror_off", Place::Top},
    {"take_bottom_more_blur_circle", "tooltip_blur_circle", Place::Bottom},
    {"take_bottom_more_blur_horizon", "tooltip_blur_rectangle", Place::Bottom},
    {"take_bottom_more_blur_selfie", "tooltip_blur_auto", Place::Bottom},
    {"take_bottom_more_blur_off", "tooltip_blur_off", Place::Bottom},
    {"take_bottom_more_vignetting", "tooltip_vignetting_on", Place::Bottom},
    {"take_bottom_more_vignetting", "tooltip_vignetting_off", Place::Bottom},
    {"take_bottom_image_disable", "tooltip_camera_gallery_disabled", Place::Bottom},
    {"take_frame_remove", "camera_splitshoot_frame_smart_tooltip", Place::Bottom},
}};

// The signed comparison comes before the cast, because -1 cast to size_t would be a huge index.
// Types 0 to 26 give a row; -1 and 27 give nullptr, which setTooltip takes as no icon, no text and
// no placing.
const GuideEntry* entryForType(std::int32_t type) {
    if (type < 0 || type >= static_cast<std::int32_t>(kGuideTable.size())) return nullptr;
    return &kGuideTable[static_cast<std::size_t>(type)];
}

CGFloat portraitScreenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

// Reads the ratio at the moment of the call, so a tooltip is placed for the preview then in force
// and does not move if the ratio changes later. Set a new ratio before showing its tooltip.
Rect currentPreviewFrame() {
    auto ratio = SPXCameraStatusManager::sharedInstance()->getCameraPreviewRatio();
    return SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(ratio);
}

}  // namespace

SPXGuideTooltipView::SPXGuideTooltipView() = default;

void SPXGuideTooltipView::showTooltip_view(std::int32_t type, const std::shared_ptr<View>& parent) {
    if (!parent) return;
    // viewWithTag also answers the parent itself; only a subview is an old tooltip.
    for (const auto& subview : parent->subviews()) {
        if (subview->tag() == kGuideTooltipTag) subview->removeFromSuperview();
    }
    // Shared ownership is required here, since hideTooltip calls shared_from_this.
    auto tooltip = std::make_shared<SPXGuideTooltipView>();
    tooltip->setTooltip(type);
    // Without the tag the next showTooltip_view would not find this tooltip, and two could overlap
    // until the older one faded.
    tooltip->setTag(kGuideTooltipTag);
    parent->addSubview(tooltip);
    // Comes after addSubview because the countdown holds only a weak reference: once this function
    // returns, the parent's reference is what keeps the tooltip alive.
    tooltip->hideTooltip();
}

// Meant to run once per instance, as it adds fresh subviews each time. For an unknown type on a
// new tooltip the centre stays untouched and the box comes out 0 + 5 + 3 + 0 + 5 = 13 wide and 0 +
// 8 + 8 = 16 high.
void SPXGuideTooltipView::setTooltip(std::int32_t type) {
    // 1. Icon, text and centre from the table.
    if (const auto* entry = entryForType(type)) {
        tooltipIcon_ = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(entry->iconName));
        tooltipString_ = SPXLocalizedString(entry->textKey);
        if (entry->place == Place::Top) {
            setTopPosition();
        } else {
            setBottomPosition();
        }
    }

    // 2. The icon view, only with an icon.
    if (tooltipIcon_) {
        // The y of 0 is provisional: the box height is known only after the text is measured, and
        // step 7 then moves the icon.
        tooltipIconView_ = std::make_shared<ImageView>(Rect{5, 0, kIconSide, kIconSide});
        tooltipIconView_->setImage(tooltipIcon_);
        addSubview(tooltipIconView_);
    }

    // 3. The label.
    auto font = Font::boldSystemFontOfSize(kFontSize);
    stringLabel_ = std::make_shared<Label>();
    stringLabel_->setBackgroundColor(platform::graphics::Color::clear());
    stringLabel_->setFont(font);
    stringLabel_->setText(tooltipString_);
    stringLabel_->setTextColor(
        SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(kTextColorKey)));
    stringLabel_->setTextAlignment(platform::graphics::TextAlignment::Left);
    stringLabel_->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    stringLabel_->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    stringLabel_->setNumberOfLines(2);
    addSubview(stringLabel_);

    // 4. Measure the text in the room the screen leaves beside the icon.
    const CGFloat iconViewWidth = tooltipIconView_ ? UIViewTTCategory::width(tooltipIconView_.get()) : 0;
    // With the 30-point icon the reserve is 30 + 23 = 53, so a 320-point screen leaves 267 for the
    // text. The widest box is then 30 + 5 + 3 + 267 + 5 = 310, which keeps 5 points free on either
    // side.
    const Size limit{portraitScreenWidth() - (iconViewWidth + 10 + 3 + 5 + 5), 200};
    // No text takes no room (the measurement would answer one line's height).
    const Size measured = tooltipString_.empty()
                              ? Size{0, 0}
                              : NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize_lineBreakMode(
                                    tooltipString_, font, limit, platform::graphics::LineBreakMode::WordWrapping);
    stringLabel_->setBounds({0, 0, measured.width, measured.height});

    // 5. The box around icon and text; setting the bounds keeps the centre placed in step 1.
    const CGFloat labelWidth = UIViewTTCategory::width(stringLabel_.get());
    const CGFloat labelHeight = UIViewTTCategory::height(stringLabel_.get());
    // A text of 100 x 18 beside an icon gives 30 + 5 + 3 + 100 + 5 = 143 by 18 + 16 = 34. The icon
    // spans x 5 to 35 and the label 38 to 138, so 3 points separate them and 5 remain at the right
    // edge.
    setBounds({0, 0, iconViewWidth + 5 + 3 + labelWidth + 5, labelHeight + 8 + 8});
    const CGFloat height = bounds().size.height;

    // 6, 7. Text right of the icon, both centred vertically.
    stringLabel_->setCenter({iconViewWidth + 5 + 3 + labelWidth * 0.5f, height * 0.5f});
    if (tooltipIconView_) {
        UIViewTTCategory::setTop(tooltipIconView_.get(), (height - UIViewTTCategory::height(tooltipIconView_.get())) * 0.5f);
    }

    // 8. The translucent rounded box below everything.
    backgroundView_ = std::make_shared<View>(bounds());
    UIViewSkin::applySkin(backgroundView_, SPXSkinModel::skinModelWithColorKey(kBoxColorKey));
    backgroundView_->layer()->setCornerRadius(4);
    backgroundView_->setAlpha(0.3f);
    insertSubview_atIndex(backgroundView_, 0);
}

void SPXGuideTooltipView::setTopPosition() {
    const Rect topMenu = SPXCameraViewLayout::topMenuViewFrame();
    const Rect preview = currentPreviewFrame();
    // Takes the lower of two edges, so the box clears both the menu and the preview's top. With a
    // menu 44 high and a preview starting at 60: max(44, 70) + 17 = 87. The 17 leads to the
    // centre, so a box 34 high starts exactly at the chosen edge and a taller one reaches above
    // it.
    const CGFloat y = std::max(topMenu.size.height, preview.origin.y + 10) + 17;
    setCenter({portraitScreenWidth() * 0.5f, y});
}

void SPXGuideTooltipView::setBottomPosition() {
    const Rect bottomMenu = SPXCameraViewLayout::bottomMenuViewFrame();
    const Rect preview = currentPreviewFrame();
    // Mirror image of the top case, taking the higher edge. With a menu starting at 500 and a
    // preview ending at 540: min(485, 530) - 17 = 468, so a box 34 high ends at 485.
    const CGFloat y = std::min(bottomMenu.origin.y - 15, preview.origin.y + preview.size.height - 10) - 17;
    setCenter({portraitScreenWidth() * 0.5f, y});
}

void SPXGuideTooltipView::hideTooltip() {
    std::weak_ptr<View> weakSelf = std::static_pointer_cast<View>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(kShowDuration, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        // The fade uses the strong reference locked above, while the completion locks the weak one
        // again and does nothing if the tooltip has gone by then.
        View::animateWithDuration_animations_completion(
            kFadeDuration, [self] { self->setAlpha(0); },
            [weakSelf](bool) {
                if (auto tooltip = weakSelf.lock()) tooltip->removeFromSuperview();
            });
    });
}
