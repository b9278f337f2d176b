/*
 * Builds a vertical stack of picture, message and button once, then reuses it for whatever error
 * comes next. The factory constructs the view and runs initView, which creates the subviews with a
 * provisional y of 0 and lets layoutStack place them. updateViewWithErrorType follows the same
 * path for later errors: key, localised text, measured height, layout. Measuring and centring use
 * frameSize_, copied at construction, so a later change of the view's frame does not enter the
 * arithmetic.
 */
#include "ui/SPXStampListErrorView.h"

#include <cmath>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// Shared by the message label, the Refresh title and messageHeight; measuring in another size than
// the label draws in would give the label a wrong height.
constexpr float kFontSize = 14;
constexpr float kMessageMaxHeight = 100;
constexpr float kSideMargin = 15;

// Keeps 15 points at the left and right ends unstretched, so the button art fits any title width.
// A missing image yields nullptr instead of being dereferenced.
std::shared_ptr<platform::graphics::Image> buttonBackground(const char* name) {
    auto image = SPXSkinManager::classicImageWithName(std::string(name));
    return image ? image->resizableImageWithCapInsets(EdgeInsets{0, 15, 0, 15}) : nullptr;
}

}  // namespace

std::shared_ptr<SPXStampListErrorView> SPXStampListErrorView::initWithFrame_delegate(
    const Rect& frame, std::weak_ptr<SPXStampListErrorViewDelegate> target) {
    // Both steps are needed: after the constructor alone the three subview pointers are null, and
    // updateViewWithErrorType would dereference them.
    auto panel = std::make_shared<SPXStampListErrorView>(frame);
    panel->initView(std::move(target));
    return panel;
}

// The keys are looked up exactly as spelled here, mixed styles included. SPXListErrorTypeTemporary
// has no case of its own and shares the default with unknown values.
const char* SPXStampListErrorView::messageKeyForErrorType(std::int32_t errorType) {
    switch (errorType) {
        case SPXListErrorTypeNetwork: return "Network Error";
        case SPXListErrorTypeServerMaintenance: return "server maintenance error";
        case SPXListErrorTypeStoreNotFound: return "store_not_found";
        case SPXListErrorTypeSectionNotFound: return "section_not_found";
        case SPXListErrorTypeNotAccessibleSection: return "not_accessible_section";
        case SPXListErrorTypeStampSectionExpired: return "Stamp section is expired";
        case SPXListErrorTypeFrameSectionExpired: return "Frame section is expired";
        case SPXListErrorTypeFontExpired: return "Font is expired";
        default: return "temporary error";
    }
}

SPXStampListErrorView::SPXStampListErrorView(const Rect& frame)
    : platform::ui::View(frame), frameSize_(frame.size) {}

void SPXStampListErrorView::initView(std::weak_ptr<SPXStampListErrorViewDelegate> target) {
    const float w = frameSize_.width;
    const auto font = UIFontSPXAdditions::normalTextFontOfSize(kFontSize);
    setBackgroundColor(Color::rgbHex(0xF3F3F3));

    // Only x is final here. In a view 320 wide the picture starts at (320 - 118) / 2 = 101.
    imageView_ = std::make_shared<platform::ui::ImageView>(Rect((w - kImageWidth) / 2, 0, kImageWidth, kImageHeight));
    imageView_->setImage(SPXSkinManager::classicImageWithName(std::string("list_error_m.png")));
    addSubview(imageView_);

    // A new panel starts out as a network error with its button visible, so it is already
    // consistent before any call to updateViewWithErrorType.
    const std::string message = SPXLocalizedString(messageKeyForErrorType(SPXListErrorTypeNetwork));
    const float height = messageHeight(message);
    messageLabel_ = std::make_shared<platform::ui::Label>(Rect(kSideMargin, 0, w - 2 * kSideMargin, height));
    messageLabel_->setBackgroundColor(Color::clear());
    messageLabel_->setFont(font);
    messageLabel_->setTextColor(Color::rgbHex(0x666666));
    messageLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    // Zero lifts the line limit, so the text wraps within the height that messageHeight measured.
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setText(message);
    addSubview(messageLabel_);

    const std::string refresh = SPXLocalizedString("Refresh");
    const Size titleSize = NSStringSPXAdditions::compatibleSizeWithFont(refresh, font);
    refreshButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // The 30 extra points are 15 on each side of the title, matching the title label's x of 15 and
    // the unstretched ends of the background. A title 50 wide gives a button 80 wide, at x = 120
    // in a 320 wide view.
    refreshButton_->setFrame(Rect((w - (titleSize.width + 30)) / 2, 0, titleSize.width + 30, kButtonHeight));
    refreshButton_->setBackgroundImage_forState(buttonBackground("list_error_btn01.png"), platform::ui::kControlStateNormal);
    refreshButton_->setBackgroundImage_forState(buttonBackground("list_error_btn02.png"),
                                                platform::ui::kControlStateHighlighted);
    auto title = std::make_shared<platform::ui::Label>(
        Rect(15, (kButtonHeight - titleSize.height) / 2, titleSize.width, titleSize.height));
    title->setBackgroundColor(Color::clear());
    title->setFont(font);
    title->setTextColor(Color::rgbHex(0x373F49));
    title->setTextAlignment(platform::graphics::TextAlignment::Center);
    title->setShadowColor(Color::whiteColor());
    title->setShadowOffset(Size{0, 1});
    title->setText(refresh);
    refreshButton_->addSubview(title);
    refreshButton_->addTarget_action_forControlEvents(
        {}, "tapRefreshButton",
        [target](platform::ui::Control&, platform::ui::Event*) {
            if (auto t = target.lock()) t->tapRefreshButton();
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(refreshButton_);

    layoutStack(height);
}

SPXStampListErrorView::~SPXStampListErrorView() { setDelegate({}); }

float SPXStampListErrorView::messageHeight(const std::string& text) const {
    // The width must equal the label's own, the view less both side margins, or the text would
    // wrap differently from what was measured.
    const Size size = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(
        text, UIFontSPXAdditions::normalTextFontOfSize(kFontSize),
        Size{frameSize_.width - 2 * kSideMargin, kMessageMaxHeight});
    return std::min(kMessageMaxHeight, size.height);
}

// Changes only the y positions and the label's height; x and widths stay as initView set them.
// Example: view height 400 and message height 17 make a stack of 119 + 5 + 17 + 5 + 30 = 176, so
// the picture goes to y = 112, the label to 236 and the button to 258. A view lower than the stack
// gives a negative top, and the overflow is split evenly between both ends.
void SPXStampListErrorView::layoutStack(float height) {
    const float imageHeight = imageView_->frame().height();
    // The button's height counts whether it shows or not, so the stack stands still.
    const float top = (frameSize_.height - (imageHeight + kGap + height + kGap + kButtonHeight)) / 2;
    const Rect image = imageView_->frame();
    imageView_->setFrame(Rect(image.minX(), top, image.width(), image.height()));
    const Rect label = messageLabel_->frame();
    messageLabel_->setFrame(Rect(label.minX(), top + imageHeight + kGap, label.width(), height));
    const Rect button = refreshButton_->frame();
    refreshButton_->setFrame(Rect(button.minX(), top + imageHeight + kGap + height + kGap, button.width(), button.height()));
}

void SPXStampListErrorView::updateViewWithErrorType(std::int32_t errorType) {
    const std::string message = SPXLocalizedString(messageKeyForErrorType(errorType));
    messageLabel_->setText(message);
    layoutStack(messageHeight(message));
    // Hidden rather than removed, so that a later network error can bring the same button back.
    refreshButton_->setHidden(errorType != SPXListErrorTypeNetwork);
}
