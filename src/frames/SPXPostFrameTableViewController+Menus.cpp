// The frame list's pack menus: which menu a pack header's menu button opens, the menus' entries
// (Detail, Website, Delete Section), folding and unfolding, and deleting a pack or the history.
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "foundation/SPXLocalizedString.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXStampSectionMenus.h"
#include "ui/SPXWebViewController.h"

namespace {
constexpr const char* kStatsArea = "cmr_fss";

std::shared_ptr<platform::graphics::Image> menuIcon(const char* name) {
    return SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(std::string(name))->color(71));
}

// Counts both an absent and an empty link as none. It is used when choosing a menu and again
// before opening the link, since the pack is looked up afresh in between.
bool hasLink(const SPXCamFrameSection& pack) { return pack.sponsorLink && !pack.sponsorLink->empty(); }
}  // namespace

// Builds one hidden menu per kind, to be shared by all pack headers. It can run again, for
// instance to pick up other icons or texts, because each old menu leaves the view before its slot
// is refilled.
void SPXPostFrameTableViewController::setupSectionMenus() {
    const std::string detail = SPXLocalizedString("Detail");
    const std::string link = "Website";  // shown as it stands in every language
    const std::string remove = SPXLocalizedString("Delete Section");
    const auto detailIcon = menuIcon("list_layer_icon_detail");
    const auto linkIcon = menuIcon("list_layer_icon_hp");
    const auto deleteIcon = menuIcon("list_layer_icon_del");
    using Rows = std::pair<std::vector<std::string>, std::vector<std::shared_ptr<platform::graphics::Image>>>;
    // The order of these rows is a contract. Row i becomes the menu with tag i + 1, and
    // didSelectRow_atIndex_withKey interprets a tap by that tag and the entry's position: the
    // fourth row gets tag 4, where entry 1 is Website. Titles and icons pair up by position too. A
    // change of order here must be repeated in that switch and in the kinds menuKindFor returns.
    const std::array<Rows, kMenuCount> rows = {{
        {{detail}, {detailIcon}},
        {{link}, {linkIcon}},
        {{remove}, {deleteIcon}},
        {{detail, link}, {detailIcon, linkIcon}},
        {{detail, remove}, {detailIcon, deleteIcon}},
        {{detail, link, remove}, {detailIcon, linkIcon, deleteIcon}},
    }};
    // Passed as a weak pointer because this controller owns the menus; a strong one back to it
    // would form a cycle.
    std::weak_ptr<SPXSectionMenuViewDelegate> self = std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        if (menus_[i]) menus_[i]->removeFromSuperview();
        menus_[i] = SPXSectionMenuView::initWithTitle_icon(rows[i].first, rows[i].second);
        menus_[i]->setDelegate(self);
        menus_[i]->setTag(static_cast<std::int64_t>(i) + 1);
        menus_[i]->setHidden(true);
        view()->addSubview(menus_[i]);
    }
}

// Kinds count from 1 and slots from 0, so kind 4 is menus_[3]. A kind outside 1 to kMenuCount
// gives null, and so does a slot not yet filled.
std::shared_ptr<SPXSectionMenuView> SPXPostFrameTableViewController::menuOfKind(int kind) const {
    if (kind < 1 || kind > kMenuCount) return nullptr;
    return menus_[static_cast<std::size_t>(kind - 1)];
}

// Leaves the menu with the given tag as it is and hides the others. A number that is no menu's tag
// hides them all.
void SPXPostFrameTableViewController::hideSectionMenusWithoutMenuType(int menuType) {
    for (const auto& menu : menus_)
        if (menu && menu->tag() != menuType) menu->hideSectionMenuView();
}

bool SPXPostFrameTableViewController::isAnySectionMenuShown() const {
    for (const auto& menu : menus_)
        if (menu && !menu->isHidden()) return true;
    return false;
}

// The history tab has its own numbering, so the history table translates the section there; on the
// other tabs the pack in the current list supplies the id. Callers must allow for an empty result
// when no pack stands at that section.
std::optional<std::int64_t> SPXPostFrameTableViewController::packIdOfSection(std::int64_t section) {
    if (tabIndex_ == SPXFrameTabIndexHistory) return SPXHistoryFrameTableView::sectionIdFromTableViewSection(section);
    auto pack = getFrameSection(section);
    if (!pack) return std::nullopt;
    return pack->sectionId;
}

std::string SPXPostFrameTableViewController::sectionTitleWithSection(std::int64_t section) const {
    if (!tableView_) return std::string();
    return tableView_->sectionTitleWithSection(section);
}

// Opens, moves or closes a pack's menu. The section number comes from the tag of the button's
// direct superview, so the button must sit immediately inside the tagged header.
void SPXPostFrameTableViewController::handleSectionMenu(Button& sender) {
    const auto header = sender.superview();
    if (!header) return;
    const std::int64_t section = header->tag();
    const bool history = tabIndex_ == SPXFrameTabIndexHistory;
    const auto id = packIdOfSection(section);
    if (!id) return;
    const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(*id);
    if (!state) return;
    // These defaults stand for the history tab, where no pack is looked up.
    unsigned downloadType = 0;
    bool link = false;
    if (!history) {
        const auto pack = getFrameSection(section);
        // The pack can be used without a null check because packIdOfSection found it through the
        // same lookup just above.
        downloadType = static_cast<unsigned>(pack->downloadType);
        link = hasLink(*pack);
    }
    const int kind = SPXStampSectionMenus::menuKindFor(history, downloadType,
                                                       state->downloadStatus == SPXSectionDownloadStatusDownloaded, link);
    const auto menu = menuOfKind(kind);
    if (!menu) return;
    // The menus are subviews of the controller's view, not of the table, so the header's frame is
    // converted to that view's coordinates.
    const auto rect = header->convertRect_toView(header->bounds(), view().get());
    hideSectionMenusWithoutMenuType(kind);
    const auto key = static_cast<std::uint32_t>(section);
    // One menu serves many headers, and its key says which section it is open for. If it is open
    // for section 2, a tap on section 5 finds another key and shows it again there, while a second
    // tap on section 2 closes it.
    if (menu->isHidden() || menu->key() != key) {
        menu->hideSectionMenuView();
        menu->showSectionMenuView_key_button(rect, key, std::static_pointer_cast<Button>(sender.shared_from_this()));
    } else {
        hideSectionMenus();
    }
}

void SPXPostFrameTableViewController::didSelectRow_atIndex_withKey(SPXSectionMenuView* menu, std::uint32_t index,
                                                                   std::uint32_t key) {
    hideSectionMenus();
    // Accepts a tap only from the menu now in the slot its tag names; a menu replaced by
    // setupSectionMenus no longer matches.
    if (!menu || menuOfKind(static_cast<int>(menu->tag())).get() != menu) return;
    const std::int64_t section = key;
    enum Action { kNothing, kShowDetail, kOpenLink, kAskDelete };
    Action action = kNothing;
    // Position alone does not identify an entry: entry 1 is Website in menu 4 but Delete Section
    // in menu 5. Menus 1 to 3 have a single entry and ignore the index; in the others an index
    // past the last entry does nothing.
    switch (menu->tag()) {
        case 1: action = kShowDetail; break;
        case 2: action = kOpenLink; break;
        case 3: action = kAskDelete; break;
        case 4: action = index == 0 ? kShowDetail : index == 1 ? kOpenLink : kNothing; break;
        case 5: action = index == 0 ? kShowDetail : index == 1 ? kAskDelete : kNothing; break;
        case 6: action = index == 0 ? kShowDetail : index == 1 ? kOpenLink : index == 2 ? kAskDelete : kNothing; break;
        default: break;
    }
    switch (action) {
        case kShowDetail: selectSectionDetailMenu(section); break;
        case kOpenLink: selectSectionAuthorLinkMenu(section); break;
        case kAskDelete: selectSectionDeleteMenu(section); break;
        case kNothing: break;
    }
}

void SPXPostFrameTableViewController::selectSectionDetailMenu(std::int64_t section) {
    // Hands over the pack object itself, since didSelectSection searches the list by pointer.
    if (auto pack = getFrameSection(section)) didSelectSection(pack);
}

void SPXPostFrameTableViewController::selectSectionAuthorLinkMenu(std::int64_t section) {
    // Logged before the checks, so a tap counts even if no page can be opened.
    TapsyTracker::didClickWithAreaId_action_documentId(kStatsArea, "website", sectionTitleWithSection(section));
    const auto pack = getFrameSection(section);
    if (!pack || !hasLink(*pack)) return;
    const auto url = platform::foundation::URL::URLWithString(*pack->sponsorLink);
    if (!url) return;
    presentViewController_animated_completion(SPXWebViewController::initWithURL(*url), true, nullptr);
}

// ---- Folding ----

void SPXPostFrameTableViewController::setFold(std::int64_t section, bool fold) {
    // Shared by folding and unfolding. The title is logged first, then the section number is
    // resolved to a pack id, under which the fold state is kept. A section without an id is logged
    // but changes nothing.
    TapsyTracker::didClickWithAreaId_action_documentId(kStatsArea, fold ? "closeselect" : "openselect",
                                                       sectionTitleWithSection(section));
    const auto id = packIdOfSection(section);
    if (!id) return;
    auto states = SPXFrameSectionStateManager::sharedObject();
    auto state = states->sectionStateInfo(*id);
    state->fold = fold;
    // Stored before the reload so that the table is rebuilt with the new fold state.
    states->setSectionStateInfo(state);
    reloadCurrentTable();
    // The delegate hears last, when state and table already agree, and receives the pack id and
    // not the section number.
    if (auto target = delegate_.lock())
        target->postFrameTableViewController_didFold_section_ofCategory(this, fold, *id, tabIndex_);
}

void SPXPostFrameTableViewController::selectSectionFoldMenu(Button& sender) {
    // With a menu open the tap only closes it.
    if (isAnySectionMenuShown()) {
        hideSectionMenus();
        return;
    }
    // Here the tapped button carries the section number in its own tag, unlike the menu button,
    // whose header carries it.
    setFold(sender.tag(), true);
}

void SPXPostFrameTableViewController::selectSectionUnFoldMenu(Button& sender) {
    if (isAnySectionMenuShown()) {
        hideSectionMenus();
        return;
    }
    selectSectionUnFoldMenuWithSection(sender.tag());
}

// Unfolds without looking for an open menu, so deleteSection can call it directly. It still logs
// "openselect" and informs the delegate.
void SPXPostFrameTableViewController::selectSectionUnFoldMenuWithSection(std::int64_t section) { setFold(section, false); }

// ---- Deleting ----

void SPXPostFrameTableViewController::selectSectionDeleteMenu(std::int64_t section) {
    TapsyTracker::didClickWithAreaId_action_documentId(kStatsArea, "deleteselect", sectionTitleWithSection(section));
    // The controller keeps the alert in deleteAlert_, so the alert's action refers back to it
    // weakly. Nothing is deleted until the right button runs that action; the left one has none.
    std::weak_ptr<SPXPostFrameTableViewController> weak = std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    deleteAlert_ = SPXCustomAlertView::initWithStyle(2);
    deleteAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_delete"),
        [weak, section] {
            if (auto list = weak.lock()) list->deleteSection(section);
        },
        true);
}

void SPXPostFrameTableViewController::deleteSection(std::int64_t section) {
    // Fetched before anything is removed, because afterwards the same section number may stand for
    // another pack or for none. In the history tab it stays null, which also skips the preview
    // check.
    const auto pack = tabIndex_ == SPXFrameTabIndexHistory ? nullptr : getFrameSection(section);
    // A preview of a frame of that pack goes first.
    if (pack && previewController_ && previewController_->selectedFrame() &&
        previewController_->selectedFrame()->sectionId == pack->sectionId)
        hideFramePreviewWithAnimation(true);
    // Must come before the removal, while the section number still resolves to this pack's id.
    // Without it the state record, which outlives the pack's data, would keep the pack folded.
    selectSectionUnFoldMenuWithSection(section);

    if (tabIndex_ == SPXFrameTabIndexHistory) {
        SPXHistoryFrameTableView::removeSection(section);
        reloadCurrentTable();
        // The delegate is told with -2 only when the last history entry has gone; removing one of
        // several sends no order change.
        if (SPXPostFrameHistory::sharedHistory()->frameHistoryList().empty()) notifyOrderChanged(-2);
        updateNavigationItem();
        return;
    }
    if (!pack) return;
    auto states = SPXFrameSectionStateManager::sharedObject();
    auto state = states->sectionStateInfo(pack->sectionId);
    // The record is reset, not dropped. handleSectionMenu reads this status when it chooses a
    // menu, so a deleted pack must not stay marked as downloaded.
    state->downloadStatus = SPXSectionDownloadStatusNone;
    state->isDownloading = false;
    state->isExpiredConfirmed = false;
    // A pack fetched again counts its frames anew.
    state->setNumberOfItemsInSection(-1);
    states->setSectionStateInfo(state);
    auto store = SPXPostDecoList::sharedObject();
    // The data goes before the category check, the reload and the mark update, so that those work
    // on a list without the pack.
    store->removeFrameSectionData(pack->sectionId);
    store->removeExpiredFrameSection();
    checkNullCategory();
    if (tableView_) tableView_->setIsTableUpdate(true);
    reloadCurrentTable();
    updateNewMarkStatus();
    updateNavigationItem();
    notifyOrderChanged(-1);
}

// The section may be a signal and not a position: deleteSection passes -1 after removing a pack
// and -2 once the history is empty. If the delegate is gone, the call does nothing.
void SPXPostFrameTableViewController::notifyOrderChanged(std::int64_t section) {
    if (auto target = delegate_.lock())
        target->postFrameTableViewController_didChangeSectionOrderOfCategory_section(this, tabIndex_, section);
}
