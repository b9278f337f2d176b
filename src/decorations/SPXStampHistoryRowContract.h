// SPXStampHistoryRowContract: a row of history thumbnails (brush-made, photo or text stamps) as the
// stamp history screen uses it, and the slot that makes one per history kind. The rows of the
// stamp lists stand behind it: each thumbnail is a button holding one stamp id.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SPXContractSlot.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Button;
}  // namespace platform::ui

class SPXStampHistoryRowContract : public platform::ui::TableViewCell {
public:
    // A thumbnail tapped; a thumbnail long-pressed (began: the press has just been recognised).
    using TapHandler = std::function<void(SPXStampHistoryRowContract& row, platform::ui::Button& button)>;
    using LongPressHandler =
        std::function<void(SPXStampHistoryRowContract& row, platform::ui::Button& button, bool began)>;

    SPXStampHistoryRowContract(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
        : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {}

    // Shows the ids, one per thumbnail, in order; thumbnails beyond them are emptied.
    virtual void updateCellWithStampIdArray_isCheckBackground(const std::vector<std::int64_t>& stampIds,
                                                              bool checkBackground) = 0;
    // The id a thumbnail shows (nullopt for an empty one or a button of another row).
    virtual std::optional<std::int64_t> stampIdFromButton(const platform::ui::Button& button) const = 0;
    // The cover button and the fade picture of a folded pack row.
    virtual void setCoverAndFadeHidden(bool hidden) = 0;

    void setTapHandler(TapHandler handler) { tapHandler_ = std::move(handler); }
    void setLongPressHandler(LongPressHandler handler) { longPressHandler_ = std::move(handler); }
    // The row calls these from its thumbnails' actions.
    void thumbnailTapped(platform::ui::Button& button) {
        if (tapHandler_) tapHandler_(*this, button);
    }
    void thumbnailLongPressed(platform::ui::Button& button, bool began) {
        if (longPressHandler_) longPressHandler_(*this, button, began);
    }

    // A row for a history kind (0 brush, 1 photo, 2 text) with the kind's reuse identifier.
    using Maker = std::function<std::shared_ptr<SPXStampHistoryRowContract>(unsigned historyType,
                                                                           const std::string& reuseIdentifier)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    TapHandler tapHandler_;
    LongPressHandler longPressHandler_;
};
