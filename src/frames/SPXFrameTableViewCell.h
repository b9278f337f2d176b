// SPXFrameTableViewCell: one row of frame thumbnails in the frame list's pack tables: up to N
// buttons 49 x 65 from x 23, each a frame's small combined thumbnail over a two-colour gradient,
// with the fade picture and the cover over a folded pack's row. N, the row capacity, is also the
// count of frames the catalogue asks per pack. Main thread only.
// Tests: tests/frames/SPXFrameListTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/SPXCamFrameModels.h"
#include "ui/SPXPrimeTableViewCell.h"


class SPXFrameTableViewCell : public SPXPrimeTableViewCell {
public:
    using FrameList = std::vector<std::shared_ptr<SPXCamFrameV4>>;
    static constexpr float kInset = SPXFrameRow::kInset;
    static constexpr float kThumbnailWidth = 49;
    static constexpr float kThumbnailHeight = 65;
    static constexpr float kRowHeight = 95;
    // An end colour that keeps each frame's own.
    static constexpr std::uint32_t kKeepEndColor = 0xFFFFFFFF;

    static std::shared_ptr<SPXFrameTableViewCell> create(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    SPXFrameTableViewCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXFrameTableViewCell"; }

    // N = trunc((portrait width - 23) / 70), computed once per process.
    static int maxRepresentativeFrames();
    static int maxRepresentativeFramesForWidth(float screenWidth);
    // (width - 2 x 23 - 49 N) / (N - 1); 0 for a row of one.
    static float gapForWidth(float screenWidth, int count);

    std::int32_t baseIndex = 0;
    const FrameList& dataArray() const { return frames_; }

    void setupButtons() override;
    void prepareForReuse() override;
    // The history tab's long press (0.3 s) on every thumbnail.
    void addLongPressGestureToButtons();

    // The frame at the button's slot; nil for a slot without a frame or a foreign button.
    std::shared_ptr<SPXCamFrameV4> frameFromButton(const platform::ui::Button& button) const;
    // Shows the row's frames up to the first one without a name; the gradient ends in the given
    // colour (written into the frames) unless it is kKeepEndColor.
    void updateCellWithFrameArray_endBackgroundColor(const FrameList& frames, std::uint32_t endColor);
    // y of every button: 15 in a pack's first row, 7.5 in later rows.
    virtual void updateButtonFrameOfRow(std::int64_t row);

protected:
    std::shared_ptr<TQURLImageButton> makeFrameButton(int index);
    static void setGradientColors(platform::ui::Button& button, std::uint32_t start, std::uint32_t end);
    // The pooled or loaded thumbnail put on the button; onShown runs once the image is there.
    static void showThumbnail(const std::shared_ptr<TQURLImageButton>& button, const std::shared_ptr<SPXCamFrameV4>& frame,
                              std::function<void()> onShown);
    FrameList frames_;
};
