// SPXStampHistoryRow: the stamp history screen's row. It wraps the history row of the stamp lists
// for the screen's kind (brush, photo or text thumbnails) so the screen shows the same thumbnails
// as the picker's history tab; the wrapped row fills the content view, and its thumbnail taps and
// long presses are handed to the screen through the row's handlers. Main thread only.
// Tests: tests/decorations/SPXPostStampHistoryTableViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decorations/SPXPostStampHistoryCell.h"
#include "decorations/SPXStampHistoryRowContract.h"

class SPXStampHistoryRow : public SPXStampHistoryRowContract, public SPXPrimeTableViewCellDelegate {
public:
    // A row for the history kind (0 brush, 1 photo, 2 text); nullptr for any other kind.
    static std::shared_ptr<SPXStampHistoryRow> create(unsigned historyType, const std::string& reuseIdentifier);
    // Fills the contract's slot.
    static void registerMaker();

    SPXStampHistoryRow(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
        : SPXStampHistoryRowContract(style, std::move(reuseIdentifier)) {}
    std::string className() const override { return "SPXStampHistoryRow"; }

    const std::shared_ptr<SPXPostStampHistoryCell>& historyCell() const { return cell_; }

    void updateCellWithStampIdArray_isCheckBackground(const std::vector<std::int64_t>& stampIds,
                                                      bool checkBackground) override;
    std::optional<std::int64_t> stampIdFromButton(const platform::ui::Button& button) const override;
    void setCoverAndFadeHidden(bool hidden) override;
    void setFrame(const platform::ui::Rect& frame) override;

    // ---- The wrapped row's events ----
    void primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    bool respondsToLongPress() const override { return true; }
    void primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell& cell, platform::ui::Button& button,
                                                       platform::ui::GestureRecognizer& gesture) override;

private:
    void wrap(std::shared_ptr<SPXPostStampHistoryCell> cell);
    std::shared_ptr<SPXPostStampHistoryCell> cell_;
};
