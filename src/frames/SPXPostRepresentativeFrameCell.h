// SPXPostRepresentativeFrameCell: the row of a frame pack not downloaded yet: N - 1 representative
// thumbnails and, in the last slot, a 65-point download button hidden until a thumbnail shows.
// A touch anywhere greys the whole row (0xDFDFDF); every tap asks for the download. No fade
// picture, no cover. Main thread only. Tests: tests/frames/SPXFrameListTest.cpp
#pragma once

#include <optional>

#include "frames/SPXFrameTableViewCell.h"
#include "platform/graphics/Color.h"

class SPXPostRepresentativeFrameCell : public SPXFrameTableViewCell {
public:
    static std::shared_ptr<SPXPostRepresentativeFrameCell> create(platform::ui::TableViewCellStyle style,
                                                                  std::string reuseIdentifier);
    SPXPostRepresentativeFrameCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXPostRepresentativeFrameCell"; }

    const ButtonPtr& downloadButton() const { return downloadButton_; }
    std::optional<platform::graphics::Color> prevColor() const { return colorBeforePress(); }

    void setupButtons() override;
    void setupFadeImageView() override {}
    void setupCoverButton() override {}
    void setHighlighted_animated(bool highlighted, bool animated) override;
    using SPXPrimeTableViewCell::changeTouchDownButtonDown;
    using SPXPrimeTableViewCell::changeTouchDownButtonNormal;

    // The pack's representative frames over the N - 1 thumbnails.
    void updateCellWithFrameArray(const FrameList& frames);
    void updateButtonFrameOfRow(std::int64_t row) override;

private:
    ButtonPtr downloadButton_;
};
