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

#include "decorations/SPXSectionMenuView.h"
#include "decorations/SPXStampSectionMenusContract.h"
#include "platform/foundation/Object.h"

class SPXCustomAlertView;
class SPXSectionMenuView;
class SPXStampSectionState;

class SPXStampSectionMenus : public platform::foundation::Object,
                             public SPXStampSectionMenusContract,
                             public SPXSectionMenuViewDelegate {
public:
    enum MenuKind : int { kNone = 0, kDetail = 1, kLink = 2, kDelete = 3, kDetailLink = 4, kDetailDelete = 5, kDetailLinkDelete = 6 };

    static std::shared_ptr<SPXStampSectionMenus> create(std::weak_ptr<SPXStampSectionMenusHost> host);
    // Fills the contract's slot.
    static void registerMaker();

    explicit SPXStampSectionMenus(std::weak_ptr<SPXStampSectionMenusHost> host);
    ~SPXStampSectionMenus() override;
    std::string className() const override { return "SPXStampSectionMenus"; }

    // The menu of a pack: history tab 3; download type 0: 1, or 4 with a link; type 1: 2 (link,
    // not downloaded), 5 (downloaded), 6 (downloaded with a link), none when neither; any other
    // type none.
    static MenuKind menuKindFor(bool historyTab, unsigned downloadType, bool downloaded, bool hasLink);

    // ---- The contract ----
    void setupStampSectionMenu() override;
    void hideSectionMenusWithoutMenuType(int menuType) override;
    bool isAnySectionMenuShown() const override;
    void tapSectionMenu(const std::shared_ptr<platform::ui::Button>& button) override;
    void selectSectionFoldMenu(const platform::ui::Button& button) override;
    void selectSectionUnFoldMenu(const platform::ui::Button& button) override;
    void selectSectionUnFoldMenuWithSection(std::int64_t tableSection) override;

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
