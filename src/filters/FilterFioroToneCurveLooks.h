// The tone-curve looks: each names its curves, images and blend on the tone-curve base.
#pragma once

#include "filters/FilterFioroToneCurveFilter.h"

// The one-pass tone-curve looks, each a FilterFioroToneCurveFilter with its own shader, curves,
// images and pattern (see FilterFioroToneCurveLooks.cpp). Made for one chain's record.

// Antique (28).
class FilterFioroAntiqueFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroAntiqueFilter(FilterFioroRecord record);
};

// Blackcat (17).
class FilterFioroBlackcatFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroBlackcatFilter(FilterFioroRecord record);
};

// Cool (36).
class FilterFioroCoolFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroCoolFilter(FilterFioroRecord record);
};

// Emerald (29).
class FilterFioroEmeraldFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroEmeraldFilter(FilterFioroRecord record);
};

// Evergreen (19).
class FilterFioroEvergreenFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroEvergreenFilter(FilterFioroRecord record);
};

// Latte (30).
class FilterFioroLatteFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroLatteFilter(FilterFioroRecord record);
};

// Memory (34).
class FilterFioroMemoryFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroMemoryFilter(FilterFioroRecord record);
};

// Negative (51).
class FilterFioroNegativeFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroNegativeFilter(FilterFioroRecord record);
};

// Romance (33).
class FilterFioroRomanceFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroRomanceFilter(FilterFioroRecord record);
};

// Whitecat (16).
class FilterFioroWhitecatFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroWhitecatFilter(FilterFioroRecord record);
};

// Nostalgia (21).
class FilterFioroNostalgiaFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroNostalgiaFilter(FilterFioroRecord record);
};

// the tone stage of Beauty (4).
class FilterFioroBeautyS2Filter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroBeautyS2Filter(FilterFioroRecord record);
};

// the tone stage of Sakura (23).
class FilterFioroSakuraS2Filter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroSakuraS2Filter(FilterFioroRecord record);
};

// Calm (25).
class FilterFioroCalmFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroCalmFilter(FilterFioroRecord record);
};

// the tone stage of Healthy (5).
class FilterFioroHealthyS2Filter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroHealthyS2Filter(FilterFioroRecord record);
};

// Sunrise (8).
class FilterFioroSunriseFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroSunriseFilter(FilterFioroRecord record);
};

// Sunset (9).
class FilterFioroSunsetFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroSunsetFilter(FilterFioroRecord record);
};

// Sweets (7).
class FilterFioroSweetFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroSweetFilter(FilterFioroRecord record);
};

// Tender (32).
class FilterFioroTenderFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroTenderFilter(FilterFioroRecord record);
};

// Toy (31).
class FilterFioroToyFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroToyFilter(FilterFioroRecord record);
};

// Retro (26).
class FilterFioroVintageFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroVintageFilter(FilterFioroRecord record);
};

// Warm (35).
class FilterFioroWarmFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroWarmFilter(FilterFioroRecord record);
};

// BW2 (39).
class FilterFioroBWFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroBWFilter(FilterFioroRecord record);
};

// Party (43).
class FilterFioroPartyFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroPartyFilter(FilterFioroRecord record);
};

// Lovely (44).
class FilterFioroLovelyFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroLovelyFilter(FilterFioroRecord record);
};

// Flower (45).
class FilterFioroFlowerFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroFlowerFilter(FilterFioroRecord record);
};

// Beam (46).
class FilterFioroBeamFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroBeamFilter(FilterFioroRecord record);
};

// Snow (47).
class FilterFioroSnowFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroSnowFilter(FilterFioroRecord record);
};

// Grunge (48).
class FilterFioroGrungeFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroGrungeFilter(FilterFioroRecord record);
};

// Paper (49).
class FilterFioroPaperFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroPaperFilter(FilterFioroRecord record);
};
