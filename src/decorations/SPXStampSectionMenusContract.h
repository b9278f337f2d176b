// SPXStampSectionMenus: the stamp picker's six pack menus (Detail / Website / Delete Section and
// their combinations), the choice of a pack's menu, the row dispatch, deletion with confirmation
// and fold / unfold, as the picker drives them; the host interface the picker answers; the slot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/SPXContractSlot.h"

namespace platform::ui {
class Button;
class ViewController;
}  // namespace platform::ui

class SPXCamStampSection;

// What the menus need of the stamp picker (held weakly by the menus).
class SPXStampSectionMenusHost {
public:
    virtual ~SPXStampSectionMenusHost() = default;
    // The picker: its view holds the menus (rectangles are in its space); it presents the browser.
    virtual std::shared_ptr<platform::ui::ViewController> sectionMenuViewController() = 0;
    // tabIndex: 0 the history tab, otherwise a category tab.
    virtual std::int64_t tabIndex() = 0;
    // getStampSection: the pack of a table section of the current category list (nullptr: none).
    virtual std::shared_ptr<SPXCamStampSection> getStampSection(std::int64_t tableSection) = 0;
    // +[SPXHistoryStampTableView sectionIdFromTableViewSection:] (nullopt out of range).
    virtual std::optional<std::int64_t> historySectionIdFromTableViewSection(std::int64_t tableSection) = 0;
    // sectionTitleWithSection: (statistics document id).
    virtual std::string sectionTitleWithSection(std::int64_t tableSection) = 0;
    // didSelectSection: opens the pack's detail page.
    virtual void didSelectSection(const std::shared_ptr<SPXCamStampSection>& pack) = 0;
    // -[SPXPostDecoList removeStampSectionData:] with the pack id, then removeExpiredStampSection.
    virtual void removeStampSectionData(std::int64_t sectionId) = 0;
    // +[SPXHistoryStampTableView removeSection:]: empties the history section and drops its state.
    virtual void removeHistorySection(std::int64_t sectionId) = 0;
    // Empties newmarkCheckedSections.
    virtual void clearNewmarkCheckedSections() = 0;
    virtual void checkNullCategory() = 0;
    // Reloads the current table.
    virtual void reloadTableData() = 0;
    // updateCategoryNewMarkWithCategory:categoryIndex: for the current category and tab, or (on
    // the history tab) for no category and index 0.
    virtual void updateCategoryNewMark() = 0;
};

// The picker makes one (with itself as host), adds the menus to its view (setupStampSectionMenu)
// and forwards its pack rows' menu, fold and unfold buttons.
class SPXStampSectionMenusContract {
public:
    virtual ~SPXStampSectionMenusContract() = default;

    // Makes the six menus, hidden, in the host's view.
    virtual void setupStampSectionMenu() = 0;
    // Hides every menu whose kind (1-6) differs from menuType; 0 hides all.
    virtual void hideSectionMenusWithoutMenuType(int menuType) = 0;
    void hideSectionMenus() { hideSectionMenusWithoutMenuType(0); }
    // Whether any of the six shows.
    virtual bool isAnySectionMenuShown() const = 0;
    // The menu button of a pack row (its superview is the row, tagged with the table section).
    virtual void tapSectionMenu(const std::shared_ptr<platform::ui::Button>& button) = 0;
    // The cover button of a pack row (tag = table section).
    virtual void selectSectionFoldMenu(const platform::ui::Button& button) = 0;
    virtual void selectSectionUnFoldMenu(const platform::ui::Button& button) = 0;
    virtual void selectSectionUnFoldMenuWithSection(std::int64_t tableSection) = 0;

    using Maker = std::function<std::shared_ptr<SPXStampSectionMenusContract>(std::weak_ptr<SPXStampSectionMenusHost>)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};

// The menus from the slot, or nullptr with the "SPXStampSectionMenus is not available yet" line.
inline std::shared_ptr<SPXStampSectionMenusContract> SPXMakeStampSectionMenus(std::weak_ptr<SPXStampSectionMenusHost> host) {
    auto& maker = SPXStampSectionMenusContract::maker();
    auto made = maker ? maker(std::move(host)) : nullptr;
    if (!made) SPXLogNotAvailable("SPXStampSectionMenus");
    return made;
}
