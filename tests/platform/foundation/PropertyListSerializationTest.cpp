/*
 * Checks PropertyListSerialization from three sides: trees written and read back by the class
 * itself, files exchanged with python's plistlib and libplist's plistutil, and binary lists built
 * byte by byte to hold things the writer would not produce. The small builders feed the tests:
 * sampleTree and dateArray supply values to write, while binaryList turns raw objects into a
 * complete file for the reader. Refusals are judged by an empty result, usually with the error
 * code as well. Tests that touch the disk make their own temporary folder, so none depends on
 * another having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

// The result labels traces and also names the files in SeeTheDatesWeWrite, so it has to differ
// between the formats.
const char* nameOf(PropertyListFormat format) { return format == PropertyListFormat::Binary ? "binary" : "XML"; }

// Values sit where an encoding changes: integers on both sides of the one-byte limit (255, 256),
// past two bytes (65536) and at both 64-bit ends; text that XML must escape; a character outside
// the 16-bit range. Twenty items and a text over fifteen bytes have counts too large for the low
// four bits of a binary marker, so the count follows as an integer object.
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
        {"late", Date::withTimeIntervalSince1970(4102412400)},
        {"archive reference", Dictionary{{"CF$UID", 300}}},
        {"counted past the marker", Array(20, Value("a text longer than fifteen bytes"))},
        {"wide text", "\xE6\x97\xA5\xF0\x9F\x98\x80"},
    };
}

// A hand-made binary property list: each object's bytes in order, 4-byte offsets, 2-byte refs.
Data binaryList(const std::vector<Data>& objects, std::uint64_t top) {
    // The header is eight bytes long, so the first object's offset is 8.
    Data out = bytesOf("bplist00");
    std::vector<std::uint32_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), object.begin(), object.end());
    }
    // Taken before the table is appended, since the trailer must point at the table's first byte.
    const std::uint64_t tableOffset = out.size();
    for (auto offset : offsets) {
        // Most significant byte first: offset 13 becomes 00 00 00 0D.
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(offset >> shift));
    }
    // The trailer is the last 32 bytes, and a reader finds everything else from it. The tests that
    // damage it count from the file's end, so index 6 here is 26 from the end.
    Data trailer(32, 0);
    trailer[6] = 4;  // offset size
    trailer[7] = 2;  // reference size
    auto put64 = [&](std::size_t at, std::uint64_t v) {
        // Fills from the last byte backwards, which gives big-endian order: put64(8, 2) leaves 2
        // in trailer[15] and zeros in trailer[8] to trailer[14].
        for (int i = 7; i >= 0; --i, v >>= 8) trailer[at + i] = static_cast<std::uint8_t>(v);
    };
    put64(8, objects.size());
    put64(16, top);
    put64(24, tableOffset);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

// The count shares a byte with the 0xA0 marker, so this works for at most 14 references; 15 in the
// low bits would announce a separate count object. References are two bytes, high byte first, to
// match the size binaryList puts in the trailer.
Data arrayObject(std::vector<std::uint16_t> refs) {
    Data object{static_cast<std::uint8_t>(0xA0 | refs.size())};
    for (auto ref : refs) {
        object.push_back(static_cast<std::uint8_t>(ref >> 8));
        object.push_back(static_cast<std::uint8_t>(ref));
    }
    return object;
}

// Marker 0x10 is a one-byte integer, and its value byte is 1.
const Data kIntegerOne{0x10, 0x01};

// Objects 1..levels each hold two references to the one before, so the tree a reader builds
// doubles at every level.
Data doublingList(int levels) {
    // With n levels the file has n + 1 objects, but the tree has 2^(n+1) - 1 values: 15 for 3
    // levels, 2047 for 10, about 2.2 million million for 40. A tiny file can thus ask for more
    // memory than any machine has.
    std::vector<Data> objects{kIntegerOne};
    for (int i = 1; i <= levels; ++i) objects.push_back(arrayObject({std::uint16_t(i - 1), std::uint16_t(i - 1)}));
    return binaryList(objects, levels);
}

// An empty array wrapped in `levels` arrays.
Data nestedList(int levels) {
    // The innermost array counts too, so the result is levels + 1 arrays deep. The last object is
    // the outermost, which is why levels is also the top index.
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
        // The kinds are asked for directly, so the test does not depend on how == treats a
        // boolean, an integer and a real of equal value.
        EXPECT_TRUE((*back)["flags"].at(0).isBoolean());
        EXPECT_TRUE((*back)["integers"].at(1).isInteger());
        EXPECT_TRUE((*back)["reals"].at(1).isReal());
    }
    // The top object need not be a container: a lone string is a whole property list.
    auto scalar = PropertyListSerialization::dataWithPropertyList(Value("alone"), PropertyListFormat::Binary);
    ASSERT_TRUE(scalar);
    EXPECT_EQ(PropertyListSerialization::propertyListWithData(*scalar), Value("alone"));
}

// Seconds since 2001 and the XML text of each: far from 2001 both ways (libplist's own date
// calls stop at 32-bit seconds, 1933-2069), and fractions, which XML drops toward the earlier
// second.
struct DateCase {
    const char* name;
    // The fractions are halves and quarters, which a double holds exactly at these sizes, so the
    // tests can compare with EXPECT_EQ rather than a tolerance.
    double seconds;
    const char* text;
};
const DateCase kDates[] = {
    {"1900", -3187296000, "1900-01-01T00:00:00Z"},
    {"1933", -2145916800, "1933-01-01T00:00:00Z"},
    {"2001", 0, "2001-01-01T00:00:00Z"},
    {"2069", 2158963200, "2069-06-01T00:00:00Z"},
    {"2100", 3124137600, "2100-01-01T00:00:00Z"},
    {"4102412400 Unix", 4102412400 - Date::kReferenceToUnix, "2099-12-31T15:00:00Z"},
    {"fraction after 2001", 458000000.25, "2015-07-07T22:13:20Z"},
    {"fraction just before 2001", -1.25, "2000-12-31T23:59:58Z"},
    {"fraction before 1970", -2000000000.5, "1937-08-16T20:26:39Z"},
    {"fraction in 2099", 3124105200.75, "2099-12-31T15:00:00Z"},
};

// Keeps the order of kDates, so index i in a list read back belongs to kDates[i].
Value dateArray() {
    Array dates;
    for (const auto& c : kDates) dates.push_back(Date::withTimeIntervalSinceReferenceDate(c.seconds));
    return dates;
}

TEST(PropertyListSerialization, DatesRoundTripInBothFormats) {
    auto binary = PropertyListSerialization::dataWithPropertyList(dateArray(), PropertyListFormat::Binary);
    auto xml = PropertyListSerialization::dataWithPropertyList(dateArray(), PropertyListFormat::XML);
    ASSERT_TRUE(binary && xml);
    auto fromBinary = PropertyListSerialization::propertyListWithData(*binary);
    auto fromXml = PropertyListSerialization::propertyListWithData(*xml);
    ASSERT_TRUE(fromBinary && fromXml);
    const std::string xmlText(xml->begin(), xml->end());
    for (std::size_t i = 0; i < std::size(kDates); ++i) {
        const auto& c = kDates[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fromBinary->at(i).isDate() && fromXml->at(i).isDate());
        EXPECT_EQ(fromBinary->at(i).asDate()->timeIntervalSinceReferenceDate(), c.seconds);
        // Floor, not truncation: -1.25 must come back as -2 (23:59:58), where truncation would
        // give -1 (23:59:59). The two differ only before 2001, which is why the table has
        // fractions on both sides.
        EXPECT_EQ(fromXml->at(i).asDate()->timeIntervalSinceReferenceDate(), std::floor(c.seconds));
        // This searches the whole document, and two cases share the text 2099-12-31T15:00:00Z;
        // that each date is in its own place is shown by the comparisons at index i.
        EXPECT_NE(xmlText.find(std::string("<date>") + c.text + "</date>"), std::string::npos);
    }
    // The ends of the writable range keep four-digit years; the far past is 0001-01-01 of the
    // old calendar, two days before it in today's.
    const Value ends = Array{Date::distantPast(), Date::withTimeIntervalSince1970(253402300799.0)};
    auto endsXml = PropertyListSerialization::dataWithPropertyList(ends, PropertyListFormat::XML);
    ASSERT_TRUE(endsXml);
    const std::string endsText(endsXml->begin(), endsXml->end());
    EXPECT_NE(endsText.find("<date>0000-12-30T00:00:00Z</date>"), std::string::npos) << endsText;
    EXPECT_NE(endsText.find("<date>9999-12-31T23:59:59Z</date>"), std::string::npos) << endsText;
    // Both ends are whole seconds, so XML loses nothing and the values must come back equal.
    EXPECT_EQ(PropertyListSerialization::propertyListWithData(*endsXml), ends);
}

// Files we write, read by readers we did not write (libplist's converter and python's
// plistlib), and files python writes, read by us.
class PropertyListOtherReaders : public ::testing::Test {
protected:
    // A skip here returns before the folder is made, and the test body is then not run, so the
    // bodies can rely on folder_ and on python.
    void SetUp() override {
        if (snapora::testing::runCommand("python3 -c 'import plistlib' 2>/dev/null").status != 0) {
            GTEST_SKIP() << "python3 with plistlib is not installed";
        }
        folder_ = makeTempDir("plist-readers");
    }

    // Each date of the file at `path` as python sees it, one "YYYY-MM-DDTHH:MM:SS.ffffff" a line.
    static std::string pythonDates(const std::string& path) {
        // The fixed timespec makes python print six digits even for a whole second (.000000), so
        // the caller can build one exact pattern for each date. The top of the file must be an
        // array of dates, because the script loops over it directly.
        return snapora::testing::runCommand(
                   "python3 -c 'import plistlib,sys\n"
                   "for d in plistlib.load(open(sys.argv[1], \"rb\")): print(d.isoformat(timespec=\"microseconds\"))' " +
                   path)
            .output;
    }

    std::filesystem::path folder_;
};

TEST_F(PropertyListOtherReaders, SeeTheDatesWeWrite) {
    for (auto format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        SCOPED_TRACE(nameOf(format));
        const std::string path = folder_ / (std::string(nameOf(format)) + ".plist");
        ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(dateArray(), path, true, format));
        // The two tools check each other's ground: plistutil shows the text libplist makes of the
        // date, python also shows the fraction.
        const auto converted = snapora::testing::runCommand("plistutil -f xml -i " + path);
        ASSERT_EQ(converted.status, 0);
        const std::string seenByPython = pythonDates(path);
        for (const auto& c : kDates) {
            SCOPED_TRACE(c.name);
            const std::string text = c.text;
            // libplist's converter drops a binary date's fraction toward 2001, not toward the
            // earlier second: compare its text for whole seconds only.
            if (format == PropertyListFormat::XML || c.seconds == std::floor(c.seconds)) {
                EXPECT_NE(converted.output.find("<date>" + text + "</date>"), std::string::npos) << converted.output;
            }
            // Binary dates keep their fraction, XML ones none.
            const double fraction = c.seconds - std::floor(c.seconds);
            // Room for the point, six digits and the closing zero.
            char micros[8];
            // Distance from the floor is never negative, so it matches python's microsecond field:
            // -1.25 lies 0.75 above -2 and is expected as 23:59:58.750000.
            std::snprintf(micros, sizeof micros, ".%06d",
                          format == PropertyListFormat::Binary ? static_cast<int>(std::lround(fraction * 1e6)) : 0);
            // The first 19 characters are the date and time without the Z, which python leaves out
            // for a date that carries no zone. The line break pins the end of the fraction.
            EXPECT_NE(seenByPython.find(text.substr(0, 19) + micros + "\n"), std::string::npos) << seenByPython;
        }
    }
}

// More than 255 objects and 65535 bytes: two-byte references, three- or four-byte offsets.
TEST_F(PropertyListOtherReaders, ReadOurWiderTablesAndArchiveReferences) {
    Array items;
    // 300 texts of over 300 bytes each come to more than 90000 bytes, and their differing numbers
    // keep them distinct even for a writer that stores equal values once.
    for (int i = 0; i < 300; ++i) items.push_back(Value("item " + std::to_string(i) + std::string(300, 'x')));
    const Value tree = Dictionary{{"items", items}, {"ref", Dictionary{{"CF$UID", 70000}}}, {"wide", "\xC3\xA9t\xC3\xA9"}};
    const std::string path = folder_ / "wide.plist";
    ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(tree, path, true, PropertyListFormat::Binary));
    // Item 299 lies past both limits, so reading it correctly needs the wide references and the
    // wide offsets. The UID prints through .data because plistlib gives it a type of its own, and
    // the text is printed as hex so the terminal's encoding plays no part.
    const auto seen = snapora::testing::runCommand(
        "python3 -c 'import plistlib,sys\n"
        "d = plistlib.load(open(sys.argv[1], \"rb\"))\n"
        "print(len(d[\"items\"]), d[\"items\"][299][:8], d[\"ref\"].data, d[\"wide\"].encode(\"utf-8\").hex())' " +
        path);
    EXPECT_EQ(seen.output, "300 item 299 70000 c3a974c3a9\n");
    const auto converted = snapora::testing::runCommand("plistutil -f xml -i " + path);
    // Second route: libplist reads our binary file and writes XML, which our reader must turn back
    // into the same tree, the CF$UID dictionary included.
    auto back = PropertyListSerialization::propertyListWithData(bytesOf(converted.output));
    ASSERT_TRUE(back) << converted.output.substr(0, 300);
    EXPECT_EQ(*back, tree);
}

TEST_F(PropertyListOtherReaders, DatesPythonWritesReadBackHere) {
    for (const char* format : {"FMT_BINARY", "FMT_XML"}) {
        SCOPED_TRACE(format);
        const std::string path = folder_ / (std::string(format) + ".plist");
        // After -c and its program, python passes the remaining words to sys.argv, so numbers with
        // a leading minus are not taken for options.
        const auto written = snapora::testing::runCommand(
            std::string("python3 -c 'import plistlib,datetime,sys\n"
                        "e = datetime.datetime(2001, 1, 1)\n"
                        "seconds = [float(s) for s in sys.argv[2:]]\n"
                        "dates = [e + datetime.timedelta(seconds=s) for s in seconds]\n"
                        "open(sys.argv[1], \"wb\").write(plistlib.dumps({\"dates\": dates}, fmt=plistlib.") +
            format + "))' " + path + " -3187296000 -2145916800 2158963200 3124105200.75 -1.25");
        ASSERT_EQ(written.status, 0);
        auto back = PropertyListSerialization::dictionaryWithContentsOfFile(path);
        ASSERT_TRUE(back);
        const bool binary = std::string(format) == "FMT_BINARY";
        // plistlib's XML dates leave out the microseconds. -1.25 is 23:59:58.75, so dropping the
        // field gives 23:59:58, which is -2; the binary format stores the double and keeps the
        // fraction.
        const std::vector<double> expected{-3187296000, -2145916800, 2158963200, binary ? 3124105200.75 : 3124105200,
                                           binary ? -1.25 : -2};
        const Value& dates = (*back)["dates"];
        ASSERT_EQ(dates.count(), expected.size()) << dates.description();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_TRUE(dates.at(i).isDate());
            EXPECT_EQ(dates.at(i).asDate()->timeIntervalSinceReferenceDate(), expected[i]) << i;
        }
    }
}

TEST(PropertyListSerialization, ValuesAPropertyListCannotHoldFailTheWriteAndLeaveTheFileAlone) {
    struct Case {
        const char* name;
        Value value;
    };
    // The two date limits are each missed by one second: year 0 begins 63145526400 seconds before
    // 2001, and 253402300799 is the last second of 9999 in Unix time. Strings with a zero byte are
    // built with an explicit length, because a plain literal would end at the zero.
    const Case cases[] = {
        {"null", Value()},
        {"null in an array", Value(Array{1, nullptr})},
        {"object", Value(Dictionary{{"o", Value(std::make_shared<Object>())}})},
        {"zero byte in a string", Value(Array{std::string("a\0b", 3)})},
        {"zero byte in a key", Value(Dictionary{{std::string("k\0", 2), 1}})},
        {"date before year 0", Value(Array{Date::withTimeIntervalSinceReferenceDate(-63145526401.0)})},
        {"date after year 9999", Value(Array{Date::withTimeIntervalSince1970(253402300800.0)})},
        {"date that is not a number", Value(Array{Date::withTimeIntervalSinceReferenceDate(std::nan(""))})},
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
            // No format is given, so these writes take the XML default, while the call above tried
            // binary. The value has to be rejected before the target is opened: an in-place write
            // that opened first would already have emptied kept.plist or created new.plist.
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
    // The atomic pass creates the files and the in-place pass overwrites them, so replacing an
    // existing file is covered too.
    for (bool atomically : {true, false}) {
        SCOPED_TRACE(atomically ? "atomic" : "in place");
        ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(dict, dictPath, atomically));
        ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(Value(Array{1, 2}), arrayPath, atomically,
                                                                      PropertyListFormat::Binary));
        // rfind with position 0 can match only at the start, so a result of 0 means the file
        // begins with this text.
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
    // A missing parent folder makes the write fail and is not created; the count of entries below
    // would show it.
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
    // In the dictionary cases 0xD1 means one pair, followed by the key's reference and then the
    // value's: 0, 1, 0, 2 names object 1 as key and object 2 as value. Markers 0x5n and 0x6n start
    // ASCII and UTF-16 text of n units, so 0x62 takes four bytes. The overlong string claims 255
    // bytes (0x10, 0xFF) and has one. The accepted entries show that limits and key checks do not
    // refuse valid input.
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
        // Strings the writer refuses: a cache holding one would read, then fail every save.
        {"ASCII string holding a zero byte", binaryList({arrayObject({1}), Data{0x52, 'a', 0x00}}, 0), false},
        {"UTF-16 string holding a zero character", binaryList({arrayObject({1}), Data{0x62, 0x51, 0x44, 0x00, 0x00}}, 0), false},
        {"string longer than the file", binaryList({Data{0x5F, 0x10, 0xFF, 'a'}}, 0), false},
        {"unknown object type", binaryList({Data{0x70}}, 0), false},
        {"header only", bytesOf("bplist00"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        auto value = PropertyListSerialization::propertyListWithData(c.bytes, nullptr, &error);
        // A mismatch prints the reader's own explanation, since the case name alone does not say
        // which check decided.
        EXPECT_EQ(value.has_value(), c.accepted) << error.userInfo["NSDebugDescription"].description();
        if (!c.accepted) {
            EXPECT_EQ(error.code, PropertyListSerialization::kReadCorruptError);
        }
    }
    auto shared = PropertyListSerialization::propertyListWithData(doublingList(3));
    ASSERT_TRUE(shared);
    // Index 1 of the top array is level 2, index 0 of that is level 1, and index 1 of that is the
    // integer.
    EXPECT_EQ(shared->at(1).at(0).at(1).integerValue(), 1) << "each reference reads as its own copy";
}

TEST(PropertyListSerialization, ObjectsCutShortOrMalformedAreRefused) {
    // Takes the bytes by value, so the good list stays intact for the next case. Counting from the
    // end of the 32-byte trailer, 26 is the offset size, 25 the reference size, 17 the low byte of
    // the object count and 1 the low byte of the table's offset.
    auto withTrailerByte = [](Data bytes, std::size_t fromEnd, std::uint8_t value) {
        bytes[bytes.size() - fromEnd] = value;
        return bytes;
    };
    // 53 bytes in all: header 8, objects 3 and 2, table 8, trailer 32. Its table starts at 13, so
    // changing that byte to 0xFF points to 255, well past the end.
    const Data good = binaryList({Data{0xA1, 0x00, 0x01}, kIntegerOne}, 0);
    struct Case {
        const char* name;
        Data bytes;
    };
    // A cut object is still followed by the offset table and trailer, so a check against the
    // file's end is not enough. The short date has 4 of its 8 bytes and the table supplies 4 more;
    // it is refused only if object data must stop at the table. The cut array takes its second
    // reference from the next object's bytes, 0x1001, or 4097, which is out of range in a list of
    // two.
    const Case cases[] = {
        {"date cut short", binaryList({Data{0x33, 0x41, 0xC0, 0, 0}}, 0)},
        {"date of the wrong width", binaryList({Data{0x32, 0x41, 0xC0, 0, 0}}, 0)},
        {"real cut short", binaryList({Data{0x23, 0x3F, 0xF0}}, 0)},
        {"16-byte integer cut short", binaryList({Data{0x14, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, 0)},
        {"integer wider than 16 bytes", binaryList({Data{0x15, 0, 0, 0, 0, 0, 0, 0, 0}}, 0)},
        {"UTF-16 text with an odd byte", binaryList({Data{0x62, 0x00, 0x41, 0x00}}, 0)},
        {"count cut short", binaryList({Data{0x5F, 0x11, 0x00}}, 0)},
        {"count that is not an integer", binaryList({Data{0x5F, 0x23, 0, 0, 0, 0, 0, 0, 0, 0}}, 0)},
        {"UID cut short", binaryList({Data{0x83, 0x00, 0x01}}, 0)},
        {"null", binaryList({Data{0x00}}, 0)},
        {"fill byte", binaryList({Data{0x0F}}, 0)},
        {"array with a reference cut short", binaryList({Data{0xA2, 0x00, 0x01}, kIntegerOne}, 0)},
        {"zero reference size", withTrailerByte(good, 25, 0)},
        {"offset size of nine", withTrailerByte(good, 26, 9)},
        {"offset table past the end", withTrailerByte(good, 1, 0xFF)},
        {"no objects", withTrailerByte(good, 17, 0)},
    };
    // Without this, the four trailer cases could fail for a reason other than their one changed
    // byte.
    ASSERT_TRUE(PropertyListSerialization::propertyListWithData(good)) << "the unchanged list reads";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_FALSE(PropertyListSerialization::propertyListWithData(c.bytes, nullptr, &error));
        EXPECT_EQ(error.code, PropertyListSerialization::kReadCorruptError);
    }
}

TEST(PropertyListSerialization, ReadsObjectKindsOtherWritersUse) {
    struct Case {
        const char* name;
        Data object;
        Value expected;
    };
    // The 16-byte integer has a zero upper half and a lower half of all ones, and is expected as
    // -1, so the low 64 bits are taken as signed. 0x012C is 300, and the pair D83D DE00 joins to
    // U+1F600, four bytes in UTF-8.
    const Case cases[] = {
        {"4-byte real", Data{0x22, 0x3F, 0xC0, 0x00, 0x00}, Value(1.5)},
        {"16-byte integer", Data{0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Value(-1)},
        {"2-byte UID", Data{0x81, 0x01, 0x2C}, Value(Dictionary{{"CF$UID", 300}})},
        {"UTF-16 surrogate pair", Data{0x62, 0xD8, 0x3D, 0xDE, 0x00}, Value("\xF0\x9F\x98\x80")},
        {"date before 1901", Data{0x33, 0xC1, 0xE7, 0xBF, 0x48, 0xE0, 0x00, 0x00, 0x00}, Value(Date::withTimeIntervalSinceReferenceDate(-3187296000))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = PropertyListSerialization::propertyListWithData(binaryList({c.object}, 0));
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.expected) << value->description();
    }
    // A set reads as an array.
    auto set = PropertyListSerialization::propertyListWithData(binaryList({Data{0xC2, 0, 1, 0, 1}, kIntegerOne}, 0));
    // Marker 0xC2 is a set of two, and both references name object 1: the repeated member is kept,
    // not merged.
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, (Array{1, 1}));
}

TEST(PropertyListSerialization, DamagedBytesNeverCrashTheReader) {
    auto good = PropertyListSerialization::dataWithPropertyList(sampleTree(), PropertyListFormat::Binary);
    auto xml = PropertyListSerialization::dataWithPropertyList(sampleTree(), PropertyListFormat::XML);
    ASSERT_TRUE(good && xml);
    for (const Data* original : {&*good, &*xml}) {
        // Each binary prefix must fail, since the trailer sits at the very end and a cut leaves
        // other bytes in its place. XML is sampled every 7 bytes and its result is not judged, as
        // a cut that loses only trailing white space may still leave a whole list.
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
            // The outcome is ignored because many changes still give a valid list, such as another
            // letter in a text; what counts is that the call returns. The three masks change the
            // lowest bit, the highest bit and the whole byte, which disturbs counts, types and
            // offsets in different ways.
            Data damaged = *good;
            damaged[i] ^= flip;
            (void)PropertyListSerialization::propertyListWithData(damaged);
        }
    }
    std::string deepXml = "<plist><array>";
    // Opens 100001 arrays and closes none. A parser that recursed once per element without a limit
    // could run out of stack here before noticing the missing ends.
    for (int i = 0; i < 100000; ++i) deepXml += "<array>";
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData(bytesOf(deepXml)));
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData(bytesOf("not a property list")));
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData(Data{}));
}
