// SPXExpiredItemCell: the row that stands in a list for an item set (stamp set, font or frame set)
// whose use period ended: its message and the button that deletes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

class SPXUserInfoButton;
namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// Types: 0 stamp set (row 86 high), 1 font (65, with a dark and a white line at its foot), any
// other a frame set (111). The owner sets the row height; the button carries the row's index path
// and runs the confirm action with it. Main thread. Tests: tests/store/SPXShopPiecesTest.cpp
class SPXExpiredItemCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "__kExpiredItemCell__";
    // The confirm button's action, with the row's index path.
    using ConfirmAction = std::function<void(const platform::ui::IndexPath& indexPath)>;

    // initWithType:target:action:
    static std::shared_ptr<SPXExpiredItemCell> initWithType(std::int32_t type, ConfirmAction confirm,
                                                            const std::string& reuseIdentifier = kReuseIdentifier);
    static float rowHeightForType(std::int32_t type);

    SPXExpiredItemCell(const std::string& reuseIdentifier, std::int32_t type);
    std::string className() const override { return "SPXExpiredItemCell"; }

    std::int32_t type() const { return type_; }
    // Hands the index path to the delete button too.
    void setIndexPath(const platform::ui::IndexPath& indexPath);
    const platform::ui::IndexPath& indexPath() const { return indexPath_; }
    const std::shared_ptr<platform::ui::Label>& messageLabel() const { return mMessageLabel_; }
    const std::shared_ptr<SPXUserInfoButton>& confirmButton() const { return mConfirmButton_; }
    const std::shared_ptr<platform::ui::ImageView>& darkLineView() const { return mDarkLineView_; }
    const std::shared_ptr<platform::ui::ImageView>& whiteLineView() const { return mWhiteLineView_; }

private:
    void build(ConfirmAction confirm);

    std::int32_t type_ = 0;
    platform::ui::IndexPath indexPath_;
    std::shared_ptr<platform::ui::Label> mMessageLabel_;
    std::shared_ptr<SPXUserInfoButton> mConfirmButton_;
    std::shared_ptr<platform::ui::ImageView> mDarkLineView_, mWhiteLineView_;
};
