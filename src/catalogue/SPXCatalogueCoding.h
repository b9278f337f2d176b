// SPXCatalogueCoding: the small reading and archiving steps the stamp and frame catalogue models
// share (server dates, the overview's category entries, optional texts and dates in an archive,
// arrays of archived objects).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Coder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/Value.h"

namespace SPXCatalogueCoding {

// The text of a string value; nothing for any other value (a number included).
inline std::optional<std::string> textFrom(const platform::foundation::Value& value) {
    if (const auto* string = value.asString()) return *string;
    return std::nullopt;
}

// The date of a server date text; nothing for any other value or an unreadable text.
inline std::optional<platform::foundation::Date> dateFrom(const platform::foundation::Value& value,
                                                          const platform::foundation::DateFormatter& formatter) {
    const auto* string = value.asString();
    if (!string) return std::nullopt;
    return formatter.dateFromString(*string);
}

// The category entries of an overview: its "categories" array, or the overview itself when it
// is one category (no "categories", an "id").
inline platform::foundation::Array categoryEntries(const platform::foundation::Value& overview) {
    platform::foundation::Array categories;
    if (const auto* array = overview["categories"].asArray())
        categories = *array;
    else if (overview["categories"].isNull() && !overview["id"].isNull())
        categories.push_back(overview);
    return categories;
}

// Optional texts and dates are archived only when present.
inline void encodeText(platform::foundation::Coder& coder, const std::optional<std::string>& value, std::string_view key) {
    if (value) coder.encodeObject_forKey(platform::foundation::Value(*value), key);
}

inline void encodeDate(platform::foundation::Coder& coder, const std::optional<platform::foundation::Date>& value,
                       std::string_view key) {
    if (value) coder.encodeObject_forKey(platform::foundation::Value(*value), key);
}

// The archived objects of class T under the key, without empty entries (none when absent).
template <class T>
std::vector<std::shared_ptr<T>> decodedArray(platform::foundation::Decoder& decoder, std::string_view key) {
    std::vector<std::shared_ptr<T>> items;
    if (auto decoded = decoder.decodeArrayOfClass_forKey<T>(key))
        for (auto& item : *decoded)
            if (item) items.push_back(item);
    return items;
}

}  // namespace SPXCatalogueCoding
