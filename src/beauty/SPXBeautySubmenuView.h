// SPXBeautySubmenuView: the plain view type of the beauty panels' sub-menus; it adds nothing to
// the platform view.
#pragma once

#include <string>

#include "platform/ui/View.h"

class SPXBeautySubmenuView : public platform::ui::View {
public:
    using platform::ui::View::View;
    std::string className() const override { return "SPXBeautySubmenuView"; }
};
