// SPXSectionMenuView: the small pop-up menu of a pack row (one to three rows with an icon each),
// shared by the stamp, brush, text and frame lists; its delegate and its slot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SPXContractSlot.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}  // namespace platform::ui

class SPXSectionMenuViewContract;

// Receives the chosen row (counted from 0) with the key of the menu's last show.
class SPXSectionMenuViewDelegate {
public:
    virtual ~SPXSectionMenuViewDelegate() = default;
    virtual void didSelectRow_atIndex_withKey(SPXSectionMenuViewContract* menu, std::uint32_t index,
                                              std::uint32_t key) = 0;
};

// Made hidden-able at its own size (getMenuSize) at the portrait screen's right edge; the owner
// adds it to a view and shows it at a row's rectangle in that view's space.
class SPXSectionMenuViewContract : public platform::ui::View {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    explicit SPXSectionMenuViewContract(const platform::graphics::Rect& frame) : platform::ui::View(frame) {}
    std::string className() const override { return "SPXSectionMenuView"; }

    virtual platform::graphics::Size getMenuSize() const = 0;
    // Opens under the rectangle (22 below its top) or, when that leaves the superview, above it;
    // the button becomes selected until the menu hides.
    virtual void showSectionMenuView_key_button(const platform::graphics::Rect& rect, std::uint32_t key,
                                                const std::shared_ptr<platform::ui::Button>& button) = 0;
    virtual void hideSectionMenuView() = 0;
    virtual std::uint32_t key() const = 0;

    std::shared_ptr<SPXSectionMenuViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXSectionMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // initWithTitle:icon: (titles already localised, one icon per title).
    using Maker = std::function<std::shared_ptr<SPXSectionMenuViewContract>(const std::vector<std::string>& titles,
                                                                            const std::vector<ImagePtr>& icons)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXSectionMenuViewDelegate> delegate_;
};

// A menu from the slot, or nullptr with the "SPXSectionMenuView is not available yet" line.
inline std::shared_ptr<SPXSectionMenuViewContract> SPXMakeSectionMenuView(
    const std::vector<std::string>& titles, const std::vector<SPXSectionMenuViewContract::ImagePtr>& icons) {
    auto& maker = SPXSectionMenuViewContract::maker();
    auto made = maker ? maker(titles, icons) : nullptr;
    if (!made) SPXLogNotAvailable("SPXSectionMenuView");
    return made;
}
