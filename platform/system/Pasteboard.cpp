/*
 * Keeps named pasteboards, each a list of items that map a type name to bytes, and stores the
 * persistent ones as property list files in the sandbox. A process-wide registry returns the same
 * object for a name on each lookup and tries the stored file the first time. Reads and writes of
 * text, URLs, data and single images work on the first item, and such a write replaces the whole
 * list. Changes end in changedLocked, which raises the change count and saves if needed. Where
 * both locks are held, the registry's is taken before the board's.
 */
#include "platform/system/Pasteboard.h"

#include <cctype>
#include <filesystem>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"

namespace platform::system {

using foundation::Data;
using foundation::Dictionary;
using foundation::Value;

namespace {

// Tried in this order, so PNG wins when an item holds several image types.
constexpr const char* kImageTypes[] = {kUTTypePNG, kUTTypeJPEG, kUTTypeBMP};

bool isTextType(const std::string& type) { return type == kUTTypeUTF8PlainText || type == kUTTypeURL || type == "public.text" || type == "public.plain-text"; }

Data bytesOf(const std::string& text) { return Data(text.begin(), text.end()); }

std::shared_ptr<graphics::Image> imageOfItem(const Pasteboard::Item& item) {
    for (const char* type : kImageTypes) {
        auto it = item.find(type);
        if (it == item.end()) continue;
        // Bytes that do not decode are passed over and the next type is tried.
        if (auto image = graphics::Image::imageWithData(it->second)) return image;
    }
    return nullptr;
}

// Images are stored as PNG whatever they came from; a null image or one that cannot be encoded
// gives no item.
std::optional<Pasteboard::Item> itemOfImage(const std::shared_ptr<graphics::Image>& image) {
    if (!image) return std::nullopt;
    auto png = graphics::imagePNGRepresentation(*image);
    if (!png) return std::nullopt;
    return Pasteboard::Item{{kUTTypePNG, std::move(*png)}};
}

// A file name for any pasteboard name: letters, digits, '.', '-' and '_' stay, the rest is
// written as %XX.
std::string fileNameFor(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum needs a non-negative value and the shift below must give an index
    // from 0 to 15. A space, 0x20, becomes %20, so "a b" is stored as a%20b.plist.
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    // Avoids hidden files and the names "." and "..": ".x" becomes %.x.plist and an empty name
    // %.plist. Neither clashes with another name, because a '%' in a name is itself written as
    // %25.
    if (out.empty() || out[0] == '.') out.insert(0, "%");
    return out + ".plist";
}

std::string storageFolder() { return foundation::Sandbox::current().home() + "/Library/Pasteboards"; }

}  // namespace

// Every pasteboard this process has looked up, by name.
struct PasteboardRegistry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Pasteboard>> boards;

    static PasteboardRegistry& shared() {
        static PasteboardRegistry registry;
        return registry;
    }

    // The caller holds the registry's lock.
    std::shared_ptr<Pasteboard> find(const std::string& name, bool create, bool persistent) {
        // A board already known is returned as it is; create and persistent matter only on the
        // first lookup.
        if (auto it = boards.find(name); it != boards.end()) return it->second;
        auto board = std::make_shared<Pasteboard>(name, persistent);
        bool stored = false;
        {
            // The board is not shared yet, but loadLocked expects its lock to be held.
            std::lock_guard lock(board->mutex_);
            stored = board->loadLocked();
        }
        // The trial board is thrown away unregistered, so a later lookup tries the file again.
        if (!stored && !create) return nullptr;
        boards.emplace(name, board);
        return board;
    }
};

Pasteboard::Pasteboard(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}

// Created on demand and persistent from the start, though no file is written until its contents
// change.
std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() {
    auto& registry = PasteboardRegistry::shared();
    std::lock_guard lock(registry.mutex);
    return registry.find(kPasteboardNameGeneral, true, true);
}

std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithName_create(const std::string& name, bool create) {
    if (name.empty()) return create ? pasteboardWithUniqueName() : nullptr;
    // Must come before the lock below, since generalPasteboard locks the same registry mutex.
    if (name == kPasteboardNameGeneral) return generalPasteboard();  // it always exists
    auto& registry = PasteboardRegistry::shared();
    std::lock_guard lock(registry.mutex);
    return registry.find(name, create, false);
}

std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithUniqueName() {
    return pasteboardWithName_create(foundation::UUID::create().UUIDString(), true);
}

// Callers may still hold the board, so it is emptied and marked as removed: it goes on working in
// memory but is never saved again. The file is deleted even if this process never looked the board
// up. The general pasteboard cannot be removed.
void Pasteboard::removePasteboardWithName(const std::string& name) {
    if (name == kPasteboardNameGeneral) return;
    std::shared_ptr<Pasteboard> board;
    {
        auto& registry = PasteboardRegistry::shared();
        std::lock_guard lock(registry.mutex);
        if (auto it = registry.boards.find(name); it != registry.boards.end()) {
            board = it->second;
            registry.boards.erase(it);
        }
    }
    if (board) {
        std::lock_guard lock(board->mutex_);
        board->removed_ = true;
        board->persistent_ = false;
        board->items_.clear();
    }
    (void)foundation::FileManager::defaultManager().removeItemAtPath(storageFolder() + "/" + fileNameFor(name));
}

// Forgets the objects but not their files, so the next lookup of a persistent board loads it from
// storage as a new object.
void Pasteboard::resetForTesting() {
    auto& registry = PasteboardRegistry::shared();
    std::lock_guard lock(registry.mutex);
    registry.boards.clear();
}

bool Pasteboard::isPersistent() const {
    std::lock_guard lock(mutex_);
    return persistent_;
}

void Pasteboard::setPersistent(bool persistent) {
    if (name_ == kPasteboardNameGeneral) return;
    std::lock_guard lock(mutex_);
    // removed_ is final: a removed board cannot be made persistent again.
    if (removed_ || persistent_ == persistent) return;
    persistent_ = persistent;
    if (persistent) {
        // Stores the present contents at once; otherwise they would reach the file only with the
        // next change. Switching persistence off deletes the file and keeps the items in memory.
        saveLocked();
    } else {
        (void)foundation::FileManager::defaultManager().removeItemAtPath(storagePath());
    }
}

std::int64_t Pasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

// ---- The first item ----

std::vector<std::string> Pasteboard::pasteboardTypes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> types;
    if (!items_.empty())
        for (const auto& [type, bytes] : items_.front()) types.push_back(type);
    return types;
}

// True if the first item has at least one of the types; an empty board or an empty list of types
// gives false.
bool Pasteboard::containsPasteboardTypes(const std::vector<std::string>& types) const {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return false;
    for (const auto& type : types)
        if (items_.front().count(type)) return true;
    return false;
}

std::optional<Data> Pasteboard::dataForPasteboardType(const std::string& type) const {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    auto it = items_.front().find(type);
    if (it == items_.front().end()) return std::nullopt;
    return it->second;
}

void Pasteboard::setData_forPasteboardType(const Data& data, const std::string& type) {
    // The new item replaces the whole list, so setting a string and then a URL leaves the URL
    // alone on the board.
    setItems({Item{{type, data}}});
}

// Text types come back as a string and other types as raw bytes; a missing type gives a default
// Value.
Value Pasteboard::valueForPasteboardType(const std::string& type) const {
    auto data = dataForPasteboardType(type);
    if (!data) return Value();
    if (isTextType(type)) return Value(std::string(data->begin(), data->end()));
    return Value(std::move(*data));
}

bool Pasteboard::setValue_forPasteboardType(const Value& value, const std::string& type) {
    if (const auto* text = value.asString()) {
        setData_forPasteboardType(bytesOf(*text), type);
        return true;
    }
    if (const auto* data = value.asData()) {
        setData_forPasteboardType(*data, type);
        return true;
    }
    // Other values are stored as a binary property list. valueForPasteboardType does not decode
    // it, so the reader gets the encoded bytes. If encoding fails, the board and its change count
    // stay as they were.
    auto encoded = foundation::PropertyListSerialization::dataWithPropertyList(value, foundation::PropertyListFormat::Binary);
    if (!encoded) return false;
    setData_forPasteboardType(*encoded, type);
    return true;
}

std::optional<std::string> Pasteboard::string() const {
    auto data = dataForPasteboardType(kUTTypeUTF8PlainText);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

void Pasteboard::setString(const std::string& text) { setData_forPasteboardType(bytesOf(text), kUTTypeUTF8PlainText); }

std::optional<foundation::URL> Pasteboard::URL() const {
    auto data = dataForPasteboardType(kUTTypeURL);
    if (!data) return std::nullopt;
    return foundation::URL::URLWithString(std::string(data->begin(), data->end()));
}

void Pasteboard::setURL(const foundation::URL& url) { setData_forPasteboardType(bytesOf(url.absoluteString()), kUTTypeURL); }

std::shared_ptr<graphics::Image> Pasteboard::image() const {
    Item first;
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return nullptr;
        // Copied so that decoding the image does not hold up other users of the board.
        first = items_.front();
    }
    return imageOfItem(first);
}

void Pasteboard::setImage(const std::shared_ptr<graphics::Image>& image) {
    auto item = itemOfImage(image);
    // A null image, or one without a PNG form, empties the board, and that still counts as a
    // change.
    setItems(item ? std::vector<Item>{std::move(*item)} : std::vector<Item>{});
}

// Items without a readable image are skipped, so the result can be shorter than numberOfItems and
// its positions need not match those of items().
std::vector<std::shared_ptr<graphics::Image>> Pasteboard::images() const {
    std::vector<std::shared_ptr<graphics::Image>> found;
    for (const Item& item : items())
        if (auto image = imageOfItem(item)) found.push_back(std::move(image));
    return found;
}

void Pasteboard::setImages(const std::vector<std::shared_ptr<graphics::Image>>& images) {
    std::vector<Item> list;
    for (const auto& image : images)
        if (auto item = itemOfImage(image)) list.push_back(std::move(*item));
    // One call for the whole list, so the change count rises by one however many images there are.
    // Images that could not be encoded have been left out.
    setItems(std::move(list));
}

// ---- All items ----

std::size_t Pasteboard::numberOfItems() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::vector<Pasteboard::Item> Pasteboard::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

void Pasteboard::setItems(std::vector<Item> items) {
    std::lock_guard lock(mutex_);
    items_ = std::move(items);
    changedLocked();
}

void Pasteboard::addItems(std::vector<Item> items) {
    // Adding nothing is not a change, so the count does not move and no file is written.
    if (items.empty()) return;
    std::lock_guard lock(mutex_);
    // Appended at the end, so the first item, which the single-item readers use, stays the same
    // unless the board was empty.
    for (auto& item : items) items_.push_back(std::move(item));
    changedLocked();
}

// ---- Storage ----

void Pasteboard::changedLocked() {
    // Raised before saving so that the file carries the new count. The caller holds mutex_.
    ++changeCount_;
    if (persistent_ && !removed_) saveLocked();
}

std::string Pasteboard::storagePath() const { return storageFolder() + "/" + fileNameFor(name_); }

// Writes the whole board anew: its name, change count and items. The caller holds mutex_. A
// failure is logged and not reported to the caller, and the contents in memory stay valid.
void Pasteboard::saveLocked() const {
    foundation::Array items;
    for (const Item& item : items_) {
        Dictionary representations;
        for (const auto& [type, bytes] : item) representations.emplace(type, Value(bytes));
        items.emplace_back(std::move(representations));
    }
    // The name goes into the record because loadLocked compares it with its own before accepting
    // the file.
    const Value record(Dictionary{{"name", name_}, {"changeCount", changeCount_}, {"items", std::move(items)}});
    auto data = foundation::PropertyListSerialization::dataWithPropertyList(record, foundation::PropertyListFormat::Binary);
    (void)foundation::FileManager::defaultManager().createDirectoryAtPath(storageFolder(), true);
    if (!data || !foundation::FileManager::defaultManager().createFileAtPath(storagePath(), &*data))
        foundation::log("Pasteboard: could not store " + name_);
}

// Returns false with the board untouched when there is no readable record or it belongs to another
// name. The caller holds mutex_.
bool Pasteboard::loadLocked() {
    auto record = foundation::PropertyListSerialization::dictionaryWithContentsOfFile(storagePath());
    if (!record) return false;
    const Value stored(std::move(*record));
    if (stored["name"].stringValue() != name_) return false;
    items_.clear();
    if (const auto* list = stored["items"].asArray()) {
        for (const Value& entry : *list) {
            Item item;
            if (const auto* representations = entry.asDictionary())
                for (const auto& [type, bytes] : *representations)
                    if (const auto* data = bytes.asData()) item.emplace(type, *data);
            // An entry that is not a dictionary, or holds no data values, still becomes an empty
            // item, so the number of items and their order are kept.
            items_.push_back(std::move(item));
        }
    }
    // The count goes on from the stored value: a board saved at 7 reports 7 after loading and 8
    // after its next change.
    changeCount_ = stored["changeCount"].integerValue();
    // Files are written for persistent boards, so a loaded one stays persistent even though
    // pasteboardWithName_create asks for a board that is not.
    persistent_ = true;
    return true;
}

}  // namespace platform::system
