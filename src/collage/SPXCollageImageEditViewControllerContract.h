// SPXCollageImageEditViewController: the collage edit screen, a kind of editor screen that
// reports to the router as an editor does.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/SPXImageEditViewControllerContract.h"

class SPXCollageImageEditViewControllerContract : public SPXImageEditViewControllerContract {
public:
    std::string className() const override { return "SPXCollageImageEditViewController"; }

    using Maker = std::function<std::shared_ptr<SPXCollageImageEditViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
