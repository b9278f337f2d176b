// The frame list's detail pages: the pager of pack detail pages it opens, leafs and closes, and
// what it does when a frame pack download completes.
#include "frames/SPXPostFrameTableViewController.h"

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "store/SPXStoreNotifications.h"
#include "ui/SPXBaseNavigationController.h"

namespace {

// Gives the page's index, or -2 when the page is null, of another type or reports a negative
// index. The value is -2 and not -1 because callers add or subtract one: -2 leads to -3 or -1,
// both rejected by isValidPageIndex, whereas -1 + 1 would be 0 and bring up the first page.
std::int64_t detailPageIndex(const std::shared_ptr<platform::ui::ViewController>& page) {
    auto detail = std::dynamic_pointer_cast<SPXFrameDownloadViewController>(page);
    return detail && detail->pageIndex() >= 0 ? detail->pageIndex() : -2;
}

// Accepts 0 up to count - 1, so an empty list rejects every index. Both values are signed, which
// keeps a step back from page 0 (-1) a plain negative number and not a huge unsigned one.
bool isValidPageIndex(std::int64_t index, std::int64_t count) { return index >= 0 && index < count; }

}  // namespace

// Copies the pack's new-mark date into its state record, so the record holds the date of the mark
// the user has seen. An index outside the current list, or an empty slot in it, leaves the records
// untouched.
void SPXPostFrameTableViewController::markSectionSeen(std::int64_t index) {
    const auto list = currentSectionList();
    if (!isValidPageIndex(index, static_cast<std::int64_t>(list.size())) || !list[index]) return;
    SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(list[index]->sectionId)->sectionNewMarkDate =
        list[index]->newmarkDate;
}

// Opens the pager on the given pack. The pack is looked up by pointer, not by id, so the caller
// must pass the same object that currentSectionList() holds; an equal copy is not found and
// nothing opens.
void SPXPostFrameTableViewController::didSelectSection(const std::shared_ptr<SPXCamFrameSection>& section) {
    if (!section) return;
    const auto list = currentSectionList();
    const auto found = std::find(list.begin(), list.end(), section);
    const std::int64_t index = found - list.begin();
    const auto count = static_cast<std::int64_t>(list.size());
    // A failed search leaves index equal to count, for example 3 in a list of three, and this
    // range check turns it away.
    if (!isValidPageIndex(index, count)) return;
    // Starting point for the first swipe: the didFinishAnimating callback compares the page it
    // lands on with this value to tell back from forward.
    previousPageIndex_ = static_cast<std::int32_t>(index);
    SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(section->sectionId)->sectionNewMarkDate = section->newmarkDate;
    auto pager = std::make_shared<SPXDownloadPageViewController>(SPXDownloadPageViewController::Kind::Frame);
    auto page = pageViewControllerForPageIndex(index);
    if (!page) return;
    auto self = std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    pager->setPageDelegate(std::static_pointer_cast<SPXDownloadPageViewControllerDelegate>(self));
    pager->setPageSource(std::static_pointer_cast<SPXDownloadPageSource>(self));
    pager->setViewControllers_direction_animated_completion({page}, SPXDownloadPageViewController::Direction::Forward,
                                                            false, nullptr);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(pager);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    // The completion holds both objects weakly, so a pending presentation keeps neither alive.
    // Inside it, "list" is this controller and no longer the vector of packs above.
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf = self;
    std::weak_ptr<SPXDownloadPageViewController> weakPager = pager;
    presentViewController_animated_completion(navigation, true, [weakSelf, weakPager, index, count] {
        if (auto list = weakSelf.lock()) list->hideFramePreviewWithAnimation(false);
        if (auto shown = weakPager.lock()) shown->updateButtonForIndex_listCount(index, count);
    });
    SPXClient::sharedClient()->sendSectionDetailEvent_logType(section->sectionId, 1);
}

// Single source of detail pages for opening, swiping and the buttons. The list is read again on
// each call, so an index refers to the list as it stands now, and null for an index outside it is
// what stops paging at either end.
std::shared_ptr<platform::ui::ViewController> SPXPostFrameTableViewController::pageViewControllerForPageIndex(std::int64_t index) {
    const auto list = currentSectionList();
    if (!isValidPageIndex(index, static_cast<std::int64_t>(list.size()))) return nullptr;
    return newFrameDownloadViewController(index, list, std::static_pointer_cast<SPXFrameDownloadViewControllerDelegate>(
                                                           std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this())));
}

std::shared_ptr<SPXFrameDownloadViewController> SPXPostFrameTableViewController::newFrameDownloadViewController(
    std::int64_t pageIndex, const std::vector<std::shared_ptr<SPXCamFrameSection>>& sectionList,
    const std::shared_ptr<SPXFrameDownloadViewControllerDelegate>& delegate) {
    return SPXFrameDownloadViewController::frameDownloadViewControllerForPageIndex_sectionList_delegate(pageIndex, sectionList,
                                                                                                       delegate);
}

// On page 0 this asks for -1 and gets null, so there is nothing before the first pack. An
// unrecognised page asks for -3, with the same result.
std::shared_ptr<platform::ui::ViewController> SPXPostFrameTableViewController::pageViewController_viewControllerBeforeViewController(
    SPXDownloadPageViewController*, const std::shared_ptr<platform::ui::ViewController>& page) {
    return pageViewControllerForPageIndex(detailPageIndex(page) - 1);
}

// With three packs, page 2 asks for 3 and gets null. An unrecognised page asks for -2 + 1 = -1,
// also null.
std::shared_ptr<platform::ui::ViewController> SPXPostFrameTableViewController::pageViewController_viewControllerAfterViewController(
    SPXDownloadPageViewController*, const std::shared_ptr<platform::ui::ViewController>& page) {
    return pageViewControllerForPageIndex(detailPageIndex(page) + 1);
}

// Neither flag is consulted: the page now in front decides. If a swipe falls back to where it
// began, the index equals previousPageIndex_ and no flick is logged. The button handlers store
// their target there beforehand, so a step made by button is not counted as a flick either.
void SPXPostFrameTableViewController::pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
    SPXDownloadPageViewController* pager, bool, const std::vector<std::shared_ptr<platform::ui::ViewController>>&, bool) {
    const auto pages = pager->viewControllers();
    if (pages.empty()) return;
    const auto index = detailPageIndex(pages.front());
    if (index < previousPageIndex_) TapsyTracker::didClickWithAreaId_action(std::string("cmr_fdl"), std::string("flickprev"));
    if (index > previousPageIndex_) TapsyTracker::didClickWithAreaId_action(std::string("cmr_fdl"), std::string("flicknext"));
    // Has to follow the two comparisons, which need the old value.
    previousPageIndex_ = static_cast<std::int32_t>(index);
    markSectionSeen(index);
    pager->updateButtonForIndex_listCount(index, static_cast<std::int64_t>(currentSectionList().size()));
}

// Moves the pager for the previous and next buttons. An index with no page ends the call before
// the pager is touched. Marking the pack as seen and refreshing the buttons wait for the
// completion, and the count is read then, so it reflects the list at the end of the animation.
void SPXPostFrameTableViewController::stepPager(SPXDownloadPageViewController* pager, std::int64_t index, bool forward) {
    auto page = pageViewControllerForPageIndex(index);
    if (!page) return;
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    // The raw pointer is turned into a weak one so that the completion can tell whether the pager
    // still exists. This needs a pager owned by a shared_ptr, as the one made in didSelectSection
    // is.
    std::weak_ptr<SPXDownloadPageViewController> weakPager =
        std::static_pointer_cast<SPXDownloadPageViewController>(pager->shared_from_this());
    pager->setViewControllers_direction_animated_completion(
        {page}, forward ? SPXDownloadPageViewController::Direction::Forward : SPXDownloadPageViewController::Direction::Reverse,
        true, [weakSelf, weakPager, index](bool) {
            auto self = weakSelf.lock();
            auto shown = weakPager.lock();
            if (!self || !shown) return;
            self->markSectionSeen(index);
            shown->updateButtonForIndex_listCount(index, static_cast<std::int64_t>(self->currentSectionList().size()));
        });
}

void SPXPostFrameTableViewController::downloadPageViewController_didTapPrevButton(
    SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) {
    TapsyTracker::didClickWithAreaId_action(std::string("cmr_fdl"), std::string("prev"));
    const auto index = detailPageIndex(page) - 1;
    // Stored before the step starts: going back from page 2 records 1, which matches the page that
    // didFinishAnimating would find in front.
    previousPageIndex_ = static_cast<std::int32_t>(index);
    stepPager(pager, index, false);
}

void SPXPostFrameTableViewController::downloadPageViewController_didTapNextButton(
    SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) {
    TapsyTracker::didClickWithAreaId_action(std::string("cmr_fdl"), std::string("next"));
    const auto index = detailPageIndex(page) + 1;
    previousPageIndex_ = static_cast<std::int32_t>(index);
    stepPager(pager, index, true);
}
