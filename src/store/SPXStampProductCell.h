// SPXStampProductCell: the store row of one stamp set: its name, a limited-time badge, a new mark
// while the set is new to the user, one large and several small representative stamps, a
// disclosure arrow and a bottom line. Rows are 112 points high.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "ui/SPXShopProductCell.h"

class SPXCamStampSection;
class SPXCamStampV2;
namespace platform::ui {
class TableView;
}  // namespace platform::ui

// Thumbnails: n = min((W - 108) / 32, maxRepresentativeStampsForShop) (6 at 320 points, 7 at
// 375), the small ones c = ((W - 108) - 32n) / (n - 1) + 32 apart from x 108. The new mark shows
// from the set's new-mark date through 23:59:59 of that day plus 14 days, unless the set is
// downloaded or that date was seen; the row is then reported to the event listener.
// Main thread. Tests: tests/store/SPXStampShopTest.cpp
class SPXStampProductCell : public SPXShopProductCell {
public:
    static constexpr const char* kReuseIdentifier = "__kStampProductCellID__";

    // initWithStyle:reuseIdentifier: (the views are built in the step after construction).
    static std::shared_ptr<SPXStampProductCell> create(const std::string& reuseIdentifier = kReuseIdentifier);
    explicit SPXStampProductCell(const std::string& reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "SPXStampProductCell"; }

    static std::shared_ptr<SPXStampProductCell> cellAtIndexPath_inTableView_withEventDelegate_stampSection(
        const platform::ui::IndexPath& indexPath, platform::ui::TableView& table, const NewMarkListener& listener,
        const std::shared_ptr<SPXCamStampSection>& section);
    static std::int32_t maxRepresentativeStampsForShop();

    void updateCellWithStampSection(const SPXCamStampSection& section);
    void updateCellWithStampList(const std::vector<std::shared_ptr<SPXCamStampV2>>& stamps);
    void updateNewMarkState_atSection_withEventDelegate(const SPXCamStampSection& section, std::int64_t row,
                                                        const NewMarkListener& listener);
    void updateTitleThinLabel();

    void prepareForReuse() override;

private:
    void build();
};
