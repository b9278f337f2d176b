// Feeds arbitrary bytes to the keyed unarchiver with one registered class that reads every
// kind of key: damaged or mistyped archives must answer no result, never crash or throw.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Object.h"

using namespace platform::foundation;

namespace {

// Holds no fields: the values read for a node are thrown away, since only the act of decoding them
// is under test.
struct Node : Object, Codable {
    std::string archiveClassName() const override { return "Node"; }
    // Left empty because this target only reads archives and never writes one.
    void encodeWithCoder(Coder&) const override {}
};

// The entry point runs once per input in the same process, so the once flag keeps the class from
// being registered again each time.
void registerNode() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The last three reads ask for Node again, so an archive can nest nodes within nodes.
        CodableRegistry::registerClass("Node", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            (void)decoder.decodeInt32ForKey("i");
            (void)decoder.decodeInt64ForKey("l");
            (void)decoder.decodeDoubleForKey("d");
            (void)decoder.decodeBoolForKey("b");
            (void)decoder.decodeStringForKey("s");
            (void)decoder.decodeDataForKey("data");
            (void)decoder.decodeDateForKey("date");
            (void)decoder.decodeObjectForKey("v");
            (void)decoder.decodeObjectOfClass_forKey<Node>("child");
            (void)decoder.decodeArrayOfClass_forKey<Node>("children");
            (void)decoder.decodeDictionaryOfClass_forKey<Node>("named");
            // A node comes back whatever the reads above gave, so a missing or mistyped key does
            // not make this function refuse.
            return std::make_shared<Node>();
        });
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Comes before both unarchive calls so that the name "Node" is already known for the very
    // first input.
    registerNode();
    (void)KeyedUnarchiver::unarchiveObjectWithData(std::span(data, size));
    (void)KeyedUnarchiver::unarchiveValueWithData(std::span(data, size));
    return 0;
}
