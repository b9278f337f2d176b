/*
 * Keeps one touch as two points in its window's coordinates, converting them to a view's space
 * only when asked. The event source calls moveTo for each new position and setWindow when the
 * touch changes windows. Recognisers are held weakly, so the touch does not keep them alive.
 */
#include "platform/ui/Touch.h"

#include <algorithm>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

// The previous location starts equal to the current one, so a touch that has not moved shows no
// displacement.
Touch::Touch(std::shared_ptr<Window> window, Point location, double timestamp, int tapCount)
    : window_(std::move(window)), location_(location), previous_(location), timestamp_(timestamp), tapCount_(tapCount) {}

Touch::~Touch() = default;

namespace {
Point inView(Point windowPoint, const Window* window, const View* view) {
    if (!view) return windowPoint;
    if (!window) return view->convertPoint_fromView(windowPoint, nullptr);
    return view->convertPoint_fromView(windowPoint, window);
}
}  // namespace

Point Touch::locationInView(const View* view) const { return inView(location_, window_.get(), view); }

Point Touch::previousLocationInView(const View* view) const { return inView(previous_, window_.get(), view); }

std::vector<std::shared_ptr<GestureRecognizer>> Touch::gestureRecognizers() const {
    std::vector<std::shared_ptr<GestureRecognizer>> result;
    // Recognisers that have since been destroyed are skipped; the order of adding is kept.
    for (const auto& weak : recognizers_)
        if (auto recognizer = weak.lock()) result.push_back(recognizer);
    return result;
}

void Touch::setWindow(std::shared_ptr<Window> window) {
    if (window == window_) return;
    // Both points are converted, so the movement between them stays meaningful in the new window.
    // If either window is null, the numbers are kept as they are.
    if (window_ && window) {
        location_ = window_->convertPoint_toWindow(location_, window.get());
        previous_ = window_->convertPoint_toWindow(previous_, window.get());
    }
    window_ = std::move(window);
}

void Touch::moveTo(Point windowLocation) {
    previous_ = location_;
    location_ = windowLocation;
}

void Touch::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    for (const auto& weak : recognizers_)
        if (weak.lock() == recognizer) return;
    recognizers_.push_back(recognizer);
}

void Touch::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    recognizers_.erase(std::remove_if(recognizers_.begin(), recognizers_.end(),
                                      [&](const std::weak_ptr<GestureRecognizer>& weak) {
                                          // Expired entries are swept out along with the one asked
                                          // for.
                                          auto locked = weak.lock();
                                          return !locked || locked.get() == recognizer;
                                      }),
                       recognizers_.end());
}

}  // namespace platform::ui
