/*
 * Checks that object graphs and plain values survive KeyedArchiver and KeyedUnarchiver, in memory
 * and through files, and that what cannot be written or read fails with an error and no result. An
 * object writes itself through a Coder under string keys; on reading, the archived class name
 * picks a factory from CodableRegistry, which rebuilds it from a Decoder. Sticker is the
 * well-behaved model, while Raw writes any keys under any class name, so that one wrong entry
 * reaches Sticker's factory. The registry is shared by the whole process, so tests that need the
 * factories call registerTestClasses first. The last test does the same for archived colours.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/graphics/CodableColor.h"
#include "support/TestSupport.h"

using namespace platform::foundation;
using snapora::testing::makeTempDir;
using snapora::testing::readFile;
using snapora::testing::writeFile;

namespace {

// A model using every typed call.
struct Sticker : Object, Codable {
    // The width of each number decides which typed call carries it, and the optional members can
    // be left out of the archive altogether.
    std::int64_t id = 0;
    std::int32_t count = 0;
    double scale = 0;
    float alpha = 0;
    bool favourite = false;
    std::optional<std::string> name;
    std::optional<Data> png;
    std::optional<Date> added;
    std::optional<Array> tags;
    std::optional<Dictionary> info;
    std::shared_ptr<Sticker> child;
    std::vector<std::shared_ptr<Sticker>> parts;
    std::map<std::string, std::shared_ptr<Sticker>> named;

    // Must equal the name given to CodableRegistry in registerTestClasses, or the archive would
    // not find its way back to make.
    std::string archiveClassName() const override { return "TestSticker"; }
    void encodeWithCoder(Coder& coder) const override {
        coder.encodeInt64_forKey(id, "id");
        coder.encodeInt32_forKey(count, "count");
        coder.encodeDouble_forKey(scale, "scale");
        coder.encodeFloat_forKey(alpha, "alpha");
        coder.encodeBool_forKey(favourite, "favourite");
        // An unset optional writes no key, and make then reads the missing key as nullopt. The
        // child below is handed over even when it is null.
        if (name) coder.encodeObject_forKey(Value(*name), "name");
        if (png) coder.encodeObject_forKey(Value(*png), "png");
        if (added) coder.encodeObject_forKey(Value(*added), "added");
        if (tags) coder.encodeObject_forKey(Value(*tags), "tags");
        if (info) coder.encodeObject_forKey(Value(*info), "info");
        coder.encodeObject_forKey(child, "child");
        coder.encodeObjects_forKey(parts, "parts");
        // A map of Sticker pointers does not convert to a map of Codable pointers, so a new map is
        // built pair by pair. It shares the objects and does not copy them.
        std::map<std::string, std::shared_ptr<const Codable>> map(named.begin(), named.end());
        coder.encodeCodableDictionary_forKey(map, "named");
    }
    // Reads each key with the call that matches the one in encodeWithCoder, so the two lists must
    // change together. Nothing here checks for errors: after a mistyped value make still returns a
    // Sticker, and the tests on damaged archives expect the unarchiver to discard it.
    static std::shared_ptr<Codable> make(Decoder& decoder) {
        auto s = std::make_shared<Sticker>();
        s->id = decoder.decodeInt64ForKey("id");
        s->count = decoder.decodeInt32ForKey("count");
        s->scale = decoder.decodeDoubleForKey("scale");
        s->alpha = decoder.decodeFloatForKey("alpha");
        s->favourite = decoder.decodeBoolForKey("favourite");
        s->name = decoder.decodeStringForKey("name");
        s->png = decoder.decodeDataForKey("png");
        s->added = decoder.decodeDateForKey("added");
        s->tags = decoder.decodeArrayForKey("tags");
        s->info = decoder.decodeDictionaryForKey("info");
        s->child = decoder.decodeObjectOfClass_forKey<Sticker>("child");
        // A missing array becomes an empty vector, since parts has no way to say that it was
        // absent.
        s->parts = decoder.decodeArrayOfClass_forKey<Sticker>("parts").value_or(std::vector<std::shared_ptr<Sticker>>{});
        auto named = decoder.decodeDictionaryOfClass_forKey<Sticker>("named");
        if (named) s->named = *named;
        return s;
    }
};

// Writes whatever keys and class name it is given: the way to make mistyped archives.
struct Raw : Object, Codable {
    std::string cls;
    Dictionary entries;
    Raw(std::string c, Dictionary e) : cls(std::move(c)), entries(std::move(e)) {}
    std::string archiveClassName() const override { return cls; }
    void encodeWithCoder(Coder& coder) const override {
        // Every value goes through the object call, numbers included, and Sticker's typed number
        // calls can read them back: a raw "count" of 7 is used below as the valid case.
        for (const auto& [key, value] : entries) coder.encodeObject_forKey(value, key);
    }
};

// A class whose factory throws, as a careless one might.
struct Thrower : Object, Codable {
    std::string archiveClassName() const override { return "TestThrower"; }
    void encodeWithCoder(Coder&) const override {}
};

// An Object, so it fits in a Value, but without Codable the archiver has no way to write it.
struct NotCodable : Object {};

void registerTestClasses() {
    // Tests in one process share the registry, and call_once lets each of them ask for the classes
    // while they are registered a single time.
    static std::once_flag once;
    std::call_once(once, [] {
        CodableRegistry::registerClass("TestSticker", &Sticker::make);
        CodableRegistry::registerClass("TestThrower", [](Decoder&) -> std::shared_ptr<Codable> {
            throw std::runtime_error("cannot make it");
        });
    });
}

// Values chosen to show loss: the id needs more than 32 bits, the count is negative, the name is
// not plain ASCII, the data ends in a zero byte and the date has a fraction. 1.25 and 0.5 are
// exact in binary, so rounding cannot hide or cause a difference.
std::shared_ptr<Sticker> fullSticker() {
    auto s = std::make_shared<Sticker>();
    s->id = 600000123456789;
    s->count = -7;
    s->scale = 1.25;
    s->alpha = 0.5f;
    s->favourite = true;
    s->name = "heart \xE2\x99\xA5";
    s->png = Data{0x89, 'P', 'N', 'G', 0};
    s->added = Date::withTimeIntervalSinceReferenceDate(450000000.5);
    s->tags = Array{"a", 2, 3.5, false, nullptr};
    // "$class" is an ordinary key inside a dictionary value and must come back unchanged. The same
    // name used directly as a coder key is refused, as a later test shows.
    s->info = Dictionary{{"$class", "looks reserved"}, {"nested", Dictionary{{"k", Array{}}}}};
    // One child is referred to four times: as child, twice in parts and once in named. It is
    // shared but forms no cycle, so it can be archived.
    s->child = std::make_shared<Sticker>();
    s->child->id = 2;
    s->parts = {s->child, s->child};
    s->named = {{"first", s->child}};
    return s;
}

// With the default class name the entries are read by Sticker's factory, so a test needs to state
// only the keys it cares about.
std::shared_ptr<Raw> raw(Dictionary entries, std::string cls = "TestSticker") {
    return std::make_shared<Raw>(std::move(cls), std::move(entries));
}

}  // namespace

TEST(KeyedArchive, ObjectsRoundTripThroughEveryTypedCall) {
    registerTestClasses();
    auto original = fullSticker();
    Data data = KeyedArchiver::archivedDataWithRootObject(*original);
    // Stops here on an empty result, because the next line reads the first eight bytes. "bplist00"
    // is the header of a binary property list.
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(std::string(data.begin(), data.begin() + 8), "bplist00");

    // The unarchiver hands back a general object; the cast also proves that the class name led to
    // Sticker's factory.
    auto back = std::dynamic_pointer_cast<Sticker>(KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, original->id);
    EXPECT_EQ(back->count, -7);
    EXPECT_DOUBLE_EQ(back->scale, 1.25);
    EXPECT_FLOAT_EQ(back->alpha, 0.5f);
    EXPECT_TRUE(back->favourite);
    EXPECT_EQ(back->name, original->name);
    EXPECT_EQ(back->png, original->png);
    EXPECT_EQ(back->added, original->added);
    EXPECT_EQ(Value(*back->tags), Value(*original->tags));
    EXPECT_EQ(Value(*back->info), Value(*original->info));
    ASSERT_TRUE(back->child);
    EXPECT_EQ(back->child->id, 2);
    EXPECT_FALSE(back->child->name) << "absent keys read as nothing";
    // The size must hold before the elements are indexed.
    ASSERT_EQ(back->parts.size(), 2u);
    EXPECT_EQ(back->parts[1]->id, 2);
    EXPECT_NE(back->parts[0], back->parts[1]) << "a shared reference comes back as two copies";
    ASSERT_EQ(back->named.count("first"), 1u);
    EXPECT_EQ(back->named["first"]->id, 2);
}

TEST(KeyedArchive, PlainValuesAreRootsToo) {
    registerTestClasses();
    auto sticker = std::make_shared<Sticker>();
    sticker->id = 9;
    // Besides a list and a bare string there is a dictionary with a key that looks like an
    // archive's own, which must stay plain data, and a plain array with an object inside it.
    const Value cases[] = {
        Value(Array{1, 2, 3}),
        Value(Dictionary{{"NS.dict", 1}, {"list", Array{nullptr, "x", Dictionary{}}}}),
        Value("just text"),
        Value(Array{Value(std::static_pointer_cast<Object>(sticker))}),
    };
    for (const auto& value : cases) {
        SCOPED_TRACE(value.description());
        Data data = KeyedArchiver::archivedDataWithRootObject(value);
        ASSERT_FALSE(data.empty());
        auto back = KeyedUnarchiver::unarchiveValueWithData(data);
        ASSERT_TRUE(back);
        // True only for the array that holds the Sticker. Reading makes a new object, so that case
        // is checked by type and id, while the others are compared as whole values.
        if (value.at(0).isObject()) {
            auto object = std::dynamic_pointer_cast<Sticker>(back->at(0).asObject());
            ASSERT_TRUE(object);
            EXPECT_EQ(object->id, 9);
        } else {
            EXPECT_EQ(*back, value);
        }
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(data)) << "a plain root is not an object";
    }
}

TEST(KeyedArchive, WhatCannotBeArchivedFailsWithoutWritingAFile) {
    registerTestClasses();
    auto loop = std::make_shared<Sticker>();
    // The object now owns itself, so its reference count cannot reach zero until the child is
    // cleared at the end of the test. The archiver has to notice the cycle instead of following it
    // for ever.
    loop->child = loop;
    // Each mistake is tried by both routes, to memory with an error and to a file, since both have
    // to refuse it.
    struct Case {
        const char* name;
        std::function<Data(Error*)> archive;
        std::function<bool(const std::string&)> write;
    };
    const Value notCodable = Array{Value(std::make_shared<NotCodable>())};
    auto reservedKey = raw({{"$class", "mine"}});
    auto reservedClass = raw({}, "NSDictionary");
    const Case cases[] = {
        {"cycle", [&](Error* e) { return KeyedArchiver::archivedDataWithRootObject(*loop, e); },
         [&](const std::string& p) { return KeyedArchiver::archiveRootObject_toFile(*loop, p); }},
        {"object that is not codable", [&](Error* e) { return KeyedArchiver::archivedDataWithRootObject(notCodable, e); },
         [&](const std::string& p) { return KeyedArchiver::archiveRootObject_toFile(notCodable, p); }},
        {"reserved key", [&](Error* e) { return KeyedArchiver::archivedDataWithRootObject(*reservedKey, e); },
         [&](const std::string& p) { return KeyedArchiver::archiveRootObject_toFile(*reservedKey, p); }},
        {"reserved class name", [&](Error* e) { return KeyedArchiver::archivedDataWithRootObject(*reservedClass, e); },
         [&](const std::string& p) { return KeyedArchiver::archiveRootObject_toFile(*reservedClass, p); }},
    };
    const std::string path = makeTempDir("archive") / "kept.archive";
    // A file is already there, so the check after each failed write shows that the old content was
    // neither truncated nor replaced.
    writeFile(path, "old");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_TRUE(c.archive(&error).empty());
        EXPECT_EQ(error.code, KeyedArchiver::kInvalidValueError);
        EXPECT_FALSE(c.write(path));
        EXPECT_EQ(readFile(path), "old");
    }
    loop->child = nullptr;  // let it go
}

TEST(KeyedArchive, FilesRoundTripAndMissingFilesReadAsNothing) {
    registerTestClasses();
    const auto folder = makeTempDir("archive");
    const std::string path = folder / "sticker.archive";
    auto original = fullSticker();
    ASSERT_TRUE(KeyedArchiver::archiveRootObject_toFile(*original, path));
    auto back = std::dynamic_pointer_cast<Sticker>(KeyedUnarchiver::unarchiveObjectWithFile(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, original->name);

    // Written over the sticker's file, so a successful write replaces what the path held before.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject_toFile(Value(Array{1, 2}), path));
    EXPECT_EQ(KeyedUnarchiver::unarchiveValueWithFile(path), Value(Array{1, 2}));

    Error error;
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithFile(folder / "missing", &error));
    // A missing file has an error code of its own, unlike the damaged content in the next test.
    // The error argument may also be left out, as in the line below.
    EXPECT_EQ(error.code, 260);
    EXPECT_FALSE(KeyedUnarchiver::unarchiveValueWithFile(folder / "missing"));
}

TEST(KeyedArchive, DamagedOrMistypedArchivesGiveNoResult) {
    registerTestClasses();
    // The archives made this way are well formed in themselves; what is wrong with them shows only
    // when they are read.
    auto archiveOf = [](const Codable& object) { return KeyedArchiver::archivedDataWithRootObject(object); };
    auto plist = [](const Value& v) {
        return *PropertyListSerialization::dataWithPropertyList(v, PropertyListFormat::Binary);
    };
    // "TestNote" is not a class that registerTestClasses registers, and it is not a Sticker
    // either.
    auto other = raw({{"id", 1}}, "TestNote");
    struct Case {
        const char* name;
        Data bytes;
    };
    // The first rows fail before any object is made. From "count" on, the outer class is Sticker
    // and a single entry is wrong: 1 << 40 is 1099511627776, far above the 32-bit limit of
    // 2147483647, and must be refused instead of cut down. The wrong object is tried both directly
    // and inside an array.
    const Case cases[] = {
        {"empty", Data{}},
        {"text", Data{'h', 'i'}},
        {"property list that is no archive", plist(Value(Dictionary{{"a", 1}}))},
        {"another archiver", plist(Value(Dictionary{{"$archiver", "NSKeyedArchiver"},
                                                     {"$version", 1},
                                                     {"$top", Dictionary{{"root", 1}}}}))},
        {"unknown class", archiveOf(*raw({}, "NoSuchClass"))},
        {"string where an integer belongs", archiveOf(*raw({{"count", "seven"}}))},
        {"integer too large for 32 bits", archiveOf(*raw({{"count", std::int64_t(1) << 40}}))},
        {"number where a string belongs", archiveOf(*raw({{"name", 5}}))},
        {"data where a date belongs", archiveOf(*raw({{"added", Data{1}}}))},
        {"plain dictionary where an object belongs", archiveOf(*raw({{"child", Dictionary{{"id", 1}}}}))},
        {"object of another class", archiveOf(*raw({{"child", Value(std::static_pointer_cast<Object>(other))}}))},
        {"array of another class", archiveOf(*raw({{"parts", Array{Value(std::static_pointer_cast<Object>(other))}}}))},
        {"factory that throws", archiveOf(Thrower())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(c.bytes, &error));
        EXPECT_EQ(error.code, KeyedUnarchiver::kReadCorruptError);
        // The route for plain values must refuse the same bytes, so neither route returns a
        // half-filled object.
        EXPECT_FALSE(KeyedUnarchiver::unarchiveValueWithData(c.bytes));
    }
    // A well-typed raw archive of the same class does read, so the cases above fail for
    // their one fault.
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(archiveOf(*raw({{"count", 7}, {"name", "ok"}}))));

    Data good = archiveOf(*fullSticker());
    // Tries every proper prefix, from no bytes up to all but the last one, and none may pass for a
    // whole archive.
    for (std::size_t length = 0; length < good.size(); ++length) {
        Data truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(truncated)) << length;
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
        Data damaged = good;
        // The exclusive or always changes the byte: the leading 'b', 0x62, becomes 0x38. Damage
        // that falls inside a text or a number can still leave a readable archive, so no
        // particular result is expected.
        damaged[i] ^= 0x5A;
        (void)KeyedUnarchiver::unarchiveObjectWithData(damaged);  // must not crash or throw
    }
}

TEST(KeyedArchive, ColoursRoundTripAndDamagedColoursReadAsNothing) {
    using platform::graphics::CodableColor;
    using platform::graphics::Color;
    for (const Color& color : {Color::whiteColor(), Color::clear(), Color::rgb(0.2f, 0.4f, 0.6f, 0.8f)}) {
        SCOPED_TRACE(platform::graphics::toString(color));
        // The data goes straight from one call to the other, so a colour that failed to archive
        // would show up here as a mismatch.
        EXPECT_EQ(CodableColor::colorWithArchivedData(CodableColor::archivedDataWithColor(color)), color);
    }
    auto archiveOf = [](const Codable& object) { return KeyedArchiver::archivedDataWithRootObject(object); };
    const Dictionary complete{{"red", 1.0}, {"green", 0.5}, {"blue", 0.0}, {"alpha", 1.0}};
    // An archive written by hand under the class name "UIColor" reads as a colour. The expected
    // colour leaves out alpha, which must equal the stored 1.0. All the components are exact in
    // binary, so the comparison needs no tolerance.
    EXPECT_EQ(CodableColor::colorWithArchivedData(archiveOf(*raw(complete, "UIColor"))), Color::rgb(1, 0.5f, 0));
    // Each bad dictionary starts as a copy of the complete one and differs in one entry, so the
    // failure can only come from that entry.
    Dictionary noAlpha = complete;
    noAlpha.erase("alpha");
    Dictionary textRed = complete;
    textRed["red"] = "red";
    EXPECT_FALSE(CodableColor::colorWithArchivedData(archiveOf(*raw(noAlpha, "UIColor")))) << "missing component";
    EXPECT_FALSE(CodableColor::colorWithArchivedData(archiveOf(*raw(textRed, "UIColor")))) << "mistyped component";
    // The components are complete here and only the class name differs, so the name alone must be
    // enough to refuse it.
    EXPECT_FALSE(CodableColor::colorWithArchivedData(archiveOf(*raw(complete, "TestNote")))) << "another class";
    EXPECT_FALSE(CodableColor::colorWithArchivedData(Data{1, 2, 3}));
}
