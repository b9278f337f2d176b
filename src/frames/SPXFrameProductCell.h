// SPXFrameProductCell: a row of the frame list's shop tab: one frame pack with its name (bold 15,
// or bold 13 on up to two lines when it does not fit), its new mark, a strip of samples (a large
// portrait one, then small landscape ones, as many as the width allows), the arrow and the
// time-limit badge of a pack with a last download date. A tap is the table's; the row only shows
// its highlight while touched. Main thread only.
// Tests: tests/frames/SPXFrameShopTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

class SPXCamFrameSection;
class SPXCamFrameV4;
class TQURLImageButton;
namespace platform::ui {
class ImageView;
class Label;
class TableView;
}  // namespace platform::ui

class SPXFrameProductCell : public platform::ui::TableViewCell {
public:
    // Told the row of each pack whose new mark is shown.
    using NewMarkListener = std::function<void(std::int64_t row)>;
    static constexpr const char* kReuseIdentifier = "__kFrameProductCellID__";

    static std::shared_ptr<SPXFrameProductCell> create(const std::string& reuseIdentifier = kReuseIdentifier);
    explicit SPXFrameProductCell(const std::string& reuseIdentifier);
    std::string className() const override { return "SPXFrameProductCell"; }

    // A row dequeued from the table (or made) and filled with the pack.
    static std::shared_ptr<SPXFrameProductCell> cellAtIndexPath_inTableView_withEventDelegate_frameSection(
        const platform::ui::IndexPath& indexPath, platform::ui::TableView& table, const NewMarkListener& listener,
        const std::shared_ptr<SPXCamFrameSection>& section);
    static float heightForCell() { return 112; }
    // trunc((S - 110) / 65) + 1: 4 at 320 points, 5 at 375 and 414.
    static std::int32_t maxRepresentativeFramesForShop();
    static std::int32_t maxRepresentativeFramesForShopForWidth(float screenWidth);

    void updateCellWithFrameSection_row(const SPXCamFrameSection& section, std::int64_t row);
    void updateCellWithFrameList_row(const std::vector<std::shared_ptr<SPXCamFrameV4>>& frames, std::int64_t row);
    void updateNewMarkState_atSection_withEventDelegate(const SPXCamFrameSection& section, std::int64_t row,
                                                       const NewMarkListener& listener);
    void prepareForReuse() override;
    void setHighlighted_animated(bool highlighted, bool animated) override;

    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& newmark() const { return newmark_; }
    const std::shared_ptr<platform::ui::ImageView>& limitedMarkView() const { return limitedMarkView_; }
    const std::shared_ptr<platform::ui::View>& highlightView() const { return highlightView_; }
    const std::vector<std::shared_ptr<TQURLImageButton>>& thumbnailViewArray() const { return thumbnailViewArray_; }

private:
    void build();

    std::shared_ptr<platform::ui::View> grayLineView_;
    std::shared_ptr<platform::ui::View> highlightView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::ImageView> arrowView_;
    std::shared_ptr<platform::ui::ImageView> newmark_;
    std::shared_ptr<platform::ui::ImageView> limitedMarkView_;
    std::vector<std::shared_ptr<TQURLImageButton>> thumbnailViewArray_;
};
