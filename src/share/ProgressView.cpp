/*
 * Shows a result panel, fades it out after a time and then runs a block once.
 * showWithDuration_completion stores the block and schedules hide on the main run loop; hide
 * starts the fade and schedules the step that runs the block. Both delayed steps hold the view
 * weakly, so neither keeps it alive.
 */
#include "share/ProgressView.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace {

constexpr const char* kHideSelector = "progressViewHide";
constexpr const char* kCompletionSelector = "progressViewCompletion";

}  // namespace

std::shared_ptr<ProgressView> ProgressView::initWithFrame(const Rect& frame) {
    auto view = std::make_shared<ProgressView>(frame);
    view->ensureParts();
    // Until the first layout the panel waits in the middle of the main screen.
    const Rect screen = platform::ui::Screen::mainScreen()->bounds();
    view->backgroundView()->setFrame(
        Rect{(screen.size.width - 155) / 2, (screen.size.height - 155) / 2, 105, 105});
    return view;
}

// Pending requests are filed under this raw pointer, so they are withdrawn before the address can
// be reused.
ProgressView::~ProgressView() { platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this); }

void ProgressView::showWithDuration_completion(float duration, std::function<void()> completion) {
    {
        std::lock_guard lock(blockMutex_);
        progressCompletionBlock_ = std::move(completion);
    }
    SPXProgressView::showWithDuration(0);
    if (duration <= 0) return;
    std::weak_ptr<ProgressView> weak = std::static_pointer_cast<ProgressView>(shared_from_this());
    platform::dispatch::RunLoop::main().performAfterDelay(
        this, kHideSelector,
        [weak] {
            if (auto view = weak.lock()) view->hide();
        },
        kFadeSeconds + duration);
}

void ProgressView::hide() {
    SPXProgressView::hide();
    std::weak_ptr<ProgressView> weak = std::static_pointer_cast<ProgressView>(shared_from_this());
    platform::dispatch::RunLoop::main().performAfterDelay(
        this, kCompletionSelector,
        [weak] {
            auto view = weak.lock();
            if (!view) return;
            std::function<void()> block;
            {
                // The block is moved out under the lock but called after its release, so a block
                // that shows the panel again can store a new one without deadlock. Emptying the
                // member makes a second hide run nothing.
                std::lock_guard lock(view->blockMutex_);
                block = std::move(view->progressCompletionBlock_);
                view->progressCompletionBlock_ = nullptr;
            }
            if (block) block();
        },
        kFadeSeconds);
}

bool ProgressView::hasProgressCompletionBlock() const {
    std::lock_guard lock(blockMutex_);
    return static_cast<bool>(progressCompletionBlock_);
}
