/*
 * Picks the pop-up menu that suits a pack row, toggles it and carries out the chosen action
 * through the host. A tap runs from tapSectionMenu through menuKindFor to one of six reusable
 * menus, which reports the chosen row to didSelectRow_atIndex_withKey. setupStampSectionMenu has
 * to run first, since menuOfKind finds nothing before it and taps are then ignored. Steps hand on
 * the table section number rather than a pack, and look up the pack or history id again when they
 * need it.
 */
#include "ui/SPXStampSectionMenus.h"

#include <string>
#include <vector>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXWebViewController.h"

using platform::graphics::Rect;

namespace {

constexpr const char* kStatsArea = "cmr_sss";

std::shared_ptr<platform::graphics::Image> menuIcon(const char* name) {
    return SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(std::string(name))->color(71));
}

// Decides both whether a menu with a Website row is chosen and, later, whether that row may open
// anything.
bool hasLink(const SPXCamStampSection& pack) { return pack.sponsorLink && !pack.sponsorLink->empty(); }

}  // namespace

std::shared_ptr<SPXStampSectionMenus> SPXStampSectionMenus::create(std::weak_ptr<SPXStampSectionMenusHost> host) {
    return std::make_shared<SPXStampSectionMenus>(std::move(host));
}

SPXStampSectionMenus::SPXStampSectionMenus(std::weak_ptr<SPXStampSectionMenusHost> host) : host_(std::move(host)) {}

SPXStampSectionMenus::~SPXStampSectionMenus() {
    // The menus are also subviews of the host's view and may outlive this object, so they are
    // detached from it here.
    for (const auto& menu : menus_)
        if (menu) menu->setDelegate({});
}

SPXStampSectionMenus::MenuKind SPXStampSectionMenus::menuKindFor(bool historyTab, unsigned downloadType,
                                                                 bool downloaded, bool link) {
    // Tested first because download type and link have no meaning on the history tab;
    // tapSectionMenu leaves them at 0 and false there.
    if (historyTab) return kDelete;
    if (downloadType == 0) return link ? kDetailLink : kDetail;
    if (downloadType != 1) return kNone;
    // A type 1 pack offers Delete only once downloaded: with a link it moves from kLink (2) to
    // kDetailLinkDelete (6). With neither download nor link it gets kNone, for which menuOfKind
    // returns nullptr, so the tap opens nothing.
    if (downloaded) return link ? kDetailLinkDelete : kDetailDelete;
    return link ? kLink : kNone;
}

// ---- Menus ----

void SPXStampSectionMenus::setupStampSectionMenu() {
    auto host = host_.lock();
    auto controller = host ? host->sectionMenuViewController() : nullptr;
    const std::string detail = SPXLocalizedString("Detail");
    const std::string link = "Website";  // shown as it stands in every language
    const std::string remove = SPXLocalizedString("Delete Section");
    const auto detailIcon = menuIcon("list_layer_icon_detail");
    const auto linkIcon = menuIcon("list_layer_icon_hp");
    const auto deleteIcon = menuIcon("list_layer_icon_del");
    // The order must follow MenuKind, because entry i becomes the menu of kind i + 1. The order
    // inside an entry must likewise match the row indexes read in didSelectRow_atIndex_withKey.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::shared_ptr<platform::graphics::Image>>>> rows = {
        {{detail}, {detailIcon}},
        {{link}, {linkIcon}},
        {{remove}, {deleteIcon}},
        {{detail, link}, {detailIcon, linkIcon}},
        {{detail, remove}, {detailIcon, deleteIcon}},
        {{detail, link, remove}, {detailIcon, linkIcon, deleteIcon}},
    };
    // shared_from_this needs an object already owned by a shared_ptr, so this cannot be done in
    // the constructor.
    std::weak_ptr<SPXSectionMenuViewDelegate> self =
        std::static_pointer_cast<SPXStampSectionMenus>(shared_from_this());
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        // A repeated setup takes the old menus out of the view first, so they do not pile up
        // beneath the new ones.
        if (menus_[i]) menus_[i]->removeFromSuperview();
        menus_[i] = SPXSectionMenuView::initWithTitle_icon(rows[i].first, rows[i].second);
        menus_[i]->setDelegate(self);
        // Tags start at 1, which leaves 0 free to mean no menu: hideSectionMenusWithoutMenuType(0)
        // matches none of them and so hides all six.
        menus_[i]->setTag(static_cast<std::int64_t>(i) + 1);
        menus_[i]->setHidden(true);
        if (controller) controller->view()->addSubview(menus_[i]);
    }
}

// Kinds count from 1 and the array from 0, so kind 6 is menus_[5]. kNone and anything else outside
// 1 to 6 give nullptr, as does a slot not yet filled.
std::shared_ptr<SPXSectionMenuView> SPXStampSectionMenus::menuOfKind(int kind) const {
    if (kind < 1 || kind > static_cast<int>(menus_.size())) return nullptr;
    return menus_[static_cast<std::size_t>(kind - 1)];
}

void SPXStampSectionMenus::hideSectionMenusWithoutMenuType(int menuType) {
    for (const auto& menu : menus_)
        if (menu && menu->tag() != menuType) menu->hideSectionMenuView();
}

bool SPXStampSectionMenus::isAnySectionMenuShown() const {
    for (const auto& menu : menus_)
        if (menu && !menu->isHidden()) return true;
    return false;
}

std::shared_ptr<SPXStampSectionState> SPXStampSectionMenus::stateOfSection(std::int64_t section) const {
    auto host = host_.lock();
    if (!host) return nullptr;
    // The same section number means different things on the two kinds of tab: a history entry's id
    // on tab 0, a pack of the current category on the others. The result is therefore valid only
    // for the tab showing at the time of the call.
    if (host->tabIndex() == 0) {
        const auto id = host->historySectionIdFromTableViewSection(section);
        return id ? SPXSectionStateManager::sharedObject()->sectionStateInfo(*id) : nullptr;
    }
    const auto pack = host->getStampSection(section);
    return pack ? SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId) : nullptr;
}

void SPXStampSectionMenus::tapSectionMenu(const std::shared_ptr<platform::ui::Button>& button) {
    auto host = host_.lock();
    // The section number is read from the row's tag, not the button's, so the button must be a
    // direct child of the tagged row.
    const auto row = button ? button->superview() : nullptr;
    if (!host || !row) return;
    const std::int64_t section = row->tag();
    const bool historyTab = host->tabIndex() == 0;
    const auto state = stateOfSection(section);
    // This check also covers the pack used below: on a category tab a state is found only when
    // getStampSection returned a pack, which is why the pack is dereferenced without a test of its
    // own.
    if (!state) return;
    unsigned downloadType = 0;
    bool link = false;
    if (!historyTab) {
        const auto pack = host->getStampSection(section);
        downloadType = pack->downloadType;
        link = hasLink(*pack);
    }
    const MenuKind kind =
        menuKindFor(historyTab, downloadType, state->downloadStatus == SPXSectionDownloadStatusDownloaded, link);
    const auto menu = menuOfKind(kind);
    if (!menu) return;
    const auto controller = host->sectionMenuViewController();
    // The menus are children of the controller's view, so the row's rectangle has to be converted
    // into that view's space to open the menu beside the right row.
    const Rect frame = controller ? row->convertRect_toView(row->bounds(), controller->view().get()) : row->bounds();
    // The menu of the chosen kind is left alone here, because the next step needs to see whether
    // it is open to tell a second tap from a first.
    hideSectionMenusWithoutMenuType(kind);
    handleSectionMenuView_frame_section_button(menu, frame, section, button);
}

void SPXStampSectionMenus::handleSectionMenuView_frame_section_button(const std::shared_ptr<SPXSectionMenuView>& menu,
                                                                      const Rect& frame, std::int64_t section,
                                                                      const std::shared_ptr<platform::ui::Button>& button) {
    const auto key = static_cast<std::uint32_t>(section);
    // One menu serves all rows of its kind, and its key tells which row it is open for. If it is
    // open for section 2, a tap on section 5 closes it and shows it again there, while another tap
    // on section 2 only closes it.
    if (menu->isHidden() || menu->key() != key) {
        menu->hideSectionMenuView();
        menu->showSectionMenuView_key_button(frame, key, button);
    } else {
        hideSectionMenus();
    }
}

void SPXStampSectionMenus::didSelectRow_atIndex_withKey(SPXSectionMenuView* menu, std::uint32_t index,
                                                        std::uint32_t key) {
    // Closing comes before the action because deletion later passes through setFold, which does
    // nothing but close menus while one is showing.
    hideSectionMenus();
    if (!menu) return;
    const std::int64_t section = key;
    // Row actions of each kind; the one-row menus answer any index with their action.
    enum Action { kNothing, kShowDetail, kOpenLink, kAskDelete };
    Action action = kNothing;
    // The same index means different things by kind: index 1 opens the link in kDetailLink but
    // asks for deletion in kDetailDelete. In kDetailLinkDelete every index above 1 counts as
    // Delete.
    switch (menu->tag()) {
        case kDetail: action = kShowDetail; break;
        case kLink: action = kOpenLink; break;
        case kDelete: action = kAskDelete; break;
        case kDetailLink: action = index == 0 ? kShowDetail : index == 1 ? kOpenLink : kNothing; break;
        case kDetailDelete: action = index == 0 ? kShowDetail : index == 1 ? kAskDelete : kNothing; break;
        case kDetailLinkDelete: action = index == 0 ? kShowDetail : index == 1 ? kOpenLink : kAskDelete; break;
        default: break;
    }
    // Only the six menus of this picker count.
    if (menuOfKind(static_cast<int>(menu->tag())).get() != menu) return;
    switch (action) {
        case kShowDetail: selectSectionDetailMenu(section); break;
        case kOpenLink: selectSectionAuthorLinkMenu(section); break;
        case kAskDelete: selectSectionDeleteMenu(section); break;
        case kNothing: break;
    }
}

// ---- Row actions ----

void SPXStampSectionMenus::selectSectionDetailMenu(std::int64_t section) {
    auto host = host_.lock();
    if (!host) return;
    // The pack is looked up at this moment; if the section no longer has one, nothing opens.
    if (auto pack = host->getStampSection(section)) host->didSelectSection(pack);
}

void SPXStampSectionMenus::selectSectionAuthorLinkMenu(std::int64_t section) {
    auto host = host_.lock();
    if (!host) return;
    // Recorded before the link is checked, so the statistics count the choice of the row, not a
    // page that was opened.
    TapsyTracker::didClickWithAreaId_action_documentId(kStatsArea, "linkeselect", host->sectionTitleWithSection(section));
    const auto pack = host->getStampSection(section);
    if (!pack || !hasLink(*pack)) return;
    const auto url = platform::foundation::URL::URLWithString(*pack->sponsorLink);
    // Text that does not parse as a URL ends here, and no browser is presented.
    if (!url) return;
    auto controller = host->sectionMenuViewController();
    if (controller) controller->presentViewController_animated_completion(SPXWebViewController::initWithURL(*url), true, nullptr);
}

void SPXStampSectionMenus::selectSectionDeleteMenu(std::int64_t section) {
    auto host = host_.lock();
    if (!host) return;
    TapsyTracker::didClickWithAreaId_action_documentId(kStatsArea, "deleteselect", host->sectionTitleWithSection(section));
    // This object holds the alert, so a strong capture in the alert's button action could form a
    // cycle. With the weak one, confirming after this object is gone does nothing.
    std::weak_ptr<platform::foundation::Object> weak = weak_from_this();
    deleteAlert_ = SPXCustomAlertView::initWithStyle(2);
    // The cancel button gets no action of its own; deletion hangs on the right button alone.
    deleteAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_delete"),
        [weak, section] {
            if (auto menus = std::static_pointer_cast<SPXStampSectionMenus>(weak.lock())) menus->deleteSection(section);
        },
        true);
}

void SPXStampSectionMenus::deleteSection(std::int64_t section) {
    // Unfolding comes first, while the section number still leads to the state being deleted;
    // after the removal the same number may belong to another entry. It goes the usual way through
    // setFold, so it also records "openselect" and reloads the table once.
    selectSectionUnFoldMenuWithSection(section);
    auto host = host_.lock();
    if (!host) return;
    if (host->tabIndex() != 0) {
        const auto pack = host->getStampSection(section);
        if (!pack) return;
        const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId);
        // Clearing the status changes the menu offered next: a type 1 pack with a link falls back
        // from kind 6 to kind 2, and one without a link has no menu until it is downloaded again.
        state->downloadStatus = SPXSectionDownloadStatusNone;
        state->isDownloading = false;
        state->isExpiredConfirmed = false;
        host->removeStampSectionData(pack->sectionId);
        host->checkNullCategory();
    } else {
        // The host removes history entries by id, so the table position is translated before
        // anything is changed; a position out of range ends the deletion here.
        const auto id = host->historySectionIdFromTableViewSection(section);
        if (!id) return;
        host->clearNewmarkCheckedSections();
        host->removeHistorySection(*id);
    }
    // Runs after the removal on both kinds of tab, so the table and the new mark are drawn from
    // the remaining data.
    host->reloadTableData();
    host->updateCategoryNewMark();
}

// ---- Fold and unfold ----

void SPXStampSectionMenus::selectSectionFoldMenu(const platform::ui::Button& button) {
    setFold(button.tag(), true, "closeselect");
}

void SPXStampSectionMenus::selectSectionUnFoldMenu(const platform::ui::Button& button) {
    selectSectionUnFoldMenuWithSection(button.tag());
}

void SPXStampSectionMenus::selectSectionUnFoldMenuWithSection(std::int64_t tableSection) {
    setFold(tableSection, false, "openselect");
}

// Shared by folding, unfolding and the first step of a deletion. The action name goes only to the
// statistics; the fold argument decides the state.
void SPXStampSectionMenus::setFold(std::int64_t section, bool fold, const char* action) {
    // A tap on a pack's cover while a menu shows only closes the menu.
    if (isAnySectionMenuShown()) {
        hideSectionMenus();
        return;
    }
    auto host = host_.lock();
    if (!host) return;
    TapsyTracker::didClickWithAreaId_action_documentId(kStatsArea, action, host->sectionTitleWithSection(section));
    // Only the flag is set here, and the reload that follows lets the table pick it up. A section
    // without a state is skipped, though the tap is still recorded and the table still reloaded.
    if (auto state = stateOfSection(section)) state->fold = fold;
    host->reloadTableData();
}
