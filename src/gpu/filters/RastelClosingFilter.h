// RastelClosingFilter: dilation, then erosion of the same radius.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelDilationFilter;
class RastelErosionFilter;

class RastelClosingFilter : public RastelFilterGroup {
public:
    // initWithRadius:
    explicit RastelClosingFilter(unsigned radius = 1);
    void init() override;


private:
    unsigned radius_;
    std::shared_ptr<RastelDilationFilter> firstFilter;
    std::shared_ptr<RastelErosionFilter> secondFilter;
};
