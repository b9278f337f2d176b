// SPXBannerButton: a promotion banner of the stamp shop front: the banner image of one stamp set
// with the set's name over it; a tap reports the set.
#pragma once

#include <functional>
#include <memory>

#include "net/TQURLImageButton.h"

class SPXCamStampBannerImage;
class SPXCamStampSection;
namespace platform::ui {
class Label;
}

// The title fades in with the image. Main thread. Tests: tests/store/SPXStampShopTest.cpp
class SPXBannerButton : public TQURLImageButton {
public:
    using Callback = std::function<void(const std::shared_ptr<SPXCamStampSection>& section)>;

    static std::shared_ptr<SPXBannerButton> initWithFrame(const platform::ui::Rect& frame);
    explicit SPXBannerButton(const platform::ui::Rect& frame) : TQURLImageButton(frame) {}
    std::string className() const override { return "SPXBannerButton"; }

    void setStampBannerImage_callbackBlock(const std::shared_ptr<SPXCamStampBannerImage>& banner, Callback callback);
    void didClicked();
    void releaseCallbackBlock() { mCallbackBlock_ = nullptr; }
    std::shared_ptr<SPXCamStampSection> bannerInfo() const { return bannerInfo_; }
    const std::shared_ptr<platform::ui::Label>& titleLabelView() const { return mTitleLabel_; }

private:
    void build();

    std::shared_ptr<platform::ui::Label> mTitleLabel_;
    std::shared_ptr<SPXCamStampSection> bannerInfo_;
    Callback mCallbackBlock_;
};
