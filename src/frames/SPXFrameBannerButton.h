// SPXFrameBannerButton: a promotion banner of the frame list's shop tab: one pack's banner image
// with the pack's name written over it; a tap reports the pack. The title fades in with the
// image. Main thread only.
// Tests: tests/frames/SPXFrameShopTest.cpp
#pragma once

#include <functional>
#include <memory>

#include "net/TQURLImageButton.h"

class SPXCamFrameBannerImage;
class SPXCamFrameSection;
namespace platform::ui {
class Label;
}

class SPXFrameBannerButton : public TQURLImageButton {
public:
    using Callback = std::function<void(const std::shared_ptr<SPXCamFrameSection>& section)>;

    static std::shared_ptr<SPXFrameBannerButton> initWithFrame(const platform::ui::Rect& frame);
    explicit SPXFrameBannerButton(const platform::ui::Rect& frame) : TQURLImageButton(frame) {}
    std::string className() const override { return "SPXFrameBannerButton"; }

    void setFrameBannerImage_callbackBlock(const std::shared_ptr<SPXCamFrameBannerImage>& banner, Callback callback);
    void didClicked();
    void releaseCallbackBlock() { callbackBlock_ = nullptr; }
    std::shared_ptr<SPXCamFrameSection> bannerInfo() const { return bannerInfo_; }
    const std::shared_ptr<platform::ui::Label>& customTitleLabel() const { return customTitleLabel_; }

private:
    void build();

    std::shared_ptr<platform::ui::Label> customTitleLabel_;
    std::shared_ptr<SPXCamFrameSection> bannerInfo_;
    Callback callbackBlock_;
};
