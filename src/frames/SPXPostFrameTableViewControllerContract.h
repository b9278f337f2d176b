// SPXPostFrameTableViewControllerContract: the frame list as the router opens it, and its results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "ui/SPXFrameTableState.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

class SPXPostFrameTableViewControllerContract;

// The frame list's result; the frame is nil when it closed without a choice.
class SPXPostFrameTableViewControllerDelegate {
public:
    virtual ~SPXPostFrameTableViewControllerDelegate() = default;
    virtual void postFrameTableViewController_didFinishWithFrame_positionInfo(
        SPXPostFrameTableViewControllerContract* list, const std::shared_ptr<platform::foundation::Object>& frame,
        std::int32_t tab, std::int32_t section, std::int32_t row) {
        (void)list, (void)frame, (void)tab, (void)section, (void)row;
    }
    // Optional: new overview data arrived while the list was open.
    virtual void postFrameTableViewControllerDidChagneData(SPXPostFrameTableViewControllerContract* list) { (void)list; }
    // Optional: the packs of a tab changed: section -1 a pack deleted or the order edited, -2 a
    // history frame deleted (or the history emptied), a pack id when that pack was downloaded.
    virtual void postFrameTableViewController_didChangeSectionOrderOfCategory_section(
        SPXPostFrameTableViewControllerContract* list, std::int32_t tab, std::int64_t section) {
        (void)list, (void)tab, (void)section;
    }
    // Optional: a pack (the history: id -1) was folded (YES) or unfolded.
    virtual void postFrameTableViewController_didFold_section_ofCategory(SPXPostFrameTableViewControllerContract* list,
                                                                         bool fold, std::int64_t section,
                                                                         std::int32_t tab) {
        (void)list, (void)fold, (void)section, (void)tab;
    }
    // Optional: the position to open at next time, sent when the list is released; only when
    // respondsToDidFinishWithTableState() answers YES.
    virtual bool respondsToDidFinishWithTableState() const { return false; }
    virtual void postFrameTableViewController_didFinishWithTableState(SPXPostFrameTableViewControllerContract* list,
                                                                      const SPXFrameTableState& state) {
        (void)list, (void)state;
    }
};

// SPXPostFrameTableViewController: the frame list of the decoration picker.
class SPXPostFrameTableViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXPostFrameTableViewController"; }

    // The class operations that map a category name to a tab and a tab-menu offset (names the
    // list does not know give the shop tab 1).
    struct CategoryMapping {
        std::function<std::int32_t(const std::string&)> frameTabIndexFromCategoryString;
        std::function<platform::graphics::Point(const std::string&)> getMenuScrollOffsetFromCategoryString;
    };
    static CategoryMapping& categoryMapping() {
        static CategoryMapping slot;
        return slot;
    }

    // ---- What the decoration picker container asks of the frame list ----
    // Records the packs whose new mark was seen and recomputes the tab marks.
    virtual void updateNewMarkStatus() {}
    // Reloads the table of the selected tab.
    virtual void reloadCurrentTable() {}
    // Shows or hides the new mark on the list's "Stamp" title button.
    virtual void showStampTabNewMark(bool show) { (void)show; }
    virtual void sendCategoryOverviewLog() {}

    // initWithTableState: (nullopt: init); the container sets the delegate.
    using Maker = std::function<std::shared_ptr<SPXPostFrameTableViewControllerContract>(
        const std::optional<SPXFrameTableState>& tableState,
        std::weak_ptr<SPXPostFrameTableViewControllerDelegate> delegate)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
