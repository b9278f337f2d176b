// SPXEndMenuBarView: the older picker's viewer bar while a collage is being filled: the select
// button reads "Add" (sized to its title at the bar's right), the badge counts only the photos
// picked this time (not those the collage had), and a viewer opened from the picked-photo strip
// shows no check box (the strip's one-time flag is cleared here).
// Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <string>

#include "gallery/legacy/KXEndMenuBarView.h"

class SPXEndMenuBarView : public KXEndMenuBarView {
public:
    explicit SPXEndMenuBarView(const platform::graphics::Rect& frame) : KXEndMenuBarView(frame) {}
    std::string className() const override { return "SPXEndMenuBarView"; }

    void initWithFrame_isMultipleSelection_delegate(bool isMultipleSelection,
                                                    std::weak_ptr<KXEndMenuBarViewDelegate> delegate) override;
    // Always "gallery_add" of the application's strings, whatever the viewer asks.
    void setSelectTitle(const std::string& title) override;
    void setCheckedBadgeCount_animated(std::uint32_t count, bool animated) override;
};
