/*
 * Turns a filter id into a stage running behind the source. The ids 0-54 split without overlap
 * into lookup looks, three chain looks, the toon look and the class looks. The branches differ in
 * who does the linking: the lookup filter and the chain builder receive the source themselves,
 * while toon and class stages are attached here. The returned output is where the caller continues
 * the chain.
 */
#include "filters/FilterFioroFactory.h"

#include <algorithm>

#include "filters/FilterFioroChainBuilders.h"
#include "filters/FilterFioroLookupFilter.h"
#include "gpu/RastelFilter.h"
#include "gpu/RastelSmoothToonFilter.h"
#include "gpu/RastelToonFilter.h"

namespace {

// Indexed by filter id, so the order matters. The lookup looks also derive their file names from
// these strings: 53 "Mono" reads mono.dat.
const char* const kLookNames[55] = {
    "Original", "Clear",   "Fairy_Tale", "Baby",    "Beauty",  "Healthy",  "Delicious", "Sweets",   "Sunrise",
    "Sunset",   "Daylight", "Aqua",      "Natural", "Fluffy",  "Stars",    "Lazy",      "Whitecat", "Blackcat",
    "Ice",      "Evergreen", "Dry",      "Nostalgia", "Dreamy", "Sakura",  "Rose",      "Calm",     "Retro",
    "Vintage",  "Antique",  "Emerald",   "Latte",   "Toy",     "Tender",   "Romance",   "Memory",   "Warm",
    "Cool",     "Apple",    "Sepia",     "BW2",     "Grey",    "Red",      "Broken",    "Party",    "Lovely",
    "Flower",   "Beam",     "Snow",      "Grunge",  "Paper",   "Cartoon",  "Negative",  "Outline",  "Mono",
    "Manga"};

bool isLookupLook(int id) {
    switch (id) {
        case 0: case 2: case 3: case 10: case 11: case 12: case 13: case 15: case 18: case 20: case 27:
        case 37: case 38: case 40: case 41: case 42: case 53:
            return true;
        default:
            return false;
    }
}

}  // namespace

const char* FilterFioroLookName(int filterId) {
    if (filterId < 0 || filterId > 54) return nullptr;
    return kLookNames[filterId];
}

// For 37 the count has to agree with the lookup files: three patterns, ids 0-2, map to apple1 to
// apple3.
int FilterFioroGetFilterRandomCount(int filterId) {
    switch (filterId) {
        case 22: return 4;
        case 37: return 3;
        case 39: case 43: case 44: case 45: case 49: return 24;
        case 46: case 47: return 32;
        case 48: return 16;
        default: return 0;
    }
}

std::shared_ptr<RastelOutput> FilterFioroCreateBaseFilter(const std::shared_ptr<RastelOutput>& source, int filterId,
                                                          float width, float height, const FilterFioroRecord& record) {
    std::shared_ptr<RastelOutput> result;
    if (filterId < 0 || filterId > 54 || isLookupLook(filterId)) {
        // 119 (no look) and any other id outside the table go to the lookup look too: it finds no
        // image for them, says so on the standard output and leaves the source as the result.
        auto lookup = std::make_shared<FilterFioroLookupFilter>(record);
        result = lookup->applyFilterLookup_filterType(source, filterId) ? std::shared_ptr<RastelOutput>(lookup) : source;
    } else if (filterId == 14 || filterId == 22 || filterId == 24) {
        result = FilterFioroBuildChain(filterId, source, record);
    } else if (filterId == 50) {
        std::shared_ptr<RastelOutput> toon;
        // A missing record counts as the lowest device class and gets the plain toon.
        if (!record || record->performanceDeviceType == 0) {
            toon = RastelMake<RastelToonFilter>();
        } else {
            auto smooth = RastelMake<RastelSmoothToonFilter>();
            // 0.2 pixel up to a width of 216, growing in proportion above it: 1080 / 216 = 5 gives
            // a radius of 1.0.
            smooth->setBlurRadiusInPixels(0.2f * std::max(1.0f, record->frameBufferSize.width / 216.0f));
            toon = smooth;
        }
        source->addTarget(std::dynamic_pointer_cast<RastelInput>(toon));
        result = toon;
    } else if (auto look = FilterFioroMakeClassLook(filterId, width, height, record)) {
        source->addTarget(std::dynamic_pointer_cast<RastelInput>(look));
        result = look;
    }
    // Empty when the chain builder or the class look gave nullptr; the pass-through keeps the
    // result non-null and linked.
    if (!result) {
        auto passThrough = RastelMake<RastelFilter>();
        source->addTarget(passThrough);
        result = passThrough;
    }
    return result;
}
