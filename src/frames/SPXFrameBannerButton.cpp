/*
 * Shows a pack's banner picture with the pack's name over it and hands the pack to the owner on a
 * tap. The title, tap action and image callback are set up once at creation;
 * setFrameBannerImage_callbackBlock then fills the button and can be called again for another
 * banner. It sets the pack and the owner's callback together, and didClicked reads both. As the
 * picture may arrive after the name is set, the title stays transparent until the image callback
 * fades the two in.
 */
#include "frames/SPXFrameBannerButton.h"

#include "catalogue/SPXCamFrameModels.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "net/TQURLImage.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager+Common.h"

using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
// Half the portrait screen width after 28 points of margins and gap: 320 gives (320 - 28) / 2 =
// 146, and 375 gives 173.5.
float bannerWidth() { return (SPXUtility::screenBoundsFixedToPortraitOrientation().size.width - 10 - 8 - 10) / 2; }
// Keeps the 146 to 121 proportion, so a width of 146 gives a height of 121.
float bannerHeight() { return bannerWidth() * 121 / 146; }
}  // namespace

// build() needs shared_from_this(), which works only once a shared_ptr owns the button, so it
// can't run in the constructor. A button made directly has no title label.
std::shared_ptr<SPXFrameBannerButton> SPXFrameBannerButton::initWithFrame(const Rect& frame) {
    auto button = std::make_shared<SPXFrameBannerButton>(frame);
    button->build();
    return button;
}

void SPXFrameBannerButton::build() {
    // A starting frame only; filling the button sets the label's bounds and centre from the screen
    // width.
    customTitleLabel_ = std::make_shared<platform::ui::Label>(Rect(7, 95, 122, 24));
    customTitleLabel_->setBackgroundColor(platform::graphics::Color::clear());
    customTitleLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(12));
    customTitleLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(0xFFFFFF));
    customTitleLabel_->setNumberOfLines(0);
    customTitleLabel_->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    addSubview(customTitleLabel_);
    // The button owns the closures below. A strong pointer in them would form a cycle and keep the
    // button alive for good.
    std::weak_ptr<SPXFrameBannerButton> weakSelf = std::static_pointer_cast<SPXFrameBannerButton>(shared_from_this());
    addTarget_action_forControlEvents(
        weakSelf, "didClicked",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto button = weakSelf.lock()) button->didClicked();
        },
        platform::ui::kControlEventTouchUpInside);
    imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    setAdjustsImageWhenHighlighted(false);
    setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Fill);
    setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Fill);
    // The image and its title fade in together once loaded.
    setUpdateCallback([weakSelf](TQURLImageButton& button, const std::shared_ptr<platform::graphics::Image>&) {
        auto banner = weakSelf.lock();
        auto layer = button.layer();
        auto title = banner ? banner->customTitleLabel_->layer() : nullptr;
        // Set outside the animation so that the block has a change from 0 to 1 to animate.
        layer->setOpacity(0);
        if (title) title->setOpacity(0);
        platform::ui::View::animateWithDuration_animations(0.5, [layer, title] {
            layer->setOpacity(1);
            if (title) title->setOpacity(1);
        });
        return true;
    });
}

// A null banner changes nothing: the earlier picture, pack and callback all stay.
void SPXFrameBannerButton::setFrameBannerImage_callbackBlock(const std::shared_ptr<SPXCamFrameBannerImage>& banner,
                                                             Callback callback) {
    if (!banner) return;
    callbackBlock_ = std::move(callback);
    // The banner refers to its pack weakly. If the pack is gone the title is empty and a tap
    // reports null, so the callback must accept that.
    bannerInfo_ = banner->frameSection.lock();
    const float bw = bannerWidth();
    const float bh = bannerHeight();
    // Scales from 12 points at width 146, so 173.5 gives about 14.3. The font has to be set before
    // the name is measured with it below.
    customTitleLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(bw * 12 / 146));
    const std::string name = bannerInfo_ && bannerInfo_->name ? *bannerInfo_->name : std::string();
    customTitleLabel_->setText(name);
    const float t = name.empty() ? 0
                                 : NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(
                                       name, customTitleLabel_->font(), Size(bw - 24, bh))
                                       .height;
    customTitleLabel_->setBounds(Rect(0, 0, bw - 24, t));
    // At width 146 the label is 122 wide and centred at x 68, so it spans 7 to 129. The vertical
    // centre is fixed, and a taller title grows equally up and down.
    customTitleLabel_->setCenter(platform::graphics::Point((bw - 24) / 2 + 7, bh * 403 / 480));
    auto image = TQURLImage::imageWithURL_scope(banner->bannerImageURL(), std::string("TQURLImage/Frame"));
    // A picture already in memory shows its title at once. Otherwise the title waits for the fade,
    // so this must precede setting the image, which may lead to the callback.
    customTitleLabel_->layer()->setOpacity(image && image->image() ? 1 : 0);
    setURLImage_placeholderImage(image, SPXSkinManager::getBannerBackgroundImage());
}

// After releaseCallbackBlock() a tap does nothing.
void SPXFrameBannerButton::didClicked() {
    if (callbackBlock_) callbackBlock_(bannerInfo_);
}
