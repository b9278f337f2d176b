// SPXExpiredItemCellContract: the row of an item whose use period ended, with its confirm button,
// as the stamp lists show it, and its slot. The confirm button carries the row's index path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/SPXContractSlot.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

class SPXExpiredItemCellContract : public platform::ui::TableViewCell {
public:
    using platform::ui::TableViewCell::TableViewCell;
    std::string className() const override { return "SPXExpiredItemCell"; }
    virtual void setIndexPath(const platform::ui::IndexPath& indexPath) { indexPath_ = indexPath; }
    const platform::ui::IndexPath& indexPath() const { return indexPath_; }

    // initWithStyle:reuseIdentifier:type: (0 stamp) with the confirm button's action.
    using ConfirmAction = std::function<void(const platform::ui::IndexPath& indexPath)>;
    using Maker = std::function<std::shared_ptr<SPXExpiredItemCellContract>(
        const std::string& reuseIdentifier, std::int32_t type, ConfirmAction confirm)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    platform::ui::IndexPath indexPath_;
};
