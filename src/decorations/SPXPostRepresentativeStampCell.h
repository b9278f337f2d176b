// SPXPostRepresentativeStampCell: the download row of a pack not yet downloaded: N - 1 thumbnails
// and a download button 20 points from the screen's right edge, hidden until a thumbnail image is
// there. Every button greys the row (0xDFDFDF) while pressed; every tap is a download tap. No fade
// view, no cover. Main thread only. Tests: tests/decorations/SPXStampListRowsTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "ui/SPXPrimeTableViewCell.h"

class SPXCamStampV2;

class SPXPostRepresentativeStampCell : public SPXPrimeTableViewCell {
public:
    using StampList = std::vector<std::shared_ptr<SPXCamStampV2>>;
    static std::shared_ptr<SPXPostRepresentativeStampCell> create(platform::ui::TableViewCellStyle style,
                                                                  std::string reuseIdentifier);
    SPXPostRepresentativeStampCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXPostRepresentativeStampCell"; }

    const ButtonPtr& downloadButton() const { return downloadButton_; }
    std::optional<platform::graphics::Color> prevColor() const { return colorBeforePress(); }

    void setupButtons() override;
    void setupFadeImageView() override {}
    void setupCoverButton() override {}
    void prepareForReuse() override;
    void setHighlighted_animated(bool highlighted, bool animated) override;
    using SPXPrimeTableViewCell::changeTouchDownButtonDown;
    using SPXPrimeTableViewCell::changeTouchDownButtonNormal;

    // Fills the thumbnails (at most N - 1 used) up to the first stamp without a name.
    void updateCellWithStampList(const StampList& stamps);

private:
    ButtonPtr downloadButton_;
};
