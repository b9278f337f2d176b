// SPXFilterManager: the filter catalogue. The 55 built-in filters (ids 0-54) with their fixed
// attributes, the user's display order and visibility of them (the displayed list, whose
// positions every picker uses), lookups by id and by position, new marks for filters newer than
// the version that ran before the last upgrade; and the use statistics and weighted random pick
// behind the camera's swipes.
//
// Not a singleton: the camera screen and the editor each make their own. All catalogues share
// three files in Documents, written whole and atomically:
//   "allFilterModelData.plist"             {"allFilterModelKey": [entry dictionaries]} in stored
//                                          order; written only by saveAllFilterModelData
//   "liveFilterUseHistory.plist"           the ids of recorded uses, oldest first, at most 100
//   "liveFilterRecentlyRandomFilter.plist" the ids of the last random picks, at most 5
// A stored catalogue without usable entries counts as absent; stored entries take the engine's
// pattern counts; entries that are not dictionaries, repeat an id, or ids that are not numbers
// are skipped with one log line. Write failures are not reported; memory keeps the change.
//
// Random draws: a weight sum of 0 draws uniformly among the displayed entries; a probability
// draw that runs past every entry (float rounding) takes the last; draws on an empty displayed
// list answer nullptr. A use of an id that is not displayed records nothing.
// Main thread only: the order editor's Done rebuilds the displayed list and the random picks
// change the looks' patterns here, so background jobs are handed the look they render (its id
// and pattern, read when the job is queued) and never read the catalogue.
// Tests: tests/filters/SPXFilterManagerTest.cpp
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filters/SPXFilterModel.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class SPXCameraStatusManager;

// The router hands the catalogue on to the filter order list and asks it, at an upgrade, to
// delete its stored filter files.
class SPXFilterManager : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXFilterManager"; }

    using ModelPtr = std::shared_ptr<SPXFilterModel>;
    using ModelList = std::vector<ModelPtr>;

    static constexpr int kBuiltInFilterCount = 55;
    static constexpr std::size_t kUseHistoryLimit = 100;
    static constexpr std::size_t kSwipeHistoryLimit = 100;
    static constexpr std::size_t kRecentRandomLimit = 5;

    static constexpr const char* kAllFilterModelFileName = "allFilterModelData.plist";
    static constexpr const char* kUseHistoryFileName = "liveFilterUseHistory.plist";
    static constexpr const char* kRecentRandomFileName = "liveFilterRecentlyRandomFilter.plist";
    static constexpr const char* kAllFilterModelKey = "allFilterModelKey";

    // init: the shared camera state, the previous version from the settings, then the entries
    // (loadAllFilterModelData) and the statistics (loadFilterData).
    SPXFilterManager();

    // removeAllFilterFileCacheData (class level): deletes "allFilterModelData.plist",
    // "liveFilterUseHistory.plist" and "liveFilterRecentlyRandomFilter.plist", ignoring errors.
    static void removeAllFilterFileCacheData();
    // The full path of a file of the catalogue in Documents.
    static std::string documentPath(const std::string& fileName);

    // Built-in table, by filter id.
    static std::string filterNameWithFilterType(int filterId);      // "" outside 0-54
    static int filterOrderWithFilterType(int filterId);             // display position; 0 when not listed
    static int getFilterWeight(int filterId);                       // 4 above 54
    static int getFilterPower(int filterId);                        // 80 or 100
    static bool isOrboFilter(int filterId);
    static int getFilterPatternCount(int filterId);                 // the engine's random pattern count
    static std::string getFilterVersion(int filterId);              // "11.0.3" for 54, else "1.0.0"

    // Registration of the built-in entries.
    void addFilterModelWithFilterID_name_filterVersion_patternCount_defaultWeight_filterPower_isOrboFilter(
        int filterId, const std::string& name, const std::string& version, int patternCount, int defaultWeight,
        int filterPower, bool orbo);
    void setAllFilterModelData();
    void loadAllFilterModelData();

    // Properties.
    const ModelList& allFilterModelList() const { return allFilterModelList_; }
    const ModelList& filterModelList() const { return filterModelList_; }
    const std::map<int, ModelPtr>& filterModelDic() const { return filterModelDic_; }
    const std::vector<int>& filterUseHistory() const { return filterUseHistory_; }
    // How often an id stands in the use history.
    int filterUseCount(int filterId) const;
    const std::vector<int>& recentlyUsedRandomFilter() const { return recentlyUsedRandomFilter_; }
    const std::shared_ptr<SPXCameraStatusManager>& statusManager() const { return statusManager_; }
    const std::optional<std::string>& previousAppVersion() const { return previousAppVersion_; }
    bool isFilterDisplayModified() const { return isFilterDisplayModified_; }

    // Lookups on the displayed list.
    int numberOfFilters() const { return static_cast<int>(filterModelList_.size()); }
    int numberOfAllFilters() const { return static_cast<int>(allFilterModelList_.size()); }
    ModelPtr filterModelAtIndex(long index) const;
    ModelPtr filterModelForFilterID(int filterId) const;
    int filterIndexForFilterID(int filterId) const;
    bool isRandomFilter(long index) const;
    bool shouldHideRandomButton() const;

    // New marks.
    bool shouldShowNewmarkAtStaticFilterIndex(long index) const;
    bool shouldShowNewmarkForStaticFilters() const;

    // Order editor contract.
    bool isFilterSettingChanged(const ModelList& list) const;
    bool isFilterDisplayChanged(const ModelList& list) const;
    void updateFilterModelsWithList(const ModelList& list);
    bool saveAllFilterModelData() const;
    static platform::foundation::Dictionary encodeAllFilterModelData(const ModelList& list);
    // The entries of a stored catalogue; damaged elements and repeated ids are skipped.
    static ModelList decodeAllFilterModelData(const platform::foundation::Dictionary& data);

    void updateFilterOrder();
    void updateFilterModelDic();
    void checkFilterDisplayModification();

    // Use statistics and random pick.
    void loadFilterData();
    void useFilterWithFilterId(int filterId);
    void updateRandomProbability();
    int availableLiveRandomFilterCount() const { return numberOfFilters(); }
    ModelPtr nextFilterFromRandomDefaultWeight() const;
    ModelPtr nextFilterFromRandomProbability() const;
    ModelPtr nextRandomWithRandomVignettingWeight(int randomVignettingWeight);
    ModelPtr nextRandomFilterModelWithRandomVignettingWeight(int randomVignettingWeight);
    ModelPtr prevRandomFilterModelWithSwipeRight();
    void addFilterModelToSwipeRandomFilterHistoryBackward(const ModelPtr& model);

private:
    ModelPtr currentSelectedModel() const;
    void setUseCountOfId(int filterId);
    void saveUseHistory() const;
    void saveRecentRandomFilter() const;
    ModelPtr findInAll(const std::optional<std::string>& nameKey) const;

    ModelList allFilterModelList_;
    ModelList filterModelList_;
    std::map<int, ModelPtr> filterModelDic_;
    std::vector<int> filterUseHistory_;
    std::map<int, int> filterUseCountedSet_;
    std::vector<int> recentlyUsedRandomFilter_;
    std::shared_ptr<SPXCameraStatusManager> statusManager_;
    std::optional<std::string> previousAppVersion_;
    bool isFilterDisplayModified_ = false;
};
