// SPXStampListErrorView: the panel laid over a list whose server content cannot be shown: an
// illustration, a centred message of as many lines as it needs (at most 100 points high) and, for
// a network error only, a Refresh button. The look is fixed for every skin (0xF3F3F3 background,
// grey text). The stack of illustration, message and button is centred vertically in the size
// given at creation, and keeps the button's 30 points whether it shows or not.
// The browser, the special-thanks page, the lists and the detail pages show it. The refresh button
// calls tapRefreshButton on the object given at creation (held weakly), which need not be the
// delegate; `delegate` is set separately by owners that want it. Main thread only. Tests: tests/decorations/SPXStampListErrorViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// The panel's refresh button calls tapRefreshButton.
class SPXStampListErrorViewDelegate {
public:
    virtual ~SPXStampListErrorViewDelegate() = default;
    virtual void tapRefreshButton() = 0;
};

// SPXListErrorType: the kinds of failure; any other value reads as a temporary error.
enum SPXListErrorType : std::int32_t {
    SPXListErrorTypeNetwork = 0,
    SPXListErrorTypeTemporary = 1,
    SPXListErrorTypeServerMaintenance = 2,
    SPXListErrorTypeStoreNotFound = 3,
    SPXListErrorTypeSectionNotFound = 4,
    SPXListErrorTypeNotAccessibleSection = 5,
    SPXListErrorTypeStampSectionExpired = 6,
    SPXListErrorTypeFrameSectionExpired = 7,
    SPXListErrorTypeFontExpired = 8,
};

class SPXStampListErrorView : public platform::ui::View {
public:
    static constexpr float kImageWidth = 118;
    static constexpr float kImageHeight = 119;
    static constexpr float kButtonHeight = 30;
    static constexpr float kGap = 5;

    // initWithFrame:delegate: (the target of the refresh button).
    static std::shared_ptr<SPXStampListErrorView> initWithFrame_delegate(
        const platform::graphics::Rect& frame, std::weak_ptr<SPXStampListErrorViewDelegate> target);
    // The localisation key of a kind's message.
    static const char* messageKeyForErrorType(std::int32_t errorType);

    // Use the factory: the panel is built in the init step that follows construction.
    explicit SPXStampListErrorView(const platform::graphics::Rect& frame);
    ~SPXStampListErrorView() override;
    std::string className() const override { return "SPXStampListErrorView"; }

    void setDelegate(std::weak_ptr<SPXStampListErrorViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXStampListErrorViewDelegate> delegate() const { return delegate_.lock(); }
    // 0 network error (with the refresh button); other values other messages.
    void updateViewWithErrorType(std::int32_t errorType);

    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<platform::ui::Button>& refreshButton() const { return refreshButton_; }
    platform::graphics::Size frameSize() const { return frameSize_; }

private:
    void initView(std::weak_ptr<SPXStampListErrorViewDelegate> target);
    // The message's height in the 14-point font within W - 30 x 100.
    float messageHeight(const std::string& text) const;
    // Places the illustration, message and button for a message height.
    void layoutStack(float messageHeight);

    std::weak_ptr<SPXStampListErrorViewDelegate> delegate_;
    platform::graphics::Size frameSize_;
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::Label> messageLabel_;
    std::shared_ptr<platform::ui::Button> refreshButton_;
};
