// Property lists. The binary format is read and written here (libplist's date interface holds
// 32-bit seconds, too few for dates past 2069); XML is written here and read by libplist, whose
// tree is turned into binary bytes (dates travel there as 8-byte reals) and read as above.
// Untrusted bytes are checked first (binary: the offset table and the object graph; XML:
// nesting and element count) so that only input whose expanded tree is small and shallow enough
// is ever built.
#include "platform/foundation/PropertyListSerialization.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <plist/plist.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/StringUtilities.h"

namespace platform::foundation {
namespace {

// plist_t is a void pointer, so its owner is a unique_ptr<void>, which needs this deleter to
// release the whole tree.
struct PlistFree {
    void operator()(void* node) const {
        if (node) plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// The general message goes under the localized description and the particular reason under
// NSDebugDescription; writeError() does the same with its own code.
Error readError(std::string reason) {
    return Error(kCocoaErrorDomain, PropertyListSerialization::kReadCorruptError,
                 {{kLocalizedDescriptionKey, Value("The data couldn't be read because it isn't in the correct format.")},
                  {"NSDebugDescription", Value(std::move(reason))}});
}

Error writeError(std::string reason) {
    return Error(kCocoaErrorDomain, PropertyListSerialization::kWriteInvalidError,
                 {{kLocalizedDescriptionKey, Value("The data couldn't be written because it isn't in the correct format.")},
                  {"NSDebugDescription", Value(std::move(reason))}});
}

// Seconds since 2001-01-01 of 0000-01-01 and of 10000-01-01: the dates the XML text can carry
// with four-digit years, and so the dates either format writes. The far past
// (Date::distantPast) falls in year 0.
constexpr double kEarliestDate = -63145526400.0;
// An exclusive bound: a date exactly here falls in year 10000, which needs five digits.
constexpr double kEndOfDates = 252423993600.0;

// Strings and data copied out of a binary list, counted again for every reference to them.
constexpr std::uint64_t kMaxExpandedBytes = 4 * static_cast<std::uint64_t>(PropertyListSerialization::kMaxInputSize);

// ---- Reading binary input -------------------------------------------------------------------

// Reads a "bplist00" file. First walks its objects from the top object without building
// anything: every offset and reference in range, dictionary keys are strings, no cycles, and
// the tree to build (shared references copied) within the depth and size limits; then builds it.
class BinaryListReader {
public:
    // Keeps only a view, so the bytes must outlive the reader; the values it builds hold their own
    // copies.
    explicit BinaryListReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The value; nullopt with `problem` set when the input is damaged or holds a null.
    std::optional<Value> read(std::string& problem) {
        // The order matters: the walk uses the sizes and offsets read from the trailer, and
        // build() relies on the limits that the walk has checked.
        auto refusal = readTrailer();
        if (!refusal) refusal = walkFromTop();
        if (refusal) {
            problem = std::move(*refusal);
            return std::nullopt;
        }
        return build(top_, problem);
    }

private:
    static constexpr std::size_t kHeaderSize = 8;
    // Six bytes that are not read, one byte each for the offset and reference sizes, then three
    // 8-byte numbers: object count, top object and table offset.
    static constexpr std::size_t kTrailerSize = 32;
    // An open container is still on the walk's stack, so meeting it again means a cycle; a done
    // object has its final size and depth recorded.
    enum : std::uint8_t { kUnvisited = 0, kOpen = 1, kDone = 2 };

    // What an object's marker says and where its contents lie. count and refsStart are set only
    // for data, strings and containers; the other types are read through info and start.
    struct Extent {
        std::uint8_t type = 0;
        unsigned info = 0;  // the marker's low four bits
        std::size_t start = 0;  // the byte after the marker
        std::uint64_t count = 0;  // elements of a container, characters of a string
        std::size_t refsStart = 0;  // where a container's references or a string's characters start
    };

    // Does no bounds check, so callers must know that pos + width lies within the bytes. The bytes
    // 01 2C read with width 2 give 300.
    std::uint64_t readBigEndian(std::size_t pos, unsigned width) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) value = (value << 8) | bytes_[pos + i];
        return value;
    }

    std::optional<std::string> readTrailer() {
        // The least is 41 bytes: the header, one byte of object and the trailer.
        if (bytes_.size() < kHeaderSize + 1 + kTrailerSize) return "too short for a binary property list";
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        objectCount_ = readBigEndian(trailer + 8, 8);
        top_ = readBigEndian(trailer + 16, 8);
        tableOffset_ = readBigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return "bad integer sizes in trailer";
        if (objectCount_ == 0 || top_ >= objectCount_) return "bad object count or top object";
        // Checked before the walk, which allocates several arrays with one entry per object.
        if (objectCount_ > PropertyListSerialization::kMaxObjects) return "too many objects";
        // Leaves at least one byte for objects before the table and one byte for the table before
        // the trailer.
        if (tableOffset_ <= kHeaderSize || tableOffset_ >= trailer) return "offset table out of range";
        // Dividing the space avoids a product that could overflow: 10 bytes of table with 4-byte
        // offsets hold 2 entries, so a count of 3 is refused.
        if ((trailer - tableOffset_) / offsetSize_ < objectCount_) return "offset table truncated";
        return std::nullopt;
    }

    // The object's type and, for containers, where its references are; nullopt when damaged.
    std::optional<Extent> extentOf(std::uint64_t index) const {
        // index must be below objectCount_; readTrailer() has made sure that the table holds that
        // many entries.
        const std::uint64_t offset = readBigEndian(tableOffset_ + index * offsetSize_, offsetSize_);
        // Objects lie between the header and the offset table, so tableOffset_ serves as the end
        // for every length check below.
        if (offset < kHeaderSize || offset >= tableOffset_) return std::nullopt;
        const std::uint8_t marker = bytes_[offset];
        Extent extent;
        extent.type = marker >> 4;
        const unsigned info = marker & 0x0F;
        extent.info = info;
        extent.start = static_cast<std::size_t>(offset + 1);
        std::uint64_t start = offset + 1;
        std::uint64_t length = info;
        // Low bits under 15 are the count itself; 15 means that an integer object holding the
        // count follows. For 5F 10 14 the second byte announces a 1-byte integer, length becomes
        // 20 and start moves on by 2 to the first character.
        auto readLength = [&]() -> bool {
            if (info != 0x0F) return true;
            if (start >= tableOffset_) return false;
            const std::uint8_t lengthMarker = bytes_[start];
            if ((lengthMarker >> 4) != 0x1 || (lengthMarker & 0x0F) > 3) return false;
            const unsigned width = 1u << (lengthMarker & 0x0F);
            // The width comes from the input, so the end of the integer is checked before it is
            // read.
            if (start + 1 + width > tableOffset_) return false;
            length = readBigEndian(start + 1, width);
            start += 1 + width;
            return true;
        };
        // start never passes tableOffset_, so the subtraction cannot wrap, and dividing the space
        // avoids multiplying an unchecked count.
        auto fits = [&](std::uint64_t units, std::uint64_t unitSize) {
            return units <= (tableOffset_ - start) / unitSize;
        };
        switch (extent.type) {
            // 8 and 9 are false and true. 0 and 15 also pass here, but build() refuses them as
            // null if they are reached.
            case 0x0: return (info == 0 || info == 8 || info == 9 || info == 15) ? std::optional(extent) : std::nullopt;
            // The low bits are a power of two, so info 0 to 4 means 1, 2, 4, 8 or 16 bytes.
            case 0x1: return info <= 4 && fits(1u << info, 1) ? std::optional(extent) : std::nullopt;
            case 0x2: return (info == 2 || info == 3) && fits(1u << info, 1) ? std::optional(extent) : std::nullopt;
            case 0x3: return info == 3 && fits(8, 1) ? std::optional(extent) : std::nullopt;
            // A UID stores its width less one, so info 0 means one byte and 15 means sixteen.
            case 0x8: return fits(info + 1, 1) ? std::optional(extent) : std::nullopt;
            case 0x4:
            case 0x5:
            case 0x6: {
                // The length of a 0x6 string counts UTF-16 units of two bytes each; for data and
                // ASCII strings it counts bytes.
                if (!readLength() || !fits(length, extent.type == 0x6 ? 2 : 1)) return std::nullopt;
                extent.count = length;
                extent.refsStart = static_cast<std::size_t>(start);
                return extent;
            }
            case 0xA:
            case 0xC:
            case 0xD: {
                if (!readLength()) return std::nullopt;
                // A dictionary stores one reference per key and then one per value, so its count
                // covers half of its references.
                const std::uint64_t refs = extent.type == 0xD ? length * 2 : length;
                // The cap refuses lengths whose doubling wraps: a length of 2^63 makes refs 0,
                // which fits() alone would accept.
                if (length > (std::uint64_t(1) << 40) || !fits(refs, refSize_)) return std::nullopt;
                extent.count = length;
                extent.refsStart = static_cast<std::size_t>(start);
                return extent;
            }
            default: return std::nullopt;
        }
    }

    static bool isContainer(std::uint8_t type) { return type == 0xA || type == 0xC || type == 0xD; }

    // Keys must be strings without a zero character: libplist cuts an ASCII key short at one
    // and aborts on a UTF-16 key holding one.
    std::optional<std::string> checkKey(std::uint64_t index) const {
        // extentOf() has already checked that all of the key's characters lie before the offset
        // table, so the loop needs no bounds test.
        auto key = extentOf(index);
        if (!key || (key->type != 0x5 && key->type != 0x6)) return "dictionary key is not a string";
        const std::size_t width = key->type == 0x6 ? 2 : 1;
        for (std::uint64_t i = 0; i < key->count; ++i) {
            // Compares whole characters: the UTF-16 letter 0041 contains a zero byte but is not a
            // zero character.
            if (readBigEndian(key->refsStart + i * width, static_cast<unsigned>(width)) == 0) {
                return "dictionary key holds a zero character";
            }
        }
        return std::nullopt;
    }

    // Visits objects depth first with a stack of its own. A container is walked once, and its
    // recorded size and depth are reused for later references, so the work follows the references
    // in the file and not the size of the expanded tree. Objects that the top one doesn't reach
    // are not examined.
    std::optional<std::string> walkFromTop() {
        std::vector<std::uint8_t> state(objectCount_, kUnvisited);
        std::vector<std::uint32_t> treeSize(objectCount_, 0);   // values in the expanded tree
        // Zero for a scalar, 1 for an empty container or one holding only scalars, and one more
        // for each level above.
        std::vector<std::uint16_t> depth(objectCount_, 0);      // container nesting below and at it
        std::vector<std::uint8_t> keyChecked(objectCount_, 0);
        struct Frame {
            std::uint64_t index;
            Extent extent;
            std::uint64_t next = 0;  // next reference to visit
            // Starts at 1 to count the container itself.
            std::uint64_t size = 1;
            std::uint16_t childDepth = 0;
        };
        std::vector<Frame> stack;
        const auto limitSize = static_cast<std::uint64_t>(PropertyListSerialization::kMaxObjects);

        // Starts on an unvisited object. A scalar is finished at once with size 1 and depth 0; a
        // container is pushed and finished later by the loop.
        auto enter = [&](std::uint64_t index) -> std::optional<std::string> {
            auto extent = extentOf(index);
            if (!extent) return "damaged object " + std::to_string(index);
            if (!isContainer(extent->type)) {
                state[index] = kDone;
                treeSize[index] = 1;
                return std::nullopt;
            }
            // The stack holds the containers from the top object down to this one's parent, so its
            // size is the nesting above the new container.
            if (stack.size() >= static_cast<std::size_t>(PropertyListSerialization::kMaxDepth)) return "nesting too deep";
            state[index] = kOpen;
            stack.push_back(Frame{index, *extent});
            return std::nullopt;
        };

        if (auto problem = enter(top_)) return problem;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const std::uint64_t refCount = frame.extent.type == 0xD ? frame.extent.count * 2 : frame.extent.count;
            // An empty container arrives here at once and is recorded with size 1 and depth 1.
            if (frame.next == refCount) {
                state[frame.index] = kDone;
                treeSize[frame.index] = static_cast<std::uint32_t>(frame.size);
                depth[frame.index] = static_cast<std::uint16_t>(frame.childDepth + 1);
                stack.pop_back();  // the parent adds the finished child's numbers when it looks again
                continue;
            }
            const std::uint64_t child = readBigEndian(frame.extent.refsStart + frame.next * refSize_, refSize_);
            // The first count references of a dictionary are its keys and the rest are values. An
            // object can serve as both, so key checks are tracked apart from the visit state.
            const bool isKey = frame.extent.type == 0xD && frame.next < frame.extent.count;
            // Must come before child is used as an index into the per-object arrays.
            if (child >= objectCount_) return "reference out of range";
            if (isKey && !keyChecked[child]) {
                if (auto problem = checkKey(child)) return problem;
                keyChecked[child] = 1;  // each key is scanned once however often it is used
            }
            if (state[child] == kOpen) return "reference cycle";
            if (state[child] == kUnvisited) {
                // enter() may push a frame and so move the stack's storage, leaving the frame
                // reference dangling; it must not be used after this call.
                if (auto problem = enter(child)) return problem;
                continue;  // come back to this reference once the child is done
            }
            // A child met before may be reached again on a deeper path.
            if (stack.size() + depth[child] > static_cast<std::size_t>(PropertyListSerialization::kMaxDepth)) {
                return "nesting too deep";
            }
            // Each reference adds the child's full size. An outer array with 10 references to one
            // inner array of 10 scalars counts 1 + 10 * 11 = 111 values, although the file may
            // hold only 3 objects.
            frame.size += treeSize[child];
            // Tested after every addition, so the sum stops growing as soon as it passes the
            // limit.
            if (frame.size > limitSize) return "too many values once shared references are copied";
            frame.childDepth = std::max(frame.childDepth, depth[child]);
            ++frame.next;
        }
        return std::nullopt;
    }

    // Builds the object at `index`; only called once the walk has passed.
    std::optional<Value> build(std::uint64_t index, std::string& problem) {
        // The walk keeps no extents, so they are worked out again here. Recursion below goes no
        // deeper than the walk allowed, and a shared object is built anew for each reference to
        // it.
        auto extent = extentOf(index);
        if (!extent) {
            problem = "damaged object " + std::to_string(index);
            return std::nullopt;
        }
        const std::size_t start = extent->start;
        // Charges bytes to a total for the whole read before they are copied, so many references
        // to one long string are refused before they use up memory.
        auto copied = [&](std::uint64_t bytes) {
            expandedBytes_ += bytes;
            if (expandedBytes_ <= kMaxExpandedBytes) return true;
            problem = "too much data once shared references are copied";
            return false;
        };
        switch (extent->type) {
            case 0x0:
                if (extent->info == 8 || extent->info == 9) return Value(extent->info == 9);
                problem = "null value in property list";
                return std::nullopt;
            case 0x1: {
                // 16-byte integers hold unsigned values above the signed range: keep the low half.
                const unsigned width = 1u << extent->info;
                // Skips the high half of a 16-byte integer: width 16 reads 8 bytes from start + 8,
                // while width 4 reads 4 bytes from start.
                const std::uint64_t bits = readBigEndian(start + (width > 8 ? width - 8 : 0), std::min(width, 8u));
                // Widths under 8 were filled with zeros on the left and so read as unsigned, FF as
                // 255; 8-byte integers take their sign from the top bit.
                return Value(static_cast<std::int64_t>(bits));
            }
            case 0x2:
                if (extent->info == 2) {
                    // The four bytes are taken as a float's bit pattern and then widened, since
                    // Value holds doubles.
                    return Value(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(readBigEndian(start, 4)))));
                }
                return Value(std::bit_cast<double>(readBigEndian(start, 8)));
            case 0x3:
                return Value(Date::withTimeIntervalSinceReferenceDate(std::bit_cast<double>(readBigEndian(start, 8))));
            case 0x8: {
                const unsigned width = extent->info + 1;
                const std::uint64_t uid = readBigEndian(start + (width > 8 ? width - 8 : 0), std::min(width, 8u));
                // Value has no UID type, so a one-entry dictionary stands for it; archiveUID()
                // recognises the same form when writing.
                return Value(Dictionary{{"CF$UID", Value(static_cast<std::int64_t>(uid))}});
            }
            case 0x4:
            case 0x5: {
                if (!copied(extent->count)) return std::nullopt;
                const auto* begin = bytes_.data() + extent->refsStart;
                if (extent->type == 0x4) return Value(Data(begin, begin + extent->count));
                std::string text(reinterpret_cast<const char*>(begin), extent->count);
                // A string the writer refuses would read, then fail every save of what holds it.
                if (text.find('\0') != std::string::npos) {
                    problem = "string holds a zero character";
                    return std::nullopt;
                }
                return Value(std::move(text));
            }
            case 0x6: {
                // The charge is in input bytes, two for each unit; the UTF-8 result may have
                // another length.
                if (!copied(extent->count * 2)) return std::nullopt;
                std::u16string units(extent->count, u'\0');
                for (std::uint64_t i = 0; i < extent->count; ++i) {
                    units[i] = static_cast<char16_t>(readBigEndian(extent->refsStart + i * 2, 2));
                    if (units[i] == 0) {
                        problem = "string holds a zero character";
                        return std::nullopt;
                    }
                }
                return Value(utf8FromUTF16(units));
            }
            case 0xA:
            // Sets are returned as arrays, in the order of their references, and would be written
            // back as arrays.
            case 0xC: {
                Array array;
                array.reserve(extent->count);
                for (std::uint64_t i = 0; i < extent->count; ++i) {
                    auto element = build(readBigEndian(extent->refsStart + i * refSize_, refSize_), problem);
                    // The inner call has already set problem, so the failure is only passed up; a
                    // partly built container is dropped.
                    if (!element) return std::nullopt;
                    array.push_back(std::move(*element));
                }
                return Value(std::move(array));
            }
            case 0xD: {
                Dictionary dictionary;
                for (std::uint64_t i = 0; i < extent->count; ++i) {
                    auto key = build(readBigEndian(extent->refsStart + i * refSize_, refSize_), problem);
                    if (!key) return std::nullopt;
                    // The walk has checked keys already; this test also guards the asString()
                    // dereference below.
                    if (!key->isString()) {
                        problem = "dictionary key is not a string";
                        return std::nullopt;
                    }
                    // Values follow all the keys: with 3 entries, key 1 is reference 1 and its
                    // value is reference 4.
                    const std::size_t valueAt = extent->refsStart + (extent->count + i) * refSize_;
                    auto element = build(readBigEndian(valueAt, refSize_), problem);
                    if (!element) return std::nullopt;
                    // When a key occurs twice, the later value replaces the earlier one.
                    dictionary.insert_or_assign(*key->asString(), std::move(*element));
                }
                return Value(std::move(dictionary));
            }
            default: problem = "damaged object " + std::to_string(index); return std::nullopt;
        }
    }

    std::span<const std::uint8_t> bytes_;
    // Runs on through the recursion and is not reset, so a reader serves one read() only.
    std::uint64_t expandedBytes_ = 0;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t tableOffset_ = 0;
};

// ---- Checking XML input --------------------------------------------------------------------

bool startsWithName(std::string_view text, std::size_t pos, std::string_view name) {
    // substr() throws if pos is beyond the end. checkXml() passes at most text.size(), which gives
    // an empty view and so false.
    if (text.substr(pos, name.size()) != name) return false;
    const std::size_t after = pos + name.size();
    if (after >= text.size()) return false;
    const char c = text[after];
    // The name must end here, so "<arrays>" is not taken for an array.
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Counts elements and the nesting of arrays and dictionaries. The count is generous (tags in
// comments count too), which only ever refuses odd files, never lets a deep one through.
std::optional<std::string> checkXml(std::string_view text) {
    std::size_t depth = 0;
    std::size_t elements = 0;
    for (std::size_t pos = text.find('<'); pos != std::string_view::npos; pos = text.find('<', pos + 1)) {
        if (pos + 1 >= text.size()) break;
        const char next = text[pos + 1];
        if (next == '/') {
            // The depth test stops a stray closing tag from wrapping the unsigned counter below
            // zero.
            if ((startsWithName(text, pos + 2, "array") || startsWithName(text, pos + 2, "dict")) && depth > 0) --depth;
            continue;
        }
        // Declarations, comments and processing instructions are not counted themselves, but the
        // search continues inside them.
        if (next == '!' || next == '?') continue;
        if (++elements > 2 * PropertyListSerialization::kMaxObjects) return "too many elements";
        if (startsWithName(text, pos + 1, "array") || startsWithName(text, pos + 1, "dict")) {
            const std::size_t close = text.find('>', pos);
            // "<array/>" has a slash just before its '>' and opens no level. A tag whose '>' is
            // missing counts as opening one.
            const bool selfClosing = close != std::string_view::npos && close > 0 && text[close - 1] == '/';
            if (!selfClosing && ++depth > static_cast<std::size_t>(PropertyListSerialization::kMaxDepth)) {
                return "nesting too deep";
            }
        }
    }
    return std::nullopt;
}

// ---- Writing ---------------------------------------------------------------------------------

// Why `value` cannot be written in either format, or nullopt when it can.
std::optional<std::string> writeProblem(const Value& value, int depth) {
    if (depth > PropertyListSerialization::kMaxDepth) return "nesting too deep";
    switch (value.type()) {
        case Value::Type::Boolean:
        case Value::Type::Integer:
        case Value::Type::Real:
        case Value::Type::Data: return std::nullopt;
        case Value::Type::String:
            // The binary reader refuses such strings, so writing one would produce a list that
            // could not be read back.
            if (value.asString()->find('\0') != std::string::npos) return "string holds a zero byte";
            return std::nullopt;
        case Value::Type::Date: {
            const double seconds = value.asDate()->timeIntervalSinceReferenceDate();
            // Written as a negated range so that NaN is refused too: both comparisons are false
            // for it.
            if (!(seconds >= kEarliestDate && seconds < kEndOfDates)) return "date out of the writable range";
            return std::nullopt;
        }
        case Value::Type::Array:
            for (const auto& element : *value.asArray()) {
                if (auto problem = writeProblem(element, depth + 1)) return problem;
            }
            return std::nullopt;
        case Value::Type::Dictionary:
            for (const auto& [key, element] : *value.asDictionary()) {
                if (key.find('\0') != std::string::npos) return "key holds a zero byte";
                if (auto problem = writeProblem(element, depth + 1)) return problem;
            }
            return std::nullopt;
        case Value::Type::Null: return "null is not a property list value";
        case Value::Type::Object:
            return "an object (" + value.asObject()->className() + ") is not a property list value";
    }
    return "unknown value";
}

// The keyed-archive reference {"CF$UID": n} that the reader makes of a UID, written back as one.
std::optional<std::uint32_t> archiveUID(const Dictionary& dictionary) {
    // The size is tested first, so begin() is not dereferenced on an empty dictionary.
    if (dictionary.size() != 1 || dictionary.begin()->first != "CF$UID") return std::nullopt;
    const Value& number = dictionary.begin()->second;
    // A negative number or one above UINT32_MAX does not count as a UID, and the dictionary is
    // then written as an ordinary one.
    if (!number.isInteger() || number.integerValue() < 0 || number.integerValue() > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(number.integerValue());
}

// Gives one of the four widths used for integers, references and offsets: 255 needs 1 byte, 256
// needs 2 and 65536 needs 4.
unsigned widthFor(std::uint64_t largest) {
    return largest <= 0xFF ? 1 : largest <= 0xFFFF ? 2 : largest <= 0xFFFFFFFF ? 4 : 8;
}

void appendBigEndian(std::string& out, std::uint64_t value, unsigned width) {
    // Counts down from the highest byte, so 300 with width 2 gives 01 2C. Testing before the
    // decrement keeps the unsigned index from wrapping.
    for (unsigned i = width; i-- > 0;) out.push_back(static_cast<char>(value >> (8 * i)));
}

// An integer object: the smallest of 1, 2 or 4 bytes for values that fit unsigned, else 8
// bytes (signed).
void appendInteger(std::string& out, std::int64_t value) {
    // Shorter integers are read as unsigned, so a negative value needs all 8 bytes to keep its
    // sign, while 200 fits in one byte as 10 C8.
    const unsigned width = value < 0 ? 8 : widthFor(static_cast<std::uint64_t>(value));
    // countr_zero turns the width into its power of two: width 4 gives 2, so the marker is 12.
    out.push_back(static_cast<char>(0x10 | std::countr_zero(width)));
    appendBigEndian(out, static_cast<std::uint64_t>(value), width);
}

// A marker with its count: in the low four bits, or 0xF followed by an integer object.
void appendMarker(std::string& out, std::uint8_t type, std::uint64_t count) {
    // 15 cannot go inline because those bits announce a separate count. An array of 14 has the
    // marker AE, and one of 20 has AF 10 14.
    if (count < 15) {
        out.push_back(static_cast<char>((type << 4) | count));
        return;
    }
    out.push_back(static_cast<char>((type << 4) | 0xF));
    appendInteger(out, static_cast<std::int64_t>(count));
}

// Writes a checked value as "bplist00". Equal scalars are written once and shared; containers
// are written in the order met, the top one first.
class BinaryListWriter {
public:
    // Flattens the tree into objects_ first, because the reference width depends on the final
    // count, then writes the objects, their offset table and the trailer. The members are not
    // cleared, so a writer serves one list.
    Data write(const Value& root) {
        // The root takes index 0 whether it is a scalar or a container, which is why the trailer
        // names 0 as the top object.
        add(root);
        const std::uint64_t count = objects_.size();
        // The largest reference is count - 1, so 256 objects still need only one byte each. count
        // is at least 1 because add() always stores the root.
        const unsigned refSize = widthFor(count - 1);
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        offsets.reserve(count);
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            // Type 0 marks a scalar, whose bytes already include its marker. An empty container
            // has no references either, but its type sends it on to appendMarker().
            if (object.refs.empty() && object.type == 0) {
                out += object.bytes;
                continue;
            }
            const std::uint64_t entries = object.type == 0xD ? object.refs.size() / 2 : object.refs.size();
            appendMarker(out, object.type, entries);
            for (auto ref : object.refs) appendBigEndian(out, ref, refSize);
        }
        const std::uint64_t tableOffset = out.size();
        // Offsets only grow as objects are appended, so the last one is the largest.
        const unsigned offsetSize = widthFor(offsets.back());
        for (auto offset : offsets) appendBigEndian(out, offset, offsetSize);
        // Six filler bytes put the two sizes at trailer positions 6 and 7, where readTrailer()
        // looks for them.
        out.append(6, '\0');
        out.push_back(static_cast<char>(offsetSize));
        out.push_back(static_cast<char>(refSize));
        appendBigEndian(out, count, 8);
        appendBigEndian(out, 0, 8);  // the top object
        appendBigEndian(out, tableOffset, 8);
        return Data(out.begin(), out.end());
    }

private:
    // Hides the platform's Object inside this class; it is one entry of the flattened list, and
    // its position there is its reference number.
    struct Object {
        std::uint8_t type = 0;  // 0xA or 0xD for containers, 0 for a scalar
        std::vector<std::uint64_t> refs;  // a dictionary's keys, then its values
        std::string bytes;  // a scalar's encoding
    };

    // Returns the index of an equal scalar if there is one. The lookup uses the encoded bytes with
    // their marker, so integer 1 and real 1.0 remain separate objects.
    std::uint64_t addScalar(std::string bytes) {
        auto [it, added] = scalars_.try_emplace(std::move(bytes), objects_.size());
        if (added) objects_.push_back(Object{0, {}, it->first});
        return it->second;
    }

    std::uint64_t addString(const std::string& text) {
        std::string bytes;
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // pass as ASCII.
        const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            appendMarker(bytes, 0x5, text.size());
            bytes += text;
        } else {
            const std::u16string units = utf16FromUTF8(text);  // broken UTF-8 becomes U+FFFD
            // The count is in UTF-16 units, so a character outside the basic plane, held as a
            // surrogate pair, counts as two.
            appendMarker(bytes, 0x6, units.size());
            for (char16_t unit : units) appendBigEndian(bytes, unit, 2);
        }
        return addScalar(std::move(bytes));
    }

    std::uint64_t add(const Value& value) {
        std::string bytes;
        switch (value.type()) {
            case Value::Type::Boolean: return addScalar(value.boolValue() ? "\x09" : "\x08");
            case Value::Type::Integer: appendInteger(bytes, value.integerValue()); return addScalar(std::move(bytes));
            case Value::Type::Real:
                // Reals are written with 8 bytes, so one read from a 4-byte real comes back in the
                // longer form with the same value.
                bytes.push_back('\x23');
                appendBigEndian(bytes, std::bit_cast<std::uint64_t>(value.doubleValue()), 8);
                return addScalar(std::move(bytes));
            case Value::Type::Date:
                bytes.push_back('\x33');
                appendBigEndian(bytes, std::bit_cast<std::uint64_t>(value.asDate()->timeIntervalSinceReferenceDate()), 8);
                return addScalar(std::move(bytes));
            case Value::Type::Data: {
                const Data& data = *value.asData();
                appendMarker(bytes, 0x4, data.size());
                bytes.append(data.begin(), data.end());
                return addScalar(std::move(bytes));
            }
            case Value::Type::String: return addString(*value.asString());
            case Value::Type::Array: {
                // The container takes its place before its elements are added, so it comes ahead
                // of those that are new.
                const std::uint64_t index = objects_.size();
                objects_.push_back(Object{0xA, {}, {}});
                // Collected in a local vector because add() may grow objects_ and move its
                // entries; a reference to this container's entry would then dangle.
                std::vector<std::uint64_t> refs;
                refs.reserve(value.asArray()->size());
                for (const auto& element : *value.asArray()) refs.push_back(add(element));
                objects_[index].refs = std::move(refs);
                return index;
            }
            case Value::Type::Dictionary: {
                const Dictionary& dictionary = *value.asDictionary();
                if (auto uid = archiveUID(dictionary)) {
                    const unsigned width = widthFor(*uid);
                    // The low bits hold the width less one: UID 300 is written as 81 01 2C.
                    bytes.push_back(static_cast<char>(0x80 | (width - 1)));
                    appendBigEndian(bytes, *uid, width);
                    return addScalar(std::move(bytes));
                }
                const std::uint64_t index = objects_.size();
                objects_.push_back(Object{0xD, {}, {}});
                std::vector<std::uint64_t> refs;
                refs.reserve(dictionary.size() * 2);
                // All the keys are added before any value, as the format requires. Both loops go
                // through the same unchanged dictionary, so key i and value i belong together.
                for (const auto& entry : dictionary) refs.push_back(addString(entry.first));
                for (const auto& entry : dictionary) refs.push_back(add(entry.second));
                objects_[index].refs = std::move(refs);
                return index;
            }
            case Value::Type::Null:
            case Value::Type::Object: break;  // refused by writeProblem before writing
        }
        return addScalar("\x08");
    }

    // An object's index here is the number that references use, so entries are only ever appended.
    std::vector<Object> objects_;
    std::unordered_map<std::string, std::uint64_t> scalars_;
};

// Writes a checked value as XML, dates as whole seconds (the earlier second for a fraction).
class XmlListWriter {
public:
    // The assignment below replaces any earlier output. The value must have passed writeProblem(),
    // which bounds the recursion in element() and the years in date().
    Data write(const Value& root) {
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n";
        element(root, 0);
        out_ += "</plist>\n";
        return Data(out_.begin(), out_.end());
    }

private:
    void text(const std::string& raw) {
        // Valid text is kept as it is; otherwise the trip through UTF-16 replaces the broken
        // parts, so the output matches its declared encoding.
        const std::string valid = isValidUTF8(raw) ? raw : utf8FromUTF16(utf16FromUTF8(raw));
        // Working byte by byte cannot split a character, because the bytes of a multi-byte UTF-8
        // sequence are all 0x80 or above and never equal these three.
        for (char c : valid) {
            switch (c) {
                case '&': out_ += "&amp;"; break;
                case '<': out_ += "&lt;"; break;
                case '>': out_ += "&gt;"; break;
                default: out_.push_back(c);
            }
        }
    }

    // Does not escape its content: callers pass only numbers, dates and base64, which contain none
    // of the characters that text() replaces.
    void simple(const char* tag, const std::string& content) {
        out_ += std::string("<") + tag + ">" + content + "</" + tag + ">\n";
    }

    static std::string real(double number) {
        if (std::isnan(number)) return "nan";
        if (std::isinf(number)) return number > 0 ? "+infinity" : "-infinity";
        char buffer[32];
        // to_chars gives the shortest digits that read back as the same double and ignores the
        // locale, so the decimal sign is a point everywhere.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
        return std::string(buffer, end);
    }

    static std::string date(Date when) {
        using namespace std::chrono;
        // floor() goes to the earlier second before 2001 as well: -0.5 becomes -1, which is
        // 2000-12-31T23:59:59Z, whereas a plain cast would give 0. The constant then moves the
        // count to the Unix epoch.
        const auto unixSeconds = static_cast<std::int64_t>(std::floor(when.timeIntervalSinceReferenceDate())) +
                                 static_cast<std::int64_t>(Date::kReferenceToUnix);
        const sys_seconds instant{seconds(unixSeconds)};
        // Rounds down for instants before 1970 too, so the time of day left over is never
        // negative.
        const auto day = floor<days>(instant);
        const year_month_day ymd{day};
        const hh_mm_ss time{instant - day};
        char buffer[32];
        // Years from 0 to 9999 fill exactly four digits, so the text is 20 characters long and
        // fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()));
        return buffer;
    }

    static std::string base64(const Data& data) {
        static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string encoded;
        for (std::size_t i = 0; i < data.size(); i += 3) {
            // The bytes in this group: 3 except perhaps in the last one.
            const std::size_t n = std::min<std::size_t>(3, data.size() - i);
            std::uint32_t group = 0;
            // Missing bytes are filled with zeros so that the shifts below work the same for a
            // short group.
            for (std::size_t k = 0; k < 3; ++k) group = (group << 8) | (k < n ? data[i + k] : 0);
            // n bytes need n + 1 digits, and the rest become '='. The single byte 4D makes the
            // group 4D0000 and is written as "TQ==".
            for (std::size_t k = 0; k < 4; ++k) encoded.push_back(k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
        }
        return encoded;
    }

    // depth is used only for the tabs. Each call writes whole lines, so a container can place its
    // children between its own tags.
    void element(const Value& value, int depth) {
        out_.append(static_cast<std::size_t>(depth), '\t');
        switch (value.type()) {
            case Value::Type::Boolean: out_ += value.boolValue() ? "<true/>\n" : "<false/>\n"; return;
            case Value::Type::Integer: simple("integer", std::to_string(value.integerValue())); return;
            case Value::Type::Real: simple("real", real(value.doubleValue())); return;
            case Value::Type::Date: simple("date", date(*value.asDate())); return;
            case Value::Type::Data: simple("data", base64(*value.asData())); return;
            case Value::Type::String:
                out_ += "<string>";
                text(*value.asString());
                out_ += "</string>\n";
                return;
            case Value::Type::Array:
                if (value.asArray()->empty()) {
                    out_ += "<array/>\n";
                    return;
                }
                out_ += "<array>\n";
                for (const auto& item : *value.asArray()) element(item, depth + 1);
                out_.append(static_cast<std::size_t>(depth), '\t');
                out_ += "</array>\n";
                return;
            case Value::Type::Dictionary:
                if (value.asDictionary()->empty()) {
                    out_ += "<dict/>\n";
                    return;
                }
                out_ += "<dict>\n";
                // A value belongs to the key just before it, so each pair must be written
                // together.
                for (const auto& [key, item] : *value.asDictionary()) {
                    out_.append(static_cast<std::size_t>(depth + 1), '\t');
                    out_ += "<key>";
                    text(key);
                    out_ += "</key>\n";
                    element(item, depth + 1);
                }
                out_.append(static_cast<std::size_t>(depth), '\t');
                out_ += "</dict>\n";
                return;
            case Value::Type::Null:
            case Value::Type::Object: out_ += "<false/>\n"; return;  // refused by writeProblem before writing
        }
    }

    std::string out_;
};

bool isBinary(std::span<const std::uint8_t> bytes) {
    static constexpr char kMagic[] = "bplist00";
    // The size is tested first so that memcmp() stays within the input; the array's closing zero
    // is not compared.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0;
}

}  // namespace

// Input without the binary magic is treated as XML. Both routes end in BinaryListReader, so they
// share its limits. format is written only on success and error only on failure, and either
// pointer may be null.
std::optional<Value> PropertyListSerialization::propertyListWithData(std::span<const std::uint8_t> bytes,
                                                                     PropertyListFormat* format, Error* error) {
    auto fail = [&](std::string reason) -> std::optional<Value> {
        if (error) *error = readError(std::move(reason));
        return std::nullopt;
    };
    if (bytes.empty()) return fail("no data");
    if (bytes.size() > kMaxInputSize) return fail("too large");
    // libplist takes the length as 32 bits, so a longer input would be cut by the cast below.
    if (bytes.size() > UINT32_MAX) return fail("too large");

    std::string problem;
    std::optional<Value> value;
    const bool binary = isBinary(bytes);
    if (binary) {
        value = BinaryListReader(bytes).read(problem);
    } else {
        // libplist reads the XML; its tree comes back here as binary bytes, which carry dates
        // in full (its own date accessors stop at 32-bit seconds).
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Must come before plist_from_xml(), which builds the whole tree in memory.
        if (auto refusal = checkXml(text)) return fail(*refusal);
        plist_t root = nullptr;
        plist_from_xml(text.data(), static_cast<std::uint32_t>(bytes.size()), &root);
        // Takes ownership before the null test, so every return below frees the tree; the deleter
        // accepts null.
        PlistPtr owner(root);
        if (!root) return fail("not a property list");
        char* buffer = nullptr;
        std::uint32_t length = 0;
        plist_to_bin(root, &buffer, &length);
        if (!buffer) return fail("not a property list");
        // The reader below only views this buffer, so it has to stay alive until read() returns.
        std::unique_ptr<char, void (*)(char*)> converted(buffer, plist_to_bin_free);
        value = BinaryListReader(std::span(reinterpret_cast<const std::uint8_t*>(buffer), length)).read(problem);
    }
    if (!value) return fail(problem);
    if (format) *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    return value;
}

std::optional<Data> PropertyListSerialization::dataWithPropertyList(const Value& value, PropertyListFormat format,
                                                                    Error* error) {
    // Both writers assume a value that passed this check, and neither can report a failure of its
    // own.
    if (auto problem = writeProblem(value, 0)) {
        if (error) *error = writeError(*problem);
        return std::nullopt;
    }
    return format == PropertyListFormat::Binary ? BinaryListWriter().write(value) : XmlListWriter().write(value);
}

// Uses the same check as dataWithPropertyList(), so the two agree on which values can be written.
bool PropertyListSerialization::propertyListIsValid(const Value& value) { return !writeProblem(value, 0); }

std::optional<Value> PropertyListSerialization::propertyListWithContentsOfFile(const std::string& path, Error* error) {
    // Through the one door for reads: a link, FIFO or folder at an app file's name is set aside
    // and reads as missing; a file beyond the bound is refused before a byte is read.
    Error readFailure;
    auto contents = FileManager::defaultManager().contentsOfRegularFileAtPath(path, kMaxInputSize, &readFailure);
    if (!contents) {
        // An oversized file gives the same kind of error as oversized data passed in directly;
        // other failures go to the caller unchanged.
        if (error) *error = readFailure.code == kFileReadTooLargeError ? readError("file too large") : readFailure;
        return std::nullopt;
    }
    return propertyListWithData(*contents, nullptr, error);
}

std::optional<Dictionary> PropertyListSerialization::dictionaryWithContentsOfFile(const std::string& path) {
    auto value = propertyListWithContentsOfFile(path);
    // A file that can't be read and one with another kind of value at the top both give nullopt,
    // so the caller can't tell them apart.
    if (!value || !value->isDictionary()) return std::nullopt;
    // The value is a local about to be destroyed, so its contents are moved out instead of copied.
    return std::move(*value->asDictionary());
}

std::optional<Array> PropertyListSerialization::arrayWithContentsOfFile(const std::string& path) {
    auto value = propertyListWithContentsOfFile(path);
    // The same rule as for dictionaries: an unreadable file and a top value that is not an array
    // both give nullopt.
    if (!value || !value->isArray()) return std::nullopt;
    return std::move(*value->asArray());
}

bool PropertyListSerialization::writeToFile_atomically(const Value& value, const std::string& path, bool atomically,
                                                       PropertyListFormat format, Error* error) {
    // The whole list is encoded before the file is touched, so a value that can't be written
    // leaves an existing file as it was.
    auto data = dataWithPropertyList(value, format, error);
    if (!data) return false;
    // Asked for in place or not, the file is written through a fresh temporary renamed over it:
    // the one way the app writes a file, which never writes through a link at the file's name.
    (void)atomically;
    return FileManager::defaultManager().writeDataAtomically(path, *data, error);
}

}  // namespace platform::foundation
