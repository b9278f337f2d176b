/*
 * Provides stateless helpers for layer time, transitions, bar buttons, scale animations and bundle
 * pictures. The window helpers all reach the application window's layer through one lookup and do
 * nothing, or answer a default, when there is none. Pausing stores the stopped time in the layer's
 * own time offset, and resuming reads it back from there, so the two must be used as a pair on the
 * same layer. The public push, bar item and scale functions are thin fronts that fill in arguments
 * for a shared routine.
 */
#include "gallery/SPXGalleryViewUtil.h"

#include <string>

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/dispatch/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Transition.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// Answers null when the application has no delegate or the delegate has no window, so each caller
// tests the result before using it.
std::shared_ptr<platform::ui::Layer> windowLayer() {
    auto delegate = platform::ui::Application::sharedApplication().delegate();
    auto window = delegate ? delegate->window() : nullptr;
    return window ? window->layer() : nullptr;
}

std::shared_ptr<platform::ui::BarButtonItem> barItem(const std::function<void(const std::shared_ptr<platform::ui::Button>&)>& style,
                                                     SPXGalleryViewUtil::Block action) {
    auto button = std::make_shared<platform::ui::Button>();
    style(button);
    // The insets and the style go on before sizeToFit, because the fitted size has to include
    // them; the bar item then takes the button at that size.
    button->setContentEdgeInsets({5, 10, 5, 10});
    button->sizeToFit();
    button->addTarget_action_forControlEvents(
        {}, "action",
        [action = std::move(action)](platform::ui::Control&, platform::ui::Event*) {
            if (action) action();
        },
        platform::ui::kControlEventTouchUpInside);
    return platform::ui::BarButtonItem::itemWithCustomView(button);
}

}  // namespace

float SPXGalleryViewUtil::speedOfWindowLayerAnimation() {
    auto layer = windowLayer();
    return layer ? layer->speed() : 1.0f;
}

void SPXGalleryViewUtil::resumeWindowLayerAnimationIfNeeded() {
    auto layer = windowLayer();
    // Comparing a float with exactly 0 works here because pauseLayer writes a literal 0.
    if (layer && layer->speed() == 0) resumeLayer(*layer);
}

void SPXGalleryViewUtil::pauseLayer(platform::ui::Layer& layer) {
    // The layer's time must be read while it still runs. Once the speed is 0, the conversion no
    // longer follows the clock and would give the wrong point to stop at.
    const double paused = layer.convertTime_fromLayer(platform::dispatch::Clock::now(), nullptr);
    layer.setSpeed(0);
    layer.setTimeOffset(paused);
}

void SPXGalleryViewUtil::resumeLayer(platform::ui::Layer& layer) {
    // The stopped time is read before the offset is cleared, as it is kept nowhere else.
    const double paused = layer.timeOffset();
    layer.setSpeed(1);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
    // The begin time becomes the length of the pause, so local time goes on where it stopped.
    // Paused at 100 and resumed at 130, it is 130 - 100 = 30, and the local time is 130 - 30 =
    // 100. The begin time is zeroed first because an earlier pause may have left a value there,
    // which the conversion would otherwise subtract again.
    layer.setBeginTime(layer.convertTime_fromLayer(platform::dispatch::Clock::now(), nullptr) - paused);
}

void SPXGalleryViewUtil::addTransitionAnimationWithDuration_inView(float duration, const ViewPtr& view) {
    if (duration <= 0 || !view) return;
    auto fade = platform::ui::Transition::animation();
    fade->setType(platform::ui::kTransitionFade);
    fade->setSubtype(platform::ui::kTransitionFromBottom);
    fade->setDuration(duration);
    fade->setFillMode(platform::ui::FillMode::Forwards);
    fade->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName("easeInEaseOut"));
    view->layer()->addAnimation_forKey(fade, kReloadTransitionKey);
}

namespace {

void addWindowPush(const char* subtype, const char* key, std::weak_ptr<platform::ui::AnimationDelegate> delegate) {
    auto layer = windowLayer();
    if (!layer) return;
    auto push = platform::ui::Transition::animation();
    push->setType(platform::ui::kTransitionPush);
    push->setSubtype(subtype);
    push->setDuration(0.5);
    push->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName("easeInEaseOut"));
    push->setDelegate(std::move(delegate));
    // The key differs by direction, so a new push replaces a running one from the same side but
    // not one from the opposite side.
    layer->addAnimation_forKey(push, key);
}

}  // namespace

void SPXGalleryViewUtil::addLeftTransitionAnimationToWindowLayer(std::weak_ptr<platform::ui::AnimationDelegate> delegate) {
    addWindowPush(platform::ui::kTransitionFromLeft, "slideLeft", std::move(delegate));
}

void SPXGalleryViewUtil::addRightTransitionAnimationToWindowLayer(std::weak_ptr<platform::ui::AnimationDelegate> delegate) {
    addWindowPush(platform::ui::kTransitionFromRight, "slideRight", std::move(delegate));
}

std::shared_ptr<platform::ui::BarButtonItem> SPXGalleryViewUtil::closeButtonItemWithTarget_action(Block action) {
    return barItem([](const auto& button) { SPXSkinManager::setGalleryEndTopClose(button); }, std::move(action));
}

std::shared_ptr<platform::ui::BarButtonItem> SPXGalleryViewUtil::backButtonItemWithTarget_action(Block action) {
    return barItem([](const auto& button) { SPXSkinManager::setGalleryEndTopBack(button); }, std::move(action));
}

void SPXGalleryViewUtil::transformWithView_scale_duration_delay_completion(const ViewPtr& view, float scale,
                                                                           float duration, float delay, Block completion) {
    transformWithView_scale_duration_delay_option_animationBlock_completion(
        view, scale, duration, delay, platform::ui::kViewAnimationOptionCurveLinear, nullptr, std::move(completion));
}

void SPXGalleryViewUtil::transformWithView_scale_duration_delay_option_animationBlock_completion(
    const ViewPtr& view, float scale, float duration, float delay, unsigned options, Block animations, Block completion) {
    const auto target = platform::graphics::AffineTransform::makeScale(scale, scale);
    // The blocks hold the view weakly, so a pending animation doesn't keep it alive. The caller's
    // own blocks run even when the view is gone and must not count on it.
    std::weak_ptr<platform::ui::View> weak = view;
    // User interaction is added to whatever options the caller passes, so it cannot be switched
    // off from outside.
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        duration, delay, options | platform::ui::kViewAnimationOptionAllowUserInteraction,
        [weak, target, animations] {
            if (auto shown = weak.lock()) shown->setTransform(target);
            if (animations) animations();
        },
        [weak, target, completion](bool) {
            if (auto shown = weak.lock()) shown->setTransform(target);
            if (completion) completion();
        });
}

std::shared_ptr<platform::graphics::Image> SPXGalleryViewUtil::imageNamed(std::string_view name) {
    // An empty name ends here, before the bundle is searched.
    if (name.empty()) return nullptr;
    return KXUtility::imageWithRetinaNamed_bundleName(name, kBundleName);
}
