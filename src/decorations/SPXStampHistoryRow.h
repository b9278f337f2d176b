// SPXStampHistoryRow: the stamp history screen's row. It wraps the history row of the stamp lists
// for the screen's kind (brush, photo or text thumbnails) so the screen shows the same thumbnails
// as the picker's history tab; the wrapped row fills the content view, and its thumbnail taps and
// long presses are handed to the screen through the row's handlers. Main thread only.
// Tests: tests/decorations/SPXPostStampHistoryTableViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decorations/SPXPostStampHistoryCell.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Button;
}  // namespace platform::ui

class SPXStampHistoryRow : public platform::ui::TableViewCell, public SPXPrimeTableViewCellDelegate {
public:
    // A thumbnail tapped; a thumbnail long-pressed (began: the press has just been recognised).
    using TapHandler = std::function<void(SPXStampHistoryRow& row, platform::ui::Button& button)>;
    using LongPressHandler = std::function<void(SPXStampHistoryRow& row, platform::ui::Button& button, bool began)>;

    // A row for the history kind (0 brush, 1 photo, 2 text); nullptr for any other kind.
    static std::shared_ptr<SPXStampHistoryRow> create(unsigned historyType, const std::string& reuseIdentifier);

    // Bare, with nothing wrapped: create() wraps the kind's row.
    SPXStampHistoryRow(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
        : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {}
    std::string className() const override { return "SPXStampHistoryRow"; }

    const std::shared_ptr<SPXPostStampHistoryCell>& historyCell() const { return cell_; }

    // Shows the ids, one per thumbnail, in order; thumbnails beyond them are emptied.
    virtual void updateCellWithStampIdArray_isCheckBackground(const std::vector<std::int64_t>& stampIds,
                                                              bool checkBackground);
    // The id a thumbnail shows (nullopt for an empty one or a button of another row).
    virtual std::optional<std::int64_t> stampIdFromButton(const platform::ui::Button& button) const;
    // The cover button and the fade picture of a folded pack row.
    virtual void setCoverAndFadeHidden(bool hidden);
    void setFrame(const platform::ui::Rect& frame) override;

    void setTapHandler(TapHandler handler) { tapHandler_ = std::move(handler); }
    void setLongPressHandler(LongPressHandler handler) { longPressHandler_ = std::move(handler); }
    // The row calls these from its thumbnails' actions.
    void thumbnailTapped(platform::ui::Button& button) {
        if (tapHandler_) tapHandler_(*this, button);
    }
    void thumbnailLongPressed(platform::ui::Button& button, bool began) {
        if (longPressHandler_) longPressHandler_(*this, button, began);
    }

    // ---- The wrapped row's events ----
    void primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    bool respondsToLongPress() const override { return true; }
    void primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell& cell, platform::ui::Button& button,
                                                       platform::ui::GestureRecognizer& gesture) override;

private:
    void wrap(std::shared_ptr<SPXPostStampHistoryCell> cell);
    std::shared_ptr<SPXPostStampHistoryCell> cell_;
    TapHandler tapHandler_;
    LongPressHandler longPressHandler_;
};
