// The tone-curve looks: each names its curves, images and blend on the tone-curve base.
#pragma once

#include "filters/FilterFioroToneCurveFilter.h"

// The one-pass tone-curve looks, each a FilterFioroToneCurveFilter with its own shader, curves,
// images and pattern, all read from one table (FilterFioroToneCurveLooks.cpp) whose curves come
// from the generated curve table by name. Made for one chain's record.

// The looks of the table, in its order.
enum class FilterFioroToneCurveLookKind {
    Antique, Blackcat, Cool, Emerald, Evergreen, Latte, Memory, Negative,
    Romance, Whitecat, Nostalgia, BeautyS2, SakuraS2, Calm, HealthyS2, Sunrise,
    Sunset, Sweet, Tender, Toy, Vintage, Warm, BW, Party,
    Lovely, Flower, Beam, Snow, Grunge, Paper
};

// The shader, curves, images and pattern of one look of the table.
FilterFioroToneCurveFilter::Look FilterFioroToneCurveLookOf(FilterFioroToneCurveLookKind kind);

// A look of the table as a type of its own, so the factory, the soft-skin groups and tests make
// each one by name with RastelMake<FilterFioro...Filter>(record).
template <FilterFioroToneCurveLookKind Kind>
class FilterFioroToneCurveLook : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroToneCurveLook(FilterFioroRecord record)
        : FilterFioroToneCurveFilter(std::move(record), FilterFioroToneCurveLookOf(Kind)) {}
};

// Antique (28).
using FilterFioroAntiqueFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Antique>;
// Blackcat (17).
using FilterFioroBlackcatFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Blackcat>;
// Cool (36).
using FilterFioroCoolFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Cool>;
// Emerald (29).
using FilterFioroEmeraldFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Emerald>;
// Evergreen (19).
using FilterFioroEvergreenFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Evergreen>;
// Latte (30).
using FilterFioroLatteFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Latte>;
// Memory (34).
using FilterFioroMemoryFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Memory>;
// Negative (51).
using FilterFioroNegativeFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Negative>;
// Romance (33).
using FilterFioroRomanceFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Romance>;
// Whitecat (16).
using FilterFioroWhitecatFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Whitecat>;
// Nostalgia (21).
using FilterFioroNostalgiaFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Nostalgia>;
// The tone stage of Beauty (4).
using FilterFioroBeautyS2Filter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::BeautyS2>;
// The tone stage of Sakura (23).
using FilterFioroSakuraS2Filter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::SakuraS2>;
// Calm (25).
using FilterFioroCalmFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Calm>;
// The tone stage of Healthy (5).
using FilterFioroHealthyS2Filter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::HealthyS2>;
// Sunrise (8).
using FilterFioroSunriseFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Sunrise>;
// Sunset (9).
using FilterFioroSunsetFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Sunset>;
// Sweets (7).
using FilterFioroSweetFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Sweet>;
// Tender (32).
using FilterFioroTenderFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Tender>;
// Toy (31).
using FilterFioroToyFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Toy>;
// Retro (26).
using FilterFioroVintageFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Vintage>;
// Warm (35).
using FilterFioroWarmFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Warm>;
// BW2 (39).
using FilterFioroBWFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::BW>;
// Party (43).
using FilterFioroPartyFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Party>;
// Lovely (44).
using FilterFioroLovelyFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Lovely>;
// Flower (45).
using FilterFioroFlowerFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Flower>;
// Beam (46).
using FilterFioroBeamFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Beam>;
// Snow (47).
using FilterFioroSnowFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Snow>;
// Grunge (48).
using FilterFioroGrungeFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Grunge>;
// Paper (49).
using FilterFioroPaperFilter = FilterFioroToneCurveLook<FilterFioroToneCurveLookKind::Paper>;
