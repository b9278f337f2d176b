/*
 * Builds messenger records from the server's dictionary and moves them in and out of keyed
 * archives. The constructor reads the fields leniently and derives the thumbnail address once;
 * archives carry both addresses, so decoding does not work it out again. The encoder and the
 * decoder set up in registerClass are two halves of one format: their keys must stay in step, or
 * stored records lose fields.
 */
#include "share/SPXVomoItem.h"

#include <cstdio>
#include <mutex>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/ui/Screen.h"

using platform::foundation::Array;
using platform::foundation::Value;

namespace {

constexpr const char* kClassName = "SPXVomoItem";

std::optional<std::string> textOf(const Value& value) {
    if (const auto* text = value.asString()) return *text;
    return std::nullopt;
}

}  // namespace

SPXVomoItem::SPXVomoItem(const Value& record, std::int32_t type) {
    name = textOf(record["name"]);
    imageUrl = textOf(record["thumbnailUrl"]);
    mid = textOf(record["mid"]);
    // Must follow the imageUrl assignment, which makeThumbUrl reads. A later change of imageUrl
    // leaves thumbUrl as it was.
    thumbUrl = makeThumbUrl();
    itemType = type;
    const auto* used = record["usedType"].asString();
    usedType = used && *used == "U";
}

std::optional<std::string> SPXVomoItem::makeThumbUrl() const {
    if (!imageUrl || imageUrl->empty()) return std::nullopt;
    const auto side = static_cast<unsigned>(platform::ui::Screen::mainScreen()->scale() * 50);
    char size[48];
    // The buffer is ample: two ten-digit numbers with the fixed text need 25 bytes. At scale 2,
    // address "abc" becomes "abc/r.100x100".
    std::snprintf(size, sizeof size, "/r.%ux%u", side, side);
    return *imageUrl + size;
}

// The copy is a separate object, so its state changes do not show in lists holding the original. A
// new property must be added here by hand.
std::shared_ptr<SPXVomoItem> SPXVomoItem::copy() const {
    auto item = std::make_shared<SPXVomoItem>();
    item->name = name;
    item->mid = mid;
    item->usedType = usedType;
    item->imageUrl = imageUrl;
    item->thumbUrl = thumbUrl;
    item->itemType = itemType;
    item->indexPath = indexPath;
    item->sendStatusType = sendStatusType;
    item->buttonStatusType = buttonStatusType;
    item->buttonEnable = buttonEnable;
    return item;
}

std::string SPXVomoItem::archiveClassName() const { return kClassName; }

void SPXVomoItem::encodeWithCoder(platform::foundation::Coder& coder) const {
    if (name) coder.encodeObject_forKey(Value(*name), "name");
    if (mid) coder.encodeObject_forKey(Value(*mid), "mid");
    coder.encodeInteger_forKey(usedType ? 1 : 0, "usedType");
    // Archive keys differ from the server's: here "thumbnailUrl" holds the derived thumbnail
    // address, while in the server's dictionary it is the picture's own.
    if (imageUrl) coder.encodeObject_forKey(Value(*imageUrl), "pictureUrl");
    if (thumbUrl) coder.encodeObject_forKey(Value(*thumbUrl), "thumbnailUrl");
    coder.encodeInteger_forKey(itemType, "itemType");
    // The index path as its section and row.
    if (indexPath) coder.encodeObject_forKey(Value(Array{Value(indexPath->section()), Value(indexPath->row())}), "indexPath");
}

void SPXVomoItem::registerClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass(kClassName, [](platform::foundation::Decoder& decoder) {
            auto item = std::make_shared<SPXVomoItem>();
            item->name = decoder.decodeStringForKey("name");
            item->mid = decoder.decodeStringForKey("mid");
            item->usedType = decoder.decodeIntegerForKey("usedType") != 0;
            item->imageUrl = decoder.decodeStringForKey("pictureUrl");
            item->thumbUrl = decoder.decodeStringForKey("thumbnailUrl");
            item->itemType = static_cast<std::int32_t>(decoder.decodeIntegerForKey("itemType"));
            // A stored path that is not exactly a section and a row is dropped, leaving indexPath
            // empty.
            if (auto path = decoder.decodeArrayForKey("indexPath"); path && path->size() == 2) {
                item->indexPath = platform::ui::IndexPath((*path)[0].integerValue(), (*path)[1].integerValue());
            }
            return std::static_pointer_cast<platform::foundation::Codable>(item);
        });
    });
}
