// SPXFontDownloadViewController: the font detail page for the current application language.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/SPXBaseViewController.h"

class SPXFontDownloadViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXFontDownloadViewController"; }

    // initWithFontId:
    using Maker = std::function<std::shared_ptr<SPXFontDownloadViewControllerContract>(std::int64_t fontId)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
