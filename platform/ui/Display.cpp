#include "platform/ui/Display.h"

#include <algorithm>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/Screen.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/Window.h"

namespace platform::ui {

using graphics::CGFloat;
using graphics::Image;

namespace {

std::atomic<std::uint64_t> layerChanges{0};
// Whether the display refreshes (read by other threads, which then ask the main loop to plan).
std::atomic<bool> refreshing{false};
// A refresh plan was posted to the main loop from another thread and has not run yet.
std::atomic<bool> planPosted{false};

}  // namespace

Display& Display::shared() {
    // Never destroyed: layers may still be written while the process ends.
    static Display* display = new Display();
    return *display;
}

std::shared_ptr<Image> Display::composeScreen(CGFloat scale) {
    const auto screen = Screen::mainScreen();
    if (scale <= 0) scale = screen->scale();
    const graphics::Rect bounds = screen->bounds();
    auto context = graphics::BitmapContext::createImageContext(bounds.size, true, scale);
    if (!context) return nullptr;
    // Each window's tree is drawn straight into the screen, clipped to the window's frame.
    for (const auto& shown : Application::sharedApplication().windows()) {
        if (shown->isHidden()) continue;
        shown->layoutIfNeeded();
        auto snapshot = RenderSnapshot::capture(*shown->layer(), LayerValues::Presentation);
        if (!snapshot) continue;
        const graphics::Rect frame = shown->frame();
        context->saveGState();
        context->clipToRect(frame);
        context->translateCTM(frame.origin.x, frame.origin.y);
        snapshot->render(*context);
        context->restoreGState();
    }
    auto bitmap = context->makeImage();
    return bitmap ? Image::imageWithCGImage(bitmap, scale) : nullptr;
}

std::uint64_t Display::changeCount() { return layerChanges.load(); }

bool Display::hasShownAnimations() {
    std::vector<const Layer*> roots;
    for (const auto& shown : Application::sharedApplication().windows())
        if (!shown->isHidden()) roots.push_back(shown->layer().get());
    return !roots.empty() && LayerAnimationEngine::shared().hasRunningAnimationsShownIn(roots);
}

void Display::noteLayerTreeChange() {
    layerChanges.fetch_add(1);
    if (dispatch::isMainThread()) {
        Display& display = shared();
        if (display.running_ && !display.timer_) display.schedule();
    } else if (refreshing.load() && !planPosted.exchange(true)) {
        dispatch::RunLoop::main().post([] {
            planPosted = false;
            Display& display = shared();
            if (display.running_ && !display.timer_) display.schedule();
        });
    }
}

void Display::start() {
    if (running_) return;
    running_ = true;
    refreshing = true;
    schedule();
}

void Display::stop() {
    running_ = false;
    refreshing = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void Display::setScale(CGFloat scale) {
    if (!(scale > 0)) scale = 0;
    if (scale == scale_) return;
    scale_ = scale;
    // The shown picture is at the old scale: the next refresh composes again.
    layerChanges.fetch_add(1);
    if (running_ && !timer_) schedule();
}

void Display::schedule() {
    if (!running_ || timer_) return;
    // A change not yet shown is reason enough; only then are the animations looked at.
    if (frames_ > 0 && changeCount() == shownCount_ && !wasAnimating_ && !hasShownAnimations()) return;
    const double now = dispatch::Clock::now();
    const double due = std::max(now, lastRefresh_ + 1.0 / kFramesPerSecond);
    timer_ = dispatch::Timer::create(due - now, false, [] { Display::shared().refresh(); });
    timer_->setFireDate(due);
    dispatch::RunLoop::main().addTimer(timer_);
}

void Display::refresh() {
    timer_.reset();
    if (!running_) return;
    // A running animation moves the picture although no layer was written, and so does its end
    // (the layer shows its model values again).
    const bool animating = hasShownAnimations();
    if (animating || wasAnimating_) layerChanges.fetch_add(1);
    wasAnimating_ = animating;
    if (frames_ == 0 || changeCount() != shownCount_) {
        auto image = composeScreen(scale_);
        // What composing itself wrote (layout, drawn contents) is in the picture too.
        shownCount_ = changeCount();
        lastRefresh_ = dispatch::Clock::now();
        last_ = DisplayFrame{++frames_, lastRefresh_, shownCount_, std::move(image)};
        std::vector<FrameObserver> observers;
        for (const auto& [token, observer] : observers_) observers.push_back(observer);
        for (const auto& observer : observers) observer(last_);
    }
    schedule();
}

bool Display::runUntilShown(double timeout) {
    start();
    const std::uint64_t target = changeCount();
    schedule();
    return dispatch::RunLoop::main().runUntil([&] { return frames_ > 0 && shownCount_ >= target; }, timeout);
}

int Display::addFrameObserver(FrameObserver observer) {
    const int token = nextObserver_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void Display::removeFrameObserver(int token) { observers_.erase(token); }

void Display::resetForTesting() {
    stop();
    scale_ = 0;
    wasAnimating_ = false;
    lastRefresh_ = -1e300;
    shownCount_ = 0;
    frames_ = 0;
    last_ = DisplayFrame{};
    observers_.clear();
    nextObserver_ = 1;
}

}  // namespace platform::ui
