// SPXStaticStageCropRatioMenuView: the transform tool's crop-ratio pop-up, six ratio buttons in a
// column over the canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class TapGestureRecognizer;
}  // namespace platform::ui

class SPXStaticStageCropRatioMenuView;

class SPXStaticStageCropRatioMenuViewDelegate {
public:
    virtual ~SPXStaticStageCropRatioMenuViewDelegate() = default;
    // A ratio button was tapped: its tag is its row, 0 (top) to 5.
    virtual void staticStageCropRatioMenuViewDidChangeCropRatio_buttonTag(SPXStaticStageCropRatioMenuView& menu,
                                                                          std::int64_t tag) = 0;
};

// Covers the whole screen; the buttons sit in a 54 x 282 column whose left edge is posX and whose
// bottom lies 30 points below the canvas's bottom. A tap anywhere but on a button hides the
// pop-up. Made with create(); main thread. Tests: tests/editor/SPXStaticStageControllerTest.cpp
class SPXStaticStageCropRatioMenuView : public platform::ui::View, public platform::ui::GestureRecognizerDelegate {
public:
    static constexpr platform::graphics::CGFloat kWidth = 54;
    static constexpr platform::graphics::CGFloat kRowHeight = 45;
    static constexpr int kRowCount = 6;

    static std::shared_ptr<SPXStaticStageCropRatioMenuView> create(const platform::graphics::Rect& frame,
                                                                   platform::graphics::CGFloat posX);
    explicit SPXStaticStageCropRatioMenuView(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXStaticStageCropRatioMenuView"; }

    void setDelegate(const std::shared_ptr<SPXStaticStageCropRatioMenuViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStaticStageCropRatioMenuViewDelegate> delegate() const { return delegate_.lock(); }

    // The icon of a row; rows above 4 give "album_icon_ratio4".
    static std::string cropRatioPopupButtonImageNameWithIndex(std::int64_t index);
    const std::shared_ptr<platform::ui::View>& containerView() const { return containerView_; }
    std::shared_ptr<platform::ui::Button> buttonAtRow(int row) const;

    void handleCropRatioPopupButton(platform::ui::Button& button);
    void handleTapGesture();

    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;

private:
    void init(platform::graphics::CGFloat posX);

    std::shared_ptr<platform::ui::View> containerView_;
    std::shared_ptr<platform::ui::TapGestureRecognizer> tapGesture_;
    std::weak_ptr<SPXStaticStageCropRatioMenuViewDelegate> delegate_;
};
