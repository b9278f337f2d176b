/*
 * Shows the shop's packs as table rows under an optional header with two banners. The rows come
 * from a list copied out of the shared pack catalogue, which is read again only when a reload
 * finds the update flag set. Row count, cells and taps all go through that same list, so they
 * agree between reloads. A tap is tracked and then passed to the item callback, while banner taps
 * use the callback given along with the banners.
 */
#include "frames/SPXFrameShopTableView.h"

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXUtility.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Rect;

namespace {
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

std::shared_ptr<SPXFrameShopTableView> SPXFrameShopTableView::initWithFrame(const Rect& frame) {
    auto table = std::make_shared<SPXFrameShopTableView>(frame);
    // The table serves as its own data source and delegate, which takes a shared_ptr to the
    // finished object, so this cannot move into the constructor.
    table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(table));
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(table));
    SPXSkinManager::setCommonTableViewBackground(table);
    return table;
}

SPXFrameShopTableView::SPXFrameShopTableView(const Rect& frame) : platform::ui::TableView(frame, platform::ui::TableViewStyle::Plain) {
    setBackgroundView(nullptr);
    setSeparatorColor(platform::graphics::Color::clear());
    setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    // Fills the list at once, so rows exist before the first reload, which would not load them
    // while the flag is false.
    loadSections();
}

SPXFrameShopTableView::~SPXFrameShopTableView() {
    // The buttons are shared, so one held elsewhere can outlive the table; releasing the blocks
    // here drops what their callbacks captured.
    if (leftBannerButton_) leftBannerButton_->releaseCallbackBlock();
    if (rightBannerButton_) rightBannerButton_->releaseCallbackBlock();
    itemSelectCallbackBlock_ = nullptr;
}

void SPXFrameShopTableView::loadSections() { frameSectionList_ = SPXPostDecoList::sharedObject()->validFrameSectionListOfCategory(0); }

void SPXFrameShopTableView::reloadData() {
    // To pick up catalogue changes, call setIsTableUpdate(true) before reloadData. Otherwise the
    // rows are redrawn from the list already held.
    if (isTableUpdate_) {
        loadSections();
        isTableUpdate_ = false;
    }
    platform::ui::TableView::reloadData();
}

void SPXFrameShopTableView::setupHeaderView() {
    const float W = portraitWidth();
    // The subtracted 28 points are two outer margins of 10 and a gap of 8. At W = 320 a banner is
    // 146 wide and 121 high, the right one starts at 164 and ends at 310, and the header is 142
    // high with its separator at 141.5.
    const float bw = (W - 10 - 8 - 10) / 2;
    const float bh = bw * 121 / 146;
    auto header = std::make_shared<platform::ui::View>(Rect(0, 0, W, bh + 21));
    leftBannerButton_ = SPXFrameBannerButton::initWithFrame(Rect(10, 10, bw, bh));
    rightBannerButton_ = SPXFrameBannerButton::initWithFrame(Rect(W / 2 + 4, 10, bw, bh));
    header->addSubview(leftBannerButton_);
    header->addSubview(rightBannerButton_);
    auto separator = std::make_shared<platform::ui::View>(Rect(0, bh + 20.5f, W, 0.5f));
    separator->setTag(kSeparatorTag);
    UIViewSkin::applySkin(separator, SPXSkinModel::skinModelWithColorKey(52));
    header->addSubview(separator);
    setTableHeaderView(header);
}

void SPXFrameShopTableView::updateBanner_buttonCallback(const std::vector<std::shared_ptr<SPXCamFrameBannerImage>>& banners,
                                                        const SPXFrameBannerButton::Callback& callback) {
    // Dropping the buttons together with the header makes the next call with two banners build a
    // new header; their callbacks are released first.
    if (banners.size() < 2) {
        setTableHeaderView(nullptr);
        if (leftBannerButton_) leftBannerButton_->releaseCallbackBlock();
        if (rightBannerButton_) rightBannerButton_->releaseCallbackBlock();
        leftBannerButton_.reset();
        rightBannerButton_.reset();
        return;
    }
    // An existing header is reused, so an ordinary refresh only swaps the images and callbacks of
    // the two buttons.
    if (!tableHeaderView() || !leftBannerButton_) setupHeaderView();
    leftBannerButton_->setFrameBannerImage_callbackBlock(banners.front(), callback);
    rightBannerButton_->setFrameBannerImage_callbackBlock(banners.back(), callback);
}

SPXFrameShopTableView::SectionPtr SPXFrameShopTableView::getFrameSectionFromIndex(std::int64_t row) const {
    // Null marks a row outside the list. A tap on such a row is ignored, while the cell method
    // hands the null on to the cell factory.
    if (row < 0 || row >= static_cast<std::int64_t>(frameSectionList_.size())) return nullptr;
    return frameSectionList_[static_cast<std::size_t>(row)];
}

std::int64_t SPXFrameShopTableView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return static_cast<std::int64_t>(frameSectionList_.size());
}

std::shared_ptr<platform::ui::TableViewCell> SPXFrameShopTableView::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) {
    return SPXFrameProductCell::cellAtIndexPath_inTableView_withEventDelegate_frameSection(indexPath, table, newMarkListener_,
                                                                                         getFrameSectionFromIndex(indexPath.row()));
}

std::optional<platform::graphics::CGFloat> SPXFrameShopTableView::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                                   const platform::ui::IndexPath&) {
    return SPXFrameProductCell::heightForCell();
}

void SPXFrameShopTableView::tableView_didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    auto pack = getFrameSectionFromIndex(indexPath.row());
    if (!pack) return;
    // The tap is tracked by pack id before the callback runs, and also when no callback is set.
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_fsc", "select", std::to_string(pack->sectionId));
    if (itemSelectCallbackBlock_) itemSelectCallbackBlock_(pack);
}
