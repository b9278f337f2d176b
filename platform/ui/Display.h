// platform::ui::Display: the screen refresh. Counts layer-tree changes, composes the shown windows
// by level at most 60 times a second after a change, and tells frame observers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/graphics/Geometry.h"

namespace platform::dispatch {
class Timer;
}
namespace platform::graphics {
class Image;
}

namespace platform::ui {

// One composed picture of the screen.
struct DisplayFrame {
    std::uint64_t number = 0;       // 1 for the first frame
    double time = 0;                // the dispatch clock when it was composed
    std::uint64_t changeCount = 0;  // the layer-tree change count it shows
    std::shared_ptr<graphics::Image> image;
    // The pixels of image that may differ from the frame before, in whole pixels; the whole
    // picture for the first frame (or after a change of scale or windows); null when none does.
    graphics::Rect damage = graphics::Rect::null();
};

// platform::ui::Display: the screen refresh, what the phone's display link and render server
// do for the application.
// - The layer-tree change count goes up by one for every write to a layer (any layer, on any
//   thread: properties, sublayers, masks, contents, animations added or removed) and, while an
//   animation runs on a layer the screen shows (and once when the last one ends), once per
//   refresh. An animation on a layer outside every shown window, or under a hidden layer, keeps
//   nothing refreshing: the screen would show the same picture.
// - Once started, the display refreshes on the main run loop whenever the count moved, at
//   most kFramesPerSecond times a second on the dispatch clock: it composes the shown windows
//   (back to front, by level and order, see Application::windows) into one picture of the
//   screen and tells the frame observers. Nothing is composed while nothing changed.
// - A refresh draws again only the part of the screen that changed since the last frame (see
//   LayerTreeDamage.h), over the picture it keeps, and names that part in the frame; the
//   picture is the one a whole composition would make.
// - runUntilShown waits (serving the main loop) until a frame shows every change made before
//   the call: what a script's "frame" means.
// composeScreen is the composition alone, for screenshots and the tour.
// Main thread only, except changeCount and noteLayerTreeChange, which any thread may call.
// Tests: tests/platform/ui/DisplayTest.cpp
class Display {
public:
    static constexpr double kFramesPerSecond = 60;

    static Display& shared();

    // Every shown window, by level, composed into one picture of the main screen at the scale
    // given (0: the screen's scale); nullptr when the picture cannot be made.
    static std::shared_ptr<graphics::Image> composeScreen(graphics::CGFloat scale = 0);

    // ---- The change count ----
    static std::uint64_t changeCount();
    // Called by layers when they are written.
    static void noteLayerTreeChange();

    // Whether an animation runs on a layer that a shown window shows (see above): the screen's
    // picture moves although no layer is written.
    static bool hasShownAnimations();

    // ---- The refresh ----
    void start();
    void stop();
    bool isRunning() const { return running_; }
    // The scale the refresh composes at: 0 (the default) is the screen's own. A desktop window
    // showing the screen at another zoom sets its zoom, so each frame is composed once, at the
    // size it is shown, rather than once for the display and again for the window. A change
    // makes the next refresh compose afresh.
    void setScale(graphics::CGFloat scale);
    graphics::CGFloat scale() const { return scale_; }
    // The change count the last frame showed, and the frames so far.
    std::uint64_t shownChangeCount() const { return shownCount_; }
    std::uint64_t frameCount() const { return frames_; }
    // The last frame composed (its image is nullptr before the first).
    const DisplayFrame& lastFrame() const { return last_; }
    // Starts the display when needed, then serves the main loop until a frame shows every
    // change made so far (at least one frame), or timeout seconds pass on the dispatch clock.
    // Answers whether it got there.
    bool runUntilShown(double timeout);

    using FrameObserver = std::function<void(const DisplayFrame&)>;
    // Told after each frame, in the order added. Answers a token for removal.
    int addFrameObserver(FrameObserver observer);
    void removeFrameObserver(int token);

    // Stops, forgets frames and observers (the change count goes on).
    void resetForTesting();

private:
    // The picture kept between refreshes and what it showed.
    struct Kept;

    Display();
    ~Display();
    // The frame's picture and the part of it that changed.
    std::shared_ptr<graphics::Image> composeChanges(graphics::Rect& damage);
    // Plans the next refresh when the count moved or an animation runs.
    void schedule();
    void refresh();

    bool running_ = false;
    graphics::CGFloat scale_ = 0;
    bool wasAnimating_ = false;  // the last refresh saw a running animation on the screen
    std::shared_ptr<dispatch::Timer> timer_;
    double lastRefresh_ = -1e300;  // when the last refresh that composed was due (its beat)
    double dueDate_ = -1e300;      // when the planned refresh is due
    std::uint64_t shownCount_ = 0;
    std::uint64_t frames_ = 0;
    DisplayFrame last_;
    std::map<int, FrameObserver> observers_;
    int nextObserver_ = 1;
    std::unique_ptr<Kept> kept_;
};

}  // namespace platform::ui
