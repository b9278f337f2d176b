// RastelFilterCatalogue: the filters that configurations may name: each class by its name, with
// a maker and the operations (selectors) a configuration may call on it, with their argument kinds.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

class RastelOutput;

// What an operation takes: nothing, a float ("float(x)"), a point ("CGPoint(x, y)"), a string
// ("NSString(text)") or an array of those.
enum class RastelCatalogueArgumentKind { None, Float, Point, String, Array };

struct RastelCatalogueArgument {
    RastelCatalogueArgumentKind kind = RastelCatalogueArgumentKind::None;
    float number = 0;
    platform::graphics::Point point;
    std::string text;
    std::vector<RastelCatalogueArgument> elements;
};

struct RastelCatalogueOperation {
    RastelCatalogueArgumentKind kind = RastelCatalogueArgumentKind::None;
    std::function<void(RastelOutput&, const RastelCatalogueArgument&)> call;
};

struct RastelCatalogueEntry {
    std::function<std::shared_ptr<RastelOutput>()> make;
    std::map<std::string, RastelCatalogueOperation> operations;
};

class RastelFilterCatalogue {
public:
    // The entry for a class name; nullptr for a class the catalogue does not hold.
    static const RastelCatalogueEntry* entryNamed(const std::string& className);
    static std::vector<std::string> classNames();
    // Adds (or replaces) a class, for filters made outside the pipeline's own families.
    static void registerFilter(const std::string& className, RastelCatalogueEntry entry);

private:
    // The pipeline's own families (RastelFilterCatalogueRegistrations.cpp).
    static void registerBuiltInFilters(std::map<std::string, RastelCatalogueEntry>& entries);
};
