// SPXBrushClass: the seventeen brush classes made and recognised by name, as draw types 0-16 name
// them ("SPXDefaultBrush" .. "SPXEraserBrush"). Brush layers copy strokes through it and the
// brush manager turns a draw type into a class with it. Any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class SPXSplinePath;

class SPXBrushClass {
public:
    // The class name of a draw type; nullopt outside 0-16.
    static std::optional<std::string> nameForDrawType(int drawType);
    // A new stroke of the named class; nullptr for a name that is no brush class.
    static std::shared_ptr<SPXSplinePath> make(std::string_view name);
};
