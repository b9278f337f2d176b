/*
 * Converts a font's state to and from its property-list entry and decides whether its expiry still
 * awaits the user.
 */
#include "catalogue/SPXFontState.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

// Absent or wrongly typed names and dates keep the member defaults: no name, distant past,
// unlimited validity. A numeric download status of 2 reads as true and is written back as a
// boolean.
SPXFontState::SPXFontState(const Value& entry)
    : fontId_(entry["fontId"].integerValue()),
      isDownloaded_(entry["downloadStatus"].integerValue() != 0 || entry["downloadStatus"].boolValue()),
      isExpiredConfirmed_(entry["expiredConfirmed"].boolValue()) {
    if (const auto* name = entry["fontPostscriptName"].asString()) fontPostscriptName_ = *name;
    if (const auto* date = entry["useValidDate"].asDate()) useValidDate_ = *date;
    if (const auto* date = entry["lastCheckedNewMarkDate"].asDate()) lastCheckedNewMarkDate_ = *date;
}

Dictionary SPXFontState::dictionaryFromObject() const {
    Dictionary entry{
        {"fontId", Value(static_cast<long long>(fontId_))},
        {"downloadStatus", Value(isDownloaded_)},
        {"expiredConfirmed", Value(isExpiredConfirmed_)},
        {"useValidDate", Value(useValidDate_)},
        {"lastCheckedNewMarkDate", Value(lastCheckedNewMarkDate_)},
        {"fontHeight", Value(fontHeight_)},
    };
    if (fontPostscriptName_) entry["fontPostscriptName"] = Value(*fontPostscriptName_);
    return entry;
}

// The comparison is strict: with a valid date of 1000, the answer is false at 1000 and true at
// 1001 until confirmed.
bool SPXFontState::isWaitingForConfirmation() const { return Date::now() > useValidDate_ && !isExpiredConfirmed_; }
