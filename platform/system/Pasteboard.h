// platform::system::Pasteboard: stands in for UIPasteboard: the general, named and unique
// pasteboards, their items, images and typed data; persistent ones survive the process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageSource.h"

namespace platform::graphics {
class Image;
}

namespace platform::system {

// The type names (uniform type identifiers) the system puts on pasteboards; the image types
// are the image reader's.
using graphics::kUTTypeBMP;
using graphics::kUTTypeJPEG;
using graphics::kUTTypePNG;
inline constexpr const char* kUTTypeUTF8PlainText = "public.utf8-plain-text";
inline constexpr const char* kUTTypeURL = "public.url";
// The general pasteboard's name.
inline constexpr const char* kPasteboardNameGeneral = "com.apple.UIKit.pboard.general";

// platform::system::Pasteboard: stands in for the phone's pasteboards (UIPasteboard), the way
// apps hand data to each other.
// Reproduced:
// - the general pasteboard (always persistent), named pasteboards found or made by name,
//   pasteboards with a unique name, and removing a named pasteboard (its contents go, and a
//   later lookup without create finds nothing);
// - items: each one a set of representations, type name -> bytes; the single-value calls
//   (dataForPasteboardType, setData_forPasteboardType, string, URL, image) read the first item
//   and replace all items with one;
// - strings as "public.utf8-plain-text", URLs as "public.url", images as PNG bytes under
//   "public.png"; image() reads the first item's PNG, JPEG or BMP representation;
// - the change count: one more for every change of the contents (never for a read), kept with
//   the contents;
// - persistence: a persistent pasteboard is written into the sandbox
//   (Library/Pasteboards/, one binary property list per pasteboard) on every change and read
//   back by the first lookup in a later process; a pasteboard that is not persistent lives as
//   long as this process.
// Left out: pasteboard notifications, item sets by index, expiry.
// Thread-safe. Tests: tests/platform/system/PasteboardTest.cpp
class Pasteboard : public foundation::Object {
public:
    // One item: its representations by type name.
    using Item = std::map<std::string, foundation::Data>;

    static std::shared_ptr<Pasteboard> generalPasteboard();
    // The pasteboard of that name; made (not persistent, empty) when missing and create is YES,
    // nullptr when missing and create is NO. An empty name gives a unique name.
    static std::shared_ptr<Pasteboard> pasteboardWithName_create(const std::string& name, bool create);
    static std::shared_ptr<Pasteboard> pasteboardWithUniqueName();
    // Drops the named pasteboard and its stored copy; objects still held see it emptied.
    // The general pasteboard cannot be removed.
    static void removePasteboardWithName(const std::string& name);
    // Forgets every pasteboard of this process (stored copies stay on disk).
    static void resetForTesting();

    const std::string& name() const { return name_; }
    bool isPersistent() const;
    // Named pasteboards only: the general pasteboard stays persistent.
    void setPersistent(bool persistent);
    std::int64_t changeCount() const;

    // ---- The first item ----
    std::vector<std::string> pasteboardTypes() const;
    // YES when the first item has at least one of the types.
    bool containsPasteboardTypes(const std::vector<std::string>& types) const;
    std::optional<foundation::Data> dataForPasteboardType(const std::string& type) const;
    void setData_forPasteboardType(const foundation::Data& data, const std::string& type);
    // Texts for the text and URL types, the bytes (as data) for any other; null when absent.
    foundation::Value valueForPasteboardType(const std::string& type) const;
    // A text is stored as its UTF-8 bytes, data as is, any other value as a binary property
    // list. Answers NO (contents unchanged) for a value that cannot be stored.
    bool setValue_forPasteboardType(const foundation::Value& value, const std::string& type);

    std::optional<std::string> string() const;
    void setString(const std::string& text);
    std::optional<foundation::URL> URL() const;
    void setURL(const foundation::URL& url);
    std::shared_ptr<graphics::Image> image() const;
    // nullptr empties the pasteboard; an image that cannot be encoded too.
    void setImage(const std::shared_ptr<graphics::Image>& image);
    // Every item that holds an image, in item order.
    std::vector<std::shared_ptr<graphics::Image>> images() const;
    void setImages(const std::vector<std::shared_ptr<graphics::Image>>& images);

    // ---- All items ----
    std::size_t numberOfItems() const;
    std::vector<Item> items() const;
    void setItems(std::vector<Item> items);
    void addItems(std::vector<Item> items);

    Pasteboard(std::string name, bool persistent);

private:
    friend struct PasteboardRegistry;
    // The contents changed: count it and store it when persistent. Caller holds the lock.
    void changedLocked();
    void saveLocked() const;
    bool loadLocked();
    std::string storagePath() const;

    const std::string name_;
    mutable std::mutex mutex_;
    bool persistent_ = false;
    bool removed_ = false;
    std::int64_t changeCount_ = 0;
    std::vector<Item> items_;
};

}  // namespace platform::system
