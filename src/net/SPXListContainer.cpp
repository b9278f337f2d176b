/*
 * Reads one page of a list from a server dictionary and carries it through the keyed archive and
 * back. The constructor, encodeWithCoder and the decoding function in registerClass handle the
 * same fields under the same key strings, so a new or renamed field has to change in all three.
 * registerClass has to run before an archived page can be decoded by its class name.
 */
#include "net/SPXListContainer.h"

#include <mutex>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"

using platform::foundation::Value;

namespace {

// Used both for archiving and for registering; archives already written stop matching if it
// changes.
constexpr const char* kClassName = "SPXListContainer";

// Keeps a null value apart from a present one: null gives nullopt, and an empty string stays an
// empty string.
std::optional<std::string> textOrNothing(const Value& value) {
    if (value.isNull()) return std::nullopt;
    return value.stringValue();
}

}  // namespace

SPXListContainer::SPXListContainer(const Value& dictionary) : SPXModel(dictionary) {
    totalCount = dictionary["totalCount"].integerValue();
    listCount = dictionary["listCount"].integerValue();
    hasNext = dictionary["hasNext"].boolValue();
    hasPrevious = dictionary["hasPrevious"].boolValue();
    // A value that is not an array leaves the list empty.
    if (const auto* items = dictionary["list"].asArray()) list = *items;
    nextSequenceId = textOrNothing(dictionary["nextSequenceId"]);
    prevSequenceId = textOrNothing(dictionary["prevSequenceId"]);
    etag = textOrNothing(dictionary["etag"]);
}

std::string SPXListContainer::archiveClassName() const { return kClassName; }

void SPXListContainer::encodeWithCoder(platform::foundation::Coder& coder) const {
    coder.encodeInt64_forKey(totalCount, "totalCount");
    coder.encodeInt64_forKey(listCount, "listCount");
    coder.encodeBool_forKey(hasNext, "hasNext");
    coder.encodeBool_forKey(hasPrevious, "hasPrevious");
    coder.encodeObject_forKey(Value(list), "list");
    // The optional texts are written only when set, so an absent key in the archive stands for
    // nullopt. The counts, flags and list are always written, even when zero or empty.
    if (nextSequenceId) coder.encodeObject_forKey(Value(*nextSequenceId), "nextSequenceId");
    if (prevSequenceId) coder.encodeObject_forKey(Value(*prevSequenceId), "prevSequenceId");
    if (etag) coder.encodeObject_forKey(Value(*etag), "etag");
}

void SPXListContainer::registerClass() {
    static std::once_flag once;
    // call_once makes repeated or concurrent calls register the class a single time.
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass(kClassName, [](platform::foundation::Decoder& decoder) {
            auto container = std::make_shared<SPXListContainer>();
            container->totalCount = decoder.decodeInt64ForKey("totalCount");
            container->listCount = decoder.decodeInt64ForKey("listCount");
            container->hasNext = decoder.decodeBoolForKey("hasNext");
            container->hasPrevious = decoder.decodeBoolForKey("hasPrevious");
            // An archive without a list yields an empty one, matching what the constructor does.
            container->list = decoder.decodeArrayForKey("list").value_or(platform::foundation::Array{});
            container->nextSequenceId = decoder.decodeStringForKey("nextSequenceId");
            container->prevSequenceId = decoder.decodeStringForKey("prevSequenceId");
            container->etag = decoder.decodeStringForKey("etag");
            return std::static_pointer_cast<platform::foundation::Codable>(container);
        });
    });
}
