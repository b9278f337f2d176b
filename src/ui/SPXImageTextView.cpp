/*
 * Builds the panel in two steps: init() creates and adds the four children and then asks for a
 * layout pass, while layoutSubviews() alone works out their frames from the current bounds. The
 * constructors leave the children null, because init() calls shared_from_this(), which works only
 * once a shared_ptr owns the view.
 */
#include "ui/SPXImageTextView.h"

#include <algorithm>

#include "foundation/SPXSettings.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;

namespace {

constexpr CGFloat kMargin = 8;
constexpr CGFloat kIconSide = 20;
// A factor, not a difference: a first text of 14 points gives a second of 11.2, and 12 points give
// 9.6.
constexpr CGFloat kSubTextRatio = 0.8f;  // the second text is this much smaller than the first
constexpr std::uint32_t kTextColorKey = 57;

}  // namespace

SPXImageTextView::SPXImageTextView() = default;

SPXImageTextView::SPXImageTextView(const Rect& frame) : ImageView(frame) {}

CGFloat SPXImageTextView::textFontSize(const std::string& languageCode) {
    if (languageCode == "ja") return 12;
    if (languageCode == "es") return 13;
    return 14;
}

void SPXImageTextView::init() {
    setUserInteractionEnabled(true);
    UIViewSkin::applySkin(std::static_pointer_cast<View>(shared_from_this()),
                          SPXSkinModel::skinModelWithImageName("take_img_box.png")
                              ->capInsets({11, 11, 11, 11}));

    const CGFloat size = textFontSize(SPXSettings::getQBLanguageCode());
    iconImageView_ = std::make_shared<ImageView>();
    textLabel_ = std::make_shared<platform::ui::Label>();
    textLabel_->setBackgroundColor(Color::clear());
    textLabel_->setFont(Font::fontWithName("Helvetica", size));
    subTextLabel_ = std::make_shared<platform::ui::Label>();
    subTextLabel_->setBackgroundColor(Color::clear());
    subTextLabel_->setFont(Font::fontWithName("Helvetica", size * kSubTextRatio));
    auto textColor = SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(kTextColorKey));
    textLabel_->setTextColor(textColor);
    subTextLabel_->setTextColor(textColor);
    touchButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);

    addSubview(iconImageView_);
    addSubview(textLabel_);
    addSubview(subTextLabel_);
    // Added last so that it lies above the icon and both labels and receives taps anywhere on the
    // panel.
    addSubview(touchButton_);
    setNeedsLayout();
    layoutIfNeeded();
}

void SPXImageTextView::layoutSubviews() {
    // A layout pass may come before init() has made the children; textLabel_ stands for all four,
    // since init() makes them together.
    if (!textLabel_) return;
    const Rect box = bounds();
    iconImageView_->setFrame({kMargin, (box.size.height - kIconSide) / 2, kIconSide, kIconSide});
    const CGFloat textX = kMargin + kIconSide + kMargin;
    // textX is 8 + 20 + 8 = 36, so a panel 200 wide leaves 200 - 36 - 8 = 156 for the texts. Below
    // 44 the difference would be negative, hence the clamp to 0.
    const CGFloat textWidth = std::max<CGFloat>(0, box.size.width - textX - kMargin);
    const CGFloat half = box.size.height / 2;
    textLabel_->setFrame({textX, 0, textWidth, half});
    subTextLabel_->setFrame({textX, half, textWidth, half});
    touchButton_->setFrame(box);
}
