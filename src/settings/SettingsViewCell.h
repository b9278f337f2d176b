// SettingsViewCell: one boxed row of the settings root, with its title and, by row, a value, an
// icon, a disclosure arrow and a hidden new mark (tag 1214).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The row's button sends `action` with itself (its tag is the row). A cell is built once for its
// row and never refreshed: every value (launcher mode, language, version) is read when it is
// made. Main thread only.
class SettingsViewCell : public platform::ui::TableViewCell {
public:
    using Action = std::function<void(platform::ui::Button& sender)>;

    SettingsViewCell();
    std::string className() const override { return "SettingsViewCell"; }

    // A new cell for the row (no reuse), its content built by initCellViewWithIndexPath.
    static std::shared_ptr<SettingsViewCell> cellWithRow(std::int64_t row, Action action);
    void initCellViewWithRow(std::int64_t row);

    const std::shared_ptr<platform::ui::Button>& settingButton() const { return settingButton_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::Label>& subLabel() const { return subLabel_; }
    // The label of a row's value (launcher mode, language name), nullptr in other rows.
    const std::shared_ptr<platform::ui::Label>& valueLabel() const { return valueLabel_; }
    // The row's box image name.
    const std::string& boxImageName() const { return boxImageName_; }
    bool hasArrow() const { return hasArrow_; }

    // The name of a language in its own script ("English" for any code not listed).
    static std::string languageDisplayName(const std::string& code);

private:
    void setupRow(std::int64_t row, const std::string& title, const std::string& box, double buttonY, double buttonHeight,
                  double titleX, double titleY, bool arrow, double arrowY = 16);

    Action action_;
    std::shared_ptr<platform::ui::Button> settingButton_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> subLabel_;
    std::shared_ptr<platform::ui::Label> valueLabel_;
    std::string boxImageName_;
    bool hasArrow_ = false;
};
