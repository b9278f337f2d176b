/*
 * Maps the id of a class look to a newly made stage or group without linking it:
 * FilterFioroCreateBaseFilter attaches the result to its source and puts a pass-through in place
 * of nullptr. The record goes to every constructor, the size only to the Manga look.
 */
#include "filters/FilterFioroFactory.h"
#include "filters/FilterFioroKernelLooks.h"
#include "filters/FilterFioroMangaFilter.h"
#include "filters/FilterFioroSoftSkinLooks.h"
#include "filters/FilterFioroToneCurveLooks.h"

// Ids absent here are the lookup looks, the chains 14, 22 and 24 and the toon look 50, which the
// factory handles before it asks. An id moved between these groups has to change in both places.
std::shared_ptr<RastelOutput> FilterFioroMakeClassLook(int filterId, float width, float height,
                                                      const FilterFioroRecord& record) {
    switch (filterId) {
        case 1: return RastelMake<FilterFioroClearFilter>(record);
        case 4: return RastelMake<FilterFioroBeautyFilter>(record);
        case 5: return RastelMake<FilterFioroHealthyFilter>(record);
        case 6: return RastelMake<FilterFioroDeliciousFilter>(record);
        case 7: return RastelMake<FilterFioroSweetFilter>(record);
        case 8: return RastelMake<FilterFioroSunriseFilter>(record);
        case 9: return RastelMake<FilterFioroSunsetFilter>(record);
        case 16: return RastelMake<FilterFioroWhitecatFilter>(record);
        case 17: return RastelMake<FilterFioroBlackcatFilter>(record);
        case 19: return RastelMake<FilterFioroEvergreenFilter>(record);
        case 21: return RastelMake<FilterFioroNostalgiaFilter>(record);
        case 23: return RastelMake<FilterFioroSakuraFilter>(record);
        case 25: return RastelMake<FilterFioroCalmFilter>(record);
        // Class names do not always follow the name table: id 26 is "Retro" there, while "Vintage"
        // is id 27, a lookup look.
        case 26: return RastelMake<FilterFioroVintageFilter>(record);
        case 28: return RastelMake<FilterFioroAntiqueFilter>(record);
        case 29: return RastelMake<FilterFioroEmeraldFilter>(record);
        case 30: return RastelMake<FilterFioroLatteFilter>(record);
        case 31: return RastelMake<FilterFioroToyFilter>(record);
        case 32: return RastelMake<FilterFioroTenderFilter>(record);
        case 33: return RastelMake<FilterFioroRomanceFilter>(record);
        case 34: return RastelMake<FilterFioroMemoryFilter>(record);
        case 35: return RastelMake<FilterFioroWarmFilter>(record);
        case 36: return RastelMake<FilterFioroCoolFilter>(record);
        // This id and 43 to 49 also have random patterns, counted in
        // FilterFioroGetFilterRandomCount, so renumbering touches that table too.
        case 39: return RastelMake<FilterFioroBWFilter>(record);
        case 43: return RastelMake<FilterFioroPartyFilter>(record);
        case 44: return RastelMake<FilterFioroLovelyFilter>(record);
        case 45: return RastelMake<FilterFioroFlowerFilter>(record);
        case 46: return RastelMake<FilterFioroBeamFilter>(record);
        case 47: return RastelMake<FilterFioroSnowFilter>(record);
        case 48: return RastelMake<FilterFioroGrungeFilter>(record);
        case 49: return RastelMake<FilterFioroPaperFilter>(record);
        case 51: return RastelMake<FilterFioroNegativeFilter>(record);
        case 52: return RastelMake<FilterFioroOutlineFilter>(record);
        // The size scales the spacing of the shader taps: longer side / 2560, at least 0.1.
        case 54: return RastelMake<FilterFioroMangaFilter>(record, platform::graphics::Size{width, height});
        default: return nullptr;
    }
}
