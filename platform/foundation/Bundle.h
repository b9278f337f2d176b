#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::foundation {

// platform::foundation::Bundle: stands in for the phone's bundle class.
// A bundle is a folder of resources. The main bundle is the resources folder: SNAPORA_RESOURCES,
// or the build's assembled resources/ folder; its Info.plist is the application's information.
//
// Reproduced: resource lookup by name and type (names may carry folders: "skin.bundle/btn_x"),
//   optionally inside a sub-folder; bundles opened by path and kept by path, so the same path
//   answers the same bundle; string tables (".strings" files in the phone's text format, UTF-8
//   or UTF-16 with a byte-order mark, or property lists) read once per bundle and table and
//   cached; the information dictionary.
// Where a table is looked for: a bundle that is itself a language folder ("xx.lproj") reads
//   its own "<table>.strings"; any other bundle reads it from the language folder of the first
//   preferred language it has ("pt-BR" matches "pt-BR.lproj", then "pt.lproj"), then from
//   "en.lproj" and "Base.lproj", then from its top folder.
// A damaged table or Info.plist reads as empty, with one log line; nothing throws.
// Left out: localised resource lookup, executable code, bundle identifiers other than the main
//   bundle's (no caller needs them).
// Thread-safe.
// Tests: tests/platform/foundation/BundleTest.cpp
class Bundle {
public:
    // The resources folder as a bundle.
    static std::shared_ptr<Bundle> mainBundle();
    // The bundle at a folder, kept for later calls with the same path; nullptr when the path
    // is not a folder.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);
    // Forgets every opened bundle and reads SNAPORA_RESOURCES again.
    static void resetForTesting();

    explicit Bundle(std::string path);

    const std::string& bundlePath() const { return path_; }
    // The folder that holds the resources: the bundle folder itself.
    const std::string& resourcePath() const { return path_; }

    // The path of "<name>.<type>" in the bundle (or in its sub-folder), or nullopt when there
    // is no such file or folder. An empty type means the name is the whole file name; a
    // leading dot of the type is ignored.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                               std::string_view inDirectory) const;

    // The text of the key in the table ("Localizable" when the table name is empty). A missing
    // key answers the value, or the key itself when the value is empty.
    std::string localizedStringForKey(std::string_view key, std::string_view value,
                                      std::string_view table = {}) const;

    // The bundle's Info.plist as a dictionary (empty when absent or damaged).
    const Dictionary& infoDictionary() const;
    // One entry of the information dictionary; null when absent.
    Value objectForInfoDictionaryKey(std::string_view key) const;

    using StringsTable = std::map<std::string, std::string, std::less<>>;
    // Parses the bytes of a ".strings" file: the phone's text format
    //   /* comment */ "key" = "value";   // comment
    // with the escapes \\ \" \n \t \r \uXXXX (and the other C escapes), "key"; for a value
    // equal to its key, optional enclosing braces and unquoted words; encoded as UTF-8 (with or
    // without a byte-order mark) or UTF-16 with a byte-order mark. An XML or binary property
    // list of texts is read as well. nullopt, with the reason, when the bytes are damaged.
    static std::optional<StringsTable> parseStringsTable(std::string_view bytes, std::string* reason = nullptr);

private:
    using Table = StringsTable;
    const Table& tableNamed(const std::string& name) const;
    const Table& loadTableNamed(const std::string& name) const;
    std::optional<std::string> tablePath(const std::string& name) const;

    std::string path_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Table, std::less<>> tables_;
    // A language folder's tables by name: its table paths never depend on the preferred
    // languages, so a lookup there needs no file-system call once the table is read.
    mutable std::map<std::string, const Table*, std::less<>> tablesByName_;
    mutable std::optional<Dictionary> info_;
};

}  // namespace platform::foundation
