/*
 * Lays out the shop front and serves its rows from a list of sets copied out of the shared
 * catalogue. The list is read at construction and again in reloadData, but there only after
 * setIsTableUpdate(true). The header is made on demand by whichever arrives first, banners, stores
 * or a cover, and the store list and its callback are kept so that a rebuilt header can get its
 * buttons back. Views inside the header are found again by tag, and new marks are put on the store
 * buttons in a later turn of the main loop.
 */
#include "store/SPXStampShopTableView.h"

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXUtility.h"
#include "net/TQURLImage.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::Rect;

namespace {

// These tags are how later updates find views in a header built earlier: the left banner shows
// that there is a banner row, the separator marks the bottom edge, and the new mark is looked up
// on each store button.
constexpr std::int64_t kLeftBannerTag = 9767;
constexpr std::int64_t kSeparatorTag = 9983;
constexpr std::int64_t kStoreNewMarkTag = 9987;

float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
// At 320 points a banner is (320 - 28) / 2 = 146 wide, which makes it 116.8 high, and a store
// button is 300 / 5 = 60 high.
float bannerWidth() { return (portraitWidth() - 10 - 8 - 10) * 0.5f; }
float storeHeight() { return (portraitWidth() - 20) / 5; }

}  // namespace

std::shared_ptr<SPXStampShopTableView> SPXStampShopTableView::initWithFrame(const Rect& frame) {
    auto table = std::make_shared<SPXStampShopTableView>(frame);
    // The table can be its own data source and delegate only once a shared pointer owns it, so
    // this is done here and not in the constructor.
    table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(table));
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(table));
    SPXSkinManager::setCommonTableViewBackground(table);
    return table;
}

SPXStampShopTableView::SPXStampShopTableView(const Rect& frame)
    : platform::ui::TableView(frame, platform::ui::TableViewStyle::Plain) {
    setSeparatorColor(platform::graphics::Color::clear());
    setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    loadSections();
}

SPXStampShopTableView::~SPXStampShopTableView() {
    // The buttons are shared and may outlive the table, so their callbacks are released here.
    if (leftBannerButton_) leftBannerButton_->releaseCallbackBlock();
    if (rightBannerButton_) rightBannerButton_->releaseCallbackBlock();
}

void SPXStampShopTableView::loadSections() {
    stampSectionList_ = SPXPostDecoList::sharedObject()->validStampSectionListOfCategory(0);
}

void SPXStampShopTableView::reloadData() {
    // A plain reload redraws the list already held. The flag is cleared after use, so each request
    // for fresh sets costs one catalogue read.
    if (isTableUpdate_) {
        loadSections();
        isTableUpdate_ = false;
    }
    platform::ui::TableView::reloadData();
}

// ---- Header ----

void SPXStampShopTableView::setupHeaderViewContainBannerButton(bool withBanners) {
    const float W = portraitWidth();
    const float b = bannerWidth();
    auto header = std::make_shared<platform::ui::View>(Rect(0, 0, W, 0.8f * b + 21));
    // The running y is the bottom of what has been placed so far. At 320 points without a cover,
    // the banner row moves it from 0 to 10 + 116.8 + 7 = 133.8, and the store area and separator
    // start there.
    float y = 0;
    if (coverImageView_) {
        header->addSubview(coverImageView_);
        y = coverImageView_->frame().size.height;
    }
    if (withBanners) {
        leftBannerButton_ = SPXBannerButton::initWithFrame(Rect(10, y + 10, b, 0.8f * b));
        leftBannerButton_->setTag(kLeftBannerTag);
        rightBannerButton_ = SPXBannerButton::initWithFrame(Rect(10 + b + 8, y + 10, b, 0.8f * b));
        header->addSubview(leftBannerButton_);
        header->addSubview(rightBannerButton_);
        y += 10 + 0.8f * b + 7;
    }
    // The area has no height until a store list arrives;
    // updateHeaderViewWithStoreList_buttonCallback then sizes it and moves the separator below it.
    storeButtonAreaView_ = std::make_shared<platform::ui::View>(Rect(10, y, W - 20, 0));
    header->addSubview(storeButtonAreaView_);
    auto separator = std::make_shared<platform::ui::View>(Rect(0, y, W, 0.5f));
    separator->setTag(kSeparatorTag);
    UIViewSkin::applySkin(separator, SPXSkinModel::skinModelWithColorKey(52));
    header->addSubview(separator);
    header->setFrame(Rect(0, 0, W, y + 1));
    setTableHeaderView(header);
}

void SPXStampShopTableView::setCoverImageView(const std::shared_ptr<platform::ui::View>& cover) {
    if (coverImageView_) coverImageView_->removeFromSuperview();
    // The new cover must be stored before the rebuild, because the header setup reads this field
    // to place it.
    coverImageView_ = cover;
    // The header is built anew around the cover, keeping its banner row (drawn again at the next
    // banner refresh) and its store buttons.
    const bool withBanners = leftBannerButton_ != nullptr;
    setupHeaderViewContainBannerButton(withBanners);
    if (storeList_) updateHeaderViewWithStoreList_buttonCallback(storeList_, storeCallback_);
}

void SPXStampShopTableView::updateBanner_buttonCallback(const std::vector<std::shared_ptr<SPXCamStampBannerImage>>& banners,
                                                        const SPXBannerButton::Callback& callback) {
    // With fewer than two images an existing header stays as it is, old banners included. Only a
    // table that has no header yet gets one, without a banner row.
    if (banners.size() < 2) {
        if (!tableHeaderView()) {
            leftBannerButton_.reset();
            rightBannerButton_.reset();
            setupHeaderViewContainBannerButton(false);
        }
        return;
    }
    // A missing left button means the header was built without banners. The rebuild creates an
    // empty store area, so the kept store list has to be applied again.
    if (!tableHeaderView() || !leftBannerButton_) {
        setupHeaderViewContainBannerButton(true);
        if (storeList_) updateHeaderViewWithStoreList_buttonCallback(storeList_, storeCallback_);
    }
    if (leftBannerButton_) leftBannerButton_->setStampBannerImage_callbackBlock(banners.front(), callback);
    if (rightBannerButton_) rightBannerButton_->setStampBannerImage_callbackBlock(banners.back(), callback);
}

void SPXStampShopTableView::updateHeaderViewWithStoreList_buttonCallback(const std::shared_ptr<SPXCamStoreList>& list,
                                                                         const SPXStoreButton::Callback& callback) {
    // A null list returns before anything is stored, so the earlier list and its buttons survive.
    if (!list) return;
    storeList_ = list;
    storeCallback_ = callback;
    if (!tableHeaderView()) {
        // An empty list is remembered but does not create a header of its own.
        if (list->storeList.empty()) return;
        setupHeaderViewContainBannerButton(false);
    }
    // The loop runs over a copy because removing a view changes the area's own list of subviews.
    for (const auto& sub : std::vector<std::shared_ptr<platform::ui::View>>(storeButtonAreaView_->subviews()))
        sub->removeFromSuperview();
    const float W = portraitWidth();
    const float h = storeHeight();
    std::weak_ptr<SPXStampShopTableView> weakSelf = std::static_pointer_cast<SPXStampShopTableView>(shared_from_this());
    for (std::size_t i = 0; i < list->storeList.size(); ++i) {
        auto button = std::make_shared<SPXStoreButton>(Rect(0, i * (h + 7), W - 20, h));
        button->setCallbackBlock(callback);
        button->setStore(list->storeList[i]);
        // The button holds this action, so the action may hold the button only weakly; otherwise
        // the button would keep itself alive.
        std::weak_ptr<SPXStoreButton> weakButton = button;
        button->addTarget_action_forControlEvents(
            weakSelf, "tapStoreButton:",
            [weakSelf, weakButton](platform::ui::Control&, platform::ui::Event*) {
                auto table = weakSelf.lock();
                auto tapped = weakButton.lock();
                if (table && tapped) table->tapStoreButton(*tapped);
            },
            platform::ui::kControlEventTouchUpInside);
        button->setURLImage_placeholderImage(
            TQURLImage::imageWithURL_scope(list->storeList[i]->bannerURL(), std::string("TQURLImage/Stamp")),
            SPXSkinManager::getBannerBackgroundImage());
        storeButtonAreaView_->addSubview(button);
    }
    auto header = tableHeaderView();
    const float above = header->viewWithTag(kLeftBannerTag) ? 0.8f * bannerWidth() + 7 : 0;
    // Every button brings its 7-point gap, the last one too: three stores at 320 points give 3 *
    // (60 + 7) = 201, and the separator comes after that gap.
    storeButtonAreaView_->setFrame(Rect(10, above + 10, W - 20, list->storeList.size() * (h + 7)));
    const Rect area = storeButtonAreaView_->frame();
    if (auto separator = header->viewWithTag(kSeparatorTag)) {
        Rect line = separator->frame();
        line.origin.y = area.origin.y + area.size.height;
        separator->setFrame(line);
        Rect frame = header->frame();
        frame.size.height = line.origin.y + 0.5f;
        header->setFrame(frame);
    }
    // The header is assigned again because a table takes the height of its header view when it is
    // set, not when its frame changes later.
    setTableHeaderView(header);
}

bool SPXStampShopTableView::isRequireNewMarkForStore(const SPXCamStore& store) {
    platform::foundation::DateComponents days;
    days.day = 14;
    return SPXCamStoreList::hasUpdatedWithSectionSummary_calendar_dateComponents(
        store.sectionSummaries, platform::foundation::Calendar("gregorian"), days);
}

// The answer is worked out at once for the caller, while the marks themselves change later on the
// main loop. Without a store area there is nothing to mark and the result is false.
bool SPXStampShopTableView::updateStoreNewmark() {
    bool any = false;
    if (!storeButtonAreaView_) return false;
    for (const auto& sub : storeButtonAreaView_->subviews()) {
        auto button = std::dynamic_pointer_cast<SPXStoreButton>(sub);
        if (!button || !button->store()) continue;
        const bool mark = isRequireNewMarkForStore(*button->store());
        any = any || mark;
        std::weak_ptr<SPXStoreButton> weakButton = button;
        platform::dispatch::RunLoop::main().post([weakButton, mark] {
            auto target = weakButton.lock();
            if (!target) return;
            // The existing mark is looked up when the posted step runs, so two updates queued
            // close together do not add two marks.
            auto existing = target->viewWithTag(kStoreNewMarkTag);
            if (mark && !existing) {
                auto image = std::make_shared<platform::ui::ImageView>(SPXSkinManager::classicImageWithName("stamp_banner_new.png"));
                image->setTag(kStoreNewMarkTag);
                // The negative origin lets the mark stick out 9 points to the left of the button
                // and 6 above it.
                image->setFrame(Rect(-9, -6, 26, 26));
                target->addSubview(image);
            } else if (!mark && existing) {
                existing->removeFromSuperview();
            }
        });
    }
    return any;
}

void SPXStampShopTableView::tapStoreButton(SPXStoreButton& button) {
    if (button.callbackBlock()) button.callbackBlock()(button.store());
}

SPXStampShopTableView::SectionPtr SPXStampShopTableView::getStampSectionFromIndex(std::int64_t row) const {
    // Rows outside the list give null, which is passed on to the cell or the select callback; with
    // three sets, rows 0 to 2 are valid.
    if (row < 0 || row >= static_cast<std::int64_t>(stampSectionList_.size())) return nullptr;
    return stampSectionList_[static_cast<std::size_t>(row)];
}

// ---- Rows ----

std::int64_t SPXStampShopTableView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return static_cast<std::int64_t>(stampSectionList_.size());
}

std::shared_ptr<platform::ui::TableViewCell> SPXStampShopTableView::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) {
    return SPXStampProductCell::cellAtIndexPath_inTableView_withEventDelegate_stampSection(
        indexPath, table, newMarkListener_, getStampSectionFromIndex(indexPath.row()));
}

std::optional<platform::graphics::CGFloat> SPXStampShopTableView::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath&) {
    return SPXStampProductCell::heightForCell();
}

void SPXStampShopTableView::tableView_didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    if (itemSelectCallbackBlock_) itemSelectCallbackBlock_(getStampSectionFromIndex(indexPath.row()));
}
