// The frame catalogue's new-mark checks: per category for the strip and the frame list, over the
// whole catalogue for the home screen's shop tile and the camera's mark.
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/NSDateStampDownload.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Calendar.h"

using platform::foundation::Calendar;
using platform::foundation::Date;
using platform::foundation::DateComponents;

namespace {

// Length of the mark's date window. Both entry points that start a check take it from here, so the
// plain check and the check with a delegate agree on which packs are new.
DateComponents fourteenDays() {
    DateComponents components;
    components.day = 14;
    return components;
}

}  // namespace

// Answers whether the category holds at least one new pack: not downloaded, not hidden, its mark
// date differing from the one kept in the section's state, and the present inside the date window.
// The loop doesn't stop at the first hit, because the delegate gets the full list of new packs.
bool SPXCamFrameListV4::hasUpdatedFrameWithDelegate_frameCategory_newMarkFrameList_calendar_dateComponents(
    std::weak_ptr<SPXCamFrameListDelegate> delegate, const SPXCamFrameCategory& category,
    std::map<std::uint32_t, std::vector<std::shared_ptr<SPXCamFrameSection>>>* newMarkList, const Calendar& calendar,
    const DateComponents& components) {
    const Date now = SPXDecoClock::now();
    const int index = getFrameCategoryIndex(category.categroyId.value_or(""));
    // Packs are collected only for a live delegate. Without one the return value is still right,
    // but found stays empty, and so does the entry written to newMarkList.
    const bool listing = !delegate.expired();
    std::vector<std::shared_ptr<SPXCamFrameSection>> found;
    bool result = false;
    {
        auto store = SPXPostDecoList::sharedObject();
        auto states = SPXFrameSectionStateManager::sharedObject();
        // Held just for the walk over the packs. It is released before the delegate's block is
        // queued, so no delegate code runs under the catalogue's lock.
        std::lock_guard<std::recursive_mutex> guard(store->frameDataLock());
        for (const auto& pack : category.sectionList) {
            if (!pack) continue;
            auto state = states->sectionStateInfo(pack->sectionId);
            if (state->downloadStatus == SPXSectionDownloadStatusDownloaded || pack->hideOnList) continue;
            // A stored date equal to the pack's current one silences the mark. Giving the pack a
            // different newmarkDate brings it back.
            if (state->sectionNewMarkDate && pack->newmarkDate && *state->sectionNewMarkDate == *pack->newmarkDate) continue;
            if (!pack->newmarkDate || now < *pack->newmarkDate) continue;  // no date: never new
            // The days are added to the result of calculateTomorrowMidnight, not to the mark date
            // itself. From a base of 2 March 00:00 the limit is 16 March 00:00, and a check at
            // exactly that instant still counts as new.
            const auto limit = calendar.dateByAddingComponents(components, NSDateStampDownload::calculateTomorrowMidnight(pack->newmarkDate));
            if (!limit || now > *limit) continue;
            result = true;
            if (listing) found.push_back(pack);
        }
    }
    if (newMarkList) (*newMarkList)[static_cast<std::uint32_t>(index)] = found;
    // The block owns copies of the list and index but holds the delegate weakly, so an owner that
    // goes away before the main queue gets here is skipped.
    platform::dispatch::DispatchQueue::main()->async([delegate, found, index] {
        auto alive = delegate.lock();
        if (!alive) return;
        // Sent even when the list is empty, so the delegate also hears that a category has nothing
        // new. The picture and colours need a first pack and are left out then.
        alive->updateNewmarkFrame_categoryIndex(found, index);
        if (found.empty()) return;
        const auto& first = found.front();
        std::optional<std::string> url;
        if (first->homeIconImage)
            if (auto icon = first->imageURL(*first->homeIconImage)) url = icon->absoluteString();
        alive->updateNewmarkFrame_backgroundColor_endBackgroundColor(url, first->backgroundColor, first->endBackgroundColor);
    });
    return result;
}

// Takes the first category as the shop without looking at its id, unlike the check below, which
// compares it with SHOP. An empty catalogue answers false.
bool SPXCamFrameListV4::hasUpdatedShopFrame() {
    const auto categories = SPXPostDecoList::sharedObject()->frameCategoryArray();
    return !categories.empty() && categories.front() && hasUpdatedFrame(*categories.front());
}

// Without checkAll the walk ends at the first category with a new pack, so the answer depends on
// catalogue order. With new packs in both a leading ordinary category and a later SHOP, checkAll
// false gives 2 and checkAll true gives 1.
int SPXCamFrameListV4::hasUpdatedFrameWithDelegate_checkAll(std::weak_ptr<SPXCamFrameListDelegate> delegate, bool checkAll) {
    auto store = SPXPostDecoList::sharedObject();
    // Must come before the category array is fetched, so that the loop sees the catalogue as the
    // removal leaves it.
    store->removeExpiredFrameSection();
    const auto categories = store->frameCategoryArray();
    const Calendar calendar("gregorian");
    const auto components = fourteenDays();
    std::map<std::uint32_t, std::vector<std::shared_ptr<SPXCamFrameSection>>> list;
    bool shop = false, any = false;
    for (const auto& category : categories) {
        if (!category) continue;
        if (!hasUpdatedFrameWithDelegate_frameCategory_newMarkFrameList_calendar_dateComponents(delegate, *category,
                                                                                                checkAll ? &list : nullptr,
                                                                                                calendar, components))
            continue;
        if (category->categroyId == std::optional<std::string>("SHOP")) shop = true;
        any = true;
        if (!checkAll) break;
    }
    if (checkAll)
        if (auto alive = delegate.lock()) alive->updateNewmarkFrame(list);
    return shop ? 1 : any ? 2 : 0;
}

// With no delegate and no list just the yes or no is left. The block queued on the main queue
// finds no delegate and returns at once.
bool SPXCamFrameListV4::hasUpdatedFrame(const SPXCamFrameCategory& category) {
    return hasUpdatedFrameWithDelegate_frameCategory_newMarkFrameList_calendar_dateComponents({}, category, nullptr,
                                                                                             Calendar("gregorian"), fourteenDays());
}
