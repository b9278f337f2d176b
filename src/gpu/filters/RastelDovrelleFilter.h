// RastelDovrelleFilter: a look of its own through the lookup image "lookup_dovrelle.png" of the main
// bundle. A lookup image that cannot be read is logged and the group then has no second input.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelPicture;

class RastelDovrelleFilter : public RastelFilterGroup {
public:
    RastelDovrelleFilter() = default;
    void init() override;

private:
    std::shared_ptr<RastelPicture> lookupImageSource;
};
