// ProgressView: the sharing settings page's result panel: the toast panel (a spinner, a check
// or an exclamation mark with a message and an optional second line), which after a timed show
// fades out and then runs a completion block once. The fade-out of a timed show starts the given
// seconds after the fade-in ended (a 3-second show starts fading 3.3 seconds after the call).
// One completion block at a time: a later show replaces a block not yet run. A show while a
// timed fade-out is pending does not cancel it.
// Main thread only. Tests: tests/share/ProgressViewTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "ui/SPXProgressView.h"

class ProgressView : public SPXProgressView {
public:
    static constexpr double kFadeSeconds = 0.3;

    static std::shared_ptr<ProgressView> initWithFrame(const Rect& frame);
    explicit ProgressView(const Rect& frame) : SPXProgressView(frame) {}
    ~ProgressView() override;
    std::string className() const override { return "ProgressView"; }

    // duration <= 0: the panel stays up until hide.
    void showWithDuration_completion(float duration, std::function<void()> completion);
    void showWithDuration(float duration) { showWithDuration_completion(duration, nullptr); }
    // Fades out, then runs the completion block (when one is set) and forgets it.
    void hide();

    bool hasProgressCompletionBlock() const;

private:
    mutable std::mutex blockMutex_;
    std::function<void()> progressCompletionBlock_;
};
