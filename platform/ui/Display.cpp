#include "platform/ui/Display.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/LayerTreeDamage.h"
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

// Changed areas are grown by this many pixels: an offscreen group reaches two pixels beyond the
// area it is sized by, and the clip must hold it whole for a blurred shadow to come out as in a
// whole composition.
constexpr CGFloat kDamageMarginPixels = 3;

// Copies a rectangle of the context's pixels (whole pixels, inside both) into rows of bytesPerRow,
// made opaque as an opaque context's picture is.
void copyOpaque(graphics::BitmapContext& context, std::uint8_t* rows, std::size_t bytesPerRow, const graphics::Rect& part) {
    const int x0 = static_cast<int>(part.minX()), y0 = static_cast<int>(part.minY());
    const int x1 = static_cast<int>(part.maxX()), y1 = static_cast<int>(part.maxY());
    const std::uint8_t* pixels = context.data();
    const std::size_t stride = context.bytesPerRow();
    // Eight pixels at a time (the build does not vectorise the plain loop), the rest one by one.
    using Eight = std::uint32_t __attribute__((vector_size(32)));
    const Eight opaque = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                          0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* from = pixels + stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x0) * 4;
        std::uint8_t* to = rows + bytesPerRow * static_cast<std::size_t>(y) + static_cast<std::size_t>(x0) * 4;
        int x = x0;
        for (; x + 8 <= x1; x += 8, from += 32, to += 32) {
            Eight eight;
            std::memcpy(&eight, from, sizeof eight);
            eight |= opaque;
            std::memcpy(to, &eight, sizeof eight);
        }
        for (; x < x1; ++x, from += 4, to += 4) {
            std::uint32_t one;
            std::memcpy(&one, from, 4);
            one |= 0xFF000000u;
            std::memcpy(to, &one, 4);
        }
    }
}

// The screen's new picture: the last one with the changed pixels taken from the context. One
// plain copy of the last picture costs far less than taking every pixel from the context.
std::shared_ptr<const graphics::Bitmap> patchedPicture(graphics::BitmapContext& context, const graphics::Bitmap& last,
                                                       const graphics::Rect& changed) {
    const int width = context.width(), height = context.height();
    const auto format = graphics::Bitmap::Format::ARGB32;
    if (last.width() != width || last.height() != height || last.format() != format) return context.makeImage();
    graphics::PixelMemory memory = graphics::Bitmap::allocatePixels(width, height, format);
    if (!memory) return nullptr;
    const std::size_t rowBytes = graphics::Bitmap::strideForWidth(width, format);
    if (last.bytesPerRow() == rowBytes) {
        std::memcpy(memory.data(), last.data(), rowBytes * static_cast<std::size_t>(height));
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(memory.data() + rowBytes * static_cast<std::size_t>(y),
                        last.data() + last.bytesPerRow() * static_cast<std::size_t>(y), rowBytes);
    }
    copyOpaque(context, memory.data(), rowBytes, changed);
    return graphics::Bitmap::createWithMemory(width, height, format, std::move(memory));
}

}  // namespace

struct Display::Kept {
    struct Shown {
        std::weak_ptr<const Window> window;
        graphics::Rect frame;
        LayerTreeDamage::Record record;
    };
    std::shared_ptr<graphics::BitmapContext> context;
    // The picture of the frame before the last and the pixels the last frame changed: when
    // nothing else holds that picture any more, the next frame is made in it, bringing up to
    // date only those pixels and its own.
    std::shared_ptr<const graphics::Bitmap> older;
    graphics::Rect lastChange = graphics::Rect::null();
    CGFloat scale = 0;
    graphics::Rect bounds;
    std::vector<Shown> shown;
};

Display::Display() = default;
Display::~Display() = default;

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
    dueDate_ = due;
    timer_ = dispatch::Timer::create(due - now, false, [] { Display::shared().refresh(); });
    timer_->setFireDate(due);
    dispatch::RunLoop::main().addTimer(timer_);
}

void Display::refresh() {
    timer_.reset();
    if (!running_) return;
    // The refresh keeps a steady beat: the next one is due a period after this one was due, not
    // after it ended, so a frame that takes a while to compose (or a timer that fires a little
    // late) does not push every later frame back. A refresh far behind its date starts a new beat.
    const double now = dispatch::Clock::now();
    const double began = now - dueDate_ < 1.0 / kFramesPerSecond ? dueDate_ : now;
    // A running animation moves the picture although no layer was written, and so does its end
    // (the layer shows its model values again).
    const bool animating = hasShownAnimations();
    if (animating || wasAnimating_) layerChanges.fetch_add(1);
    wasAnimating_ = animating;
    if (frames_ == 0 || changeCount() != shownCount_) {
        graphics::Rect damage = graphics::Rect::null();
        auto image = composeChanges(damage);
        // What composing itself wrote (layout, drawn contents) is in the picture too.
        shownCount_ = changeCount();
        lastRefresh_ = began;
        last_ = DisplayFrame{++frames_, dispatch::Clock::now(), shownCount_, std::move(image), damage};
        std::vector<FrameObserver> observers;
        for (const auto& [token, observer] : observers_) observers.push_back(observer);
        for (const auto& observer : observers) observer(last_);
    }
    schedule();
}

std::shared_ptr<Image> Display::composeChanges(graphics::Rect& damage) {
    const auto screen = Screen::mainScreen();
    const CGFloat scale = scale_ > 0 ? scale_ : screen->scale();
    const graphics::Rect bounds = screen->bounds();
    std::vector<Kept::Shown> shown;
    for (const auto& window : Application::sharedApplication().windows()) {
        if (window->isHidden()) continue;
        window->layoutIfNeeded();
        auto snapshot = RenderSnapshot::capture(*window->layer(), LayerValues::Presentation);
        if (!snapshot) continue;
        shown.push_back(Kept::Shown{window, window->frame(), LayerTreeDamage::Record(std::move(snapshot))});
    }

    // The same windows in the same places at the same scale: only what changed in them is drawn.
    bool whole = !kept_ || !kept_->context || kept_->scale != scale || !(kept_->bounds == bounds) ||
                 kept_->shown.size() != shown.size() || !last_.image;
    for (std::size_t i = 0; !whole && i < shown.size(); ++i)
        whole = kept_->shown[i].window.lock() != shown[i].window.lock() || !(kept_->shown[i].frame == shown[i].frame);
    if (whole) {
        kept_ = std::make_unique<Kept>();
        kept_->context = graphics::BitmapContext::createImageContext(bounds.size, true, scale);
        kept_->scale = scale;
        kept_->bounds = bounds;
    }
    auto& context = kept_->context;
    if (!context) {
        kept_.reset();
        damage = graphics::Rect::null();
        return nullptr;
    }
    const graphics::Rect pixels(0, 0, static_cast<CGFloat>(context->width()), static_cast<CGFloat>(context->height()));
    graphics::Rect changed = whole ? pixels : graphics::Rect::null();
    for (std::size_t i = 0; !whole && i < shown.size() && !changed.isInfinite(); ++i) {
        graphics::Rect area = LayerTreeDamage::between(kept_->shown[i].record, shown[i].record, kDamageMarginPixels / scale);
        if (area.isNull() || area.isEmpty()) continue;
        if (area.isInfinite()) {
            changed = pixels;
            break;
        }
        const graphics::Rect frame = shown[i].frame;
        area = area.offsetBy(frame.origin.x, frame.origin.y).intersection(frame);
        if (area.isNull() || area.isEmpty()) continue;
        area = graphics::Rect(area.minX() * scale, area.minY() * scale, area.width() * scale, area.height() * scale);
        changed = changed.isNull() ? area : changed.unionWith(area);
    }
    kept_->shown = std::move(shown);
    if (!changed.isNull()) changed = changed.integral().intersection(pixels);
    if (changed.isNull() || changed.isEmpty()) {
        damage = graphics::Rect::null();
        return last_.image;
    }

    // Only the changed pixels: cleared to the screen's black, then every window drawn through them.
    // The clip in points lands on the changed pixels' edges: Cairo rounds coordinates to a 256th
    // of a pixel, far coarser than the division's error, and the drawing's own space is untouched.
    context->saveGState();
    context->clipToRect(graphics::Rect(changed.minX() / scale, changed.minY() / scale, changed.width() / scale,
                                       changed.height() / scale));
    context->setFillColor(graphics::Color::black());
    context->fillRect(bounds);
    for (const auto& each : kept_->shown) {
        context->saveGState();
        context->clipToRect(each.frame);
        context->translateCTM(each.frame.origin.x, each.frame.origin.y);
        each.record.snapshot()->render(*context);
        context->restoreGState();
    }
    context->restoreGState();
    damage = changed;
    std::shared_ptr<const graphics::Bitmap> bitmap;
    std::shared_ptr<const graphics::Bitmap> last = whole ? nullptr : last_.image->CGImage();
    auto& older = kept_->older;
    if (!last) {
        bitmap = context->makeImage();
    } else if (older && older.use_count() == 1 && older->width() == context->width() &&
               older->height() == context->height() && older->format() == graphics::Bitmap::Format::ARGB32) {
        // Held by nobody but this: its bytes, pixel memory this display made, may be written.
        auto* rows = const_cast<std::uint8_t*>(older->data());
        if (!kept_->lastChange.isNull()) copyOpaque(*context, rows, older->bytesPerRow(), kept_->lastChange);
        copyOpaque(*context, rows, older->bytesPerRow(), changed);
        bitmap = std::move(older);
    } else {
        bitmap = patchedPicture(*context, *last, changed);
    }
    older = bitmap && last ? std::move(last) : nullptr;
    kept_->lastChange = changed;
    if (!bitmap) return nullptr;
    return Image::imageWithCGImage(std::move(bitmap), scale);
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
    dueDate_ = -1e300;
    shownCount_ = 0;
    frames_ = 0;
    last_ = DisplayFrame{};
    observers_.clear();
    nextObserver_ = 1;
    kept_.reset();
}

}  // namespace platform::ui
