/*
 * Builds an error panel with an icon, two texts and a reload button whose tap runs the caller's
 * function. The constructor creates and styles the subviews, the factory attaches them, and
 * layoutSubviews stacks them from top to bottom. The panel has two sizes, and the layout picks its
 * fonts and gaps by comparing the current frame with the portrait one.
 */
#include "notice/QBNoticeErrorView.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Image;
using platform::graphics::Rect;

namespace {

// The cap is applied left and right, so only the middle stretches: with 10, a button 133 wide
// keeps two 10-wide ends and stretches the 113 between them. A missing image gives nullptr.
std::shared_ptr<Image> stretchable(const char* name, float leftCap) {
    auto image = Image::imageNamed(name);
    if (!image) return nullptr;
    return image->resizableImageWithCapInsets(platform::graphics::EdgeInsets{0, leftCap, 0, leftCap});
}

void styleLabel(platform::ui::Label& label, const std::string& text) {
    label.setText(text);
    label.setBackgroundColor(Color::clear());
    label.setTextColor(Color::rgbHex(0x2F3033));
    label.setShadowColor(Color::rgbHex(0xFFFFFF));
    label.setShadowOffset({0, 1});
}

}  // namespace

// Subviews are created but not attached here, so a panel made without the factory shows none of
// them.
QBNoticeErrorView::QBNoticeErrorView(std::function<void()> reload, bool isPortrate)
    : View(Rect{0, 0, kWidth, isPortrate ? kPortraitHeight : kLandscapeHeight}) {
    attentionImageView_ = std::make_shared<platform::ui::ImageView>();
    attentionImageView_->setImage(Image::imageNamed("QBNotice.bundle/notice_retry_icon"));
    titleLabel_ = std::make_shared<platform::ui::Label>();
    styleLabel(*titleLabel_, "Sorry!");
    messageLabel_ = std::make_shared<platform::ui::Label>();
    styleLabel(*messageLabel_, "The page can not be displayed.");
    reloadButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    reloadButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleTopMargin);
    reloadButton_->setBackgroundImage_forState(stretchable("QBNotice.bundle/notice_btn_retry_normal", 10),
                                               platform::ui::kControlStateNormal);
    reloadButton_->setBackgroundImage_forState(stretchable("QBNotice.bundle/notice_btn_retry_pressed", 10),
                                               platform::ui::kControlStateHighlighted);
    reloadButton_->setTitle_forState("Reload", platform::ui::kControlStateNormal);
    reloadButton_->setTitleColor_forState(Color::whiteColor(), platform::ui::kControlStateNormal);
    reloadButton_->setTitleColor_forState(Color::rgbHex(0xA6CCF5), platform::ui::kControlStateDisabled);
    reloadButton_->setTitleShadowColor_forState(Color::rgbHex(0x4C545F), platform::ui::kControlStateNormal);
    // The handler holds its own copy of the function and no pointer to the panel. Whatever that
    // function captures lives as long as the handler does.
    reloadButton_->addTarget_action_forControlEvents({}, "reloadButtonTapped:",
                                                     [reload](platform::ui::Control&, platform::ui::Event*) {
                                                         // An empty function is allowed; the tap then does
                                                         // nothing.
                                                         if (reload) reload();
                                                     },
                                                     platform::ui::kControlEventTouchUpInside);
}

std::shared_ptr<QBNoticeErrorView> QBNoticeErrorView::initWithDelegate_isPortrate(std::function<void()> reload, bool isPortrate) {
    auto panel = std::make_shared<QBNoticeErrorView>(std::move(reload), isPortrate);
    panel->addSubview(panel->attentionImageView_);
    panel->addSubview(panel->titleLabel_);
    panel->addSubview(panel->messageLabel_);
    panel->addSubview(panel->reloadButton_);
    panel->setNeedsLayout();
    return panel;
}

// Both setters also move the panel to the origin 0, 0, so a position set earlier is lost.
void QBNoticeErrorView::setFrameToPortrait() { setFrame(Rect{0, 0, kWidth, kPortraitHeight}); }
void QBNoticeErrorView::setFrameToLandscape() { setFrame(Rect{0, 0, kWidth, kLandscapeHeight}); }

void QBNoticeErrorView::layoutSubviews() {
    const Rect frame = this->frame();
    const float w = frame.size.width;
    // Only an exact match with the portrait size counts; any other frame gets the landscape
    // measures.
    const bool portrait = frame.size.width == kWidth && frame.size.height == kPortraitHeight;
    const float imageWidth = portrait ? 34 : 23;
    const float imageHeight = portrait ? 95 : 64;
    attentionImageView_->setFrame(Rect{(w - imageWidth) / 2, portrait ? 0.0f : 4.0f, imageWidth, imageHeight});
    titleLabel_->setFont(Font::boldSystemFontOfSize(portrait ? 18 : 15));
    messageLabel_->setFont(Font::systemFontOfSize(portrait ? 14 : 12));
    // The fonts must be set first, because the measured sizes are used for centring and stacking
    // below.
    titleLabel_->sizeToFit();
    messageLabel_->sizeToFit();
    const float imageBottom = attentionImageView_->frame().origin.y + imageHeight;
    Rect title = titleLabel_->frame();
    // In portrait the icon ends at 0 + 95, so the title starts at 117; in landscape at 4 + 64 + 21
    // = 89.
    title.origin = {(w - title.size.width) / 2, imageBottom + (portrait ? 22 : 21)};
    titleLabel_->setFrame(title);
    Rect message = messageLabel_->frame();
    message.origin = {(w - message.size.width) / 2, title.origin.y + title.size.height + (portrait ? 2 : 1)};
    messageLabel_->setFrame(message);
    const float buttonWidth = portrait ? 133 : 128;
    const float buttonHeight = portrait ? 38 : 35;
    reloadButton_->titleLabel()->setFont(Font::boldSystemFontOfSize(portrait ? 14 : 13));
    // The button follows the measured texts instead of a fixed position. In portrait, a title 22
    // high and a message 17 high put it at 117 + 22 + 2 + 17 + 11 = 169.
    reloadButton_->setFrame(Rect{(w - buttonWidth) / 2, message.origin.y + message.size.height + (portrait ? 11 : 12),
                                 buttonWidth, buttonHeight});
}
