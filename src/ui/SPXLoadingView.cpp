/*
 * Switches between the two states by hiding or showing one child view over the white background.
 * The first switch to the error state runs buildErrorView(), which stacks picture, label and
 * button from the top down, each placed from the frame of the one above, and then sizes and
 * centres their container. These positions are computed once, so the view needs its final frame
 * before that switch. A tap on the button travels through a weak reference to tapRetryAction(),
 * which passes it to the delegate.
 */
#include "ui/SPXLoadingView.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;

namespace {

constexpr CGFloat kPictureSide = 140;
constexpr CGFloat kGap = 15;
constexpr CGFloat kButtonWidth = 140;
constexpr CGFloat kButtonHeight = 34.5f;

// The classic image made resizable, or nil when the image is missing.
std::shared_ptr<platform::graphics::Image> resizableClassicImage(const char* name, const EdgeInsets& insets) {
    auto image = SPXSkinManager::classicImageWithName(name);
    return image ? image->resizableImageWithCapInsets(insets) : nullptr;
}

}  // namespace

std::shared_ptr<SPXLoadingView> SPXLoadingView::initWithFrame(const Rect& frame) {
    return std::make_shared<SPXLoadingView>(frame);
}

SPXLoadingView::SPXLoadingView(const Rect& frame) : View(frame) { setBackgroundColor(Color::whiteColor()); }

SPXLoadingView::~SPXLoadingView() = default;

void SPXLoadingView::changeToLoadingView() {
    if (errorView_) errorView_->setHidden(true);
}

void SPXLoadingView::changeToNetworkErrorView() {
    // A view given through setErrorView() counts as built and is only shown; this method doesn't
    // add it as a subview.
    if (!errorView_) buildErrorView();
    errorView_->setHidden(false);
}

void SPXLoadingView::buildErrorView() {
    // Everything is centred against the portrait screen width, not this view's own width: on a
    // 320-point screen the picture starts at (320 - 140) / 2 = 90.
    const CGFloat width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The frame stays empty for now, because the container's height is known only when the button
    // has been placed; the last line of this method sets it.
    errorView_ = std::make_shared<platform::ui::View>(Rect{});
    errorView_->setBackgroundColor(Color::clear());
    addSubview(errorView_);

    // The picture, the text under it, the retry button under that, all centred.
    auto picture = std::make_shared<ImageView>(Rect{(width - kPictureSide) / 2, 0, kPictureSide, kPictureSide});
    picture->setImage(SPXSkinManager::classicImageWithName("share_vomo_empty_img"));
    errorView_->addSubview(picture);

    const std::string text = SPXLocalizedString("network_error_view_text");
    auto label = std::make_shared<Label>(Rect{});
    label->setTextColor(UIColorSPXAdditions::colorWithRGB(0));
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setFont(Font::systemFontOfSize(14));
    label->setText(text);
    // The font must be set before this point, since the measurement reads it from the label. The
    // height of 10000 is in effect no limit, so a long translation wraps at the given width and
    // its full height comes back.
    const Size textSize =
        NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(text, label->font(), Size{width, 10000});
    const CGFloat pictureBottom = picture->frame().origin.y + picture->frame().size.height;
    label->setFrame(Rect{(width - textSize.width) / 2, pictureBottom + kGap, textSize.width, textSize.height});
    errorView_->addSubview(label);

    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    const EdgeInsets caps{0, 4, 0, 4};
    button->setBackgroundImage_forState(resizableClassicImage("share_vomo_btn_empty_normal", caps),
                                        platform::ui::kControlStateNormal);
    button->setBackgroundImage_forState(resizableClassicImage("share_vomo_btn_empty_pressed", caps),
                                        platform::ui::kControlStateHighlighted);
    button->setTitle_forState(SPXLocalizedString("Retry"), platform::ui::kControlStateNormal);
    button->titleLabel()->setFont(Font::systemFontOfSize(15));
    button->setTitleColor_forState(Color::whiteColor(), platform::ui::kControlStateNormal);
    // The button belongs to this view's own subtree, so an action holding the view strongly would
    // form a cycle and neither would be freed. shared_from_this() also requires the view to be
    // owned by a shared_ptr already.
    std::weak_ptr<SPXLoadingView> weakSelf = std::static_pointer_cast<SPXLoadingView>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weakSelf, "tapRetryAction",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->tapRetryAction();
        },
        platform::ui::kControlEventTouchUpInside);
    const CGFloat labelBottom = label->frame().origin.y + label->frame().size.height;
    // For a text 40 points high the label starts at 140 + 15 = 155 and ends at 195, the button
    // starts at 210 and the stack ends at 244.5.
    button->setFrame(Rect{(width - kButtonWidth) / 2, labelBottom + kGap, kButtonWidth, kButtonHeight});
    errorView_->addSubview(button);

    const CGFloat buttonBottom = button->frame().origin.y + button->frame().size.height;
    // Centres the stack and lifts it 10 points: in a view 480 high, a stack of 244.5 starts at
    // 107.75. A view too short for the stack gives a negative origin.
    errorView_->setFrame(Rect{0, (frame().size.height - buttonBottom) / 2 - 10, width, buttonBottom});
}

void SPXLoadingView::tapRetryAction() {
    // The lock keeps the delegate alive during the call; when it's already gone, the tap does
    // nothing.
    auto delegate = delegate_.lock();
    if (delegate && delegate->answersRetryRefreshData()) delegate->retryRefreshData();
}
