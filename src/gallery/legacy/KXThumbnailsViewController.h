// KXThumbnailsViewController: the generic half of the older picker's thumbnail screen: the table
// whose rows are KXAssetsCell runs, its footer (50 points high, or the whole screen for an empty
// album), and the table's offset kept across disappearances (never past the new bottom) and
// rotations (the first visible thumbnail stays in view when the column count changes). The data
// comes from its subclass, KXAssetsViewController. Main thread.
// Tests: tests/gallery/legacy/KXThumbnailsTest.cpp
#pragma once

#include <memory>
#include <optional>

#include "gallery/legacy/KXBaseViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KXSlider;

class KXThumbnailsViewController : public KXBaseViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
public:
    static constexpr float kFooterHeight = 50;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to, double duration) override;
    void willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to, double duration) override;
    // Reloads the rows; over a positive duration they fade in from the top.
    void reloadDataWithDuration(double duration);
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
    // Back from the viewer while turned: the table and the view take the landscape rectangle.
    void rotateViewIfNeeded();
    // The vertical offset that keeps the first visible thumbnail in view once the rows hold the
    // columns of the target orientation instead of those of the table's orientation.
    float tableContentOffsetAfterRotation(platform::ui::InterfaceOrientation target);
    // The bar buttons' custom views: 26 points high in landscape, 30 in portrait.
    void updateBarButtonItem();

    // The largest useful vertical offset: content height - table height, never below 0.
    float getBottomOffsetY() const;
    platform::graphics::Rect currentBounds();
    // The table covering the screen in both orientations (the view's long side as its height).
    platform::graphics::Rect coveringTableFrame();
    platform::ui::InterfaceOrientation tableViewOrientation() const { return toInterfaceOrientation_; }
    void setupTableFooterView();
    virtual void updateTableFooterViewFrame();
    virtual std::int64_t numberOfThumbnailsInSection(std::int64_t) const { return 0; }

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) override { return 0; }
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView&,
                                                                                const platform::ui::IndexPath&) override {
        return nullptr;
    }
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView&,
                                                                                  std::int64_t) override {
        return 4;
    }

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    // The fast-scroll slider bound to the table (made when the screen first appears).
    const std::shared_ptr<KXSlider>& slider() const { return slider_; }
    std::shared_ptr<platform::ui::Label> footerLabel() const;
    const std::optional<platform::ui::IndexPath>& indexPathToScroll() const { return indexPathToScroll_; }
    void setIndexPathToScroll(std::optional<platform::ui::IndexPath> path) { indexPathToScroll_ = path; }

protected:
    bool shouldScrollToBottom_ = true;
    float lastScrollPosition_ = 0;
    platform::ui::InterfaceOrientation toInterfaceOrientation_ = platform::ui::InterfaceOrientation::Portrait;

private:
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<KXSlider> slider_;
    std::optional<platform::ui::IndexPath> indexPathToScroll_;
};
