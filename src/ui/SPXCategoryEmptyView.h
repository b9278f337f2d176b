#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// Which list is empty; chooses the placeholder's picture and message. Any other value shows what
// the stamps' placeholder shows.
enum SPXCategoryEmptyType : std::int64_t {
    SPXCategoryEmptyTypeStamp = 0,      // "list_empty_m.png", "No available stamps"
    SPXCategoryEmptyTypeStampShop = 1,  // "list_shop_empty_tobo.png", "category_empty_stamp_shop"
    SPXCategoryEmptyTypeFrame = 3,      // "list_empty_m.png", "No available frames"
    SPXCategoryEmptyTypeFrameShop = 4,  // "list_shop_empty_tobo.png", "category_empty_frame_shop"
    SPXCategoryEmptyTypeFont = 6,       // "list_empty_m.png", "No available fonts"
};

// SPXCategoryEmptyView: the placeholder a list shows when it has nothing to show: a picture from
// "classic.bundle" above a centred grey message, the block of picture, a 10-point gap and the
// message placed with 55/95 of the free height above it (a little below the middle).
//
// Made with create() (or std::make_shared and then init()): init adds the picture view and the
// message label and skins the background (setCommonTableViewBackground); no type is applied, so
// it shows neither picture nor message until updateViewForCategoryEmptyType is called. Screens
// call that again whenever their list turns empty (after a language or size change too).
// The layout uses the view's height at the time of the call. Main thread only.
// Tests: tests/ui/widgets/SPXCategoryEmptyViewTest.cpp
class SPXCategoryEmptyView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;

    // The gap between picture and message, and the share of the free height above the block.
    static constexpr platform::graphics::CGFloat kPictureTextGap = 10;
    static constexpr double kTopShare = 55.0 / 95.0;
    static constexpr platform::graphics::CGFloat kMessageFontSize = 16;

    explicit SPXCategoryEmptyView(const Rect& frame = Rect());
    ~SPXCategoryEmptyView() override;
    std::string className() const override { return "SPXCategoryEmptyView"; }

    // initWithFrame: the platform's initialisation and the fixed parts, no type.
    static std::shared_ptr<SPXCategoryEmptyView> create(const Rect& frame = Rect());
    // initWithFrame:withCategoryEmptyType: the same, then the type applied.
    static std::shared_ptr<SPXCategoryEmptyView> create_withCategoryEmptyType(const Rect& frame,
                                                                              SPXCategoryEmptyType type);
    // The fixed parts (initializeView). Once; later calls do nothing.
    void init();

    // Shows the type's picture and message and lays them out in the current bounds.
    void updateViewForCategoryEmptyType(SPXCategoryEmptyType type);

    const std::shared_ptr<platform::ui::ImageView>& characterImageView() const { return characterImageView_; }
    const std::shared_ptr<platform::ui::Label>& messageLabel() const { return messageLabel_; }

    // The picture (classic image name) and the localisation key of the message for a type.
    static std::string imageNameForType(SPXCategoryEmptyType type);
    static std::string messageKeyForType(SPXCategoryEmptyType type);

private:
    void initializeView();

    std::shared_ptr<platform::ui::ImageView> characterImageView_;
    std::shared_ptr<platform::ui::Label> messageLabel_;
    bool initialized_ = false;
};
