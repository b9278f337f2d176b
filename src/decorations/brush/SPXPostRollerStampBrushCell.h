// SPXPostRollerStampBrushCell: a row of the brush picker's roller tab: wide buttons (127 x 55,
// grown to fill the row on wide screens, fewer per row). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "decorations/brush/SPXPostBrushCell.h"

class SPXPostRollerStampBrushCell : public SPXPostBrushCell {
public:
    SPXPostRollerStampBrushCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<SPXPostRollerStampBrushCell> create(platform::ui::TableViewCellStyle style,
                                                               std::string reuseIdentifier);
    std::string className() const override { return "SPXPostRollerStampBrushCell"; }
    // The buttons per row: (screen width - 32) / 144, whole.
    static int maxRepresentativeStamps();
    // The frame of button i (the gap of the row, or two buttons grown to the width).
    static platform::ui::Rect rollerButtonFrame(int index);
    void setupButtons() override;
};
