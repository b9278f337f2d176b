/*
 * Runs the page of a single store: it loads the store's sets, lists them in the shop controller's
 * table and opens a pager on the set that is tapped. Cached detail is used first and a request
 * follows; when the store object is not known yet, the overview is fetched to find it, and its
 * answer triggers the detail request. The filtered section list is shared by rows, pages and seen
 * marks, so an index means the same in all three. Rows that showed a new mark are collected and
 * recorded as seen when the page closes or the app goes to the background.
 */
#include "store/SPXStampStoreTableViewController.h"

#include <algorithm>
#include <filesystem>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQDiskCache.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "store/SPXStampDownloadViewController.h"
#include "store/SPXStampProductCell.h"
#include "store/SPXStampShopController.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCategoryEmptyView.h"
#include "ui/SPXStampListErrorView.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::ViewController;

namespace {

constexpr const char* kStampScope = "TQURLImage/Stamp";
// The key under which the delayed foreground request is scheduled, so that this request alone can
// be cancelled.
constexpr const char* kForegroundRequest = "requestStampData";

float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
float portraitHeight() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.height; }

platform::graphics::Color rgb(std::uint32_t colour) { return UIColorSPXAdditions::colorWithRGB_WithAlpha(colour, 1.0f); }

// Measures the text wrapped at the given width, with 1000 points as the upper limit for its
// height; the cover message is fitted with it.
float messageHeight(const std::string& text, float size, float width) {
    return NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(text, UIFontSPXAdditions::normalTextFontOfSize(size),
                                                                          Size(width, 1000))
        .height;
}

}  // namespace

SPXStampStoreTableViewController::SPXStampStoreTableViewController(const SPXStampStoreTableState& state)
    : tableState_(state) {}

SPXStampStoreTableViewController::~SPXStampStoreTableViewController() {
    // Delayed work is filed under this object's address, so it is cancelled here while that
    // address still belongs to the page.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    observers_.clear();
    if (logoImageButton_) logoImageButton_->setUpdateCallback(nullptr);
    // The shop controller and its table are shared objects that may outlive the page, so their
    // links back to it are cut. The table exists by now, since viewDidLoad makes it right after
    // the controller.
    if (stampShopController_) {
        stampShopController_->setDelegate(nullptr);
        stampShopController_->setViewController(nullptr);
        stampShopController_->tableView()->setNewMarkListener(nullptr);
        stampShopController_->tableView()->setItemSelectCallback(nullptr);
    }
}

std::shared_ptr<SPXStampStoreTableViewController> SPXStampStoreTableViewController::self() {
    // This works only while a shared pointer owns the page, so it must not be called from the
    // constructor or the destructor.
    return std::static_pointer_cast<SPXStampStoreTableViewController>(shared_from_this());
}

std::shared_ptr<SPXCamStore> SPXStampStoreTableViewController::store() const {
    // The result is null when no store is set and also when the stored object is of another type.
    // Code that needs just the id or the colours therefore uses camStore() directly.
    return std::dynamic_pointer_cast<SPXCamStore>(camStore());
}

std::shared_ptr<platform::ui::TableView> SPXStampStoreTableViewController::tableView() const {
    return stampShopController_ ? std::static_pointer_cast<platform::ui::TableView>(stampShopController_->tableView()) : nullptr;
}

// ---- Life cycle ----

void SPXStampStoreTableViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto& application = platform::ui::Application::sharedApplication();
    // The status bar is hidden before the table is laid out, because the frame chosen further down
    // depends on it.
    application.setStatusBarHidden(true);
    view()->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    newmarkCheckedSections_.clear();
    setupBarButton();

    const float W = portraitWidth();
    const float H = portraitHeight();
    indicatorView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, W, H));
    indicatorView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    indicatorView_->setHidden(true);
    activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    activityIndicator_->setCenter(Point(W / 2, H / 2));
    indicatorView_->addSubview(activityIndicator_);

    // The first tableView() call below adds the table to this page's view, so the shop controller
    // is given the page when it is created.
    stampShopController_ = SPXStampShopController::initWithDelegate_andViewController(
        std::static_pointer_cast<SPXShopControllerDelegate>(self()), self());
    stampShopController_->setIsLiveStampMode(isLiveStampMode_);
    auto table = stampShopController_->tableView();
    // This replaces the table as its own data source and delegate. Rows then come from this page's
    // store and not from the shop category the table loaded for itself.
    table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(self()));
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self()));
    // With the bar hidden and a height of 568, the table runs from -0.5 for 524.5 points and ends
    // at 524; with a visible bar of 20 points it is 504 high.
    if (application.isStatusBarHidden())
        table->setFrame(Rect(0, -0.5f, W, H - 44 + 0.5f));
    else
        table->setFrame(Rect(0, 0, W, H - 44 - application.statusBarFrame().size.height));
    view()->addSubview(indicatorView_);
    // The cover goes into the table's header, so this has to come after the shop controller is
    // made.
    setupCoverImageView();
    raiseOverlays();
    indicatorView_->setHidden(false);
    activityIndicator_->startAnimating();
}

void SPXStampStoreTableViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    std::weak_ptr<SPXStampStoreTableViewController> weakSelf = self();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // Old observers are dropped first, so appearing twice without a disappearance in between does
    // not leave two sets registered.
    observers_.clear();
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                if (auto page = weakSelf.lock()) page->didEnterBackgroundNotification();
                                            }));
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                if (auto page = weakSelf.lock()) page->willEnterForegroundNotification();
                                            }));
    observers_.push_back(center.addObserver(kSPXReachabilityChangedNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                if (auto page = weakSelf.lock()) page->reachabilityChanged();
                                            }));
}

void SPXStampStoreTableViewController::viewDidAppear(bool animated) {
    SPXBaseViewController::viewDidAppear(animated);
    // The spinner is stopped before the request, because requestStampData starts it again when
    // there is nothing to show yet.
    activityIndicator_->stopAnimating();
    indicatorView_->setHidden(true);
    requestStampData();
    // This follows the request because the request may have filled the category from the cache,
    // which gives the banners something to draw from.
    stampShopController_->updatePromotionBanner(camStampCategory_);
    // The saved offset is applied once. It comes from the state given at construction or from a
    // row tap, so returning from a detail page lands on the same rows.
    if (tableState_.isMaintainPosition) {
        tableView()->setContentOffset(tableState_.tableOffset);
        tableState_.isMaintainPosition = false;
    }
}

void SPXStampStoreTableViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    SPXActivityHUD::dismiss();
    observers_.clear();
}

void SPXStampStoreTableViewController::didEnterBackgroundNotification() {
    // The marks are recorded before the save so that they are part of what is written.
    hideCheckedSectionNewMark();
    SPXSectionStateManager::sharedObject()->saveStampSectionState();
}

void SPXStampStoreTableViewController::willEnterForegroundNotification() {
    checkNullCategory();
    // The rows are drawn again so that marks recorded as seen on the way to the background can go.
    if (auto table = tableView()) table->reloadData();
    auto& loop = platform::dispatch::RunLoop::main();
    // Cancelling first means that quick switches between apps leave one pending request, which
    // runs two seconds after the last return.
    loop.cancelPreviousPerformRequests(this, kForegroundRequest);
    std::weak_ptr<SPXStampStoreTableViewController> weakSelf = self();
    loop.performAfterDelay(
        this, kForegroundRequest,
        [weakSelf] {
            if (auto page = weakSelf.lock()) page->requestStampData();
        },
        2.0);
}

void SPXStampStoreTableViewController::reachabilityChanged() {
    // Once a category is loaded, a change of network does not trigger a reload.
    if (camStampCategory_) return;
    if (SPXReachability::sharedSPXReachability()->m_connect() && stampListErrorView_) stampListErrorView_->setHidden(true);
    requestStampData();
}

// ---- Bar, title and cover ----

void SPXStampStoreTableViewController::setupBarButton() {
    auto item = navigationItem();
    std::weak_ptr<SPXStampStoreTableViewController> weakSelf = self();
    auto close = [weakSelf](platform::ui::Control&, platform::ui::Event*) {
        if (auto page = weakSelf.lock()) page->tapCloseButton();
    };
    auto title = [weakSelf](platform::ui::Control&, platform::ui::Event*) {
        if (auto page = weakSelf.lock()) page->tapTitleButton();
    };
    // This method runs at load and again once the overview has named the store, so the same page
    // can change from the plain title to the store's logo and buttons.
    const auto shown = store();
    // A page at the base of the shop gets a back button, any other page a close button; both lead
    // to tapCloseButton.
    if (isShopBase()) {
        if (shown)
            UINavigationItemSPXAdditions::addStoreLeftBackButtonWithTarget_action(*item, weakSelf, "tapCloseButton:", close);
        else
            UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(*item, weakSelf, "tapCloseButton:", close);
    } else {
        if (shown)
            UINavigationItemSPXAdditions::addStoreLeftCloseXButtonWithTarget_action(*item, weakSelf, "tapCloseButton:", close);
        else
            UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action_tag(*item, weakSelf, "tapCloseButton:", close, 77);
    }

    if (shown) {
        auto image = TQURLImage::imageWithURL_scope(shown->logoURL(), std::string("default"));
        const auto& loaded = image ? image->image() : nullptr;
        // Until the logo is there, the button spans the full width at 32 points. A loaded logo
        // sets its own size but is no higher than the bar: one of 60 points in a 44-point bar
        // gives 44.
        Rect frame(0, 0, portraitWidth(), 32);
        if (loaded) {
            const float barHeight = navigationController() ? navigationController()->navigationBar()->frame().size.height : 44;
            frame = Rect(0, 0, loaded->size().width, std::min<float>(loaded->size().height, barHeight));
        }
        logoImageButton_ = std::make_shared<TQURLImageButton>(frame);
        logoImageButton_->setAdjustsImageWhenHighlighted(false);
        logoImageButton_->setContentMode(platform::ui::ContentMode::Center);
        logoImageButton_->imageView()->setContentMode(platform::ui::ContentMode::Center);
        logoImageButton_->addTarget_action_forControlEvents(weakSelf, "tapTitleButton", title,
                                                            platform::ui::kControlEventTouchUpInside);
        // A logo that arrives later becomes a plain button of its own size.
        logoImageButton_->setUpdateCallback([weakSelf, title](TQURLImageButton&, const TQURLImageButton::ImagePtr& loadedImage) {
            // The page owns the logo button and the button owns this callback, so the page is held
            // weakly and may be gone when an image arrives.
            auto page = weakSelf.lock();
            if (!page || !loadedImage) return true;
            auto plain = std::make_shared<platform::ui::Button>(Rect(0, 0, loadedImage->size().width, loadedImage->size().height));
            plain->setAdjustsImageWhenHighlighted(false);
            plain->setImage_forState(loadedImage, platform::ui::kControlStateNormal);
            plain->addTarget_action_forControlEvents(weakSelf, "tapTitleButton", title, platform::ui::kControlEventTouchUpInside);
            page->titleView_ = plain;
            page->navigationItem()->setTitleView(plain);
            return true;
        });
        logoImageButton_->setURLImage(image);
        titleView_ = logoImageButton_;
        item->setTitleView(logoImageButton_);
        return;
    }

    // Without a store the title is a fixed text on the common bar style; it is drawn as a label
    // inside a button so that it can be tapped to scroll up.
    if (auto navigation = navigationController()) SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    auto button = std::make_shared<platform::ui::Button>(Rect(0, 0, 120, 32));
    auto label = std::make_shared<platform::ui::Label>(Rect(0, 0, 120, 32));
    label->setText(SPXLocalizedString("Home Shop"));
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    SPXSkinManager::setCommonNavigationTitleLabel(label);
    button->addSubview(label);
    button->addTarget_action_forControlEvents(weakSelf, "tapTitleButton", title, platform::ui::kControlEventTouchUpInside);
    titleView_ = button;
    item->setTitleView(button);
}

float SPXStampStoreTableViewController::coverMessageFontSize(const std::string& message, float width) {
    // Size 12 may fill exactly 60 points, while smaller sizes must stay below 60. If the text
    // measures 72 at size 12, 60 at 11 and 55 at 10, the answer is 10. When no size fits, the
    // result is 12 again and the caller has to cut the text.
    if (messageHeight(message, 12, width) <= 60) return 12;
    for (int size = 11; size >= 1; --size)
        if (messageHeight(message, static_cast<float>(size), width) < 60) return static_cast<float>(size);
    return 12;
}

void SPXStampStoreTableViewController::setupCoverImageView() {
    const auto shown = store();
    // The cover is set up once, from viewDidLoad, so a store found later through the overview does
    // not bring one.
    if (!shown) return;
    const auto url = shown->coverImageURL();
    auto cache = TQDiskCache::sharedDiskCache();
    const auto path = cache->pathForRemoteURL_scope(url, std::string(kStampScope));
    std::error_code error;
    // Only a cover already in the cache is shown: the page never downloads it.
    if (!path || !std::filesystem::exists(*path, error)) return;
    auto picture = cache->imageForRemoteURL_scope(url, std::string(kStampScope));
    if (!picture) return;
    const float W = portraitWidth();
    // Positions are given for a width of 320 and scaled from there. At 320 the label starts at 133
    // and is 175 wide, which leaves 12 points on the right; at 375 the cover is about 175.8 high.
    const float s = W / 320;
    coverImageView_ = std::make_shared<platform::ui::ImageView>(picture);
    coverImageView_->setFrame(Rect(0, 0, W, 150 * s));

    messageLabel_ = std::make_shared<platform::ui::Label>(Rect(133 * s, 69 * s, W - 145 * s, 70 * s));
    messageLabel_->setBackgroundColor(platform::graphics::Color::clear());
    messageLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(0xFFFFFF));
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(platform::ui::LineBreakMode::WordWrapping);
    const std::string message = shown->coverMessage.value_or("");
    messageLabel_->setText(message);
    const float size = coverMessageFontSize(message, W - 145 * s);
    messageLabel_->setFont(UIFontSPXAdditions::normalTextFontOfSize(size));
    // Size 12 is returned both when the text fits and when no size does, so the height is measured
    // again to tell the two apart; only the second case gets an ellipsis.
    if (size == 12 && messageHeight(message, 12, W - 145 * s) > 60)
        messageLabel_->setLineBreakMode(platform::ui::LineBreakMode::TruncatingTail);
    // Text, font and break mode have to be set before this, since the label's final size is
    // computed from them.
    messageLabel_->sizeToFit();
    coverImageView_->addSubview(messageLabel_);
    stampShopController_->tableView()->setCoverImageView(coverImageView_);
}

// ---- Overlays ----

void SPXStampStoreTableViewController::raiseOverlays() {
    auto root = view();
    // Each call puts its view on top of the ones before, so the final order from the top is
    // loading cover, error, empty notice, table. It has to run again after an overlay is added,
    // because a new subview starts at the front.
    if (auto table = tableView()) root->bringSubviewToFront(table);
    if (categoryEmptyView_) root->bringSubviewToFront(categoryEmptyView_);
    if (stampListErrorView_) root->bringSubviewToFront(stampListErrorView_);
    if (indicatorView_) root->bringSubviewToFront(indicatorView_);
}

void SPXStampStoreTableViewController::ensureErrorView() {
    // The view is made when first needed and starts hidden, so the caller decides when to show it.
    // ensureEmptyView works in the same way.
    if (stampListErrorView_) return;
    const auto bounds = view()->bounds();
    stampListErrorView_ = SPXStampListErrorView::initWithFrame_delegate(
        Rect(0, 0, bounds.size.width, bounds.size.height), std::static_pointer_cast<SPXStampListErrorViewDelegate>(self()));
    stampListErrorView_->setHidden(true);
    view()->addSubview(stampListErrorView_);
    raiseOverlays();
}

void SPXStampStoreTableViewController::ensureEmptyView() {
    if (categoryEmptyView_) return;
    const auto bounds = view()->bounds();
    categoryEmptyView_ = SPXCategoryEmptyView::create(Rect(0, 0, bounds.size.width, bounds.size.height));
    categoryEmptyView_->setHidden(true);
    view()->addSubview(categoryEmptyView_);
    raiseOverlays();
}

// ---- Lists ----

SPXStampStoreTableViewController::SectionPtr SPXStampStoreTableViewController::stampSectionAtIndex(std::int64_t index) const {
    // A negative index is refused before the cast to unsigned. Callers rely on null for rows and
    // pages that do not exist.
    if (index < 0 || static_cast<std::uint64_t>(index) >= stampSectionList_.size()) return nullptr;
    return stampSectionList_[static_cast<std::size_t>(index)];
}

std::vector<SPXStampStoreTableViewController::SectionPtr> SPXStampStoreTableViewController::validStampSectionList() const {
    std::vector<SectionPtr> valid;
    if (!camStampCategory_) return valid;
    // Null and expired sets are left out here, so row and page numbers count only the sets that
    // can be opened, not positions in the category.
    for (const auto& section : camStampCategory_->sectionList)
        if (section && !section->isDownloadableDateExpired()) valid.push_back(section);
    return valid;
}

bool SPXStampStoreTableViewController::isValidPageIndex_withListCount(std::int64_t index, std::int64_t count) {
    return index >= 0 && index < count;
}

void SPXStampStoreTableViewController::markSectionForNewMark(std::int64_t row) {
    // A cell may report its row each time it is set up, so a row already noted is not added again.
    if (std::find(newmarkCheckedSections_.begin(), newmarkCheckedSections_.end(), row) == newmarkCheckedSections_.end())
        newmarkCheckedSections_.push_back(row);
}

void SPXStampStoreTableViewController::markSeen(const SPXCamStampSection& section) {
    // The section's own new-mark date is stored, not the current time, so a set that later gets a
    // different date can count as new again.
    SPXSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId)->sectionNewMarkDate = section.newmarkDate;
}

void SPXStampStoreTableViewController::hideCheckedSectionNewMark() {
    // Rows are turned into sections only now, and a row with no section is skipped. The list is
    // then emptied so that the next call starts afresh.
    for (const auto row : newmarkCheckedSections_)
        if (auto section = stampSectionAtIndex(row)) markSeen(*section);
    newmarkCheckedSections_.clear();
}

// ---- Loading ----

void SPXStampStoreTableViewController::requestStampData() {
    // The cache is read only while nothing is loaded, so an older cached copy cannot replace
    // detail that came from the server.
    if (!camStampCategory_) {
        if (auto cached = SPXPostDecoList::loadStoreDetailCache(camStore() ? camStore()->storeId() : storeID())) {
            camStampCategory_ = cached;
            stampSectionList_ = validStampSectionList();
        }
    }
    // The loading cover appears only when there are no contents yet; with a category in place the
    // refresh runs behind the visible rows.
    if (!camStampCategory_) {
        if (stampListErrorView_) stampListErrorView_->setHidden(true);
        raiseOverlays();
        indicatorView_->setHidden(false);
        activityIndicator_->startAnimating();
    }
    auto requester = std::static_pointer_cast<platform::foundation::Object>(self());
    // A known store is asked for its detail directly. Otherwise the overview comes first, and
    // client_didGetStoreOverview_error sends the detail request.
    if (const auto shown = camStore())
        SPXClient::sharedClient()->getStoreDetailWithDelegate_storeId(requester, shown->storeId());
    else
        SPXClient::sharedClient()->getStoreOverviewWithDelegate(requester);
    checkNullCategory();
}

void SPXStampStoreTableViewController::checkNullCategory() {
    // The notice is hidden first and shown again only if every condition below holds, so it goes
    // away as soon as sets arrive.
    if (categoryEmptyView_) categoryEmptyView_->setHidden(true);
    // A missing category means the answer is not known yet, which is not the same as empty. The
    // test looks at the category's full list, not at the filtered rows.
    if (!camStampCategory_ || !camStampCategory_->sectionList.empty()) return;
    // A visible error takes precedence over the empty notice.
    if (stampListErrorView_ && !stampListErrorView_->isHidden()) return;
    ensureEmptyView();
    categoryEmptyView_->updateViewForCategoryEmptyType(SPXCategoryEmptyTypeStampShop);
    categoryEmptyView_->setHidden(false);
}

void SPXStampStoreTableViewController::commonErrorProcess(const platform::foundation::Error& error) {
    SPXActivityHUD::dismiss();
    // Kind 1 stands unless a case below applies. Network errors are tested first and give 0; a
    // server code of 1001 gives 2, 1005 gives 3, and 1002 stays at 1.
    std::int32_t kind = 1;
    if (NSErrorSPXAdditions::isNetworkError(error)) {
        kind = 0;
    } else if (error.domain == SPXServerAPIDomain) {
        if (error.code == 1000 || error.code == 1001 || error.code == 1003)
            kind = 2;
        else if (error.code == 1005)
            kind = 3;
    }
    ensureErrorView();
    stampListErrorView_->updateViewWithErrorType(kind);
    stampListErrorView_->setHidden(false);
    raiseOverlays();
}

void SPXStampStoreTableViewController::client_didGetStoreOverview_error(SPXClient&, const std::shared_ptr<SPXCamStoreList>& list,
                                                                        const std::optional<platform::foundation::Error>& error) {
    // Without a delegate the answer is dropped, and no detail request follows.
    if (!delegate()) return;
    if (error) {
        // The spinner stops here only on failure; after a good overview it keeps running, because
        // the detail is still to come.
        activityIndicator_->stopAnimating();
        indicatorView_->setHidden(true);
        commonErrorProcess(*error);
        return;
    }
    if (list)
        for (const auto& candidate : list->storeList)
            if (candidate && candidate->storeId() == storeID()) {
                setCamStore(candidate);
                break;
            }
    // The store may just have been set, and the bar's buttons and title depend on it.
    setupBarButton();
    const auto shown = camStore();
    if (shown) {
        if (auto navigation = std::dynamic_pointer_cast<SPXBaseNavigationController>(navigationController()))
            navigation->setNavigationBarColor_endColor(rgb(shown->startBGColor()), rgb(shown->endBGColor()));
    }
    // A store missing from the list is asked for as store 0.
    SPXClient::sharedClient()->getStoreDetailWithDelegate_storeId(std::static_pointer_cast<platform::foundation::Object>(self()),
                                                                  shown ? shown->storeId() : 0);
}

void SPXStampStoreTableViewController::client_didGetStoreDetail_error(SPXClient&, const std::shared_ptr<SPXCamStampCategory>& detail,
                                                                      const std::optional<platform::foundation::Error>& error) {
    if (!delegate()) return;
    // The detail is the last step of loading, so the spinner ends here whatever the result.
    activityIndicator_->stopAnimating();
    indicatorView_->setHidden(true);
    if (error) {
        // Code 1005 is shown even over existing rows. Other errors appear only when there are no
        // rows, so a failed refresh leaves the list in view.
        if (error->code == 1005 || stampSectionList_.empty()) commonErrorProcess(*error);
        return;
    }
    if (detail) {
        if (stampListErrorView_) stampListErrorView_->setHidden(true);
        camStampCategory_ = detail;
        // The filtered list has to follow the new category before the table reloads, since the row
        // count and the cells are read from it.
        stampSectionList_ = validStampSectionList();
        stampShopController_->updatePromotionBanner(camStampCategory_);
        checkNullCategory();
    }
    tableView()->reloadData();
}

// ---- Actions ----

void SPXStampStoreTableViewController::tapRefreshButton() {
    if (SPXPostDecoList::loadStoreDetailCache(camStore() ? camStore()->storeId() : storeID())) {
        stampListErrorView_->setHidden(true);
        tableView()->reloadData();
        return;
    }
    requestStampData();
}

void SPXStampStoreTableViewController::tapCloseButton() {
    SPXActivityHUD::dismiss();
    // The states are saved before this close's seen marks are recorded: those reach the state
    // file with the next save.
    SPXSectionStateManager::sharedObject()->saveStampSectionState();
    hideCheckedSectionNewMark();
    // Seen marks have been recorded by this point, so they are kept even when no delegate is left
    // to hear about the close.
    auto target = delegate();
    if (!target) return;
    SPXStampStoreTableState state;
    state.isMaintainPosition = true;
    state.tableOffset = tableView() ? tableView()->contentOffset() : Point(0, 0);
    state.selectedTabIndex = 0;
    state.scrollOffset = Point(0, 0);
    // The table state is sent before the finish call, so the delegate has the scroll position by
    // the time it is told that the page is done.
    target->stampStoreTableViewController_didFinishWithTableState(this, state);
    target->stampStoreTableViewController_didFinishWithStamp(this, nullptr);
}

void SPXStampStoreTableViewController::tapTitleButton() {
    if (auto table = tableView()) table->setContentOffset_animated(Point(0, 0), true);
}

void SPXStampStoreTableViewController::didSelectStampProduct_fromBanner(const std::shared_ptr<SPXCamStampSection>& section, bool) {
    // Banner taps and row taps end in the same method; the flag that tells them apart is not used
    // here.
    didSelectSection(section);
}

void SPXStampStoreTableViewController::didSelectSection(const SectionPtr& section) {
    if (!section) return;
    // The search compares pointers, not ids. A section that is not in the current list gives an
    // index equal to the count, which the range check below turns away.
    const auto found = std::find(stampSectionList_.begin(), stampSectionList_.end(), section);
    const std::int64_t index = found - stampSectionList_.begin();
    const auto count = static_cast<std::int64_t>(stampSectionList_.size());
    if (!isValidPageIndex_withListCount(index, count)) return;
    // This is the starting point for telling later whether a swipe went back or forward.
    previousPageIndex_ = static_cast<std::int32_t>(index);
    auto page = pageViewControllerForPageIndex(index);
    if (!page) return;
    auto pager = std::make_shared<SPXDownloadPageViewController>(SPXDownloadPageViewController::Kind::Stamp);
    pager->setPageDelegate(std::static_pointer_cast<SPXDownloadPageViewControllerDelegate>(self()));
    pager->setPageSource(std::static_pointer_cast<SPXDownloadPageSource>(self()));
    pager->setComesFromStampStore(true);
    // Opening a set counts as seeing it, so its mark is recorded at once and does not wait for the
    // page to close.
    markSeen(*section);
    pager->setViewControllers_direction_animated_completion({page}, SPXDownloadPageViewController::Direction::Forward,
                                                            false, nullptr);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(pager);
    if (const auto shown = camStore())
        navigation->setNavigationBarColor_endColor(rgb(shown->startBGColor()), rgb(shown->endBGColor()));
    // The previous and next buttons are updated after the pager is on screen. The completion holds
    // it weakly, so a pager already gone is ignored.
    std::weak_ptr<SPXDownloadPageViewController> weakPager = pager;
    presentViewController_animated_completion(navigation, true, [weakPager, index, count] {
        if (auto shown = weakPager.lock()) shown->updateButtonForIndex_listCount(index, count);
    });
    SPXClient::sharedClient()->sendSectionDetailEvent_logType(section->sectionId, 0);
}

// ---- Table ----

std::int64_t SPXStampStoreTableViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return static_cast<std::int64_t>(stampSectionList_.size());
}

std::shared_ptr<platform::ui::TableViewCell> SPXStampStoreTableViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) {
    std::weak_ptr<SPXStampStoreTableViewController> weakSelf = self();
    return SPXStampProductCell::cellAtIndexPath_inTableView_withEventDelegate_stampSection(
        indexPath, table,
        [weakSelf](std::int64_t row) {
            // The cell reports a row whose new mark is shown; the page only notes it here, so the
            // mark stays visible until it is recorded later.
            if (auto page = weakSelf.lock()) page->markSectionForNewMark(row);
        },
        stampSectionAtIndex(indexPath.row()));
}

std::optional<platform::graphics::CGFloat> SPXStampStoreTableViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath&) {
    return SPXStampProductCell::heightForCell();
}

void SPXStampStoreTableViewController::tableView_didSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                         const platform::ui::IndexPath& indexPath) {
    // The position is saved before the detail page opens, and viewDidAppear restores it when this
    // page comes back.
    tableState_.isMaintainPosition = true;
    tableState_.tableOffset = table.contentOffset();
    didSelectSection(stampSectionAtIndex(indexPath.row()));
}

// ---- Pager ----

std::shared_ptr<ViewController> SPXStampStoreTableViewController::pageViewControllerForPageIndex(std::int64_t index) {
    // Null for an index past either end is what stops paging there: with five sets, -1 and 5 give
    // no page.
    if (!isValidPageIndex_withListCount(index, static_cast<std::int64_t>(stampSectionList_.size()))) return nullptr;
    // The opener hears the detail page's close.
    auto opener = std::dynamic_pointer_cast<SPXStampDownloadViewControllerDelegate>(delegate());
    auto page = SPXStampDownloadViewController::stampDownloadViewControllerForPageIndex_sectionList_delegate(
        index, stampSectionList_, opener);
    if (page) page->setStampStore(store());  // the source of a store-level app mission
    return page;
}

namespace {
std::int64_t pageIndexOf(const std::shared_ptr<ViewController>& page) {
    // A page of another type gives -1, which no valid index can equal.
    auto detail = std::dynamic_pointer_cast<SPXStampDownloadViewController>(page);
    return detail ? detail->pageIndex() : -1;
}
}  // namespace

std::shared_ptr<ViewController> SPXStampStoreTableViewController::pageViewController_viewControllerBeforeViewController(
    SPXDownloadPageViewController*, const std::shared_ptr<ViewController>& page) {
    // The first page asks for -1 and an unknown page for -2; both are out of range and give null.
    return pageViewControllerForPageIndex(pageIndexOf(page) - 1);
}

std::shared_ptr<ViewController> SPXStampStoreTableViewController::pageViewController_viewControllerAfterViewController(
    SPXDownloadPageViewController*, const std::shared_ptr<ViewController>& page) {
    const auto index = pageIndexOf(page);
    // The unknown case needs its own test here, because -1 + 1 would be 0 and would wrongly bring
    // up the first page.
    return index < 0 ? nullptr : pageViewControllerForPageIndex(index + 1);
}

void SPXStampStoreTableViewController::pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
    SPXDownloadPageViewController* pager, bool, const std::vector<std::shared_ptr<ViewController>>&, bool) {
    const auto pages = pager->viewControllers();
    if (pages.empty()) return;
    const auto index = pageIndexOf(pages.front());
    // A swipe that falls back to the same page leaves the index equal to the previous one, so
    // neither direction is reported.
    if (index < previousPageIndex_) TapsyTracker::didClickWithAreaId_action(std::string("cmr_sds"), std::string("flickprev"));
    if (index > previousPageIndex_) TapsyTracker::didClickWithAreaId_action(std::string("cmr_sds"), std::string("flicknext"));
    previousPageIndex_ = static_cast<std::int32_t>(index);
    // A page reached by swiping counts as seen, just like one opened by a tap.
    if (auto section = stampSectionAtIndex(index)) markSeen(*section);
    pager->updateButtonForIndex_listCount(index, static_cast<std::int64_t>(stampSectionList_.size()));
}

void SPXStampStoreTableViewController::showPage(SPXDownloadPageViewController* pager, std::int64_t index, bool forward) {
    // The index is stored before the change, so if the pager reports the end of this animation,
    // the indexes match and a button tap is not counted as a swipe too.
    previousPageIndex_ = static_cast<std::int32_t>(index);
    auto page = pageViewControllerForPageIndex(index);
    if (!page) return;
    std::weak_ptr<SPXStampStoreTableViewController> weakSelf = self();
    // The completion is handed to the pager itself, so it must not hold the pager strongly.
    std::weak_ptr<SPXDownloadPageViewController> weakPager =
        std::static_pointer_cast<SPXDownloadPageViewController>(pager->shared_from_this());
    pager->setViewControllers_direction_animated_completion(
        {page}, forward ? SPXDownloadPageViewController::Direction::Forward : SPXDownloadPageViewController::Direction::Reverse,
        true, [weakSelf, weakPager, index](bool) {
            auto self = weakSelf.lock();
            auto shown = weakPager.lock();
            if (!self || !shown) return;
            // The set is marked as seen once the change has finished, and it is looked up again by
            // index because the list may have been replaced meanwhile.
            if (auto section = self->stampSectionAtIndex(index)) self->markSeen(*section);
            shown->updateButtonForIndex_listCount(index, static_cast<std::int64_t>(self->stampSectionList_.size()));
        });
}

void SPXStampStoreTableViewController::downloadPageViewController_didTapPrevButton(SPXDownloadPageViewController* pager,
                                                                                   const std::shared_ptr<ViewController>& page) {
    TapsyTracker::didClickWithAreaId_action(std::string("cmr_sds"), std::string("prev"));
    // From page 0 this asks for -1, for which showPage finds no page and leaves the pager where it
    // is.
    showPage(pager, pageIndexOf(page) - 1, false);
}

void SPXStampStoreTableViewController::downloadPageViewController_didTapNextButton(SPXDownloadPageViewController* pager,
                                                                                   const std::shared_ptr<ViewController>& page) {
    TapsyTracker::didClickWithAreaId_action(std::string("cmr_sds"), std::string("next"));
    // On the last of five sets this asks for index 5, which has no page, so the current one stays.
    showPage(pager, pageIndexOf(page) + 1, true);
}
