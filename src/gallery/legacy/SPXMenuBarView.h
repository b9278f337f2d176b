// SPXMenuBarView: the older picker's bottom bar while a collage is being filled: a 98-point bar
// that stays on screen, with the strip of picked photos (a remove button on each tile, a tap
// opens the viewer over the picks with no check box), the guide ("n picked", and the layout's
// count beside it) and the apply button that finishes picking. The configuration names it in
// place of KXMenuBarView; the application's assets library remembers what the strip shows
// (prevSelectedAssets) so each count call finds the one photo added or removed. A pick whose
// photo left the library meanwhile drops out of the selection at the next count call.
// Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <memory>
#include <string>

#include "gallery/SPXMenuBarThumbnailsView.h"
#include "gallery/legacy/KXMenuBarView.h"

class SPXMenuBarView : public KXMenuBarView, public SPXMenuBarThumbnailsViewDelegate {
public:
    static constexpr float kBarHeight = 98;

    explicit SPXMenuBarView(const platform::graphics::Rect& frame) : KXMenuBarView(frame) {}
    std::string className() const override { return "SPXMenuBarView"; }

    void initWithFrame_delegate(const std::shared_ptr<KXBaseViewController>& screen) override;
    void setCheckedBadgeCount_tableView_animated(std::uint32_t count, platform::ui::TableView* tableView,
                                                 bool animated) override;
    void manipulateFrameForTableView_showingMenuOrNot_animated(platform::ui::TableView* tableView, bool show,
                                                               bool animated) override;
    // Finds what changed against the remembered picks and updates the strip.
    void updateThumbnailAnimated(bool animated);

    void menuBarThumbnailsView_didSelectRemoveButtonAtIndex(SPXMenuBarThumbnailsView& view, std::int32_t index) override;
    void menuBarThumbnailsView_didSelectImageButtonAtIndex(SPXMenuBarThumbnailsView& view, std::int32_t index) override;

    std::shared_ptr<SPXMenuBarThumbnailsView> thumbnailsView() const { return thumbnailsView_.lock(); }

private:
    void setupAttachButton();
    void setupThumbnailsView();

    std::weak_ptr<SPXMenuBarThumbnailsView> thumbnailsView_;
};
