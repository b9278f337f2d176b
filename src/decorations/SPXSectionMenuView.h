// SPXSectionMenuView: the pop-up menu of a pack row. Rows are 35-point buttons tagged 100 + row
// on a skinned background, each with its title at the left and its icon at the right, with a
// separator tagged 200 + row below every row but the last. The menu is as wide as its widest
// title needs (at least 87) and 37 x rows + 10 high; it opens downward with its point at the top,
// or upward with its point at the bottom when the superview has no room below.
// The owner keeps it hidden in its view and shows it at a row's rectangle; a row tap goes to the
// delegate with the row and the key of the last show. Main thread only.
// Tests: tests/decorations/SPXSectionMenuViewTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "decorations/SPXSectionMenuViewContract.h"

namespace platform::ui {
class ImageView;
}  // namespace platform::ui

class SPXSectionMenuView : public SPXSectionMenuViewContract {
public:
    static constexpr std::int64_t kRowTagBase = 100;
    static constexpr std::int64_t kSeparatorTagBase = 200;

    // initWithTitle:icon:
    static std::shared_ptr<SPXSectionMenuView> initWithTitle_icon(std::vector<std::string> titles,
                                                                  std::vector<ImagePtr> icons);
    // Fills the contract's slot.
    static void registerMaker();

    // Use the factory: the rows are laid out in the init step that follows construction.
    SPXSectionMenuView(std::vector<std::string> titles, std::vector<ImagePtr> icons);
    ~SPXSectionMenuView() override;

    platform::graphics::Size getMenuSize() const override;
    void showSectionMenuView_key_button(const platform::graphics::Rect& rect, std::uint32_t key,
                                        const std::shared_ptr<platform::ui::Button>& button) override;
    void hideSectionMenuView() override;
    std::uint32_t key() const override { return key_; }
    // Target of every row (touch up inside).
    void tabBodyButton(platform::ui::Button& button);

    const std::vector<std::string>& titles() const { return titles_; }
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
};
