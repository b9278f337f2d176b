/*
 * Builds the filter catalogue from the constant tables, lays the stored entries over it and draws
 * random filters from the part that is displayed. allFilterModelList_ holds the full set;
 * filterModelList_ and filterModelDic_ point at the same objects and are derived from it by
 * visibility, so a change of order or visibility needs both rebuilt and the probabilities worked
 * out again. Recorded uses go into a bounded history, from which the use counts are taken. The
 * swipe histories and the current selection live in the shared SPXCameraStatusManager, not in the
 * catalogue.
 */
#include "filters/SPXFilterManager.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "filters/FilterFioroFactory.h"
#include "foundation/NSStringSPXAdditions.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXStateManager.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::PropertyListSerialization;
using platform::foundation::Value;

namespace {

// Filter ids by display position.
constexpr std::array<int, SPXFilterManager::kBuiltInFilterCount> kDisplayOrder = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
    28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 53, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 54, 51, 52};

// Default random weight by filter id.
constexpr std::array<int, SPXFilterManager::kBuiltInFilterCount> kWeights = {
    10, 4, 10, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 4, 3, 4, 3, 3, 3, 3, 3,
    3,  3, 3,  3, 3, 3, 3, 3, 3, 4, 2, 2, 2, 2, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 4, 3};

std::string documents(const std::string& name) { return SPXFilterManager::documentPath(name); }

// The integers of a stored id list, oldest first; other values are skipped with one log line.
std::vector<int> readIdList(const std::string& fileName) {
    std::vector<int> ids;
    const std::string path = documents(fileName);
    std::error_code ec;
    // A file that is not there yet is a normal start and gives an empty list without a log line;
    // only a file that exists but cannot be read is logged.
    if (!std::filesystem::exists(path, ec)) return ids;
    auto array = PropertyListSerialization::arrayWithContentsOfFile(path);
    if (!array) {
        platform::foundation::log("SPXFilterManager: " + fileName + " cannot be read; starting empty");
        return ids;
    }
    std::size_t skipped = 0;
    for (const auto& value : *array) {
        // The range is checked before the cast below, because a value outside 32 bits would
        // otherwise turn into some other id.
        if (!value.isInteger() || value.integerValue() < INT32_MIN || value.integerValue() > INT32_MAX) {
            ++skipped;
            continue;
        }
        ids.push_back(static_cast<int>(value.integerValue()));
    }
    if (skipped) platform::foundation::log("SPXFilterManager: " + fileName + ": skipped " + std::to_string(skipped) + " values that are not ids");
    return ids;
}

void writeIdList(const std::vector<int>& ids, const std::string& fileName) {
    Array array;
    for (int id : ids) array.emplace_back(id);
    PropertyListSerialization::writeToFile_atomically(Value(std::move(array)), documents(fileName), true);
}

}  // namespace

SPXFilterManager::SPXFilterManager()
    : statusManager_(SPXCameraStatusManager::sharedInstance()), previousAppVersion_(SPXSettings::previousAppVersion()) {
    // The entries must exist before the statistics: loadFilterData writes use counts and
    // probabilities into filterModelList_, which is filled here.
    loadAllFilterModelData();
    loadFilterData();
}

std::string SPXFilterManager::documentPath(const std::string& fileName) {
    return platform::foundation::Sandbox::current().documents() + "/" + fileName;
}

void SPXFilterManager::removeAllFilterFileCacheData() {
    for (const char* name : {kAllFilterModelFileName, kUseHistoryFileName, kRecentRandomFileName}) {
        const std::string path = documentPath(name);
        // symlink_status looks at the path itself and does not follow a link, so a link whose
        // target is gone still counts as present and is removed.
        if (std::filesystem::exists(std::filesystem::symlink_status(path)))
            platform::foundation::removeOwnFile(path);
    }
}

// ---- Built-in table ----

std::string SPXFilterManager::filterNameWithFilterType(int filterId) {
    // The engine names its looks; the catalogue shows the same names.
    const char* name = FilterFioroLookName(filterId);
    // A std::string must not be built from a null pointer, so an id without a look name becomes
    // the empty string.
    return name ? name : "";
}

// Searches the table for the id and answers where it stands. Id 53 stands right after 38, so its
// position is 39, and id 39 moves to position 40; id 54 is at 52.
int SPXFilterManager::filterOrderWithFilterType(int filterId) {
    for (int position = 0; position < kBuiltInFilterCount; ++position)
        if (kDisplayOrder[position] == filterId) return position;
    // The same value as the real position of id 0, so a caller cannot tell an unlisted id from the
    // first filter by the result.
    return 0;
}

int SPXFilterManager::getFilterWeight(int filterId) {
    return filterId >= 0 && filterId < kBuiltInFilterCount ? kWeights[filterId] : 4;
}

int SPXFilterManager::getFilterPower(int filterId) {
    switch (filterId) {
        case 6: case 7: case 16: case 17: case 19: case 21: case 23: case 26:
        case 29: case 30: case 31: case 33: case 35: case 36: case 48: case 49:
            return 80;
        default:
            return 100;
    }
}

bool SPXFilterManager::isOrboFilter(int filterId) { return filterId == 2 || filterId == 37 || filterId == 41 || filterId == 42; }

int SPXFilterManager::getFilterPatternCount(int filterId) { return FilterFioroGetFilterRandomCount(filterId); }

std::string SPXFilterManager::getFilterVersion(int filterId) { return filterId == 54 ? "11.0.3" : "1.0.0"; }

// ---- Loading ----

void SPXFilterManager::addFilterModelWithFilterID_name_filterVersion_patternCount_defaultWeight_filterPower_isOrboFilter(
    int filterId, const std::string& name, const std::string& version, int patternCount, int defaultWeight,
    int filterPower, bool orbo) {
    auto model = std::make_shared<SPXFilterModel>();
    // The index is the list size before the entry is added. Since setAllFilterModelData registers
    // ids in ascending order into a cleared list, index and id agree there.
    model->setImageIndex(static_cast<int>(allFilterModelList_.size()));
    model->setFilterID(filterId);
    model->setFilterName(name);
    // The key starts out equal to the name. findInAll matches the order editor's entries by this
    // key and not by id, so two entries must not share one.
    model->setFilterNameKey(name);
    model->setFilterVersion(version);
    model->setPatternCount(patternCount);
    model->setVignettingWeight(2.0f);
    model->setDefaultWeight(defaultWeight);
    model->setIsFilterDisplayOn(true);
    model->setFilterPower(filterPower);
    model->setIsOrboFilter(orbo);
    model->setFilterOrder(filterOrderWithFilterType(filterId));
    allFilterModelList_.push_back(std::move(model));
}

// Appends without clearing, so the caller empties allFilterModelList_ first; a second call on a
// filled list would register each id twice.
void SPXFilterManager::setAllFilterModelData() {
    for (int id = 0; id < kBuiltInFilterCount; ++id)
        addFilterModelWithFilterID_name_filterVersion_patternCount_defaultWeight_filterPower_isOrboFilter(
            id, filterNameWithFilterType(id), getFilterVersion(id), getFilterPatternCount(id), getFilterWeight(id), getFilterPower(id),
            isOrboFilter(id));
}

Dictionary SPXFilterManager::encodeAllFilterModelData(const ModelList& list) {
    Array entries;
    for (const auto& model : list)
        if (model) entries.emplace_back(model->dictionaryFromObject());
    Dictionary data;
    data[kAllFilterModelKey] = Value(std::move(entries));
    return data;
}

SPXFilterManager::ModelList SPXFilterManager::decodeAllFilterModelData(const Dictionary& data) {
    ModelList list;
    auto found = data.find(kAllFilterModelKey);
    const Array* entries = found == data.end() ? nullptr : found->second.asArray();
    if (!entries) return list;
    std::size_t skipped = 0;
    std::vector<int> seen;
    for (const auto& entry : *entries) {
        const Dictionary* dictionary = entry.asDictionary();
        if (!dictionary) {
            ++skipped;
            continue;
        }
        auto model = std::make_shared<SPXFilterModel>(*dictionary);
        // The first entry with an id wins. A second one would appear twice in the displayed list
        // while filterModelDic_ has room for one object per id.
        if (std::find(seen.begin(), seen.end(), model->filterID()) != seen.end()) {
            ++skipped;
            continue;
        }
        seen.push_back(model->filterID());
        list.push_back(std::move(model));
    }
    if (skipped)
        platform::foundation::log("SPXFilterManager: " + std::string(kAllFilterModelFileName) + ": skipped " +
                                  std::to_string(skipped) + " damaged or repeated entries");
    return list;
}

void SPXFilterManager::loadAllFilterModelData() {
    allFilterModelList_.clear();
    filterModelList_.clear();
    const std::string path = documentPath(kAllFilterModelFileName);
    std::error_code ec;
    // With the error code, a failing check does not throw; it reads as no file, and the built-in
    // catalogue is used.
    const bool fileExists = std::filesystem::exists(path, ec);
    // The built-in entries are needed either way: as the whole catalogue when nothing usable is
    // stored, or as the reference for finding ids that the stored file lacks.
    setAllFilterModelData();

    if (fileExists) {
        auto data = PropertyListSerialization::dictionaryWithContentsOfFile(path);
        ModelList stored = data ? decodeAllFilterModelData(*data) : ModelList{};
        if (stored.empty()) {
            platform::foundation::log("SPXFilterManager: " + std::string(kAllFilterModelFileName) +
                                      " holds no entries; using the built-in catalogue");
        } else {
            // Keeps the built-in entries alive before the list is replaced, since the loop below
            // may insert some of them.
            const ModelList builtIn = allFilterModelList_;
            allFilterModelList_ = std::move(stored);
            for (const auto& model : allFilterModelList_) {
                // Pattern counts belong to the engine, whatever an older file says; the vignetting
                // level has no key in the file and takes the registration value.
                model->setPatternCount(getFilterPatternCount(model->filterID()));
                model->setVignettingWeight(2.0f);
            }
            // A built-in filter that the stored file does not know goes in second place, behind
            // the first entry, which keeps its order. If 53 and 54 are both missing, 53 is
            // inserted with order 1; then 54 moves it to order 2 and takes order 1 itself, so the
            // higher id ends up in front.
            for (const auto& entry : builtIn) {
                const bool present = std::any_of(allFilterModelList_.begin(), allFilterModelList_.end(),
                                                 [&](const ModelPtr& model) { return model->filterID() == entry->filterID(); });
                if (present) continue;
                // Starts at 1 to leave the first entry alone. The others move up by one to free
                // order 1 for the new entry. The list is not empty here, so begin() + 1 below is a
                // valid place to insert.
                for (std::size_t i = 1; i < allFilterModelList_.size(); ++i)
                    allFilterModelList_[i]->setFilterOrder(allFilterModelList_[i]->filterOrder() + 1);
                entry->setFilterOrder(1);
                allFilterModelList_.insert(allFilterModelList_.begin() + 1, entry);
            }
        }
    }

    for (const auto& model : allFilterModelList_) {
        // Gives each filter that has random patterns a pattern from the start, hidden ones
        // included, so one that is shown later has one too.
        if (model->patternCount() > 0) model->nextRandomPatternId();
        if (model->isFilterDisplayOn()) filterModelList_.push_back(model);
    }
    updateFilterOrder();
    updateFilterModelDic();
    checkFilterDisplayModification();
}

void SPXFilterManager::updateFilterOrder() {
    // The sort is stable, so entries with equal order keep their sequence from allFilterModelList_
    // and the displayed positions do not vary between rebuilds.
    std::stable_sort(filterModelList_.begin(), filterModelList_.end(),
                     [](const ModelPtr& a, const ModelPtr& b) { return a->filterOrder() < b->filterOrder(); });
}

void SPXFilterManager::updateFilterModelDic() {
    // Holds displayed entries only, so a lookup by id answers nullptr for a hidden filter just as
    // for an unknown one. It has to be rebuilt after each change of filterModelList_.
    filterModelDic_.clear();
    for (const auto& model : filterModelList_) filterModelDic_[model->filterID()] = model;
}

void SPXFilterManager::checkFilterDisplayModification() {
    // The mark is sticky: once a filter has been found hidden it stays true for the life of this
    // object, even if all filters are shown again. It makes the random pick draw by probability.
    if (isFilterDisplayModified_) return;
    isFilterDisplayModified_ = std::any_of(allFilterModelList_.begin(), allFilterModelList_.end(),
                                           [](const ModelPtr& model) { return !model->isFilterDisplayOn(); });
}

// ---- Lookups ----

SPXFilterManager::ModelPtr SPXFilterManager::filterModelAtIndex(long index) const {
    return index >= 0 && index < static_cast<long>(filterModelList_.size()) ? filterModelList_[index] : nullptr;
}

SPXFilterManager::ModelPtr SPXFilterManager::filterModelForFilterID(int filterId) const {
    auto found = filterModelDic_.find(filterId);
    return found == filterModelDic_.end() ? nullptr : found->second;
}

int SPXFilterManager::filterIndexForFilterID(int filterId) const {
    for (std::size_t i = 0; i < filterModelList_.size(); ++i)
        if (filterModelList_[i]->filterID() == filterId) return static_cast<int>(i);
    // One past the last position when the id is not displayed. filterModelAtIndex answers nullptr
    // for that value, so the result can be passed on without a separate test.
    return numberOfFilters();
}

bool SPXFilterManager::isRandomFilter(long index) const {
    auto model = filterModelAtIndex(index);
    return model && model->patternCount() > 0;
}

bool SPXFilterManager::shouldHideRandomButton() const {
    // True when nothing but id 0 is displayed, and also for an empty list, for which none_of is
    // true.
    return std::none_of(filterModelList_.begin(), filterModelList_.end(),
                        [](const ModelPtr& model) { return model->filterID() != 0; });
}

int SPXFilterManager::filterUseCount(int filterId) const {
    auto found = filterUseCountedSet_.find(filterId);
    return found == filterUseCountedSet_.end() ? 0 : found->second;
}

// ---- New marks ----

bool SPXFilterManager::shouldShowNewmarkAtStaticFilterIndex(long index) const {
    // The first position never carries a mark, and without a previous version there is nothing to
    // compare with.
    if (index == 0 || !previousAppVersion_) return false;
    auto model = filterModelAtIndex(index);
    if (!model) return false;
    // Checked marks are looked up by filter name and not by position, so reordering the list does
    // not bring a mark back.
    if (SPXStateManager::sharedInstance()->isFilterNewMarkChecked(model->filterName())) return false;
    return NSStringSPXAdditions::compareVersion(*previousAppVersion_, model->filterVersion().value_or("")) <= 0;
}

bool SPXFilterManager::shouldShowNewmarkForStaticFilters() const {
    for (long i = 0; i < numberOfFilters(); ++i)
        if (shouldShowNewmarkAtStaticFilterIndex(i)) return true;
    return false;
}

// ---- Order editor ----

SPXFilterManager::ModelPtr SPXFilterManager::findInAll(const std::optional<std::string>& nameKey) const {
    // Searches the full list, because the order editor's entries can be hidden ones that
    // filterModelDic_ does not hold.
    for (const auto& model : allFilterModelList_)
        if (model->filterNameKey() == nameKey) return model;
    return nullptr;
}

// Compares order and visibility with the catalogue's own entries. The list must hold separate
// copies: if it shared the catalogue's objects, each would be compared with itself and no change
// would be found. Null entries and unknown keys count as unchanged.
bool SPXFilterManager::isFilterSettingChanged(const ModelList& list) const {
    for (const auto& entry : list) {
        if (!entry) continue;
        auto mine = findInAll(entry->filterNameKey());
        if (mine && (mine->filterOrder() != entry->filterOrder() || mine->isFilterDisplayOn() != entry->isFilterDisplayOn()))
            return true;
    }
    return false;
}

bool SPXFilterManager::isFilterDisplayChanged(const ModelList& list) const {
    for (const auto& entry : list) {
        if (!entry) continue;
        auto mine = findInAll(entry->filterNameKey());
        // Order is left out on purpose of this test: a list that was only rearranged answers false
        // here and true in isFilterSettingChanged.
        if (mine && mine->isFilterDisplayOn() != entry->isFilterDisplayOn()) return true;
    }
    return false;
}

// Copies order and visibility into the existing objects instead of replacing them, so pointers to
// them stay valid. The displayed list is then rebuilt from the full one. Nothing is written to
// disk here; saveAllFilterModelData does that.
void SPXFilterManager::updateFilterModelsWithList(const ModelList& list) {
    for (const auto& entry : list) {
        if (!entry) continue;
        auto mine = findInAll(entry->filterNameKey());
        if (!mine) continue;
        mine->setFilterOrder(entry->filterOrder());
        mine->setIsFilterDisplayOn(entry->isFilterDisplayOn());
    }
    filterModelList_.clear();
    for (const auto& model : allFilterModelList_)
        if (model->isFilterDisplayOn()) filterModelList_.push_back(model);
    updateFilterOrder();
    updateFilterModelDic();
    checkFilterDisplayModification();
    // Must come after the rebuild, because the probabilities are shares of the displayed entries
    // only. Hiding a filter has to spread its share over the rest.
    updateRandomProbability();
}

bool SPXFilterManager::saveAllFilterModelData() const {
    // Stores the full list, hidden entries included. With only the displayed ones stored, the next
    // load would take the hidden filters for missing and insert them again as visible.
    return PropertyListSerialization::writeToFile_atomically(Value(encodeAllFilterModelData(allFilterModelList_)),
                                                             documentPath(kAllFilterModelFileName), true);
}

// ---- Use statistics ----

void SPXFilterManager::loadFilterData() {
    filterUseHistory_ = readIdList(kUseHistoryFileName);
    if (filterUseHistory_.size() > kUseHistoryLimit)
        filterUseHistory_.erase(filterUseHistory_.begin(), filterUseHistory_.end() - kUseHistoryLimit);
    recentlyUsedRandomFilter_ = readIdList(kRecentRandomFileName);
    if (recentlyUsedRandomFilter_.size() > kRecentRandomLimit)
        recentlyUsedRandomFilter_.erase(recentlyUsedRandomFilter_.begin(), recentlyUsedRandomFilter_.end() - kRecentRandomLimit);
    filterUseCountedSet_.clear();
    // Counted after the trim, so that the counts match the history that is kept.
    // useFilterWithFilterId later changes both together.
    for (int id : filterUseHistory_) ++filterUseCountedSet_[id];
    for (const auto& model : filterModelList_) model->setUseCount(filterUseCount(model->filterID()));
    updateRandomProbability();
}

void SPXFilterManager::setUseCountOfId(int filterId) {
    // Does nothing for an id that is not displayed, which can happen when an old use of a filter
    // hidden since then leaves the history.
    if (auto model = filterModelForFilterID(filterId)) model->setUseCount(filterUseCount(filterId));
}

void SPXFilterManager::useFilterWithFilterId(int filterId) {
    // Only displayed filters are counted: a hidden or unknown id has no entry to weigh.
    if (!filterModelForFilterID(filterId)) return;
    filterUseHistory_.push_back(filterId);
    ++filterUseCountedSet_[filterId];
    setUseCountOfId(filterId);
    if (filterUseHistory_.size() > kUseHistoryLimit) {
        const std::size_t excess = filterUseHistory_.size() - kUseHistoryLimit;
        // Runs from the higher index down, so an erase does not move the elements still to be
        // removed. With an excess of 2 it removes index 1 and then index 0.
        for (std::size_t i = excess; i-- > 0;) {
            const int removed = filterUseHistory_[i];
            // An id whose count reaches 0 leaves the map, so the map holds just the ids that stand
            // in the history.
            if (--filterUseCountedSet_[removed] <= 0) filterUseCountedSet_.erase(removed);
            filterUseHistory_.erase(filterUseHistory_.begin() + static_cast<long>(i));
            setUseCountOfId(removed);
        }
    }
    // Follows the count updates, for the used filter and for those dropped from the history, so
    // the new shares are worked out from the final state.
    updateRandomProbability();
    saveUseHistory();
}

void SPXFilterManager::updateRandomProbability() {
    float sum = 0;
    for (const auto& model : filterModelList_) sum += model->randomWeight();
    // Turns weights into percentages: weights 4, 4 and 2 give 40, 40 and 20. A sum of 0 gives each
    // entry 0 instead of dividing by it, and nextFilterFromRandomProbability then draws uniformly.
    for (const auto& model : filterModelList_) model->setRandomProbability(sum > 0 ? model->randomWeight() / sum * 100.0f : 0.0f);
}

void SPXFilterManager::saveUseHistory() const { writeIdList(filterUseHistory_, kUseHistoryFileName); }
void SPXFilterManager::saveRecentRandomFilter() const { writeIdList(recentlyUsedRandomFilter_, kRecentRandomFileName); }

// ---- Random pick ----

SPXFilterManager::ModelPtr SPXFilterManager::nextFilterFromRandomDefaultWeight() const {
    if (filterModelList_.empty()) return nullptr;
    std::uint32_t sum = 0;
    for (const auto& model : filterModelList_)
        if (model->defaultWeight() > 2) sum += static_cast<std::uint32_t>(model->defaultWeight());
    if (sum == 0) return filterModelList_[SPXFilterModel::random32() % filterModelList_.size()];
    // Each entry owns a run of numbers as long as its weight. Weights 10, 4, 2 and 3 give a sum of
    // 17: r from 0 to 9 picks the first, 10 to 13 the second and 14 to 16 the fourth; the third is
    // passed over.
    const std::uint32_t r = SPXFilterModel::random32() % sum;
    std::uint32_t running = 0;
    for (const auto& model : filterModelList_) {
        // Has to skip the same entries as the sum above, or the runs would no longer fill the
        // range of r exactly.
        if (model->defaultWeight() <= 2) continue;
        running += static_cast<std::uint32_t>(model->defaultWeight());
        if (r < running) return model;
    }
    return filterModelList_.back();
}

SPXFilterManager::ModelPtr SPXFilterManager::nextFilterFromRandomProbability() const {
    if (filterModelList_.empty()) return nullptr;
    float total = 0;
    for (const auto& model : filterModelList_) total += std::max(0.0f, model->randomProbability());
    // Written as a negation so that a total that is not a number also falls back to the uniform
    // draw.
    if (!(total > 0)) return filterModelList_[SPXFilterModel::random32() % filterModelList_.size()];
    // Draws in tenths of a percent, hence the factor 10 below. Probabilities 40, 40 and 20 end at
    // 400, 800 and 1000, so r = 399 picks the first, 400 the second and 800 the third.
    const float r = static_cast<float>(SPXFilterModel::random32() % 1000);
    float running = 0;
    for (const auto& model : filterModelList_) {
        running += model->randomProbability() * 10.0f;
        if (r < running) return model;
    }
    return filterModelList_.back();
}

SPXFilterManager::ModelPtr SPXFilterManager::nextRandomWithRandomVignettingWeight(int) {
    if (filterModelList_.empty()) return nullptr;
    // At least one displayed filter must stay outside the recent list, or the loop below could
    // find nothing new. With 3 displayed the limit is 2, with 55 it is 5, and with a single one it
    // is 0, which allows the same filter again. The empty list has returned already, so the
    // subtraction cannot wrap.
    const std::size_t limit = std::min(filterModelList_.size() - 1, kRecentRandomLimit);
    auto trimRecent = [&] {
        if (recentlyUsedRandomFilter_.size() > limit)
            recentlyUsedRandomFilter_.erase(recentlyUsedRandomFilter_.begin(),
                                            recentlyUsedRandomFilter_.end() - static_cast<long>(limit));
    };
    // Needed before the draw as well: the recent list may date from a time when more filters were
    // displayed.
    trimRecent();
    ModelPtr picked;
    // Draws again while the pick is among the recent ones. The bound ends the loop when the
    // remaining filters have next to no probability; the last draw then stands, even if it is a
    // recent one.
    for (int attempt = 0; attempt < 100001; ++attempt) {
        // The default weights decide until 10 uses are recorded. A filter found hidden switches to
        // the probabilities at once.
        const bool byProbability = filterUseHistory_.size() >= 10 || isFilterDisplayModified_;
        picked = byProbability ? nextFilterFromRandomProbability() : nextFilterFromRandomDefaultWeight();
        if (std::find(recentlyUsedRandomFilter_.begin(), recentlyUsedRandomFilter_.end(), picked->filterID()) ==
            recentlyUsedRandomFilter_.end())
            break;
    }
    // Pattern and vignetting are written into the catalogue's own entry, so a later pick of the
    // same filter overwrites them. The swipe history therefore keeps copies.
    if (picked->patternCount() > 0) picked->nextRandomPatternId();
    picked->setVignettingId(statusManager_->selectedVignettingId());
    recentlyUsedRandomFilter_.push_back(picked->filterID());
    // The new id may have pushed the list past the limit; trimming before the save keeps the
    // stored file within it too.
    trimRecent();
    saveRecentRandomFilter();
    return picked;
}

SPXFilterManager::ModelPtr SPXFilterManager::currentSelectedModel() const {
    // Answers nullptr when the selected filter is not displayed; the swipe methods test for that.
    return filterModelForFilterID(statusManager_->selectedFilterId());
}

void SPXFilterManager::addFilterModelToSwipeRandomFilterHistoryBackward(const ModelPtr& model) {
    if (!model) return;
    auto& backward = statusManager_->swipeRandomFilterHistoryBackward();
    // Stores a copy, so the entry keeps the pattern and vignetting it was shown with. The newest
    // stands at the back, and the oldest is dropped from the front beyond the limit.
    backward.push_back(model->copyWithZone());
    if (backward.size() > kSwipeHistoryLimit) backward.erase(backward.begin());
}

SPXFilterManager::ModelPtr SPXFilterManager::nextRandomFilterModelWithRandomVignettingWeight(int randomVignettingWeight) {
    auto& forward = statusManager_->swipeRandomFilterHistoryForward();
    const ModelPtr current = currentSelectedModel();
    // If the next look to replay has the id of the selected one, replaying it would not change the
    // filter. It is moved to the backward history and the one behind it is used.
    if (!forward.empty() && current && forward.front() && forward.front()->filterID() == current->filterID()) {
        forward.erase(forward.begin());
        addFilterModelToSwipeRandomFilterHistoryBackward(current);
    }
    ModelPtr result;
    if (!forward.empty()) {
        result = forward.front();
        forward.erase(forward.begin());
    } else {
        // Only with nothing left to replay is a new filter drawn. The result is nullptr when no
        // filter is displayed, and the call below ignores that.
        result = nextRandomWithRandomVignettingWeight(randomVignettingWeight);
    }
    addFilterModelToSwipeRandomFilterHistoryBackward(result);
    return result;
}

SPXFilterManager::ModelPtr SPXFilterManager::prevRandomFilterModelWithSwipeRight() {
    auto& backward = statusManager_->swipeRandomFilterHistoryBackward();
    auto& forward = statusManager_->swipeRandomFilterHistoryForward();
    if (backward.empty()) return nullptr;
    const ModelPtr current = currentSelectedModel();
    // The newest backward entry is normally the look on screen, so it moves to the forward history
    // and the one before it is shown. With A, B behind and B selected, B goes forward and A is
    // returned; the next swipe the other way then replays B. If another filter is selected,
    // nothing moves and the newest entry itself is returned.
    if (current && backward.back() && backward.back()->filterID() == current->filterID()) {
        forward.insert(forward.begin(), backward.back()->copyWithZone());
        backward.pop_back();
    }
    // The step back past the first recorded look ends at filter 0, or at nullptr if that is not
    // displayed.
    if (backward.empty()) return filterModelForFilterID(0);
    // The returned entry stays in the history and is the same object, so changing it changes what
    // is replayed later.
    return backward.back();
}
