// SPXSkinSampleCameraView: a miniature, inert camera screen dressed in the current skin, shown
// where the user picks a skin.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

// Laid out at full-screen proportions and shrunk by its owner with a scale transform: a sample
// photo where the live picture would be, the top menu's three buttons, and the bottom menu with
// the take button, a filter thumbnail and three buttons. updateViews restyles the eight listed
// views from whatever skin is current (the owner switches skins first); the top bar and the
// filter thumbnail are never restyled. Its buttons have no actions. Main thread only.
// Tests: tests/home/SPXWelcomeSkinViewControllerTest.cpp
class SPXSkinSampleCameraView : public platform::ui::View {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    using platform::ui::View::View;
    std::string className() const override { return "SPXSkinSampleCameraView"; }

    void initViewWithFrame_onImage(const platform::graphics::Rect& frame, const ImagePtr& image);
    void initViewWithBackgroundImage(const ImagePtr& image);
    void updateBackgroundImage(const ImagePtr& image);
    void updateViews();
    static void applyShadowInButton(const std::shared_ptr<platform::ui::Button>& button);
    // The skin binding of the camera's top bar: colour key 30 as background.
    static void setCameraTopBackground(const std::shared_ptr<platform::ui::View>& view);

    const std::shared_ptr<platform::ui::ImageView>& sampleImageView() const { return sampleImageView_; }
    // Home, switch and more of the top menu; bottom bar; take button; shop, filter off, more.
    const std::vector<std::shared_ptr<platform::ui::View>>& viewList() const { return viewList_; }
    const std::shared_ptr<platform::ui::ImageView>& filterThumbnailView() const { return filterThumbnail_; }

private:
    std::shared_ptr<platform::ui::ImageView> sampleImageView_;
    std::shared_ptr<platform::ui::ImageView> filterThumbnail_;
    std::vector<std::shared_ptr<platform::ui::View>> viewList_;
};
