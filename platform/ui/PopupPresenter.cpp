/*
 * Keeps a table from parent to popup that owns each popup while it is shown. Presenting clears out
 * an earlier popup, records the new one, then adds its view to the parent's; dismissing drops the
 * entry first and then takes the view away. Both bracket the change with the popup's begin and end
 * appearance calls, and with a fade the end call waits for the animation's completion.
 */
#include "platform/ui/PopupPresenter.h"

#include <map>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {

std::map<const ViewController*, std::shared_ptr<ViewController>>& popups() {
    static std::map<const ViewController*, std::shared_ptr<ViewController>> table;
    return table;
}

void removePopup(const std::shared_ptr<ViewController>& popup, bool animated) {
    popup->beginAppearanceTransition(false, animated);
    auto view = popup->view();
    if (!animated) {
        view->removeFromSuperview();
        popup->endAppearanceTransition();
        return;
    }
    // The table has already let go of the popup, so the completion's captures keep it and its view
    // alive until the fade ends.
    View::animateWithDuration_animations_completion(
        PopupPresenter::kFadeDuration, [view] { view->setAlpha(0); },
        [popup, view](bool) {
            view->removeFromSuperview();
            // Presenting without a fade does not set the alpha, so a popup shown again that way
            // would stay invisible without this.
            view->setAlpha(1);
            popup->endAppearanceTransition();
        });
}

}  // namespace

void PopupPresenter::presentPopupViewController_over_animationType(const std::shared_ptr<ViewController>& popup,
                                                                   const std::shared_ptr<ViewController>& parent,
                                                                   int animationType) {
    if (!popup || !parent) return;
    if (auto previous = popupViewControllerOf(parent.get())) {
        // Erased before the removal, so a lookup made during the appearance calls no longer finds
        // the old popup.
        popups().erase(parent.get());
        removePopup(previous, false);
    }
    popups()[parent.get()] = popup;
    auto host = parent->view();
    auto view = popup->view();
    view->setFrame(host->bounds());
    view->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    const bool animated = animationType == 0;
    popup->beginAppearanceTransition(true, animated);
    host->addSubview(view);
    if (!animated) {
        popup->endAppearanceTransition();
        return;
    }
    view->setAlpha(0);
    View::animateWithDuration_animations_completion(
        kFadeDuration, [view] { view->setAlpha(1); }, [popup](bool) { popup->endAppearanceTransition(); });
}

void PopupPresenter::dismissPopupViewControllerOf_animationType(const std::shared_ptr<ViewController>& parent,
                                                                int animationType) {
    if (!parent) return;
    auto found = popups().find(parent.get());
    if (found == popups().end()) return;
    // Copied first, because erasing the entry releases the table's reference.
    auto popup = found->second;
    popups().erase(found);
    removePopup(popup, animationType == 0);
}

std::shared_ptr<ViewController> PopupPresenter::popupViewControllerOf(const ViewController* parent) {
    auto found = popups().find(parent);
    return found == popups().end() ? nullptr : found->second;
}

// Views stay where they are and no appearance calls are sent.
void PopupPresenter::resetForTesting() { popups().clear(); }

}  // namespace platform::ui
