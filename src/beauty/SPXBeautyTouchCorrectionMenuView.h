// SPXBeautyTouchCorrectionMenuView: the touch panel's menu: four tool buttons in one row
// (slimming, enlarge eyes, volumize, nose; tags 100 to 103), 47 x 59 at y 24, spread by an
// integer gap, each its picture over its localised title. A tap records the tool's click and
// tells the delegate the tool's mode (tag - 100). Titles too long for a button spread sideways in
// the languages that need it. Also the menu protocol the skin-care menu shares.
// Made with create(). Main thread only. Tests: tests/beauty/SPXBeautyTouchMenusTest.cpp
#pragma once

#include <array>
#include <memory>
#include <string>

#include "beauty/SPXBeautyBaseMenuView.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {
class Button;
}

class SPXBeautyTouchCorrectionMenuView;

class SPXBeautyTouchCorrectionMenuDelegate {
public:
    virtual ~SPXBeautyTouchCorrectionMenuDelegate() = default;
    // A tool button was tapped; mode is its tag - 100.
    virtual void beautyTouchCorrectionMenuView_didTapButton(SPXBeautyBaseMenuView& menu, int mode) = 0;
};

class SPXBeautyTouchCorrectionMenuView : public SPXBeautyBaseMenuView {
public:
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    static constexpr float kButtonY = 24, kButtonWidth = 47, kButtonHeight = 59;

    using SPXBeautyBaseMenuView::SPXBeautyBaseMenuView;
    static std::shared_ptr<SPXBeautyTouchCorrectionMenuView> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBeautyTouchCorrectionMenuView"; }

    void setDelegate(std::weak_ptr<SPXBeautyTouchCorrectionMenuDelegate> delegate) { delegate_ = std::move(delegate); }
    void initView();
    void updateMenuText() override;
    // The action of every tool button: the click of tags 100 to 103, then the delegate.
    void tapButton(int tag);

    // A touch tool's title insets under its icon: top 39, spread sideways for the languages whose
    // titles are too long for the 47-point button (skin care's two always are).
    static platform::graphics::EdgeInsets titleInsets(int mode, const std::string& language);

    const ButtonPtr& slimmingButton() const { return buttons_[0]; }
    const ButtonPtr& enlargeEyesButton() const { return buttons_[1]; }
    const ButtonPtr& volumizeButton() const { return buttons_[2]; }
    const ButtonPtr& noseReshapingButton() const { return buttons_[3]; }
    const std::array<ButtonPtr, 4>& buttons() const { return buttons_; }

    // Shared with the skin-care menu: a tool's 47 x 59 button at x, tagged 100 + mode, with its
    // picture, the title insets (34, 1, 0, 0) until the texts are set, exclusive touch, and tap
    // called with the tag on touch-up-inside.
    static ButtonPtr makeToolButton(const std::shared_ptr<SPXBeautyBaseMenuView>& menu, int mode, float x,
                                    void (*tap)(SPXBeautyBaseMenuView& menu, int tag));
    // The title key of a tool ("beauty_touch_slimming" ... "beauty_touch_dark_circle").
    static const char* titleKey(int mode);

private:
    std::weak_ptr<SPXBeautyTouchCorrectionMenuDelegate> delegate_;
    std::array<ButtonPtr, 4> buttons_;
};

