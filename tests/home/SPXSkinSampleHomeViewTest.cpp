// The miniature home screen: the home screen's geometry, no campaign tile, and the skin's
// colour alone without a background picture.
#include <gtest/gtest.h>

#include "home/SPXHomeThemeModel.h"
#include "home/SPXSkinSampleHomeView.h"
#include "home/SPXSkinSettingViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/OutlinedLabel.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Rect;

namespace {

std::shared_ptr<SPXSkinSampleHomeView> preview() {
    auto view = std::make_shared<SPXSkinSampleHomeView>(Rect{0, 0, 320, 568});
    view->initView();
    view->setBackgroundImage(nullptr);
    auto model = SPXHomeThemeModel::homeThemeModel();
    view->updateViewsWithHomeSkinModel(model);
    model->updateMenuTextColorAndSubMenuWithBackgroundIsDark(
        SPXSkinSettingViewController::isViewDark(view->backgroundImageView()));
    view->updateTextAndSubMenuWithHomeSkinModel(model);
    return view;
}

TEST(SPXSkinSampleHomeViewTest, TilesStandWhereTheHomeScreensStand) {
    auto view = preview();
    EXPECT_EQ(view->panelView()->frame(), (Rect{50, 97, 220, 364}));
    ASSERT_EQ(view->buttonArray().size(), 6u);
    const Rect expected[] = {{0, 0, 100, 100}, {120, 0, 100, 100}, {0, 125, 100, 100},
                             {120, 125, 100, 100}, {0, 250, 100, 100}, {120, 250, 100, 100}};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(view->buttonArray()[i]->frame(), expected[i]) << i;
    EXPECT_TRUE(view->buttonArray()[1]->isHidden());
    EXPECT_EQ(view->settingsButton()->frame(), (Rect{270, 525, 50, 45}));
    EXPECT_EQ(view->styleSettingButton()->frame(), (Rect{219, 525, 50, 45}));
    auto label = std::dynamic_pointer_cast<platform::ui::OutlinedLabel>(
        view->buttonArray()[3]->viewWithTag(SPXSkinSampleHomeView::kLabelTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Camera");
}

TEST(SPXSkinSampleHomeViewTest, WithoutBackgroundOnlyTheSkinColourShows) {
    SPXSkinManager::changeSkin(0);
    auto view = preview();
    EXPECT_FALSE(view->backgroundImageView()->image());
    EXPECT_EQ(view->backgroundImageView()->backgroundColor(), SPXSkinManager::colorFromColorKey(30));
    // The labels follow the darkness of that colour: on colour 30 itself the text is always
    // colour 57 (dark when 57 is the brighter, so the lighter colour; light otherwise, so the
    // darker one; equally bright counts as light with 57 the darker).
    auto label = std::dynamic_pointer_cast<platform::ui::OutlinedLabel>(
        view->buttonArray()[0]->viewWithTag(SPXSkinSampleHomeView::kLabelTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->textColor(), SPXSkinManager::colorFromColorKey(57));
    SPXSkinManager::resetForTesting();
}

}  // namespace
