#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// NSDataSPXAdditions: Base64 and hexadecimal texts of data, and appending text to data.
// Stateless; any thread.
namespace NSDataSPXAdditions {

using platform::foundation::Data;

// Decodes Base64 text; characters outside the Base64 alphabet (line feeds, blanks) are
// skipped and decoding stops at the first '='.
Data dataWithBase64EncodedString(std::string_view text);
// Base64 text without line feeds.
std::string base64Encoding(const Data& data);
// Base64 text with a line feed after each run of whole four-character groups that reaches
// `lineLength` characters; 0 means no line feeds.
std::string base64EncodingWithLineLength(const Data& data, std::size_t lineLength);
// Lower-case hexadecimal digits, two per byte.
std::string stringWithHexBytes(const Data& data);
std::string hexadecimalString(const Data& data);
// Appends the text's UTF-8 bytes.
void appendUTF8String(Data& data, std::string_view text);

}  // namespace NSDataSPXAdditions
