#pragma once

#include <memory>

#include "platform/ui/ActivityIndicatorView.h"

namespace platform::ui {
class View;
}

// The spinner that a URL image button or view shows centred over itself while its image loads.
// Main thread only, as its host view is.
class TQURLImageIndicator {
public:
    // Adds the spinner to `host` with `style`, or removes it when `show` is NO.
    void setShown(platform::ui::View& host, bool show, platform::ui::ActivityIndicatorViewStyle style);
    // Spins and shows the spinner centred in the host, or stops and hides it; nothing without one.
    void setVisible(platform::ui::View& host, bool visible);
    // Keeps the spinner centred after the host's layout.
    void layout(platform::ui::View& host);

    const std::shared_ptr<platform::ui::ActivityIndicatorView>& view() const { return indicator_; }

private:
    std::shared_ptr<platform::ui::ActivityIndicatorView> indicator_;
};
