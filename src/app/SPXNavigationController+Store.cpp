// The router's store pages, pickers and deep links: the decoration picker, store pages and the
// detail pages open modally over what the user sees, after pages of the same kind are cleared.
#include <algorithm>
#include <cctype>
#include <memory>

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/unistr.h>

#include "app/SPXNavigationController.h"
#include "catalogue/SPXPostDecoList.h"
#include "decorations/SPXPostShopViewController.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/foundation/Locale.h"
#include "skin/SPXSkinManager+Common.h"
#include "store/SPXFontDownloadViewController.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"

using platform::foundation::URL;

namespace {

constexpr const char* kStampStoreMarker = "stamp/store/";
constexpr const char* kStampDetailMarker = "stamp/detail/";
constexpr const char* kFrameDetailMarker = "frame/detail/";
constexpr const char* kStampCategoryMarker = "stamp/category/";
constexpr const char* kFrameCategoryMarker = "frame/category/";
constexpr const char* kFontDetailMarker = "font/detail/";

// The last "/"-separated piece of the whole URL text when it holds the marker; nothing when the
// marker is absent or the piece is empty.
std::optional<std::string> valueAfterMarker(const URL& url, std::string_view marker) {
    const std::string& text = url.absoluteString();
    if (text.find(marker) == std::string::npos) return std::nullopt;
    const auto slash = text.rfind('/');
    // The piece is what follows the last slash, not what stands directly behind the marker:
    // stamp/detail/5/7 gives 7. The markers all contain a slash, so once one has been found rfind
    // finds a slash too.
    std::string piece = slash == std::string::npos ? text : text.substr(slash + 1);
    if (piece.empty()) return std::nullopt;
    return piece;
}

// The text read as a decimal number of the device's locale, its grouping separators accepted
// ("1,234" in an English locale, "1.234" in a German one); a fraction is cut to its whole part,
// and a text that is not wholly a number, or one beyond 64 bits, reads 0.
std::int64_t decimalValue(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string identifier = platform::foundation::Locale::currentLocale().localeIdentifier();
    const icu::Locale locale(identifier.c_str());
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
    if (U_FAILURE(status) || !formatter) return 0;
    formatter->setGroupingUsed(true);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    icu::Formattable number;
    icu::ParsePosition position(0);
    formatter->parse(unicode, number, position);
    // ICU's parse is content with a leading number and reports how far it got, so the end position
    // is compared with the text length: 12abc stops at index 2 of 5 and reads 0. An index still at
    // 0 means that nothing was read, as with an empty text.
    if (position.getErrorIndex() >= 0 || position.getIndex() == 0 || position.getIndex() != unicode.length()) return 0;
    UErrorCode valueStatus = U_ZERO_ERROR;
    const std::int64_t value = number.getInt64(valueStatus);
    return U_FAILURE(valueStatus) ? 0 : value;
}

// Keeps two outcomes apart: -1 says the marker or its piece is missing, while 0 also covers a
// piece that could not be read as a number. The link handler tests for -1 only, so font/detail/abc
// still counts as a font link, with id 0.
std::int64_t idAfterMarker(const URL& url, std::string_view marker) {
    auto piece = valueAfterMarker(url, marker);
    return piece ? decimalValue(*piece) : -1;
}

// The category is passed on in capitals, the form in which the router's own calls write it, so
// stamp/category/shop and stamp/category/SHOP lead to the same tab. An absent category is an empty
// optional, never an empty string.
std::optional<std::string> categoryAfterMarker(const URL& url, std::string_view marker) {
    auto piece = valueAfterMarker(url, marker);
    if (!piece) return std::nullopt;
    // toupper is defined only for the values of an unsigned char and EOF; taking the character as
    // unsigned char keeps bytes above 127, as in UTF-8 text, from arriving as negative numbers.
    std::transform(piece->begin(), piece->end(), piece->begin(), [](unsigned char c) { return std::toupper(c); });
    return piece;
}

void showEditingOnlyAlert(const char* messageKey) {
    auto alert = SPXCustomAlertView::init();
    alert->showMessage_withButtonText_action_animated(SPXLocalizedString(messageKey), SPXLocalizedString("OK"), nullptr,
                                                      true);
}

// Puts the page at the root of a navigation controller of its own. checkViewController looks
// inside such a wrapper for its top page, which is how clearScreensOfClass can later recognise a
// detail page by class name although the wrapper is what was presented.
std::shared_ptr<SPXBaseNavigationController> wrapWithTitleBar(std::shared_ptr<platform::ui::ViewController> page) {
    auto navigation = SPXBaseNavigationController::initWithRootViewController(std::move(page));
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    return navigation;
}

}  // namespace

// ---- Deep links ---------------------------------------------------------------------------------

std::int64_t SPXNavigationController::handleOpenURLForStampStoreID(const URL& url) {
    return idAfterMarker(url, kStampStoreMarker);
}
std::int64_t SPXNavigationController::handleOpenURLForStampSectionID(const URL& url) {
    return idAfterMarker(url, kStampDetailMarker);
}
std::int64_t SPXNavigationController::handleOpenURLForFrameSectionID(const URL& url) {
    return idAfterMarker(url, kFrameDetailMarker);
}
std::int64_t SPXNavigationController::handleOpenURLForFontID(const URL& url) {
    return idAfterMarker(url, kFontDetailMarker);
}
std::optional<std::string> SPXNavigationController::handleOpenURLForStampCategory(const URL& url) {
    return categoryAfterMarker(url, kStampCategoryMarker);
}
std::optional<std::string> SPXNavigationController::handleOpenURLForFrameCategory(const URL& url) {
    return categoryAfterMarker(url, kFrameCategoryMarker);
}

// Tries the link kinds one after another and stops at the first that matches. For a link ending in
// stamp/category/shop the three id lookups return -1, the category lookup returns SHOP, and the
// stamp picker opens on it. A result of false leaves the screens untouched.
bool SPXNavigationController::handlePresentViewController(const URL& url) {
    if (auto id = handleOpenURLForStampStoreID(url); id != -1) {
        presentStampStore_animated(id, true);
        return true;
    }
    if (auto id = handleOpenURLForStampSectionID(url); id != -1) {
        homeViewControllerDidTapShop_animated_sectionID(nullptr, true, id);
        return true;
    }
    if (auto id = handleOpenURLForFrameSectionID(url); id != -1) {
        presentFrameDetail_animated(id, true);
        return true;
    }
    if (auto category = handleOpenURLForStampCategory(url)) {
        // A null sender marks a call that didn't start from the home screen; the called method
        // fills in the home screen itself when that is what the user sees. The section id is -1,
        // as in the shop button's own call.
        homeViewControllerDidTapShop_category_sectionId_animated(nullptr, *category, -1, true);
        return true;
    }
    if (auto category = handleOpenURLForFrameCategory(url)) {
        presentFrameList_animated(*category, true);
        return true;
    }
    if (auto id = handleOpenURLForFontID(url); id != -1) {
        presentFontDetail_animated(id, true);
        return true;
    }
    return false;
}

// ---- Clearing and presenting --------------------------------------------------------------------

SPXNavigationController::ViewControllerPtr SPXNavigationController::presenter() const {
    auto visible = visibleViewController();
    if (!visible) return const_cast<SPXNavigationController*>(this)->selfPtr();
    // Follows one presentation only: if the visible A presents B and B presents C, the answer is
    // B.
    if (auto presented = visible->presentedViewController()) return presented;
    return visible;
}

// Works from the top down and stops at the first page of another class, so a matching page that
// lies beneath a different one stays. The names must be equal.
void SPXNavigationController::clearScreensOfClass(const std::string& className) {
    // Each turn dismisses one page and waits for it; the bound guards against a page that stays.
    for (int guard = 0; guard < 32; ++guard) {
        auto current = checkViewController();
        if (!current || current->className() != className) return;
        auto visible = visibleViewController();
        if (!visible) return;
        // The visible controller is dismissed, not the page that was compared: the page may be the
        // root of a wrapper, and the whole wrapper has to go. Waiting lets the next turn see the
        // screen below; without it the same page could be found again.
        UIViewControllerSPXAdditions::dismissViewControllerWaitUntilDone(*visible);
    }
}

// The order follows the pile on screen. A progress page lies over its detail page, and
// clearScreensOfClass sees the top page only, so asking for the detail page first would return at
// once and leave both. With progress over detail, the first call removes the one and the second
// call the other.
void SPXNavigationController::dismissViewControllerForStamp() {
    clearScreensOfClass("SPXStampDownloadProgressViewController");
    clearScreensOfClass("SPXStampDownloadViewController");
    clearScreensOfClass("SPXStampDownloadPageViewController");
}

void SPXNavigationController::dismissViewControllerForFrame() {
    clearScreensOfClass("SPXFrameDownloadProgressViewController");
    clearScreensOfClass("SPXFrameDownloadViewController");
    clearScreensOfClass("SPXFrameDownloadPageViewController");
}

void SPXNavigationController::dismissViewControllerForFontDetail() {
    clearScreensOfClass("SPXFontDownloadProgressViewController");
    clearScreensOfClass("SPXFontDownloadViewController");
}

// Each pass goes on with whatever the pass before it uncovered: a stamp page over a frame page is
// gone after one call, since the stamp pass bares the frame page for the next.
void SPXNavigationController::dismissViewControllerForDetailPage() {
    dismissViewControllerForStamp();
    dismissViewControllerForFrame();
    dismissViewControllerForFontDetail();
}

// ---- Opening pages ------------------------------------------------------------------------------

void SPXNavigationController::homeViewControllerDidTapShop_animated_stampGoods(SPXHomeViewController* sender,
                                                                              bool animated, bool stampGoods) {
    if (stampGoods) {
        homeViewControllerDidTapShop_category_sectionId_animated(sender, "SHOP", -1, animated);
    } else {
        presentFrameList_animated("SHOP", animated);
    }
}

// Prepares the table state, clears old pickers and detail pages, then hands the state to whoever
// is in view: the camera, an editor, or else a newly presented shop page. The clearing has to come
// before the host is chosen, because a picker still on top would hide the camera or editor from
// the visibleViewController test.
void SPXNavigationController::homeViewControllerDidTapShop_category_sectionId_animated(
    SPXHomeViewController* sender, const std::string& category, std::int64_t sectionId, bool animated) {
    SPXStampTableState state;
    state.isMaintainPosition = true;
    state.tableOffset = {0, 0};
    state.selectedTabIndex = SPXPostStampTableViewController::stampTabIndexFromCategoryString(category);
    state.scrollOffset = SPXPostStampTableViewController::getMenuScrollOffsetFromCategoryString(category);
    state.moveToSectionId = sectionId;

    dismissViewControllerForStamp();
    clearScreensOfClass("SPXPostStampTableViewController");
    clearScreensOfClass("SPXPostShopViewController");
    dismissAlertView();

    if (isCameraViewControllerVisible()) {
        cameraViewController_->presentStampList(state);
        return;
    }
    if (auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(visibleViewController())) {
        editor->presentStampList(state);
        return;
    }
    // A deep link carries no sender. If the home screen is in view, it is put in as sender, so the
    // link behaves like a tap there: the start type is written and the list enters home mode.
    if (homeViewController_ && visibleViewController() == homeViewController_) sender = homeViewController_.get();
    auto self = selfPtr();
    auto shop = newPostShopViewController(self, state, self, std::nullopt);
    auto list = shop->stampTableViewController();
    // viewDidLoad and moveToCamera compare the stored type with 10, so once 7 is written neither
    // takes its camera branch.
    if (sender) writeStartType(7);
    if (list) {
        list->setIsHomeStampMode(sender != nullptr);
        list->setIsShopStampMode(true);
    }
    presenter()->presentViewController_animated_completion(shop, animated);
}

// Keeps the stamp picker's order: state, clearing, then the choice of host. There is no sender, so
// it neither writes a start type nor sets a home mode.
void SPXNavigationController::presentFrameList_animated(const std::string& category, bool animated) {
    SPXFrameTableState state;
    state.isMaintainPosition = true;
    state.tableOffset = {0, 0};
    state.scrollOffset = SPXPostFrameTableViewController::getMenuScrollOffsetFromCategoryString(category);
    state.selectedTabIndex = SPXPostFrameTableViewController::frameTabIndexFromCategoryString(category);
    state.selectedSection = 0;
    state.selectedSectionId = 0;

    dismissViewControllerForFrame();
    clearScreensOfClass("SPXPostFrameTableViewController");
    clearScreensOfClass("SPXPostShopViewController");
    dismissAlertView();

    if (isCameraViewControllerVisible()) {
        cameraViewController_->presentFrameList(state);
        return;
    }
    if (auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(visibleViewController())) {
        editor->presentFrameList(state);
        return;
    }
    auto self = selfPtr();
    auto shop = newPostShopViewController(self, std::nullopt, self, state);
    shop->setIsFrameMode(true);
    if (auto list = shop->stampTableViewController()) list->setIsShopStampMode(true);
    presenter()->presentViewController_animated_completion(shop, animated);
}

std::shared_ptr<SPXPostShopViewController> SPXNavigationController::newPostShopViewController(
    std::weak_ptr<SPXPostStampTableViewControllerDelegate> stampDelegate, std::optional<SPXStampTableState> stampTableState,
    std::weak_ptr<SPXPostFrameTableViewControllerDelegate> frameDelegate, std::optional<SPXFrameTableState> frameTableState) {
    return std::make_shared<SPXPostShopViewController>(std::move(stampDelegate), stampTableState, std::move(frameDelegate),
                                                       frameTableState);
}

std::shared_ptr<SPXFontDownloadViewController> SPXNavigationController::newFontDownloadViewController(std::int64_t fontId) {
    return std::make_shared<SPXFontDownloadViewController>(fontId);
}

std::shared_ptr<SPXStampDownloadViewController> SPXNavigationController::newStampDownloadViewController(
    std::int64_t sectionId, std::optional<std::string> saleType) {
    return std::make_shared<SPXStampDownloadViewController>(sectionId, std::move(saleType));
}

std::shared_ptr<SPXFrameDownloadViewController> SPXNavigationController::newFrameDownloadViewController(
    std::int64_t sectionId, std::optional<std::string> saleType) {
    return std::make_shared<SPXFrameDownloadViewController>(sectionId, std::move(saleType));
}

std::shared_ptr<SPXStampStoreTableViewController> SPXNavigationController::newStampStoreTableViewController(
    const SPXStampStoreTableState& state) {
    return std::make_shared<SPXStampStoreTableViewController>(state);
}

// Opens the detail page of one stamp section. The catalogue entry only enriches the page: when the
// lookup finds nothing, the page is still made from the bare id, with no sale type, and keeps its
// own colour and download type.
void SPXNavigationController::homeViewControllerDidTapShop_animated_sectionID(SPXHomeViewController* sender,
                                                                             bool animated, std::int64_t sectionID) {
    (void)sender;
    auto section = SPXPostDecoList::sharedObject()->stampSectionInfoWithSectionId(sectionID);
    auto page = newStampDownloadViewController(section ? section->sectionId : sectionID, section ? section->saleType : std::nullopt);
    if (section) {
        page->setBackgroundColor(section->backgroundColor);
        page->setStampDownloadType(section->downloadType);
    }
    // Old detail pages go before the presenter is chosen. Chosen earlier, it might be one of the
    // pages dismissed here, and the new page would be presented on a screen that is gone.
    dismissViewControllerForDetailPage();
    auto target = presenter();
    // A second detail page reuses a live registration, so one finished download leads to one call.
    // The callback holds the router weakly because the router owns the observer; a strong hold
    // could keep both alive for good.
    if (!downloadObserver_.isActive()) {
        std::weak_ptr<SPXNavigationController> weak = selfPtr();
        downloadObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            kZipDownloadCompleteNotification, nullptr, [weak](const platform::foundation::Notification& note) {
                if (auto self = weak.lock()) self->downloadCompleteNotification(note);
            });
    }
    page->setDelegate(selfPtr());
    auto navigation = wrapWithTitleBar(page);
    dismissAlertView();
    target->presentViewController_animated_completion(navigation, animated);
}

// Shows one store either in a picker that is already open or on a page of its own. The store
// object comes from the cached list if its id is there, and is otherwise asked for by id.
void SPXNavigationController::presentStampStore_animated(std::int64_t storeId, bool animated) {
    dismissViewControllerForDetailPage();
    clearScreensOfClass("SPXStampStoreTableViewController");
    auto target = presenter();
    dismissAlertView();

    std::shared_ptr<SPXCamStore> store;
    // The walk doesn't stop at a hit, so with two cached stores of the same id the later one is
    // used. Empty entries are skipped.
    for (const auto& candidate : SPXPostDecoList::cachedStores()) {
        if (candidate && candidate->storeId() == storeId) store = candidate;
    }
    if (!store) store = SPXCamStore::withStoreID(storeId);

    auto visible = visibleViewController();
    if (auto shop = std::dynamic_pointer_cast<SPXPostShopViewController>(visible)) {
        if (auto list = shop->stampTableViewController()) list->presentStampStore_forStoreID(store, storeId);
        return;
    }
    if (auto list = std::dynamic_pointer_cast<SPXPostStampTableViewController>(visible)) {
        list->presentStampStore_forStoreID(store, storeId);
        return;
    }
    SPXStampStoreTableState state;
    state.isMaintainPosition = true;
    state.tableOffset = {0, 0};
    state.selectedTabIndex = 1;
    state.scrollOffset = {0, 0};
    auto page = newStampStoreTableViewController(state);
    page->setCamStore(store);
    page->setStoreID(storeId);
    page->setDelegate(selfPtr());
    page->setIsShopBase(false);
    // The common title bar from wrapWithTitleBar isn't used, because the bar takes the start and
    // end colours of the store, both fully opaque. Without a store object the bar keeps the
    // colours it was created with.
    auto navigation = SPXBaseNavigationController::initWithRootViewController(page);
    if (store) {
        navigation->setNavigationBarColor_endColor(UIColorSPXAdditions::colorWithRGB_WithAlpha(store->startBGColor(), 1.0f),
                                                   UIColorSPXAdditions::colorWithRGB_WithAlpha(store->endBGColor(), 1.0f));
    }
    target->presentViewController_animated_completion(navigation, animated);
}

// Opens the detail page of one frame section and decides who hears from it: the visible screen,
// nobody, or the router. As with stamps, an id missing from the catalogue still gets a page, here
// with empty colours and download type 0.
void SPXNavigationController::presentFrameDetail_animated(std::int64_t sectionId, bool animated) {
    auto section = SPXPostDecoList::sharedObject()->frameSectionInfo(sectionId);
    auto page = newFrameDownloadViewController(section ? section->sectionId : sectionId,
                                               section ? section->saleType : std::nullopt);
    page->setBackgroundColor(section ? section->backgroundColor : std::nullopt);
    page->setEndBackgroundColor(section ? section->endBackgroundColor : std::nullopt);
    page->setFrameDownloadType(section ? section->downloadType : 0);
    dismissViewControllerForDetailPage();
    auto target = presenter();
    auto visible = visibleViewController();
    if (auto delegate = std::dynamic_pointer_cast<SPXFrameDownloadViewControllerDelegate>(visible)) {
        page->setDelegate(delegate);
    } else if (std::dynamic_pointer_cast<SPXImageEditViewController>(topViewController())) {
        // Reached when an editor is on top of the router's stack but the screen in view doesn't
        // take frame results. The page is then left without a delegate, and no observer is added
        // for it.
        page->setDelegate(nullptr);
    } else if (!target || target->className() != "SPXFrameDownloadProgressViewController") {
        // Only in this branch does the router answer for the page, so only here does it start to
        // listen for the finished download.
        page->setDelegate(selfPtr());
        if (!downloadObserver_.isActive()) {
            std::weak_ptr<SPXNavigationController> weak = selfPtr();
            downloadObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
                kZipDownloadCompleteNotification, nullptr, [weak](const platform::foundation::Notification& note) {
                    if (auto self = weak.lock()) self->downloadCompleteNotification(note);
                });
        }
    }
    auto navigation = wrapWithTitleBar(page);
    dismissAlertView();
    target->presentViewController_animated_completion(navigation, animated);
}

void SPXNavigationController::presentFontDetail_animated(std::int64_t fontId, bool animated) {
    (void)animated;  // the font page always slides in
    dismissViewControllerForDetailPage();
    auto target = presenter();
    auto navigation = wrapWithTitleBar(newFontDownloadViewController(fontId));
    dismissAlertView();
    target->presentViewController_animated_completion(navigation, true);
}

// ---- Download pages -----------------------------------------------------------------------------

void SPXNavigationController::observeDownloadComplete() {
    if (downloadObserver_.isActive()) return;
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    downloadObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        kZipDownloadCompleteNotification, nullptr, [weak](const platform::foundation::Notification& note) {
            if (auto self = weak.lock()) self->downloadCompleteNotification(note);
        });
}

// Closes the detail page when its download has finished, and drops the observer on each way out,
// so a registration serves one completion. Only a stamp or frame page at the top of a presented
// navigation controller is closed; in other cases at most the page over the presented one goes.
void SPXNavigationController::downloadCompleteNotification(const platform::foundation::Notification& notification) {
    (void)notification;
    auto top = topViewController();
    auto presented = presentedViewController();
    if (!presented && top) presented = top->presentedViewController();
    if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(presented)) {
        auto page = navigation->topViewController();
        if (std::dynamic_pointer_cast<SPXStampDownloadViewController>(page) ||
            std::dynamic_pointer_cast<SPXFrameDownloadViewController>(page)) {
            // The progress page still lies over the detail page: asked of the detail page itself,
            // the dismissal would close only that. Its presenter closes both.
            if (auto presenting = presented->presentingViewController())
                presenting->dismissViewControllerAnimated_completion(true);
            else
                presented->dismissViewControllerAnimated_completion(true);
            downloadObserver_.reset();
            return;
        }
    }
    if (presented) {
        if (auto inner = presented->presentedViewController()) inner->dismissViewControllerAnimated_completion(true);
    }
    downloadObserver_.reset();
}

void SPXNavigationController::stampDownloadViewControllerTapClose(SPXStampDownloadViewController* page) {
    (void)page;
    if (isCameraViewControllerVisible()) cameraViewController_->showShutter_animated(false, true);
    // Closing by hand ends the wait too. If the observer stayed, a download finishing later could
    // close whatever happened to be presented at that time.
    downloadObserver_.reset();
}

void SPXNavigationController::frameDownloadViewControllerTapClose(SPXFrameDownloadViewController* page) {
    (void)page;
    if (isCameraViewControllerVisible()) cameraViewController_->showShutter_animated(false, true);
    downloadObserver_.reset();
}

void SPXNavigationController::stampStoreTableViewController_didFinishWithStamp(
    SPXStampStoreTableViewController* page, const std::shared_ptr<platform::foundation::Object>& stamp) {
    (void)stamp;
    if (page) page->dismissViewControllerAnimated_completion(true);
}

// ---- Picker results from home -------------------------------------------------------------------

void SPXNavigationController::pickerResult(SPXPostStampTableViewController* list, bool hasItem,
                                           bool dismissWhenEmpty, const char* messageKey) {
    // With no item the list closes if the caller wants that and otherwise stays. With an item the
    // list stays open and the message explains why the item isn't used.
    if (!hasItem) {
        if (list && dismissWhenEmpty) list->dismissViewControllerAnimated_completion(true);
        return;
    }
    showEditingOnlyAlert(messageKey);
}

void SPXNavigationController::postStampTableViewController_didFinishWithStamp(SPXPostStampTableViewController* list,
                                                                              const Item& stamp) {
    pickerResult(list, stamp != nullptr, true, "Purchased stamps can only be used when editing");
}

void SPXNavigationController::postStampTableViewController_didFinishWithDateStamp_image(
    SPXPostStampTableViewController* list, const Item& stamp, const ImagePtr& image) {
    (void)image;
    pickerResult(list, stamp != nullptr, true, "Purchased stamps can only be used when editing");
}

void SPXNavigationController::postStampTableViewController_didFinishWithClockStamp_image(
    SPXPostStampTableViewController* list, const Item& stamp, const ImagePtr& image) {
    (void)image;
    pickerResult(list, stamp != nullptr, true, "Purchased stamps can only be used when editing");
}

void SPXNavigationController::postStampTableViewController_didFinishWithPhotoStamp(
    SPXPostStampTableViewController* list, const Item& stamp) {
    // Photo, brush and external stamps pass false: an empty result leaves the list open, and
    // pickerResult then does nothing at all.
    pickerResult(list, stamp != nullptr, false, "Purchased stamps can only be used when editing");
}

void SPXNavigationController::postStampTableViewController_didFinishWithBrushStamp(
    SPXPostStampTableViewController* list, const Item& stamp) {
    pickerResult(list, stamp != nullptr, false, "Purchased stamps can only be used when editing");
}

void SPXNavigationController::postStampTableViewController_didFinishWithExternalStamp_withSectionId(
    SPXPostStampTableViewController* list, const Item& stamp, std::int32_t sectionId) {
    (void)sectionId;
    pickerResult(list, stamp != nullptr, false, "Purchased stamps can only be used when editing");
}

void SPXNavigationController::postFrameTableViewController_didFinishWithFrame_positionInfo(
    SPXPostFrameTableViewController* list, const std::shared_ptr<platform::foundation::Object>& frame,
    std::int32_t tab, std::int32_t section, std::int32_t row) {
    (void)tab, (void)section, (void)row;
    // pickerResult takes a stamp list, so the frame list has its own copy of the rule: an empty
    // result closes the list, a frame brings up the message and leaves the list open.
    if (!frame) {
        if (list) list->dismissViewControllerAnimated_completion(true);
        return;
    }
    showEditingOnlyAlert("Purchased frames can only be used when editing");
}
