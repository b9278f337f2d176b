/*
 * Shows a small panel that fades in over a screen and can ask for its own fade-out.
 * setViewType_withText_withText2 measures the texts and places the parts, but leaves their
 * visibility alone; showWithDuration then reads the stored type, reveals either the spinner or the
 * icon, and starts the fade. So a new type on a visible panel needs both calls, in that order.
 * Hiding changes only the view's alpha, and a delayed hide is registered under the view's address
 * so that the destructor can drop it.
 */
#include "ui/SPXProgressView.h"

#include <algorithm>
#include <cmath>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Transaction.h"
#include "skin/SPXSkinManager+Common.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::graphics::TextAlignment;
using platform::ui::ActivityIndicatorView;
using platform::ui::ImageView;
using platform::ui::Label;

namespace {

constexpr CGFloat kMinColumn = 81;
constexpr CGFloat kMaxColumn = 231;
constexpr CGFloat kMessageX = 12;
constexpr CGFloat kMessageHeightLimit = 460;
constexpr CGFloat kPartTop = 22;        // spinner and icon top; also the bottom margin
constexpr CGFloat kErrorRowHeight = 20;
constexpr double kFadeDuration = 0.3;
constexpr const char* kHideSelector = "hide";

// Fades the view's alpha to the value over 0.3 s with an explicit layer animation: screens add
// the view and show it in the same turn, and a layer new to the tree takes no implicit animation.
void fadeTo(platform::ui::View& view, float alpha) {
    auto& layer = *view.layer();
    auto animation = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
    // Starts from the opacity now on screen, so a hide that comes halfway through a show continues
    // from there without a jump. It is read before setAlpha below changes the layer's value.
    animation->setFromValue(layer.presentationValueForKeyPath("opacity"));
    animation->setDuration(kFadeDuration);
    animation->setTimingFunction(
        platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseInEaseOut));
    platform::ui::Transaction::begin();
    // With actions disabled, the alpha change starts no animation of its own. The layer already
    // holds the final alpha, so it stays there once the explicit animation ends.
    platform::ui::Transaction::setDisableActions(true);
    view.setAlpha(alpha);
    platform::ui::Transaction::commit();
    // Using the same key replaces a fade still running, so two fades do not compete.
    layer.addAnimation_forKey(animation, "opacity");
}

// The halving of the panel's free width truncates, as an integer division does.
CGFloat halfOfRest(int panelWidth, int partWidth) { return static_cast<CGFloat>((panelWidth - partWidth) / 2); }

}  // namespace

std::shared_ptr<SPXProgressView> SPXProgressView::initWithFrame(const Rect& frame) {
    auto view = std::make_shared<SPXProgressView>(frame);
    view->setViews();
    return view;
}

SPXProgressView::SPXProgressView(const Rect& frame) : View(frame) {
    setAlpha(0);
    setBackgroundColor(Color::clear());
}

// The block holds the view weakly and does not delay its release; cancelling also removes the
// request filed under an address that another object may later get.
SPXProgressView::~SPXProgressView() { platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this); }

void SPXProgressView::setViews() {
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    // This frame lasts only until the first setViewType_withText_withText2. The other parts are
    // subviews of the panel, so their frames are relative to it.
    backgroundView_ = std::make_shared<ImageView>(Rect{(screen.size.width - 155) / 2, 162.5f, 105, 105});
    SPXSkinManager::setCommonAlertBG(backgroundView_);
    addSubview(backgroundView_);

    stateIcon_ = std::make_shared<ImageView>(Rect{});
    stateIcon_->setHidden(true);
    backgroundView_->addSubview(stateIcon_);

    stateMessage_ = std::make_shared<Label>(Rect{});
    stateMessage_->setBackgroundColor(Color::clear());
    stateMessage_->setTextAlignment(TextAlignment::Center);
    SPXSkinManager::setCommonAlertLabel(stateMessage_);
    stateMessage_->setHidden(true);
    backgroundView_->addSubview(stateMessage_);

    errorCode_ = std::make_shared<Label>(Rect{});
    errorCode_->setBackgroundColor(Color::clear());
    errorCode_->setNumberOfLines(1);
    errorCode_->setTextAlignment(TextAlignment::Center);
    SPXSkinManager::setCommonAlertLabel(errorCode_);
    errorCode_->setHidden(true);
    backgroundView_->addSubview(errorCode_);

    activityIndicatorView_ =
        std::make_shared<ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::WhiteLarge);
    activityIndicatorView_->setFrame(Rect{});
    activityIndicatorView_->setHidden(true);
    backgroundView_->addSubview(activityIndicatorView_);
}

void SPXProgressView::setViewType_withText_withText2(std::int32_t type, std::optional<std::string> text,
                                                     std::optional<std::string> text2) {
    ensureParts();
    // Only stored here: the spinner and the icon change places at the next showWithDuration.
    progressType_ = type;
    stateMessage_->setText(text.value_or(""));

    // The message: one row when it fits the column, wrapped otherwise.
    const CGFloat top = type == 0 ? 66 : 62;
    const auto& font = stateMessage_->font();
    const CGFloat oneRowWidth = text ? NSStringSPXAdditions::compatibleSizeWithFont(*text, font).width : 0;
    // A one-row width of 60 gives a column of 81, 150.7 gives 150, and 300 gives 231, where the
    // text wraps. A missing text counts as width 0 and gets the minimum column with no height.
    CGFloat column = oneRowWidth <= kMinColumn ? kMinColumn : std::trunc(oneRowWidth);
    column = std::min(column, kMaxColumn);
    const CGFloat messageHeight =
        text ? NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(*text, font, Size{column, kMessageHeightLimit})
                   .height
             : 0;
    stateMessage_->setNumberOfLines(30);
    stateMessage_->setFrame(Rect{kMessageX, top, column, messageHeight});

    // The column is a whole number in each case, so the cast loses nothing: with 12 points on both
    // sides, the panel is 105 to 255 wide.
    const int panelWidth = static_cast<int>(column + 24);
    // Fractions of the height are dropped here. For type 1 and a message 18 high, y is 62 + 18 =
    // 80; a second row makes it 100, and the bottom margin then gives a panel 122 high.
    int y = static_cast<int>(top + messageHeight);

    // The second row, when there is one, under the message.
    if (text2) {
        errorCode_->setText(*text2);
        errorCode_->setFrame(Rect{0, static_cast<CGFloat>(y), static_cast<CGFloat>(panelWidth), kErrorRowHeight});
        y = static_cast<int>(y + kErrorRowHeight);
    } else {
        // showWithDuration unhides this label even without a second row, so the empty text is what
        // keeps an earlier code off the panel.
        errorCode_->setText("");
    }
    const CGFloat panelHeight = static_cast<CGFloat>(y) + kPartTop;

    if (type == 0) {
        // The spinner ends at 22 + 37 = 59 and the icon at 22 + 33 = 55, which leaves 7 points
        // above the message tops of 66 and 62. In the narrowest panel the spinner's x is (105 -
        // 37) / 2 = 34.
        activityIndicatorView_->setFrame(Rect{halfOfRest(panelWidth, 37), kPartTop, 37, 37});
    } else {
        if (type == 1) SPXSkinManager::setCommonAlertIconCheck(stateIcon_);
        else SPXSkinManager::setCommonAlertIconExclam(stateIcon_);
        stateIcon_->setFrame(Rect{halfOfRest(panelWidth, 45), kPartTop, 45, 33});
    }

    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    // Half points are kept here, unlike in halfOfRest: on a screen 320 wide, a panel of 105 starts
    // at 107.5.
    backgroundView_->setFrame(Rect{(screen.size.width - panelWidth) / 2, (screen.size.height - panelHeight) / 2,
                                   static_cast<CGFloat>(panelWidth), panelHeight});
}

void SPXProgressView::ensureParts() {
    // setViews makes all the parts together, so the background view alone tells whether they
    // exist, and they are never built twice.
    if (!backgroundView_) setViews();
}

void SPXProgressView::showWithDuration(float duration) {
    ensureParts();
    const bool progress = progressType_ == 0;
    activityIndicatorView_->setHidden(!progress);
    if (progress) activityIndicatorView_->startAnimating();
    else activityIndicatorView_->stopAnimating();
    stateIcon_->setHidden(progress);
    stateMessage_->setHidden(false);
    errorCode_->setHidden(false);

    fadeTo(*this, 1);

    // With 0 or a negative duration the panel stays until someone calls hide.
    if (duration > 0) {
        std::weak_ptr<SPXProgressView> weakSelf = std::static_pointer_cast<SPXProgressView>(shared_from_this());
        // The view and the selector name identify the request, which lets the destructor cancel
        // it.
        platform::dispatch::RunLoop::main().performAfterDelay(
            this, kHideSelector,
            [weakSelf] {
                if (auto view = weakSelf.lock()) view->hide();
            },
            duration);
    }
}

// The parts keep their state and the spinner is not stopped, so a later show without a new layout
// brings back the same panel.
void SPXProgressView::hide() { fadeTo(*this, 0); }
