#pragma once

#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/IndexPath.h"

// SPXUserInfoButton: a button that carries the index path of the row it sits in, so the row's
// handlers know which row was touched (confirm buttons of expired items in the lists and the
// store). It only keeps the value; nil (nullopt) until set. Main thread only.
class SPXUserInfoButton : public platform::ui::Button {
public:
    using platform::ui::Button::Button;
    std::string className() const override { return "SPXUserInfoButton"; }

    const std::optional<platform::ui::IndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(std::optional<platform::ui::IndexPath> indexPath) { indexPath_ = indexPath; }

private:
    std::optional<platform::ui::IndexPath> indexPath_;
};
