/*
 * Runs a queue of dialogs in one shared window, which the first present creates and the last
 * dismissal lets go. The front entry is the one on screen: showNext places it and fades it in,
 * dismiss fades it out while it keeps its place, and finishDismissal erases it and then hides the
 * window or moves on. Callers' callbacks run between these steps and may present or dismiss
 * dialogs themselves, so the queue is looked at again after them.
 */
#include "platform/ui/AlertOverlayWindow.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform::ui {

namespace {

constexpr CGFloat kDimmingAlpha = 0.4f;
constexpr CGFloat kDialogFontSize = 17;

// Returned by reference so that present can fill the slot and finishDismissal can empty it.
std::shared_ptr<AlertOverlayWindow>& currentOverlay() {
    static std::shared_ptr<AlertOverlayWindow> overlay;
    return overlay;
}

std::shared_ptr<graphics::Image> pressedBackground() {
    static const std::shared_ptr<graphics::Image> image = [] {
        graphics::ImageContextScope scope({1, 1}, false, 1);
        scope.context()->setFillColor(Color::white(0.85f));
        scope.context()->fillRect(Rect(0, 0, 1, 1));
        return scope.image();
    }();
    return image;
}

}  // namespace

AlertOverlayWindow::AlertOverlayWindow() : dimmingView_(std::make_shared<View>()) {
    setWindowLevel(kWindowLevelAlert);
    // Black at 40%. The dimming sits in the colour, which leaves the view's own alpha free to fade
    // between 0 and 1.
    dimmingView_->setBackgroundColor(Color::white(0, kDimmingAlpha));
}

AlertOverlayWindow::~AlertOverlayWindow() = default;

std::shared_ptr<AlertOverlayWindow> AlertOverlayWindow::current() { return currentOverlay(); }

void AlertOverlayWindow::present(const std::shared_ptr<View>& dialog, Placement placement,
                                 std::function<void()> willAppear, std::function<void()> didAppear,
                                 bool systemDialog) {
    // A dialog is listed at most once, which the searches by pointer rely on. A repeated present
    // is dropped together with its new callbacks.
    if (!dialog || isPresentedOrQueued(dialog.get())) return;
    auto& overlay = currentOverlay();
    if (!overlay) {
        overlay = std::make_shared<AlertOverlayWindow>();
        overlay->dimmingView_->setFrame(overlay->bounds());
        overlay->addSubview(overlay->dimmingView_);
    }
    overlay->entries_.push_back({dialog, placement, std::move(willAppear), std::move(didAppear), systemDialog});
    // Size 1 means nothing was showing or waiting. Otherwise finishDismissal reaches this entry
    // when those before it are gone.
    if (overlay->entries_.size() == 1) overlay->showNext();
}

bool AlertOverlayWindow::showsSystemDialog() const {
    // The superview test rules out a front entry that is not placed yet, as during its own
    // willAppear.
    return !isHidden() && !entries_.empty() && entries_.front().systemDialog &&
           entries_.front().dialog->superview().get() == this;
}

void AlertOverlayWindow::showNext() {
    if (entries_.empty()) return;
    // The callbacks may show or dismiss dialogs: work on a copy of the entry.
    Entry entry = entries_.front();
    if (entry.willAppear) entry.willAppear();
    // If willAppear dismissed this dialog at once while another waited, finishDismissal has
    // already shown that one; going on would put the removed dialog back on screen.
    if (entries_.empty() || entries_.front().dialog != entry.dialog) return;

    const Rect screen = bounds();
    const Size size = entry.dialog->bounds().size;
    if (entry.placement == Placement::Centered) {
        entry.dialog->setCenter({screen.midX(), screen.midY()});
    } else {
        // On a 320 by 480 screen, a 300 by 200 sheet lands at x = 160 - 150 = 10, y = 480 - 200 =
        // 280.
        entry.dialog->setFrame(Rect(screen.midX() - size.width / 2, screen.maxY() - size.height, size.width, size.height));
    }
    // Read before the window is shown. Between two queued dialogs the window stays visible, so the
    // dimming is not restarted from 0 and does not flicker.
    const bool firstOnScreen = isHidden();
    addSubview(entry.dialog);
    setHidden(false);

    entry.dialog->setAlpha(0);
    if (firstOnScreen) dimmingView_->setAlpha(0);
    // Weak references keep the fade from holding a dialog that was dismissed at once; the
    // completion then skips didAppear.
    std::weak_ptr<View> weakDialog = entry.dialog;
    std::weak_ptr<View> weakDimming = dimmingView_;
    View::animateWithDuration_animations_completion(
        kFadeDuration,
        [weakDialog, weakDimming] {
            if (auto dialog = weakDialog.lock()) dialog->setAlpha(1);
            if (auto dimming = weakDimming.lock()) dimming->setAlpha(1);
        },
        [weakDialog, didAppear = entry.didAppear](bool) {
            if (weakDialog.lock() && isShowing(weakDialog.lock().get()) && didAppear) didAppear();
        });
}

void AlertOverlayWindow::dismiss(const View* dialog, bool animated, std::function<void()> dismissed) {
    auto overlay = currentOverlay();
    if (!overlay) return;
    auto found = std::find_if(overlay->entries_.begin(), overlay->entries_.end(),
                              [dialog](const Entry& entry) { return entry.dialog.get() == dialog; });
    if (found == overlay->entries_.end()) return;
    // A queued dialog is not on screen, so there is nothing to fade and it leaves at once even
    // when animated is true.
    if (found != overlay->entries_.begin() || !animated) {
        overlay->finishDismissal(dialog, dismissed);
        return;
    }
    // Fading out: the dialog stays first in the list (so nothing else shows) until it is gone.
    std::shared_ptr<View> shown = found->dialog;
    // The dimming fades only if nothing else waits. A dialog queued during the fade gets it back,
    // as the animation in showNext sets its alpha to 1.
    const bool last = overlay->entries_.size() == 1;
    std::weak_ptr<View> weakDimming = overlay->dimmingView_;
    View::animateWithDuration_animations_completion(
        kFadeDuration,
        [shown, weakDimming, last] {
            shown->setAlpha(0);
            if (auto dimming = weakDimming.lock(); dimming && last) dimming->setAlpha(0);
        },
        [overlay, shown, dismissed](bool) { overlay->finishDismissal(shown.get(), dismissed); });
}

void AlertOverlayWindow::finishDismissal(const View* dialog, const std::function<void()>& dismissed) {
    // Resetting the shared slot below may drop the last other reference to this window, while its
    // members are still used afterwards.
    auto self = std::static_pointer_cast<AlertOverlayWindow>(shared_from_this());
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [dialog](const Entry& entry) { return entry.dialog.get() == dialog; });
    // Reached when the entry went away during a fade, through an unanimated dismissal or
    // resetForTesting; this call's callback is then not run.
    if (found == entries_.end()) return;
    const bool wasShowing = found == entries_.begin();
    std::shared_ptr<View> kept = found->dialog;  // alive through the callback
    entries_.erase(found);
    if (wasShowing) kept->removeFromSuperview();
    if (entries_.empty()) {
        setHidden(true);
        // Done before the callback, so a dialog presented from dismissed gets a new window instead
        // of joining this one.
        if (currentOverlay() == self) currentOverlay().reset();
    }
    if (dismissed) dismissed();
    // The callback may have moved the queue on already. With A, B and C listed, if A's callback
    // dismisses B at once, the inner call shows C; the superview test stops C from being shown
    // twice.
    if (wasShowing && !entries_.empty() && entries_.front().dialog->superview().get() != this) showNext();
}

bool AlertOverlayWindow::isShowing(const View* dialog) {
    auto overlay = currentOverlay();
    // Being first is not enough: until showNext has added it to the window, the dialog does not
    // count as showing.
    return overlay && !overlay->entries_.empty() && overlay->entries_.front().dialog.get() == dialog &&
           dialog->superview().get() == overlay.get();
}

bool AlertOverlayWindow::isPresentedOrQueued(const View* dialog) {
    auto overlay = currentOverlay();
    if (!overlay) return false;
    return std::any_of(overlay->entries_.begin(), overlay->entries_.end(),
                       [dialog](const Entry& entry) { return entry.dialog.get() == dialog; });
}

std::shared_ptr<Button> AlertOverlayWindow::makeDialogButton(const std::string& title, ButtonStyle style) {
    auto button = std::make_shared<Button>();
    button->setTitle_forState(title, kControlStateNormal);
    const Color color = style == ButtonStyle::Destructive ? Color::rgb(1, 0.231f, 0.188f) : Color::rgb(0, 0.478f, 1);
    button->setTitleColor_forState(color, kControlStateNormal);
    button->setBackgroundImage_forState(pressedBackground(), kControlStateHighlighted);
    button->titleLabel()->setFont(style == ButtonStyle::Preferred ? graphics::Font::boldSystemFontOfSize(kDialogFontSize)
                                                                  : graphics::Font::systemFontOfSize(kDialogFontSize));
    return button;
}

void AlertOverlayWindow::resetForTesting() {
    auto& overlay = currentOverlay();
    if (!overlay) return;
    for (const Entry& entry : overlay->entries_) entry.dialog->removeFromSuperview();
    // A fade still under way holds the window, but its completion finds no entry here and ends
    // without a callback.
    overlay->entries_.clear();
    overlay->setHidden(true);
    overlay.reset();
}

}  // namespace platform::ui
