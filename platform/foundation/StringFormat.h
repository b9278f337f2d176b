#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {

// Formatted text as the phone's string class makes it from a format and arguments.
//
// The arguments are Values, so the formatting never reads past them: a format taken from a
// resource with more conversions than arguments prints "(null)" for a missing %@ or %s and 0 for
// a missing number, and never crashes. Conversions understood, with flags (- + space # 0),
// width, precision (either may be *), positions ("%2$@") and length modifiers (hh h l ll q j z t L):
//   %@      the argument's text: a string as is, a number's text, null as "(null)", a date as
//           dateDescription() gives it, data as "<0a0b0c0d 0e>", other values their description
//   %d %i   signed integers;  %u %x %X %o  unsigned (a negative value without a long modifier
//           is taken as a 32-bit unsigned, as the phone's int would be)
//   %f %F %e %E %g %G %a %A  reals
//   %c %C   a character (from its code);  %s %S  a text;  %p  a pointer-like hexadecimal number
//   %%      a percent sign
// A conversion the phone does not know is copied to the output as written.
// Tests: tests/platform/foundation/StringFormatTest.cpp
//
// The list form has its own name so that a single array argument ("%@" of an Array) is never
// mistaken for the argument list.
std::string stringWithFormatArguments(std::string_view format, const std::vector<Value>& arguments);

template <class... Args>
std::string stringWithFormat(std::string_view format, const Args&... arguments) {
    return stringWithFormatArguments(format, std::vector<Value>{Value(arguments)...});
}

// The text of a value as %@ prints it.
std::string objectDescription(const Value& value);

// The text of a date as %@ prints it: "2001-01-01 00:00:00 +0000" (UTC) unless the app has
// installed its own description (the phone lets a category replace every date's description);
// nullptr restores the default.
std::string dateDescription(Date date);
using DateDescriber = std::function<std::string(Date)>;
void setDateDescriber(DateDescriber describer);

}  // namespace platform::foundation
