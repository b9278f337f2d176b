// SPXPostStampCell: the pack row of the stamp lists, N stamp thumbnails (N = maxRepresentativeStamps)
// 65 points square from x 20, spread over the screen width less 40. A thumbnail the preloader's
// pool already holds shows at once; another loads into the "TQURLImage/Stamp" scope and fades in.
// Also the rule-A and rule-B gaps of every stamp row. Main thread only.
// Tests: tests/decorations/SPXStampListRowsTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/SPXPrimeTableViewCell.h"

class SPXCamStampV2;
class TQURLImageButton;

class SPXPostStampCell : public SPXPrimeTableViewCell {
public:
    using StampList = std::vector<std::shared_ptr<SPXCamStampV2>>;
    static std::shared_ptr<SPXPostStampCell> create(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    SPXPostStampCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXPostStampCell"; }

    // N, the stamps of one list row.
    static int maxRepresentativeStamps();
    // Rule A: with A = W - 40 and n = floor(min(A / 65, N)), (A - 65 n) / (n - 1).
    static float gapForRuleAWithWidth(float screenWidth, int rowSize);
    // Rule B: (A - 65 N) / (N - 1).
    static float gapForRuleBWithWidth(float screenWidth, int rowSize);

    // Fills the buttons with the stamps (those beyond the list, or without a name, stay hidden);
    // the stamps' background colours go behind them when asked. Answers the row height, 70.
    float updateCellWithStampArray_isCheckBackground(const StampList& stamps, bool isCheckBackground);
    std::shared_ptr<SPXCamStampV2> stampFromButton(const platform::ui::Button& button) const;
    const StampList& dataArray() const { return stamps_; }

protected:
    void setupStampGeometry(float top, bool ruleA);

private:
    // Steps shared with the download row: the pooled or shared image of the stamp's thumbnail put
    // on the button. onLoaded runs when the image is there (at once or when it arrives).
    friend class SPXPostRepresentativeStampCell;
    static void showThumbnail(const std::shared_ptr<TQURLImageButton>& button, const std::shared_ptr<SPXCamStampV2>& stamp,
                              const std::shared_ptr<platform::graphics::Image>& background,
                              const std::function<void()>& onLoaded);
    StampList stamps_;
};

// The picture behind a thumbnail: a square of the stamp's background colour, nothing for white.
std::shared_ptr<platform::graphics::Image> SPXStampBackgroundColorImage(const SPXCamStampV2& stamp);
