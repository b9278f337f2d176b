// RastelRGBClosingFilter: RGB dilation, then RGB erosion of the same radius.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelRGBDilationFilter;
class RastelRGBErosionFilter;

class RastelRGBClosingFilter : public RastelFilterGroup {
public:
    // initWithRadius:
    explicit RastelRGBClosingFilter(unsigned radius = 1);
    void init() override;


private:
    unsigned radius_;
    std::shared_ptr<RastelRGBDilationFilter> firstFilter;
    std::shared_ptr<RastelRGBErosionFilter> secondFilter;
};
