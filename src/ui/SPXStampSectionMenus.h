// SPXStampSectionMenus: the stamp picker's pack menus. Six SPXSectionMenuView menus tagged with
// their kind (1 Detail, 2 Website, 3 Delete Section, 4 Detail+Website, 5 Detail+Delete,
// 6 Detail+Website+Delete); a pack row's menu button opens the kind that fits the pack (see
// menuKindFor) and toggles it; a row runs Detail (the host's detail page), Website (the in-app
// browser on the pack's sponsor link) or Delete (after a confirmation: the pack's download and
// data on a category tab, the history section on the history tab). Fold and unfold set the
// pack's fold flag in the pack state store and reload the host's table.
// Made by the picker with itself as host (held weakly); main thread only.
// Tests: tests/decorations/SPXStampSectionMenusTest.cpp
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/Object.h"
#include "ui/SPXSectionMenuView.h"

namespace platform::ui {
class Button;
class ViewController;
}  // namespace platform::ui

class SPXCustomAlertView;
class SPXSectionMenuView;
class SPXStampSectionState;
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
class SPXStampSectionMenus : public platform::foundation::Object, public SPXSectionMenuViewDelegate {
public:
    enum MenuKind : int { kNone = 0, kDetail = 1, kLink = 2, kDelete = 3, kDetailLink = 4, kDetailDelete = 5, kDetailLinkDelete = 6 };

    static std::shared_ptr<SPXStampSectionMenus> create(std::weak_ptr<SPXStampSectionMenusHost> host);

    explicit SPXStampSectionMenus(std::weak_ptr<SPXStampSectionMenusHost> host);
    ~SPXStampSectionMenus() override;
    std::string className() const override { return "SPXStampSectionMenus"; }

    // The menu of a pack: history tab 3; download type 0: 1, or 4 with a link; type 1: 2 (link,
    // not downloaded), 5 (downloaded), 6 (downloaded with a link), none when neither; any other
    // type none.
    static MenuKind menuKindFor(bool historyTab, unsigned downloadType, bool downloaded, bool hasLink);

    // ---- What the picker drives ----
    // Makes the six menus, hidden, in the host's view.
    void setupStampSectionMenu();
    // Hides every menu whose kind (1-6) differs from menuType; 0 hides all.
    void hideSectionMenusWithoutMenuType(int menuType);
    void hideSectionMenus() { hideSectionMenusWithoutMenuType(0); }
    // Whether any of the six shows.
    bool isAnySectionMenuShown() const;
    // The menu button of a pack row (its superview is the row, tagged with the table section).
    void tapSectionMenu(const std::shared_ptr<platform::ui::Button>& button);
    // The cover button of a pack row (tag = table section).
    void selectSectionFoldMenu(const platform::ui::Button& button);
    void selectSectionUnFoldMenu(const platform::ui::Button& button);
    void selectSectionUnFoldMenuWithSection(std::int64_t tableSection);

    // ---- Steps ----
    void handleSectionMenuView_frame_section_button(const std::shared_ptr<SPXSectionMenuView>& menu,
                                                    const platform::graphics::Rect& frame, std::int64_t section,
                                                    const std::shared_ptr<platform::ui::Button>& button);
    void didSelectRow_atIndex_withKey(SPXSectionMenuView* menu, std::uint32_t index, std::uint32_t key) override;
    void selectSectionDetailMenu(std::int64_t section);
    void selectSectionAuthorLinkMenu(std::int64_t section);
    void selectSectionDeleteMenu(std::int64_t section);

    // The menu of a kind (1-6), nullptr before setupStampSectionMenu.
    std::shared_ptr<SPXSectionMenuView> menuOfKind(int kind) const;
    // The confirmation last shown by a delete (tests tap its buttons).
    const std::shared_ptr<SPXCustomAlertView>& deleteAlert() const { return deleteAlert_; }

private:
    // The pack state record of a table section on the current tab (nullptr: no such section).
    std::shared_ptr<SPXStampSectionState> stateOfSection(std::int64_t section) const;
    void setFold(std::int64_t section, bool fold, const char* action);
    void deleteSection(std::int64_t section);

    std::weak_ptr<SPXStampSectionMenusHost> host_;
    std::array<std::shared_ptr<SPXSectionMenuView>, 6> menus_;
    std::shared_ptr<SPXCustomAlertView> deleteAlert_;
};
