// The looks that are short chains of existing stages, built by filter id.
#pragma once

#include <memory>

#include "filters/FilterFioroParam.h"
#include "gpu/RastelOutput.h"

// The looks that are short chains of existing stages: 14 "Stars", 22 "Dreamy", 24 "Rose". Each
// links its stages behind source, starting with a smoothing pass above the low device class,
// and answers its last stage; nullptr for another id.
std::shared_ptr<RastelOutput> FilterFioroBuildChain(int filterId, const std::shared_ptr<RastelOutput>& source,
                                                   const FilterFioroRecord& record);
