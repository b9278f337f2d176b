// The filter factory: the looks by filter id, their names and random pattern counts.
#pragma once

#include <memory>

#include "filters/FilterFioroParam.h"
#include "gpu/RastelOutput.h"

// The looks by filter id: 0-54 name the looks of the catalogue, 119 the picture without a look.

// The look's name for ids 0-54 ("Original", "Clear", ... "Manga"); nullptr for any other id.
const char* FilterFioroLookName(int filterId);

// getFilterRandomCount: how many random patterns a look has (0 for most).
int FilterFioroGetFilterRandomCount(int filterId);

// FilterFioroCreateBaseFilter: makes the look of the id for the chain whose record is given,
// links it behind source and answers the stage whose output is the look's result; never
// nullptr. Id 119 (and any id outside 0-54), and a lookup look whose image cannot be read, answer
// source itself; a look that cannot be made answers a pass-through stage. The width and height
// (processing or picture size) serve the "Manga" look only.
std::shared_ptr<RastelOutput> FilterFioroCreateBaseFilter(const std::shared_ptr<RastelOutput>& source, int filterId,
                                                          float width, float height, const FilterFioroRecord& record);

// The class looks and builders: the stage or group of one id (not yet linked), or nullptr
// for an id that is not one of them. Lookup looks are made by the factory itself.
std::shared_ptr<RastelOutput> FilterFioroMakeClassLook(int filterId, float width, float height,
                                                      const FilterFioroRecord& record);
