// SPXPostBrushHistoryCell: a row of the brush picker's history tab; a long press on a button
// offers to remove that brush from the history. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "decorations/brush/SPXPostBrushCell.h"

class SPXPostBrushHistoryCell : public SPXPostBrushCell {
public:
    using SPXPostBrushCell::SPXPostBrushCell;
    static std::shared_ptr<SPXPostBrushHistoryCell> create(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXPostBrushHistoryCell"; }
};
