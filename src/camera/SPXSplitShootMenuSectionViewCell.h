// SPXSplitShootMenuSectionViewCell: one button of the split-shoot layout menu: the picture of a
// layout for the current picture ratio ("take_insection_<11|34|full>_<NN>") and a selection mark
// above it, shown while the cell is selected. The cell's tag is its layout index.
// Main thread only. Tests: tests/camera/SPXSplitShootControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace platform::ui {
class ImageView;
}

class SPXSplitShootMenuSectionViewCell : public platform::ui::CollectionViewCell {
public:
    static std::shared_ptr<SPXSplitShootMenuSectionViewCell> create(const platform::graphics::Rect& frame);
    explicit SPXSplitShootMenuSectionViewCell(const platform::graphics::Rect& frame);

    void setSelected(bool selected) override;
    void prepareForReuse() override;
    void setBounds(const platform::graphics::Rect& bounds) override;
    void updateSubviewLayout();
    void setRatioMode_splitShootIndex(std::uint32_t ratio, std::int32_t layout);
    // "11", "34" or "full" for ratios 0, 1, 2; none otherwise.
    static std::optional<std::string> getSplitShootImagePostfixWithRatioMode(std::uint32_t ratio);

    const std::shared_ptr<platform::ui::ImageView>& sectionImageView() const { return sectionImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& selectArrowImageView() const { return selectArrowImageView_; }

private:
    void initView();

    std::shared_ptr<platform::ui::ImageView> sectionImageView_;
    std::shared_ptr<platform::ui::ImageView> selectArrowImageView_;
};
