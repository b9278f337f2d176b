#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Keychain.h"
#include "platform/foundation/Value.h"

// SPXSettingsUUID: the settings store's application UUID and its keychain store, the class-level
// operations of SPXSettings that keep the installation's identity (SPXSettings forwards to
// them). The UUID is made once and kept in a keychain generic-password item (service: the
// app's bundle identifier, account "UUID", accessible after first unlock on this device only)
// with a copy under the user default "keyAppUUID"; the keychain copy wins whenever it exists,
// so the identity survives the app's data being deleted.
// No lock and no state besides the keychain and the user defaults; start-up asks first, on the
// main thread, so later callers on other queues only read.
namespace SPXSettingsUUID {

using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::OSStatus;

inline constexpr const char* kAppUUIDDefaultsKey = "keyAppUUID";
inline constexpr const char* kUUIDAccount = "UUID";

// The application UUID (36 characters, upper-case): the keychain's, else the user defaults'
// copy, else a new one (stored in the user defaults and synchronised); whatever came from the
// user defaults is written to the keychain again, on every call until that succeeds.
std::string getUUID();
// The UUID text in the keychain item; nullopt when there is none, it cannot be read, or it is
// not UTF-8 text.
std::optional<std::string> getUUIDFromKeyChain();
// Stores the text in the keychain item (adding it, or replacing its data).
void setUUIDToKeyChain(std::string_view uuid);

// A new query for the UUID item.
Dictionary queryDictionaryForUUID();
// A new query: class generic password, the service text, the given account.
Dictionary queryDictionaryWithKey(std::string_view account);
// Adds the item with the data, or, when it exists, replaces its data (the query's
// accessibility is not used to find it). Answers the keychain's status; callers ignore it.
OSStatus saveToKeychainData_forQuery(const Data& data, const Dictionary& query);
// The data of the one item the query names, its accessibility aside; nullopt when not found.
std::optional<Data> dataFromKeychainForQuery(const Dictionary& query);
// Deletes the matching item, its accessibility aside.
OSStatus deleteFromKeychainWithQuery(const Dictionary& query);

// The service text of the items: the main bundle's identifier.
std::string keychainService();

}  // namespace SPXSettingsUUID
