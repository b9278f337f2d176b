#include "gallery/legacy/KXThumbnailsViewController.h"

#include <algorithm>

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXSlider.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/ui/NavigationController.h"

using platform::graphics::Rect;

void KXThumbnailsViewController::viewDidLoad() {
    KXBaseViewController::viewDidLoad();
    toInterfaceOrientation_ = platform::ui::InterfaceOrientation::Portrait;
    setupNavigationBar();
    if (!tableView_) {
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
    if (auto navigation = navigationController(); navigation && navigation->isNavigationBarHidden())
        navigation->setNavigationBarHidden_animated(false, false);
    if (!slider_) {
        slider_ = KXSlider::initWithScrollView(tableView_);
        view()->addSubview(slider_);
    }
    slider_->startObserving();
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
    const bool hasSections = numberOfSectionsInTableView(*tableView_).value_or(1) > 0;
    footer->setFrame(hasSections ? Rect(0, 0, bounds.size.width, kFooterHeight) : bounds);
    if (auto label = footerLabel()) label->setFrame(footer->bounds());
    tableView_->setTableFooterView(footer);
}
