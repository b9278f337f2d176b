// KXInstantViewController: the older picker's drawer of the current picks, slid up over the
// album list or the thumbnails screen by the bar's instant button. It lists the picks as they
// stood when it opened (rows of thumbnails under a header with the title and count): unticking
// keeps the thumbnail, shown unticked, so it can be ticked again; the rows are rebuilt only the
// next time it opens. A thumbnail opens the viewer over the picks; the handle along the top asks
// the bar to close the drawer. The drawer is a child of the screen below, which it reaches the
// picker through.
// Main thread; delegate and close delegate held weakly.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <memory>

#include "gallery/legacy/KXAssetsCell.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

class KXMenuBarView;

// The screen below the drawer.
class KXInstantViewDelegate {
public:
    virtual ~KXInstantViewDelegate() = default;
    // Reloads its rows and its bar's badge after a change of the picks.
    virtual void refreshDataAnimated(bool animated) = 0;
    // A video tapped in the drawer; only a screen that plays videos answers it.
    virtual void playVideo(const std::shared_ptr<KXAsset>&) {}
};

class KXInstantViewController : public KXBaseViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public KXAssetsCellDelegate {
public:
    static constexpr float kHandleHeight = 57;
    static constexpr float kHeaderHeight = 36;

    // initWithFrame:delegate:closeDelegate: (the screen below takes the drawer as its child).
    static std::shared_ptr<KXInstantViewController> initWithFrame_delegate_closeDelegate(
        const platform::graphics::Rect& frame, const std::shared_ptr<KXBaseViewController>& screen,
        const std::shared_ptr<KXMenuBarView>& closeDelegate);
    ~KXInstantViewController() override;
    std::string className() const override { return "KXInstantViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotate() override { return false; }

    // ---- Table ----
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const platform::ui::IndexPath&) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView&,
                                                                                  std::int64_t) override {
        return kHeaderHeight;
    }
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) override;

    // ---- Thumbnails ----
    void didAssetSelected(platform::ui::Button& button) override;
    void didAssetCheckBoxSelected(platform::ui::Button& checkButton) override;
    std::shared_ptr<KXAssetsLibrary> assetsLibraryForCell() const override { return assetsLibrary(); }

    const std::shared_ptr<KXSelectedSectionDataSource>& selectedSectionDataSource() const { return snapshot_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::Button>& closeHandle() const { return closeHandle_; }

private:
    std::weak_ptr<KXBaseViewController> delegate_;
    std::weak_ptr<KXMenuBarView> closeDelegate_;
    std::shared_ptr<KXSelectedSectionDataSource> snapshot_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> closeHandle_;
};
