// SPXProgressView: a toast panel in the middle of the screen over a screen's content: a spinner
// with a message while work runs (type 0), a check icon with a message when it is done (type 1),
// or an exclamation icon with a message and an optional second row (any other type; screens use
// 2, typically "Network Error" with an error code).
//
// The caller sets the frame (normally the whole screen), lays the panel out with
// setViewType_withText_withText2, then shows it; the panel sizes itself to the message (a column
// 81 to 231 points wide) and centres itself on the portrait screen, whatever the view's frame.
// The view starts hidden (alpha 0); hide fades it out but leaves it in its superview. A show
// with a duration asks for a hide after it; a later show does not cancel that hide, and
// releasing the view does.
// Main thread only. Tests: tests/ui/panels/SPXProgressViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class ActivityIndicatorView;
class ImageView;
class Label;
}  // namespace platform::ui

class SPXProgressView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;

    // Alpha 0, clear background, the parts built (setViews).
    static std::shared_ptr<SPXProgressView> initWithFrame(const Rect& frame);

    // Use initWithFrame: the parts are built in the init step that follows construction (or, for
    // a view made with std::make_shared alone, on its first layout or show).
    explicit SPXProgressView(const Rect& frame);
    ~SPXProgressView() override;
    std::string className() const override { return "SPXProgressView"; }

    // Stores the type and lays the panel out for the message and the second row (nil: none).
    void setViewType_withText_withText2(std::int32_t type, std::optional<std::string> text,
                                        std::optional<std::string> text2);
    // Fades the panel in over 0.3 s; a duration above 0 asks for hide after that many seconds.
    void showWithDuration(float duration);
    // Fades the panel out over 0.3 s.
    void hide();

    // ---- Parts ----
    const std::shared_ptr<platform::ui::ImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<platform::ui::ImageView>& stateIcon() const { return stateIcon_; }
    const std::shared_ptr<platform::ui::Label>& stateMessage() const { return stateMessage_; }
    const std::shared_ptr<platform::ui::Label>& errorCode() const { return errorCode_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicatorView() const {
        return activityIndicatorView_;
    }
    std::int32_t progressType() const { return progressType_; }
    void setProgressType(std::int32_t type) { progressType_ = type; }

protected:
    // A view made with std::make_shared alone gets its parts on first use.
    void ensureParts();

private:
    void setViews();

    std::shared_ptr<platform::ui::ImageView> backgroundView_;
    std::shared_ptr<platform::ui::ImageView> stateIcon_;
    std::shared_ptr<platform::ui::Label> stateMessage_;
    std::shared_ptr<platform::ui::Label> errorCode_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicatorView_;
    std::int32_t progressType_ = 0;
};
