/*
 * Shows the albums held by a KXAlbumsDataController as one table and opens the thumbnails screen
 * for a tapped row. Loading starts in viewDidLoad when this screen is on top, otherwise the data
 * is marked dirty and viewWillAppear reloads it. The data controller reports back through paired
 * will and did calls, which drive the loading indicator, the first fade and the table reloads.
 * Hiding the screen suspends counting and showing it again restarts it. In a camera gallery,
 * scroll offsets travel to and from the thumbnails screen through the static lastScrollPosition
 * and are kept per album in lastScrollPositionDic_.
 */
#include "gallery/legacy/KXAlbumsViewController.h"
#include "gallery/legacy/KXViewUtil.h"

#include "platform/ui/Layer.h"
#include "platform/ui/Transition.h"

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetGroupCell.h"
#include "gallery/legacy/KXAssetsViewController.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXLogger.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"

using platform::graphics::CGFloat;

// Returned by reference so that callers can write it. There is one value for all instances, so it
// must be set afresh for each album before its thumbnails open.
float& KXAlbumsViewController::lastScrollPosition() {
    static float position = -1.0f;
    return position;
}

std::shared_ptr<KXAlbumsViewController> KXAlbumsViewController::initWithAssetsLibrary(
    const std::shared_ptr<KXAssetsLibrary>& library) {
    auto screen = std::make_shared<KXAlbumsViewController>();
    screen->library_ = library;
    screen->setPickerConfig(library ? library->pickerConfig() : nullptr);
    screen->ViewController::setTitle(screen->localizedStringForKey("gallery_albums"));
    // The screen owns the data controller, which holds the screen only weakly as its delegate, so
    // the two do not keep each other alive.
    screen->dataController_ = KXAlbumsDataController::initWithAssetsLibrary_delegate(library, screen);
    // The map exists only for a camera gallery. Its presence is the switch that
    // assetsViewControllerDidTapBack and the row selection test before saving or restoring an
    // offset.
    if (auto config = screen->pickerConfig(); config && config->isCameraGallery()) screen->lastScrollPositionDic_.emplace();
    return screen;
}

std::shared_ptr<KXAssetsLibrary> KXAlbumsViewController::assetsLibrary() const {
    if (auto library = KXBaseViewController::assetsLibrary()) return library;
    return library_.lock();
}

// Without a navigation controller this is 0, not 1. The data controller then does not take the
// list to be alone and only marks library changes as dirty, while didChangeLazyAssetGroups accepts
// both 0 and 1.
std::size_t KXAlbumsViewController::countOfViewControllers() const {
    auto navigation = navigationController();
    return navigation ? navigation->viewControllers().size() : 0;
}

void KXAlbumsViewController::cancel() {
    if (auto config = pickerConfig()) {
        config->setCurrentState(0);
        config->setCurrentAssetURL(std::nullopt);
        config->setCurrentIndex(-1);
    }
    KXBaseViewController::cancel();
}

void KXAlbumsViewController::updateForCurrentLanuage() {
    setTitle(localizedStringForKey("gallery_albums"));
    auto right = navigationItem()->rightBarButtonItem();
    auto button = right ? std::dynamic_pointer_cast<platform::ui::Button>(right->customView()) : nullptr;
    // Only a missing item or a button with a text title is rebuilt, since only a title depends on
    // the language. A button without a title, or any other custom view, is kept.
    if (!right || (button && button->titleForState(platform::ui::kControlStateNormal))) setupRightBarButtonItemAsCancel();
    if (auto table = tableView()) table->reloadData();
}

void KXAlbumsViewController::viewDidLoad() {
    KXBaseViewController::viewDidLoad();
    setupRightBarButtonItemAsCancel();
    setupNavigationBar();
    updateForCurrentLanuage();
    SPXSkinManager::setGalleryCommonBackground(view());
    if (!tableView()) {
        auto self = std::static_pointer_cast<KXAlbumsViewController>(shared_from_this());
        auto table = std::make_shared<platform::ui::TableView>(view()->bounds());
        table->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
        table->setDataSource(self);
        table->setDelegate(self);
        table->setBackgroundColor(platform::graphics::Color::clear());
        if (auto color = SPXSkinManager::colorOfAlbumsCellSeparator()) table->setSeparatorColor(*color);
        view()->addSubview(table);
        // Only a weak reference is kept: the view owns the table as its subview, so tableView()
        // gives null once the view has let it go.
        tableView_ = table;
    }
    if (isMultipleSelection()) {
        auto config = pickerConfig();
        // The view's bounds may still include the navigation bar's 44 points here. A height of 568
        // puts the bar's top at 568 - 50 - 44 = 474, or at 518 without a navigation controller;
        // repositionMenuBar later sets it from the table.
        const float navigationHeight = navigationController() ? 44 : 0;
        const auto bounds = view()->bounds();
        // The configuration can name another class for the bar, and the result may be null, so it
        // is tested before use.
        auto bar = KXMenuBarView::make(config ? config->lastClassWithOriginalClassName("KXMenuBarView") : "KXMenuBarView",
                                       platform::graphics::Rect(0, bounds.size.height - 50 - navigationHeight, bounds.size.width, 50),
                                       std::static_pointer_cast<KXBaseViewController>(shared_from_this()));
        if (bar) {
            bar->setTapsyAreaId(std::string("ali"));
            view()->addSubview(bar);
            bottomMenuBarView_ = bar;
        }
    }
    // The indicator is needed only while there is no row to show; didChangeAssetGroups stops it
    // when the first listing arrives.
    if (dataController_->assetGroups().empty() && dataController_->lazyAssetGroups().empty()) {
        auto library = assetsLibrary();
        startAnimatedLoadingIndicator(library && library->getCountOfSelectedAssets() > 0);
    }
    auto navigation = navigationController();
    // When another screen already covers this one, the listing is put off: the dirty flag makes
    // the next viewWillAppear load it.
    if (!navigation || navigation->topViewController().get() == this) {
        dataController_->loadAssetGroups();
    } else {
        dataController_->setIsDirty(true);
    }
}

void KXAlbumsViewController::viewWillAppear(bool animated) {
    KXBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController(); navigation && navigation->isNavigationBarHidden())
        navigation->setNavigationBarHidden_animated(false, false);
    setupNavigationBar();
    SPXSkinManager::setGalleryStatusBar();
    std::weak_ptr<KXAlbumsViewController> weakSelf = std::static_pointer_cast<KXAlbumsViewController>(shared_from_this());
    // A delay of 0 still runs after this method has returned, so the bar is placed by the frame
    // the table has by then.
    platform::dispatch::DispatchQueue::main()->after(0, [weakSelf] {
        if (auto self = weakSelf.lock()) self->repositionMenuBar();
    });
    // Dirty data is listed anew after half a second, and the rows are reloaded when that listing
    // arrives. Otherwise the rows are refreshed now, and counting goes on from where
    // viewDidDisappear suspended it.
    if (dataController_->isDirty()) {
        dataController_->reloadGalleryDataAfterDelay(0.5);
    } else {
        if (auto table = tableView()) table->reloadData();
        // With no regular albums there is nothing to count; a listing still under way will start
        // the counting itself when it arrives.
        if (!dataController_->assetGroups().empty()) dataController_->loadLazyAssetGroupsAfterLoadingNumberOfAssets();
    }
    if (auto bar = bottomMenuBarView_.lock(); bar && isMultipleSelection()) {
        auto library = assetsLibrary();
        // The badge takes the current count without a bounce, as the picks may have changed while
        // another screen was showing.
        bar->setCheckedBadgeCount_tableView_animated(library ? library->getCountOfSelectedAssets() : 0, tableView().get(), false);
        if (auto drawer = bar->instantViewController()) drawer->viewWillAppear(true);
    }
    updateBarButtonItem();
}

// The flag asks only for an animated reload of the rows (the list has none); the badge bounces
// whatever the caller asked, so that an untick in the instant view shows on the bar.
void KXAlbumsViewController::refreshDataAnimated(bool) {
    if (auto table = tableView()) table->reloadData();
    if (auto bar = bottomMenuBarView_.lock()) {
        auto library = assetsLibrary();
        bar->setCheckedBadgeCount_tableView_animated(library ? library->getCountOfSelectedAssets() : 0, tableView().get(), true);
        if (auto drawer = bar->instantViewController()) drawer->viewWillAppear(true);
    }
}

void KXAlbumsViewController::repositionMenuBar() {
    auto bar = bottomMenuBarView_.lock();
    auto table = tableView();
    if (!bar || !table) return;
    // Only the top edge moves: a table starting at 0 and 430 high puts the bar at 430, with its
    // left edge, width and height unchanged.
    auto frame = bar->frame();
    frame.origin.y = table->frame().origin.y + table->frame().size.height;
    bar->setFrame(frame);
}

void KXAlbumsViewController::viewDidDisappear(bool animated) {
    KXBaseViewController::viewDidDisappear(animated);
    // Waiting counts stay in the queue; they are not cancelled, so the next viewWillAppear can let
    // them go on.
    dataController_->setAlbumQueueSuspended(true);
}

// With regular albums R0, R1, R2 and lazy albums L0, L1, the rows read R0, L0, L1, R1, R2. Row 2
// gives lazy index 1, so L1; row 3 is past the lazy albums and becomes 3 - 2 = 1, so R1. Row 5
// becomes 3, which is out of range and gives null, as does a negative row.
std::shared_ptr<KXAssetGroup> KXAlbumsViewController::assetGroupWithIndexPath(const platform::ui::IndexPath& indexPath) const {
    const auto& regular = dataController_->assetGroups();
    const auto& lazy = dataController_->lazyAssetGroups();
    std::int64_t r = indexPath.row();
    if (r < 0) return nullptr;
    // With no regular album to go first, rows map straight onto the lazy albums, without the shift
    // by one used below.
    if (regular.empty()) return static_cast<std::size_t>(r) < lazy.size() ? lazy[static_cast<std::size_t>(r)] : nullptr;
    // Signed, so that it can be compared with and subtracted from the signed row number.
    const auto L = static_cast<std::int64_t>(lazy.size());
    if (!lazy.empty() && r >= 1) {
        if (r - 1 < L) return lazy[static_cast<std::size_t>(r - 1)];
        r -= L;
    }
    return static_cast<std::size_t>(r) < regular.size() ? regular[static_cast<std::size_t>(r)] : nullptr;
}

void KXAlbumsViewController::willChangeAssetGroups() {
    if (!isViewLoaded()) return;
    // This has to be noted before the merge, because afterwards the list no longer tells whether
    // it was empty.
    if (dataController_->assetGroups().empty()) isInitialDataLoad_ = true;
}

void KXAlbumsViewController::didChangeAssetGroups() {
    if (!isViewLoaded()) return;
    auto table = tableView();
    // The first albums fade in over the empty list.
    if (isInitialDataLoad_ && table) KXUtility::addReloadFadeToLayer(*table->layer(), 0.4, platform::ui::kTransitionFromBottom, true);
    // Cleared whether or not there was a table, so later listings replace the rows without a fade,
    // and scrolling may again remove a running one.
    isInitialDataLoad_ = false;
    stopAnimatedLoadingIndicator();
    if (table) table->reloadData();
}

void KXAlbumsViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    // A scroll stops a running reload fade at once.
    if (!isInitialDataLoad_ && &scrollView == tableView().get()) scrollView.layer()->removeAnimationForKey(KXUtility::kReloadTransitionKey);
}

void KXAlbumsViewController::willChangeLazyAssetGroups() {
    if (!isViewLoaded()) return;
    // Asks this class's own row count before the merge, so it is the total of the old lists: 3
    // regular and 2 lazy albums give 5.
    if (auto table = tableView()) numberOfAlbumRowsBefore_ = tableView_numberOfRowsInSection(*table, 0);
    KXLogger::log(KXLogger::kDebug, "sNumberOfRowsBefore = " + std::to_string(numberOfAlbumRowsBefore_));
}

void KXAlbumsViewController::didChangeLazyAssetGroups() {
    if (!isViewLoaded()) return;
    // Under another screen the rows are not reloaded, though the data controller already holds the
    // new lists; viewWillAppear brings the table up to date on return.
    if (countOfViewControllers() <= 1) {
        dataController_->loadCameraRollLastAssetsAndCallback();
        if (auto table = tableView()) table->reloadData();
        // Resumes the queue in case it is suspended, so that the camera roll callback queued above
        // can get its turn.
        dataController_->setAlbumQueueSuspended_afterDelay(false, 0.5);
        stopAnimatedLoadingIndicator();
    } else {
        KXLogger::log(KXLogger::kDebug, "KXAlbumsViewController kxAssetsLibraryDidLoadLazyAssetGroups reloadData canceled");
    }
}

// Files the shared offset under the album being left. If album A was left at 320, opening A again
// restores 320, while an album never left this way opens with -1.0.
void KXAlbumsViewController::assetsViewControllerDidTapBack(KXAssetsViewController& controller) {
    if (!lastScrollPositionDic_ || !controller.group()) return;
    (*lastScrollPositionDic_)[controller.group()->persistentID()] = lastScrollPosition();
}

std::int64_t KXAlbumsViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    // Must agree with assetGroupWithIndexPath, which finds an album for exactly this many rows.
    return static_cast<std::int64_t>(dataController_->assetGroups().size() + dataController_->lazyAssetGroups().size());
}

std::shared_ptr<platform::ui::TableViewCell> KXAlbumsViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KXAssetGroupCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = std::make_shared<KXAssetGroupCell>(bundleName(), kCellIdentifier);
    if (auto group = assetGroupWithIndexPath(indexPath)) cell->setAssetGroup_library(group, assetsLibrary());
    // Done after the album is set, so that with single selection the hiding has the last word on
    // the badge, also in a reused cell.
    if (!isMultipleSelection()) cell->checkedPhotosImageView()->setHidden(true);
    return cell;
}

std::optional<CGFloat> KXAlbumsViewController::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const platform::ui::IndexPath&) {
    return KXAssetGroupCell::heightOfCell();
}

void KXAlbumsViewController::tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                                               const platform::ui::IndexPath& indexPath) {
    auto navigation = navigationController();
    // A tap during a transition, or when this screen is no longer on top, is dropped; otherwise
    // two quick taps could push two thumbnail screens.
    if (!navigation || navigation->topViewController().get() != this || navigation->isInTransition()) return;
    auto group = assetGroupWithIndexPath(indexPath);
    if (!group || !group->isValid()) return;
    didClickWithAreaId_action(tapsyAreaId(), std::string(group->alAssetsGroupType() == platform::photos::kAssetsGroupSavedPhotos
                                                             ? "cameraroll"
                                                             : "others"));
    auto assets = KXAssetsViewController::initWithAssetGroup_assetsLibrary(group, assetsLibrary());
    assets->setDelegate(std::static_pointer_cast<KXAlbumsViewController>(shared_from_this()));
    if (auto config = pickerConfig(); config && config->isCameraGallery() && lastScrollPositionDic_) {
        // Reset first, or an album without a saved offset would inherit the one left by the album
        // opened before it. Both writes come before the push, so the new screen finds its value
        // ready.
        lastScrollPosition() = -1.0f;
        if (auto it = lastScrollPositionDic_->find(group->persistentID()); it != lastScrollPositionDic_->end())
            lastScrollPosition() = it->second;
    }
    navigation->pushViewController_animated(assets, true);
    tableView.deselectRowAtIndexPath_animated(indexPath, true);
}

void KXAlbumsViewController::updateBarButtonItem() {
    for (const auto& item : {navigationItem()->leftBarButtonItem(), navigationItem()->rightBarButtonItem()}) {
        auto custom = item ? item->customView() : nullptr;
        if (!custom) continue;
        // The frame is a copy, so it has to be set back. Only the height changes, and items
        // without a custom view are passed over.
        auto frame = custom->frame();
        frame.size.height = 30;
        custom->setFrame(frame);
    }
}

void KXAlbumsViewController::willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to,
                                                                               double duration) {
    KXBaseViewController::willAnimateRotationToInterfaceOrientation_duration(to, duration);
    // Only the right item is resized on a turn. Its new height lasts until the next
    // viewWillAppear, where updateBarButtonItem sets both items to 30 again.
    auto item = navigationItem()->rightBarButtonItem();
    if (auto custom = item ? item->customView() : nullptr) {
        auto frame = custom->frame();
        frame.size.height = KXViewUtil::navigatinoBarButtonHeightForOrientation();
        custom->setFrame(frame);
    }
}
