// KXAlbumsViewController: the root screen of the older picker: a table of the library's albums
// (camera roll, then the library-wide albums, then the other albums), each with poster, name,
// count and picked badge; a row pushes the album's thumbnails. Its data lives in a
// KXAlbumsDataController; cancelling clears the configuration's remembered place first.
// Main thread.
// Tests: tests/gallery/legacy/KXThumbnailsTest.cpp
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "gallery/legacy/KXAlbumsDataController.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXInstantViewController.h"
#include "gallery/legacy/KXMenuBarView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KXAssetGroup;
class KXAssetsViewController;

// What the thumbnails screen tells the screen that opened it.
class KXAssetsViewControllerDelegate {
public:
    virtual ~KXAssetsViewControllerDelegate() = default;
    virtual void assetsViewControllerDidTapBack(KXAssetsViewController& controller) = 0;
};

class KXAlbumsViewController : public KXBaseViewController,
                               public KXAlbumsDataControllerDelegate,
                               public KXAssetsViewControllerDelegate,
                               public KXInstantViewDelegate,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "AssetGroupCell";

    static std::shared_ptr<KXAlbumsViewController> initWithAssetsLibrary(const std::shared_ptr<KXAssetsLibrary>& library);
    std::string className() const override { return "KXAlbumsViewController"; }
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    // The process-wide offset shared with a camera gallery's thumbnails (-1.0: none).
    static float& lastScrollPosition();

    std::optional<std::string> tapsyAreaId() const override { return std::string("ali"); }
    void cancel() override;
    void updateForCurrentLanuage() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The bar buttons' custom views 30 points high; on a turn the right one follows the
    // orientation (26 points in landscape).
    void updateBarButtonItem();
    // After the picks changed in the instant view: the rows (their badges), the bar's count
    // (bouncing when animated) and the open instant view itself.
    void refreshDataAnimated(bool animated) override;
    // The bar's top on the table's bottom edge.
    void repositionMenuBar();
    void willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to, double duration) override;

    // Row r: 0 the first regular album, 1..L the lazy albums, then the other regular albums.
    std::shared_ptr<KXAssetGroup> assetGroupWithIndexPath(const platform::ui::IndexPath& indexPath) const;

    // ---- KXAlbumsDataControllerDelegate ----
    std::shared_ptr<KXAssetsLibrary> assetsLibrary() const override;
    std::size_t countOfViewControllers() const override;
    void willChangeAssetGroups() override;
    void didChangeAssetGroups() override;
    void willChangeLazyAssetGroups() override;
    void didChangeLazyAssetGroups() override;
    void loadCameraRollLastAssetsAndCallbackOnDelegate() override { loadCameraRollLastAssetsAndCallback(); }

    void assetsViewControllerDidTapBack(KXAssetsViewController& controller) override;

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                           const platform::ui::IndexPath& indexPath) override;

    const std::shared_ptr<KXAlbumsDataController>& albumsDataController() const { return dataController_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<KXMenuBarView> bottomMenuBarView() const { return bottomMenuBarView_.lock(); }

private:
    std::weak_ptr<KXAssetsLibrary> library_;
    std::shared_ptr<KXAlbumsDataController> dataController_;
    std::weak_ptr<platform::ui::TableView> tableView_;
    std::weak_ptr<KXMenuBarView> bottomMenuBarView_;
    std::optional<std::map<std::string, float>> lastScrollPositionDic_;
    bool isInitialDataLoad_ = false;
    std::int64_t numberOfAlbumRowsBefore_ = 0;
};
