/*
 * Keeps one identifier text in two places, the keychain and the user defaults. getUUID asks the
 * keychain first, then the user defaults, and makes a new UUID only when neither has one; a value
 * that did not come from the keychain is then written to it. Saving, reading and deleting find the
 * same item because their query is built from the same class, service and account.
 */
#include "foundation/SPXSettings.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform::foundation;

namespace {

// The build's own identifier when the information dictionary has none.
constexpr const char* kFallbackService = "com.snapora.app";

// The query without its accessibility: a search or an update must not filter by it.
Dictionary withoutAccessibility(Dictionary query) {
    query.erase(kSecAttrAccessible);
    return query;
}

}  // namespace

// The service is part of the item's identity: under another bundle identifier the stored item is
// no longer found.
std::string SPXSettings::keychainService() {
    if (auto bundle = Bundle::mainBundle()) {
        std::string identifier = bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
        if (!identifier.empty()) return identifier;
    }
    return kFallbackService;
}

Dictionary SPXSettings::queryDictionaryWithKey(std::string_view account) {
    return Dictionary{{kSecClass, kSecClassGenericPassword},
                      {kSecAttrService, keychainService()},
                      {kSecAttrAccount, std::string(account)}};
}

Dictionary SPXSettings::queryDictionaryForUUID() { return queryDictionaryWithKey(kUUIDAccount); }

OSStatus SPXSettings::saveToKeychainData_forQuery(const Data& data, const Dictionary& query) {
    Dictionary item = query;
    item[kSecValueData] = data;
    const OSStatus added = SecItemAdd(item);
    // Any status but a duplicate is final, success included.
    if (added != errSecDuplicateItem) return added;
    // The item exists: change only its data.
    return SecItemUpdate(withoutAccessibility(query), Dictionary{{kSecValueData, data}});
}

std::optional<Data> SPXSettings::dataFromKeychainForQuery(const Dictionary& query) {
    Dictionary search = withoutAccessibility(query);
    search[kSecReturnData] = true;
    Value result;
    // A match without data counts as no item, so callers test one thing only.
    if (SecItemCopyMatching(search, &result) != errSecSuccess || !result.isData()) return std::nullopt;
    return *result.asData();
}

OSStatus SPXSettings::deleteFromKeychainWithQuery(const Dictionary& query) { return SecItemDelete(withoutAccessibility(query)); }

std::optional<std::string> SPXSettings::getUUIDFromKeyChain() {
    const auto data = dataFromKeychainForQuery(queryDictionaryForUUID());
    if (!data) return std::nullopt;
    std::string text(data->begin(), data->end());
    // An empty or undecodable item holds no identity; the user-defaults copy serves instead.
    if (text.empty() || !isValidUTF8(text)) return std::nullopt;
    return text;
}

void SPXSettings::setUUIDToKeyChain(std::string_view uuid) {
    Dictionary query = queryDictionaryForUUID();
    // Readable after the first unlock since boot, and not carried to another device. An update
    // leaves the accessibility of an existing item as it was.
    query[kSecAttrAccessible] = kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly;
    saveToKeychainData_forQuery(Data(uuid.begin(), uuid.end()), query);
}

std::string SPXSettings::getUUID() {
    if (auto fromKeychain = getUUIDFromKeyChain()) return *fromKeychain;

    auto& defaults = UserDefaults::standardUserDefaults();
    std::string uuid = defaults.stringForKey(kAppUUIDDefaultsKey).value_or("");
    if (uuid.empty()) {
        uuid = UUID::create().UUIDString();
        // Stored here before the keychain is tried, so the next launch finds the same UUID even if
        // the keychain refuses it.
        defaults.setObject(uuid, kAppUUIDDefaultsKey);
        defaults.synchronize();
    }
    setUUIDToKeyChain(uuid);
    return uuid;
}

