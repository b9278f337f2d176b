/*
 * Keeps fields as pairs in one vector and finds them by scanning from the front. set() writes
 * through operator[], which reuses an existing entry or appends one, so neither adds a key twice.
 * Comparison relies on that uniqueness.
 */
#include "stats/QuorFieldMap.h"

#include <algorithm>
#include <ostream>

QuorFieldMap::QuorFieldMap(std::initializer_list<value_type> entries) {
    // A repeated key keeps its first place and takes its last value: a=1, b=2, a=3 ends as a=3,
    // b=2.
    for (const auto& [key, value] : entries) set(key, value);
}

// The reference lasts only until an append or erase moves the entries.
std::string& QuorFieldMap::operator[](const std::string& key) {
    for (auto& entry : entries_) {
        if (entry.first == key) return entry.second;
    }
    entries_.emplace_back(key, std::string());
    return entries_.back().second;
}

void QuorFieldMap::set(std::string_view key, std::string_view value) {
    (*this)[std::string(key)] = std::string(value);
}

const std::string* QuorFieldMap::find(std::string_view key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

void QuorFieldMap::erase(std::string_view key) {
    std::erase_if(entries_, [&](const value_type& entry) { return entry.first == key; });
}

std::vector<std::string> QuorFieldMap::keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) keys.push_back(entry.first);
    return keys;
}

bool operator==(const QuorFieldMap& a, const QuorFieldMap& b) {
    // With equal sizes and unique keys, finding all of a's entries in b is enough.
    if (a.size() != b.size()) return false;
    return std::all_of(a.begin(), a.end(), [&](const QuorFieldMap::value_type& entry) {
        const std::string* other = b.find(entry.first);
        return other && *other == entry.second;
    });
}

std::string to_string(const QuorFieldMap& map) {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) text += ", ";
        first = false;
        text += key + ": " + value;
    }
    return text + "}";
}

std::ostream& operator<<(std::ostream& out, const QuorFieldMap& map) { return out << to_string(map); }
