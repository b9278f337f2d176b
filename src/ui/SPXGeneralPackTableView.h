// SPXGeneralPackTableView: what the pack lists of one catalogue category share (the stamp list
// SPXGeneralStampTableView and the frame list SPXGeneralFrameTableView): a grouped table that is
// its own data source and delegate, rebuilt from the catalogue on reloadData while marked for an
// update; one section per pack with a 37-point header (new mark, centred title, fold icon, menu
// button) and a right-aligned "Valid until" footer for a downloaded pack with a use period. The
// subclass says what a pack is, which rows it shows, and where the taps go.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

class SPXGeneralPackTableView : public platform::ui::TableView,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate {
public:
    static constexpr float kHeaderHeight = 37;
    static constexpr std::int64_t kFoldIconTag = 99;
    static constexpr std::int64_t kMenuButtonTag = 100;

    SPXGeneralPackTableView(const platform::ui::Rect& frame, unsigned categoryIndex);
    std::string className() const override { return "SPXGeneralPackTableView"; }

    bool isTableUpdate() const { return isTableUpdate_; }
    void setIsTableUpdate(bool update) { isTableUpdate_ = update; }
    unsigned categoryIndex() const { return categoryIndex_; }

    // A clear table without separators, its own delegate and data source.
    void setupView();
    // Rebuilds the pack list from the catalogue.
    virtual void updateTableList() = 0;
    // Rebuilds the pack list first while marked for an update.
    void reloadData() override;

    std::optional<CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView& tableView,
                                                              std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForFooterInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) override;

protected:
    // ---- What the subclass says ----
    virtual std::string headerTitle(std::int64_t section) = 0;
    virtual bool isSectionFolded(std::int64_t section) = 0;
    virtual bool showsFoldIcon(std::int64_t section) = 0;
    // Whether headers carry a new mark at all.
    virtual bool showsNewMarks() const { return true; }
    // Header parts the history lists replace.
    virtual void setupSectionNewMark(const std::shared_ptr<platform::ui::Button>& header, std::int64_t section) = 0;
    virtual void setupSectionMenuButton(const std::shared_ptr<platform::ui::Button>& header, std::int64_t section) = 0;
    // The header's tap (touch up inside) and the menu button's (touch down), with their action names.
    virtual const char* headerTapAction() const = 0;
    virtual void headerTapped(platform::ui::Button& header) = 0;
    virtual const char* menuTapAction() const = 0;
    virtual void menuTapped(platform::ui::Button& menu) = 0;
    // The footer's "Valid until <date>" text; none for a pack without one.
    virtual std::optional<std::string> validUntilText(std::int64_t section) const = 0;

    // ---- Helpers ----
    // The header of a section: background, new mark, title, fold icon and menu button.
    std::shared_ptr<platform::ui::Button> setupHeaderView(std::int64_t section);
    // The hidden new mark at the header's corner.
    static std::shared_ptr<platform::ui::ImageView> addNewMark(const std::shared_ptr<platform::ui::Button>& header);
    void addSectionMenuButton(const std::shared_ptr<platform::ui::Button>& header);
    // A pack is new from its new-mark date through 14 days after that day's end, unless that date
    // was seen or the pack is downloaded; now is the decorations' clock.
    static bool isNewMarkWindowOpen(const std::optional<platform::foundation::Date>& newmarkDate,
                                    const std::optional<platform::foundation::Date>& seenDate, bool downloaded,
                                    const platform::foundation::Date& now);
    // The date that stands for "no end" (2099-12-31 15:00 UTC).
    static bool isUnlimitedDate(const std::optional<platform::foundation::Date>& date);
    // "Valid until" with the date as yyyy-MM-dd.
    static std::string validUntilString(const platform::foundation::Date& date);
    // The height of a footer that shows its "Valid until" line.
    static CGFloat validUntilFooterHeight();

    bool isTableUpdate_ = false;
    unsigned categoryIndex_ = 0;
};
