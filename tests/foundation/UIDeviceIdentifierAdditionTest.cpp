#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "foundation/NSStringMD5Addition.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform::foundation;

namespace {

constexpr const char* kKeychainUUID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
constexpr const char* kKeychainIdentifier = "c199e4f4eed5309b824eca68fd918c78";  // MD5 of kKeychainUUID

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
    std::filesystem::remove(UserDefaults::standardUserDefaults().filePath());
    UserDefaults::resetForTesting();
}

}  // namespace

TEST(NSStringMD5AdditionTest, DigestOfTheUTF8BytesInLowerCaseHex) {
    EXPECT_EQ(NSStringMD5Addition::stringFromMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321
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
    EXPECT_TRUE(std::regex_match(*stored, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    EXPECT_EQ(SPXSettings::getUUIDFromKeyChain(), stored);
    EXPECT_EQ(NSStringMD5Addition::stringFromMD5(*stored), identifier);

    // The item is the generic password of this app, for this device only.
    Dictionary query = SPXSettings::queryDictionaryForUUID();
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

TEST(UIDeviceIdentifierAdditionTest, KeychainWinsAndTheUserDefaultsAreLeftAlone) {
    putKeychainUUID(kKeychainUUID);
    UserDefaults::standardUserDefaults().setObject("11111111-2222-4333-8444-555555555555", SPXSettings::kAppUUIDDefaultsKey);
    EXPECT_EQ(UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier(), kKeychainIdentifier);
    EXPECT_EQ(defaultsUUID(), "11111111-2222-4333-8444-555555555555");
}

TEST(UIDeviceIdentifierAdditionTest, UserDefaultsCopyIsWrittenBackToAnEmptyKeychain) {
    UserDefaults::standardUserDefaults().setObject(kKeychainUUID, SPXSettings::kAppUUIDDefaultsKey);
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
    EXPECT_EQ(SPXSettings::saveToKeychainData_forQuery(Data{3}, query), errSecSuccess);
    EXPECT_EQ(SPXSettings::dataFromKeychainForQuery(query), Data{3});
    EXPECT_EQ(query[kSecAttrAccessible].stringValue(), kSecAttrAccessibleWhenUnlocked);  // the caller's query is kept

    EXPECT_EQ(SPXSettings::deleteFromKeychainWithQuery(query), errSecSuccess);
    EXPECT_FALSE(SPXSettings::dataFromKeychainForQuery(query));
}
