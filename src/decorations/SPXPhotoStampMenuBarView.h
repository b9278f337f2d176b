// SPXPhotoStampMenuBarView: the older photo picker's bottom bar while it picks a photo for a
// photo stamp (the crop-to-stamp configuration names it in place of "KXMenuBarView"): one History
// button, which opens the photo-stamp history over the picker when the picker was opened from
// the photo editor or the camera, and is disabled once the history is empty. The bar is 53
// points high and always shown: 64 points above the bottom of a screen-tall picker screen, at
// the bottom otherwise; the count of picks is ignored.
// Registered in the older picker's class registry at start (SPXDecorationListSlots).
// Main thread.
// Tests: tests/decorations/SPXPhotoStampMenuBarViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "gallery/legacy/KXMenuBarView.h"

class SPXPhotoStampMenuBarView : public KXMenuBarView, public SPXPostStampHistoryTableViewControllerDelegate {
public:
    static constexpr float kBarHeight = 53;

    explicit SPXPhotoStampMenuBarView(const platform::graphics::Rect& frame) : KXMenuBarView(frame) {}
    std::string className() const override { return "SPXPhotoStampMenuBarView"; }
    static void registerClass();

    void initWithFrame_delegate(const std::shared_ptr<KXBaseViewController>& screen) override;
    void setupHistoryButton();
    void didTapHistoryButton();
    void setCheckedBadgeCount_tableView_animated(std::uint32_t count, platform::ui::TableView* tableView,
                                                 bool animated) override;
    void updateHistoryButtonEnabled();
    void postStampHistoryTableViewControllerDidDismissViewController() override { updateHistoryButtonEnabled(); }

    const std::shared_ptr<platform::ui::Button>& historyButton() const { return historyButton_; }

private:
    std::shared_ptr<platform::ui::Button> historyButton_;
};
