// SPXShapeManager: the catalogue of crop shapes, one bezier path per shape name, read once from
// the core bundle's shapes file ("snaporacore.bundle/jsons/shapes.json").
//
// The file's element format is shared with the brush picker's sample strokes, which append
// elements through addPath_fromDic:
//   {"shapeList": [{"name": ..., "pathList": [{"pathType": "M"|"L"|"QC"|"CC"|"Z",
//                                              "pointList": [{"xPos": x, "yPos": y}, ...]}]}]}
// The curve commands list their end point first, then the control point(s). Crop shapes live in
// a 320 x 320 square, y down; nothing here scales or checks coordinates.
//
// Bad input never throws: a missing, unreadable or non-JSON file leaves the catalogue empty;
// elements with an unknown command or the wrong number of points are skipped (the rest of the
// shape is kept); an entry without a name is skipped with a log line.
// The stored paths are shared: callers copy them before changing them.
// Main thread (the single instance is created once even if two threads ask together).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/graphics/Path.h"

class SPXShapeManager {
public:
    using PathPtr = std::shared_ptr<const platform::graphics::Path>;

    // The one catalogue, filled from the main bundle's shapes file on first use.
    static std::shared_ptr<SPXShapeManager> sharedInstance();
    // Tests: the next sharedInstance() reads the file again.
    static void resetForTesting();

    // An empty catalogue; sharedInstance() and tests then call parseShapeData.
    SPXShapeManager() = default;

    // Fills the catalogue from the main bundle's shapes file.
    void parseShapeData();
    // Fills the catalogue from the file at path (nullopt or unreadable: nothing is added).
    void parseShapeDataAtPath(const std::optional<std::string>& path);

    // Appends one path element to path. YES for the five known commands (also when the point
    // count is wrong and nothing was appended), NO for any other command.
    bool addPath_fromDic(platform::graphics::Path& path, const platform::foundation::Value& element) const;

    // The path kept under name; nullptr for nil, "" or an unknown name.
    PathPtr shape(std::optional<std::string_view> name) const;
    std::int32_t getShapeCount() const { return static_cast<std::int32_t>(shapeDictionary_.size()); }
    // The name at index of the key list (in name order); nullopt outside 0 ..< count.
    std::optional<std::string> getShapeName(std::int64_t index) const;

    const std::map<std::string, PathPtr, std::less<>>& shapeDictionary() const { return shapeDictionary_; }

private:
    std::map<std::string, PathPtr, std::less<>> shapeDictionary_;
};
