// SPXSectionMenuViewContract: the pop-up menu of a pack row (Detail, Website, Delete Section) as
// the stamp list makes, shows and hides it, and its slot. The stamp list keeps six menus, one per
// combination of rows, tagged 1 to 6; their owner decides which rows a kind has.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/SPXContractSlot.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}

class SPXSectionMenuViewContract;

// The menu's choice: the row index of the tapped row.
class SPXSectionMenuViewDelegate {
public:
    virtual ~SPXSectionMenuViewDelegate() = default;
    virtual void sectionMenuView_didSelectMenuAtIndex(SPXSectionMenuViewContract& menu, std::int32_t index) {
        (void)menu, (void)index;
    }
};

class SPXSectionMenuViewContract : public platform::ui::View {
public:
    std::string className() const override { return "SPXSectionMenuView"; }
    // Shows the menu at the frame (in the list's owner view) for the table section, its menu
    // button selected while it shows; tapping the same button again hides it.
    virtual void handleSectionMenuView_frame_section_button(const platform::ui::Rect& frame, std::int64_t section,
                                                            const std::shared_ptr<platform::ui::Button>& button) = 0;
    virtual void hideSectionMenuView() = 0;
    virtual bool isShowing() const = 0;

    // A menu of the kind (1 Detail, 2 Website, 3 Delete, 4 Detail+Website, 5 Detail+Delete,
    // 6 Detail+Website+Delete) with its delegate, hidden.
    using Maker = std::function<std::shared_ptr<SPXSectionMenuViewContract>(
        std::int32_t kind, std::weak_ptr<SPXSectionMenuViewDelegate> delegate)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
