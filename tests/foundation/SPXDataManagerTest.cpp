/*
 * Drives the data manager against files in the sandbox's documents folder, the bundle's resources
 * and the user defaults. The manager is one shared instance that keeps the catalogues it has read,
 * so the fixture removes old archives and resets the instance before each test. Archive tests send
 * a small codable record through save and load, then look at the files, the stored ETags and the
 * captured log. The catalogue test points the bundle at a temporary folder through an environment
 * variable and puts both back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/SPXDataManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "share/SPXVomoNetworkManager.h"
#include "support/TestSupport.h"

using platform::foundation::Bundle;
using platform::foundation::Codable;
using platform::foundation::CodableRegistry;
using platform::foundation::Coder;
using platform::foundation::Decoder;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::Sandbox;
using platform::foundation::UserDefaults;
using platform::foundation::Value;
using snapora::testing::LogCapture;

namespace {

// A stand-in for the messenger's archived records: a name and an id, or a record that refuses
// to be archived.
class MessengerRecord : public Codable {
public:
    MessengerRecord(std::string name, std::int64_t mid, bool archivable = true)
        : name(std::move(name)), mid(mid), archivable(archivable) {}

    // Must equal the name used in registerClass, the link by which an archived record finds its
    // factory again.
    std::string archiveClassName() const override { return "TestMessengerRecord"; }
    void encodeWithCoder(Coder& coder) const override {
        // The refusal goes to the coder, not into an exception, and the early return leaves both
        // fields unwritten. FailedSaveAnswersNoAndLeavesTheOldArchive relies on this to make
        // saveProfile answer false.
        if (!archivable) return coder.failWithError(Error("Test", 1));
        coder.encodeObject_forKey(Value(name), "name");
        coder.encodeInt64_forKey(mid, "mid");
    }
    // The decoding keys must match those in encodeWithCoder. A name that cannot be decoded becomes
    // an empty string, and archivable is not part of the archive, so a decoded record takes the
    // constructor's default of true.
    static void registerClass() {
        CodableRegistry::registerClass("TestMessengerRecord", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            return std::make_shared<MessengerRecord>(decoder.decodeStringForKey("name").value_or(""),
                                                     decoder.decodeInt64ForKey("mid"));
        });
    }

    std::string name;
    std::int64_t mid;
    bool archivable;
};

// Only joins text: the name may hold slashes, as in "Marlo/Stickers/thumbnails", and nothing is
// created on disk.
std::string documentsPath(const std::string& name) {
    return Sandbox::current().documents() + "/" + name;
}

// Answers bare names, so callers pass them through documentsPath before touching a file. A folder
// that cannot be listed counts as empty.
std::vector<std::string> documentsStartingWith(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& name : FileManager::defaultManager().contentsOfDirectoryAtPath(Sandbox::current().documents())
                                .value_or(std::vector<std::string>{}))
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    return names;
}

// The ETags as they stand on disk.
std::optional<std::string> storedEtag(const char* key) {
    // Without this reset the answer could come from values still held in memory, and a change that
    // never reached the disk would pass unnoticed.
    UserDefaults::resetForTesting();
    return UserDefaults::standardUserDefaults().stringForKey(key);
}

void expectRecord(const std::shared_ptr<Codable>& object, const std::string& name, std::int64_t mid) {
    auto record = std::dynamic_pointer_cast<MessengerRecord>(object);
    // Stops a null object, or one of another class, from being dereferenced below. The assertion
    // leaves only this helper; the calling test runs on.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, name);
    EXPECT_EQ(record->mid, mid);
}

class SPXDataManagerTest : public ::testing::Test {
protected:
    // Archives survive from one test to the next, so every entry starting with "vomo_" goes, which
    // covers damaged copies that were kept aside as well. The reset then drops the instance, so
    // catalogues read by an earlier test cannot answer in this one.
    void SetUp() override {
        MessengerRecord::registerClass();
        for (const auto& name : documentsStartingWith("vomo_"))
            FileManager::defaultManager().removeItemAtPath(documentsPath(name));
        SPXDataManager::resetForTesting();
    }
    void TearDown() override { SPXDataManager::resetForTesting(); }
};

TEST_F(SPXDataManagerTest, EveryRoadAnswersTheOneInstance) {
    auto manager = SPXDataManager::sharedManager();
    EXPECT_EQ(SPXDataManager::allocWithZone(), manager);
    // Asked a second time because one match would not show that repeated allocation stays with the
    // same instance.
    EXPECT_EQ(SPXDataManager::allocWithZone(), manager);
    EXPECT_EQ(manager->copyWithZone(), manager);
}

TEST_F(SPXDataManagerTest, StartCatalogueOfTheBundleListsStickersWithIds) {
    auto catalogue = SPXDataManager::sharedManager()->bundleStickerJSON();
    ASSERT_TRUE(catalogue);
    const Value root(*catalogue);
    const Value& data = root["data"];
    ASSERT_TRUE(data.isArray());
    // An empty array would let the loop below pass without checking a single sticker.
    ASSERT_GT(data.count(), 0u);
    for (std::size_t i = 0; i < data.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(data.at(i).isDictionary());
        EXPECT_GT(data.at(i)["id"].integerValue(), 0) << "an id is an integer or a text holding one";
    }
}

TEST_F(SPXDataManagerTest, BundleJSONAnswersOnlyDictionaries) {
    const auto folder = snapora::testing::makeTempDir("json");
    struct Row {
        const char* name;
        const char* text;  // nullptr: no file
        bool dictionary;
    };
    // The row with stray text shows that a complete object is accepted whatever follows it, while
    // an unfinished one is refused. Valid JSON whose top level is an array or a number is refused
    // too.
    const Row rows[] = {
        {"object", R"({"data": [{"id": 1}]})", true},
        {"object with stray text after it", R"({"data": []} trailing)", true},
        {"array", "[1, 2]", false},
        {"scalar", "42", false},
        {"damaged", R"({"data": [)", false},
        {"empty file", "", false},
        {"missing file", nullptr, false},
    };
    LogCapture log;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = (folder / row.name).string();
        // The null check tells a missing file from an empty one: nullptr writes nothing, while ""
        // leaves a file of zero bytes.
        if (row.text) snapora::testing::writeFile(path, row.text);
        EXPECT_EQ(SPXDataManager::sharedManager()->bundleJSONWithPath(path).has_value(), row.dictionary);
    }
}

// A failed read is not remembered: after no file, and then an array at the top level, the good
// file is still picked up. A successful read is: writing id 8 later leaves the answer at 7.
TEST_F(SPXDataManagerTest, CatalogueIsReadAgainUntilAReadSucceedsThenKept) {
    const auto resources = snapora::testing::makeTempDir("resources");
    // Copied into a string because the later setenv may invalidate the pointer getenv gave. The
    // check keeps a null pointer away from the string's constructor.
    const std::string saved = std::getenv("SNAPORA_RESOURCES") ? std::getenv("SNAPORA_RESOURCES") : "";
    setenv("SNAPORA_RESOURCES", resources.c_str(), 1);
    // The reset has to follow the change of the variable, so that the bundle looks in the new
    // folder.
    Bundle::resetForTesting();
    const auto file = resources / "marlo_start_sticker.json";
    auto manager = SPXDataManager::sharedManager();

    EXPECT_FALSE(manager->bundleStickerJSON()) << "no resource";
    snapora::testing::writeFile(file, "[{\"id\": 7}]");
    EXPECT_FALSE(manager->bundleStickerJSON()) << "top level is an array";
    snapora::testing::writeFile(file, "{\"data\": [{\"id\": 7}]}");
    auto catalogue = manager->bundleStickerJSON();
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(Value(*catalogue)["data"].at(0)["id"].integerValue(), 7);

    snapora::testing::writeFile(file, "{\"data\": [{\"id\": 8}]}");
    EXPECT_EQ(Value(*manager->bundleStickerJSON())["data"].at(0)["id"].integerValue(), 7) << "kept once read";

    // The frame, filter and brush start catalogues: each its own file, read and kept the same way.
    using Reader = std::optional<Dictionary> (SPXDataManager::*)();
    // Pairs each reader with its file through a pointer to member, so that one loop can take all
    // three through the steps used for stickers.
    const struct {
        const char* file;
        Reader read;
    } others[] = {{"marlo_start_frame.json", &SPXDataManager::bundleFrameJSON},
                  {"marlo_start_filter.json", &SPXDataManager::bundleFilterJSON},
                  {"marlo_start_brush.json", &SPXDataManager::bundleBrushJSON}};
    int id = 20;
    for (const auto& other : others) {
        SCOPED_TRACE(other.file);
        EXPECT_FALSE(((*manager).*other.read)()) << "no resource";
        snapora::testing::writeFile(resources / other.file, "[1]");
        EXPECT_FALSE(((*manager).*other.read)()) << "top level is an array";
        // The ids become 21, 22 and 23, one for each file, so a reader that opened a neighbour's
        // file or shared its kept catalogue would give the wrong number.
        snapora::testing::writeFile(resources / other.file, "{\"data\": [{\"id\": " + std::to_string(++id) + "}]}");
        auto read = ((*manager).*other.read)();
        ASSERT_TRUE(read);
        EXPECT_EQ(Value(*read)["data"].at(0)["id"].integerValue(), id) << "its own file, not another's";
        snapora::testing::writeFile(resources / other.file, "{\"data\": [{\"id\": 99}]}");
        EXPECT_EQ(Value(*((*manager).*other.read)())["data"].at(0)["id"].integerValue(), id) << "kept once read";
    }
    // Asked once more to show that reading the other three did not displace the kept stickers.
    EXPECT_EQ(Value(*manager->bundleStickerJSON())["data"].at(0)["id"].integerValue(), 7);

    // Other tests run in the same process, so the variable goes back first and the bundle is reset
    // after it; the other way round, the bundle could pick up the temporary folder again.
    setenv("SNAPORA_RESOURCES", saved.c_str(), 1);
    Bundle::resetForTesting();
}

TEST_F(SPXDataManagerTest, ArchivesRoundTripUnderTheirOwnFileNames) {
    auto manager = SPXDataManager::sharedManager();
    // The two records differ in name and id, so a load from the wrong file would show.
    ASSERT_TRUE(manager->saveProfile(std::make_shared<MessengerRecord>("me", 42)));
    ASSERT_TRUE(manager->saveFriendsList(std::make_shared<MessengerRecord>("friends", 7)));
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(documentsPath("vomo_profile.ser")));
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(documentsPath("vomo_friends_list.ser")));

    SPXDataManager::resetForTesting();  // the archives outlive the process
    expectRecord(SPXDataManager::sharedManager()->loadProfile(), "me", 42);
    expectRecord(SPXDataManager::sharedManager()->loadFriendsList(), "friends", 7);

    // Saving again replaces the archive.
    ASSERT_TRUE(manager->saveProfile(std::make_shared<MessengerRecord>("me again", 43)));
    expectRecord(manager->loadProfile(), "me again", 43);
}

// An ETag tells a server which content the client already holds. Kept without its archive, it
// could bring a "not modified" answer with nothing to show for it, so loading a missing profile
// also drops the profile's ETag.
TEST_F(SPXDataManagerTest, MissingProfileClearsOnlyTheProfileEtag) {
    SPXVomoNetworkManager::sharedManager()->setProfileEtag("p");
    SPXVomoNetworkManager::sharedManager()->setFriendsListEtag("f");
    ASSERT_TRUE(SPXDataManager::sharedManager()->saveFriendsList(std::make_shared<MessengerRecord>("friends", 7)));

    LogCapture log;
    EXPECT_EQ(SPXDataManager::sharedManager()->loadProfile(), nullptr);
    EXPECT_EQ(storedEtag("vomo_profile_etag"), std::nullopt);
    // The key's spelling is part of the stored data: it has to match the one setFriendsListEtag
    // writes.
    EXPECT_EQ(storedEtag("vomo_frinds_list_etag"), "f");
    EXPECT_TRUE(log.lines().empty()) << "a missing archive is no damage";

    expectRecord(SPXDataManager::sharedManager()->loadFriendsList(), "friends", 7);
    EXPECT_EQ(storedEtag("vomo_frinds_list_etag"), "f") << "a readable archive keeps its ETag";
}

TEST_F(SPXDataManagerTest, TruncatedFriendsListAnswersNilClearsItsEtagAndIsKeptAside) {
    auto manager = SPXDataManager::sharedManager();
    ASSERT_TRUE(manager->saveFriendsList(std::make_shared<MessengerRecord>("friends", 7)));
    const auto path = documentsPath("vomo_friends_list.ser");
    const std::string whole = snapora::testing::readFile(path);
    // Half an archive still exists as a file but cannot be decoded, which sets this case apart
    // from a missing one. With 101 bytes, for example, 50 would remain.
    const std::string truncated = whole.substr(0, whole.size() / 2);
    snapora::testing::writeFile(path, truncated);
    SPXVomoNetworkManager::sharedManager()->setProfileEtag("p");
    SPXVomoNetworkManager::sharedManager()->setFriendsListEtag("f");

    LogCapture log;
    EXPECT_EQ(manager->loadFriendsList(), nullptr);
    EXPECT_EQ(storedEtag("vomo_frinds_list_etag"), std::nullopt);
    EXPECT_EQ(storedEtag("vomo_profile_etag"), "p");
    // Damage is reported in a single line naming the file, whereas a missing archive logs nothing.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("vomo_friends_list.ser"));

    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(path));
    // Looked up by prefix because the rest of the name is chosen during the load. The copy must
    // hold the same bytes as the damaged file, so nothing is lost by moving it.
    const auto kept = documentsStartingWith("vomo_friends_list.ser.damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(snapora::testing::readFile(documentsPath(kept[0])), truncated);

    // The next download can archive the list again.
    ASSERT_TRUE(manager->saveFriendsList(std::make_shared<MessengerRecord>("friends", 8)));
    expectRecord(manager->loadFriendsList(), "friends", 8);
}

// Covers a record that refuses to be encoded, a null record and a blocked path. After the first
// two the earlier profile must still load, so a save may not touch the old file before encoding
// has succeeded.
TEST_F(SPXDataManagerTest, FailedSaveAnswersNoAndLeavesTheOldArchive) {
    auto manager = SPXDataManager::sharedManager();
    ASSERT_TRUE(manager->saveProfile(std::make_shared<MessengerRecord>("me", 42)));

    LogCapture log;
    EXPECT_FALSE(manager->saveProfile(std::make_shared<MessengerRecord>("broken", 1, false)));
    EXPECT_FALSE(manager->saveProfile(nullptr));
    expectRecord(manager->loadProfile(), "me", 42);

    // A place that cannot hold the file.
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(documentsPath("vomo_friends_list.ser"), true));
    // The folder just created bears the archive's own name, so the file cannot be written there.
    // Its "vomo_" prefix puts it among the entries the next SetUp removes.
    EXPECT_FALSE(manager->saveFriendsList(std::make_shared<MessengerRecord>("friends", 7)));
}

TEST_F(SPXDataManagerTest, OlderStoreHousekeepingTouchesOnlyItsOwnData) {
    auto& defaults = UserDefaults::standardUserDefaults();
    auto manager = SPXDataManager::sharedManager();

    manager->install();
    EXPECT_EQ(defaults.stringForKey("_marlo_module_version"), "4");
    // A value other than "4" tells keeping from rewriting: had the second install stored its
    // version again, "3" would be gone.
    defaults.setObject(Value("3"), "_marlo_module_version");
    manager->install();
    EXPECT_EQ(defaults.stringForKey("_marlo_module_version"), "3") << "an installed version is kept";
    // The one upgrade step has nothing to move: the installed version and the folders stay.
    manager->upgradeMarloFrom1_0_0To1_1_0();
    EXPECT_EQ(defaults.stringForKey("_marlo_module_version"), "3");
    // Has to be checked before the calls below, which create this folder.
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(documentsPath("Marlo")));

    // The inner call runs first and its path becomes the outer call's parent. Marlo does not exist
    // yet either, so missing parents are created along the way.
    const std::string stickers = SPXDataManager::directoryWithName_parentDirectory(
        "thumbnails", SPXDataManager::directoryWithName_parentDirectory("Stickers", documentsPath("Marlo")));
    EXPECT_EQ(stickers, documentsPath("Marlo/Stickers/thumbnails"));
    bool isDirectory = false;
    ASSERT_TRUE(FileManager::defaultManager().fileExistsAtPath(stickers, &isDirectory));
    EXPECT_TRUE(isDirectory);

    // QBOtherKey shares its prefix with two keys that get cleared, so its survival shows that
    // clearing does not go by prefix.
    for (const char* key : {"_marlo_recent_stickers", "_marlo_flash_mode", "_marlo_timer_mode", "_marlo_ratio_mode",
                            "QBOneTouchViewKey", "QBGridViewKey", "QBOtherKey"})
        defaults.setObject(Value(1), key);
    manager->clearAllData();
    for (const char* key : {"_marlo_module_version", "_marlo_recent_stickers", "_marlo_flash_mode",
                            "_marlo_timer_mode", "_marlo_ratio_mode", "QBOneTouchViewKey", "QBGridViewKey"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(defaults.objectForKey(key), std::nullopt);
    }
    EXPECT_EQ(defaults.integerForKey("QBOtherKey"), 1);
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(documentsPath("Marlo")));
    // The folder stays and only its contents go: Stickers, with thumbnails inside, was there
    // before the call.
    EXPECT_EQ(FileManager::defaultManager().contentsOfDirectoryAtPath(documentsPath("Marlo"))->size(), 0u);
}

}  // namespace
