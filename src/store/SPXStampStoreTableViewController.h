// SPXStampStoreTableViewController: the page of one stamp store: the store's logo as title, its
// cover picture (only when already cached), a promotion banner and one row per stamp set of the
// store. A row opens the set's detail page inside a pager that steps through the store's sets.
// Closing hands the table position back to the opener.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/SPXCamStoreList.h"
#include "net/SPXClientDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXShopController.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXStampListErrorView.h"
#include "ui/SPXStampStoreTableState.h"

// The types declared here appear below only as references or behind shared_ptr, and neither needs
// a full definition. Code that calls into one of them has to include its header itself.
class SPXCamStampCategory;
class SPXCamStampSection;
class SPXCamStore;
class SPXCategoryEmptyView;
class SPXStampDownloadViewController;
class SPXStampListErrorView;
class SPXStampShopController;
class TQURLImageButton;
namespace platform::ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class TableView;
}  // namespace platform::ui

// Declared ahead because the two types refer to each other: the delegate's callbacks take a page
// pointer, and the page stores a weak pointer to the delegate.
class SPXStampStoreTableViewController;

// Both callbacks have empty bodies, so an opener overrides just the one it needs. On closing, the
// position record arrives first, so an opener that drops the page in didFinishWithStamp already
// has it. The page pointer carries no ownership.
class SPXStampStoreTableViewControllerDelegate {
public:
    virtual ~SPXStampStoreTableViewControllerDelegate() = default;
    // The stamp is typed as the base Object, so a receiver that needs its concrete type has to
    // downcast and handle a failed cast.
    virtual void stampStoreTableViewController_didFinishWithStamp(
        SPXStampStoreTableViewController* page, const std::shared_ptr<platform::foundation::Object>& stamp) {
        (void)page, (void)stamp;
    }
    // The page's position record, sent just before didFinishWithStamp.
    virtual void stampStoreTableViewController_didFinishWithTableState(SPXStampStoreTableViewController* page,
                                                                       const SPXStampStoreTableState& state) {
        (void)page, (void)state;
    }
};

// Overlays, bottom to top: table, empty placeholder, error panel, loading overlay. Rows are the
// store's sets whose downloadable date has not passed; the empty placeholder looks at all sets.
// A detail answer with an error other than 1005 keeps a list already shown. Three quick returns
// to the foreground make one request, 2 s after the last.
// Main thread. Tests: tests/store/SPXStampStoreTableViewControllerTest.cpp
class SPXStampStoreTableViewController : public SPXBaseViewController,
                                         public platform::ui::TableViewDataSource,
                                         public platform::ui::TableViewDelegate,
                                         public SPXStampListErrorViewDelegate,
                                         public SPXShopControllerDelegate,
                                         public SPXClientDelegate,
                                         public SPXDownloadPageViewControllerDelegate,
                                         public SPXDownloadPageSource {
public:
    using SectionPtr = std::shared_ptr<SPXCamStampSection>;

    // initWithTableState:
    explicit SPXStampStoreTableViewController(const SPXStampStoreTableState& state);
    ~SPXStampStoreTableViewController() override;
    std::string className() const override { return "SPXStampStoreTableViewController"; }

    // Kept weakly: the caller must hold the delegate elsewhere. Passing a temporary shared_ptr
    // leaves nothing to call once that temporary is gone.
    void setDelegate(const std::shared_ptr<SPXStampStoreTableViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // Null when no delegate was set or when it has been released. Hold the result in a local
    // during a call, so the delegate cannot disappear halfway through.
    std::shared_ptr<SPXStampStoreTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // Replaces the pointer and nothing else: storeID_ keeps its value, no request starts and no
    // view is updated.
    void setCamStore(const std::shared_ptr<SPXCamStore>& store) { camStore_ = store; }
    const std::shared_ptr<SPXCamStore>& camStore() const { return camStore_; }
    // Leaves camStore_ as it is, so the ID and the store object are two independent inputs that
    // the caller has to keep consistent.
    void setStoreID(std::int64_t storeID) { storeID_ = storeID; }
    std::int64_t storeID() const { return storeID_; }
    // YES: a back button instead of the close button.
    void setIsShopBase(bool value) { isShopBase_ = value; }
    bool isShopBase() const { return isShopBase_; }

    void setIsLiveStampMode(bool flag) { isLiveStampMode_ = flag; }
    const SPXStampStoreTableState& tableState() const { return tableState_; }
    // A reference to the live member, not a snapshot. Changing the list shows through it and can
    // invalidate iterators, so copy it before doing anything that may replace the list.
    const std::vector<SectionPtr>& stampSectionList() const { return stampSectionList_; }
    const std::shared_ptr<SPXCamStampCategory>& camStampCategory() const { return camStampCategory_; }
    std::shared_ptr<SPXCamStore> store() const;
    const std::vector<std::int64_t>& newmarkCheckedSections() const { return newmarkCheckedSections_; }
    std::int32_t previousPageIndex() const { return previousPageIndex_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Lists ----
    SectionPtr stampSectionAtIndex(std::int64_t index) const;
    // A new list on each call, with its own numbering. If B is filtered out of A, B, C, then C is
    // row 1 here but index 2 in stampSectionList(), so the two indexes must not be mixed. As the
    // filter depends on a date, the count can shrink between two calls although no new data
    // arrived.
    std::vector<SectionPtr> validStampSectionList() const;
    // Static and dependent on its arguments alone. Both are signed, so stepping back from page 0
    // gives index -1, which can be tested as such instead of wrapping to a huge number.
    static bool isValidPageIndex_withListCount(std::int64_t index, std::int64_t count);
    void markSectionForNewMark(std::int64_t row);
    void hideCheckedSectionNewMark();

    // ---- Loading ----
    void requestStampData();
    void checkNullCategory();
    void commonErrorProcess(const platform::foundation::Error& error);
    // The list and the error are separate arguments: an empty optional means no error was
    // reported, while the list pointer can still be null, so each needs its own check.
    void client_didGetStoreOverview_error(SPXClient& client, const std::shared_ptr<SPXCamStoreList>& list,
                                          const std::optional<platform::foundation::Error>& error) override;
    void client_didGetStoreDetail_error(SPXClient& client, const std::shared_ptr<SPXCamStampCategory>& detail,
                                        const std::optional<platform::foundation::Error>& error) override;

    // ---- Actions ----
    void didSelectSection(const SectionPtr& section);
    void didSelectStampProduct_fromBanner(const std::shared_ptr<SPXCamStampSection>& section, bool fromBanner) override;
    void tapRefreshButton() override;
    void tapCloseButton();
    void tapTitleButton();
    void didEnterBackgroundNotification();
    // Each return restarts the wait. Returns at 0, 0.5 and 1 s lead to a single request at 3 s,
    // not to requests at 2, 2.5 and 3 s.
    void willEnterForegroundNotification();
    void reachabilityChanged();

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& table, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView& table,
                                                                                const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& table,
                                                                                const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;

    // ---- Pager ----
    std::shared_ptr<platform::ui::ViewController> pageViewControllerForPageIndex(std::int64_t index);
    // The pager passes the neighbouring page object, not a number, so the index has to be
    // recovered from that page before stepping by one.
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerBeforeViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerAfterViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    // The two flags differ, as in UIKit: a swipe the user lets go of can finish its animation with
    // completed false, and the old page is then still the current one.
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        SPXDownloadPageViewController* pager, bool finished,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& previousViewControllers, bool completed) override;
    // Unlike the before and after callbacks, which hand a page back to the pager, the two button
    // callbacks return nothing, so the move has to be started from here.
    void downloadPageViewController_didTapPrevButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;
    void downloadPageViewController_didTapNextButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;

    // ---- Views ----
    const std::shared_ptr<SPXStampShopController>& stampShopController() const { return stampShopController_; }
    // Returned by value, unlike the other view accessors, because this class has no table member
    // to refer to.
    std::shared_ptr<platform::ui::TableView> tableView() const;
    const std::shared_ptr<SPXStampListErrorView>& stampListErrorView() const { return stampListErrorView_; }
    const std::shared_ptr<SPXCategoryEmptyView>& categoryEmptyView() const { return categoryEmptyView_; }
    const std::shared_ptr<platform::ui::ImageView>& coverImageView() const { return coverImageView_; }
    const std::shared_ptr<platform::ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<platform::ui::View>& titleView() const { return titleView_; }
    // The cover message's font size for a text in a label of the given width: 12 when it fits
    // in 60 points, else the first of 11 .. 1 that does, else 12 (cut at the tail).
    static float coverMessageFontSize(const std::string& message, float width);

private:
    // Weak, so that an opener which owns the page and is also its delegate does not form an
    // ownership cycle that keeps both alive.
    std::weak_ptr<SPXStampStoreTableViewControllerDelegate> delegate_;
    std::shared_ptr<SPXCamStore> camStore_;
    // Starts at -1, which marks an ID that has not been set.
    std::int64_t storeID_ = -1;
    bool isShopBase_ = false;
    // A shared_ptr to this object needs an existing owner, and there is none while the constructor
    // runs. Registering the page as someone's delegate therefore has to wait until after
    // construction.
    std::shared_ptr<SPXStampStoreTableViewController> self();
    void setupBarButton();
    void setupCoverImageView();
    // A view added later covers its earlier siblings. An error panel created late would hide the
    // loading overlay, so the order has to be restored from bottom to top.
    void raiseOverlays();
    void ensureErrorView();
    void ensureEmptyView();
    void markSeen(const SPXCamStampSection& section);
    // The index names the target and forward only the direction: page 2 to 3 is forward, 2 to 1 is
    // not.
    void showPage(SPXDownloadPageViewController* pager, std::int64_t index, bool forward);

    // The page's own copy, so changes here do not reach the record passed to the constructor. The
    // opener learns of them through didFinishWithTableState.
    SPXStampStoreTableState tableState_;
    std::shared_ptr<SPXStampListErrorView> stampListErrorView_;
    std::shared_ptr<SPXCategoryEmptyView> categoryEmptyView_;
    std::shared_ptr<SPXCamStampCategory> camStampCategory_;
    std::shared_ptr<SPXStampShopController> stampShopController_;
    std::shared_ptr<platform::ui::View> titleView_;
    std::shared_ptr<TQURLImageButton> logoImageButton_;
    std::shared_ptr<platform::ui::Label> messageLabel_;
    std::shared_ptr<platform::ui::ImageView> indicatorView_;
    std::shared_ptr<platform::ui::ImageView> coverImageView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    // Copying this list copies pointers, not sets: a change to a set is visible through each list
    // that holds it.
    std::vector<SectionPtr> stampSectionList_;
    // A vector accepts the same number twice, so uniqueness depends on the code that appends.
    std::vector<std::int64_t> newmarkCheckedSections_;
    // Narrower than the 64-bit indexes of the pager methods, so storing one here converts it. The
    // initial 0 is also the first page's index and cannot mean that no page was shown yet.
    std::int32_t previousPageIndex_ = 0;
    bool isLiveStampMode_ = false;
    // Declared last and therefore destroyed first: the tokens go while the views and lists above
    // still exist.
    std::vector<platform::foundation::ObserverToken> observers_;
};
