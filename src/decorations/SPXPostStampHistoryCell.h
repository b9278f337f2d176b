// SPXPostStampHistoryCell: a history row of stamp ids (photo and external stamps take their
// thumbnails from the stamp history, brush stamps from the brush history, text stamps from the
// text history), N buttons 10 points from the top with the rule-B gap. Its kinds differ only in
// where the thumbnail comes from and in the reuse identifiers the lists give them.
// Main thread only. Tests: tests/decorations/SPXStampListRowsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/SPXPrimeTableViewCell.h"

namespace platform::graphics {
class Image;
}

class SPXPostStampHistoryCell : public SPXPrimeTableViewCell {
public:
    using IdList = std::vector<std::int64_t>;
    template <class Row>
    static std::shared_ptr<Row> createRow(platform::ui::TableViewCellStyle style, std::string reuseIdentifier) {
        auto row = std::make_shared<Row>(style, std::move(reuseIdentifier));
        row->setupCellView();
        return row;
    }
    SPXPostStampHistoryCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXPostStampHistoryCell"; }

    // Shows one button per id (the flag is not used); answers the row height, 70.
    float updateCellWithStampIdArray_isCheckBackground(const IdList& ids, bool isCheckBackground);
    virtual std::shared_ptr<platform::graphics::Image> getImageFromStampId(std::int64_t stampId) const;
    // The id shown by the button; nullopt for a button that shows none.
    std::optional<std::int64_t> stampIdFromButton(const platform::ui::Button& button) const;

private:
    IdList ids_;
};

class SPXPostStampHistoryPhotoCell : public SPXPostStampHistoryCell {
public:
    using SPXPostStampHistoryCell::SPXPostStampHistoryCell;
    std::string className() const override { return "SPXPostStampHistoryPhotoCell"; }
};

class SPXPostStampHistoryExternalCell : public SPXPostStampHistoryCell {
public:
    using SPXPostStampHistoryCell::SPXPostStampHistoryCell;
    std::string className() const override { return "SPXPostStampHistoryExternalCell"; }
};

class SPXPostStampHistoryBrushCell : public SPXPostStampHistoryCell {
public:
    using SPXPostStampHistoryCell::SPXPostStampHistoryCell;
    std::string className() const override { return "SPXPostStampHistoryBrushCell"; }
    std::shared_ptr<platform::graphics::Image> getImageFromStampId(std::int64_t stampId) const override;
};

class SPXPostTextCell : public SPXPostStampHistoryCell {
public:
    using SPXPostStampHistoryCell::SPXPostStampHistoryCell;
    std::string className() const override { return "SPXPostTextCell"; }
    std::shared_ptr<platform::graphics::Image> getImageFromStampId(std::int64_t stampId) const override;
    static float calcHeight() { return 70; }
};
