#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace platform::foundation {

// The keychain's status codes, attribute keys and values, with the phone's names and numbers.
using OSStatus = std::int32_t;
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecUnimplemented = -4;
inline constexpr OSStatus errSecIO = -36;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecInteractionNotAllowed = -25308;

inline constexpr const char* kSecClass = "class";
inline constexpr const char* kSecClassGenericPassword = "genp";
inline constexpr const char* kSecAttrService = "svce";
inline constexpr const char* kSecAttrAccount = "acct";
inline constexpr const char* kSecAttrAccessGroup = "agrp";
inline constexpr const char* kSecAttrGeneric = "gena";
inline constexpr const char* kSecAttrLabel = "labl";
inline constexpr const char* kSecAttrDescription = "desc";
inline constexpr const char* kSecAttrCreationDate = "cdat";
inline constexpr const char* kSecAttrModificationDate = "mdat";
inline constexpr const char* kSecAttrAccessible = "pdmn";
inline constexpr const char* kSecAttrAccessibleWhenUnlocked = "ak";
inline constexpr const char* kSecAttrAccessibleAfterFirstUnlock = "ck";
inline constexpr const char* kSecAttrAccessibleAlways = "dk";
inline constexpr const char* kSecAttrAccessibleWhenUnlockedThisDeviceOnly = "aku";
inline constexpr const char* kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly = "cku";
inline constexpr const char* kSecAttrAccessibleAlwaysThisDeviceOnly = "dku";
inline constexpr const char* kSecValueData = "v_Data";
inline constexpr const char* kSecReturnData = "r_Data";
inline constexpr const char* kSecReturnAttributes = "r_Attributes";
inline constexpr const char* kSecMatchLimit = "m_Limit";
inline constexpr const char* kSecMatchLimitOne = "m_LimitOne";
inline constexpr const char* kSecMatchLimitAll = "m_LimitAll";

// The keychain's item calls, with the phone's semantics, for generic-password items (the only
// class the system stores; other classes answer errSecUnimplemented).
//
// An item is a set of attributes (strings, numbers, dates, data) and its secret data. Items are
// unique by class, service, account and access group: adding a second answers
// errSecDuplicateItem. A query matches the items that have every attribute it names with equal
// values (the accessibility included, which is why callers take it out before a search);
// keys starting "r_" or "m_" shape the answer and the secret data in a query is not matched.
//   SecItemAdd: kSecClass required; the data, when given, must be data; the accessibility, when
//     given, must be one of the values above (the default is "when unlocked").
//   SecItemCopyMatching: errSecItemNotFound when nothing matches; with kSecReturnData and/or
//     kSecReturnAttributes the result is the data, the attributes (a dictionary), or the
//     attributes with the data under kSecValueData; with kSecMatchLimitAll an array of those.
//   SecItemUpdate: changes every matching item; the changes may not name the class.
//   SecItemDelete: removes every matching item.
// Failures: errSecParam for malformed queries, errSecIO when the store cannot be read or
// written (nothing is changed then).
//
// Where items live: one property-list file, SNAPORA_KEYCHAIN, by default
// $XDG_DATA_HOME/snapora-keychain.plist, beside the app's home and not inside it, so it
// survives deleting the home as the phone's keychain survives a reinstall. The file is read
// on each call, is readable by its owner only (mode 0600) and is replaced atomically on each
// change. A file that cannot be parsed is renamed aside ("<name>.damaged-<time>") with one log
// line and the keychain starts empty. Thread-safe; a lock file beside the store keeps two
// processes from interleaving their changes.
// Tests: tests/platform/foundation/KeychainTest.cpp
OSStatus SecItemAdd(const Dictionary& attributes, Value* result = nullptr);
OSStatus SecItemCopyMatching(const Dictionary& query, Value* result);
OSStatus SecItemUpdate(const Dictionary& query, const Dictionary& attributesToUpdate);
OSStatus SecItemDelete(const Dictionary& query);

class Keychain {
public:
    // The store's file as the environment names it now.
    static std::string storePath();
};

}  // namespace platform::foundation
