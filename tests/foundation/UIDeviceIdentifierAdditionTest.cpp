/*
 * Checks how the app's device identifier is made, kept and recovered, and how the MAC address
 * behind an older identifier is read. The identifier is the MD5 of a UUID text kept in two places:
 * the keychain, which wins, and the user defaults, which serve when the keychain is empty or
 * unreadable. The tests fill these stores through the same query and key as the code under test,
 * then compare the answer with what both hold afterwards. Network interfaces are faked by pointing
 * a process-wide setting at a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "foundation/NSStringMD5Addition.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/HardwareAddress.h"
#include "support/TestSupport.h"

using namespace platform::foundation;

namespace {

constexpr const char* kKeychainUUID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
constexpr const char* kKeychainIdentifier = "c199e4f4eed5309b824eca68fd918c78";  // MD5 of kKeychainUUID

// Builds the item from the same query that the code under test searches with, so the two cannot
// drift apart. A failed ASSERT in here only leaves this helper; the calling test runs on and fails
// at its own checks.
void putKeychainUUID(std::string_view uuid) {
    Dictionary item = SPXSettings::queryDictionaryForUUID();
    item[kSecValueData] = Data(uuid.begin(), uuid.end());
    ASSERT_EQ(SecItemAdd(item), errSecSuccess);
}

std::optional<std::string> defaultsUUID() {
    return UserDefaults::standardUserDefaults().stringForKey(SPXSettings::kAppUUIDDefaultsKey);
}

// As a reinstall leaves it: the app's preferences gone, the keychain kept.
void eraseUserDefaults() {
    // The path is asked of the live object, so the file goes first and the object is reset
    // afterwards. The next access then starts from a folder without the file.
    std::filesystem::remove(UserDefaults::standardUserDefaults().filePath());
    UserDefaults::resetForTesting();
}

}  // namespace

TEST(NSStringMD5AdditionTest, DigestOfTheUTF8BytesInLowerCaseHex) {
    EXPECT_EQ(NSStringMD5Addition::stringFromMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321
    // Three characters of three bytes each, written as escapes so that the digest does not depend
    // on the encoding of this source file.
    EXPECT_EQ(NSStringMD5Addition::stringFromMD5("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), "00110af8b4393ef3f72c50be5b332bec");
    EXPECT_FALSE(NSStringMD5Addition::stringFromMD5(""));
}

TEST(UIDeviceIdentifierAdditionTest, FirstLaunchMakesAndKeepsOneUUID) {
    const std::string identifier = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    EXPECT_TRUE(std::regex_match(identifier, std::regex("[0-9a-f]{32}"))) << identifier;

    // The UUID reached the user defaults on disk and the keychain, and they agree.
    UserDefaults::resetForTesting();
    const auto stored = defaultsUUID();
    ASSERT_TRUE(stored);
    // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, A or B. Upper case matters, because the MD5 is taken over the text and lower-case letters
    // would give another identifier.
    EXPECT_TRUE(std::regex_match(*stored, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    EXPECT_EQ(SPXSettings::getUUIDFromKeyChain(), stored);
    EXPECT_EQ(NSStringMD5Addition::stringFromMD5(*stored), identifier);

    // The item is the generic password of this app, for this device only.
    Dictionary query = SPXSettings::queryDictionaryForUUID();
    // Asks for the item's attributes, which the service, account and accessibility checks below
    // read.
    query[kSecReturnAttributes] = true;
    Value attributes;
    ASSERT_EQ(SecItemCopyMatching(query, &attributes), errSecSuccess);
    EXPECT_EQ(attributes[kSecAttrService].stringValue(), "com.snapora.app");
    EXPECT_EQ(attributes[kSecAttrAccount].stringValue(), "UUID");
    EXPECT_EQ(attributes[kSecAttrAccessible].stringValue(), kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);

    // Same answer on every call, and after the app's data is deleted.
    EXPECT_EQ(UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier(), identifier);
    eraseUserDefaults();
    EXPECT_EQ(UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier(), identifier);
}

// The two stores hold different UUIDs, so the digest shows which one was read. The second check
// shows that the losing copy is not overwritten to match.
TEST(UIDeviceIdentifierAdditionTest, KeychainWinsAndTheUserDefaultsAreLeftAlone) {
    putKeychainUUID(kKeychainUUID);
    UserDefaults::standardUserDefaults().setObject("11111111-2222-4333-8444-555555555555", SPXSettings::kAppUUIDDefaultsKey);
    EXPECT_EQ(UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier(), kKeychainIdentifier);
    EXPECT_EQ(defaultsUUID(), "11111111-2222-4333-8444-555555555555");
}

TEST(UIDeviceIdentifierAdditionTest, UserDefaultsCopyIsWrittenBackToAnEmptyKeychain) {
    UserDefaults::standardUserDefaults().setObject(kKeychainUUID, SPXSettings::kAppUUIDDefaultsKey);
    // Proves that the keychain starts empty, so the UUID found there at the end can only come from
    // the call in between.
    EXPECT_FALSE(SPXSettings::getUUIDFromKeyChain());
    EXPECT_EQ(UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier(), kKeychainIdentifier);
    EXPECT_EQ(SPXSettings::getUUIDFromKeyChain(), kKeychainUUID);
}

TEST(UIDeviceIdentifierAdditionTest, UnreadableKeychainFallsBackAndRetriesLater) {
    const std::filesystem::path store = Keychain::storePath();
    std::filesystem::create_directories(store);  // a folder in the store's place cannot be read
    UserDefaults::standardUserDefaults().setObject(kKeychainUUID, SPXSettings::kAppUUIDDefaultsKey);
    EXPECT_EQ(UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier(), kKeychainIdentifier);

    // Once the keychain works again, the next call stores the UUID there.
    std::filesystem::remove(store);
    // The store is readable again but still empty: the call made while it was blocked answered
    // from the user defaults and left nothing behind.
    EXPECT_FALSE(SPXSettings::getUUIDFromKeyChain());
    EXPECT_EQ(UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier(), kKeychainIdentifier);
    EXPECT_EQ(SPXSettings::getUUIDFromKeyChain(), kKeychainUUID);
}

TEST(SPXSettingsUUIDTest, SavingReplacesDataAndSearchesIgnoreAccessibility) {
    Dictionary query = SPXSettings::queryDictionaryWithKey("token");
    query[kSecAttrAccessible] = kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly;
    EXPECT_EQ(SPXSettings::saveToKeychainData_forQuery(Data{1, 2}, query), errSecSuccess);
    // Another accessibility in the query still finds and updates the one item.
    query[kSecAttrAccessible] = kSecAttrAccessibleWhenUnlocked;
    // Reading back one byte after saving two shows that the data is replaced, not appended to.
    EXPECT_EQ(SPXSettings::saveToKeychainData_forQuery(Data{3}, query), errSecSuccess);
    EXPECT_EQ(SPXSettings::dataFromKeychainForQuery(query), Data{3});
    EXPECT_EQ(query[kSecAttrAccessible].stringValue(), kSecAttrAccessibleWhenUnlocked);  // the caller's query is kept

    EXPECT_EQ(SPXSettings::deleteFromKeychainWithQuery(query), errSecSuccess);
    EXPECT_FALSE(SPXSettings::dataFromKeychainForQuery(query));
}

namespace {

// An aggregate, so a row may leave out the type and gets 1, an Ethernet interface.
struct FakeInterface {
    const char* name;
    const char* address;
    int type = 1;  // ARPHRD_ETHER; 772 is the loopback
};

// A kernel network folder holding the given interfaces, read instead of the machine's.
class InterfaceFolder {
public:
    // Writes one subfolder per interface with the files "address" and "type", each ending in a
    // newline as the Linux kernel's own do. The setting is global and does not nest: destroying an
    // inner object would also end the override of an outer one.
    explicit InterfaceFolder(std::initializer_list<FakeInterface> interfaces) {
        const auto folder = snapora::testing::makeTempDir("net");
        for (const auto& interface : interfaces) {
            snapora::testing::writeFile(folder / interface.name / "address", std::string(interface.address) + "\n");
            snapora::testing::writeFile(folder / interface.name / "type", std::to_string(interface.type) + "\n");
        }
        platform::system::setNetworkInterfaceFolderForTesting(folder.string());
    }
    ~InterfaceFolder() { platform::system::setNetworkInterfaceFolderForTesting(std::nullopt); }
};

}  // namespace

TEST(UIDeviceIdentifierAdditionTest, MacAddressOfTheWiFiInterfaceInUpperCaseHex) {
    struct Case {
        const char* note;
        // The array behind each list lives as long as the cases table, because the rows are
        // aggregate-initialised in place. A Case copied out of this function would point at a dead
        // array.
        std::initializer_list<FakeInterface> interfaces;
        std::optional<std::string> expected;
    };
    // In the second row the order by name is dummy0, lo, wlp2s0, wwan0. The first has an all-zero
    // address and the second is of type 772, so wlp2s0 is taken before wwan0.
    const Case cases[] = {
        {"an en0 is read itself", {{"eth0", "11:22:33:44:55:66"}, {"en0", "0a:1b:2c:3d:4e:5f"}}, "0A:1B:2C:3D:4E:5F"},
        {"else the first hardware interface by name, past the loopback and empty addresses",
         {{"lo", "01:02:03:04:05:06", 772}, {"dummy0", "00:00:00:00:00:00"}, {"wlp2s0", "a4:b1:c2:00:0d:ff"}, {"wwan0", "02:00:00:00:00:01"}},
         "A4:B1:C2:00:0D:FF"},
        {"an address that is not six bytes is none", {{"eth0", "00:11:22:33:44:55:66:77"}}, std::nullopt},
        {"only a loopback: none", {{"lo", "00:00:00:00:00:00", 772}}, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.note);
        // Made anew in each round, so the override ends before the next row sets its own.
        InterfaceFolder folder(row.interfaces);
        EXPECT_EQ(UIDeviceIdentifierAddition::macaddress(), row.expected);
    }
}

TEST(UIDeviceIdentifierAdditionTest, OlderIdentifierDigestsAddressThenBundleIdentifier) {
    const std::string bundleIdentifier =
        platform::foundation::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
    // With an empty bundle identifier the comparison below could not tell whether it is part of
    // the digest.
    ASSERT_FALSE(bundleIdentifier.empty());
    {
        // The inner scope ends this override before the empty folder below is set. In the other
        // order, this object's destructor would clear the newer setting.
        InterfaceFolder folder({{"en0", "0a:1b:2c:3d:4e:5f"}});
        EXPECT_EQ(UIDeviceIdentifierAddition::uniqueDeviceIdentifier(),
                  NSStringMD5Addition::stringFromMD5("0A:1B:2C:3D:4E:5F" + bundleIdentifier));
    }
    // No address: no identifier, rather than one digest shared by every such device.
    InterfaceFolder none({});
    EXPECT_FALSE(UIDeviceIdentifierAddition::uniqueDeviceIdentifier());
}
