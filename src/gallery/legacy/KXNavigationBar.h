// KXNavigationBar: the bar the older picker installs when it presents itself: the platform's bar
// (its background images per bar metrics answer directly) that, after laying out, moves the
// picker's bar buttons (views tagged 23413) to 5 points from the nearer edge: a button whose
// left edge lies right of half the bar's width (cut to a whole number) to the right edge, any
// other to the left edge. Main thread.
// Tests: tests/gallery/legacy/KXThumbnailsTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/NavigationBar.h"

class KXNavigationBar : public platform::ui::NavigationBar {
public:
    static constexpr float kEdgeMargin = 5;

    explicit KXNavigationBar(std::string bundleName) : bundleName_(std::move(bundleName)) {}
    std::string className() const override { return "KXNavigationBar"; }

    void layoutSubviews() override;
    const std::string& bundleName() const { return bundleName_; }

private:
    std::string bundleName_;
};
