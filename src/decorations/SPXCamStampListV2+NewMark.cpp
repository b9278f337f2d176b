// The stamp catalogue's new-mark checks: per category for the picker's tabs, over the whole
// catalogue (with the stamp shop's cached stores) for the home screen, editor and camera.
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/NSDateStampDownload.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Calendar.h"

using platform::foundation::Calendar;
using platform::foundation::Date;
using platform::foundation::DateComponents;

namespace {


// Only the day field is set, so the length of the window is left to the calendar's own arithmetic
// and not to a fixed number of seconds.
DateComponents fourteenDays() {
    DateComponents components;
    components.day = 14;
    return components;
}

// Whether a pack with this new-mark date, seen date and install state is new at `now`.
bool isNewAt(Date now, const std::optional<Date>& newmarkDate, const SPXStampSectionState& state, const Calendar& calendar,
             const DateComponents& components) {
    // An installed pack is not new, whatever its dates say.
    if (state.downloadStatus == SPXSectionDownloadStatusDownloaded) return false;
    if (!newmarkDate) return false;  // its window lies in the distant past
    // The seen mark holds the new-mark date that was seen, not the time of viewing. Giving the
    // pack another new-mark date therefore makes it new again.
    if (state.sectionNewMarkDate && *state.sectionNewMarkDate == *newmarkDate) return false;
    if (now < *newmarkDate) return false;
    // The window is counted from the midnight after the new-mark date, not from the date itself.
    // With 14 days and a mark of 1 March 10:00, that midnight is 2 March 00:00 and the window ends
    // on 16 March 00:00.
    const auto end = calendar.dateByAddingComponents(components, NSDateStampDownload::calculateTomorrowMidnight(newmarkDate));
    // Both ends belong to the window: a pack is new at the exact start and at the exact end. If
    // the calendar yields no end date, the pack is not new.
    return end && !(now > *end);
}

// An empty or dead delegate queues nothing, which lets the plain checks pass {} and share this
// path. The block holds only a weak reference and locks it again on the main queue, because the
// delegate may go away in between. Being asynchronous, the call does not run inside the caller's
// hold on the stamp data lock.
void tellDelegate(const std::weak_ptr<SPXCamStampListDelegate>& delegate, std::optional<std::string> url, std::uint32_t color) {
    if (delegate.expired()) return;
    platform::dispatch::DispatchQueue::main()->async([delegate, url = std::move(url), color] {
        if (auto alive = delegate.lock()) alive->updateNewmarkStamp_backgroundColor(url, color);
    });
}

}  // namespace

bool SPXCamStampListV2::hasUpdatedStampWithDelegate_stampCategory_calendar_dateComponents(
    const std::weak_ptr<SPXCamStampListDelegate>& delegate, const SPXCamStampCategory& category, const Calendar& calendar,
    const DateComponents& components) {
    // A category without an id gets -1, so it passes the next test and its packs are still
    // checked.
    const auto slot = category.categroyId ? categoryIndexFromId(*category.categroyId) : -1;
    if (slot == 1) return false;
    const Date now = SPXDecoClock::now();
    auto store = SPXPostDecoList::sharedObject();
    auto states = SPXSectionStateManager::sharedObject();
    // Held for the whole walk over the packs. The mutex is recursive, so a thread that already
    // owns it may call this check.
    std::lock_guard<std::recursive_mutex> guard(store->stampDataLock());
    for (const auto& pack : category.sectionList) {
        auto state = states->sectionStateInfo(pack->sectionId);
        if (pack->hideOnList) continue;
        if (!isNewAt(now, pack->newmarkDate, *state, calendar, components)) continue;
        std::optional<std::string> url;
        // The picture is optional: without shop stamps, or without a thumbnail on the first one,
        // the delegate still gets the colour with an empty url.
        if (pack->representativeStampListForShop && !pack->representativeStampListForShop->empty())
            if (auto thumbnail = pack->representativeStampListForShop->front()->thumbnailURL())
                url = thumbnail->absoluteString();
        tellDelegate(delegate, url, pack->backgroundColorInHome);
        // The first match in list order ends the search, so the delegate hears of one pack at
        // most, not necessarily the one with the latest date.
        return true;
    }
    return false;
}

bool SPXCamStampListV2::hasUpdatedStampCategory_calendar_dateComponents(const SPXCamStampCategory& category,
                                                                        const Calendar& calendar,
                                                                        const DateComponents& components) {
    return hasUpdatedStampWithDelegate_stampCategory_calendar_dateComponents({}, category, calendar, components);
}

bool SPXCamStampListV2::hasUpdatedStampCategory(const SPXCamStampCategory& category) {
    Calendar calendar("gregorian");
    return hasUpdatedStampCategory_calendar_dateComponents(category, calendar, fourteenDays());
}

// Expired sections are removed before the categories are read, so they cannot count as new. The
// first category with a hit decides the answer: if another category with a new pack stands before
// the shop, the result is 2 even when the shop has new packs too.
int SPXCamStampListV2::hasUpdatedStampWithDelegate(const std::weak_ptr<SPXCamStampListDelegate>& delegate) {
    auto store = SPXPostDecoList::sharedObject();
    store->removeExpiredStampSection();
    const auto categories = store->stampCategoryArray();
    Calendar calendar("gregorian");
    const auto components = fourteenDays();
    for (const auto& category : categories) {
        const bool isShop = category->categroyId == std::optional<std::string>("SHOP");
        if (hasUpdatedStampWithDelegate_stampCategory_calendar_dateComponents(delegate, *category, calendar, components))
            return isShop ? 1 : 2;
        if (!isShop) continue;
        // The cached stores are consulted only once the shop category itself has nothing new.
        // Without a cache the loop goes on to the next category.
        if (auto stores = SPXPostDecoList::loadStoreListCache())
            for (const auto& shop : stores->storeList)
                if (SPXCamStoreList::hasUpdatedWithSectionSummary_calendar_dateComponents(shop->sectionSummaries, calendar,
                                                                                         components)) {
                    const auto url = shop->representativeURL();
                    tellDelegate(delegate, url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, 0xFFFFFF);
                    return 1;
                }
    }
    return 0;
}

int SPXCamStampListV2::hasUpdatedStamp() { return hasUpdatedStampWithDelegate({}); }

// Applies the same rule as the pack check to a store's section summaries, with one clock reading
// for the whole list. An empty list is not new.
bool SPXCamStoreList::hasUpdatedWithSectionSummary_calendar_dateComponents(
    const std::vector<std::shared_ptr<SPXCamSectionSummary>>& summaries, const Calendar& calendar,
    const DateComponents& components) {
    const Date now = SPXDecoClock::now();
    auto states = SPXSectionStateManager::sharedObject();
    for (const auto& summary : summaries)
        if (isNewAt(now, summary->newmarkDate, *states->sectionStateInfo(summary->sectionId), calendar, components))
            return true;
    return false;
}
