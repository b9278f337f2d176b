/*
 * Builds a bar-and-wheel view for a panel and moves it between its rest frame and the panel's
 * bottom edge. build places the view at restFrame and hands its parts to the caller, who passes
 * the border back to slide with the same panel frame. An animated slide turns touches off for the
 * whole application, and its completion turns them on again, so the two calls must stay paired on
 * each path.
 */
#include "decorations/SPXPickerWrapperSlide.h"

#include "catalogue/SPXDecoClock.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/Calendar.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager+Common.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace SPXPickerWrapperSlide {

namespace {

// The part is taller than what shows at rest: in a 480-point panel it starts at 220 and ends at
// 612, 132 points below the panel's edge. Of the 260 points inside, 44 are the bar and 216 the
// wheel.
constexpr float kRestOffset = 260;
constexpr float kBorderHeight = 392;
constexpr float kBarHeight = 44;
constexpr double kSlideDuration = 0.3;

}  // namespace

Rect restFrame(const Rect& panelFrame) {
    return Rect(0, panelFrame.height() - kRestOffset, panelFrame.width(), kBorderHeight);
}

Parts build(const Rect& panelFrame) {
    const float w = panelFrame.width();
    Parts parts;
    parts.border = std::make_shared<platform::ui::View>(restFrame(panelFrame));

    auto bar = std::make_shared<platform::ui::ImageView>(Rect(0, 0, w, kBarHeight));
    // The bar is an image view holding buttons, so interaction is switched on for touches to reach
    // them.
    bar->setUserInteractionEnabled(true);
    SPXSkinManager::setShopStampPickerMenuBackground(bar);
    parts.border->addSubview(bar);

    parts.cancelButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    parts.cancelButton->setFrame(Rect(7, 7, 70, 30));
    parts.cancelButton->setTitle_forState(SPXLocalizedString("Cancel"), platform::ui::kControlStateNormal);
    SPXSkinManager::setShopStampPickerViewButtonCancel(parts.cancelButton);
    bar->addSubview(parts.cancelButton);

    parts.doneButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Mirrors Cancel: at w = 320 the button spans 243 to 313, leaving the same 7-point margin.
    parts.doneButton->setFrame(Rect(w - 77, 7, 70, 30));
    parts.doneButton->setTitle_forState(SPXLocalizedString("Done"), platform::ui::kControlStateNormal);
    SPXSkinManager::setShopStampPickerViewButtonDone(parts.doneButton);
    bar->addSubview(parts.doneButton);

    parts.picker = std::make_shared<platform::ui::DatePicker>(Rect(0, kBarHeight, w, kBorderHeight - kBarHeight));
    parts.picker->setBackgroundColor(Color::whiteColor());
    parts.picker->setCalendar(std::make_shared<platform::foundation::Calendar>("gregorian"));
    // Set once here; slide never touches the date, so a caller that reuses the panel sets it again
    // if it should move on.
    parts.picker->setDate(SPXDecoClock::now());
    parts.border->addSubview(parts.picker);
    return parts;
}

void slide(const std::shared_ptr<platform::ui::View>& border, const Rect& panelFrame, bool show, bool animated,
           std::function<void()> hidden) {
    const Rect rest = restFrame(panelFrame);
    if (!animated) {
        // Without animation the view takes its rest frame even when hiding, and `hidden` is not
        // called.
        border->setFrame(rest);
        border->setHidden(!show);
        return;
    }
    auto& application = platform::ui::Application::sharedApplication();
    application.beginIgnoringInteractionEvents();
    const float bottom = panelFrame.height();
    std::weak_ptr<platform::ui::View> weak = border;
    const unsigned options = platform::ui::kViewAnimationOptionShowHideTransitionViews;
    if (show) {
        const Rect from = border->frame();
        border->setFrame(Rect(from.minX(), bottom, from.width(), 0));
        // Clipping keeps the bar and wheel from being drawn outside the border while it is less
        // than full height.
        border->setClipsToBounds(true);
        border->setHidden(true);
        platform::ui::View::animateWithDuration_delay_options_animations_completion(
            kSlideDuration, 0, options,
            [weak, rest] {
                if (auto view = weak.lock()) {
                    view->setHidden(false);
                    view->setFrame(rest);
                }
            },
            [weak, rest](bool) {
                // The end state is set again whether or not the animation ran to its end.
                if (auto view = weak.lock()) {
                    view->setClipsToBounds(false);
                    view->setFrame(rest);
                    view->setHidden(false);
                }
                platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
            });
        return;
    }
    border->setClipsToBounds(true);
    // Kept so that the collapsed frame doesn't outlast the slide: the completion restores it and
    // then hides the view, leaving position and width ready for the next show.
    const Rect remembered = border->frame();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        kSlideDuration, 0, options,
        [weak, bottom] {
            if (auto view = weak.lock()) {
                const Rect f = view->frame();
                view->setFrame(Rect(f.minX(), bottom, f.width(), 0));
            }
        },
        [weak, remembered, hidden = std::move(hidden)](bool) {
            if (auto view = weak.lock()) {
                view->setClipsToBounds(false);
                view->setFrame(remembered);
                view->setHidden(true);
            }
            // Outside the check on the view, so the callback runs and touches return even if the
            // view has gone. Touches are still off while the callback runs.
            if (hidden) hidden();
            platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

}  // namespace SPXPickerWrapperSlide
