// The stamp picker's screen: tabs, tables, navigation bar, moving to a pack and the table state.
#include "decorations/SPXPostStampTableViewController.h"

#include <algorithm>
#include <cmath>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXHistoryStampTableView.h"
#include "decorations/SPXPostShopViewController.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "net/SPXClientDelegate.h"
#include "net/SPXReachability.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "store/SPXStampShopController.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXSegmentedControl.h"

using platform::graphics::Point;
using platform::ui::Button;
using platform::ui::Rect;

namespace {

// The shop front's taps and the store overview's answer, handed to the picker.
class ShopDelegate : public platform::foundation::Object, public SPXShopControllerDelegate, public SPXClientDelegate {
public:
    void client_didGetStoreOverview_error(SPXClient&, const std::shared_ptr<SPXCamStoreList>& list,
                                          const std::optional<platform::foundation::Error>& error) override {
        // An answer can arrive after the picker has gone; the weak pointer then fails to lock and
        // the answer is dropped.
        if (auto picker = picker_.lock()) picker->client_didGetStoreOverview_error(list, error);
    }
    explicit ShopDelegate(std::weak_ptr<SPXPostStampTableViewController> picker) : picker_(std::move(picker)) {}
    void didSelectStampProduct_fromBanner(const std::shared_ptr<SPXCamStampSection>& section, bool fromBanner) override {
        if (!section) return;
        // The tap is logged before the picker is looked up, so it counts even if the picker no
        // longer exists.
        TapsyTracker::didClickWithAreaId_action_documentId("cmr_ssd", fromBanner ? "promotion" : "select",
                                                           std::to_string(section->sectionId));
        if (auto picker = picker_.lock()) picker->didSelectSection(section);
    }
    void didSelectStampStore_fromButton(const std::shared_ptr<SPXCamStore>& store, const std::shared_ptr<platform::ui::Button>&) override {
        // A null store is still logged, under id 0, and still passed on to the picker.
        TapsyTracker::didClickWithAreaId_action_documentId("cmr_ssd", "store", std::to_string(store ? store->storeId() : 0));
        if (auto picker = picker_.lock()) picker->presentStampStore_forStoreID(store, -1);
    }

private:
    // Weak because the picker holds this object in shopDelegate_; a strong pointer back would form
    // a cycle and neither would be freed.
    std::weak_ptr<SPXPostStampTableViewController> picker_;
};

}  // namespace

namespace {
// Ties a tab number to its category string, its icon and the action name used in the tap log. A
// row's index in kTabs is the tab's position in the menu, which is not the same as its tab number.
struct TabInfo {
    SPXStampTabIndex tab;
    const char* category;
    const char* icon;
    const char* action;
};
// The tabs in menu order.
constexpr TabInfo kTabs[SPXPostStampTableViewController::kTabCount] = {
    {SPXStampTabIndexHistory, "HISTORY", "category_icon_history", "history"},
    {SPXStampTabIndexShop, "SHOP", "category_icon_shop", "shop"},
    {SPXStampTabIndexSponsor, "SPONSOR", "category_icon_sponsor", "sponsor"},
    {SPXStampTabIndexKirakira, "KIRAKIRA", "category_icon_heart", "kirakira"},
    {SPXStampTabIndexCharacter, "CHARACTER", "category_icon_character", "character"},
    {SPXStampTabIndexAccessory, "ACCESSORY", "category_icon_accessory", "accessory"},
    {SPXStampTabIndexMessage, "MESSAGE", "category_icon_message_only", "message"},
    {SPXStampTabIndexAlphabet, "ALPHABET", "category_icon_font", "alphabet"},
};

// The width is taken as if the device were upright, so the tab and title layout comes out the same
// however the device is held.
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

// May be called before the view loads: the value is stored here, and viewDidLoad passes it on once
// the shop controller exists.
void SPXPostStampTableViewController::setIsLiveStampMode(bool value) {
    isLiveStampMode_ = value;
    if (shopController_) shopController_->setIsLiveStampMode(value);
}

// saveTableState comes early, while the tables and the menu are still there to be read. Nothing
// here may call self(), because shared_from_this throws once the last shared pointer has gone.
SPXPostStampTableViewController::~SPXPostStampTableViewController() {
    SPXRemoteDecoPreLoader::sharedPreLoader()->emptyPool();
    saveTableState();
    loadObservers_.clear();
    appearanceObservers_.clear();
    // Detaches each list from the picker, so that a table kept alive elsewhere cannot call back
    // into a destroyed object. The shop table is not a general list, so the cast skips it; its
    // controller is detached just below.
    for (auto& [key, table] : stampTableViews_)
        if (auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(table)) list->setEventDelegate({});
    if (shopController_) {
        shopController_->setDelegate(nullptr);
        shopController_->setViewController(nullptr);
    }
    newmarkCheckedSections_.clear();
}

// Needs the picker to be owned by a shared_ptr already, so it cannot be used from a constructor or
// the destructor.
std::shared_ptr<SPXPostStampTableViewController> SPXPostStampTableViewController::self() {
    return std::static_pointer_cast<SPXPostStampTableViewController>(shared_from_this());
}

// ---- Tabs ----

SPXStampTabIndex SPXPostStampTableViewController::stampTabIndexFromCategoryString(const std::optional<std::string>& category) {
    if (!category) return SPXStampTabIndexShop;
    for (const auto& info : kTabs)
        if (*category == info.category) return info.tab;
    return SPXStampTabIndexShop;
}

// A ninth of the portrait width, but at least 49. A width of 320 would give 35.6 and so uses 49; a
// width of 768 gives about 85.3.
float SPXPostStampTableViewController::categoryTabWidth() { return std::max(portraitWidth() / 9.0f, 49.0f); }

// The furthest the menu can scroll to the right. With a width of 320, eight tabs of 49 make 392,
// which leaves 72; with a width of 768 the tabs take about 683 and fit, so the result is 0.
float SPXPostStampTableViewController::menuRightEnd() {
    return std::max(0.0f, static_cast<float>(kTabCount) * categoryTabWidth() - portraitWidth());
}

// Only the last three tabs in the menu need it scrolled to its right end; the others, and a
// missing category, start from the left.
Point SPXPostStampTableViewController::getMenuScrollOffsetFromCategoryString(const std::optional<std::string>& category) {
    if (category && (*category == "ACCESSORY" || *category == "MESSAGE" || *category == "ALPHABET"))
        return Point(menuRightEnd(), 0);
    return Point(0, 0);
}

// Tab numbers and menu positions differ: history and shop keep their number, while the tabs from
// sponsor to alphabet move down by one because the number after the shop has no tab. A number
// without a tab gives -1, which callers use to reject a saved tab.
int SPXPostStampTableViewController::menuPositionOfTab(SPXStampTabIndex tab) {
    if (tab == SPXStampTabIndexHistory || tab == SPXStampTabIndexShop) return tab;
    if (tab >= SPXStampTabIndexSponsor && tab <= SPXStampTabIndexAlphabet) return tab - 1;
    return -1;
}

// The reverse of menuPositionOfTab, read from the table. A position outside the menu, such as -1
// for no selection, gives the shop instead of reading past the array.
SPXStampTabIndex SPXPostStampTableViewController::tabOfMenuPosition(int position) {
    if (position < 0 || position >= kTabCount) return SPXStampTabIndexShop;
    return kTabs[position].tab;
}

// ---- Queries ----

std::vector<SPXPostStampTableViewController::SectionPtr> SPXPostStampTableViewController::currentSectionList() const {
    // The shop table is not a general list, so it needs its own cast. The history table is one, so
    // the first cast covers it too.
    auto table = tableView();
    if (auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(table)) return list->stampSectionList();
    if (auto shop = std::dynamic_pointer_cast<SPXStampShopTableView>(table)) return shop->stampSectionList();
    return {};
}

// Category indexes run one below tab numbers, so the shop is category 0. History has no catalogue
// category and gives null, which callers must expect.
std::shared_ptr<SPXCamStampCategory> SPXPostStampTableViewController::currentStampCategory() const {
    if (tabIndex_ == SPXStampTabIndexHistory) return nullptr;
    return SPXPostDecoList::sharedObject()->stampCategoryWithCategoryIndex(tabIndex_ - 1);
}

// Looks the pack up in the list the table shows, so that a position means what the user sees
// there. The sign is checked before the cast, since a negative position would turn into a huge
// unsigned index. For the shop, or when there is no table, the catalogue is asked instead.
SPXPostStampTableViewController::SectionPtr SPXPostStampTableViewController::getStampSection(std::int64_t position) {
    if (auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(tableView())) {
        const auto& sections = list->stampSectionList();
        if (position < 0 || static_cast<std::size_t>(position) >= sections.size()) return nullptr;
        return sections[static_cast<std::size_t>(position)];
    }
    return SPXPostDecoList::sharedObject()->stampSectionWithCategoryIndex_sectionIndex(tabIndex_ - 1,
                                                                                       static_cast<int>(position));
}

// The history table supplies its own titles. Elsewhere a missing pack or a pack without a name
// gives an empty string.
std::string SPXPostStampTableViewController::sectionTitleWithSection(std::int64_t position) {
    if (tabIndex_ == SPXStampTabIndexHistory) {
        auto history = std::dynamic_pointer_cast<SPXHistoryStampTableView>(tableView());
        return history ? history->sectionTitleWithSection(position) : std::string();
    }
    auto section = getStampSection(position);
    return section && section->name ? *section->name : std::string();
}

// Returns -1 when there is no pack at the position, the same value moveToSectionId uses for no
// pack.
std::int64_t SPXPostStampTableViewController::sectionIdWithSection(std::int64_t position) {
    auto pack = getStampSection(position);
    return pack ? pack->sectionId : -1;
}

// Returns -1 when there is no pack, so the result must be tested before it is treated as a
// download type.
std::int32_t SPXPostStampTableViewController::checkDownloadTypeOfSection(std::int64_t position) {
    auto pack = getStampSection(position);
    return pack ? static_cast<std::int32_t>(pack->downloadType) : -1;
}

bool SPXPostStampTableViewController::IsSectionDownloadComplete(std::int64_t position) {
    auto pack = getStampSection(position);
    return pack && SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId)->downloadStatus ==
                       SPXSectionDownloadStatusDownloaded;
}

// Queues the original image of each stamp in the category, skipping null packs and stamps. The
// scope string has to match the one viewDidLoad adds to the disk cache, or the images would be
// fetched without being stored.
void SPXPostStampTableViewController::preloadTabResource(const std::shared_ptr<SPXCamStampCategory>& category) {
    if (!category) return;
    auto store = SPXPostDecoList::sharedObject();
    auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();
    constexpr int kMiddleQueue = 1;
    for (const auto& pack : category->sectionList)
        if (pack)
            for (const auto& stamp : store->stampListV2WithSection(*pack))
                if (stamp) preloader->requestImage_withScope_andQueueType(stamp->originalURL(), "TQURLImage/Stamp", kMiddleQueue);
}

void SPXPostStampTableViewController::touchesBegan_withEvent(const platform::ui::TouchSet& touches,
                                                             platform::ui::Event* event) {
    (void)touches, (void)event;
    // A touch that reaches the picker itself, and not one of its controls, closes any open pack
    // menu.
    hideSectionMenus();
}

// The area below the tab menu. It is worked out from the view's current bounds, so the tables get
// it again each time they are shown and not just when they are created.
Rect SPXPostStampTableViewController::tableFrame() {
    const auto b = view()->bounds();
    return Rect(0, kTabMenuHeight, b.size.width, b.size.height - kTabMenuHeight);
}

// Returns the tab's table, creating it on first use and keeping it under the tab number as text. A
// new table is added to the view hidden, so the caller has to reveal it and record it in
// tableView_.
std::shared_ptr<platform::ui::TableView> SPXPostStampTableViewController::getTableView(SPXStampTabIndex tab) {
    const std::string key = std::to_string(tab);
    if (auto found = stampTableViews_.find(key); found != stampTableViews_.end()) return found->second;
    std::shared_ptr<platform::ui::TableView> table;
    if (tab == SPXStampTabIndexShop) {
        // The shop front: banners, store buttons and the shop category's packs.
        table = shopController_->tableView();
        table->setFrame(tableFrame());
    } else {
        // The history list is built without a category; each other list gets the category index,
        // which is the tab number less one.
        std::shared_ptr<SPXGeneralStampTableView> list =
            tab == SPXStampTabIndexHistory ? SPXHistoryStampTableView::create(tableFrame())
                                           : SPXGeneralStampTableView::create(tableFrame(), static_cast<unsigned>(tab - 1));
        list->setEventDelegate(std::static_pointer_cast<SPXStampTableViewDelegate>(self()));
        table = list;
    }
    table->setHidden(true);
    view()->addSubview(table);
    stampTableViews_[key] = table;
    return table;
}

// ---- View set-up ----

void SPXPostStampTableViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    SPXSkinManager::setCommonTableViewBackground(view());
    // Cached tables are subviews of the view they were added to, so a newly loaded view has to
    // start with an empty cache.
    newmarkCheckedSections_.clear();
    stampTableViews_.clear();
    // The shop front exists from the start, whichever tab opens: the overviews that arrive while
    // another tab shows build its header.
    shopDelegate_ = std::make_shared<ShopDelegate>(self());
    // Must come before setupDefaultTab, because opening on the shop tab takes its table from this
    // controller.
    shopController_ = SPXStampShopController::initWithDelegate_andViewController(shopDelegate_, self());
    shopController_->setIsLiveStampMode(isLiveStampMode_);
    // Originals and glyph maps fetched for a pick are kept in this scope; without it they would be
    // fetched but not stored, and the stamp could not be placed.
    TQDiskCache::sharedDiskCache()->addScope(std::string("TQURLImage/Stamp"));

    // The menu comes first because setupDefaultTab selects a segment in it.
    setupTabMenu();
    setupDefaultTab();
    setupStampSectionMenu();
    setupLoadingCover();
    setupNavigationItem();
    // Puts back the saved menu scroll. The selected tab was already restored in setupDefaultTab,
    // which leaves the scroll offset alone.
    if (tableState_ && tableState_->isMaintainPosition)
        tabMenu_->scrollMenuView()->setContentOffset(tableState_->scrollOffset);

    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // These observers stay until the picker is destroyed, unlike those added in viewWillAppear, so
    // a download that ends while another screen is on top still reaches the tables.
    loadObservers_.push_back(center.addObserver("ZipChangeDownloadStatusNotification", nullptr,
                                                [weakSelf](const platform::foundation::Notification&) {
                                                    auto picker = weakSelf.lock();
                                                    if (auto table = picker ? picker->tableView() : nullptr) table->reloadData();
                                                }));
    loadObservers_.push_back(center.addObserver("ZipDownloadCompleteNotification", nullptr,
                                                [weakSelf](const platform::foundation::Notification& note) {
                                                    if (auto picker = weakSelf.lock()) picker->downloadCompleteNotification(note);
                                                }));

    // setupDefaultTab added a table to the same view, so the cover is raised to be sure it lies
    // above it. viewDidAppear takes it away again.
    view()->bringSubviewToFront(indicatorView_);
    showLoadingCover(true);
    // Lets the first viewWillAppear and viewDidAppear run in full even if the navigation view is
    // hidden at that moment.
    isFirstLaunch_ = true;
}

void SPXPostStampTableViewController::setupTabMenu() {
    const float width = portraitWidth();
    const float tabWidth = categoryTabWidth();
    tabMenu_ = SPXSegmentedControl::create(Rect(0, 0, width, kTabMenuHeight));
    tabMenu_->setNumberOfSegments(kTabCount);
    tabMenu_->setSegmentedControlButtonFrameValid(true);
    // The content may be wider than the control, which is what makes the menu scroll: with a width
    // of 320 it is 392 wide.
    tabMenu_->scrollMenuView()->setContentSize(platform::graphics::Size(kTabCount * tabWidth, kTabMenuHeight));
    tabMenu_->scrollMenuView()->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(self()));
    SPXSkinManager::setCommonTableViewCategoryBackground(tabMenu_);
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    tabMenu_->addTarget_action_forControlEvents(
        weakSelf, "tabChanged:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto picker = weakSelf.lock()) picker->tabChanged();
        },
        platform::ui::kControlEventValueChanged);
    view()->addSubview(tabMenu_);

    auto line = std::make_shared<platform::ui::View>(Rect(0, kTabMenuHeight - 0.5f, width, 0.5f));
    line->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
    tabMenu_->addSubview(line);
    // Sent behind the tab buttons, so that the line does not draw over them.
    tabMenu_->sendSubviewToBack(line);

    for (int position = 0; position < kTabCount; ++position) {
        auto button = tabMenu_->buttonAtSegmentIndex(static_cast<std::size_t>(position));
        if (!button) continue;
        // The frames are set by hand because the tabs have a fixed width and may run past the
        // control's edge. With 49-wide tabs, the button at position 3 starts at 147.
        button->setFrame(Rect(position * tabWidth, 0.5f, tabWidth, kTabMenuHeight));
        SPXSkinManager::setCommonTableViewCategoryButton_imageName(button, std::string(kTabs[position].icon));
    }
    tabMenu_->updateNewmarkButtons();

    // The arrows that point at marked tabs scrolled out of sight.
    newmarkShowingLeftButton_ = std::make_shared<Button>(Rect(0, 0, 25, kTabMenuHeight));
    SPXSkinManager::setShopButtonNewmarkShowingLeft(newmarkShowingLeftButton_);
    newmarkShowingRightButton_ = std::make_shared<Button>(Rect(width - 25, 0, 25, kTabMenuHeight));
    SPXSkinManager::setShopButtonNewmarkShowingRight(newmarkShowingRightButton_);
    for (const auto& arrow : {newmarkShowingLeftButton_, newmarkShowingRightButton_}) {
        // Both arrows start hidden, since nothing is known about marked tabs until the marks are
        // worked out.
        arrow->setHidden(true);
        auto mark = std::make_shared<platform::ui::ImageView>(Rect(arrow == newmarkShowingLeftButton_ ? 0 : 4, 0, 12, 12));
        SPXSkinManager::setShopButtonNewmarkShowing(mark);
        arrow->addSubview(mark);
        // One action body serves both arrows. The side is captured by value, because the loop
        // variable is gone by the time a tap arrives.
        const bool left = arrow == newmarkShowingLeftButton_;
        arrow->addTarget_action_forControlEvents(
            weakSelf, left ? "handleNewmarkShowingLeftButton:" : "handleNewmarkShowingRightButton:",
            [weakSelf, left](platform::ui::Control&, platform::ui::Event*) {
                auto picker = weakSelf.lock();
                if (!picker) return;
                if (left)
                    picker->handleNewmarkShowingLeftButton();
                else
                    picker->handleNewmarkShowingRightButton();
            },
            platform::ui::kControlEventTouchUpInside);
        // Added to the control and not to its scroll view, so the arrows stay at the edges while
        // the tabs slide beneath them.
        tabMenu_->addSubview(arrow);
    }
}

void SPXPostStampTableViewController::setupDefaultTab() {
    // A saved tab is used only if it has a place in the menu; a number without one would select
    // segment -1. In all other cases the shop opens.
    if (tableState_ && tableState_->isMaintainPosition && menuPositionOfTab(tableState_->selectedTabIndex) >= 0) {
        tabIndex_ = tableState_->selectedTabIndex;
    } else {
        tabIndex_ = SPXStampTabIndexShop;
    }
    // Selected without an event, so that tabChanged does not run during set-up and log a tap
    // nobody made. The table stays hidden until viewDidAppear reveals it.
    tabMenu_->setSelectedSegmentIndexWithNoEvent(menuPositionOfTab(tabIndex_));
    tableView_ = getTableView(tabIndex_);
}

void SPXPostStampTableViewController::setupNavigationItem() {
    auto item = navigationItem();
    auto navigation = navigationController();
    if (navigation) SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action_tag(
        *item, weakSelf, "tapCancelButton",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto picker = weakSelf.lock()) picker->tapCancelButton();
        },
        66);

    const float width = portraitWidth();
    // The edit button sits in a container so that updateNavigationItem can hide the whole right
    // side, or just the button, without rebuilding the bar item.
    rightBarContainer_ = std::make_shared<platform::ui::View>(Rect(width - 38, 0, 33, 30));
    listEditButton_ = std::make_shared<Button>(Rect(0, 0, 33, 30));
    listEditButton_->setExclusiveTouch(true);
    listEditButton_->setTag(88);
    SPXSkinManager::setShopButtonListEdit(listEditButton_);
    listEditButton_->addTarget_action_forControlEvents(
        weakSelf, "tapEditButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto picker = weakSelf.lock()) picker->tapEditButton();
        },
        platform::ui::kControlEventTouchUpInside);
    // Hidden until updateNavigationItem knows whether the tab has packs to edit.
    listEditButton_->setHidden(true);
    rightBarContainer_->addSubview(listEditButton_);
    UINavigationItemSPXAdditions::setCompatibleRightItem(*item, platform::ui::BarButtonItem::itemWithCustomView(rightBarContainer_));

    const auto titleAction = [weakSelf](platform::ui::Control&, platform::ui::Event*) {
        if (auto picker = weakSelf.lock()) picker->tapTitleButton();
    };
    // Without the frame list there is nothing to switch to, so the title is a single label that
    // scrolls the table to the top. The early return leaves frameTabButton_ unset in this mode.
    if (isOnlyShowStampList_) {
        auto button = std::make_shared<Button>(Rect(0, 0, 120, 32));
        auto label = std::make_shared<platform::ui::Label>(Rect(0, 0, 120, 32));
        label->setTag(33);
        label->setText(SPXLocalizedString("Stamp"));
        label->setNumberOfLines(1);
        label->setAdjustsFontSizeToFitWidth(true);
        SPXSkinManager::setCommonNavigationTitleLabel(label);
        button->addSubview(label);
        button->addTarget_action_forControlEvents(weakSelf, "tapTitleButton", titleAction,
                                                  platform::ui::kControlEventTouchUpInside);
        item->setTitleView(button);
        return;
    }

    // The "Frame"/"Stamp" switch of the container.
    const auto font = SPXSkinManager::fontFromFontKey(16);
    // Each half is as wide as its localized text plus 28 of padding. With f at 50 and s at 52, the
    // container is 158 wide, "Frame" takes 0 to 78 and "Stamp" takes 78 to 158.
    const float s = NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("Stamp"), font).width;
    const float f = NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("Frame"), font).width;
    auto container = std::make_shared<platform::ui::View>(Rect(0, 0, f + s + 56, 32));
    // Lies at the back and fills the container, so taps that the two halves do not take scroll the
    // table to the top.
    auto whole = std::make_shared<Button>(container->bounds());
    whole->addTarget_action_forControlEvents(weakSelf, "tapTitleButton", titleAction, platform::ui::kControlEventTouchUpInside);
    container->addSubview(whole);

    // Finds the container at the time of the tap, not at set-up, when the navigation controller
    // may not have its parent yet. It gives null if the picker has gone or the parent is of
    // another type, and the tap then does nothing.
    const auto shop = [weakSelf]() -> std::shared_ptr<SPXPostShopViewController> {
        auto picker = weakSelf.lock();
        auto navigation = picker ? picker->navigationController() : nullptr;
        return navigation ? std::dynamic_pointer_cast<SPXPostShopViewController>(navigation->parentViewController()) : nullptr;
    };
    frameTabButton_ = std::make_shared<Button>(Rect(0, 0, f + 28, 32));
    frameTabButton_->setExclusiveTouch(true);
    frameTabButton_->setTitle_forState(SPXLocalizedString("Frame"), platform::ui::kControlStateNormal);
    SPXSkinManager::setShopStampButtonFrame(frameTabButton_);
    frameTabButton_->addTarget_action_forControlEvents(
        weakSelf, "tapFrameListButton:",
        [shop](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto container = shop()) container->tapFrameListButton(&static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    // The new mark starts just past the end of the centred title (f + 14) and reaches over the
    // Stamp half's left padding: in the button's top right corner it covered the end of "Frame".
    auto frameMark = std::make_shared<platform::ui::ImageView>(Rect(f + 15, 0, 18, 17));
    frameMark->setTag(333);
    frameMark->setHidden(true);
    SPXSkinManager::setShopNaviNewMark(frameMark);
    frameTabButton_->addSubview(frameMark);
    container->addSubview(frameTabButton_);

    auto stampButton = std::make_shared<Button>(Rect(f + 28, 0, s + 28, 32));
    stampButton->setSelected(true);
    // This half stands for the screen already showing, so it takes no touches; they pass to the
    // full-size button behind it and scroll the table up.
    stampButton->setUserInteractionEnabled(false);
    stampButton->setExclusiveTouch(true);
    stampButton->setTitle_forState(SPXLocalizedString("Stamp"), platform::ui::kControlStateSelected);
    SPXSkinManager::setShopStampButtonStamp(stampButton);
    stampButton->addTarget_action_forControlEvents(
        weakSelf, "tapStampListButton:",
        [shop](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto container = shop()) container->tapStampListButton(&static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    container->addSubview(stampButton);
    // Above the Stamp half, so that the part of the new mark over it shows.
    container->bringSubviewToFront(frameTabButton_);
    item->setTitleView(container);
}

void SPXPostStampTableViewController::setupStampSectionMenu() {
    sectionMenus_ = SPXStampSectionMenus::create(std::static_pointer_cast<SPXStampSectionMenusHost>(self()));
    if (sectionMenus_) sectionMenus_->setupStampSectionMenu();
}

void SPXPostStampTableViewController::hideSectionMenus() {
    if (sectionMenus_) sectionMenus_->hideSectionMenus();
}

// The menus take shared ownership of this button, so the reference is turned back into a shared
// pointer. The button must therefore already be owned by one.
void SPXPostStampTableViewController::tapSectionMenu(Button& button) {
    if (sectionMenus_) sectionMenus_->tapSectionMenu(std::static_pointer_cast<Button>(button.shared_from_this()));
}

void SPXPostStampTableViewController::selectSectionFoldMenu(Button& button) {
    if (sectionMenus_) sectionMenus_->selectSectionFoldMenu(button);
}

void SPXPostStampTableViewController::selectSectionUnFoldMenu(Button& button) {
    if (sectionMenus_) sectionMenus_->selectSectionUnFoldMenu(button);
}

void SPXPostStampTableViewController::selectSectionUnFoldMenuWithSection(std::int64_t section) {
    if (sectionMenus_) sectionMenus_->selectSectionUnFoldMenuWithSection(section);
}

// ---- What the pack menus ask of the picker ----

std::shared_ptr<platform::ui::ViewController> SPXPostStampTableViewController::sectionMenuViewController() {
    return self();
}

// An empty result means the history table has no id for that position, and callers must check for
// it before using the value.
std::optional<std::int64_t> SPXPostStampTableViewController::historySectionIdFromTableViewSection(std::int64_t tableSection) {
    const auto id = SPXHistoryStampTableView::sectionIdFromTableViewSection(tableSection);
    return id ? std::optional<std::int64_t>(*id) : std::nullopt;
}

void SPXPostStampTableViewController::removeStampSectionData(std::int64_t sectionId) {
    // The menu already reset the pack's state; its downloaded images wait for the next clean-up
    // sweep, and packs that expired meanwhile leave the catalogue.
    auto store = SPXPostDecoList::sharedObject();
    store->removeStampSectionData(sectionId);
    store->removeExpiredStampSection();
}

void SPXPostStampTableViewController::removeHistorySection(std::int64_t sectionId) {
    // The history looks packs up by a 32-bit id, hence the narrowing. A negative index means the
    // pack is not in the history, and nothing is removed.
    const auto section = SPXHistoryStampTableView::sectionIndexFromSectionId(static_cast<std::int32_t>(sectionId));
    if (section >= 0) SPXHistoryStampTableView::removeSection(section);
}

void SPXPostStampTableViewController::reloadTableData() {
    if (auto table = tableView()) table->reloadData();
}

void SPXPostStampTableViewController::updateCategoryNewMark() {
    // History has no catalogue category, so null is passed together with its tab number; the other
    // tabs pass their category.
    if (tabIndex_ == SPXStampTabIndexHistory)
        updateCategoryNewMarkWithCategory_categoryIndex(nullptr, SPXStampTabIndexHistory);
    else
        updateCategoryNewMarkWithCategory_categoryIndex(currentStampCategory(), tabIndex_);
}

// ---- Tab change and moving ----

void SPXPostStampTableViewController::tabChanged() {
    // The old table is hidden and its marks recorded while tabIndex_ still names the tab being
    // left; moving the assignment of tabIndex_ up would credit the marks to the new tab.
    hideSectionMenus();
    if (auto table = tableView()) table->setHidden(true);
    updateNewMarkStatus();  // records the marks seen on the tab being left

    tabIndex_ = tabOfMenuPosition(tabMenu_->selectedSegmentIndex());
    auto table = getTableView(tabIndex_);
    tableView_ = table;
    // The index into kTabs is valid because tabIndex_ has just come from tabOfMenuPosition, which
    // returns only tabs that are in the menu.
    TapsyTracker::didClickWithAreaId_action("cmr_ssm", kTabs[menuPositionOfTab(tabIndex_)].action);

    table->setFrame(tableFrame());
    table->setHidden(false);
    // Expired packs leave the catalogue before the empty check and the reload, so that both work
    // from the same set of packs.
    SPXPostDecoList::sharedObject()->removeExpiredStampSection();
    checkNullCategory();
    table->reloadData();

    auto reachability = SPXReachability::sharedSPXReachability();
    // Having no reachability object counts as being offline.
    if (reachability && reachability->m_connect()) {
        sendCategoryOverviewLog();
    } else {
        // Offline, the error view appears only if the catalogue was never loaded. History does not
        // depend on the catalogue here and never shows it; passing false clears an error left by
        // another tab.
        const bool error = tabIndex_ != SPXStampTabIndexHistory && !SPXPostDecoList::sharedObject()->isStampDataLoaded();
        showListErrorView(error);
    }
    updateNavigationItem();
}

void SPXPostStampTableViewController::updateNavigationItem() {
    // The bar is built late in viewDidLoad, so a call before that has nothing to update.
    if (!rightBarContainer_ || !listEditButton_) return;
    if (tabIndex_ == SPXStampTabIndexShop) {
        rightBarContainer_->setHidden(false);
        listEditButton_->setHidden(true);
    } else if (tabIndex_ == SPXStampTabIndexHistory) {
        rightBarContainer_->setHidden(true);
    } else {
        rightBarContainer_->setHidden(false);
        auto table = tableView();
        // With no packs in the table there is nothing to edit, so the button disappears while its
        // container stays.
        listEditButton_->setHidden(!(table && table->numberOfSections() > 0));
    }
}

// Reloads the new table before revealing it, so stale rows are not shown. If it is already the
// current table it is not hidden first. The menu's selection is left to the caller.
void SPXPostStampTableViewController::switchToTable(const std::shared_ptr<platform::ui::TableView>& table) {
    if (auto current = tableView(); current && current != table) current->setHidden(true);
    tableView_ = table;
    table->setFrame(tableFrame());
    table->reloadData();
    table->setHidden(false);
    updateNavigationItem();
}

// More than a lookup: when the pack is found, its table also becomes the visible one. A result of
// -1 leaves the screen as it was.
std::int64_t SPXPostStampTableViewController::sectionIndexInTableWithSection_inTableView(
    std::int64_t sectionId, const std::shared_ptr<platform::ui::TableView>& table) {
    std::int64_t position = -1;
    // Tested first because the history table is also a general list and would match the next cast
    // too; it looks packs up in its own way.
    if (std::dynamic_pointer_cast<SPXHistoryStampTableView>(table)) {
        position = SPXHistoryStampTableView::sectionIndexFromSectionId(static_cast<std::int32_t>(sectionId));
    } else if (auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(table)) {
        // The list is refreshed before the search, since a table just created or long unseen may
        // not match the catalogue.
        list->updateTableList();
        const auto& sections = list->stampSectionList();
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (sections[i]->sectionId == sectionId) {
                position = static_cast<std::int64_t>(i);
                break;
            }
    }
    if (position != -1) switchToTable(table);
    return position;
}

void SPXPostStampTableViewController::moveToSection(std::int64_t sectionId) {
    auto navigation = navigationController();
    // A hidden navigation view means the container is showing its other list, so the container is
    // told to bring the stamps forward before any table is moved.
    if (!isOnlyShowStampList_ && navigation && navigation->view()->isHidden()) {
        if (auto container = std::dynamic_pointer_cast<SPXPostShopViewController>(navigation->parentViewController()))
            container->tapStampListButton(nullptr);
    }
    SPXStampTabIndex tab = tabIndex_;
    Point offset(0, 0);
    std::int64_t position = -1;
    // History is searched first, so a pack kept there opens there and not in its category. The
    // shop is left out because its table is not searched by pack, and 2 is missing because no tab
    // has that number. Tables not yet made are created on the way.
    for (SPXStampTabIndex candidate : {0, 3, 4, 5, 6, 7, 8}) {
        position = sectionIndexInTableWithSection_inTableView(sectionId, getTableView(candidate));
        if (position == -1) continue;
        tab = candidate;
        // Accessory and the tabs after it are the ones at the menu's right end, the same three
        // that getMenuScrollOffsetFromCategoryString scrolls for.
        if (candidate >= SPXStampTabIndexAccessory) offset = Point(menuRightEnd(), 0);
        break;
    }
    tabMenu_->scrollMenuView()->setContentOffset(offset);
    // No event is sent, so tabChanged does not run; the table was already switched during the
    // search. If the pack was not found, tab still holds the current tab and the position of -1
    // stops both scroll calls.
    tabMenu_->setSelectedSegmentIndexWithNoEvent(menuPositionOfTab(tab));
    tabIndex_ = tab;
    checkNullCategory();
    // Jumps without animation to the pack just before the target, then animates the last step, so
    // a distant pack does not scroll past the whole list. For position 7 it jumps to 6 and glides
    // to 7; the main queue keeps the two in this order.
    scrollToTopWithAnimation_sectionIndex(false, position);
    scrollToTopWithAnimation_sectionIndex(true, position);
}

void SPXPostStampTableViewController::scrollToTopWithAnimation_sectionIndex(bool animated, std::int64_t position) {
    // Returns for -1, which means not found, and for 0, the first pack.
    if (position < 1) return;
    const std::int64_t target = animated ? position : position - 1;
    const bool shop = tabIndex_ == SPXStampTabIndexShop;
    std::weak_ptr<platform::ui::TableView> weakTable = tableView();
    // Put off to a later turn of the main queue, so the reload and the tab change in progress
    // finish first. The table is held weakly and may be gone by then.
    platform::dispatch::DispatchQueue::main()->async([weakTable, target, shop, animated] {
        auto table = weakTable.lock();
        if (!table) return;
        // The shop shows its packs as rows of a single section, while the other tables give each
        // pack its own section. The limit is read when the block runs, because the table may have
        // shrunk since it was queued.
        const auto limit = shop ? table->numberOfRowsInSection(0) : table->numberOfSections();
        if (target >= limit) return;
        const auto path = shop ? platform::ui::IndexPath(0, target) : platform::ui::IndexPath(target, 0);
        table->scrollToRowAtIndexPath_atScrollPosition_animated(path, platform::ui::TableViewScrollPosition::Top, animated);
    });
}

void SPXPostStampTableViewController::tapTitleButton() {
    if (auto table = tableView()) table->setContentOffset_animated(Point(0, 0), true);
}

// A snapshot for reopening the picker where it was left. It also works without a table or a menu:
// the table offset is then zero and the menu offset keeps its default.
SPXStampTableState SPXPostStampTableViewController::currentTableState() const {
    SPXStampTableState state;
    state.isMaintainPosition = true;
    auto table = tableView();
    state.tableOffset = table ? table->contentOffset() : Point(0, 0);
    state.selectedTabIndex = tabIndex_;
    if (tabMenu_) {
        auto offset = tabMenu_->scrollMenuView()->contentOffset();
        const float end = tabMenu_->scrollMenuView()->contentSize().width - portraitWidth();
        // A menu caught in mid-bounce can report an offset beyond its ends. With content of 392
        // and a width of 320, 90 is stored as 72 and -15 as 0. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp requires.
        offset.x = std::clamp(offset.x, 0.0f, std::max(0.0f, end));
        state.scrollOffset = offset;
    }
    // No pack to move to, so viewDidAppear restores the plain table offset instead.
    state.moveToSectionId = -1;
    return state;
}

// The destructor calls this, so the delegate gets a pointer to an object on its way out and must
// not keep it; the state itself is passed along complete.
void SPXPostStampTableViewController::saveTableState() {
    if (auto target = delegate()) target->postStampTableViewController_didFinishWithTableState(this, currentTableState());
}

// ---- Life cycle ----

void SPXPostStampTableViewController::viewWillAppear(bool animated) {
    auto navigation = navigationController();
    // While the container shows its other list, the appearance is ignored, except the first time.
    // viewDidAppear makes the same test so that the two stay paired.
    if (!isFirstLaunch_ && navigation && navigation->view()->isHidden()) return;
    SPXBaseViewController::viewWillAppear(animated);
    platform::ui::Application::sharedApplication().setStatusBarHidden(true);
    SPXPostDecoList::sharedObject()->removeExpiredStampSection();

    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // viewWillDisappear can return early without clearing these, so they are dropped before being
    // added again; otherwise each notification would be handled twice.
    appearanceObservers_.clear();
    appearanceObservers_.push_back(center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                                      [weakSelf](const platform::foundation::Notification&) {
                                                          if (auto picker = weakSelf.lock()) picker->didEnterBackgroundNotification();
                                                      }));
    appearanceObservers_.push_back(center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                                      [weakSelf](const platform::foundation::Notification&) {
                                                          if (auto picker = weakSelf.lock()) picker->willEnterForegroundNotification();
                                                      }));
    appearanceObservers_.push_back(center.addObserver(kSPXReachabilityChangedNotification, nullptr,
                                                      [weakSelf](const platform::foundation::Notification&) {
                                                          if (auto picker = weakSelf.lock()) picker->reachabilityChanged();
                                                      }));
    appearanceObservers_.push_back(center.addObserver("SPXDiskCache_WriteFailed", nullptr,
                                                      [weakSelf](const platform::foundation::Notification& note) {
                                                          if (auto picker = weakSelf.lock())
                                                              picker->handleDiskCacheWriteFailedNotification(note);
                                                      }));
}

void SPXPostStampTableViewController::updatePromotionBanner() {
    // The header keeps the banner row it was first built with: draw once the catalogue is there
    // (its arrival draws them otherwise).
    if (shopController_ && SPXPostDecoList::sharedObject()->isStampDataLoaded())
        shopController_->updatePromotionBanner(SPXPostDecoList::sharedObject()->stampCategoryWithCategoryIndex(0));
}

void SPXPostStampTableViewController::requestStoreOverview() {
    // Uses the same delegate object as the shop controller. The cast is valid because viewDidLoad
    // stores a ShopDelegate there, so this has to come after it.
    SPXClient::sharedClient()->getStoreOverviewWithDelegate(std::static_pointer_cast<ShopDelegate>(shopDelegate_));
}

void SPXPostStampTableViewController::viewDidAppear(bool animated) {
    auto navigation = navigationController();
    if (!isFirstLaunch_ && navigation && navigation->view()->isHidden()) return;
    SPXBaseViewController::viewDidAppear(animated);
    showLoadingCover(false);
    if (shopController_) {
        // Packs may have been downloaded or expired while the picker was away.
        shopController_->tableView()->setIsTableUpdate(true);
        updatePromotionBanner();
    }
    // Runs once, for the first appearance on a tab other than history. If the picker opens on
    // history, the flag stays set and this block waits for a later appearance on another tab.
    if (isFirstLaunch_ && tabIndex_ != SPXStampTabIndexHistory) {
        requestStampData();
        updateNavigationItem();
        // The cached store list fills the buttons at once, without waiting for an answer from the
        // network.
        const auto cachedStores = SPXPostDecoList::loadStoreListCache();
        if (shopController_) shopController_->updateStoreButton(cachedStores);
        downloadCoverImagesForStoreList(cachedStores);
        isFirstLaunch_ = false;
    }
    // Storage check, tab marks and the category-view log, off the main thread.
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    // Only the slow reads run on the global queue. Everything that touches the picker goes back to
    // the main queue, and each step locks the weak pointer or does without the picker.
    platform::dispatch::DispatchQueue::global()->async([weakSelf] {
        auto store = SPXPostDecoList::sharedObject();
        const bool complete = store->stampThumbnailDownloadCompleteCacheFlag() && store->stampOriginalDownloadCompleteCacheFlag();
        const bool low = SPXUtility::getAvailableDiskSpaceKByte() < 16;
        platform::dispatch::DispatchQueue::main()->async([weakSelf, low, complete] {
            auto picker = weakSelf.lock();
            if (!picker) return;
            // Low space matters only while images are still missing. With 10 KB free and originals
            // incomplete the alert appears; with both sets complete it does not.
            if (low && !complete) picker->showStorageAlert();
            picker->setupCategoryNewMark();
            picker->sendCategoryOverviewLog();
        });
    });
    if (auto table = tableView()) {
        // The reload comes before the offset is restored, because the table needs its content size
        // for the offset to hold.
        table->reloadData();
        table->setHidden(false);
        table->setFrame(tableFrame());
        if (tableState_ && tableState_->isMaintainPosition) {
            if (tableState_->moveToSectionId == -1) {
                table->setContentOffset(tableState_->tableOffset);
            } else {
                const auto id = tableState_->moveToSectionId;
                // Cleared before the move, so the request is carried out once and a later
                // appearance does not jump to the same pack again.
                tableState_->moveToSectionId = -1;
                moveToSection(id);
            }
            // The saved position is used up here; later appearances leave the table where the user
            // scrolled it.
            tableState_->isMaintainPosition = false;
        }
    }
    checkNullCategory();
    updateNavigationItem();
    if (isLiveStampMode_ && !SPXUtility::isLiveStampSupport()) SPXActivityHUD::dismiss();
}

void SPXPostStampTableViewController::viewWillDisappear(bool animated) {
    auto navigation = navigationController();
    if (navigation && navigation->view()->isHidden()) return;
    // After a stamp has been picked, the activity display is left on screen while the picker goes
    // away.
    if (!isStampSelected_) SPXActivityHUD::dismiss();
    hideSectionMenus();
    SPXBaseViewController::viewWillDisappear(animated);
    // Background, network and disk cache notifications matter only while the picker shows. The
    // download observers stay in place.
    appearanceObservers_.clear();
}

void SPXPostStampTableViewController::didReceiveMemoryWarning() {
    SPXBaseViewController::didReceiveMemoryWarning();
    // Drops the preloader's pool, as the destructor does; the tables and their contents stay.
    SPXRemoteDecoPreLoader::sharedPreLoader()->emptyPool();
}
