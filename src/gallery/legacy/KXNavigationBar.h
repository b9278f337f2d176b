// KXNavigationBar: the bar the older picker installs when it presents itself: the platform's bar
// (its background images per bar metrics answer directly) that, after laying out, moves the
// picker's bar buttons (views tagged 23413) to 5 points from the nearer edge: a button whose
// left edge lies right of half the bar's width (cut to a whole number) to the right edge, any
// other to the left edge. Its background follows the bar's height as the platform's bar does:
// the compact image (the landscape bar, at most 40 points high) or else the default one; the two
// theme images are the skin's gallery bar (defautThemeImage) and the bundle's "navi"
// (defaultThemelandscapeImage). Main thread.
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

    // The platform bar's image for the metrics (the position is not used), also written to the
    // system log.
    std::shared_ptr<platform::graphics::Image> backgroundImageForBarPosition_barMetrics(int barPosition,
                                                                                        platform::ui::BarMetrics metrics) const;
    // The gallery bar background of the current skin.
    std::shared_ptr<platform::graphics::Image> defautThemeImage() const;
    // The bundle's "navi" image.
    std::shared_ptr<platform::graphics::Image> defaultThemelandscapeImage() const;

private:
    std::string bundleName_;
};
