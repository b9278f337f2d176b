// QBNoticeErrorView: the "page can not be displayed" panel with a Reload button, shown by the
// board screens and the page notice. 308 x 212 is the portrait layout; any other size the
// landscape one.
// Main thread. Tests: tests/notice/QBBoardViewControllerTest.cpp
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

class QBNoticeErrorView : public platform::ui::View {
public:
    static constexpr float kWidth = 308;
    static constexpr float kPortraitHeight = 212;
    static constexpr float kLandscapeHeight = 173;

    // `reload` runs on the Reload button's touch-up inside (the delegate's reloadButtonTapped:).
    static std::shared_ptr<QBNoticeErrorView> initWithDelegate_isPortrate(std::function<void()> reload, bool isPortrate);
    QBNoticeErrorView(std::function<void()> reload, bool isPortrate);
    std::string className() const override { return "QBNoticeErrorView"; }

    void setFrameToPortrait();
    void setFrameToLandscape();
    void layoutSubviews() override;

    const std::shared_ptr<platform::ui::Button>& reloadButton() const { return reloadButton_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::Label>& messageLabel() const { return messageLabel_; }

private:
    std::shared_ptr<platform::ui::Button> reloadButton_;
    std::shared_ptr<platform::ui::ImageView> attentionImageView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> messageLabel_;
};
