// RastelOpeningFilter: erosion, then dilation of the same radius.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelErosionFilter;
class RastelDilationFilter;

class RastelOpeningFilter : public RastelFilterGroup {
public:
    // initWithRadius:
    explicit RastelOpeningFilter(unsigned radius = 1);
    void init() override;


private:
    unsigned radius_;
    std::shared_ptr<RastelErosionFilter> firstFilter;
    std::shared_ptr<RastelDilationFilter> secondFilter;
};
