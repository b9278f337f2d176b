#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/StringDrawing.h"

// NSStringSPXAdditions (drawing): measuring and drawing a text with one font, the same way on
// every system version; the shared widgets and the navigation items lay out with these sizes.
// Every measurement uses the font as its only attribute (a null font means the 12-point system
// font). Sizes come from the installed fonts, so compare them with each other rather than with
// fixed numbers.
// Any thread for measuring; drawing goes to this thread's current context.
// Tests: tests/foundation/NSStringSPXAdditionsDrawingTest.cpp
namespace NSStringSPXAdditions {

using platform::graphics::CGFloat;
using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using platform::graphics::Point;
using platform::graphics::Size;

// The text on one line (line breaks in the text still start new lines).
Size compatibleSizeWithFont(std::string_view text, const std::shared_ptr<const Font>& font);
// The bounding size of the text wrapped within size (line-fragment origin, last visible line
// truncated), fractions kept.
Size compatibleSizeWithFont_constrainedToSize(std::string_view text, const std::shared_ptr<const Font>& font,
                                              Size size);
// The same; the line-break mode is ignored.
Size compatibleSizeWithFont_constrainedToSize_lineBreakMode(std::string_view text,
                                                            const std::shared_ptr<const Font>& font, Size size,
                                                            LineBreakMode lineBreakMode);
// The text within width and the height of one line: never more than one line high.
Size compatibleSizeWithFont_forWidth_lineBreakMode(std::string_view text, const std::shared_ptr<const Font>& font,
                                                   CGFloat width, LineBreakMode lineBreakMode);
// Draws the text at point (top of the first line) in the colour, black when none; answers the
// zero size.
Size compatibleDrawAtPoint_withFont_color(std::string_view text, Point point, const std::shared_ptr<const Font>& font,
                                          const std::optional<platform::graphics::Color>& color);
// The text itself when it fits width on one line; otherwise its longest prefix (whole
// characters) that fits together with the "..." added after it; nullopt when not even one
// character and the dots fit.
std::optional<std::string> truncatedStringToFitWidth_withFont(std::string_view text, CGFloat width,
                                                              const std::shared_ptr<const Font>& font);

}  // namespace NSStringSPXAdditions
