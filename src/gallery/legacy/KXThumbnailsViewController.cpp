/*
 * Drives a table-based screen through appearance and rotation while keeping its scroll offset
 * meaningful. Loading builds the table; an appearance reloads it, fits the footer and restores the
 * offset saved at the last disappearance. A rotation passes through three callbacks in order: the
 * first corrects the offset and enlarges the table, the second reloads the rows under a fade, and
 * the third fits the table to the view again. toInterfaceOrientation_ links these steps by telling
 * which column count the table is laid out for.
 */
#include "gallery/legacy/KXThumbnailsViewController.h"

#include <algorithm>

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAssetsCell.h"
#include "gallery/legacy/KXSlider.h"
#include "gallery/legacy/KXUtility.h"
#include "gallery/legacy/KXViewUtil.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Transition.h"

using platform::graphics::Rect;

void KXThumbnailsViewController::viewDidLoad() {
    KXBaseViewController::viewDidLoad();
    toInterfaceOrientation_ = platform::ui::Application::sharedApplication().statusBarOrientation();
    setupNavigationBar();
    if (!tableView_) {
        // shared_from_this needs a shared_ptr that already owns the controller, so one must exist
        // before the view loads.
        auto self = std::dynamic_pointer_cast<KXThumbnailsViewController>(shared_from_this());
        tableView_ = std::make_shared<platform::ui::TableView>(view()->bounds());
        tableView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleHeight |
                                        platform::ui::kViewAutoresizingFlexibleWidth);
        tableView_->setDataSource(self);
        tableView_->setDelegate(self);
        tableView_->setRowHeight(1000);
        tableView_->setBackgroundColor(platform::graphics::Color::clear());
        view()->addSubview(tableView_);
    }
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
}

void KXThumbnailsViewController::viewWillAppear(bool animated) {
    KXBaseViewController::viewWillAppear(animated);
    toInterfaceOrientation_ = platform::ui::Application::sharedApplication().statusBarOrientation();
    if (auto navigation = navigationController(); navigation && navigation->isNavigationBarHidden()) {
        navigation->setNavigationBarHidden_animated(false, false);
        // The navigation controller lays the view out below the bar shown again.
    }
    updateBarButtonItem();
    if (!slider_) {
        slider_ = KXSlider::initWithScrollView(tableView_);
        view()->addSubview(slider_);
    }
    slider_->startObserving();
    // The reload and the footer come before the clamp, since getBottomOffsetY reads the table's
    // content height. With a saved offset of 900, content of 1000 and a table 400 high, the table
    // opens at 600.
    tableView_->reloadData();
    updateTableFooterViewFrame();
    lastScrollPosition_ = std::min(lastScrollPosition_, getBottomOffsetY());
    tableView_->setContentOffset_animated({0, lastScrollPosition_}, false);
}

void KXThumbnailsViewController::viewWillDisappear(bool animated) {
    KXBaseViewController::viewWillDisappear(animated);
    if (slider_) slider_->stopObserving();
    lastScrollPosition_ = tableView_->contentOffset().y;
}

float KXThumbnailsViewController::getBottomOffsetY() const {
    if (!tableView_) return 0;
    return std::max(0.0f, tableView_->contentSize().height - tableView_->frame().size.height);
}

// The bounds can still be upright when the status bar already reports landscape; 320 x 480 then
// becomes 480 x 320. Landscape bounds under an upright status bar are returned unswapped.
Rect KXThumbnailsViewController::currentBounds() {
    auto bounds = view()->bounds();
    if (KXUtility::isStatusBarOrientationLandscape() && bounds.size.width < bounds.size.height)
        std::swap(bounds.size.width, bounds.size.height);
    return bounds;
}

void KXThumbnailsViewController::setupTableFooterView() {
    if (!tableView_ || tableView_->tableFooterView()) return;
    auto footer = std::make_shared<platform::ui::View>(Rect(0, 0, view()->bounds().size.width, kFooterHeight));
    auto label = std::make_shared<platform::ui::Label>(footer->bounds());
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setBackgroundColor(platform::graphics::Color::clear());
    SPXSkinManager::setGalleryImageListTableFooterLabel(label);
    // footerLabel looks for the label as the first subview, so nothing may be added to the footer
    // before it.
    footer->addSubview(label);
    tableView_->setTableFooterView(footer);
}

std::shared_ptr<platform::ui::Label> KXThumbnailsViewController::footerLabel() const {
    auto footer = tableView_ ? tableView_->tableFooterView() : nullptr;
    if (!footer || footer->subviews().empty()) return nullptr;
    return std::dynamic_pointer_cast<platform::ui::Label>(footer->subviews().front());
}

void KXThumbnailsViewController::updateTableFooterViewFrame() {
    auto footer = tableView_ ? tableView_->tableFooterView() : nullptr;
    if (!footer) return;
    const auto bounds = currentBounds();
    // A data source that gives no section count is treated as having one section, so the footer
    // takes its short form.
    const bool hasSections = numberOfSectionsInTableView(*tableView_).value_or(1) > 0;
    footer->setFrame(hasSections ? Rect(0, 0, bounds.size.width, kFooterHeight) : bounds);
    if (auto label = footerLabel()) label->setFrame(footer->bounds());
    tableView_->setTableFooterView(footer);
}

// ---- Rotation ----

namespace {

bool isLandscape(platform::ui::InterfaceOrientation orientation) {
    return orientation == platform::ui::InterfaceOrientation::LandscapeLeft ||
           orientation == platform::ui::InterfaceOrientation::LandscapeRight;
}

}  // namespace

// Replaces the shorter side of the view's bounds by the screen height. With a screen height of
// 480, an upright 320 x 416 view gives 480 x 416 and a turned 480 x 268 view gives 480 x 480, so
// the table leaves no bare strip during the turn.
Rect KXThumbnailsViewController::coveringTableFrame() {
    auto bounds = view()->bounds();
    const float longSide = KXUtility::screenHeight();
    if (bounds.size.width > bounds.size.height) bounds.size.height = longSide;
    else bounds.size.width = longSide;
    return bounds;
}

// Counts how many rows fewer the target orientation needs above the first visible thumbnail and
// lowers the offset by that many cell heights. For thumbnail 40 of section 0, going from 4 to 6
// columns gives 40 / 4 - 40 / 6 = 10 - 6, so 4 rows; going back with thumbnail 36 gives 6 - 9, so
// the offset grows by 3 rows. No visible cells give 0, and a first cell without buttons leaves the
// offset unchanged.
float KXThumbnailsViewController::tableContentOffsetAfterRotation(platform::ui::InterfaceOrientation target) {
    if (!tableView_) return 0;
    auto cells = tableView_->visibleCells();
    if (cells.empty()) return 0;
    auto row = std::dynamic_pointer_cast<KXAssetsCell>(cells.front());
    if (!row || row->imageButtons().empty()) return tableView_->contentOffset().y;
    // The tag packs the thumbnail's place as section * kTagSection + index; division and remainder
    // take it apart.
    const std::int64_t tag = row->imageButtons().front()->tag();
    const std::int64_t S = tag / KXAssetsCell::kTagSection, I = tag % KXAssetsCell::kTagSection;
    const std::int64_t from = KXAssetsCell::imageCountPerCell(toInterfaceOrientation_);
    const std::int64_t to = KXAssetsCell::imageCountPerCell(target);
    std::int64_t rows = 0;
    for (std::int64_t s = 0; s <= S; ++s) {
        const std::int64_t m = s < S ? numberOfThumbnailsInSection(s) : I;
        rows += m / from - m / to;
    }
    return tableView_->contentOffset().y - KXAssetsCell::heightOfCell() * static_cast<float>(rows);
}

void KXThumbnailsViewController::willRotateToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to,
                                                                          double duration) {
    KXBaseViewController::willRotateToInterfaceOrientation_duration(to, duration);
    if (!tableView_) {
        toInterfaceOrientation_ = to;
        return;
    }
    // Must run before toInterfaceOrientation_ changes, because that field supplies the old column
    // count.
    const float offset = tableContentOffsetAfterRotation(to);
    toInterfaceOrientation_ = to;
    // Without this the view's own resize during the turn would stretch the covering frame;
    // didRotateFromInterfaceOrientation restores the mask.
    tableView_->setAutoresizingMask(platform::ui::kViewAutoresizingNone);
    tableView_->setFrame(coveringTableFrame());
    tableView_->setContentOffset_animated({0, offset}, false);
}

void KXThumbnailsViewController::willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to,
                                                                                   double duration) {
    KXBaseViewController::willAnimateRotationToInterfaceOrientation_duration(to, duration);
    updateTableFooterViewFrame();
    if (tableView_) {
        // Read before the reload and limited afterwards, because the bottom depends on the content
        // height of the new rows.
        const auto offset = tableView_->contentOffset();
        reloadDataWithDuration(duration);
        tableView_->setContentOffset_animated({0, std::min(offset.y, getBottomOffsetY())}, false);
    }
    updateBarButtonItem();
}

void KXThumbnailsViewController::reloadDataWithDuration(double duration) {
    if (!tableView_) return;
    tableView_->reloadData();
    // The rows of the new orientation fade in over the turn.
    if (duration > 0)
        KXUtility::addReloadFadeToLayer(*tableView_->layer(), duration, platform::ui::kTransitionFromTop, false);
}

void KXThumbnailsViewController::didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) {
    KXBaseViewController::didRotateFromInterfaceOrientation(from);
    updateTableFooterViewFrame();
    if (!tableView_) return;
    tableView_->setFrame(view()->bounds());
    tableView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleHeight | platform::ui::kViewAutoresizingFlexibleWidth);
}

void KXThumbnailsViewController::rotateViewIfNeeded() {
    toInterfaceOrientation_ = platform::ui::Application::sharedApplication().statusBarOrientation();
    if (!isLandscape(toInterfaceOrientation_) || !tableView_) return;
    // A view left upright while covered takes the turned rectangle; one that turned with the
    // window keeps its bounds.
    auto bounds = view()->bounds();
    if (bounds.size.width < bounds.size.height) {
        // The mask is off while both sizes change; otherwise setBounds would resize the table a
        // second time after it has its final frame.
        tableView_->setAutoresizingMask(platform::ui::kViewAutoresizingNone);
        std::swap(bounds.size.width, bounds.size.height);
        tableView_->setFrame(bounds);
        view()->setBounds(bounds);
        tableView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleHeight | platform::ui::kViewAutoresizingFlexibleWidth);
    }
    updateTableFooterViewFrame();
    shouldScrollToBottom_ = true;
}

void KXThumbnailsViewController::updateBarButtonItem() {
    const float height = KXViewUtil::navigatinoBarButtonHeightForOrientation();
    for (const auto& item : {navigationItem()->leftBarButtonItem(), navigationItem()->rightBarButtonItem()}) {
        auto custom = item ? item->customView() : nullptr;
        // Items without a custom view are left alone; for the others the origin and width stay as
        // they are.
        if (!custom) continue;
        auto frame = custom->frame();
        frame.size.height = height;
        custom->setFrame(frame);
    }
}
