// RastelRGBOpeningFilter: RGB erosion, then RGB dilation of the same radius.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelRGBErosionFilter;
class RastelRGBDilationFilter;

class RastelRGBOpeningFilter : public RastelFilterGroup {
public:
    // initWithRadius:
    explicit RastelRGBOpeningFilter(unsigned radius = 1);
    void init() override;


private:
    unsigned radius_;
    std::shared_ptr<RastelRGBErosionFilter> firstFilter;
    std::shared_ptr<RastelRGBDilationFilter> secondFilter;
};
