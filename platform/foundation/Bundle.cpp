/*
 * Finds files in a resource folder and answers localized texts and information values from them. A
 * text request goes from localizedStringForKey through tableNamed to loadTableNamed, which asks
 * tablePath for the file and parseStringsTable for its contents, held either as a property list or
 * in a text format read by StringsParser. Parsed tables and the information dictionary stay in the
 * bundle under mutex_; the bundles themselves stay in one process-wide registry with its own
 * mutex. A missing or damaged table counts as empty, so the lookup falls back to the caller's
 * value or the key.
 */
#include "platform/foundation/Bundle.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace platform::foundation {
namespace {

// ---- Text encodings ----

void appendUtf8(std::string& out, char32_t c) {
    // The size of the code decides the number of bytes, and each byte after the first carries six
    // bits. U+20AC takes the three-byte branch: 0xE0 | 2 = E2, 0x80 | 0x02 = 82, 0x80 | 0x2C = AC.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Strict: an odd number of bytes or half a surrogate pair fails the whole text instead of being
// replaced. The byte-order mark must already be cut off.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        // The cast to unsigned char matters: a negative char would spread its sign bits over the
        // joined unit.
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        return static_cast<char16_t>((hi << 8) | lo);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // Both i and the size are even, so this one test covers both bytes of the second unit.
            if (i + 2 >= bytes.size()) return std::nullopt;
            const char16_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // Each half gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
            // Skips the low half; the loop's own step skips the high one.
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// Goes from sequence to sequence: the top bits of the lead byte tell how many continuation bytes
// (10xxxxxx) must follow. Empty text passes.
bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else if ((c & 0xF8) == 0xF0) extra = 3;
        else return false;
        // Catches a sequence cut off by the end of the text: a three-byte lead with one byte after
        // it gives 0 + 2 >= 2. The loop below relies on this to stay inside the text.
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

// The file's text as UTF-8, by its byte-order mark; nullopt when it is not valid text.
std::optional<std::string> decodeText(std::string_view bytes) {
    // The mark is dropped, or it would become part of the first key. Text without a mark is taken
    // as UTF-8, so UTF-16 is recognised only by its mark.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    else if (bytes.starts_with("\xFF\xFE")) return utf16ToUtf8(bytes.substr(2), false);
    else if (bytes.starts_with("\xFE\xFF")) return utf16ToUtf8(bytes.substr(2), true);
    if (!isValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

// ---- Property lists ----

bool looksLikePropertyList(std::string_view bytes) {
    // Works on the raw bytes before any decoding, so the XML forms are recognised only when
    // written in single bytes, after an optional UTF-8 mark and white space.
    if (bytes.starts_with("bplist")) return true;
    std::size_t i = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    return bytes.substr(i).starts_with("<?xml") || bytes.substr(i).starts_with("<plist");
}

std::optional<Value> parsePropertyList(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return PropertyListSerialization::propertyListWithData(std::span<const std::uint8_t>(data, bytes.size()));
}

// ---- The text format of string tables ----

class StringsParser {
public:
    // Only a view is kept, so the text must outlive the parser; parseStringsTable holds the
    // decoded string until parse has returned.
    explicit StringsParser(std::string_view text) : s_(text) {}

    // Reads entries of the form key = value; where either side is quoted or a bare word, with
    // optional braces around the whole. Empty text gives an empty table, not a failure. One
    // mistake discards all entries, and reason then tells what was wrong and on which line.
    std::optional<Bundle::StringsTable> parse(std::string* reason) {
        Bundle::StringsTable table;
        skipSpace();
        const bool braced = peek('{');
        if (braced) {
            ++pos_;
            skipSpace();
        }
        // A closing brace ends the loop only if an opening one was read; otherwise token reports
        // it as unexpected.
        while (ok_ && pos_ < s_.size() && !(braced && peek('}'))) {
            std::string key = token();
            if (!ok_) break;
            skipSpace();
            // An entry without '=' stands for itself: "Cancel"; maps Cancel to Cancel.
            std::string value = key;
            if (peek('=')) {
                ++pos_;
                skipSpace();
                value = token();
                if (!ok_) break;
                skipSpace();
            }
            // A failed skipSpace also ends up here, because it stops at the comment it could not
            // close; fail then keeps that earlier message.
            if (!peek(';')) {
                fail("expected ';' after \"" + key + "\"");
                break;
            }
            ++pos_;
            // When a key comes twice, the later entry wins.
            table.insert_or_assign(std::move(key), std::move(value));
            skipSpace();
        }
        if (ok_ && braced) {
            if (!peek('}')) fail("missing '}'");
            else {
                ++pos_;
                skipSpace();
                if (pos_ < s_.size()) fail("text after '}'");
            }
        }
        if (!ok_) {
            if (reason) *reason = error_;
            return std::nullopt;
        }
        return table;
    }

private:
    bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

    // Only the first failure is kept, with the line where parsing stood at that moment; what fails
    // afterwards is a consequence of it.
    void fail(std::string message) {
        if (!ok_) return;
        ok_ = false;
        error_ = message + " at line " + std::to_string(lineAt(pos_));
    }

    // Counts the newlines before the position, so the first line is 1. It scans from the start
    // each time, which is fine as only fail calls it.
    std::size_t lineAt(std::size_t position) const {
        std::size_t line = 1;
        for (std::size_t i = 0; i < position && i < s_.size(); ++i) line += s_[i] == '\n';
        return line;
    }

    void skipSpace() {
        while (ok_ && pos_ < s_.size()) {
            const char c = s_[pos_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (s_.substr(pos_).starts_with("//")) {
                const auto end = s_.find('\n', pos_);
                // A comment on the last line may lack a newline; it then runs to the end of the
                // text.
                pos_ = end == std::string_view::npos ? s_.size() : end + 1;
            } else if (s_.substr(pos_).starts_with("/*")) {
                const auto end = s_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return fail("unterminated comment");
                pos_ = end + 2;
            } else {
                return;
            }
        }
    }

    static bool isWordCharacter(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_$+/:.-", c) != nullptr;
    }

    // An empty result is no sign of failure, since "" is a legal quoted text; callers must look at
    // ok_ instead.
    std::string token() {
        if (peek('"')) return quoted();
        const std::size_t start = pos_;
        while (pos_ < s_.size() && isWordCharacter(s_[pos_])) ++pos_;
        if (pos_ == start) {
            fail(pos_ < s_.size() ? std::string("unexpected '") + s_[pos_] + "'" : "unexpected end of text");
            return {};
        }
        return std::string(s_.substr(start, pos_ - start));
    }

    // Reads exactly four hex digits and moves pos_ only on success. "00E9" gives 14 * 16 + 9 =
    // 233.
    std::optional<char32_t> hexUnit() {
        if (pos_ + 4 > s_.size()) return std::nullopt;
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_ + i];
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            value = value * 16 + static_cast<char32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        }
        pos_ += 4;
        return value;
    }

    std::string quoted() {
        ++pos_;  // opening quote
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            // A backslash as the very last character leaves the loop and is reported below as
            // unterminated text.
            if (pos_ >= s_.size()) break;
            c = s_[pos_++];
            switch (c) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'v': out.push_back('\v'); break;
            case 'u':
            case 'U': {
                auto unit = hexUnit();
                if (!unit) {
                    fail("bad \\u escape");
                    return {};
                }
                char32_t code = *unit;
                // A surrogate pair written as two escapes makes one character.
                if (code >= 0xD800 && code <= 0xDBFF && s_.substr(pos_).starts_with("\\u")) {
                    // If the second escape is not a low half, pos_ goes back to its backslash, so
                    // that it is read again as a character of its own.
                    const std::size_t save = pos_;
                    pos_ += 2;
                    auto low = hexUnit();
                    if (low && *low >= 0xDC00 && *low <= 0xDFFF) code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                    else pos_ = save;
                }
                // A half left alone has no UTF-8 form, so it becomes the replacement character;
                // the rest of the table is still read, unlike in utf16ToUtf8.
                if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
                appendUtf8(out, code);
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    // Up to three octal digits.
                    char32_t code = static_cast<char32_t>(c - '0');
                    for (int i = 0; i < 2 && pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '7'; ++i)
                        code = code * 8 + static_cast<char32_t>(s_[pos_++] - '0');
                    // The digits name a code point, not a raw byte: \101 gives 65, the letter A,
                    // while \351 gives 233 and is written as two UTF-8 bytes.
                    appendUtf8(out, code);
                } else {
                    out.push_back(c);  // \\ \" \' and any other character stand for themselves
                }
            }
        }
        if (pos_ >= s_.size()) {
            fail("unterminated text");
            return {};
        }
        ++pos_;  // closing quote
        return out;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    std::string error_;
};

// ---- Bundles kept by path ----

struct Registry {
    // Guards both fields below. The registry shares ownership of its bundles, so they live until
    // resetForTesting even if no caller holds one.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Bundle>, std::less<>> byPath;
    std::shared_ptr<Bundle> main;
};

// Built on first use; the language makes that first call safe between threads.
Registry& registry() {
    static Registry value;
    return value;
}

std::string resourcesFolder() {
    // The environment variable wins over the path set at build time; when set but empty it is
    // ignored.
    if (const char* path = std::getenv("SNAPORA_RESOURCES"); path && *path) return path;
#ifdef SNAPORA_DEFAULT_RESOURCES
    return SNAPORA_DEFAULT_RESOURCES;
#else
    return "resources";
#endif
}

bool isFolder(const std::string& path) {
    bool isDirectory = false;
    return FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && isDirectory;
}

// Language folders to try for a preferred language: "zh-Hant-TW", "zh-Hant", "zh".
std::vector<std::string> languageCandidates(const std::string& language) {
    std::vector<std::string> out;
    std::string tag = language;
    for (char& c : tag)
        if (c == '_') c = '-';
    // Cuts the tag at its last dash until none is left: "pt_BR" gives "pt-BR", then "pt". An empty
    // language gives no candidates.
    while (!tag.empty()) {
        out.push_back(tag);
        const auto dash = tag.rfind('-');
        if (dash == std::string::npos) break;
        tag.resize(dash);
    }
    return out;
}

}  // namespace

Bundle::Bundle(std::string path) : path_(std::move(path)) {}

// Looks for the bundle once and keeps it. The lock is released before bundleWithPath, which takes
// the same std::mutex and would otherwise deadlock.
std::shared_ptr<Bundle> Bundle::mainBundle() {
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (r.main) return r.main;
    }
    const std::string folder = stringByAppendingPathComponent(resourcesFolder(), "");
    std::shared_ptr<Bundle> bundle = bundleWithPath(folder);
    if (!bundle) {
        // The app still runs without resources: every lookup answers nothing.
        log("Bundle: the resources folder " + folder + " does not exist");
        bundle = std::make_shared<Bundle>(folder);
    }
    std::lock_guard lock(r.mutex);
    // Two threads can both get this far; the first to store wins, and both return its bundle.
    if (!r.main) r.main = bundle;
    return r.main;
}

// Callers naming the same folder share one Bundle and with it its parsed tables. The folder is
// checked on each call, so one removed in the meantime gives nullptr although its bundle is still
// in the registry.
std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
    const std::string key = stringByAppendingPathComponent(path, "");
    if (key.empty() || !isFolder(key)) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.byPath[key];
    if (!slot) slot = std::make_shared<Bundle>(key);
    return slot;
}

// Bundles still held by callers live on with their tables; only later lookups start afresh.
void Bundle::resetForTesting() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.byPath.clear();
    r.main.reset();
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type) const {
    return pathForResource(name, type, {});
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view inDirectory) const {
    if (name.empty()) return std::nullopt;
    // "png" and ".png" mean the same; with an empty type the name must already carry its
    // extension.
    if (type.starts_with('.')) type.remove_prefix(1);
    std::string file(name);
    if (!type.empty()) file += "." + std::string(type);
    const std::string path =
        stringByAppendingPathComponent(stringByAppendingPathComponent(path_, inDirectory), file);
    // Existence is all that is asked, so a folder of that name is answered as well.
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return std::nullopt;
    return path;
}

std::optional<std::string> Bundle::tablePath(const std::string& name) const {
    const std::string file = name + ".strings";
    const FileManager& files = FileManager::defaultManager();
    auto existing = [&](const std::string& folder) -> std::optional<std::string> {
        std::string path = stringByAppendingPathComponent(folder, file);
        if (files.fileExistsAtPath(path)) return path;
        return std::nullopt;
    };
    // A bundle that is itself a language folder looks nowhere else, so it never falls back to
    // another language.
    if (pathExtension(path_) == "lproj") return existing(path_);
    // A language's shorter forms are tried before the next language. With "zh-Hant-TW" and "fr"
    // the order is zh-Hant-TW, zh-Hant, zh, fr, then en, Base and last the bundle's own folder.
    for (const std::string& language : Locale::preferredLanguages()) {
        for (const std::string& candidate : languageCandidates(language)) {
            if (auto path = existing(stringByAppendingPathComponent(path_, candidate + ".lproj"))) return path;
        }
    }
    for (const char* fallback : {"en.lproj", "Base.lproj"}) {
        if (auto path = existing(stringByAppendingPathComponent(path_, fallback))) return path;
    }
    return existing(path_);
}

const Bundle::Table& Bundle::tableNamed(const std::string& name) const {
    static const Table kEmpty;
    // Only in a language folder does a name lead to one fixed path, so only there is the result
    // remembered by name. Elsewhere the preferred languages decide, and tablePath is asked on
    // every call.
    const bool isLanguageFolder = pathExtension(path_) == "lproj";
    if (isLanguageFolder) {
        std::lock_guard lock(mutex_);
        if (auto it = tablesByName_.find(name); it != tablesByName_.end()) return *it->second;
    }
    const Table& table = loadTableNamed(name);
    if (isLanguageFolder) {
        std::lock_guard lock(mutex_);
        // Missing tables are remembered too, through the shared empty table, so a file added later
        // is not noticed. If another thread stored the name first, emplace changes nothing.
        tablesByName_.emplace(name, &table);
    }
    return table;
}

const Bundle::Table& Bundle::loadTableNamed(const std::string& name) const {
    static const Table kEmpty;
    const std::optional<std::string> path = tablePath(name);
    if (!path) return kEmpty;
    // Held through reading and parsing, so that two threads do not load the same file twice.
    std::lock_guard lock(mutex_);
    if (auto it = tables_.find(*path); it != tables_.end()) return it->second;
    Table table;
    const std::optional<Data> bytes = FileManager::defaultManager().contentsAtPath(*path);
    std::string reason = "cannot be read";
    if (bytes) {
        const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (auto parsed = parseStringsTable(view, &reason)) table = std::move(*parsed);
        else log("Bundle: ignoring the damaged string table " + *path + ": " + reason);
    } else {
        log("Bundle: ignoring the string table " + *path + ": " + reason);
    }
    // A damaged or unreadable table is stored as empty, so it is logged once and not read again.
    // The reference outlives the lock: entries of tables_ must therefore stay in place and must
    // not be erased while the bundle is in use.
    return tables_.emplace(*path, std::move(table)).first->second;
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const {
    const Table& strings = tableNamed(table.empty() ? std::string("Localizable") : std::string(table));
    // An entry whose text is empty still counts as found; only a missing key falls back to value,
    // and to the key itself when value is empty.
    if (auto it = strings.find(key); it != strings.end()) return it->second;
    return std::string(value.empty() ? key : value);
}

const Dictionary& Bundle::infoDictionary() const {
    std::lock_guard lock(mutex_);
    if (info_) return *info_;
    // Filled before the file is read, so a missing or damaged one leaves an empty dictionary that
    // later calls return without another try. The contents are not changed after this first call,
    // which lets the reference be used without the lock.
    info_.emplace();
    const std::string path = stringByAppendingPathComponent(path_, "Info.plist");
    const std::optional<Data> bytes = FileManager::defaultManager().contentsAtPath(path);
    if (!bytes) return *info_;  // a bundle without information is normal
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const std::optional<Value> root = parsePropertyList(view);
    if (root && root->asDictionary()) *info_ = *root->asDictionary();
    else log("Bundle: ignoring the damaged information file " + path);
    return *info_;
}

Value Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    const Dictionary& info = infoDictionary();
    if (auto it = info.find(key); it != info.end()) return it->second;
    // A key that is not there gives a default-made Value, not an error.
    return Value();
}

std::optional<Bundle::StringsTable> Bundle::parseStringsTable(std::string_view bytes, std::string* reason) {
    // The form is judged by content, not by file name, and must be settled first: StringsParser
    // would stop at the '<' of an XML list.
    if (looksLikePropertyList(bytes)) {
        const std::optional<Value> root = parsePropertyList(bytes);
        if (!root || !root->asDictionary()) {
            if (reason) *reason = "not a property list of texts";
            return std::nullopt;
        }
        StringsTable table;
        for (const auto& [key, value] : *root->asDictionary()) {
            // One value that is not a text, such as a nested dictionary, rejects the whole table.
            if (!value.isString()) {
                if (reason) *reason = "the value of \"" + key + "\" is not a text";
                return std::nullopt;
            }
            table.emplace(key, *value.asString());
        }
        return table;
    }
    const std::optional<std::string> text = decodeText(bytes);
    if (!text) {
        if (reason) *reason = "not UTF-8 or UTF-16 text";
        return std::nullopt;
    }
    return StringsParser(*text).parse(reason);
}

}  // namespace platform::foundation
