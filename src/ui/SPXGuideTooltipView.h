#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// The camera options a guide tooltip confirms. 0-18 show below the camera's top menu, 19-26
// above its bottom menu; any other value gives an empty box.
enum SPXGuideTooltipType : std::int32_t {
    SPXGuideTooltipTypeRatioSquare = 0,
    SPXGuideTooltipTypeRatioRect = 1,
    SPXGuideTooltipTypeRatioFull = 2,
    SPXGuideTooltipTypeFlashOn = 3,
    SPXGuideTooltipTypeFlashOff = 4,
    SPXGuideTooltipTypeFlashAuto = 5,
    SPXGuideTooltipTypeFlashTorch = 6,
    SPXGuideTooltipTypeTimerOff = 7,
    SPXGuideTooltipTypeTimer3 = 8,
    SPXGuideTooltipTypeTimer5 = 9,
    SPXGuideTooltipTypeTimer10 = 10,
    SPXGuideTooltipTypeTouchShotOn = 11,
    SPXGuideTooltipTypeTouchShotOff = 12,
    SPXGuideTooltipTypeMuteOff = 13,
    SPXGuideTooltipTypeMuteOn = 14,
    SPXGuideTooltipTypeGridOn = 15,
    SPXGuideTooltipTypeGridOff = 16,
    SPXGuideTooltipTypeMirrorOn = 17,
    SPXGuideTooltipTypeMirrorOff = 18,
    SPXGuideTooltipTypeBlurCircle = 19,
    SPXGuideTooltipTypeBlurRectangle = 20,
    SPXGuideTooltipTypeBlurAuto = 21,
    SPXGuideTooltipTypeBlurOff = 22,
    SPXGuideTooltipTypeVignettingOn = 23,
    SPXGuideTooltipTypeVignettingOff = 24,
    SPXGuideTooltipTypeGalleryDisabled = 25,
    SPXGuideTooltipTypeFrameRemove = 26,
};

// SPXGuideTooltipView: the short-lived label that confirms a camera option the user has just
// switched (flash on, timer 3 s, ...): a translucent rounded box with the option's skin icon and
// a localised text of up to two lines, centred horizontally just below the camera's top menu or
// just above its bottom menu (by type), shown for one second and then faded out over 0.3 s.
//
// Screens only call showTooltip_view: at most one guide tooltip (view tag 3872926) lives in a
// parent; a new one replaces the old one at once. The parent keeps the tooltip alive; the
// delayed fade-out holds it weakly, so a tooltip already replaced simply goes away.
// Positions are in the parent's space, which is the camera screen (portrait points).
// Main thread only. Tests: tests/ui/SPXGuideTooltipViewTest.cpp
class SPXGuideTooltipView : public platform::ui::View {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    // The tag that marks a guide tooltip inside its parent.
    static constexpr std::int64_t kGuideTooltipTag = 3872926;
    // How long the tooltip shows before it fades, and the length of the fade.
    static constexpr double kShowDuration = 1.0;
    static constexpr double kFadeDuration = 0.3;

    SPXGuideTooltipView();
    std::string className() const override { return "SPXGuideTooltipView"; }

    // Removes the parent's guide tooltip (if any) at once, then adds a new one of the type and
    // starts its one-second countdown. A nil parent does nothing.
    static void showTooltip_view(std::int32_t type, const std::shared_ptr<platform::ui::View>& parent);

    // Fills icon and text for the type, places the centre (top or bottom guide position), then
    // sizes the box around the text, keeping the centre.
    void setTooltip(std::int32_t type);
    // Centre at (screen width / 2, max(top menu height, preview top + 10) + 17).
    void setTopPosition();
    // Centre at (screen width / 2, min(bottom menu top - 15, preview bottom - 10) - 17).
    void setBottomPosition();
    // After one second on the main queue: fades to alpha 0 and leaves the parent.
    void hideTooltip();

    const ImagePtr& tooltipIcon() const { return tooltipIcon_; }
    void setTooltipIcon(ImagePtr icon) { tooltipIcon_ = std::move(icon); }
    const std::shared_ptr<platform::ui::ImageView>& tooltipIconView() const { return tooltipIconView_; }
    void setTooltipIconView(std::shared_ptr<platform::ui::ImageView> view) { tooltipIconView_ = std::move(view); }
    const std::string& tooltipString() const { return tooltipString_; }
    void setTooltipString(std::string text) { tooltipString_ = std::move(text); }
    const std::shared_ptr<platform::ui::Label>& stringLabel() const { return stringLabel_; }
    void setStringLabel(std::shared_ptr<platform::ui::Label> label) { stringLabel_ = std::move(label); }
    const std::shared_ptr<platform::ui::View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<platform::ui::View> view) { backgroundView_ = std::move(view); }

private:
    ImagePtr tooltipIcon_;
    std::shared_ptr<platform::ui::ImageView> tooltipIconView_;
    std::string tooltipString_;
    std::shared_ptr<platform::ui::Label> stringLabel_;
    std::shared_ptr<platform::ui::View> backgroundView_;
};
