/*
 * Builds a banner button with a title laid over its picture and fills it from a stamp banner.
 * Sizes are fractions of the portrait screen width, so the layout grows with the screen. The views
 * and callbacks are made once; each new banner then replaces the title, the picture and the click
 * callback. The title stays hidden while the picture is missing and fades in together with it.
 */
#include "store/SPXBannerButton.h"

#include "catalogue/SPXCamStampModels.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "net/TQURLImage.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"

using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
// Half of what is left after 28 points of spacing: a 320-point screen gives (320 - 28) / 2 = 146.
float bannerWidth() { return (portraitWidth() - 10 - 8 - 10) * 0.5f; }
}  // namespace

std::shared_ptr<SPXBannerButton> SPXBannerButton::initWithFrame(const Rect& frame) {
    auto button = std::make_shared<SPXBannerButton>(frame);
    // build() calls shared_from_this(), which needs a shared_ptr to own the button already, so it
    // cannot run in the constructor.
    button->build();
    return button;
}

void SPXBannerButton::build() {
    const float W = portraitWidth();
    mTitleLabel_ = std::make_shared<platform::ui::Label>(Rect(0.02f * W, 95, 122, 24));
    mTitleLabel_->setBackgroundColor(platform::graphics::Color::clear());
    // The size is 12 points at a banner width of 146 and scales from there: a 375-point screen
    // gives 173.5 * 12 / 146, about 14.3.
    mTitleLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize((W - 10 - 8 - 10) * 0.5f * 12 / 146));
    mTitleLabel_->setAdjustsFontSizeToFitWidth(true);
    mTitleLabel_->setNumberOfLines(2);
    mTitleLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(0xFFFFFF));
    mTitleLabel_->setShadowColor(UIColorSPXAdditions::colorWithRGB_WithAlpha(0x000000, 0.2f));
    mTitleLabel_->setShadowOffset(Size(0, 0.5f));
    mTitleLabel_->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    addSubview(mTitleLabel_);
    // The button keeps these callbacks itself, so a strong pointer in them would stop it from ever
    // being released.
    std::weak_ptr<SPXBannerButton> weakSelf = std::static_pointer_cast<SPXBannerButton>(shared_from_this());
    addTarget_action_forControlEvents(
        weakSelf, "didClicked",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto button = weakSelf.lock()) button->didClicked();
        },
        platform::ui::kControlEventTouchUpInside);
    imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    setAdjustsImageWhenHighlighted(false);
    setUpdateCallback([weakSelf](TQURLImageButton& button, const std::shared_ptr<platform::graphics::Image>&) {
        auto banner = weakSelf.lock();
        // Both alphas drop to 0 outside the animation, so that the change to 1 inside it shows as
        // a half-second fade.
        button.setAlpha(0);
        if (banner) banner->mTitleLabel_->setAlpha(0);
        platform::ui::View::animateWithDuration_animations(0.5, [&button, banner] {
            button.setAlpha(1);
            if (banner) banner->mTitleLabel_->setAlpha(1);
        });
        return true;
    });
}

void SPXBannerButton::setStampBannerImage_callbackBlock(const std::shared_ptr<SPXCamStampBannerImage>& banner,
                                                        Callback callback) {
    // Without a banner nothing changes: the earlier title, picture and callback stay.
    if (!banner) return;
    mCallbackBlock_ = std::move(callback);
    // The section is held weakly by the banner; if it is gone, the title is empty and a click
    // passes null on.
    bannerInfo_ = banner->stampSection.lock();
    const float b = bannerWidth();
    mTitleLabel_->setText(bannerInfo_ && bannerInfo_->name ? *bannerInfo_->name : std::string());
    const Size size = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(mTitleLabel_->text(), mTitleLabel_->font(),
                                                                                     Size(0.835f * b, 0.8f * b));
    // The width is fixed and only the height follows the text. With b = 146 the label is 121.9
    // wide and its centre lies at x = 6.4 + 61, so the left edge stays at 0.02 of the screen
    // width; taller text grows equally up and down.
    mTitleLabel_->setBounds(Rect(0, 0, 0.835f * b, size.height));
    mTitleLabel_->setCenter(platform::graphics::Point(0.02f * portraitWidth() + 0.835f * b / 2, 0.8f * b * 403 / 480));
    auto image = TQURLImage::imageWithURL_scope(banner->bannerImageURL(), std::string("TQURLImage/Stamp"));
    // The title shows at once only if the picture is already there; otherwise the update callback
    // brings it in.
    mTitleLabel_->setAlpha(image && image->image() ? 1 : 0);
    setURLImage_placeholderImage(image, SPXSkinManager::getBannerBackgroundImage());
}

void SPXBannerButton::didClicked() {
    // A click before a callback has been given does nothing.
    if (mCallbackBlock_) mCallbackBlock_(bannerInfo_);
}
