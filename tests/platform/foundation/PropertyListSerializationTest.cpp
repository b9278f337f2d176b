#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "support/TestSupport.h"

using platform::foundation::Array;
using platform::foundation::Data;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::Object;
using platform::foundation::PropertyListFormat;
using platform::foundation::PropertyListSerialization;
using platform::foundation::Value;
using snapora::testing::makeTempDir;
using snapora::testing::readFile;
using snapora::testing::writeFile;

namespace {

Data bytesOf(std::string_view text) { return Data(text.begin(), text.end()); }

const char* nameOf(PropertyListFormat format) { return format == PropertyListFormat::Binary ? "binary" : "XML"; }

Value sampleTree() {
    return Dictionary{
        {"text", "caf\xC3\xA9 & <tags>"},
        {"empty text", ""},
        {"integers", Array{0, -1, 255, 256, 65536, std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()}},
        {"reals", Array{0.1, -2.5, 1e300}},
        {"flags", Array{true, false}},
        {"when", Date::withTimeIntervalSinceReferenceDate(458000000)},
        {"bytes", Data{0, 1, 2, 255}},
        {"no bytes", Data{}},
        {"nested", Dictionary{{"list", Array{Array{}, Dictionary{}}}}},
    };
}

// A hand-made binary property list: each object's bytes in order, 4-byte offsets, 2-byte refs.
Data binaryList(const std::vector<Data>& objects, std::uint64_t top) {
    Data out = bytesOf("bplist00");
    std::vector<std::uint32_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::uint64_t tableOffset = out.size();
    for (auto offset : offsets) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(offset >> shift));
    }
    Data trailer(32, 0);
    trailer[6] = 4;  // offset size
    trailer[7] = 2;  // reference size
    auto put64 = [&](std::size_t at, std::uint64_t v) {
        for (int i = 7; i >= 0; --i, v >>= 8) trailer[at + i] = static_cast<std::uint8_t>(v);
    };
    put64(8, objects.size());
    put64(16, top);
    put64(24, tableOffset);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

Data arrayObject(std::vector<std::uint16_t> refs) {
    Data object{static_cast<std::uint8_t>(0xA0 | refs.size())};
    for (auto ref : refs) {
        object.push_back(static_cast<std::uint8_t>(ref >> 8));
        object.push_back(static_cast<std::uint8_t>(ref));
    }
    return object;
}

const Data kIntegerOne{0x10, 0x01};

// Objects 1..levels each hold two references to the one before, so the tree a reader builds
// doubles at every level.
Data doublingList(int levels) {
    std::vector<Data> objects{kIntegerOne};
    for (int i = 1; i <= levels; ++i) objects.push_back(arrayObject({std::uint16_t(i - 1), std::uint16_t(i - 1)}));
    return binaryList(objects, levels);
}

// An empty array wrapped in `levels` arrays.
Data nestedList(int levels) {
    std::vector<Data> objects{arrayObject({})};
    for (int i = 1; i <= levels; ++i) objects.push_back(arrayObject({std::uint16_t(i - 1)}));
    return binaryList(objects, levels);
}

}  // namespace

TEST(PropertyListSerialization, BothFormatsRoundTripEveryKind) {
    const Value tree = sampleTree();
    for (auto format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        SCOPED_TRACE(nameOf(format));
        auto data = PropertyListSerialization::dataWithPropertyList(tree, format);
        ASSERT_TRUE(data);
        PropertyListFormat found{};
        auto back = PropertyListSerialization::propertyListWithData(*data, &found);
        ASSERT_TRUE(back);
        EXPECT_EQ(found, format);
        EXPECT_EQ(*back, tree) << back->description();
        EXPECT_TRUE((*back)["flags"].at(0).isBoolean());
        EXPECT_TRUE((*back)["integers"].at(1).isInteger());
        EXPECT_TRUE((*back)["reals"].at(1).isReal());
    }
    auto scalar = PropertyListSerialization::dataWithPropertyList(Value("alone"), PropertyListFormat::Binary);
    ASSERT_TRUE(scalar);
    EXPECT_EQ(PropertyListSerialization::propertyListWithData(*scalar), Value("alone"));
}

TEST(PropertyListSerialization, DatesKeepWhatEachFormatCanCarry) {
    struct Case {
        double seconds;
        double binary;  // what a binary list gives back
        double xml;     // XML carries whole seconds
    };
    const Case cases[] = {
        {458000000.25, 458000000.25, 458000000},
        {-1.25, -1.25, -1},
        {-2000000000.5, -2000000000.5, -2000000000},
        {2000000000, 2000000000, 2000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const Value value = Array{Date::withTimeIntervalSinceReferenceDate(c.seconds)};
        auto binary = PropertyListSerialization::dataWithPropertyList(value, PropertyListFormat::Binary);
        auto xml = PropertyListSerialization::dataWithPropertyList(value, PropertyListFormat::XML);
        ASSERT_TRUE(binary && xml);
        auto fromBinary = PropertyListSerialization::propertyListWithData(*binary);
        auto fromXml = PropertyListSerialization::propertyListWithData(*xml);
        ASSERT_TRUE(fromBinary && fromXml);
        ASSERT_TRUE(fromBinary->at(0).isDate());
        EXPECT_NEAR(fromBinary->at(0).asDate()->timeIntervalSinceReferenceDate(), c.binary, 1e-6);
        EXPECT_NEAR(fromXml->at(0).asDate()->timeIntervalSinceReferenceDate(), c.xml, 1e-6);
    }
}

TEST(PropertyListSerialization, ValuesAPropertyListCannotHoldFailTheWriteAndLeaveTheFileAlone) {
    struct Case {
        const char* name;
        Value value;
    };
    const Case cases[] = {
        {"null", Value()},
        {"null in an array", Value(Array{1, nullptr})},
        {"object", Value(Dictionary{{"o", Value(std::make_shared<Object>())}})},
        {"zero byte in a string", Value(Array{std::string("a\0b", 3)})},
        {"zero byte in a key", Value(Dictionary{{std::string("k\0", 2), 1}})},
        {"date beyond 2069", Value(Array{Date::distantFuture()})},
    };
    const auto folder = makeTempDir("plist");
    const std::string path = folder / "kept.plist";
    writeFile(path, "previous contents");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(c.value, PropertyListFormat::Binary, &error));
        EXPECT_EQ(error.code, PropertyListSerialization::kWriteInvalidError);
        EXPECT_FALSE(PropertyListSerialization::propertyListIsValid(c.value));
        for (bool atomically : {true, false}) {
            EXPECT_FALSE(PropertyListSerialization::writeToFile_atomically(c.value, path, atomically));
            EXPECT_FALSE(PropertyListSerialization::writeToFile_atomically(c.value, folder / "new.plist", atomically));
        }
        EXPECT_EQ(readFile(path), "previous contents");
        EXPECT_FALSE(std::filesystem::exists(folder / "new.plist"));
    }
}

TEST(PropertyListSerialization, FilesWriteAndReadBackByKind) {
    const auto folder = makeTempDir("plist");
    const std::string dictPath = folder / "dict.plist";
    const std::string arrayPath = folder / "array.plist";
    const Value dict = Dictionary{{"a", 1}, {"b", Array{"x"}}};
    for (bool atomically : {true, false}) {
        SCOPED_TRACE(atomically ? "atomic" : "in place");
        ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(dict, dictPath, atomically));
        ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(Value(Array{1, 2}), arrayPath, atomically,
                                                                      PropertyListFormat::Binary));
        EXPECT_EQ(readFile(dictPath).rfind("<?xml", 0), 0u) << "XML unless told otherwise";
        EXPECT_EQ(readFile(arrayPath).rfind("bplist00", 0), 0u);
        EXPECT_EQ(PropertyListSerialization::dictionaryWithContentsOfFile(dictPath), *dict.asDictionary());
        EXPECT_EQ(PropertyListSerialization::arrayWithContentsOfFile(arrayPath), (Array{1, 2}));
        EXPECT_FALSE(PropertyListSerialization::dictionaryWithContentsOfFile(arrayPath)) << "wrong kind";
        EXPECT_FALSE(PropertyListSerialization::arrayWithContentsOfFile(dictPath)) << "wrong kind";
    }
    Error error;
    EXPECT_FALSE(PropertyListSerialization::propertyListWithContentsOfFile(folder / "missing.plist", &error));
    EXPECT_EQ(error.code, 260);
    EXPECT_FALSE(PropertyListSerialization::writeToFile_atomically(dict, folder / "no-folder" / "x.plist", true));
    // Only the two files: no temporary file left behind by the atomic writes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

TEST(PropertyListSerialization, HostileBinaryInputIsRefused) {
    struct Case {
        const char* name;
        Data bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"shared references copied", doublingList(10), true},
        {"shared references doubling past the object limit", doublingList(40), false},
        {"nesting within the limit", nestedList(PropertyListSerialization::kMaxDepth - 1), true},
        {"nesting beyond the limit", nestedList(PropertyListSerialization::kMaxDepth + 1), false},
        {"array holding itself", binaryList({arrayObject({0})}, 0), false},
        {"reference out of range", binaryList({arrayObject({7})}, 0), false},
        {"top object out of range", binaryList({kIntegerOne}, 3), false},
        {"key that is not a string", binaryList({kIntegerOne, Data{0xD1, 0x00, 0x00, 0x00, 0x00}}, 1), false},
        {"UTF-16 key holding a zero character",
         binaryList({Data{0xD1, 0, 1, 0, 2}, Data{0x62, 0x51, 0x44, 0x00, 0x00}, kIntegerOne}, 0), false},
        {"ASCII key holding a zero byte", binaryList({Data{0xD1, 0, 1, 0, 2}, Data{0x52, 'a', 0x00}, kIntegerOne}, 0), false},
        {"UTF-16 key", binaryList({Data{0xD1, 0, 1, 0, 2}, Data{0x61, 0x51, 0x44}, kIntegerOne}, 0), true},
        {"string longer than the file", binaryList({Data{0x5F, 0x10, 0xFF, 'a'}}, 0), false},
        {"unknown object type", binaryList({Data{0x70}}, 0), false},
        {"header only", bytesOf("bplist00"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        auto value = PropertyListSerialization::propertyListWithData(c.bytes, nullptr, &error);
        EXPECT_EQ(value.has_value(), c.accepted) << error.userInfo["NSDebugDescription"].description();
        if (!c.accepted) {
            EXPECT_EQ(error.code, PropertyListSerialization::kReadCorruptError);
        }
    }
    auto shared = PropertyListSerialization::propertyListWithData(doublingList(3));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->at(1).at(0).at(1).integerValue(), 1) << "each reference reads as its own copy";
}

TEST(PropertyListSerialization, DamagedBytesNeverCrashTheReader) {
    auto good = PropertyListSerialization::dataWithPropertyList(sampleTree(), PropertyListFormat::Binary);
    auto xml = PropertyListSerialization::dataWithPropertyList(sampleTree(), PropertyListFormat::XML);
    ASSERT_TRUE(good && xml);
    for (const Data* original : {&*good, &*xml}) {
        for (std::size_t length = 0; length < original->size(); length += (original == &*xml ? 7 : 1)) {
            Data truncated(original->begin(), original->begin() + static_cast<std::ptrdiff_t>(length));
            auto value = PropertyListSerialization::propertyListWithData(truncated);
            if (original == &*good) {
                EXPECT_FALSE(value) << "binary prefix of " << length << " bytes";
            }
        }
    }
    for (std::size_t i = 0; i < good->size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Data damaged = *good;
            damaged[i] ^= flip;
            (void)PropertyListSerialization::propertyListWithData(damaged);
        }
    }
    std::string deepXml = "<plist><array>";
    for (int i = 0; i < 100000; ++i) deepXml += "<array>";
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData(bytesOf(deepXml)));
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData(bytesOf("not a property list")));
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData(Data{}));
}
