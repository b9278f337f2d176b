// SPXFilterModel: one entry of the filter catalogue (SPXFilterManager): a filter id of the filter
// engine with its name key, version, display order and visibility, the numbers of the weighted
// random choice (default weight, use count, random weight and probability), the pattern and
// vignetting variant drawn for it, its starting opacity (power, percent) and the special flag.
//
// Dictionary form (one per entry in "allFilterModelData.plist"): the keys "kFilterName" to
// "kIsOrboFilter" below; a missing key reads nil, 0, 0.0 or NO. `vignettingWeight` has no key.
// `patternId` reads -1 while `patternCount` is 0, whatever is stored.
//
// Random numbers come from one uniform 32-bit source shared with the catalogue; tests replace it
// with a seeded one (setRandomSourceForTesting).
// Main thread; the still renderer reads filterID and patternId from its own queue (plain values).
// Tests: tests/filters/SPXFilterModelTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "skin/SPXSkinManager.h"

class SPXFilterModel : public platform::foundation::Object {
public:
    using RandomSource = std::function<std::uint32_t()>;

    // The dictionary keys of the stored form.
    static constexpr const char* kFilterName = "kFilterName";
    static constexpr const char* kFilterNameKey = "kFilterNameKey";
    static constexpr const char* kFilterVersion = "kFilterVersion";
    static constexpr const char* kFilterOrder = "kFilterOrder";
    static constexpr const char* kImageIndex = "kImageIndex";
    static constexpr const char* kPatternCount = "kPatternCount";
    static constexpr const char* kDefaultWeight = "kDefaultWeight";
    static constexpr const char* kPatternId = "kPatternId";
    static constexpr const char* kVignettingId = "kVignettingId";
    static constexpr const char* kUseCount = "kUseCount";
    static constexpr const char* kFilterID = "kFilterID";
    static constexpr const char* kFilterPower = "kFilterPower";
    static constexpr const char* kRandomWeight = "kRandomWeight";
    static constexpr const char* kRandomProbability = "kRandomProbability";
    static constexpr const char* kIsFilterDisplayOn = "kIsFilterDisplayOn";
    static constexpr const char* kIsOrboFilter = "kIsOrboFilter";

    // Plain init: nil strings, zeros, NO.
    SPXFilterModel() = default;
    // initWithDictionary: the sixteen keys in table order (use count through setUseCount, then
    // the stored random weight overwrites what that computed).
    explicit SPXFilterModel(const platform::foundation::Dictionary& dictionary);

    // The stored form: the sixteen keys, each from its getter.
    platform::foundation::Dictionary dictionaryFromObject() const;
    // A new entry with every field but vignettingWeight (0.0) and isOrboFilter (NO); its stored
    // name is the display text.
    std::shared_ptr<SPXFilterModel> copyWithZone(void* zone = nullptr) const;

    // The display text: the localised text of "filter_" + the lower-case name key. The stored
    // name is kept but not answered.
    std::string filterName() const;
    const std::optional<std::string>& storedFilterName() const { return filterName_; }
    void setFilterName(std::optional<std::string> name) { filterName_ = std::move(name); }
    const std::optional<std::string>& filterNameKey() const { return filterNameKey_; }
    void setFilterNameKey(std::optional<std::string> key) { filterNameKey_ = std::move(key); }
    const std::optional<std::string>& filterVersion() const { return filterVersion_; }
    void setFilterVersion(std::optional<std::string> version) { filterVersion_ = std::move(version); }

    int filterOrder() const { return filterOrder_; }
    void setFilterOrder(int order) { filterOrder_ = order; }
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int index) { imageIndex_ = index; }
    int patternCount() const { return patternCount_; }
    void setPatternCount(int count) { patternCount_ = count; }
    int defaultWeight() const { return defaultWeight_; }
    void setDefaultWeight(int weight) { defaultWeight_ = weight; }
    // The stored pattern while the entry has patterns, -1 otherwise.
    int patternId() const { return isPatternFilter() ? patternId_ : -1; }
    void setPatternId(int patternId) { patternId_ = patternId; }
    int vignettingId() const { return vignettingId_; }
    void setVignettingId(int id) { vignettingId_ = id; }
    int useCount() const { return useCount_; }
    // Also sets randomWeight to defaultWeight + useCount / 3 (float division).
    void setUseCount(int count);
    int filterPower() const { return filterPower_; }
    void setFilterPower(int power) { filterPower_ = power; }
    int filterID() const { return filterID_; }
    void setFilterID(int id) { filterID_ = id; }
    float randomWeight() const { return randomWeight_; }
    void setRandomWeight(float weight) { randomWeight_ = weight; }
    float randomProbability() const { return randomProbability_; }
    void setRandomProbability(float probability) { randomProbability_ = probability; }
    float vignettingWeight() const { return vignettingWeight_; }
    void setVignettingWeight(float weight) { vignettingWeight_ = weight; }
    bool isFilterDisplayOn() const { return isFilterDisplayOn_; }
    void setIsFilterDisplayOn(bool on) { isFilterDisplayOn_ = on; }
    bool isOrboFilter() const { return isOrboFilter_; }
    void setIsOrboFilter(bool orbo) { isOrboFilter_ = orbo; }

    bool isPatternFilter() const { return patternCount_ > 0; }
    // Draws a pattern other than the current one, stores and answers it. With a pattern count of
    // 1 or less no other pattern exists: it stores and answers 0 without drawing.
    int nextRandomPatternId();
    // Draws a vignetting id 1-12, stores and answers it.
    int nextRandomVignettingId();
    // Whether the live random choice adds a vignetting: level = whole part of vignettingWeight,
    // one less (not below 0) in mode 1; YES when u + v / 100 <= 25 x level (u in 0-99, v in 0-100).
    bool isVignettingApplyWithRandomVignettingWeight(unsigned mode) const;

    // The id under which a selection is counted in the click statistics.
    std::string filterDocId() const;
    // "live_filter_thumb/filter_thumb_<key in lower case>.png" of the classic bundle.
    SPXSkinManager::ImagePtr filterThumbnail() const;
    bool isRequireFaceDetect() const { return false; }
    // "filter : <id>, <name key>, <order>".
    std::string description() const;

    // The shared random source: uniform 32-bit numbers.
    static std::uint32_t random32();
    // Replaces the source (nullptr restores the default).
    static void setRandomSourceForTesting(RandomSource source);

private:
    std::optional<std::string> filterName_;
    std::optional<std::string> filterNameKey_;
    std::optional<std::string> filterVersion_;
    int filterOrder_ = 0;
    int imageIndex_ = 0;
    int patternCount_ = 0;
    int defaultWeight_ = 0;
    int patternId_ = 0;
    int vignettingId_ = 0;
    int useCount_ = 0;
    int filterPower_ = 0;
    int filterID_ = 0;
    float randomWeight_ = 0;
    float randomProbability_ = 0;
    float vignettingWeight_ = 0;
    bool isFilterDisplayOn_ = false;
    bool isOrboFilter_ = false;
};
