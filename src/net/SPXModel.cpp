/*
 * Translates between numbers and texts through two fixed tables and loads JSON dictionaries for
 * tests from a bundle. The tables are compile-time constants scanned from the front, so reading
 * them needs no lock. A text without a match becomes 0, which no entry uses, and a number without
 * a match becomes an empty optional, so a failed lookup can be told from a real one in both
 * directions. testDictNamed finds its file through testBundle.
 */
#include "net/SPXModel.h"

#include <array>
#include <cstdio>

#include "foundation/TQJSON.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

namespace {

constexpr const char* kTestBundleName = "SnaporaTests.bundle";

struct StatusEntry {
    int number;
    std::string_view name;
    std::string_view shortName;
};
// Both directions of the status lookup scan this array, so a new status needs one row here and a
// larger array size. Numbers must stay unique and nonzero and no text may occur twice, because the
// first match wins and 0 means unknown.
constexpr std::array<StatusEntry, 4> kStatusTable{{
    {1, "RELEASE", "R"},
    {2, "DELETE", "D"},
    {3, "BLIND", "B"},
    {4, "BLIND_TOP", "T"},
}};

struct RefererEntry {
    std::string_view name;
    int number;
    std::string_view code;
};
constexpr std::array<RefererEntry, 8> kRefererTable{{
    {"WEB", 1, "W"},
    {"CMS", 2, "C"},
    {"SEARCH", 3, "S"},
    {"IPHONE", 4, "I"},
    {"ANDROID", 5, "A"},
    {"MOBILE", 6, "M"},
    {"TOOLBAR", 7, "T"},
    {"EMAIL", 8, "E"},
}};

// Shared by the name and the code lookup. The pointer aims into the constant table, so it stays
// valid for the whole run and nobody frees it; null means the number is unknown.
const RefererEntry* refererWithNumber(int number) {
    for (const auto& entry : kRefererTable) {
        if (entry.number == number) return &entry;
    }
    return nullptr;
}

}  // namespace

SPXModel::SPXModel(const platform::foundation::Value&) {}

std::string SPXModel::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + ">";
}

std::optional<platform::foundation::Value> SPXModel::objectID() const {
    platform::foundation::log("objectID not implemented - " + description());
    return std::nullopt;
}

std::optional<platform::foundation::Data> SPXModel::jsonDataRep() const {
    platform::foundation::log("jsonDataRep not implemented - " + description());
    return std::nullopt;
}

int SPXModel::statusTypeForString(std::optional<std::string_view> text) {
    if (!text) return 0;
    for (const auto& entry : kStatusTable) {
        // Whole texts are compared, case included: "BLIND_TOP" and "T" both give 4, while "blind"
        // gives 0.
        if (*text == entry.name || *text == entry.shortName) return entry.number;
    }
    return 0;
}

std::optional<std::string> SPXModel::stringForStatusType(int status) {
    for (const auto& entry : kStatusTable) {
        if (entry.number == status) return std::string(entry.name);
    }
    return std::nullopt;
}

int SPXModel::postRefererTypeForString(std::optional<std::string_view> name) {
    if (!name) return 0;
    for (const auto& entry : kRefererTable) {
        // Only the full name counts here, unlike the status lookup: "WEB" gives 1 but "W" gives 0,
        // so a text from codeStringForPostRefererType cannot be read back with this method.
        if (*name == entry.name) return entry.number;
    }
    return 0;
}

std::optional<std::string> SPXModel::stringForPostRefererType(int referer) {
    const auto* entry = refererWithNumber(referer);
    return entry ? std::optional<std::string>(entry->name) : std::nullopt;
}

std::optional<std::string> SPXModel::codeStringForPostRefererType(int referer) {
    const auto* entry = refererWithNumber(referer);
    return entry ? std::optional<std::string>(entry->code) : std::nullopt;
}

std::shared_ptr<platform::foundation::Bundle> SPXModel::testBundle() {
    auto main = platform::foundation::Bundle::mainBundle();
    if (auto path = main->pathForResource(kTestBundleName, "")) {
        // A path that is found but does not open as a bundle also falls through to the main
        // bundle.
        if (auto bundle = platform::foundation::Bundle::bundleWithPath(*path)) return bundle;
    }
    return main;
}

std::optional<platform::foundation::Value> SPXModel::testDictNamed(std::string_view fileName) {
    if (fileName.empty()) return std::nullopt;
    const auto path = testBundle()->pathForResource(fileName, "");
    if (!path) return std::nullopt;
    const auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(*path);
    if (!data) return std::nullopt;
    auto object = TQJSONObjectFromData(std::span<const std::uint8_t>(*data));
    // JSON may hold an array or a plain value at the top, so the type is checked here and callers
    // can use a present result as a dictionary without testing it.
    if (!object || !object->isDictionary()) return std::nullopt;
    return object;
}
