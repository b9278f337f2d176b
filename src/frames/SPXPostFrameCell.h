// SPXPostFrameCell: the one cell class of the frame strip. The strip is a table turned a quarter
// to the left, so the cell turns its image container (and its label and button) back by a
// quarter. A frame row shows the photo (or a colour) under the frame's thumbnail overlay, which
// comes from the composer's memory cache or is composed asynchronously; a late thumbnail is shown
// only while the cell still shows that frame's name. Detail values apply to rows with an index
// (not -1): hue, saturation and brightness through the effect store, transparency as alpha.
// The select mark shows exactly while the cell is selected.
// Main thread. Tests: tests/frames/SPXFrameTableViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
class Button;
}  // namespace platform::ui

class SPXCamFrameV4;
class SPXFrameEffectManager;
class SPXImageFrameHelper;
class SPXFrameClickableButton;

// The kind of row a cell shows: 0 frame thumbnail, 1 category head or pack to download, 3 divider,
// 4 explain text (2 is not used).
enum SPXFrameCellType : std::int32_t {
    SPXFrameCellTypeFrame = 0,
    SPXFrameCellTypeShop = 1,
    SPXFrameCellTypeDivider = 3,
    SPXFrameCellTypeExplain = 4,
};

// Set when the camera's frame mode is made, cleared when the editor's tool hub is made; the
// explain label's colour follows it.
bool& SPXLiveFrameModeFlag();

class SPXPostFrameCell : public platform::ui::TableViewCell {
public:
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;
    using ImageViewPtr = std::shared_ptr<platform::ui::ImageView>;

    // initWithStyle:reuseIdentifier:size:frameEffectManager: (the subviews are built after the
    // cell is owned).
    static std::shared_ptr<SPXPostFrameCell> create(const std::string& reuseIdentifier, Size size,
                                                    const std::shared_ptr<SPXFrameEffectManager>& effects);
    SPXPostFrameCell(const std::string& reuseIdentifier, const std::shared_ptr<SPXFrameEffectManager>& effects);
    ~SPXPostFrameCell() override;
    std::string className() const override { return "SPXPostFrameCell"; }

    // The row width of a thumbnail size.
    static CGFloat calcHeight(Size size) { return size.width; }

    // Shows an item: index -1 applies no Detail values; offset -1 keeps the layout.
    void updateView_withIndex_imageSize_imageFrameHelper_offset(const std::shared_ptr<SPXCamFrameV4>& item, int index,
                                                                Size imageSize,
                                                                const std::shared_ptr<SPXImageFrameHelper>& helper,
                                                                CGFloat offset);
    void adjustFrameCell_offset(Size size, CGFloat offset);
    void setSelected_animated(bool selected, bool animated) override;

    std::int32_t frameCellType() const { return frameCellType_; }
    void setFrameCellType(std::int32_t type) { frameCellType_ = type; }
    const std::shared_ptr<SPXCamFrameV4>& frameData() const { return frameData_; }
    const std::optional<std::string>& frameName() const { return frameName_; }

    const ImageViewPtr& backgroundImageView() const { return backgroundImageView_; }
    const ImageViewPtr& targetImageView() const { return targetImageView_; }
    const ImageViewPtr& frameImageView() const { return frameImageView_; }
    const ImageViewPtr& selectMark() const { return selectMark_; }
    const ImageViewPtr& mNewmarkView() const { return mNewmarkView_; }
    // A head row's arrow, new mark and thick edge.
    const ImageViewPtr& shopArrowImageView() const { return shopArrowImageView_; }
    const ImageViewPtr& shopNewMarkImageView() const { return shopNewMarkImageView_; }
    const ImageViewPtr& shopThickImageView() const { return shopThickImageView_; }
    // A head row's category badge and the icon in it (hidden; the strip shows no badge).
    const ImageViewPtr& shopCategoryImageView() const { return shopCategoryImageView_; }
    const ImageViewPtr& shopCategoryIconImageView() const { return shopCategoryIconImageView_; }
    // Styles the badge's icon (the strip passes NO; the flag selects nothing else).
    void setShopCategoryImage(bool selected);
    const std::shared_ptr<platform::ui::Button>& shopButton() const { return shopButton_; }
    const std::shared_ptr<platform::ui::Label>& shopExplainLabel() const { return shopExplainLabel_; }
    const std::shared_ptr<SPXFrameClickableButton>& clickableButton() const { return clickableButton_; }
    const ImageViewPtr& frameDividerImageView() const { return frameDividerImageView_; }

private:
    void buildViews(Size size);
    void showThumbnail(const std::shared_ptr<platform::graphics::Image>& thumbnail, const std::string& name, int index);

    std::weak_ptr<SPXFrameEffectManager> frameEffectManager_;
    std::shared_ptr<SPXCamFrameV4> frameData_;
    std::optional<std::string> frameName_;
    std::int32_t frameCellType_ = SPXFrameCellTypeFrame;
    ImageViewPtr backgroundImageView_, targetImageView_, frameImageView_, selectMark_, mNewmarkView_;
    ImageViewPtr shopArrowImageView_, shopNewMarkImageView_, shopThickImageView_, shopCategoryImageView_, shopCategoryIconImageView_;
    ImageViewPtr frameDividerImageView_;
    std::shared_ptr<platform::ui::Button> shopButton_;
    std::shared_ptr<platform::ui::Label> shopExplainLabel_;
    std::shared_ptr<SPXFrameClickableButton> clickableButton_;
};
