// SPXSkinSampleHomeView: a miniature copy of the home screen for previews of skins and home
// backgrounds: six tiles with labels, three small buttons and the background picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui
class SPXHomeThemeModel;

// Built at full portrait screen size with the home screen's tile geometry and shrunk by its
// owner. No campaign picture (that tile stays hidden), new marks, animations or taps.
// Restyle after every change: setBackgroundImage, updateViewsWithHomeSkinModel with a new
// model, the model's text update for the preview's darkness, updateTextAndSubMenuWithHomeSkinModel.
// Main thread only. Tests: tests/home/SPXSkinSampleHomeViewTest.cpp
class SPXSkinSampleHomeView : public platform::ui::View {
public:
    static constexpr std::int64_t kLabelTag = 1234985;

    using platform::ui::View::View;
    std::string className() const override { return "SPXSkinSampleHomeView"; }

    void initView();
    void setupMainButtonWithMargin(platform::graphics::CGFloat margin);
    void setBackgroundImage(const std::shared_ptr<platform::graphics::Image>& image);
    void updateViewsWithHomeSkinModel(const std::shared_ptr<SPXHomeThemeModel>& model);
    void updateTextAndSubMenuWithHomeSkinModel(const std::shared_ptr<SPXHomeThemeModel>& model);

    const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<platform::ui::View>& panelView() const { return panelView_; }
    // Shop, campaign, album, camera, draw, collage.
    const std::vector<std::shared_ptr<platform::ui::Button>>& buttonArray() const { return buttonArray_; }
    const std::shared_ptr<platform::ui::Button>& directCameraButton() const { return directCameraButton_; }
    const std::shared_ptr<platform::ui::Button>& settingsButton() const { return settingsButton_; }
    const std::shared_ptr<platform::ui::Button>& styleSettingButton() const { return styleSettingButton_; }

private:
    std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
    std::shared_ptr<platform::ui::View> panelView_;
    std::vector<std::shared_ptr<platform::ui::Button>> buttonArray_;
    std::shared_ptr<platform::ui::Button> directCameraButton_, settingsButton_, styleSettingButton_;
};
