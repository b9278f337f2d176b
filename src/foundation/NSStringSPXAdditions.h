#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// NSStringSPXAdditions: the app's string helpers. Percent escaping for server queries and click
// statistics, the emoji test of text stamps, version comparison for new marks, and small text
// clean-ups. Texts are UTF-8; where the phone counts UTF-16 units (the emoji ranges), so do
// these. Stateless; any thread.
// Text measuring and drawing live with the graphics layer, not here.
namespace NSStringSPXAdditions {

// Every character except the ASCII letters and digits becomes "%XX" per UTF-8 byte
// (a blank is "%20", a hyphen "%2D").
std::string stringByAddingPercentEscapes(std::string_view text);
// The same escaping under the name the server query builder uses.
std::string stringByAddingPercentEscapesMirelo(std::string_view text);

// YES when the text holds a UTF-16 unit in 0xD800-0xEFFF: a surrogate half (every character
// beyond the basic plane, emoji among them) or one of the first 4,096 private-use units.
bool isContainEmojiCharacters(std::string_view text);

// The ordering of two version texts number by number ("1.10" after "1.9", "2.0" before
// "2.0.1"), case-sensitive otherwise: -1, 0 or 1.
int compareVersion(std::string_view version, std::string_view other);

// "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
std::string XMLString(std::string_view text);
// nullopt for an empty text.
std::optional<std::string> stringOrNilIfEmpty(std::string_view text);
// Drops white space and line ends at both ends.
std::string stringByTrimmingWhitespaces(std::string_view text);
// Drops every UTF-16 unit in 0xD800-0xEFFF (so characters beyond the basic plane go whole).
std::string stringByRemovingEmojiCharacters(std::string_view text);
// Each line feed becomes a blank.
std::string stringByRemovingNewLineCharacters(std::string_view text);
// The whole text matches "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}".
bool validateEmail(std::string_view text);
// "a=1&b=2" with inner glue "=" and outer glue "&" gives {a: 1, b: 2}; pieces that do not
// split into exactly two parts are skipped; a later key replaces an earlier one.
std::map<std::string, std::string, std::less<>> explodeToDictionaryInnerGlue_outterGlue(std::string_view text,
                                                                                         std::string_view innerGlue,
                                                                                         std::string_view outerGlue);
// Removes every match of "<[^>]+>".
std::string stringByStrippingHTML(std::string_view text);

}  // namespace NSStringSPXAdditions
