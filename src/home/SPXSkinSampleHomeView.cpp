/*
 * Builds a mock home screen and paints it from a theme model. initView creates the views and has
 * to run once before the other methods, which use them without checking that they exist. Painting
 * is split in two: one update covers the tile pictures, the other the small buttons and the label
 * text. Tiles are matched to their pictures by position in buttonArray_, and labels are found by
 * tag inside their tile.
 */
#include "home/SPXSkinSampleHomeView.h"

#include "foundation/SPXLocalizedString.h"
#include "home/SPXHomeThemeModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/OutlinedLabel.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::kControlStateNormal;

void SPXSkinSampleHomeView::initView() {
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    backgroundImageView_ = std::make_shared<platform::ui::ImageView>(bounds());
    backgroundImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    backgroundImageView_->setClipsToBounds(true);
    addSubview(backgroundImageView_);

    // m is the gap between the two tile columns. For w = 375 it is 33.75, so the panel is 233.75
    // wide and starts at 70.625, which centres it on 187.5, half the width.
    const CGFloat m = (w - 200) / 4 - 10;
    const CGFloat panelHeight = 2 * (m + 5) + 314;
    panelView_ = std::make_shared<View>(Rect{3 * (w - 200) / 8 + 5, (h - panelHeight) / 2 - 5, m + 200, panelHeight});
    panelView_->setBackgroundColor(Color::clear());
    addSubview(panelView_);
    // Must follow the creation of panelView_, since the tiles are added to it.
    setupMainButtonWithMargin(m);

    const CGFloat bw = backgroundImageView_->frame().size.width, bh = backgroundImageView_->frame().size.height;
    directCameraButton_ = std::make_shared<Button>(Rect{2, 5, 50, 45});
    // The two lower buttons are placed from the right edge: with bw = 375 settings covers 325 to
    // 375 and style setting 274 to 324, one point apart.
    settingsButton_ = std::make_shared<Button>(Rect{bw - 50, bh - 43, 50, 45});
    styleSettingButton_ = std::make_shared<Button>(Rect{bw - 101, bh - 43, 50, 45});
    for (const auto& button : {directCameraButton_, settingsButton_, styleSettingButton_}) {
        button->setUserInteractionEnabled(false);
        addSubview(button);
    }
}

void SPXSkinSampleHomeView::setupMainButtonWithMargin(CGFloat m) {
    static const char* const kLabelKeys[] = {"Home Shop", "", "Home Album", "Home Camera", "Home Draw", "home_collage"};
    for (int i = 0; i < 6; ++i) {
        // i % 2 is the column and i / 2 the row. With m = 33.75, tile 3 lands in column 1, row 1,
        // at x = 133.75, y = 138.75.
        auto button = std::make_shared<Button>(Rect{(m + 100) * static_cast<CGFloat>(i % 2),
                                                    static_cast<CGFloat>(i / 2) * (m + 105), 100, 100});
        button->setUserInteractionEnabled(false);
        // The label starts 3 points above the tile's lower edge and reaches 17 points below it.
        auto label = std::make_shared<platform::ui::OutlinedLabel>(Rect{0, 97, 100, 20});
        // The same tag serves all six labels without a clash, because the lookup is made within
        // one button at a time.
        label->setTag(kLabelTag);
        label->setLineBreakMode(platform::ui::LineBreakMode::CharWrapping);
        label->setBackgroundColor(Color::clear());
        label->setTextAlignment(platform::ui::TextAlignment::Center);
        label->setContentMode(platform::ui::ContentMode::Top);
        // The empty key of tile 1 skips the localisation lookup and leaves its label blank.
        label->setText(*kLabelKeys[i] ? SPXLocalizedString(kLabelKeys[i]) : std::string());
        button->addSubview(label);
        // The tile is hidden but still stored, so the later tiles keep their indexes.
        if (i == 1) button->setHidden(true);
        panelView_->addSubview(button);
        buttonArray_.push_back(button);
    }
}

void SPXSkinSampleHomeView::setBackgroundImage(const std::shared_ptr<platform::graphics::Image>& image) {
    backgroundImageView_->setImage(image);
}

void SPXSkinSampleHomeView::updateViewsWithHomeSkinModel(const std::shared_ptr<SPXHomeThemeModel>& model) {
    // Bound before the model check, so the background gets its skin colour even when no model is
    // given.
    UIViewSkin::applySkin(backgroundImageView_, SPXSkinModel::skinModelWithColorKey(30));
    if (!model || buttonArray_.size() != 6) return;
    struct Look {
        std::shared_ptr<platform::graphics::Image> background, icon;
    } looks[] = {
        {model->shopButtonBackgroundNormal, SPXHomeThemeModel::defaultShopButton()},
        {nullptr, nullptr},
        {model->albumButtonBackgroundNormal, model->albumButtonNormal},
        {model->cameraButtonBackgroundNormal, model->cameraButtonNormal},
        {model->paintButtonBackgroundNormal, model->paintButtonNormal},
        {model->collageButtonBackgroundNormal, model->collageButtonNormal},
    };
    // The table above follows the order of buttonArray_. Entry 1 is an empty placeholder for the
    // hidden tile, and the shop icon comes from the shared default, not from the model.
    for (std::size_t i = 0; i < 6; ++i) {
        if (i == 1) continue;
        buttonArray_[i]->setBackgroundImage_forState(looks[i].background, kControlStateNormal);
        buttonArray_[i]->setImage_forState(looks[i].icon, kControlStateNormal);
    }
}

void SPXSkinSampleHomeView::updateTextAndSubMenuWithHomeSkinModel(const std::shared_ptr<SPXHomeThemeModel>& model) {
    // Without a model the previous pictures, font and colour stay in place.
    if (!model) return;
    directCameraButton_->setImage_forState(model->directCameraButtonNormal, kControlStateNormal);
    styleSettingButton_->setImage_forState(model->styleSettingButtonNormal, kControlStateNormal);
    settingsButton_->setImage_forState(model->settingsButtonNormal, kControlStateNormal);
    for (const auto& button : buttonArray_)
        if (auto label = std::dynamic_pointer_cast<platform::ui::OutlinedLabel>(button->viewWithTag(kLabelTag))) {
            // Font and colour are read from the model at this moment; assigning new ones to the
            // model later shows only after another call.
            label->setFont(model->textFont);
            label->setTextColor(model->textColor);
        }
}
