// SPXShapeCropCell: one shape of the shape crop's list: the shape's icon (normal, or the
// selected tint while selected) and the selection marker, standing upright in the turned list.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "crop/SPXBorderCell.h"
#include "platform/graphics/Image.h"

class SPXShapeCropCell : public SPXBorderCell {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    static constexpr const char* kReuseIdentifier = "__kShapeCropCellID__";

    SPXShapeCropCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXShapeCropCell"; }

    void setSelected_animated(bool selected, bool animated) override;
    void setIcons(ImagePtr normalIcon, ImagePtr selectedIcon);

    const std::shared_ptr<platform::ui::ImageView>& containerView() const { return effectImageView_; }
    const ImagePtr& normalIcon() const { return normalIcon_; }
    const ImagePtr& selectedIcon() const { return selectedIcon_; }

private:
    ImagePtr normalIcon_;
    ImagePtr selectedIcon_;
};
