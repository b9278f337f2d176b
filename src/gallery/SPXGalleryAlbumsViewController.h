// SPXGalleryAlbumsViewController: the bottom screen of the picker: the camera roll, then the
// albums by photo count, each with its thumbnail, count and picked-photo badge; a row pushes the
// thumbnail grid of its album. Data notices reload the table only while the screen is on top and
// not closing. Closing remembers the album list as the screen to reopen on.
// Tests: tests/gallery/SPXGalleryScreensTest.cpp
#pragma once

#include <atomic>
#include <memory>

#include "gallery/SPXGalleryAlbumsDataController.h"
#include "gallery/SPXGalleryAlbumMenuBar.h"
#include "gallery/SPXGalleryBaseViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class SPXGalleryAlbumsViewController : public SPXGalleryBaseViewController,
                                       public SPXGalleryAlbumsDataControllerDelegate,
                                       public SPXGalleryAlbumMenuBarDelegate,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "CellIdentifier";

    // init: the data controller exists at once; nothing is fetched before the view loads.
    static std::shared_ptr<SPXGalleryAlbumsViewController> create();
    SPXGalleryAlbumsViewController();

    std::string className() const override { return "SPXGalleryAlbumsViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void close() override;

    // ---- Data controller ----
    void albumsDataControllerWillChangeVisibleAssetCollections() override {}
    void albumsDataControllerDidChangeVisibleAssetCollections() override;
    bool isAlbumListOnTop() override;

    // ---- Table ----
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                           const platform::ui::IndexPath& indexPath) override;

    const std::shared_ptr<SPXGalleryAlbumsDataController>& dataController() const { return dataController_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<SPXGalleryAlbumMenuBar> menuBar() const { return menuBar_.lock(); }
    // The bar changed the picks: the rows' counts follow.
    void galleryAlbumMenuBar_didChangeAssetThumbnail(SPXGalleryAlbumMenuBar& bar,
                                                     const std::shared_ptr<SPXAsset>& asset) override;

private:
    std::shared_ptr<SPXGalleryAlbumsDataController> dataController_;
    std::weak_ptr<platform::ui::TableView> tableView_;
    std::weak_ptr<SPXGalleryAlbumMenuBar> menuBar_;
    // Whether the list is on top, for the data controller's queue (written on the main thread).
    std::atomic<bool> onTop_{false};
};
