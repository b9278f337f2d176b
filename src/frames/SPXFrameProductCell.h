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
#include "ui/SPXShopProductCell.h"

class SPXCamFrameSection;
class SPXCamFrameV4;
namespace platform::ui {
class TableView;
}  // namespace platform::ui

class SPXFrameProductCell : public SPXShopProductCell {
public:
    static constexpr const char* kReuseIdentifier = "__kFrameProductCellID__";

    static std::shared_ptr<SPXFrameProductCell> create(const std::string& reuseIdentifier = kReuseIdentifier);
    explicit SPXFrameProductCell(const std::string& reuseIdentifier);
    std::string className() const override { return "SPXFrameProductCell"; }

    // A row dequeued from the table (or made) and filled with the pack.
    static std::shared_ptr<SPXFrameProductCell> cellAtIndexPath_inTableView_withEventDelegate_frameSection(
        const platform::ui::IndexPath& indexPath, platform::ui::TableView& table, const NewMarkListener& listener,
        const std::shared_ptr<SPXCamFrameSection>& section);
    // trunc((S - 110) / 65) + 1: 4 at 320 points, 5 at 375 and 414.
    static std::int32_t maxRepresentativeFramesForShop();
    static std::int32_t maxRepresentativeFramesForShopForWidth(float screenWidth);

    void updateCellWithFrameSection_row(const SPXCamFrameSection& section, std::int64_t row);
    void updateCellWithFrameList_row(const std::vector<std::shared_ptr<SPXCamFrameV4>>& frames, std::int64_t row);
    void updateNewMarkState_atSection_withEventDelegate(const SPXCamFrameSection& section, std::int64_t row,
                                                       const NewMarkListener& listener);
    void prepareForReuse() override;

private:
    void build();
};
