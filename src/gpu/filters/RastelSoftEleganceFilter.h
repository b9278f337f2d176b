// RastelSoftEleganceFilter: a soft look: lookup "lookup_soft_elegance_1.png", a Gaussian blur
// (radius 10) mixed in at 0.14, then lookup "lookup_soft_elegance_2.png". A lookup image that cannot
// be read is logged and its lookup then has no second input.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelPicture;

class RastelSoftEleganceFilter : public RastelFilterGroup {
public:
    RastelSoftEleganceFilter() = default;
    void init() override;

private:
    std::shared_ptr<RastelPicture> lookupImageSource1;
    std::shared_ptr<RastelPicture> lookupImageSource2;
};
