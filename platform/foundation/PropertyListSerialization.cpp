// Property lists on libplist. Untrusted bytes are checked first (binary: the offset table and
// the object graph; XML: nesting and element count) so that libplist only ever sees input whose
// expanded tree is small and shallow enough to build and to free.
#include "platform/foundation/PropertyListSerialization.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <plist/plist.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Object.h"

namespace platform::foundation {
namespace {

struct PlistFree {
    void operator()(void* node) const {
        if (node) plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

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

// ---- Checking binary input -----------------------------------------------------------------

// Walks a "bplist00" file's objects from the top object without building anything: every
// offset and reference in range, dictionary keys are strings, no cycles, and the tree that a
// reader would build (shared references copied) within the depth and size limits.
class BinaryListCheck {
public:
    explicit BinaryListCheck(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // nullopt when the input may be parsed; otherwise the reason it may not.
    std::optional<std::string> run() {
        if (auto problem = readTrailer()) return problem;
        return walkFromTop();
    }

private:
    static constexpr std::size_t kHeaderSize = 8;
    static constexpr std::size_t kTrailerSize = 32;
    enum : std::uint8_t { kUnvisited = 0, kOpen = 1, kDone = 2 };

    struct Extent {
        std::uint8_t type = 0;
        std::uint64_t count = 0;  // elements of a container, characters of a string
        std::size_t refsStart = 0;  // where a container's references or a string's characters start
    };

    std::uint64_t readBigEndian(std::size_t pos, unsigned width) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) value = (value << 8) | bytes_[pos + i];
        return value;
    }

    std::optional<std::string> readTrailer() {
        if (bytes_.size() < kHeaderSize + 1 + kTrailerSize) return "too short for a binary property list";
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        objectCount_ = readBigEndian(trailer + 8, 8);
        top_ = readBigEndian(trailer + 16, 8);
        tableOffset_ = readBigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return "bad integer sizes in trailer";
        if (objectCount_ == 0 || top_ >= objectCount_) return "bad object count or top object";
        if (objectCount_ > PropertyListSerialization::kMaxObjects) return "too many objects";
        if (tableOffset_ <= kHeaderSize || tableOffset_ >= trailer) return "offset table out of range";
        if ((trailer - tableOffset_) / offsetSize_ < objectCount_) return "offset table truncated";
        return std::nullopt;
    }

    // The object's type and, for containers, where its references are; nullopt when damaged.
    std::optional<Extent> extentOf(std::uint64_t index) const {
        const std::uint64_t offset = readBigEndian(tableOffset_ + index * offsetSize_, offsetSize_);
        if (offset < kHeaderSize || offset >= tableOffset_) return std::nullopt;
        const std::uint8_t marker = bytes_[offset];
        Extent extent;
        extent.type = marker >> 4;
        const unsigned info = marker & 0x0F;
        std::uint64_t start = offset + 1;
        std::uint64_t length = info;
        auto readLength = [&]() -> bool {
            if (info != 0x0F) return true;
            if (start >= tableOffset_) return false;
            const std::uint8_t lengthMarker = bytes_[start];
            if ((lengthMarker >> 4) != 0x1 || (lengthMarker & 0x0F) > 3) return false;
            const unsigned width = 1u << (lengthMarker & 0x0F);
            if (start + 1 + width > tableOffset_) return false;
            length = readBigEndian(start + 1, width);
            start += 1 + width;
            return true;
        };
        auto fits = [&](std::uint64_t units, std::uint64_t unitSize) {
            return units <= (tableOffset_ - start) / unitSize;
        };
        switch (extent.type) {
            case 0x0: return (info == 0 || info == 8 || info == 9 || info == 15) ? std::optional(extent) : std::nullopt;
            case 0x1: return info <= 4 && fits(1u << info, 1) ? std::optional(extent) : std::nullopt;
            case 0x2: return (info == 2 || info == 3) && fits(1u << info, 1) ? std::optional(extent) : std::nullopt;
            case 0x3: return info == 3 && fits(8, 1) ? std::optional(extent) : std::nullopt;
            case 0x8: return fits(info + 1, 1) ? std::optional(extent) : std::nullopt;
            case 0x4:
            case 0x5:
            case 0x6: {
                if (!readLength() || !fits(length, extent.type == 0x6 ? 2 : 1)) return std::nullopt;
                extent.count = length;
                extent.refsStart = static_cast<std::size_t>(start);
                return extent;
            }
            case 0xA:
            case 0xC:
            case 0xD: {
                if (!readLength()) return std::nullopt;
                const std::uint64_t refs = extent.type == 0xD ? length * 2 : length;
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
        auto key = extentOf(index);
        if (!key || (key->type != 0x5 && key->type != 0x6)) return "dictionary key is not a string";
        const std::size_t width = key->type == 0x6 ? 2 : 1;
        for (std::uint64_t i = 0; i < key->count; ++i) {
            if (readBigEndian(key->refsStart + i * width, static_cast<unsigned>(width)) == 0) {
                return "dictionary key holds a zero character";
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> walkFromTop() {
        std::vector<std::uint8_t> state(objectCount_, kUnvisited);
        std::vector<std::uint32_t> treeSize(objectCount_, 0);   // values in the expanded tree
        std::vector<std::uint16_t> depth(objectCount_, 0);      // container nesting below and at it
        std::vector<std::uint8_t> keyChecked(objectCount_, 0);
        struct Frame {
            std::uint64_t index;
            Extent extent;
            std::uint64_t next = 0;  // next reference to visit
            std::uint64_t size = 1;
            std::uint16_t childDepth = 0;
        };
        std::vector<Frame> stack;
        const auto limitSize = static_cast<std::uint64_t>(PropertyListSerialization::kMaxObjects);

        auto enter = [&](std::uint64_t index) -> std::optional<std::string> {
            auto extent = extentOf(index);
            if (!extent) return "damaged object " + std::to_string(index);
            if (!isContainer(extent->type)) {
                state[index] = kDone;
                treeSize[index] = 1;
                return std::nullopt;
            }
            if (stack.size() >= static_cast<std::size_t>(PropertyListSerialization::kMaxDepth)) return "nesting too deep";
            state[index] = kOpen;
            stack.push_back(Frame{index, *extent});
            return std::nullopt;
        };

        if (auto problem = enter(top_)) return problem;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const std::uint64_t refCount = frame.extent.type == 0xD ? frame.extent.count * 2 : frame.extent.count;
            if (frame.next == refCount) {
                state[frame.index] = kDone;
                treeSize[frame.index] = static_cast<std::uint32_t>(frame.size);
                depth[frame.index] = static_cast<std::uint16_t>(frame.childDepth + 1);
                stack.pop_back();  // the parent adds the finished child's numbers when it looks again
                continue;
            }
            const std::uint64_t child = readBigEndian(frame.extent.refsStart + frame.next * refSize_, refSize_);
            const bool isKey = frame.extent.type == 0xD && frame.next < frame.extent.count;
            if (child >= objectCount_) return "reference out of range";
            if (isKey && !keyChecked[child]) {
                if (auto problem = checkKey(child)) return problem;
                keyChecked[child] = 1;  // each key is scanned once however often it is used
            }
            if (state[child] == kOpen) return "reference cycle";
            if (state[child] == kUnvisited) {
                if (auto problem = enter(child)) return problem;
                continue;  // come back to this reference once the child is done
            }
            // A child met before may be reached again on a deeper path.
            if (stack.size() + depth[child] > static_cast<std::size_t>(PropertyListSerialization::kMaxDepth)) {
                return "nesting too deep";
            }
            frame.size += treeSize[child];
            if (frame.size > limitSize) return "too many values once shared references are copied";
            frame.childDepth = std::max(frame.childDepth, depth[child]);
            ++frame.next;
        }
        return std::nullopt;
    }

    std::span<const std::uint8_t> bytes_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t tableOffset_ = 0;
};

// ---- Checking XML input --------------------------------------------------------------------

bool startsWithName(std::string_view text, std::size_t pos, std::string_view name) {
    if (text.substr(pos, name.size()) != name) return false;
    const std::size_t after = pos + name.size();
    if (after >= text.size()) return false;
    const char c = text[after];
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
            if ((startsWithName(text, pos + 2, "array") || startsWithName(text, pos + 2, "dict")) && depth > 0) --depth;
            continue;
        }
        if (next == '!' || next == '?') continue;
        if (++elements > 2 * PropertyListSerialization::kMaxObjects) return "too many elements";
        if (startsWithName(text, pos + 1, "array") || startsWithName(text, pos + 1, "dict")) {
            const std::size_t close = text.find('>', pos);
            const bool selfClosing = close != std::string_view::npos && close > 0 && text[close - 1] == '/';
            if (!selfClosing && ++depth > static_cast<std::size_t>(PropertyListSerialization::kMaxDepth)) {
                return "nesting too deep";
            }
        }
    }
    return std::nullopt;
}

// ---- libplist tree to Value ------------------------------------------------------------------

Date dateFromParts(std::int32_t seconds, std::int32_t micros) {
    // libplist answers the fraction as a positive count beside a truncated (toward zero) second.
    const double fraction = static_cast<double>(std::abs(micros)) / 1e6;
    return Date::withTimeIntervalSinceReferenceDate(seconds < 0 ? seconds - fraction : seconds + fraction);
}

std::optional<Value> toValue(plist_t node, int depth) {
    if (depth > PropertyListSerialization::kMaxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            return Value(flag != 0);
        }
        case PLIST_UINT: {
            std::uint64_t number = 0;
            plist_get_uint_val(node, &number);
            return Value(static_cast<std::int64_t>(number));
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(node, &number);
            return Value(number);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return Value(text ? std::string(text, length) : std::string());
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
            return Value(bytes ? Data(begin, begin + length) : Data());
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0, micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            return Value(dateFromParts(seconds, micros));
        }
        case PLIST_UID: {
            std::uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return Value(Dictionary{{"CF$UID", Value(static_cast<std::int64_t>(uid))}});
        }
        case PLIST_ARRAY: {
            Array array;
            const std::uint32_t count = plist_array_get_size(node);
            array.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                plist_t item = plist_array_get_item(node, i);
                auto value = item ? toValue(item, depth + 1) : std::nullopt;
                if (!value) return std::nullopt;
                array.push_back(std::move(*value));
            }
            return Value(std::move(array));
        }
        case PLIST_DICT: {
            Dictionary dictionary;
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            bool ok = iter != nullptr;
            while (ok) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iter, &key, &item);
                if (!item) {
                    std::free(key);
                    break;
                }
                auto value = toValue(item, depth + 1);
                if (value && key) dictionary.insert_or_assign(std::string(key), std::move(*value));
                else ok = false;
                std::free(key);
            }
            std::free(iter);
            if (!ok) return std::nullopt;
            return Value(std::move(dictionary));
        }
        default: return std::nullopt;
    }
}

// ---- Value to libplist tree ------------------------------------------------------------------

PlistPtr toPlist(const Value& value, std::string& problem, int depth) {
    if (depth > PropertyListSerialization::kMaxDepth) {
        problem = "nesting too deep";
        return nullptr;
    }
    switch (value.type()) {
        case Value::Type::Boolean: return PlistPtr(plist_new_bool(value.boolValue() ? 1 : 0));
        case Value::Type::Integer:
            return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(value.integerValue())));
        case Value::Type::Real: return PlistPtr(plist_new_real(value.doubleValue()));
        case Value::Type::String: {
            const std::string& text = *value.asString();
            if (text.find('\0') != std::string::npos) {
                problem = "string holds a zero byte";
                return nullptr;
            }
            return PlistPtr(plist_new_string(text.c_str()));
        }
        case Value::Type::Data: {
            const Data& bytes = *value.asData();
            return PlistPtr(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        case Value::Type::Date: {
            const double seconds = value.asDate()->timeIntervalSinceReferenceDate();
            const double whole = std::trunc(seconds);
            if (!std::isfinite(seconds) || whole < INT32_MIN || whole > INT32_MAX) {
                problem = "date out of the writable range";
                return nullptr;
            }
            auto micros = static_cast<std::int32_t>(std::lround((seconds - whole) * 1e6));
            if (micros >= 1000000 || micros <= -1000000) micros = micros > 0 ? 999999 : -999999;
            return PlistPtr(plist_new_date(static_cast<std::int32_t>(whole), micros));
        }
        case Value::Type::Array: {
            PlistPtr array(plist_new_array());
            for (const auto& element : *value.asArray()) {
                PlistPtr item = toPlist(element, problem, depth + 1);
                if (!item) return nullptr;
                plist_array_append_item(array.get(), item.release());
            }
            return array;
        }
        case Value::Type::Dictionary: {
            PlistPtr dictionary(plist_new_dict());
            for (const auto& [key, element] : *value.asDictionary()) {
                if (key.find('\0') != std::string::npos) {
                    problem = "key holds a zero byte";
                    return nullptr;
                }
                PlistPtr item = toPlist(element, problem, depth + 1);
                if (!item) return nullptr;
                plist_dict_set_item(dictionary.get(), key.c_str(), item.release());
            }
            return dictionary;
        }
        case Value::Type::Null: problem = "null is not a property list value"; return nullptr;
        case Value::Type::Object:
            problem = "an object (" + value.asObject()->className() + ") is not a property list value";
            return nullptr;
    }
    problem = "unknown value";
    return nullptr;
}

bool isBinary(std::span<const std::uint8_t> bytes) {
    static constexpr char kMagic[] = "bplist00";
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0;
}

bool writeInPlace(const std::string& path, const Data& data, Error* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = FileManager::errorForErrno(errno, path, FileManager::Access::Write);
        return false;
    }
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int saved = errno;
            ::close(fd);
            if (error) *error = FileManager::errorForErrno(saved, path, FileManager::Access::Write);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        if (error) *error = FileManager::errorForErrno(errno, path, FileManager::Access::Write);
        return false;
    }
    return true;
}

}  // namespace

std::optional<Value> PropertyListSerialization::propertyListWithData(std::span<const std::uint8_t> bytes,
                                                                     PropertyListFormat* format, Error* error) {
    auto fail = [&](std::string reason) -> std::optional<Value> {
        if (error) *error = readError(std::move(reason));
        return std::nullopt;
    };
    if (bytes.empty()) return fail("no data");
    if (bytes.size() > kMaxInputSize) return fail("too large");
    if (bytes.size() > UINT32_MAX) return fail("too large");

    const bool binary = isBinary(bytes);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto problem = binary ? BinaryListCheck(bytes).run() : checkXml(text)) return fail(*problem);

    plist_t root = nullptr;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    if (binary) plist_from_bin(text.data(), length, &root);
    else plist_from_xml(text.data(), length, &root);
    PlistPtr owner(root);
    if (!root) return fail(binary ? "damaged binary property list" : "not a property list");

    auto value = toValue(root, 0);
    if (!value) return fail("unsupported value in property list");
    if (format) *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    return value;
}

std::optional<Data> PropertyListSerialization::dataWithPropertyList(const Value& value, PropertyListFormat format,
                                                                    Error* error) {
    std::string problem;
    PlistPtr root = toPlist(value, problem, 0);
    if (!root) {
        if (error) *error = writeError(problem);
        return std::nullopt;
    }
    char* buffer = nullptr;
    std::uint32_t length = 0;
    if (format == PropertyListFormat::Binary) plist_to_bin(root.get(), &buffer, &length);
    else plist_to_xml(root.get(), &buffer, &length);
    if (!buffer) {
        if (error) *error = writeError("the writer produced nothing");
        return std::nullopt;
    }
    Data data(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
    if (format == PropertyListFormat::Binary) plist_to_bin_free(buffer);
    else plist_to_xml_free(buffer);
    return data;
}

bool PropertyListSerialization::propertyListIsValid(const Value& value) {
    std::string problem;
    return toPlist(value, problem, 0) != nullptr;
}

std::optional<Value> PropertyListSerialization::propertyListWithContentsOfFile(const std::string& path, Error* error) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        if (error) *error = FileManager::errorForErrno(errno, path, FileManager::Access::Read);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        if (error) *error = FileManager::errorForErrno(EISDIR, path, FileManager::Access::Read);
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > kMaxInputSize) {
        if (error) *error = readError("file too large");
        return std::nullopt;
    }
    auto contents = FileManager::defaultManager().contentsAtPath(path);
    if (!contents) {
        if (error) *error = FileManager::errorForErrno(EIO, path, FileManager::Access::Read);
        return std::nullopt;
    }
    return propertyListWithData(*contents, nullptr, error);
}

std::optional<Dictionary> PropertyListSerialization::dictionaryWithContentsOfFile(const std::string& path) {
    auto value = propertyListWithContentsOfFile(path);
    if (!value || !value->isDictionary()) return std::nullopt;
    return std::move(*value->asDictionary());
}

std::optional<Array> PropertyListSerialization::arrayWithContentsOfFile(const std::string& path) {
    auto value = propertyListWithContentsOfFile(path);
    if (!value || !value->isArray()) return std::nullopt;
    return std::move(*value->asArray());
}

bool PropertyListSerialization::writeToFile_atomically(const Value& value, const std::string& path, bool atomically,
                                                       PropertyListFormat format, Error* error) {
    auto data = dataWithPropertyList(value, format, error);
    if (!data) return false;
    if (atomically) return FileManager::defaultManager().writeDataAtomically(path, *data, error);
    return writeInPlace(path, *data, error);
}

}  // namespace platform::foundation
