// SPXCollageImageEditViewController as the router and the stamp menu know it: the collage edit
// screen is an editor screen (SPXImageEditViewController) that also carries this mark,
// so callers tell it from the photo editor with a dynamic cast. The router makes it through the
// slot, which collage/SPXCollageImageEditViewController fills.
#pragma once

#include <functional>
#include <memory>

#include "editor/SPXImageEditViewController.h"

class SPXCollageImageEditViewControllerContract {
public:
    virtual ~SPXCollageImageEditViewControllerContract() = default;

    using Maker = std::function<std::shared_ptr<SPXImageEditViewController>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
