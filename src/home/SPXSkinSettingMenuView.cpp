/*
 * Builds the home design menu and passes its taps on to a delegate. The base class sets up a
 * 44-point title bar with a back button and a fixed table below it; the other class adds two rows,
 * one for the skin and one for the home background. initView creates the preview pictures inside
 * the rows without content, and the setters then fill them in, so initView has to run before any
 * setter. Taps go through weak references, both from button to view and from view to delegate.
 */
#include "home/SPXSkinSettingMenuView.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "settings/SPXSkinManager+Settings.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/SPXSkinStyleModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ImageView;

void SPXHomeDesignBaseMenuView::initWithFrame(const Rect& frame) {
    setFrame(frame);
    screenSize_ = platform::ui::Screen::mainScreen()->bounds().size;
    // Widths come from the screen and not from the frame; only the table's height follows the
    // frame, so a height of 667 leaves 623 for the table.
    const CGFloat SW = screenSize_.width;
    auto bar = std::make_shared<ImageView>(Rect{0, 0, SW, 44});
    bar->setUserInteractionEnabled(true);
    UIViewSkin::applySkin(bar, SPXSkinModel::skinModelWithColorKey(31));
    addSubview(bar);
    backButton_ = std::make_shared<Button>(Rect{5, 0, 44, 44});
    // The view owns the button and the button keeps the handler, so a strong capture would form a
    // cycle and the view would never be freed. shared_from_this also needs the view to be held by
    // a shared_ptr already.
    std::weak_ptr<SPXHomeDesignBaseMenuView> weak = std::static_pointer_cast<SPXHomeDesignBaseMenuView>(shared_from_this());
    backButton_->addTarget_action_forControlEvents(
        weak, "handleBackButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleBackButton();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setCommonNavigationButtonBack(backButton_);
    bar->addSubview(backButton_);

    menuTitleLabel_ = std::make_shared<platform::ui::Label>();
    menuTitleLabel_->setText(SPXLocalizedString("skin_setting"));
    SPXSkinManager::setCommonNavigationTitleLabel(menuTitleLabel_);
    // Set after the common title style so that this font wins, and before measuring, since the
    // size depends on it.
    menuTitleLabel_->setFont(SPXSkinManager::fontFromFontKey(29));
    const auto size = NSStringSPXAdditions::compatibleSizeWithFont(menuTitleLabel_->text(), menuTitleLabel_->font());
    // Centres the measured text: on a 375-point screen a 100 by 20 title goes to x = 137.5, y =
    // 11. Using 42 instead of the bar's 44 lifts it by one point.
    menuTitleLabel_->setFrame({(SW - size.width) / 2, (42 - size.height) / 2, size.width, size.height});
    bar->addSubview(menuTitleLabel_);
    // Fills the last half point of the bar, from 43.5 to 44, so it touches the table's top edge
    // without covering it.
    auto separator = std::make_shared<ImageView>(Rect{0, 44 - 0.5f, SW, 0.5f});
    separator->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xDEDEDE));
    bar->addSubview(separator);

    tableView_ = std::make_shared<platform::ui::TableView>(Rect{0, 44, SW, frame.size.height - 44});
    UIViewSkin::applySkin(tableView_, SPXSkinModel::skinModelWithColorKey(51));
    // The rows are boxes of their own: the table's lines would show as ticks beside them.
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    tableView_->setScrollEnabled(false);
    addSubview(tableView_);
}

// The row is added to this view itself, not to the table as a cell, and its position is fixed by
// the caller's frame.
std::shared_ptr<Button> SPXSkinSettingMenuView::buttonWithFrame_backgroundImageName(const Rect& frame, const char* name) {
    auto button = std::make_shared<Button>(frame);
    // Keeps a second row from being pressed while a finger is still on this one.
    button->setExclusiveTouch(true);
    SPXSkinManager::setCellBGImage_withImageName(button, name);
    addSubview(button);
    // The arrow ends 9 points short of the right edge and is centred vertically; in a 46-point row
    // it starts at y = 16.
    auto arrow = std::make_shared<ImageView>(Rect{frame.size.width - 18, (frame.size.height - 14) / 2, 9, 14});
    SPXSkinManager::setArrowImage(arrow);
    button->addSubview(arrow);
    return button;
}

// Takes a localisation key, not display text. The label is inset 13 points on both sides, and its
// clear background lets the row's box picture show through.
void SPXSkinSettingMenuView::addButtonLabelToButton_text(const std::shared_ptr<Button>& button, const char* key) {
    auto label = std::make_shared<platform::ui::Label>(Rect{13, 0, button->frame().size.width - 26, button->frame().size.height});
    label->setBackgroundColor(Color::clear());
    label->setFont(SPXSkinManager::fontFromFontKey(22));
    label->setTextColor(SPXSkinManager::colorFromColorKey(71));
    label->setText(SPXLocalizedString(key));
    button->addSubview(label);
}

void SPXSkinSettingMenuView::initView() {
    // The portrait width is used whatever the orientation, and the setter for the skin previews
    // measures from the same width, so the two must stay in step.
    const CGFloat W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    std::weak_ptr<SPXSkinSettingMenuView> weak = std::static_pointer_cast<SPXSkinSettingMenuView>(shared_from_this());
    skinSelectButton_ = buttonWithFrame_backgroundImageName({9, 59, W - 18, 46}, "setting_box01");
    addButtonLabelToButton_text(skinSelectButton_, "skin_setting_skin_select");
    // These get neither frame nor picture here; setSkinSelectSubImagesWithSkinType supplies both.
    for (auto& image : skinImages_) {
        image = std::make_shared<ImageView>();
        skinSelectButton_->addSubview(image);
    }
    skinSelectButton_->addTarget_action_forControlEvents(
        weak, "handleSkinSelectButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleSkinSelectButton();
        },
        platform::ui::kControlEventTouchUpInside);

    // Starts at 105, exactly where the first row ends (59 + 46), so the two boxes join into one
    // block.
    homeBackgroundSettingButton_ = buttonWithFrame_backgroundImageName({9, 105, W - 18, 45}, "setting_box03");
    addButtonLabelToButton_text(homeBackgroundSettingButton_, "theme_setting_bg");
    subImageView_ = std::make_shared<ImageView>();
    homeBackgroundSettingButton_->addSubview(subImageView_);
    homeBackgroundSettingButton_->addTarget_action_forControlEvents(
        weak, "handleHomeBackgroundButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleHomeBackgroundButton();
        },
        platform::ui::kControlEventTouchUpInside);
}

// Previews the given skin, which need not be the current one: colours are resolved against that
// skin's own style. The result is a tinted bar followed by up to three tinted squares.
void SPXSkinSettingMenuView::setSkinSelectSubImagesWithSkinType(std::uint32_t skinType) {
    const CGFloat W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto style = SPXSkinStyleModel::skinStyleModelWithSkinType(skinType);
    auto colour = [&](std::uint32_t key) {
        return SPXSkinManager::getColorWithSkinModel_skinStyleModel(SPXSkinModel::skinModelWithColorKey(key), style);
    };
    auto bar = SPXSkinManager::imgWithName(std::string("home_setting_skincolor_bg"));
    auto square = SPXSkinManager::imgWithName(std::string("home_setting_skincolor_fg"));
    if (bar) bar = UIImageSPXAdditions::imageWithOverlayColor(bar, colour(32));
    // The caps go on the tinted image because that is the one shown. They keep 10 points at each
    // end unstretched, leaving 45 of the 65 points to stretch.
    if (bar) bar = bar->resizableImageWithCapInsets({0, 10, 0, 10});
    skinImages_[0]->setImage(bar);
    const std::uint32_t keys[3] = {58, 10, 20};
    for (int i = 0; i < 3; ++i)
        skinImages_[i + 1]->setImage(square ? UIImageSPXAdditions::imageWithOverlayColor(square, colour(keys[i])) : nullptr);
    // A missing style counts as not the same, so all three squares are shown.
    const bool same = style && style->hasSamePointColor();
    // Starting 23 points further right makes up for the hidden square. With W = 375 the bar starts
    // at 195 with three squares or at 218 with two, and the last visible square ends at 329 either
    // way.
    CGFloat x = same ? W - 157 : W - 180;
    skinImages_[0]->setFrame({x, 13.5f, 65, 19});
    x += 65 + 4;
    for (int i = 1; i < 4; ++i) {
        skinImages_[i]->setFrame({x, 13.5f, 19, 19});
        x += 19 + 4;
    }
    // Set in both cases, so the square comes back when a later skin needs it.
    skinImages_[3]->setHidden(same);
}

// Shares subImageView_ with the photo variant. Each of them sets frame, corner radius and clipping
// in full, so they can be called in either order without leftovers from the other.
void SPXSkinSettingMenuView::setHomeBackgroundSettingButtonSubImage(const std::shared_ptr<platform::graphics::Image>& image) {
    const auto size = homeBackgroundSettingButton_->frame().size;
    subImageView_->setFrame({size.width - 56, (size.height - 30) / 2 + 0.5f, 32, 30});
    subImageView_->layer()->setCornerRadius(0);
    subImageView_->setClipsToBounds(false);
    subImageView_->setImage(image);
}

void SPXSkinSettingMenuView::setHomeBackgroundSettingButtonSubImageWithPhoto(
    const std::shared_ptr<platform::graphics::Image>& image) {
    const auto size = homeBackgroundSettingButton_->frame().size;
    // Smaller than the plain picture, but both end 24 points before the row's right edge, clear of
    // the arrow that begins at 18.
    subImageView_->setFrame({size.width - 50, (size.height - 25) / 2 + 0.5f, 26, 25});
    subImageView_->layer()->setCornerRadius(5);
    // Without clipping the rounded corners would not cut the photo.
    subImageView_->setClipsToBounds(true);
    subImageView_->setImage(image);
}

// The delegate is held weakly; once it is gone the tap has no effect.
void SPXSkinSettingMenuView::handleBackButton() {
    if (auto d = delegate_.lock()) d->skinSettingMenuView_didTapBackButton(*this);
}

void SPXSkinSettingMenuView::handleSkinSelectButton() {
    // Recorded before the delegate is looked up, so the click counts even when nobody handles it.
    TapsyTracker::didClickWithAreaId_action("set_hom", "skinsetting");
    if (auto d = delegate_.lock()) d->skinSettingMenuView_didTapSkinSelectButton(*this);
}

void SPXSkinSettingMenuView::handleHomeBackgroundButton() {
    // Both rows report the same area id, so only the action tells them apart in the statistics.
    TapsyTracker::didClickWithAreaId_action("set_hom", "bgsetting");
    if (auto d = delegate_.lock()) d->skinSettingMenuView_didTapHomeBackgroundButton(*this);
}
