/*
 * Shows a spinner box with optional texts and hides it now, later or with a fade. Each show raises
 * generation_; delayed hides and fade completions remember the number they started with and do
 * nothing if it has changed. showing_ drops as soon as a hide starts, while done runs at its end,
 * hiding the view and telling the delegate. The parts are built on first use, and layoutSubviews
 * copies the stored texts into them.
 */
#include "platform/ui/ProgressHUD.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

namespace {
constexpr double kFade = 0.3;
constexpr float kBoxSide = 100;
}  // namespace

ProgressHUD::ProgressHUD(const Rect& frame) : View(frame) {
    setBackgroundColor(graphics::Color::clear());
    setAlpha(0);
}

void ProgressHUD::ensureParts() {
    // Built once the HUD is owned: adding subviews needs the owner's reference.
    if (box_) return;
    box_ = std::make_shared<View>(Rect(0, 0, kBoxSide, kBoxSide));
    box_->setBackgroundColor(graphics::Color::black().withAlpha(0.8f));
    box_->layer()->setCornerRadius(10);
    addSubview(box_);
    indicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge);
    box_->addSubview(indicator_);
    label_ = std::make_shared<Label>(Rect());
    label_->setFont(graphics::Font::boldSystemFontOfSize(16));
    label_->setTextColor(graphics::Color::white(1));
    label_->setTextAlignment(graphics::TextAlignment::Center);
    box_->addSubview(label_);
    detailsLabel_ = std::make_shared<Label>(Rect());
    detailsLabel_->setFont(graphics::Font::boldSystemFontOfSize(12));
    detailsLabel_->setTextColor(graphics::Color::white(1));
    detailsLabel_->setTextAlignment(graphics::TextAlignment::Center);
    box_->addSubview(detailsLabel_);
}

void ProgressHUD::setDimBackground(bool dim) {
    dimBackground_ = dim;
    setBackgroundColor(dim ? graphics::Color::black().withAlpha(0.5f) : graphics::Color::clear());
}

void ProgressHUD::setLabelText(std::optional<std::string> text) {
    // Only stored here, so a text can be set before the labels exist; the next layout shows it.
    labelText_ = std::move(text);
    setNeedsLayout();
}

void ProgressHUD::setDetailsLabelText(std::optional<std::string> text) {
    detailsLabelText_ = std::move(text);
    setNeedsLayout();
}

void ProgressHUD::layoutSubviews() {
    View::layoutSubviews();
    // A layout can come before the first show, when there are no parts yet.
    ensureParts();
    const bool hasLabel = labelText_ && !labelText_->empty();
    const bool hasDetails = detailsLabelText_ && !detailsLabelText_->empty();
    // 100 with no text, 120 with a label, 116 with details alone and 136 with both.
    const float height = kBoxSide + (hasLabel ? 20 : 0) + (hasDetails ? 16 : 0);
    // Text widens the box to 160, but it stays 40 narrower than the HUD: a width of 320 gives 160,
    // and 180 gives 140.
    const float width = std::min(bounds().size.width - 40, std::max(kBoxSide, hasLabel || hasDetails ? 160.0f : kBoxSide));
    box_->setFrame(Rect((bounds().size.width - width) / 2, (bounds().size.height - height) / 2, width, height));
    indicator_->setCenter(Point(width / 2, 50));
    label_->setText(labelText_.value_or(""));
    label_->setHidden(!hasLabel);
    label_->setFrame(Rect(8, 84, width - 16, 20));
    detailsLabel_->setText(detailsLabelText_.value_or(""));
    detailsLabel_->setHidden(!hasDetails);
    // Details sit under the label's 84 to 104 band, or take its place when there is no label.
    detailsLabel_->setFrame(Rect(8, hasLabel ? 104 : 84, width - 16, 16));
}

void ProgressHUD::show(bool animated) {
    ensureParts();
    // Must change on every show, even when already showing, or a hide planned earlier would close
    // the HUD again.
    ++generation_;
    showing_ = true;
    setHidden(false);
    indicator_->startAnimating();
    setNeedsLayout();
    if (!animated) {
        setAlpha(1);
        return;
    }
    auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
    View::animateWithDuration_animations(kFade, [self] { self->setAlpha(1); });
}

void ProgressHUD::hide_afterDelay(bool animated, double delay) {
    if (delay <= 0) {
        hideNow(animated);
        return;
    }
    std::weak_ptr<ProgressHUD> weakSelf = std::static_pointer_cast<ProgressHUD>(shared_from_this());
    // Taken when the hide is requested: planned at generation 1 and followed by another show, it
    // finds 2 and leaves the HUD up.
    const int generation = generation_;
    dispatch::RunLoop::main().performAfterDelay(
        this, "hide",
        [weakSelf, animated, generation] {
            auto self = weakSelf.lock();
            if (self && self->generation_ == generation) self->hideNow(animated);
        },
        delay);
}

void ProgressHUD::hideNow(bool animated) {
    // A second hide during the fade stops here, so the delegate is not told twice.
    if (!showing_) return;
    showing_ = false;
    const int generation = generation_;
    if (!animated) {
        setAlpha(0);
        done();
        return;
    }
    std::weak_ptr<ProgressHUD> weakSelf = std::static_pointer_cast<ProgressHUD>(shared_from_this());
    View::animateWithDuration_animations_completion(
        kFade,
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->setAlpha(0);
        },
        [weakSelf, generation](bool) {
            auto self = weakSelf.lock();
            // A show during the fade raises the number, so the HUD is neither hidden nor removed
            // by the old fade.
            if (self && self->generation_ == generation) self->done();
        });
}

void ProgressHUD::done() {
    if (indicator_) indicator_->stopAnimating();
    setHidden(true);
    auto keep = shared_from_this();  // the delegate may drop the last reference
    // Removal comes before the delegate call, so the delegate finds the HUD already hidden and, if
    // so set, out of its superview.
    if (removeFromSuperViewOnHide_) removeFromSuperview();
    if (auto delegate = delegate_.lock()) delegate->hudWasHidden(*this);
}

}  // namespace platform::ui
