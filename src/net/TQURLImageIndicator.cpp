/*
 * Owns the spinner on behalf of a host view that is passed into every changing call. setShown
 * creates or destroys it, and setVisible starts or stops an existing one, so a request to spin
 * made before setShown is lost.
 */
#include "net/TQURLImageIndicator.h"

#include "platform/ui/View.h"

void TQURLImageIndicator::setShown(platform::ui::View& host, bool show, platform::ui::ActivityIndicatorViewStyle style) {
    if (!show) {
        if (indicator_) {
            indicator_->stopAnimating();
            indicator_->removeFromSuperview();
            indicator_.reset();
        }
        return;
    }
    // A spinner that already exists is kept, with its current state, and just takes the new style.
    if (!indicator_) {
        indicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(style);
        host.addSubview(indicator_);
    }
    indicator_->setActivityIndicatorViewStyle(style);
    // The host's next layout pass is what centres a newly added spinner.
    host.setNeedsLayout();
}

void TQURLImageIndicator::setVisible(platform::ui::View& host, bool visible) {
    if (!indicator_) return;
    if (visible) {
        indicator_->setHidden(false);
        indicator_->startAnimating();
        layout(host);
    } else {
        indicator_->stopAnimating();
        indicator_->setHidden(true);
    }
}

void TQURLImageIndicator::layout(platform::ui::View& host) {
    if (indicator_) indicator_->setCenter({host.bounds().midX(), host.bounds().midY()});
}
