#include "decorations/brush/SPXPostBrushHistoryCell.h"

// The base row gives every button its long-press recogniser; the picker answers it for history
// rows only.
std::shared_ptr<SPXPostBrushHistoryCell> SPXPostBrushHistoryCell::create(platform::ui::TableViewCellStyle style,
                                                                         std::string reuseIdentifier) {
    auto row = std::make_shared<SPXPostBrushHistoryCell>(style, std::move(reuseIdentifier));
    row->setupCellView();
    return row;
}
