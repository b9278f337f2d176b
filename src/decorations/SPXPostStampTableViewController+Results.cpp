// The stamp picker's results: a catalogue stamp once its original is cached (fetched first when
// not), date and clock stamps through their panels, history stamps, closing, and the links to
// the pack-list editor and the pack detail pages.
#include <atomic>
#include <filesystem>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXDateClockStampMaker.h"
#include "decorations/SPXHistoryStampTableView.h"
#include "decorations/SPXPostStampCell.h"
#include "decorations/SPXPostStampHistoryCell.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "decorations/SPXStampIdNumber.h"
#include "foundation/NSDateSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIColorSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/TQDiskCache.h"
#include "net/UIImageSPXAdditions+Remote.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "store/SPXStampDownloadViewController.h"
#include "store/SPXStampShopController.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"

using platform::ui::Button;
using platform::ui::Rect;

namespace {
// Lookups and fetches in this part share this scope, so a picture fetched by fetchAndPick or
// fetchGlyphMapsThen is found again by cachedStampImage.
constexpr const char* kStampScope = "TQURLImage/Stamp";

// False when the cache gives no path and also when the file system reports an error. An existing
// file may still hold no usable picture, so callers try to load it as well.
bool hasCachedFile(const std::optional<platform::foundation::URL>& url) {
    const auto path = TQDiskCache::sharedDiskCache()->pathForRemoteURL_scope(url, kStampScope);
    std::error_code error;
    return path && std::filesystem::exists(*path, error);
}

// One AM/PM, hour-hand or minute-hand glyph is enough. The answer becomes the showAMPM choice of
// the clock panel; a stamp without a glyph list gives false.
bool hasClockGlyphs(const SPXCamStampV2& stamp) {
    if (!stamp.glyphList) return false;
    for (const auto& glyph : *stamp.glyphList)
        if (glyph && (glyph->format == SPXGlyphFormatAmPm || glyph->format == SPXGlyphFormatHourHand ||
                      glyph->format == SPXGlyphFormatMinuteHand))
            return true;
    return false;
}
}  // namespace

// Looks in the disk cache under the stamp scope and starts no fetch of its own. The date and clock
// code therefore has fetchGlyphMapsThen bring in the glyph maps first.
std::shared_ptr<platform::graphics::Image> SPXPostStampTableViewController::cachedStampImage(
    const std::optional<platform::foundation::URL>& url) const {
    return TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(url, kStampScope);
}

// Ready means that the original is on disk, loads as an image and can be encoded. A false answer
// sends finishWithStamp to fetchAndPick, which downloads the picture.
bool SPXPostStampTableViewController::isStampReady(SPXCamStampV2& stamp) {
    const auto url = stamp.originalURL();
    if (!hasCachedFile(url)) return false;
    auto image = TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(url, kStampScope);
    if (!image) return false;
    if (stamp.isValidationCheck) return true;
    // The encoded data is thrown away; only its success matters. The stamp remembers a pass, so
    // this costly test is not repeated, while a failure is tested anew at the next pick.
    if (!platform::graphics::imageJPEGRepresentation(*image, 1.0f)) return false;
    stamp.isValidationCheck = true;
    return true;
}

// ---- Catalogue stamps ----

void SPXPostStampTableViewController::finishWithStamp(const StampPtr& stamp) {
    // A null stamp means the picker closes without a choice. It goes to the delegate before the
    // guard below, so closing works even during a pick.
    if (!stamp) {
        if (auto target = delegate()) target->postStampTableViewController_didFinishWithStamp(this, nullptr);
        return;
    }
    if (isStampSelected_) return;  // a second tap during a pick
    // The flag stays set while a stamp is fetched. It is cleared once the stamp is handed over or
    // its panel is opened, when the fetch fails, or by tapCancelButton.
    isStampSelected_ = true;
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_stc", "select", stamp->name.value_or(std::string()));

    // This branch returns before the cache is consulted, so a stamp chosen from the home screen
    // starts no download and opens no panel.
    if (isHomeStampMode()) {
        // From the home screen's shop nothing is placed: the opener only learns that a stamp was chosen.
        if (auto target = delegate()) {
            if (stamp->type == SPXCamStampV2::Date)
                target->postStampTableViewController_didFinishWithDateStamp_image(
                    nullptr, datePickerWrapperView_ ? datePickerWrapperView_->dateStamp() : nullptr, nullptr);
            else if (stamp->type == SPXCamStampV2::Clock)
                target->postStampTableViewController_didFinishWithClockStamp_image(
                    nullptr, clockPickerWrapperView_ ? clockPickerWrapperView_->clockStamp() : nullptr, nullptr);
            else
                target->postStampTableViewController_didFinishWithStamp(nullptr, nullptr);
        }
        isStampSelected_ = false;
        return;
    }
    if (isStampReady(*stamp))
        pickReadyStamp(stamp);
    else
        fetchAndPick(stamp);
}

// Builds a fresh panel for the stamp's type and shows it over a dimmed background. The views go
// into the navigation view when there is one, so that the navigation bar is covered as well. Types
// other than date are treated as clock, so callers check the type first.
void SPXPostStampTableViewController::openPanelForStamp(const StampPtr& stamp) {
    auto navigationView = navigationController() ? navigationController()->view() : view();
    if (stamp->type == SPXCamStampV2::Date) {
        setupDatePicker();
        if (!datePickerWrapperView_) return;
        dimmedBackgroundView_->setFrame(navigationView->frame());
        dimmedBackgroundView_->setHidden(false);
        // The panel was placed at the back when built. Raising it after the dimming is revealed
        // puts it above both the list and the dimming.
        navigationView->bringSubviewToFront(datePickerWrapperView_);
        // The stamp has to be set before the panel is used: tapDatePickerOK and finishDateStamp
        // read it back from there.
        datePickerWrapperView_->setDateStamp(stamp);
        SPXActivityHUD::dismiss();
        datePickerWrapperView_->showDatePicker_withAnimation(true, true);
    } else {
        // Whether AM/PM is offered is fixed when the panel is built, so the glyphs are examined
        // here, for each stamp.
        setupClockPicker(hasClockGlyphs(*stamp));
        if (!clockPickerWrapperView_) return;
        dimmedBackgroundView_->setFrame(navigationView->frame());
        dimmedBackgroundView_->setHidden(false);
        navigationView->bringSubviewToFront(clockPickerWrapperView_);
        clockPickerWrapperView_->setClockStamp(stamp);
        SPXActivityHUD::dismiss();
        clockPickerWrapperView_->showClockPicker_withAnimation(true, true);
    }
}

// The seen marks are settled first, since the delegate may close the picker as soon as it has the
// stamp.
void SPXPostStampTableViewController::pickReadyStamp(const StampPtr& stamp) {
    updateNewMarkStatus();
    if (stamp->type == SPXCamStampV2::Date || stamp->type == SPXCamStampV2::Clock) {
        openPanelForStamp(stamp);
        // The pick is over once the panel is open. The panel keeps the stamp, so the flag can be
        // released for the next tap.
        isStampSelected_ = false;
        return;
    }
    if (auto target = delegate()) target->postStampTableViewController_didFinishWithStamp(this, stamp);
    isStampSelected_ = false;
    SPXActivityHUD::dismiss();
}

// Downloads the original on a background queue and continues on the main queue, where the stamp is
// handed over or its panel opened. The fetch puts the picture into the disk cache, so the delegate
// gets the stamp and not the image.
void SPXPostStampTableViewController::fetchAndPick(const StampPtr& stamp) {
    ensureStatusViews();
    view()->bringSubviewToFront(toastView_);
    SPXActivityHUD::showInView_status(toastView_, "Loading...");
    auto picker = self();  // the fetch holds the picker and the stamp until it ends
    platform::dispatch::DispatchQueue::global(platform::dispatch::Priority::High)->async([picker, stamp] {
        const auto url = stamp->originalURL();
        auto image = url ? UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(*url, 2, std::string(kStampScope))
                         : nullptr;
        platform::dispatch::DispatchQueue::main()->async([picker, stamp, fetched = image != nullptr] {
            // The picker may have been closed during the fetch. Without a delegate there is nobody
            // to receive the stamp, and nothing more is shown.
            if (!picker->delegate()) return;
            SPXActivityHUD::dismiss();
            if (fetched) {
                picker->updateNewMarkStatus();
                // tapCancelButton clears the flag, so a fetch that ends after a cancel neither
                // delivers the stamp nor opens a panel. The downloaded picture stays in the cache.
                if (picker->isStampSelected_) {
                    if (stamp->type == SPXCamStampV2::Date || stamp->type == SPXCamStampV2::Clock)
                        picker->openPanelForStamp(stamp);
                    else if (auto target = picker->delegate())
                        target->postStampTableViewController_didFinishWithStamp(picker.get(), stamp);
                }
            } else if (picker->isStampSelected_) {
                picker->showNetworkErrorToast();
            }
            SPXActivityHUD::dismiss();
            picker->isStampSelected_ = false;
        });
    });
}

// The flag is cleared first, so that a running fetch ends without a pick. The seen marks are
// written next and then saved, and only then does the null stamp tell the delegate to close.
void SPXPostStampTableViewController::tapCancelButton() {
    isStampSelected_ = false;
    SPXActivityHUD::dismiss();
    TapsyTracker::didClickWithAreaId_action("cmr_ssm", "closebutton");
    updateNewMarkStatus();
    SPXSectionStateManager::sharedObject()->saveStampSectionState();
    finishWithStamp(nullptr);
}

// ---- Taps from the lists ----

void SPXPostStampTableViewController::stampCell_didTapStampThumbnail(SPXPrimeTableViewCell& cell, Button& button) {
    hideSectionMenus();
    auto row = dynamic_cast<SPXPostStampCell*>(&cell);
    auto stamp = row ? row->stampFromButton(button) : nullptr;
    if (!stamp) return;
    auto states = SPXSectionStateManager::sharedObject();
    // The history can still hold stamps of a pack whose expiry the user has not confirmed. One tap
    // on such a stamp removes the stamps of every pack in that state, not only those of the tapped
    // one.
    if (tabIndex_ == SPXStampTabIndexHistory && states->sectionStateInfo(stamp->sectionId)->isWaitingForConfirmation()) {
        // The pack's use period ended: its stamps leave the history instead of being picked.
        SPXPostStampHistory::sharedHistory()->removeStampsFromHistoryListWhere([states](const SPXCamStampV2& used) {
                return states->sectionStateInfo(used.sectionId)->isWaitingForConfirmation();
            });
        std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
        SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
            SPXLocalizedString("Stamp section is expired"), SPXLocalizedString("OK"),
            [weakSelf] {
                // The rows are reloaded after the user taps OK; until then the table shows the
                // stamps as they were.
                auto picker = weakSelf.lock();
                if (auto table = picker ? picker->tableView() : nullptr) table->reloadData();
            },
            true);
        return;
    }
    if (button.currentImage()) finishWithStamp(stamp);  // a thumbnail still loading cannot be picked
}

// The cell leads to its section through its current place in the table. A cell that is no longer
// in the table, or a section without a pack, ends the tap without effect.
void SPXPostStampTableViewController::stampCell_didTapDownloadButton(SPXPrimeTableViewCell& cell, Button&) {
    cell.setHighlighted(false);
    auto table = tableView();
    const auto path = table ? table->indexPathForCell(&cell) : std::nullopt;
    auto section = path ? getStampSection(path->section()) : nullptr;
    if (!section) return;
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_ssd", "select", std::to_string(section->sectionId));
    didSelectSection(section);
}

// A cell of another class, or a button with no stamp behind it, gives no id and the tap is
// dropped. The brush and external handlers follow the same path.
void SPXPostStampTableViewController::stampCell_didTapPhotoStampThumbnail(SPXPrimeTableViewCell& cell, Button& button) {
    hideSectionMenus();
    auto row = dynamic_cast<SPXPostStampHistoryCell*>(&cell);
    if (const auto id = row ? row->stampIdFromButton(button) : std::nullopt) finishWithPhotoStamp(*id);
}

void SPXPostStampTableViewController::stampCell_didTapBrushStampThumbnail(SPXPrimeTableViewCell& cell, Button& button) {
    hideSectionMenus();
    auto row = dynamic_cast<SPXPostStampHistoryCell*>(&cell);
    if (const auto id = row ? row->stampIdFromButton(button) : std::nullopt) finishWithBrushStamp(*id);
}

// An external stamp is named by two numbers, its own id and the section id of the cell, and the
// delegate receives both.
void SPXPostStampTableViewController::stampCell_didTapExternalStampThumbnail(SPXPrimeTableViewCell& cell, Button& button) {
    hideSectionMenus();
    auto row = dynamic_cast<SPXPostStampHistoryCell*>(&cell);
    if (const auto id = row ? row->stampIdFromButton(button) : std::nullopt)
        finishWithExternalStamp_withSectionId(*id, cell.sectionId());
}

// History stamps go to the delegate as a bare id, with no readiness check and no selection flag.
// The seen marks are written first, since the delegate may close the picker.
void SPXPostStampTableViewController::finishWithPhotoStamp(std::int64_t stampId) {
    updateNewMarkStatus();
    if (auto target = delegate())
        target->postStampTableViewController_didFinishWithPhotoStamp(this, SPXStampIdNumber::numberWithLongLong(stampId));
}

void SPXPostStampTableViewController::finishWithBrushStamp(std::int64_t stampId) {
    updateNewMarkStatus();
    if (auto target = delegate())
        target->postStampTableViewController_didFinishWithBrushStamp(this, SPXStampIdNumber::numberWithLongLong(stampId));
}

void SPXPostStampTableViewController::finishWithExternalStamp_withSectionId(std::int64_t stampId, std::int32_t sectionId) {
    updateNewMarkStatus();
    if (auto target = delegate())
        target->postStampTableViewController_didFinishWithExternalStamp_withSectionId(
            this, SPXStampIdNumber::numberWithLongLong(stampId), sectionId);
}

void SPXPostStampTableViewController::scrollViewWillBeginDragging(platform::ui::ScrollView&) { hideSectionMenus(); }

// Deleting drops the section's stored state, its seen date included, and then works out the
// history mark again.
void SPXPostStampTableViewController::historyStampTableView_didDeleteStampOfSection(SPXHistoryStampTableView&,
                                                                                   std::int64_t section) {
    if (const auto id = SPXHistoryStampTableView::sectionIdFromTableViewSection(section))
        SPXSectionStateManager::sharedObject()->removeSectionStateInfo(*id);
    // Rows may have moved after the deletion, so the recorded section numbers could now point at
    // other sections.
    newmarkCheckedSections_.clear();
    updateCategoryNewMarkWithCategory_categoryIndex(nullptr, SPXStampTabIndexHistory);
}

// ---- Links ----

void SPXPostStampTableViewController::didSelectSection(const SectionPtr& section) {
    if (!section) return;
    // The pack is found by identity, not by id. One that is not in the list yields an index equal
    // to the count, such as 5 for a list of five, and goes through the validity check like any
    // other.
    const auto list = currentSectionList();
    const auto found = std::find(list.begin(), list.end(), section);
    const std::int64_t index = found - list.begin();
    const auto count = static_cast<std::int64_t>(list.size());
    if (!isValidPageIndex_withListCount(index, count)) return;
    // The starting page is remembered as the reference from which the first swipe's direction is
    // judged.
    previousPageIndex_ = static_cast<std::int32_t>(index);
    // Opening the detail page counts as having seen the pack, just as its row on screen does.
    SPXSectionStateManager::sharedObject()->sectionStateInfo(section->sectionId)->sectionNewMarkDate = section->newmarkDate;
    auto pager = std::make_shared<SPXDownloadPageViewController>(SPXDownloadPageViewController::Kind::Stamp);
    auto page = pageViewControllerForPageIndex(index);
    if (!page) return;
    // The picker supplies the neighbouring pages and hears of page changes, so it has to be set as
    // delegate and source before the pager is put on screen.
    pager->setPageDelegate(std::static_pointer_cast<SPXDownloadPageViewControllerDelegate>(self()));
    pager->setPageSource(std::static_pointer_cast<SPXDownloadPageSource>(self()));
    pager->setViewControllers_direction_animated_completion({page}, SPXDownloadPageViewController::Direction::Forward,
                                                            false, nullptr);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(pager);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    std::weak_ptr<SPXDownloadPageViewController> weakPager = pager;
    // The previous and next buttons are set once the presentation has ended. The weak reference
    // covers a pager that was closed in the meantime.
    presentViewController_animated_completion(navigation, true, [weakPager, index, count] {
        if (auto shown = weakPager.lock()) shown->updateButtonForIndex_listCount(index, count);
    });
    SPXClient::sharedClient()->sendSectionDetailEvent_logType(section->sectionId, 0);
}

// ---- Detail pager ----

namespace {
// Gives -2, not -1, for a page that is no detail page or has a negative index. Both neighbours
// then stay negative, -3 and -1; with -1 the page after it would wrongly be page 0.
std::int64_t detailPageIndex(const std::shared_ptr<platform::ui::ViewController>& page) {
    auto detail = std::dynamic_pointer_cast<SPXStampDownloadViewController>(page);
    return detail && detail->pageIndex() >= 0 ? detail->pageIndex() : -2;
}
}  // namespace

// Makes the detail page for an index in the current list, or null outside it, which is how the
// pager learns that it has reached an end. The list is read anew on each call, so it follows
// changes made while the pager is open.
std::shared_ptr<platform::ui::ViewController> SPXPostStampTableViewController::pageViewControllerForPageIndex(std::int64_t index) {
    const auto list = currentSectionList();
    if (!isValidPageIndex_withListCount(index, static_cast<std::int64_t>(list.size()))) return nullptr;
    auto page = SPXStampDownloadViewController::stampDownloadViewControllerForPageIndex_sectionList_delegate(index, list, nullptr);
    if (page) page->setIsLiveStampMode(isLiveStampMode_);
    return page;
}

// Before page 0 the index is -1, so no page is returned and the swipe has nowhere to go.
std::shared_ptr<platform::ui::ViewController> SPXPostStampTableViewController::pageViewController_viewControllerBeforeViewController(
    SPXDownloadPageViewController*, const std::shared_ptr<platform::ui::ViewController>& page) {
    return pageViewControllerForPageIndex(detailPageIndex(page) - 1);
}

// After the last page the index equals the list's count: in a list of five, page 4 asks for index
// 5.
std::shared_ptr<platform::ui::ViewController> SPXPostStampTableViewController::pageViewController_viewControllerAfterViewController(
    SPXDownloadPageViewController*, const std::shared_ptr<platform::ui::ViewController>& page) {
    return pageViewControllerForPageIndex(detailPageIndex(page) + 1);
}

// The direction comes from comparing the page now shown with previousPageIndex_. From 3 to 4 logs
// "flicknext" and from 3 to 2 "flickprev"; an abandoned swipe leaves the index equal and logs
// nothing.
void SPXPostStampTableViewController::pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
    SPXDownloadPageViewController* pager, bool, const std::vector<std::shared_ptr<platform::ui::ViewController>>&, bool) {
    const auto pages = pager->viewControllers();
    if (pages.empty()) return;
    const auto index = detailPageIndex(pages.front());
    if (index < previousPageIndex_) TapsyTracker::didClickWithAreaId_action(std::string("cmr_sds"), std::string("flickprev"));
    if (index > previousPageIndex_) TapsyTracker::didClickWithAreaId_action(std::string("cmr_sds"), std::string("flicknext"));
    previousPageIndex_ = static_cast<std::int32_t>(index);
    const auto list = currentSectionList();
    // The index can be -2 for an unknown page, and the list may have become shorter, so the bounds
    // are checked before the pack is marked as seen.
    if (index >= 0 && index < static_cast<std::int64_t>(list.size()) && list[index])
        SPXSectionStateManager::sharedObject()->sectionStateInfo(list[index]->sectionId)->sectionNewMarkDate = list[index]->newmarkDate;
    pager->updateButtonForIndex_listCount(index, static_cast<std::int64_t>(list.size()));
}

namespace {
// Shows page index of the picker's list in the pager; the pack counts as seen once shown.
void stepPager(const std::shared_ptr<SPXPostStampTableViewController>& picker, SPXDownloadPageViewController* pager,
               std::int64_t index, bool forward) {
    // At either end of the list there is no page, and the pager stays where it is.
    auto page = picker->pageViewControllerForPageIndex(index);
    if (!page) return;
    std::weak_ptr<SPXPostStampTableViewController> weakPicker = picker;
    std::weak_ptr<SPXDownloadPageViewController> weakPager =
        std::static_pointer_cast<SPXDownloadPageViewController>(pager->shared_from_this());
    pager->setViewControllers_direction_animated_completion(
        {page}, forward ? SPXDownloadPageViewController::Direction::Forward : SPXDownloadPageViewController::Direction::Reverse,
        true, [weakPicker, weakPager, index](bool) {
            // The slide takes time, and either screen can be gone when it ends. The list is read
            // again for the same reason: the pack at this index may have changed.
            auto self = weakPicker.lock();
            auto shown = weakPager.lock();
            if (!self || !shown) return;
            const auto list = self->currentSectionList();
            if (index >= 0 && index < static_cast<std::int64_t>(list.size()) && list[index])
                SPXSectionStateManager::sharedObject()->sectionStateInfo(list[index]->sectionId)->sectionNewMarkDate =
                    list[index]->newmarkDate;
            shown->updateButtonForIndex_listCount(index, static_cast<std::int64_t>(list.size()));
        });
}
}  // namespace

// The button moves previousPageIndex_ along with the page, so the next swipe is compared with the
// page the user actually sees. The slide runs in reverse to match the step back.
void SPXPostStampTableViewController::downloadPageViewController_didTapPrevButton(
    SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) {
    TapsyTracker::didClickWithAreaId_action(std::string("cmr_sds"), std::string("prev"));
    const auto index = detailPageIndex(page) - 1;
    previousPageIndex_ = static_cast<std::int32_t>(index);
    stepPager(self(), pager, index, false);
}

// The counterpart of the step back: the index grows by one and the slide runs forward.
void SPXPostStampTableViewController::downloadPageViewController_didTapNextButton(
    SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) {
    TapsyTracker::didClickWithAreaId_action(std::string("cmr_sds"), std::string("next"));
    const auto index = detailPageIndex(page) + 1;
    previousPageIndex_ = static_cast<std::int32_t>(index);
    stepPager(self(), pager, index, true);
}

// ---- Store pages ----

namespace {
constexpr const char* kStoreTransitionKey = "storeTransition";
}  // namespace

// Puts a push transition on the window's layer and takes touches away until it stops. Call it
// right before a present or dismiss made without animation, so that the change of screens appears
// as the slide. Without a window it returns false and changes nothing.
bool SPXPostStampTableViewController::addStoreTransition(const std::shared_ptr<platform::ui::View>& view, const char* subtype,
                                                         double duration) {
    auto window = view ? view->window() : nullptr;
    if (!window) return false;
    // No touches while the pages slide: the transition's end takes them again.
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    // The count pairs each block on touches with one release in animationDidStop_finished. Two
    // overlapping slides raise it to 2, and touches come back after both have stopped.
    ++storeTransitionsRunning_;
    auto push = platform::ui::Transition::animation();
    push->setType(platform::ui::kTransitionPush);
    push->setSubtype(subtype);
    push->setDuration(duration);
    push->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName("easeInEaseOut"));
    push->setDelegate(std::static_pointer_cast<platform::ui::AnimationDelegate>(self()));
    window->layer()->addAnimation_forKey(push, kStoreTransitionKey);
    return true;
}

// Whether the slide finished is not looked at: one that was cut short must give the touches back
// just as well, or the application would stay deaf to them.
void SPXPostStampTableViewController::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>&, bool) {
    // Only the store slides have the picker as their delegate; each took the touches once.
    if (storeTransitionsRunning_ <= 0) return;
    --storeTransitionsRunning_;
    platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
}

void SPXPostStampTableViewController::presentStampStore_forStoreID(const std::shared_ptr<SPXCamStore>& store,
                                                                   std::int64_t storeID) {
    // A quick second tap would otherwise put another store page on top of the one already visible.
    if (auto navigation = navigationController())
        if (std::dynamic_pointer_cast<SPXStampStoreTableViewController>(navigation->visibleViewController())) return;
    SPXStampStoreTableState state;
    // This starting state applies to a store not opened before. A store whose state was kept gets
    // that state whole, selected tab included, so the user returns to where the page was left.
    state.isMaintainPosition = true;
    state.selectedTabIndex = static_cast<std::int32_t>(tabIndex_);
    if (store) {
        const auto kept = stampStoreTableStates_.find(store->storeId());
        if (kept != stampStoreTableStates_.end()) state = kept->second;
    }
    auto page = std::make_shared<SPXStampStoreTableViewController>(state);
    page->setCamStore(store);
    page->setStoreID(storeID);
    page->setDelegate(std::static_pointer_cast<SPXStampStoreTableViewControllerDelegate>(self()));
    page->setIsShopBase(true);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(page);
    if (store)
        navigation->setNavigationBarColor_endColor(UIColorSPXAdditions::colorWithRGB_WithAlpha(store->startBGColor(), 1.0f),
                                                   UIColorSPXAdditions::colorWithRGB_WithAlpha(store->endBGColor(), 1.0f));
    // The page slides in from the right over the whole window. (The window's picture is taken
    // when the slide is added and the page drawn as it is presented, so the page's view need not
    // be put into the window beforehand.)
    addStoreTransition(view(), platform::ui::kTransitionFromRight, 0.35);
    // Presented without animation because the window's transition already provides the movement; a
    // second animation would run along with it.
    presentViewController_animated_completion(navigation, false);
}

// The state is kept under the store's id for the next presentStampStore_forStoreID. A page that
// has no store object leaves nothing behind.
void SPXPostStampTableViewController::stampStoreTableViewController_didFinishWithTableState(
    SPXStampStoreTableViewController* page, const SPXStampStoreTableState& state) {
    if (page && page->camStore()) stampStoreTableStates_[page->camStore()->storeId()] = state;
}

// Serves two cases. A catalogue stamp is a pick and takes the same path as a tap in the picker;
// anything else, null included, means that the store page was closed.
void SPXPostStampTableViewController::stampStoreTableViewController_didFinishWithStamp(
    SPXStampStoreTableViewController* page, const std::shared_ptr<platform::foundation::Object>& stamp) {
    if (auto picked = std::dynamic_pointer_cast<SPXCamStampV2>(stamp)) {
        finishWithStamp(picked);
        return;
    }
    // The shop front's store button is brought up to date from the cached store list before the
    // picker comes back into view.
    if (shopController_) shopController_->updateStoreButton(SPXPostDecoList::loadStoreListCache());
    // The page slides out to the right, the picker coming in from the left.
    addStoreTransition(page ? page->view() : nullptr, platform::ui::kTransitionFromLeft, 0.3);
    dismissViewControllerAnimated_completion(false);
}

// Opens one pack without the pager, so there are no neighbouring pages and no previous or next
// button to update. The seen date is not touched here either.
void SPXPostStampTableViewController::openSectionDetail(const SectionPtr& section) {
    if (!section) return;
    // The pack's detail page, alone under its own bar.
    auto page = std::make_shared<SPXStampDownloadViewController>(section->sectionId, section->saleType);
    page->setBackgroundColor(section->backgroundColor);
    page->setStampDownloadType(section->downloadType);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(page);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    presentViewController_animated_completion(navigation, true);
}

void SPXPostStampTableViewController::tapEditButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_ssm", "sort");
    auto editor = SPXPostStampEditTableViewController::create();
    // As the editor's delegate, the picker is told of the Done button and can then refresh its
    // table.
    editor->setDelegate(std::static_pointer_cast<SPXPostStampEditTableViewControllerDelegate>(self()));
    editor->setStampSectionList(currentSectionList());
    if (auto navigation = navigationController()) navigation->pushViewController_animated(editor, true);
}

// The edited list passed in is not used. The table is scrolled to the top and, if it is a general
// stamp table, flagged for an update.
void SPXPostStampTableViewController::postStampEditVieControllerDidTapDoneButton_withEditList(
    SPXPostStampEditTableViewController*, const std::vector<SectionPtr>&) {
    auto table = tableView();
    if (!table) return;
    table->setContentOffset(platform::graphics::Point(0, 0));
    if (auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(table)) list->setIsTableUpdate(true);
}

// ---- Date and clock panels ----

void SPXPostStampTableViewController::setupDatePicker() {
    // An earlier panel is taken down first; otherwise it and its dimming view would stay in the
    // navigation view with nothing left pointing at them.
    removeDatePicker();
    auto navigationView = navigationController() ? navigationController()->view() : view();
    datePickerWrapperView_ = SPXDatePickerWrapperView::initWithFrame(navigationView->frame());
    dimmedBackgroundView_ = std::make_shared<platform::ui::View>(Rect());
    dimmedBackgroundView_->setBackgroundColor(platform::graphics::Color::black());
    dimmedBackgroundView_->setAlpha(0.7f);
    // Panel and dimming are built out of sight, one at the back and the other hidden.
    // openPanelForStamp raises and reveals them once the stamp is set.
    dimmedBackgroundView_->setHidden(true);
    navigationView->addSubview(dimmedBackgroundView_);
    datePickerWrapperView_->setDelegate(std::static_pointer_cast<SPXDatePickerWrapperViewDelegate>(self()));
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    // The buttons belong to a panel that the picker owns. Weak references here keep the panel's
    // handlers from holding the picker alive in a cycle.
    datePickerWrapperView_->cancelButton()->addTarget_action_forControlEvents(
        weakSelf, "tapDatePickerCancel",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto picker = weakSelf.lock()) picker->tapDatePickerCancel();
        },
        platform::ui::kControlEventTouchUpInside);
    datePickerWrapperView_->doneButton()->addTarget_action_forControlEvents(
        weakSelf, "tapDatePickerOK",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto picker = weakSelf.lock()) picker->tapDatePickerOK();
        },
        platform::ui::kControlEventTouchUpInside);
    navigationView->addSubview(datePickerWrapperView_);
    navigationView->sendSubviewToBack(datePickerWrapperView_);
}

// Built the same way as the date panel, with the AM/PM choice added. A change to the order of
// steps in one usually belongs in the other as well.
void SPXPostStampTableViewController::setupClockPicker(bool showAMPM) {
    removeClockPicker();
    auto navigationView = navigationController() ? navigationController()->view() : view();
    clockPickerWrapperView_ = SPXClockPickerWrapperView::initWithFrame_showAMPM(navigationView->frame(), showAMPM);
    // dimmedBackgroundView_ is one member shared by both panels, so it refers to the dimming of
    // the panel built last.
    dimmedBackgroundView_ = std::make_shared<platform::ui::View>(Rect());
    dimmedBackgroundView_->setBackgroundColor(platform::graphics::Color::black());
    dimmedBackgroundView_->setAlpha(0.7f);
    dimmedBackgroundView_->setHidden(true);
    navigationView->addSubview(dimmedBackgroundView_);
    clockPickerWrapperView_->setDelegate(std::static_pointer_cast<SPXClockPickerWrapperViewDelegate>(self()));
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    clockPickerWrapperView_->cancelButton()->addTarget_action_forControlEvents(
        weakSelf, "tapClockPickerCancel",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto picker = weakSelf.lock()) picker->tapClockPickerCancel();
        },
        platform::ui::kControlEventTouchUpInside);
    clockPickerWrapperView_->doneButton()->addTarget_action_forControlEvents(
        weakSelf, "tapClockPickerOK",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto picker = weakSelf.lock()) picker->tapClockPickerOK();
        },
        platform::ui::kControlEventTouchUpInside);
    navigationView->addSubview(clockPickerWrapperView_);
    navigationView->sendSubviewToBack(clockPickerWrapperView_);
}

// Safe to call without a panel, so the hide callback and finishDateStamp may both reach it.
// Clearing the delegate first keeps the panel from calling back while it is taken apart.
void SPXPostStampTableViewController::removeDatePicker() {
    if (!datePickerWrapperView_) return;
    datePickerWrapperView_->setDelegate({});
    if (dimmedBackgroundView_) dimmedBackgroundView_->removeFromSuperview();
    datePickerWrapperView_->removeFromSuperview();
    datePickerWrapperView_.reset();
    dimmedBackgroundView_.reset();
}

// Mirrors removeDatePicker for the clock panel, with the same early return when there is none.
void SPXPostStampTableViewController::removeClockPicker() {
    if (!clockPickerWrapperView_) return;
    clockPickerWrapperView_->setDelegate({});
    if (dimmedBackgroundView_) dimmedBackgroundView_->removeFromSuperview();
    clockPickerWrapperView_->removeFromSuperview();
    clockPickerWrapperView_.reset();
    dimmedBackgroundView_.reset();
}

// The dimming goes at once, while the panel slides away and is removed by didFinishHide when its
// hide has ended.
void SPXPostStampTableViewController::tapDatePickerCancel() {
    if (!datePickerWrapperView_) return;
    if (dimmedBackgroundView_) {
        dimmedBackgroundView_->setFrame(Rect());
        dimmedBackgroundView_->setHidden(true);
    }
    // With the stamp cleared, a finishDateStamp still waiting for glyph maps finds none and
    // delivers nothing.
    datePickerWrapperView_->setDateStamp(nullptr);
    datePickerWrapperView_->showDatePicker_withAnimation(false, true);
}

void SPXPostStampTableViewController::tapClockPickerCancel() {
    if (!clockPickerWrapperView_) return;
    if (dimmedBackgroundView_) {
        dimmedBackgroundView_->setFrame(Rect());
        dimmedBackgroundView_->setHidden(true);
    }
    // As with the date panel, a finishClockStamp that is still pending then ends without a result.
    clockPickerWrapperView_->setClockStamp(nullptr);
    clockPickerWrapperView_->showClockPicker_withAnimation(false, true);
}

// Removal waits for the end of the hide, so the panel stays in the view while it is still moving.
void SPXPostStampTableViewController::didFinishHide(SPXDatePickerWrapperView*) { removeDatePicker(); }
void SPXPostStampTableViewController::didFinishClockHide(SPXClockPickerWrapperView*) { removeClockPicker(); }

// Runs compose once all the glyph maps of the stamp are cached: at once, inside this call, if none
// is missing, otherwise later on the main queue. Compose must therefore look up its own state
// again when it runs.
void SPXPostStampTableViewController::fetchGlyphMapsThen(const StampPtr& stamp, std::function<void()> compose) {
    std::vector<platform::foundation::URL> missing;
    for (const auto& url : stamp->dateFontURLList().value_or(std::vector<platform::foundation::URL>{}))
        if (!hasCachedFile(url) || !cachedStampImage(url)) missing.push_back(url);
    // A stamp without a list of glyph URLs ends up here too and is composed right away.
    if (missing.empty()) {
        compose();
        return;
    }
    ensureStatusViews();
    view()->bringSubviewToFront(toastView_);
    SPXActivityHUD::showInView_status(view(), "Loading...");
    // The fetches run side by side and outlive this call, so the counter is atomic and shared
    // between them.
    auto successes = std::make_shared<std::atomic<std::size_t>>(0);
    auto group = std::make_shared<platform::dispatch::DispatchGroup>();
    auto queue = platform::dispatch::DispatchQueue::global(platform::dispatch::Priority::High);
    for (const auto& url : missing)
        group->async(queue, [url, successes] {
            if (UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(url, 2, std::string(kStampScope))) ++*successes;
        });
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    // Runs after the last fetch has ended, successful or not. It is all or nothing: with three
    // maps missing and two fetched, 2 does not equal 3, so the toast appears and nothing is
    // composed.
    group->notify(platform::dispatch::DispatchQueue::main(), [weakSelf, successes, count = missing.size(), compose] {
        auto picker = weakSelf.lock();
        if (!picker) return;
        SPXActivityHUD::dismiss();
        if (successes->load() == count)
            compose();
        else
            picker->showNetworkErrorToast();
    });
}

// Puts the panel out of sight but does not remove it, because finishDateStamp still needs its
// stamp and the date set on it after the glyph maps have arrived.
void SPXPostStampTableViewController::tapDatePickerOK() {
    if (!datePickerWrapperView_) return;
    if (dimmedBackgroundView_) {
        dimmedBackgroundView_->setFrame(Rect());
        dimmedBackgroundView_->setHidden(true);
    }
    if (auto navigationView = datePickerWrapperView_->superview()) navigationView->sendSubviewToBack(datePickerWrapperView_);
    datePickerWrapperView_->showDatePicker_withAnimation(false, false);
    auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(datePickerWrapperView_->dateStamp());
    // After a cancel the panel has no stamp, and the tap on OK leads to nothing.
    if (!stamp) return;
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    // The fetch may take a while, so the picker is held weakly and is looked up again when the
    // maps are there.
    fetchGlyphMapsThen(stamp, [weakSelf] {
        if (auto picker = weakSelf.lock()) picker->finishDateStamp();
    });
}

// Takes the same steps as tapDatePickerOK: dimming off, panel to the back and hidden, then the
// glyph maps, then finishClockStamp.
void SPXPostStampTableViewController::tapClockPickerOK() {
    if (!clockPickerWrapperView_) return;
    if (dimmedBackgroundView_) {
        dimmedBackgroundView_->setFrame(Rect());
        dimmedBackgroundView_->setHidden(true);
    }
    if (auto navigationView = clockPickerWrapperView_->superview()) navigationView->sendSubviewToBack(clockPickerWrapperView_);
    clockPickerWrapperView_->showClockPicker_withAnimation(false, false);
    auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(clockPickerWrapperView_->clockStamp());
    if (!stamp) return;
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    fetchGlyphMapsThen(stamp, [weakSelf] {
        if (auto picker = weakSelf.lock()) picker->finishClockStamp();
    });
}

void SPXPostStampTableViewController::finishDateStamp() {
    // The panel and its stamp are read afresh, since the user may have cancelled or opened another
    // panel while the glyph maps were loading.
    if (!datePickerWrapperView_) return;
    auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(datePickerWrapperView_->dateStamp());
    if (!stamp) return;
    // The composer asks for glyph maps by name, and each name is turned into its URL and read from
    // the disk cache. The plain this is enough because the function is used only within this call.
    const auto glyphMaps = [this, stamp](const std::string& name) { return cachedStampImage(stamp->dateFontURL(name)); };
    auto image = SPXDateClockStampMaker::composeDateStamp(*stamp, cachedStampImage(stamp->originalURL()), glyphMaps,
                                                          datePickerWrapperView_->datePicker()->date());
    if (auto target = delegate()) target->postStampTableViewController_didFinishWithDateStamp_image(this, stamp, image);
    // The panel goes last, because the date was read from its picker just above. The stamp itself
    // is held by the local pointer.
    removeDatePicker();
}

void SPXPostStampTableViewController::finishClockStamp() {
    if (!clockPickerWrapperView_) return;
    auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(clockPickerWrapperView_->clockStamp());
    if (!stamp) return;
    // The chosen time is split with the shared calendar, so 14:05 gives hour 14 and minute 5. A
    // part the calendar does not supply counts as 0.
    const auto parts = NSDateSPXAdditions::sharedCalendar()->components(
        platform::foundation::CalendarUnit::Hour | platform::foundation::CalendarUnit::Minute,
        clockPickerWrapperView_->clockPicker()->date());
    const auto glyphMaps = [this, stamp](const std::string& name) { return cachedStampImage(stamp->dateFontURL(name)); };
    auto image = SPXDateClockStampMaker::composeClockStamp(*stamp, cachedStampImage(stamp->originalURL()), glyphMaps,
                                                           parts.hour.value_or(0), parts.minute.value_or(0));
    // The delegate gets both the stamp and the composed image, since the original picture alone
    // does not show the chosen time.
    if (auto target = delegate()) target->postStampTableViewController_didFinishWithClockStamp_image(this, stamp, image);
    removeClockPicker();
}
