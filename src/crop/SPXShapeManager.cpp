/*
 * Loads named bezier paths from a JSON file into a map and hands them out by name or by position.
 * sharedInstance creates the one catalogue under a mutex and fills it before returning it:
 * parseShapeData locates the bundled file, parseShapeDataAtPath reads it, and addPath_fromDic
 * turns each element into a path command. The look-ups take no lock, so a catalogue must not be
 * parsed again while another thread reads it.
 */
#include "crop/SPXShapeManager.h"

#include <mutex>

#include "foundation/TQJSON.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

using platform::foundation::Value;
using platform::graphics::Path;
using platform::graphics::Point;

namespace {

// A function-local static is built on first call, so the lock is ready even when a static
// initialiser elsewhere asks for the catalogue.
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SPXShapeManager>& instanceSlot() {
    static std::shared_ptr<SPXShapeManager> instance;
    return instance;
}

Point pointOf(const Value& entry) { return Point(entry["xPos"].floatValue(), entry["yPos"].floatValue()); }

}  // namespace

std::shared_ptr<SPXShapeManager> SPXShapeManager::sharedInstance() {
    std::lock_guard lock(instanceMutex());
    auto& instance = instanceSlot();
    if (!instance) {
        instance = std::make_shared<SPXShapeManager>();
        // Parsing runs with the lock held, so a second thread waits and gets the filled catalogue.
        // After a failed read the empty instance stays in the slot and later calls do not try
        // again.
        instance->parseShapeData();
    }
    return instance;
}

void SPXShapeManager::resetForTesting() {
    std::lock_guard lock(instanceMutex());
    // Drops only the slot's reference; a caller that still holds the old catalogue keeps it alive.
    instanceSlot().reset();
}

void SPXShapeManager::parseShapeData() {
    parseShapeDataAtPath(platform::foundation::Bundle::mainBundle()->pathForResource("snaporacore.bundle/jsons/shapes",
                                                                                     "json"));
}

void SPXShapeManager::parseShapeDataAtPath(const std::optional<std::string>& path) {
    if (!path) {
        platform::foundation::log("SPXShapeManager: the shapes file is missing");
        return;
    }
    const auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(*path);
    if (!data) {
        platform::foundation::log("SPXShapeManager: the shapes file cannot be read: " + *path);
        return;
    }
    const auto root = TQJSONObjectFromData(std::span<const std::uint8_t>(*data));
    if (!root || !root->isDictionary()) return;
    const auto* list = (*root)["shapeList"].asArray();
    if (!list) return;
    for (const auto& entry : *list) {
        const auto* name = entry["name"].asString();
        if (!name) {
            platform::foundation::log("SPXShapeManager: a shape without a name is skipped");
            continue;
        }
        // An entry without a pathList array still gets an empty path, so its name is found and
        // counted.
        auto path = std::make_shared<Path>();
        if (const auto* elements = entry["pathList"].asArray())
            for (const auto& element : *elements) addPath_fromDic(*path, element);
        // A repeated name replaces the earlier path. The map is not cleared before a parse, so a
        // second file adds to the first.
        shapeDictionary_[*name] = std::move(path);
    }
}

bool SPXShapeManager::addPath_fromDic(Path& path, const Value& element) const {
    const auto type = element["pathType"].stringValue();
    const auto& points = element["pointList"];
    // Anything but an array counts as zero points, so a drawing command then appends nothing; Z
    // closes the path whatever the count.
    const std::size_t count = points.isArray() ? points.count() : 0;
    if (type == "M") {
        if (count == 1) path.moveTo(pointOf(points.at(0)));
    } else if (type == "L") {
        if (count == 1) path.lineTo(pointOf(points.at(0)));
    } else if (type == "QC") {
        // Points are passed on in file order, end point first: (10, 0), (5, 8) ends at (10, 0)
        // with (5, 8) as control point.
        if (count == 2) path.quadCurveTo(pointOf(points.at(0)), pointOf(points.at(1)));
    } else if (type == "CC") {
        if (count == 3) path.curveTo(pointOf(points.at(0)), pointOf(points.at(1)), pointOf(points.at(2)));
    } else if (type == "Z") {
        path.closePath();
    } else {
        return false;
    }
    return true;
}

SPXShapeManager::PathPtr SPXShapeManager::shape(std::optional<std::string_view> name) const {
    if (!name || name->empty()) return nullptr;
    // The map's transparent comparison lets a string_view be looked up without building a string.
    const auto found = shapeDictionary_.find(*name);
    return found == shapeDictionary_.end() ? nullptr : found->second;
}

std::optional<std::string> SPXShapeManager::getShapeName(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(shapeDictionary_.size())) return std::nullopt;
    auto it = shapeDictionary_.begin();
    // Positions follow name order, not file order: "b" then "a" in the file gives "a" at index 0.
    // Map iterators advance one step at a time, so the cost grows with index.
    std::advance(it, index);
    return it->first;
}
