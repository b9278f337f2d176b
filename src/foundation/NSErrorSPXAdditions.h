#pragma once

#include <string>

#include "platform/foundation/Error.h"

// NSErrorSPXAdditions: how screens classify and word the errors of the server requests.
// Free functions taking the error first. Any thread.
// Tests: tests/net/SPXClientTest.cpp
namespace NSErrorSPXAdditions {

// The older service's error domain.
inline constexpr const char* kMRClientErrorDomain = "MRClientErrorDomain";

// YES for the URL-loading errors that mean "no usable network": -1001 timed out, -1003 host
// not found, -1004 cannot connect, -1005 connection lost, -1009 not connected, -1018
// international roaming off.
bool isNetworkError(const platform::foundation::Error& error);
// Older service: NO for its known codes (10101-10104, 10201, 10401, 10501, 10600, 10701,
// 30102, 30103, 30112-30114, 90000, 90001, and the maintenance range 20000-29999), YES for any
// other; any other domain: YES only for 304.
bool isUnexpectedError(const platform::foundation::Error& error);
// The alert text: the looked-up message for the domain and code, a line feed, and the code in
// parentheses ("Check your network connection.\n(-1009)").
std::string localizedDescriptionMarlo(const platform::foundation::Error& error);
// The code lies in 20000-29999.
bool isMaintenanceStatus(const platform::foundation::Error& error);
// The code is 401.
bool isSessionError(const platform::foundation::Error& error);

}  // namespace NSErrorSPXAdditions
