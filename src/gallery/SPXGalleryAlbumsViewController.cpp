/*
 * Shows the album list in a table whose sections, rows and cells are read straight from the data
 * controller's current list, with nothing copied here. Loading the view builds the table, adds the
 * picked-photo bar if the gallery config allows several picks, and starts the fetch. The list
 * arrives later on the main thread through the did-change notice, which reloads the table. Notices
 * that come while another screen covers this one are dropped, and the reload on the next
 * appearance makes up for them.
 */
#include "gallery/SPXGalleryAlbumsViewController.h"

#include "skin/UINavigationItemSPXAdditions.h"
#include "gallery/SPXGalleryAlbumCell.h"
#include "gallery/SPXGalleryAssetsViewController.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryViewUtil.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "platform/ui/NavigationBar.h"

using platform::graphics::CGFloat;

std::shared_ptr<SPXGalleryAlbumsViewController> SPXGalleryAlbumsViewController::create() {
    auto controller = std::make_shared<SPXGalleryAlbumsViewController>();
    // Needs a finished shared pointer, so the constructor cannot do it. Without a delegate no
    // notice would arrive, and a library change touching the album fetches would only mark the
    // list dirty.
    controller->dataController_->setDelegate(controller);
    return controller;
}

// The data controller observes the library from here on, but ignores changes until its first fetch
// has results.
SPXGalleryAlbumsViewController::SPXGalleryAlbumsViewController()
    : dataController_(SPXGalleryAlbumsDataController::create()) {
    setTapsyAreaId("ali");
}

void SPXGalleryAlbumsViewController::viewDidLoad() {
    SPXGalleryBaseViewController::viewDidLoad();
    setupNavigationBarWithTitle(SPXGalleryLocaleManager::localizedStringForKey("gallery_albums").value_or(""));
    auto self = std::static_pointer_cast<SPXGalleryAlbumsViewController>(shared_from_this());
    // Weak, so that the button's handler does not keep the screen alive.
    std::weak_ptr<SPXGalleryAlbumsViewController> weakSelf = self;
    UINavigationItemSPXAdditions::addRightCloseXButtonWithTarget_action(
        *navigationItem(), weakTarget(), "close", [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weakSelf.lock()) screen->close();
        });
    auto table = std::make_shared<platform::ui::TableView>(view()->bounds());
    table->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(platform::graphics::Color::clear());
    table->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    table->setDataSource(self);
    table->setDelegate(self);
    view()->addSubview(table);
    tableView_ = table;
    if (auto config = SPXGalleryConfigManager::currentConfig(); config && config->canMultiSelect()) {
        // The attach bar of the picked photos lies under the table.
        auto frame = table->frame();
        // 98 is the bar's attach height. In a view 667 points tall the table takes 569, and the
        // bar starts at y 569 and ends at the bottom edge.
        frame.size.height = view()->frame().size.height - 98;
        table->setFrame(frame);
        auto bar = SPXGalleryAlbumMenuBar::create(view()->bounds(), SPXGalleryAlbumMenuBarStyleAttach);
        auto barFrame = bar->frame();
        barFrame.origin.y = frame.size.height;
        bar->setFrame(barFrame);
        bar->setGalleryImagePickerController(galleryImagePickerController());
        bar->setDelegate(std::static_pointer_cast<SPXGalleryAlbumMenuBarDelegate>(self));
        view()->addSubview(bar);
        menuBar_ = bar;
        bar->updateBadgeWithToggledAsset_animated(nullptr, false);
    }
    // The section count is 0 until the first hand-over and 1 afterwards, as the camera roll entry
    // stays listed even when there are no albums.
    if (dataController_->numberOfAssetCollectionsArray() == 0) startLoadingIndicator();
    dataController_->fetch();
}

void SPXGalleryAlbumsViewController::viewWillAppear(bool animated) {
    SPXGalleryBaseViewController::viewWillAppear(animated);
    // While this flag is set, did-change notices are ignored, so a screen that appears again must
    // clear it.
    isClosing_ = false;
    onTop_ = true;
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden_animated(false, false);
    if (auto table = tableView()) table->reloadData();
    if (auto bar = menuBar()) {
        bar->setGalleryImagePickerController(galleryImagePickerController());
        bar->updateBadgeWithToggledAsset_animated(nullptr, false);
    }
}

// The whole table is reloaded, whichever photo it was, because one photo can belong to several
// listed albums.
void SPXGalleryAlbumsViewController::galleryAlbumMenuBar_didChangeAssetThumbnail(SPXGalleryAlbumMenuBar&,
                                                                                const std::shared_ptr<SPXAsset>&) {
    if (auto table = tableView()) table->reloadData();
}

void SPXGalleryAlbumsViewController::viewWillDisappear(bool animated) {
    SPXGalleryBaseViewController::viewWillDisappear(animated);
    // From now on a library change that touches the album fetches only marks the list dirty. Other
    // changes still refresh counts and covers.
    onTop_ = false;
}

void SPXGalleryAlbumsViewController::close() {
    auto lastInfo = SPXGalleryConfigManager::lastInfo();
    // The reset goes first, so that the album list state set next is what remains.
    lastInfo->resetAssetAndStateInfo();
    lastInfo->setState(SPXGalleryViewStateAlbumList);
    SPXGalleryBaseViewController::close();
}

void SPXGalleryAlbumsViewController::albumsDataControllerDidChangeVisibleAssetCollections() {
    auto navigation = navigationController();
    // The data controller has already replaced its list by now; only the table's reload is
    // skipped.
    if (isClosing_ || !navigation || navigation->topViewController().get() != this) return;
    stopLoadingIndicator();
    if (auto table = tableView()) {
        table->reloadData();
        SPXGalleryViewUtil::addTransitionAnimationWithDuration_inView(0.5f, table);
    }
}

bool SPXGalleryAlbumsViewController::isAlbumListOnTop() { return onTop_; }

std::optional<std::int64_t> SPXGalleryAlbumsViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
    return static_cast<std::int64_t>(dataController_->numberOfAssetCollectionsArray());
}

std::int64_t SPXGalleryAlbumsViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t section) {
    return static_cast<std::int64_t>(dataController_->numberOfAssetCollectionsInSection(static_cast<std::size_t>(section)));
}

std::shared_ptr<platform::ui::TableViewCell> SPXGalleryAlbumsViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SPXGalleryAlbumCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = SPXGalleryAlbumCell::create(platform::ui::TableViewCellStyle::Subtitle, kCellIdentifier);
    // Done for reused cells too, which still show their previous album.
    cell->updateWithAssetCollection(dataController_->assetCollectionAtIndexPath(indexPath));
    return cell;
}

std::optional<CGFloat> SPXGalleryAlbumsViewController::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                        const platform::ui::IndexPath&) {
    return SPXGalleryAlbumCell::kRowHeight;
}

void SPXGalleryAlbumsViewController::tableView_didSelectRowAtIndexPath(platform::ui::TableView&,
                                                                      const platform::ui::IndexPath& indexPath) {
    auto collection = dataController_->assetCollectionAtIndexPath(indexPath);
    // Null when the row lies past the current list: with three entries left, a tap on row 4 does
    // nothing.
    if (!collection) return;
    // An entry without a library collection behind it is the camera roll.
    didClickWithAreaId_action(tapsyAreaId(), collection->originalAssetCollection() ? "others" : "cameraroll");
    if (auto navigation = navigationController())
        navigation->pushViewController_animated(SPXGalleryAssetsViewController::initWithAssetCollection(collection), true);
}
