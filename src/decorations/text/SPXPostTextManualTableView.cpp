/*
 * Groups the catalogue's fonts into sections by download state and language, and acts as data
 * source and delegate of its own table. updateSectionFontList_device fills two parallel lists, the
 * fonts and the language code of each section, and the table callbacks, folding, menu and deletion
 * index into them by section number. Changes to a font go through its flags, the history, the
 * store and the state manager, followed by a rebuild that sorts the fonts anew. New marks seen in
 * rows are collected while the list shows and settled by updateTabNewMark. Expiry is applied as a
 * side effect of the test that filters the fonts.
 */
#include "decorations/text/SPXPostTextManualTableView.h"

#include <algorithm>
#include <strings.h>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXFontState.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "decorations/text/SPXPostFontCell.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "foundation/NSDateSPXAdditions.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "store/SPXFontDownloadViewController.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXExpiredItemCell.h"

using platform::foundation::Date;

namespace {

constexpr const char* kDownloadedCellId = "__kPostFontDownloadedCellID__";
constexpr const char* kDownloadableCellId = "__kPostFontDownloadableCellID__";
constexpr const char* kExpiredCellId = "__kExpiredItemCell__";

bool sameCode(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The detail entry of a language, found without regard to case.
std::shared_ptr<SPXCamFontDetail> detailFor(const SPXCamFont& font, const std::string& code) {
    // The first match wins, and a font without the language gives null, which is how the section
    // builder tells that a font does not belong to a language.
    for (const auto& [language, detail] : font.details)
        if (sameCode(language, code)) return detail;
    return nullptr;
}

// The name a font's stamps are kept under in the text history: its state's PostScript name, else
// the catalogue's. None for a font never read: falling back to the system font's name would
// take the system font's stamps out of the history.
std::optional<std::string> historyName(const SPXCamFont& font) {
    if (auto name = SPXFontStateManager::sharedObject()->fontState(font.fontId)->fontPostscriptName()) return name;
    return font.fontPostscriptName;
}

bool pastEndOfDay(const std::optional<Date>& date, Date now) {
    // The comparison is strict, so the instant of the computed midnight itself does not count as
    // past.
    return now > NSDateStampDownload::calculateTomorrowMidnight(date);
}

}  // namespace

std::shared_ptr<SPXPostTextManualTableView> SPXPostTextManualTableView::create(
    const platform::graphics::Rect& frame, const std::shared_ptr<platform::ui::ViewController>& owner,
    const std::string& userLanguageCode, const std::string& deviceLanguageCode) {
    // initView calls shared_from_this, which works only once a shared_ptr owns the table, so it
    // cannot run in the constructor. The owner is stored first because the section menu is added
    // to its view.
    auto table = std::make_shared<SPXPostTextManualTableView>(frame);
    table->viewController_ = owner;
    table->userLanguageCode_ = userLanguageCode;
    table->deviceLanguageCode_ = deviceLanguageCode;
    table->initView();
    return table;
}

SPXPostTextManualTableView::SPXPostTextManualTableView(const platform::graphics::Rect& frame)
    : SPXPostTableView(frame, platform::ui::TableViewStyle::Plain) {}

SPXPostTextManualTableView::~SPXPostTextManualTableView() {
    // The menu is a subview of the controller's view, not of this table, so it would stay on
    // screen if it were not taken out here.
    if (sectionMenu2nd_) sectionMenu2nd_->removeFromSuperview();
}

void SPXPostTextManualTableView::initView() {
    auto self = std::dynamic_pointer_cast<SPXPostTextManualTableView>(shared_from_this());
    setDataSource(self);
    setDelegate(self);
    languageNames_ = SPXSettings::getSupportedLanguageNames();
    sectionStateManager_ = SPXTextSectionStateManager::sharedObject();
    fontStateMangager_ = SPXFontStateManager::sharedObject();
    setupSectionMenu2nd();
}

// Titles and icons pair up by position, and that position comes back as the index in
// didSelectRow_atIndex_withKey: 0 edits, 1 deletes. Reordering one place means reordering the
// other.
void SPXPostTextManualTableView::setupSectionMenu2nd() {
    sectionMenu2nd_ = SPXSectionMenuView::initWithTitle_icon(
        {SPXLocalizedString("Edit Section"), SPXLocalizedString("Delete Section")},
        {SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(std::string("list_layer_icon_arrow"))->color(71)),
         SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(std::string("list_layer_icon_del"))->color(71))});
    sectionMenu2nd_->setDelegate(std::dynamic_pointer_cast<SPXPostTextManualTableView>(shared_from_this()));
    sectionMenu2nd_->setHidden(true);
    if (auto controller = owner()) controller->view()->addSubview(sectionMenu2nd_);
}

std::string SPXPostTextManualTableView::languageName(const std::string& code) const {
    // An unknown code, or an entry that is not a string, gives "ALL". updateSectionFontList_device
    // relies on this to tell that a language is not supported and gets no sections of its own.
    for (const auto& [key, value] : languageNames_)
        if (sameCode(key, code) && value.asString()) return *value.asString();
    return "ALL";
}

std::string SPXPostTextManualTableView::displayName(const FontPtr& font, const std::string& code) const {
    // A missing font, language entry or name all give an empty string, so callers need no null
    // check.
    auto detail = font ? detailFor(*font, code) : nullptr;
    return detail ? detail->name.value_or("") : std::string();
}

// ---- Sections ----

void SPXPostTextManualTableView::updateSectionFontList_device(const std::string& userCode, const std::string& deviceCode) {
    userLanguageCode_ = userCode;
    deviceLanguageCode_ = deviceCode;
    // All three lists are emptied together; sectionFontList_ and sectionLangCodeList_ must keep
    // the same length and order.
    sectionFontList_.clear();
    sectionLangCodeList_.clear();
    downloadedAllLanguageFont_.clear();
    std::vector<FontPtr> downloadableAll, userDownloaded, userDownloadable, deviceDownloaded, deviceDownloadable;
    const bool hasUser = languageName(userCode) != "ALL";
    // The device language is dropped when it equals the user's, so that the same fonts are not
    // listed twice: user "ko" with device "KO" gives only the user's sections.
    const bool hasDevice = !sameCode(deviceCode, userCode) && languageName(deviceCode) != "ALL";
    bool newMarkDue = false;
    if (fontList_) {
        // The loop walks a copy because isExpiredFont can remove a font from the store and call
        // the delegate on the way.
        for (const FontPtr& font : std::vector<FontPtr>(fontList_->list)) {
            // This test must come before the flags are read: it can turn a downloaded font back
            // into one to download, and the lines below then sort it by the new state.
            if (!font || isExpiredFont(font)) continue;
            if (!font->isDownloaded && checkNewMarkStatus(font)) newMarkDue = true;
            // A font can land in up to three lists. With user "ko" and device "ja", a downloaded
            // font that has both details goes into the user's, the device's and the all-languages
            // list.
            if (hasUser && detailFor(*font, userCode)) (font->isDownloaded ? userDownloaded : userDownloadable).push_back(font);
            if (hasDevice && detailFor(*font, deviceCode))
                (font->isDownloaded ? deviceDownloaded : deviceDownloadable).push_back(font);
            (font->isDownloaded ? downloadedAllLanguageFont_ : downloadableAll).push_back(font);
        }
    }
    // Empty groups are skipped, so each section holds at least one font. The header, the menu and
    // other code call front() on that ground.
    auto add = [this](const std::vector<FontPtr>& fonts, const std::string& code) {
        if (fonts.empty()) return;
        sectionFontList_.push_back(fonts);
        sectionLangCodeList_.push_back(code);
    };
    // Downloaded sections come first, and in each half the order is user, device, then all
    // languages. With only downloadable fonts that match neither language, the result is a single
    // section, number 0.
    add(userDownloaded, userCode);
    add(deviceDownloaded, deviceCode);
    add(downloadedAllLanguageFont_, "en");
    add(userDownloadable, userCode);
    add(deviceDownloadable, deviceCode);
    add(downloadableAll, "en");
    // The delegate is told last, when the lists are complete.
    if (auto delegate = tableDelegate()) {
        delegate->updateTabNewMark(newMarkDue);
        delegate->updateEmptyView(sectionFontList_.empty());
    }
}

void SPXPostTextManualTableView::rebuild() {
    // The lists must be ready before the reload, since the table callbacks read them.
    updateSectionFontList_device(userLanguageCode_, deviceLanguageCode_);
    reloadData();
}

// Not a plain query: for a downloaded font it may drop the history, clear the download and take
// the font out of the store. True means that the font should leave the list altogether.
bool SPXPostTextManualTableView::isExpiredFont(const FontPtr& font) {
    const Date now = SPXDecoClock::now();
    if (!font->isDownloaded && !font->isDownloading) return pastEndOfDay(font->downloadableDate, now);
    // A font being downloaded stays listed even if its download date has passed meanwhile.
    if (!font->isDownloaded) return false;
    const bool validityOver = now > font->useValidDate;
    const bool graceOver = now > NSDateSPXAdditions::addDaysMidnight(font->useValidDate, 7);
    // The history goes as soon as the validity ends, while the font may still stay in the list. As
    // long as it counts as downloaded, each further call asks for this again.
    if (validityOver) {
        forgetHistory(font);
    }
    // For a font whose validity ended three days ago and that is not confirmed, graceOver is
    // false, so the font is kept and the result is false. Once it is confirmed, or the limit
    // computed with 7 days has passed, it stops being a download; it then stays as a downloadable
    // font if its download date is still open.
    if ((validityOver && font->isExpiredConfirmed) || graceOver) {
        font->isDownloaded = false;
        font->useValidDate = SPXFontState::kUnlimitedDate;
        if (auto store = SPXPostDecoList::sharedObject()) store->removeFont(*font);
        return pastEndOfDay(font->downloadableDate, now);
    }
    return false;
}

bool SPXPostTextManualTableView::checkNewMarkStatus(const FontPtr& font) {
    // Pending: the row shows the mark until the tab is left after it was seen.
    return font && SPXPostManualFontCell::isNewMarkPending(*font);
}

void SPXPostTextManualTableView::forgetHistory(const FontPtr& font) {
    auto delegate = tableDelegate();
    auto name = historyName(*font);
    // Without a delegate or a known name nothing is deleted.
    if (delegate && name) delegate->deleteHistoryFont(*name);
}

// The list is only searched, so a repeated id does no harm; updateTabNewMark(true) empties it.
void SPXPostTextManualTableView::addNewDownloadList(std::int64_t fontId) { recentDownloadedList_.push_back(fontId); }

void SPXPostTextManualTableView::updateTabNewMark(bool clearRecentDownloads) {
    handleToucheEvent();
    // The seen dates go into the fonts before the scan below, because checkNewMarkStatus compares
    // against them. In the other order, marks that were just seen would still count as pending.
    for (const FontPtr& font : newmarkCheckedFontList_)
        if (font->newmarkDate) font->lastCheckedNewMarkDate = *font->newmarkDate;
    bool pending = false, needsRebuild = false;
    // The scan runs on a copy and only notes that a rebuild is needed, as isExpiredFont calls out
    // to the delegate and the store and a rebuild would replace the lists being walked.
    for (const auto& fonts : std::vector<std::vector<FontPtr>>(sectionFontList_)) {
        for (const FontPtr& font : fonts) {
            if (!font->isDownloaded && font->newmarkDate && font->lastCheckedNewMarkDate != *font->newmarkDate &&
                checkNewMarkStatus(font))
                pending = true;
            if (isExpiredFont(font)) needsRebuild = true;
        }
    }
    newmarkCheckedFontList_.clear();
    if (clearRecentDownloads) recentDownloadedList_.clear();
    if (auto delegate = tableDelegate()) delegate->updateTabNewMark(pending);
    // The rebuild comes after the collected fonts are cleared, and it reports the tab's new mark
    // to the delegate once more, from the new lists.
    if (needsRebuild) rebuild();
}

void SPXPostTextManualTableView::scrollToDownloadFont(std::int64_t fontId) {
    for (std::size_t section = 0; section < sectionFontList_.size(); ++section) {
        const auto& fonts = sectionFontList_[section];
        for (std::size_t row = 0; row < fonts.size(); ++row) {
            // The first section that holds the font decides. Since downloaded sections come first,
            // a font just downloaded is found there, and if that section is folded the search ends
            // without scrolling, even if a later section shows the font too.
            if (fonts[row]->fontId != fontId) continue;
            if (isSectionFolded(static_cast<std::int64_t>(section))) return;
            platform::ui::IndexPath path{static_cast<std::int64_t>(section), static_cast<std::int64_t>(row)};
            scrollToRowAtIndexPath_atScrollPosition_animated(path, platform::ui::TableViewScrollPosition::Top, false);
            // Only the last row of the last section is pushed a further 30 points.
            if (section + 1 == sectionFontList_.size() && row + 1 == fonts.size()) {
                auto offset = contentOffset();
                offset.y += 30;
                setContentOffset(offset);
            }
            return;
        }
    }
}

void SPXPostTextManualTableView::handleDownloadButton_LanguageCode(const FontPtr& font, const std::string& code) {
    if (!font) return;
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_fsd", "select", displayName(font, code));
    // Passing false keeps the highlight of recent downloads. The call also closes the section
    // menu, settles the marks seen so far and may rebuild the lists.
    updateTabNewMark(false);
    auto page = std::make_shared<SPXFontDownloadViewController>();
    page->setFontInfo(font);
    page->setLanguageCode(code);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(page);
    std::weak_ptr<platform::ui::ViewController> weakOwner = viewController_;
    // The page is presented from the main queue after this call has returned. The block keeps the
    // navigation controller alive until then but holds the owner weakly, so nothing is presented
    // if the owner is gone.
    platform::dispatch::DispatchQueue::main()->async([weakOwner, navigation] {
        if (auto controller = weakOwner.lock()) controller->presentViewController_animated_completion(navigation, true, nullptr);
    });
    // A font whose download date has passed while its row was showing is sorted out here; the
    // reload below then runs in either case.
    if (pastEndOfDay(font->downloadableDate, SPXDecoClock::now()))
        updateSectionFontList_device(userLanguageCode_, deviceLanguageCode_);
    reloadData();
}

// Shared by the edit screen's deletion and the confirmation of an expired font. The font object
// itself lives on: the rebuild moves it to the downloadable sections, or leaves it out if its
// download date has passed.
void SPXPostTextManualTableView::fontEditDeleteFont(const FontPtr& font) {
    if (!font) return;
    font->isDownloaded = false;
    font->useValidDate = SPXFontState::kUnlimitedDate;
    forgetHistory(font);
    if (auto store = SPXPostDecoList::sharedObject()) store->removeFont(*font);
    if (font->newmarkDate) fontStateMangager_->fontState(font->fontId)->setLastCheckedNewMarkDate(*font->newmarkDate);
    rebuild();
}

void SPXPostTextManualTableView::deleteSection(std::int64_t section) {
    // The number may come from an alert that stayed open while the lists changed, so it is checked
    // again here.
    if (section < 0 || static_cast<std::size_t>(section) >= sectionFontList_.size()) return;
    // The copy keeps the set of fonts fixed while the delegate and the store are called, and until
    // the rebuild empties the lists.
    const std::vector<FontPtr> fonts = sectionFontList_[static_cast<std::size_t>(section)];
    for (const FontPtr& font : fonts) {
        // The flag belongs to the font, not to the section. Deleting the user's language section
        // therefore also takes these fonts out of the downloaded section of all languages.
        font->isDownloaded = false;
        forgetHistory(font);
    }
    if (auto store = SPXPostDecoList::sharedObject()) store->removeFonts(fonts);
    for (const FontPtr& font : fonts)
        if (font->newmarkDate) fontStateMangager_->fontState(font->fontId)->setLastCheckedNewMarkDate(*font->newmarkDate);
    rebuild();
}

void SPXPostTextManualTableView::handleExpiredFontConfirm(const platform::ui::IndexPath& indexPath) {
    // The local pointer keeps the font alive while the rebuild inside fontEditDeleteFont clears
    // the section lists.
    FontPtr font = fontAt(indexPath);
    if (!font) return;
    // The confirmation is set both on the font in use and on its state in the state manager.
    font->isExpiredConfirmed = true;
    fontStateMangager_->fontState(font->fontId)->setIsExpiredConfirmed(true);
    fontEditDeleteFont(font);
}

// ---- Folding and the section menu ----

std::string SPXPostTextManualTableView::sectionKey(std::int64_t section) const {
    // The key joins language name and download state, so a language named Korean gives
    // "Korean(Downloaded)" and "Korean(Download)", which fold separately. One font can speak for
    // the section because a section never mixes the two states when it is built. A section out of
    // range gives an empty key.
    const auto index = static_cast<std::size_t>(section);
    if (section < 0 || index >= sectionFontList_.size() || sectionFontList_[index].empty()) return {};
    const bool downloaded = sectionFontList_[index].front()->isDownloaded;
    return languageName(sectionLangCodeList_[index]) + (downloaded ? "(Downloaded)" : "(Download)");
}

// The title is the localized counterpart of sectionKey; the key keeps fixed English suffixes so
// that fold states do not depend on the text shown.
std::string SPXPostTextManualTableView::sectionTitle(std::int64_t section) const {
    const auto index = static_cast<std::size_t>(section);
    if (section < 0 || index >= sectionFontList_.size() || sectionFontList_[index].empty()) return {};
    const bool downloaded = sectionFontList_[index].front()->isDownloaded;
    return languageName(sectionLangCodeList_[index]) + " : " +
           SPXLocalizedString(downloaded ? "Download Completed" : "Download Available");
}

bool SPXPostTextManualTableView::isSectionFolded(std::int64_t section) const {
    const std::string key = sectionKey(section);
    // Fold states are looked up by key and not by number, so they follow a section when a rebuild
    // shifts the numbers. An empty key counts as unfolded.
    return !key.empty() && sectionStateManager_->sectionStateInfoWithSectionKey(key)->isFolded();
}

void SPXPostTextManualTableView::tapSection(std::int64_t section) {
    // While the menu is open, a tap on a header only closes it and leaves the folding as it is.
    if (sectionMenu2nd_ && !sectionMenu2nd_->isHidden()) {
        handleToucheEvent();
        return;
    }
    const std::string key = sectionKey(section);
    if (key.empty()) return;
    auto state = sectionStateManager_->sectionStateInfoWithSectionKey(key);
    // The event is chosen before the state flips: a folded section is about to open, hence
    // "openselect".
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_fms", state->isFolded() ? "openselect" : "closeselect", key);
    state->setIsFolded(!state->isFolded());
    reloadData();
}

void SPXPostTextManualTableView::tapSectionMenu(std::int64_t section) {
    // On a folded section the menu button acts as the header does, so the first tap unfolds it and
    // the next can open the menu.
    if (isSectionFolded(section)) {
        tapSection(section);
        return;
    }
    const auto index = static_cast<std::size_t>(section);
    if (section < 0 || index >= sectionFontList_.size() || !sectionFontList_[index].front()->isDownloaded) return;
    // A second tap on the button of the section whose menu is open closes it. A tap for another
    // section falls through, closes the old menu and opens the new one.
    if (menuSection_ == section && sectionMenu2nd_ && !sectionMenu2nd_->isHidden()) {
        handleToucheEvent();
        return;
    }
    handleToucheEvent();
    menuSection_ = section;
    if (!sectionMenu2nd_) return;
    auto controller = owner();
    auto rect = rectForHeaderInSection(section);
    // The header's rectangle is in table coordinates, while the menu lies in the controller's
    // view, so it has to be converted to appear next to the header.
    if (controller) rect = convertRect_toView(rect, controller->view().get());
    // The section number travels as the menu's key and comes back in didSelectRow_atIndex_withKey.
    sectionMenu2nd_->showSectionMenuView_key_button(rect, static_cast<std::uint32_t>(section), nullptr);
}

void SPXPostTextManualTableView::didSelectRow_atIndex_withKey(SPXSectionMenuView*, std::uint32_t index,
                                                              std::uint32_t key) {
    handleToucheEvent();
    const auto section = static_cast<std::int64_t>(key);
    const auto slot = static_cast<std::size_t>(key);
    // The lists may have become shorter while the menu was open, so the key is checked before it
    // is used.
    if (slot >= sectionFontList_.size()) return;
    const std::string sectionName = sectionKey(section);
    if (index == 0) {
        TapsyTracker::didClickWithAreaId_action_documentId("cmr_fms", "editselect", sectionName);
        editScreen_ = std::make_shared<SPXFontEditTableViewController>(
            sectionFontList_[slot], languageName(sectionLangCodeList_[slot]), textInput_, sectionLangCodeList_[slot]);
        editScreen_->setDelegate(std::dynamic_pointer_cast<SPXPostTextManualTableView>(shared_from_this()));
        if (auto controller = owner())
            if (auto navigation = controller->navigationController())
                navigation->pushViewController_animated(editScreen_, true);
    } else if (index == 1) {
        TapsyTracker::didClickWithAreaId_action_documentId("cmr_fms", "deleteselect", sectionName);
        // The table holds the alert and the alert is given this action, so a strong pointer here
        // could keep both alive in a circle.
        std::weak_ptr<SPXPostTextManualTableView> weak =
            std::dynamic_pointer_cast<SPXPostTextManualTableView>(shared_from_this());
        lastAlert_ = SPXCustomAlertView::initWithStyle(2);
        lastAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("alert_cancel"), nullptr,
            SPXLocalizedString("alert_clear_all"),
            [weak, section] {
                if (auto self = weak.lock()) self->deleteSection(section);
            },
            true);
    }
}

// Called at the start of most actions on the list, so that an open menu does not stay over changed
// content.
void SPXPostTextManualTableView::handleToucheEvent() {
    if (sectionMenu2nd_) sectionMenu2nd_->hideSectionMenuView();
}

// ---- Table ----

SPXPostTextManualTableView::FontPtr SPXPostTextManualTableView::fontAt(const platform::ui::IndexPath& indexPath) const {
    // The signs are checked before the casts, since a negative number would turn into a huge
    // unsigned one. A path outside the lists gives null, and callers treat that as nothing to do.
    if (indexPath.section() < 0 || indexPath.row() < 0) return nullptr;
    const auto section = static_cast<std::size_t>(indexPath.section());
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (section >= sectionFontList_.size() || row >= sectionFontList_[section].size()) return nullptr;
    return sectionFontList_[section][row];
}

std::optional<std::int64_t> SPXPostTextManualTableView::numberOfSectionsInTableView(platform::ui::TableView&) {
    return static_cast<std::int64_t>(sectionFontList_.size());
}

std::int64_t SPXPostTextManualTableView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t section) {
    if (section < 0 || static_cast<std::size_t>(section) >= sectionFontList_.size()) return 0;
    // A folded section still reports one row, its first font, which showFold covers with the fade.
    if (isSectionFolded(section)) return 1;
    return static_cast<std::int64_t>(sectionFontList_[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<platform::ui::TableViewCell> SPXPostTextManualTableView::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) {
    FontPtr font = fontAt(indexPath);
    // A font found by fontAt proves that the section number is valid for the parallel code list
    // too.
    const std::string code =
        font ? sectionLangCodeList_[static_cast<std::size_t>(indexPath.section())] : std::string("en");
    // The states select three kinds of row: not downloaded, downloaded but waiting for
    // confirmation, and downloaded. The comparisons of identifier below compare pointers, which
    // works because it is always one of these three constants.
    const char* identifier = !font || !font->isDownloaded        ? kDownloadableCellId
                             : font->isWaitingForConfirmation() ? kExpiredCellId
                                                                 : kDownloadedCellId;
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell && identifier == kExpiredCellId) {
        // The store's expiry row (type 1: a font), confirmed through its button.
        std::weak_ptr<SPXPostTextManualTableView> weak = std::dynamic_pointer_cast<SPXPostTextManualTableView>(shared_from_this());
        cell = SPXExpiredItemCell::initWithType(1, [weak](const platform::ui::IndexPath& path) {
            if (auto self = weak.lock()) self->handleExpiredFontConfirm(path);
        }, identifier);
    }
    if (!cell && identifier == kDownloadedCellId)
        cell = SPXPostFontCell::initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle::Subtitle, identifier);
    if (!cell && identifier == kDownloadableCellId)
        cell = SPXPostManualFontCell::initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle::Subtitle, identifier);
    // A plain cell is the last resort, so that the table always gets a row.
    if (!cell) cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Subtitle, identifier);
    if (!font) return cell;
    const float width = bounds().size.width;
    // The height comes from the table's own height method, so the cell's frame, its background and
    // the fold cover agree with the space given to the row.
    const float height = tableView_heightForRowAtIndexPath(table, indexPath).value_or(kPlainRowHeight);
    cell->setFrame(platform::graphics::Rect(0, 0, width, height));
    if (identifier == kExpiredCellId) {
        // The path is set on each fill, because a reused cell would otherwise still carry the path
        // of its earlier row.
        if (auto expired = std::dynamic_pointer_cast<SPXExpiredItemCell>(cell)) expired->setIndexPath(indexPath);
        else cell->textLabel()->setText(displayName(font, code));
    } else if (auto row = std::dynamic_pointer_cast<SPXPostFontCell>(cell)) {
        // A recent download shows on colour key 70 until the tab is left.
        const bool recent = std::find(recentDownloadedList_.begin(), recentDownloadedList_.end(), font->fontId) !=
                            recentDownloadedList_.end();
        cell->setTag(recent ? 70 : 0);
        row->cellBackgroundView()->setFrame(platform::graphics::Rect(0, 0, width, height));
        row->cellBackgroundView()->setBackgroundColor(
            recent ? SPXSkinManager::colorFromColorKey(70).value_or(platform::graphics::Color::clear())
                   : platform::graphics::Color::clear());
        // The sample is drawn in the font itself, registered for the row while the list shows; a
        // font registered before the row (the stamp's font) is not the row's to give back.
        rowFonts_.registerFont(font);
        row->updateViewWithOriginalFontName_localizedFontName_textInput(SPXFontManager::getFontPostscriptNameFromFontState(font),
                                                                        displayName(font, code), textInput_);
        // The fold state is applied before the fade image is chosen; the image is set even on an
        // unfolded row, where it stays hidden.
        showFold(row->coverButton(), row->fadeImageView(), indexPath.section(), height);
        // Over a folded section the fade takes the row's highlight too.
        if (recent)
            row->fadeImageView()->setImage(SPXSkinManager::alphaAppliedColorImage_skinModel(
                SPXSkinManager::classicImageWithName(std::string_view("list_section_stamp_fadeout_yellow.png")),
                SPXSkinModel::skinModelWithColorKey(70)));
        else
            SPXSkinManager::setCommonFoldedSectionBackground(row->fadeImageView());
    } else if (auto row = std::dynamic_pointer_cast<SPXPostManualFontCell>(cell)) {
        showFold(row->coverButton(), row->fadeImageView(), indexPath.section(), height);
        row->setDelegate(std::dynamic_pointer_cast<SPXPostTextManualTableView>(shared_from_this()));
        row->updateCellWithStampList_language(font, code);
        // One line between rows: each row's top line except the section's first, and a bottom
        // line only under the very last row of the table.
        const auto& fonts = sectionFontList_[static_cast<std::size_t>(indexPath.section())];
        const bool lastOfTable = static_cast<std::size_t>(indexPath.row()) + 1 == fonts.size() &&
                                 static_cast<std::size_t>(indexPath.section()) + 1 == sectionFontList_.size();
        // At row 0 the top line is hidden, and the others draw the line that parts them from the
        // row above. Both line states are set each time, since a reused cell may come from another
        // position.
        if (row->firstLineView()) row->firstLineView()->setHidden(indexPath.row() == 0);
        if (lastOfTable) row->showLastLine();
        else row->removeLastLine();
        // A row shown with its new mark counts as seen once the tab is left.
        if (font->newmarkDate && font->lastCheckedNewMarkDate != *font->newmarkDate &&
            std::find(newmarkCheckedFontList_.begin(), newmarkCheckedFontList_.end(), font) ==
                newmarkCheckedFontList_.end()) {
            // The font waits in this list while the stored state gets the date at once. The font's
            // own field changes only in updateTabNewMark, which is why the mark stays visible when
            // the row is drawn again. The search above keeps a font that shows in several sections
            // from being added twice.
            newmarkCheckedFontList_.push_back(font);
            fontStateMangager_->fontState(font->fontId)->setLastCheckedNewMarkDate(*font->newmarkDate);
        }
    }
    return cell;
}

void SPXPostTextManualTableView::showFold(const std::shared_ptr<platform::ui::Button>& cover,
                                          const std::shared_ptr<platform::ui::ImageView>& fade, std::int64_t section,
                                          float height) {
    // A folded section shows its first row under the fade image; the cover button unfolds it.
    const bool folded = isSectionFolded(section);
    cover->setHidden(!folded);
    fade->setHidden(!folded);
    cover->setFrame(platform::graphics::Rect(0, 0, bounds().size.width, height));
    // The handler reads the section from the tag, so a reused cell's button acts on the section it
    // now stands in.
    cover->setTag(section);
    std::weak_ptr<SPXPostTextManualTableView> weak =
        std::dynamic_pointer_cast<SPXPostTextManualTableView>(shared_from_this());
    // The earlier handler must go before a new one is added. Otherwise a cell filled twice would
    // call tapSection twice for one tap, folding and unfolding again with no visible effect.
    cover->removeTarget_action_forControlEvents(nullptr, "tapSection:", platform::ui::kControlEventTouchUpInside);
    cover->addTarget_action_forControlEvents(
        {}, "tapSection:",
        [weak](platform::ui::Control& control, platform::ui::Event*) {
            if (auto self = weak.lock()) self->tapSection(control.tag());
        },
        platform::ui::kControlEventTouchUpInside);
}

std::optional<platform::graphics::CGFloat> SPXPostTextManualTableView::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    FontPtr font = fontAt(indexPath);
    // Rows to download, expired rows and paths without a font share the plain height; only a
    // downloaded font that needs no confirmation is measured by its own height.
    if (!font || !font->isDownloaded || font->isWaitingForConfirmation()) return kPlainRowHeight;
    const auto& fonts = sectionFontList_[static_cast<std::size_t>(indexPath.section())];
    // The second argument tells whether this is the section's last row: with three fonts it is
    // true for row 2 only.
    return SPXFontEditTableViewController::rowHeightForFont(font,
                                                            static_cast<std::size_t>(indexPath.row()) + 1 == fonts.size());
}

std::optional<platform::graphics::CGFloat> SPXPostTextManualTableView::tableView_heightForHeaderInSection(
    platform::ui::TableView&, std::int64_t) {
    return kHeaderHeight;
}

std::shared_ptr<platform::ui::View> SPXPostTextManualTableView::tableView_viewForHeaderInSection(
    platform::ui::TableView& table, std::int64_t section) {
    auto header = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    header->setFrame(platform::graphics::Rect{0, 0, table.bounds().size.width, kHeaderHeight});
    header->setTag(section);
    // The skin's section header: its background, the title and the fold arrow.
    SPXSkinManager::setCommonButtonSectionHeaderBackground(header);
    // This has to run before the lookup by tag below, as it is what adds the fold icon to the new
    // header.
    setupSectionTitle_inSection_title(header, section, sectionTitle(section));
    if (auto icon = header->viewWithTag(SPXPostTableView::kFoldIconTag))
        SPXSkinManager::setCommonSectionFoldIcon_isFolded(icon, isSectionFolded(section));
    std::weak_ptr<SPXPostTextManualTableView> weak =
        std::dynamic_pointer_cast<SPXPostTextManualTableView>(shared_from_this());
    header->addTarget_action_forControlEvents(
        {}, "tapSection:", [weak, section](auto&&...) {
            if (auto self = weak.lock()) self->tapSection(section);
        },
        platform::ui::kControlEventTouchUpInside);
    const auto index = static_cast<std::size_t>(section);
    // Only downloaded sections get a menu button, matching the check in tapSectionMenu. A negative
    // section becomes a huge index and fails the range test.
    if (index < sectionFontList_.size() && sectionFontList_[index].front()->isDownloaded) {
        auto menu = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        menu->setFrame(platform::graphics::Rect{table.bounds().size.width - 43, 2, 42, 29});
        menu->setTag(kSectionMenuButtonTag);
        SPXSkinManager::setCommonButtonSectionMenu(menu);
        // The menu reacts when the finger goes down, while the header around it folds on release
        // inside.
        menu->addTarget_action_forControlEvents(
            {}, "tapSectionMenu:", [weak, section](auto&&...) {
                if (auto self = weak.lock()) self->tapSectionMenu(section);
            },
            platform::ui::kControlEventTouchDown);
        header->addSubview(menu);
    }
    return header;
}

void SPXPostTextManualTableView::tableView_didSelectRowAtIndexPath(platform::ui::TableView&,
                                                                   const platform::ui::IndexPath& indexPath) {
    FontPtr font = fontAt(indexPath);
    // A row waiting for confirmation ignores selection; it is settled through its own button.
    if (!font || (font->isDownloaded && font->isWaitingForConfirmation())) return;
    fontStateMangager_->saveFontState();
    handleToucheEvent();
    // The code is copied, because the download path below can rebuild the lists while the string
    // is still in use.
    const std::string code = sectionLangCodeList_[static_cast<std::size_t>(indexPath.section())];
    if (font->isDownloaded) {
        TapsyTracker::didClickWithAreaId_action_documentId("cmr_tfs", "select", font->fileName.value_or(""));
        std::optional<std::string> url;
        // The URL stays empty when the font has none, and the delegate is still called with the
        // name and id.
        if (auto fontURL = font->fontURL()) url = fontURL->absoluteString();
        if (auto delegate = tableDelegate())
            delegate->finishWithFont_fontDisplayName_fontId_fontURL(SPXFontManager::getFontPostscriptNameFromFontState(font),
                                                                    displayName(font, code), font->fontId, url);
    } else {
        // Selecting the row of a font not downloaded takes the same path as its download button.
        handleDownloadButton_LanguageCode(font, code);
    }
}
