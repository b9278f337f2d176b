// SPXSectionMenuView: the small pop-up menu of a pack row (one to three rows with an icon each),
// shared by the stamp, brush, text and frame lists. Rows are 35-point buttons tagged 100 + row
// on a skinned background, each with its title at the left and its icon at the right, with a
// separator tagged 200 + row below every row but the last. The menu is as wide as its widest
// title needs (at least 87) and 37 x rows + 10 high; it opens downward with its point at the top,
// or upward with its point at the bottom when the superview has no room below.
// The owner keeps it hidden in its view and shows it at a row's rectangle; a row tap goes to the
// delegate with the row and the key of the last show. Main thread only.
// Tests: tests/decorations/SPXSectionMenuViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

class SPXSectionMenuView;

// Receives the chosen row (counted from 0) with the key of the menu's last show.
class SPXSectionMenuViewDelegate {
public:
    virtual ~SPXSectionMenuViewDelegate() = default;
    virtual void didSelectRow_atIndex_withKey(SPXSectionMenuView* menu, std::uint32_t index, std::uint32_t key) = 0;
};

// Made hidden at its own size (getMenuSize) at the portrait screen's right edge; the owner adds it
// to a view and shows it at a row's rectangle in that view's space.
class SPXSectionMenuView : public platform::ui::View {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    static constexpr std::int64_t kRowTagBase = 100;
    static constexpr std::int64_t kSeparatorTagBase = 200;

    // initWithTitle:icon: (titles already localised, one icon per title).
    static std::shared_ptr<SPXSectionMenuView> initWithTitle_icon(std::vector<std::string> titles,
                                                                  std::vector<ImagePtr> icons);

    // Use the factory: the rows are laid out in the init step that follows construction.
    SPXSectionMenuView(std::vector<std::string> titles, std::vector<ImagePtr> icons);
    ~SPXSectionMenuView() override;
    std::string className() const override { return "SPXSectionMenuView"; }

    platform::graphics::Size getMenuSize() const;
    // Opens under the rectangle (22 below its top) or, when that leaves the superview, above it;
    // the button becomes selected until the menu hides.
    void showSectionMenuView_key_button(const platform::graphics::Rect& rect, std::uint32_t key,
                                        const std::shared_ptr<platform::ui::Button>& button);
    void hideSectionMenuView();
    std::uint32_t key() const { return key_; }

    std::shared_ptr<SPXSectionMenuViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXSectionMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Target of every row (touch up inside).
    void tabBodyButton(platform::ui::Button& button);

    const std::vector<std::string>& titles() const { return titles_; }
    const std::vector<ImagePtr>& icons() const { return icons_; }
    const std::shared_ptr<platform::ui::Button>& sectionButton() const { return sectionButton_; }
    // Whether the last show opened downward.
    bool opensDownward() const { return opensDownward_; }

private:
    void initView();

    std::vector<std::string> titles_;
    std::vector<ImagePtr> icons_;
    std::shared_ptr<platform::ui::Button> sectionButton_;
    std::shared_ptr<platform::ui::ImageView> sharpMenuView_;
    std::shared_ptr<platform::ui::ImageView> flatMenuView_;
    std::shared_ptr<platform::ui::ImageView> reverseFlatMenuView_;
    std::shared_ptr<platform::ui::ImageView> reverseSharpMenuView_;
    std::uint32_t key_ = 0;
    bool opensDownward_ = true;
    std::weak_ptr<SPXSectionMenuViewDelegate> delegate_;
};
