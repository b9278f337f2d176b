/*
 * Turns a catalogue entry into its dictionary form and back, copies it, and makes its random
 * draws. Reading goes through small helpers that replace missing or mistyped values with defaults,
 * and writing leaves out null values. Setting the use count recalculates the random weight, so the
 * constructor and the copy both set the default weight first and the final random weight last. The
 * draws take their numbers from random32, whose replaceable source is shared by all entries and
 * guarded by a mutex.
 */
#include "filters/SPXFilterModel.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "foundation/NSArraySPXAdditions.h"
#include "foundation/SPXLocalizedString.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

std::mutex gRandomMutex;
SPXFilterModel::RandomSource gRandomSource;

std::string lowercased(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative char values,
    // which bytes above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A value of another type counts as missing.
std::optional<std::string> stringAt(const Dictionary& dictionary, const char* key) {
    auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->second.asString()) return std::nullopt;
    return *found->second.asString();
}

// The result can refer into the dictionary, so it must not outlive it.
const Value& valueAt(const Dictionary& dictionary, const char* key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? Value::null() : found->second;
}

int intAt(const Dictionary& dictionary, const char* key) {
    const std::int64_t value = valueAt(dictionary, key).integerValue();
    // Limits the value before narrowing: 3000000000 becomes 2147483647 instead of wrapping.
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

Value optionalString(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

}  // namespace

SPXFilterModel::SPXFilterModel(const Dictionary& dictionary) {
    filterName_ = stringAt(dictionary, kFilterName);
    filterNameKey_ = stringAt(dictionary, kFilterNameKey);
    filterVersion_ = stringAt(dictionary, kFilterVersion);
    filterOrder_ = intAt(dictionary, kFilterOrder);
    imageIndex_ = intAt(dictionary, kImageIndex);
    patternCount_ = intAt(dictionary, kPatternCount);
    defaultWeight_ = intAt(dictionary, kDefaultWeight);
    patternId_ = intAt(dictionary, kPatternId);
    vignettingId_ = intAt(dictionary, kVignettingId);
    // Must follow the default weight, which the calculation reads. The random weight read below
    // then replaces the result, even with 0.0 when its key is absent.
    setUseCount(intAt(dictionary, kUseCount));
    filterID_ = intAt(dictionary, kFilterID);
    filterPower_ = intAt(dictionary, kFilterPower);
    randomWeight_ = valueAt(dictionary, kRandomWeight).floatValue();
    randomProbability_ = valueAt(dictionary, kRandomProbability).floatValue();
    isFilterDisplayOn_ = valueAt(dictionary, kIsFilterDisplayOn).boolValue();
    isOrboFilter_ = valueAt(dictionary, kIsOrboFilter).boolValue();
}

Dictionary SPXFilterModel::dictionaryFromObject() const {
    Dictionary dictionary;
    // Writes the display text, not the stored name.
    dictionary[kFilterName] = Value(filterName());
    dictionary[kFilterNameKey] = optionalString(filterNameKey_);
    dictionary[kFilterVersion] = optionalString(filterVersion_);
    dictionary[kFilterOrder] = Value(filterOrder_);
    dictionary[kImageIndex] = Value(imageIndex_);
    dictionary[kPatternCount] = Value(patternCount_);
    dictionary[kDefaultWeight] = Value(defaultWeight_);
    // The getter writes -1 for an entry without patterns, whatever the field holds.
    dictionary[kPatternId] = Value(patternId());
    dictionary[kVignettingId] = Value(vignettingId_);
    dictionary[kUseCount] = Value(useCount_);
    dictionary[kFilterID] = Value(filterID_);
    dictionary[kFilterPower] = Value(filterPower_);
    dictionary[kRandomWeight] = Value(randomWeight_);
    dictionary[kRandomProbability] = Value(randomProbability_);
    dictionary[kIsFilterDisplayOn] = Value(isFilterDisplayOn_);
    dictionary[kIsOrboFilter] = Value(isOrboFilter_);
    // A name key that was never set has no value a property list can hold: leave the key out,
    // which reads back as nil.
    for (auto it = dictionary.begin(); it != dictionary.end();) it = it->second.isNull() ? dictionary.erase(it) : std::next(it);
    return dictionary;
}

std::shared_ptr<SPXFilterModel> SPXFilterModel::copyWithZone(void*) const {
    auto copy = std::make_shared<SPXFilterModel>();
    copy->setFilterName(filterName());
    copy->setFilterNameKey(filterNameKey_);
    copy->setFilterVersion(filterVersion_);
    copy->setFilterOrder(filterOrder_);
    copy->setImageIndex(imageIndex_);
    copy->setPatternCount(patternCount_);
    copy->setDefaultWeight(defaultWeight_);
    copy->setPatternId(patternId());
    copy->setVignettingId(vignettingId_);
    // This recalculates the copy's random weight, so the source's own weight has to be set after
    // it.
    copy->setUseCount(useCount_);
    copy->setFilterID(filterID_);
    copy->setFilterPower(filterPower_);
    copy->setRandomWeight(randomWeight_);
    copy->setRandomProbability(randomProbability_);
    copy->setIsFilterDisplayOn(isFilterDisplayOn_);
    return copy;
}

std::string SPXFilterModel::filterName() const {
    return SPXLocalizedString("filter_" + lowercased(filterNameKey_.value_or("")));
}

void SPXFilterModel::setUseCount(int count) {
    useCount_ = count;
    // A default weight of 2 and a count of 4 give about 3.33. Changing the default weight later
    // does not recalculate this.
    randomWeight_ = static_cast<float>(defaultWeight_) + static_cast<float>(count) / 3.0f;
}

int SPXFilterModel::nextRandomPatternId() {
    // With one pattern the loop below would never end, and with none the remainder would divide by
    // zero. At a count of 0 the field becomes 0 but patternId() still reads -1.
    if (patternCount_ <= 1) {
        patternId_ = 0;
        return 0;
    }
    const int current = patternId();
    // Draws again until the pattern changes: with 3 patterns and current 1, a draw of 7 gives 1
    // and is rejected, while 5 gives 2 and is kept. A replaced source must therefore vary its
    // numbers.
    int drawn = current;
    while (drawn == current) drawn = static_cast<int>(random32() % static_cast<std::uint32_t>(patternCount_));
    patternId_ = drawn;
    return patternId();
}

int SPXFilterModel::nextRandomVignettingId() {
    // The remainder is 0 to 11, so adding 1 gives 1 to 12.
    vignettingId_ = static_cast<int>(random32() % 12) + 1;
    return vignettingId_;
}

bool SPXFilterModel::isVignettingApplyWithRandomVignettingWeight(unsigned mode) const {
    // A weight of 2.7 gives level 2, or 1 in mode 1, where the limit is 25: u 24 with v 100 makes
    // 25.0 and passes, u 25 with v 1 fails. Level 4 always passes, since the largest sum is 100;
    // level 0 passes only when both draws are 0.
    int level = static_cast<int>(vignettingWeight_);
    if (mode == 1) level = std::max(0, level - 1);
    const double u = random32() % 100;
    const double v = random32() % 101;
    return u + v / 100.0 <= 25.0 * level;
}

std::string SPXFilterModel::filterDocId() const {
    // These four ids have fixed names whatever their name key says.
    switch (filterID_) {
        case 2: return "fairytale";
        case 26: return "vintage";
        case 27: return "vintage2";
        case 39: return "bandw2";
        default: return lowercased(filterNameKey_.value_or(""));
    }
}

SPXSkinManager::ImagePtr SPXFilterModel::filterThumbnail() const {
    return SPXSkinManager::classicImageWithName("live_filter_thumb/filter_thumb_" + lowercased(filterNameKey_.value_or("")) + ".png");
}

std::string SPXFilterModel::description() const {
    return "filter : " + std::to_string(filterID_) + ", " + filterNameKey_.value_or("(null)") + ", " + std::to_string(filterOrder_);
}

std::uint32_t SPXFilterModel::random32() {
    RandomSource source;
    {
        // Only the copy is made under the lock. The source runs outside it, so a source that calls
        // setRandomSourceForTesting does not deadlock.
        std::lock_guard<std::mutex> lock(gRandomMutex);
        source = gRandomSource;
    }
    // An empty source selects the default generator.
    return source ? source() : NSArraySPXAdditions::random32();
}

void SPXFilterModel::setRandomSourceForTesting(RandomSource source) {
    std::lock_guard<std::mutex> lock(gRandomMutex);
    gRandomSource = std::move(source);
}
