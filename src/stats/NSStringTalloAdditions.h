#pragma once

#include <string>
#include <string_view>

// The statistics library's escaping of a text for a query: every character that is not an
// ASCII letter or digit becomes "%" and two upper-case hexadecimal digits per UTF-8 byte
// ("-" %2D, "." %2E, "_" %5F, "~" %7E, " " %20, "%" %25, "é" %C3%A9). Any thread.
// Tests: tests/stats/TalloAdditionsTest.cpp
namespace NSStringTalloAdditions {
std::string stringByAddingPercentEscapes(std::string_view text);
}  // namespace NSStringTalloAdditions
