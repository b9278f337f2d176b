/*
 * Runs the font picker screen: a history tab, an installed-font tab and a tab for the server's
 * fonts. The mapping file, the installed names and the text history are turned into sections_,
 * which the first two tables share and tell apart by table tag, with modelSection() translating a
 * table's section into an index of sections_. The third tab has its own table view, built when
 * first shown and filled from a cached list and from the server's answer. A choice in any tab ends
 * in finishWithFont_fontDisplayName_fontId_fontURL, which updates the history, settles the font's
 * registration and tells the delegate. Font names must be set up before the mapping is read,
 * because the mapping is filtered by them. Installed names can be read ahead on a background
 * queue, and their shared state is then changed on the main queue.
 */
#include "decorations/text/SPXPostTextTableViewController.h"

#include <algorithm>
#include <strings.h>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/text/SPXPostFontCell.h"
#include "decorations/text/SPXPostTableView.h"
#include "decorations/text/SPXTextInputViewController.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "store/SPXFontDownloadViewController.h"
#include "ui/SPXCategoryEmptyView.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSegmentedControl.h"
#include "ui/SPXStampListErrorView.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

// The languages of the mapping file, in the order it is read.
constexpr const char* kMappingLanguages[] = {"ja", "ko", "zh-hans", "zh-hant", "th", "fr", "es"};

// The list's scroll position, kept from one picker to the next.
struct RememberedPosition {
    // False until rememberPosition() has run; viewDidLoad() then ignores the other fields and
    // picks its default tab.
    bool isSet = false;
    platform::graphics::Point offset;
    int tabIndex = -1;
    // The user language the offset was taken in. Sections differ between languages, so a position
    // kept for one language is not applied to another.
    std::string languageCode;
};
// One record for the whole process, shared by all pickers: rememberPosition() writes it,
// resetTablePosition() clears it and viewDidLoad() reads it.
RememberedPosition& remembered() {
    static RememberedPosition position;
    return position;
}

std::string lower(std::string_view text) { return platform::foundation::lowercaseString(text); }

// Keeps empty pieces, so field positions stay fixed: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty piece. The last piece runs to the end of the text, so the result holds at
// least one element.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return pieces;
        from = at + 1;
    }
}

// Compares codes without regard to case. A code missing from the table gives an empty string,
// which rebuildSections() tests before it uses the name as the title of the full list.
std::string languageName(const std::string& code) {
    const auto names = SPXSettings::getSupportedLanguageNames();
    for (const auto& [key, name] : names)
        if (lower(key) == lower(code)) return name.stringValue();
    return {};
}

}  // namespace

std::shared_ptr<SPXPostTextTableViewController> SPXPostTextTableViewController::create() {
    return std::make_shared<SPXPostTextTableViewController>();
}

void SPXPostTextTableViewController::resetTablePosition() { remembered() = RememberedPosition{}; }

// ---- Font list data ----

void SPXPostTextTableViewController::setupLanguageCodes() {
    // Must run before setupLanguageInfo(), whose last step builds the sections from these codes.
    // Both codes get the same value here, so rebuildSections() adds no separate group for the
    // device language.
    userLanguageCode_ = SPXSettings::getQBLanguageCode();
    deviceLanguageCode_ = userLanguageCode_;
}

namespace {

// Every installed font's name, sorted without regard to case.
std::vector<std::string> installedFontNames() {
    // A name listed under two families is kept once. The list is sorted without regard to case, so
    // "arial" comes before "Courier", where a plain byte comparison would put the capital first.
    std::vector<std::string> names;
    for (const auto& family : platform::graphics::Font::familyNames())
        for (const auto& name : platform::graphics::Font::fontNamesForFamilyName(family))
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

// The names, with each row's sample font measured: the measures are kept by the fonts, so the
// rows sized on the main thread find them.
std::vector<std::string> readInstalledFonts() {
    // Runs on a background queue when called through prepareInstalledFonts(), so it touches no
    // picker state and hands its result back as a value. A name that yields no font is skipped for
    // measuring but stays in the list.
    std::vector<std::string> names = installedFontNames();
    (void)UIFontSPXAdditions::normalTextFontOfSize(SPXPostTextTableViewController::kFontSize)->lineHeight();
    for (const std::string& name : names)
        if (auto font = platform::graphics::Font::fontWithName(name, SPXPostTextTableViewController::kFontSize))
            (void)font->lineHeight();
    return names;
}

// The fonts read ahead; touched on the main thread only.
struct InstalledFonts {
    std::optional<unsigned long> generation;  // the font registry's generation they were read in
    std::vector<std::string> names;
    // True from the start of a reading until its answer is taken on the main queue; it keeps a
    // second reading from starting meanwhile.
    bool reading = false;
    unsigned long readingToken = 0;  // a reading whose token is no longer this one is dropped
    // Blocks to run once when a reading matches the registry's current generation. They wait on
    // through repeated readings.
    std::vector<std::function<void()>> waiting;
    // Replaces readInstalledFonts() when set. It is copied before the reading starts, so changing
    // it does not affect a reading under way.
    std::function<std::vector<std::string>()> reader;
};

// Allocated once and not deleted, so no destructor runs at exit while a queued block might still
// refer to it.
InstalledFonts& installedFonts() {
    static auto* fonts = new InstalledFonts();
    return *fonts;
}

}  // namespace

// Starts a background reading unless one is running or the names are up to date. The result is
// handed over on the main queue, where the blocks waiting for it are run.
void SPXPostTextTableViewController::prepareInstalledFonts() {
    InstalledFonts& fonts = installedFonts();
    if (fonts.reading || installedFontsArePrepared()) return;
    fonts.reading = true;
    // Taken before the reading, so that a change during it shows. If it starts at generation 5 and
    // a font registered meanwhile moves the registry to 6, the names are stored as 5,
    // installedFontsArePrepared() says no, and a new reading starts from 6.
    const unsigned long generation = platform::graphics::FontRegistry::shared().generation();
    const unsigned long token = fonts.readingToken;
    auto reader = fonts.reader ? fonts.reader : std::function<std::vector<std::string>()>(readInstalledFonts);
    platform::dispatch::DispatchQueue::global()->async([reader, generation, token] {
        auto names = std::make_shared<std::vector<std::string>>(reader());
        platform::dispatch::DispatchQueue::main()->async([names, generation, token] {
            InstalledFonts& fonts = installedFonts();
            // setInstalledFontsReaderForTesting() raised the token after this reading began. Its
            // names belong to the former reader, and the reading flag may by now belong to a newer
            // reading, so nothing is touched.
            if (token != fonts.readingToken) return;
            // Must be cleared before the repeated call below, which would otherwise return at once
            // and leave the waiting blocks without an answer.
            fonts.reading = false;
            fonts.names = std::move(*names);
            fonts.generation = generation;
            // Fonts registered meanwhile: read again for those waiting.
            if (!installedFontsArePrepared()) {
                prepareInstalledFonts();
                return;
            }
            // The list is moved out before the blocks run. A block that calls
            // whenInstalledFontsArePrepared() again may append to the member, which must not
            // happen to the vector being walked.
            auto waiting = std::move(fonts.waiting);
            fonts.waiting.clear();
            for (auto& block : waiting) block();
        });
    });
}

// The names count as current only while the registry's generation equals the one they were read
// in; registering a font can therefore make them stale without any call to this class.
bool SPXPostTextTableViewController::installedFontsArePrepared() {
    const InstalledFonts& fonts = installedFonts();
    return fonts.generation && *fonts.generation == platform::graphics::FontRegistry::shared().generation();
}

// The block may run before this call returns, when the names are current, or later on the main
// queue. A caller must not rely on either order. Call it on the main thread, since it touches the
// shared state directly.
void SPXPostTextTableViewController::whenInstalledFontsArePrepared(std::function<void()> block) {
    if (installedFontsArePrepared()) {
        block();
        return;
    }
    installedFonts().waiting.push_back(std::move(block));
    prepareInstalledFonts();
}

// Puts the shared state back to unread. Raising the token makes the answer of a reading under way
// be dropped, and blocks still waiting are discarded without being run.
void SPXPostTextTableViewController::setInstalledFontsReaderForTesting(std::function<std::vector<std::string>()> reader) {
    InstalledFonts& fonts = installedFonts();
    fonts.reader = std::move(reader);
    fonts.generation.reset();
    fonts.names.clear();
    fonts.reading = false;
    fonts.waiting.clear();
    ++fonts.readingToken;
}

// Uses the names read ahead when they are current; otherwise it lists them on the calling thread,
// without measuring the fonts, so the picker has a list either way.
void SPXPostTextTableViewController::setupFontNames() {
    fontNames_ = installedFontsArePrepared() ? installedFonts().names : installedFontNames();
}

// Reads the given text, or the bundled file when there is none. Each line holds a font name, a
// language code and a display name: "ArialMT,JA,Arial" adds "Arial" to the "ja" list and maps
// "Arial" back to "ArialMT". Call setupFontNames() first, as its names decide which lines are
// kept. With no text at all the mappings end up empty and the sections are still rebuilt.
void SPXPostTextTableViewController::setupLanguageInfo(const std::optional<std::string>& mappingText) {
    std::string text;
    if (mappingText) {
        text = *mappingText;
    } else if (auto path = platform::foundation::Bundle::mainBundle()->pathForResource("snaporacore.bundle/csv/font_mapping_list", "csv")) {
        if (auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(*path))
            text.assign(data->begin(), data->end());
    }
    fontNameMapping_.clear();
    localizedFontMapping_.clear();
    // Indexing creates an empty list for each known language. The lookup in the loop below then
    // doubles as the language filter: a code without a list here is skipped.
    for (const char* code : kMappingLanguages) localizedFontMapping_[code];
    for (const std::string& line : split(text, '\n')) {
        // Headings, short lines and lines of other languages are skipped.
        if (line.empty() || line.find("Font name") != std::string::npos) continue;
        const auto fields = split(line, ',');
        // The third field is the display name, so a line without one cannot make a row. Fields
        // after the third are ignored.
        if (fields.size() < 3 || fields[2].empty()) continue;
        const std::string code = lower(fields[1]);
        auto list = localizedFontMapping_.find(code);
        if (list == localizedFontMapping_.end()) continue;
        // Fonts that are not installed are left out, since their rows could not show a sample.
        // With an empty fontNames_ there is nothing to compare with and each line passes.
        if (!fontNames_.empty() && std::find(fontNames_.begin(), fontNames_.end(), fields[0]) == fontNames_.end())
            continue;
        list->second.push_back(fields[2]);
        fontNameMapping_[fields[2]] = fields[0];
    }
    rebuildSections();
}

std::vector<std::string> SPXPostTextTableViewController::localizedFontNames(const std::string& languageCode) const {
    auto found = localizedFontMapping_.find(lower(languageCode));
    return found == localizedFontMapping_.end() ? std::vector<std::string>{} : found->second;
}

// Builds the sections in a fixed order: history, user language, device language, all fonts. The
// history must stay first, because historySectionCount() looks at the front element and
// modelSection() shifts by it. The full list is added without a condition, so sections_ is not
// empty afterwards. Titles also serve as fold keys through sectionKey().
void SPXPostTextTableViewController::rebuildSections() {
    sections_.clear();
    if (auto history = SPXPostTextHistory::sharedHistory(); !history->fontList().empty())
        sections_.push_back(Section{SPXLocalizedString("History"), history->fontList(), true, false});
    const auto userNames = localizedFontNames(userLanguageCode_);
    if (!userNames.empty()) sections_.push_back(Section{languageName(userLanguageCode_), userNames, false, false});
    // Equal codes would list the same fonts twice, so the device language gets its own group only
    // when it differs, ignoring case.
    if (lower(deviceLanguageCode_) != lower(userLanguageCode_)) {
        const auto deviceNames = localizedFontNames(deviceLanguageCode_);
        if (!deviceNames.empty())
            sections_.push_back(Section{languageName(deviceLanguageCode_), deviceNames, false, false});
    }
    // True when neither a history nor a language group was added. The full list then stands alone
    // and carries the user language's name instead of "All", provided the language has one.
    const bool alone = userNames.empty() && sections_.empty();
    std::string allTitle = "All";
    if (alone && !languageName(userLanguageCode_).empty()) allTitle = languageName(userLanguageCode_);
    sections_.push_back(Section{allTitle, fontNames_, false, true});
}

// Takes an index into sections_, not a table's section. The full list already holds real font
// names, the history looks them up in its own map and language groups use the mapping file. A
// display name without an entry is returned as it is, and an index out of range gives an empty
// string.
std::string SPXPostTextTableViewController::fontNameOfRow(std::size_t section, std::size_t row) const {
    if (section >= sections_.size() || row >= sections_[section].displayNames.size()) return {};
    const Section& list = sections_[section];
    const std::string& shown = list.displayNames[row];
    if (list.isAll) return shown;
    if (list.isHistory) {
        const auto map = SPXPostTextHistory::sharedHistory()->fontMapList();
        auto english = map.find(shown);
        return english != map.end() && english->second.isString() ? english->second.stringValue() : shown;
    }
    auto mapped = fontNameMapping_.find(shown);
    return mapped == fontNameMapping_.end() ? shown : mapped->second;
}

// Expects an index into sections_, so callers convert with modelSection() first. The id and URL
// come from the history's map under the keys "<font name>_fontId" and "<font name>_fontURL", so a
// font picked from a language group also gets them when the history knows it.
void SPXPostTextTableViewController::selectRow(std::size_t section, std::size_t row) {
    if (section >= sections_.size() || row >= sections_[section].displayNames.size()) return;
    const std::string shown = sections_[section].displayNames[row];
    const std::string fontName = fontNameOfRow(section, row);
    auto history = SPXPostTextHistory::sharedHistory();
    const auto map = history->fontMapList();
    // Stays -1 for a font without a recorded id. rowHeight() relies on the same convention: only
    // an id of 0 or more is looked up as a downloaded font.
    std::int64_t fontId = -1;
    std::optional<std::string> fontURL;
    if (auto id = map.find(fontName + "_fontId"); id != map.end()) fontId = id->second.integerValue();
    if (auto url = map.find(fontName + "_fontURL"); url != map.end() && url->second.isString()) fontURL = url->second.stringValue();
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_tfs", "select", fontName);
    // Done before the delegate is told, since the delegate may close the picker in answer to the
    // choice.
    rememberPosition();
    // The history keeps the font's id: choosing it again must not lose it. A downloaded font is
    // registered for the delegate as a choice on the download tab is.
    finishWithFont_fontDisplayName_fontId_fontURL(fontName, shown, fontId, fontURL);
}

// tableView_ refers to one of the first two tables and keeps its value while the download tab is
// open, so the tab index decides whose offset is taken. Without a table the earlier record is left
// as it was.
void SPXPostTextTableViewController::rememberPosition() {
    std::shared_ptr<platform::ui::ScrollView> current = tableView_;
    if (tabIndex_ == kDownloadTab && fontManualTableView_) current = fontManualTableView_;
    if (current) remembered() = RememberedPosition{true, current->contentOffset(), tabIndex_, userLanguageCode_};
}

// Writes the fold and font states out, then lets the download table refresh its new marks. That
// call uses the default that also clears the list of recent downloads.
void SPXPostTextTableViewController::saveStatesOnLeaving() {
    SPXTextSectionStateManager::sharedObject()->saveSectionState();
    SPXFontStateManager::sharedObject()->saveFontState();
    if (fontManualTableView_) fontManualTableView_->updateTabNewMark();
}

// Closes whichever way the picker was opened: a presented one is dismissed, a pushed one is
// popped. The position is recorded before either starts, while the table still has its offset.
void SPXPostTextTableViewController::tapCancelButton() {
    rememberPosition();
    if (auto delegate = delegate_.lock()) delegate->postTextTableViewControllerDidCancel();
    if (auto presenter = presentingViewController()) {
        presenter->dismissViewControllerAnimated_completion(true);
    } else if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
    saveStatesOnLeaving();
}

// The counterpart for a pushed picker: states are saved before the delegate hears of the cancel,
// and the screen is popped without looking for a presenter.
void SPXPostTextTableViewController::tapBackButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_tsm", "cancelbutton");
    rememberPosition();
    saveStatesOnLeaving();
    if (auto delegate = delegate_.lock()) delegate->postTextTableViewControllerDidCancel();
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- View ----

void SPXPostTextTableViewController::loadView() {
    setView(std::make_shared<platform::ui::View>(SPXUtility::screenBoundsFixedToPortraitOrientation()));
}

// Builds the screen in an order that matters: the font data first, because the tables ask this
// object for rows; then the tab bar and tables; and last showTab(), which picks the visible table
// and loads it. The download tab's views are left to showTab().
void SPXPostTextTableViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<SPXPostTextTableViewController>(shared_from_this());
    // The handlers below hold the picker weakly. They are kept by views the picker owns, so a
    // strong reference would form a cycle and the picker would not be freed.
    std::weak_ptr<SPXPostTextTableViewController> weak = self;
    if (auto navigation = navigationController()) SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    SPXSkinManager::setCommonTableViewBackground(view());
    auto& item = *navigationItem();
    // Opened from the text menu (font edit) it closes with X; pushed over the input screen its
    // back button returns there.
    if (isFontEditMode_) {
        UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action(
            item, weak, "tapCancelButton", [weak](platform::ui::Control&, platform::ui::Event*) {
                if (auto screen = weak.lock()) screen->tapCancelButton();
            });
    } else {
        UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(
            item, weak, "tapBackButton", [weak](platform::ui::Control&, platform::ui::Event*) {
                if (auto screen = weak.lock()) screen->tapBackButton();
            });
    }
    auto title = std::make_shared<platform::ui::Label>(Rect(0, 0, 120, 32));
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    title->setText(SPXLocalizedString("Font"));
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    // Tapping the title takes the current table back to its top.
    titleButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    titleButton_->setFrame(Rect(0, 0, 120, 32));
    titleButton_->addSubview(title);
    titleButton_->addTarget_action_forControlEvents(
        weak, "tapTitle",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapTitle();
        },
        platform::ui::kControlEventTouchUpInside);
    item.setTitleView(titleButton_);

    // These three calls depend on each other in this order: the language codes choose the groups,
    // and the installed names filter the mapping that setupLanguageInfo() reads before it builds
    // the sections.
    setupLanguageCodes();
    setupFontNames();
    setupLanguageInfo();

    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float W = screen.width();
    // The three tabs: the fonts used lately, the installed fonts, the server's fonts.
    tabMenu_ = SPXSegmentedControl::create(Rect(0, -0.5f, W, 44.5f));
    tabMenu_->setNumberOfSegments(3);
    tabMenu_->setSegmentedControlButtonFrameValid(true);
    SPXSkinManager::setCommonTableViewCategoryBackground(tabMenu_);
    tabMenu_->addTarget_action_forControlEvents(
        weak, "tabChanged:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto picker = weak.lock()) picker->tabChanged(picker->tabMenu_->selectedSegmentIndex());
        },
        platform::ui::kControlEventValueChanged);
    auto line = std::make_shared<platform::ui::View>(Rect(0, 44, W, 0.5f));
    line->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
    tabMenu_->addSubview(line);
    tabMenu_->sendSubviewToBack(line);
    const char* icons[] = {"category_icon_history", "category_icon_textlist", "category_icon_textdl"};
    for (int i = 0; i < 3; ++i) {
        auto button = tabMenu_->buttonAtSegmentIndex(static_cast<std::size_t>(i));
        if (!button) continue;
        // Each button takes a third of the width: at 375 points they start at 0, 125 and 250.
        button->setFrame(Rect(W / 3 * static_cast<float>(i), 0.5f, W / 3, 44));
        SPXSkinManager::setCommonTableViewCategoryButton_imageName(button, std::string(icons[i]));
    }
    // The mark starts from the state saved by an earlier updateTabNewMark(), since the download
    // table that works it out does not exist yet.
    tabMenu_->setNewMark_isShow(kDownloadTab, SPXFontStateManager::sharedObject()->isFontExistNew());
    view()->addSubview(tabMenu_);

    // The tag tells the shared data source which table is asking: 0 is the history, 1 the
    // installed fonts. Both start hidden, and showTab() reveals one. On a screen 667 points high a
    // table is 579 high and ends at 623.
    for (int tag = 0; tag < 2; ++tag) {
        auto table = std::make_shared<SPXPostTableView>(Rect(0, 44, W, screen.height() - 88), platform::ui::TableViewStyle::Grouped);
        table->setTag(tag);
        SPXSkinManager::setCommonTableViewBackground(table);
        table->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
        table->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
        table->setHidden(true);
        view()->addSubview(table);
        (tag == 0 ? historyTableView_ : fontTableView_) = table;
    }

    // The history section's menu: one row, Delete Section.
    sectionMenuView_ = SPXSectionMenuView::initWithTitle_icon(
        {SPXLocalizedString("Delete Section")},
        {SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(std::string("list_layer_icon_del"))->color(71))});
    sectionMenuView_->setDelegate(std::weak_ptr<SPXSectionMenuViewDelegate>(self));
    sectionMenuView_->setHidden(true);
    view()->addSubview(sectionMenuView_);
    reachabilityObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        kSPXReachabilityChangedNotification, nullptr, [weak](const platform::foundation::Notification&) {
            auto screen = weak.lock();
            if (!screen) return;
            // Notifications may arrive on the monitor's thread; the screen answers on the main one.
            platform::dispatch::DispatchQueue::main()->async([weak] {
                if (auto alive = weak.lock()) alive->reachabilityChanged();
            });
        });
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    backgroundObserver_ = center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                             [weak](const platform::foundation::Notification&) {
                                                 if (auto screen = weak.lock()) screen->didEnterBackgroundNotification();
                                             });
    foregroundObserver_ = center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                             [weak](const platform::foundation::Notification&) {
                                                 if (auto screen = weak.lock()) screen->willEnterForegroundNotification();
                                             });

    // Default tab: where the last picker of this edit was left, in the same language; else the
    // history when it holds a font, else the font list.
    const auto& position = remembered();
    // All three conditions must hold: a position was recorded, it names a tab, and it was taken in
    // the present user language. Otherwise the tab is 1 with an empty history and 0 with a filled
    // one.
    const bool restore = position.isSet && position.tabIndex >= 0 && position.languageCode == userLanguageCode_;
    const int tab = restore ? position.tabIndex : (SPXPostTextHistory::sharedHistory()->fontList().empty() ? 1 : 0);
    // Must come before the offset is restored: it sets tableView_ or creates the download table,
    // and reloads the one shown.
    showTab(tab);
    if (restore) {
        if (tab == kDownloadTab && fontManualTableView_) fontManualTableView_->setContentOffset(position.offset);
        else if (tableView_) tableView_->setContentOffset(position.offset);
    }
}

void SPXPostTextTableViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    hideSectionMenu();
    rememberPosition();
}

void SPXPostTextTableViewController::viewDidDisappear(bool animated) {
    SPXBaseViewController::viewDidDisappear(animated);
    // Under a screen pushed from here (the font deletion screen) the rows keep their fonts: nothing
    // fills them again when that screen goes back, and their samples would fall back to the
    // system font. Otherwise the rows register their fonts again when they are filled again.
    if (auto navigation = navigationController()) {
        const auto& stack = navigation->viewControllers();
        // Covered means the picker is still in the navigation stack but no longer on top. A popped
        // picker has left the stack and a modally covered one is still on top, so both go on to
        // release their fonts.
        const bool covered = navigation->topViewController().get() != this &&
                             std::any_of(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
        if (covered) return;
    }
    rowFonts_.releaseAll();
    if (fontManualTableView_) fontManualTableView_->releaseRowFonts();
}

// Gives 0 or 1, and is the offset between the font table's sections and sections_.
std::size_t SPXPostTextTableViewController::historySectionCount() const {
    return !sections_.empty() && sections_.front().isHistory ? 1 : 0;
}

// The history table uses its section number as it is; the font table skips the history. With
// History, Japanese and All in sections_, section 0 of the font table is index 1, Japanese;
// without a history it is index 0.
std::int64_t SPXPostTextTableViewController::modelSection(const TableView& table, std::int64_t section) const {
    return table.tag() == 0 ? section : section + static_cast<std::int64_t>(historySectionCount());
}

// Both tables share sections_: with a history and two font groups the history table reports 1
// section and the font table 2. Without a history the first table has none.
std::optional<std::int64_t> SPXPostTextTableViewController::numberOfSectionsInTableView(TableView& table) {
    const auto history = static_cast<std::int64_t>(historySectionCount());
    return table.tag() == 0 ? history : static_cast<std::int64_t>(sections_.size()) - history;
}

std::int64_t SPXPostTextTableViewController::tableView_numberOfRowsInSection(TableView& table, std::int64_t section) {
    // Asked before section is converted below, because isSectionFolded() takes the table's own
    // section number and converts it itself.
    const bool folded = isSectionFolded(table, section);
    section = modelSection(table, section);
    if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return 0;
    const auto rows = static_cast<std::int64_t>(sections_[static_cast<std::size_t>(section)].displayNames.size());
    // A folded section shows its first row only.
    return folded ? std::min<std::int64_t>(rows, 1) : rows;
}

std::optional<std::string> SPXPostTextTableViewController::tableView_titleForHeaderInSection(TableView& table,
                                                                                         std::int64_t section) {
    // A font list of a single section shows no header.
    if (table.tag() == 1 && numberOfSectionsInTableView(table) == 1) return std::nullopt;
    section = modelSection(table, section);
    if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return std::nullopt;
    return sections_[static_cast<std::size_t>(section)].title;
}

std::optional<platform::graphics::CGFloat> SPXPostTextTableViewController::tableView_heightForHeaderInSection(
    TableView& table, std::int64_t) {
    // Matches the case in which no title is given: a lone font list keeps a 5 point gap, while a
    // header with a title is 37 high.
    if (table.tag() == 1 && numberOfSectionsInTableView(table) == 1) return 5;
    return 37;
}

// Takes an index into sections_. The height is that of the sample font plus 38 points for the rest
// of the row, so a sample 24 high makes a row of 62. Cells are laid out with the same value the
// table gets, so both must keep coming from here.
float SPXPostTextTableViewController::rowHeight(std::size_t section, std::size_t row) const {
    if (section >= sections_.size() || row >= sections_[section].displayNames.size()) return kRowHeight;
    const std::string fontName = fontNameOfRow(section, row);
    auto states = SPXFontStateManager::sharedObject();
    if (!sections_[section].isHistory) return states->getFontHeight(fontName) + 33 + 5;
    // A downloaded font of the history: its measured height; else the listed or measured one.
    float height = 0;
    const auto map = SPXPostTextHistory::sharedHistory()->fontMapList();
    if (auto id = map.find(fontName + "_fontId"); id != map.end() && id->second.integerValue() >= 0)
        height = states->fontState(id->second.integerValue())->fontHeight();
    else
        height = states->getFontHeight(fontName);
    height += 33 + 5;
    // A font not measured yet reports 0, which makes 38 and falls under 40, so the row gets 65. A
    // measured 24 makes 62 and is kept.
    return height < 40 ? 65 : height;
}

std::optional<platform::graphics::CGFloat> SPXPostTextTableViewController::tableView_heightForRowAtIndexPath(
    TableView& table, const IndexPath& indexPath) {
    return rowHeight(static_cast<std::size_t>(modelSection(table, indexPath.section())),
                     static_cast<std::size_t>(indexPath.row()));
}

// Fills a new or reused cell, so whatever depends on the row or the fold state is set each time,
// including the hidden flags. Frames are set here too, because the cover button and the fade image
// must span the row's current height.
std::shared_ptr<platform::ui::TableViewCell> SPXPostTextTableViewController::tableView_cellForRowAtIndexPath(
    TableView& table, const IndexPath& indexPath) {
    const std::string identifier = table.tag() == 0 ? "__kPostTextHistoryCellID__" : "__kPostFontCellID__";
    auto cell = std::dynamic_pointer_cast<SPXPostFontCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = SPXPostFontCell::initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle::Subtitle, identifier);
    const auto section = static_cast<std::size_t>(modelSection(table, indexPath.section()));
    const auto row = static_cast<std::size_t>(indexPath.row());
    // The row may be gone from sections_ by the time the table asks; a cell without contents is
    // returned instead of reading past the end.
    if (section >= sections_.size() || row >= sections_[section].displayNames.size()) return cell;
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().width();
    const float height = rowHeight(section, row);
    cell->setFrame(Rect(0, 0, width, height));
    cell->cellBackgroundView()->setFrame(Rect(0, 0, width, height));
    cell->coverButton()->setFrame(Rect(0, 0, width, height));
    const std::string fontName = fontNameOfRow(section, row);
    const std::string& shown = sections_[section].displayNames[row];
    // A downloaded font of the history is registered for its row. The label draws the sample only
    // when the screen is next drawn, so a registration made here lasts until the picker leaves
    // the screen; a font registered before (the stamp's font, a fresh choice) is not the rows'.
    if (sections_[section].isHistory) {
        const auto map = SPXPostTextHistory::sharedHistory()->fontMapList();
        if (auto found = map.find(fontName + "_fontURL"); found != map.end() && found->second.isString())
            rowFonts_.registerFontWithURL(fontName, found->second.stringValue());
    }
    cell->updateViewWithOriginalFontName_localizedFontName_textInput(fontName, shown, textInput_);
    // The line shows except under the last row of a section that is not the last.
    const bool lastRow = row + 1 == sections_[section].displayNames.size();
    // Compared within this table: its own section number against its own section count, so the
    // history does not shift the result.
    const bool lastSection = static_cast<std::int64_t>(indexPath.section()) + 1 ==
                             numberOfSectionsInTableView(table).value_or(0);
    const bool folded = isSectionFolded(table, indexPath.section());
    cell->lineView()->setHidden(folded || (!sections_[section].isHistory && lastRow && !lastSection));
    // A folded section's one row lies under the fade image; its cover button unfolds it.
    cell->coverButton()->setHidden(!folded);
    cell->fadeImageView()->setHidden(!folded);
    cell->fadeImageView()->setFrame(Rect(0, 0, width, height));
    // Holds the table's section number, not the index into sections_. The handler reads it back
    // from the tag and passes it to tapSection(), which expects that form.
    cell->coverButton()->setTag(indexPath.section());
    std::weak_ptr<SPXPostTextTableViewController> weak =
        std::static_pointer_cast<SPXPostTextTableViewController>(shared_from_this());
    // Taken off before it is added again, so that a reused cell holds the target once and one tap
    // toggles the section once.
    cell->coverButton()->removeTarget_action_forControlEvents(nullptr, "tapSection:",
                                                              platform::ui::kControlEventTouchUpInside);
    cell->coverButton()->addTarget_action_forControlEvents(
        {}, "tapSection:",
        [weak](platform::ui::Control& control, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapSection(control.tag());
        },
        platform::ui::kControlEventTouchUpInside);
    // A reused history cell still has its recognizer, so one is added only to a cell without any.
    // The handler finds the row from the cell at the time of the press, so the recognizer needs no
    // update when the cell moves to another row.
    if (sections_[section].isHistory && cell->gestureRecognizers().empty()) {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
            weak, "handleLongPressGesture:", [weak](platform::ui::GestureRecognizer& recognizer) {
                if (auto screen = weak.lock()) screen->handleLongPressGesture(recognizer);
            });
        press->setMinimumPressDuration(0.3);
        cell->addGestureRecognizer(press);
    }
    return cell;
}

// ---- Folding, section menu, deletions ----

std::string SPXPostTextTableViewController::sectionKey(const TableView& table, std::int64_t section) const {
    // A font list of one section has no header, so nothing to fold it with.
    if (table.tag() == 1 && static_cast<std::int64_t>(sections_.size() - historySectionCount()) == 1) return {};
    // The title doubles as the key under which the fold state is stored. An empty key means the
    // section cannot be folded, and the callers treat it as unfolded and without a header.
    const std::int64_t model = modelSection(table, section);
    if (model < 0 || model >= static_cast<std::int64_t>(sections_.size())) return {};
    return sections_[static_cast<std::size_t>(model)].title;
}

bool SPXPostTextTableViewController::isSectionFolded(const TableView& table, std::int64_t section) const {
    const std::string key = sectionKey(table, section);
    return !key.empty() && SPXTextSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(key)->isFolded();
}

// The sections are rebuilt first, because the history may have changed since they were made and
// the row counts come from them. The download table does not use sections_ and is just reloaded.
void SPXPostTextTableViewController::reloadCurrentTable() {
    rebuildSections();
    if (tabIndex_ == kDownloadTab && fontManualTableView_) fontManualTableView_->reloadData();
    else if (tableView_) tableView_->reloadData();
}

// While the section menu is open a tap only closes it and leaves the fold state alone. Otherwise
// the state is flipped in the shared manager and the table reloaded; a folded section then reports
// at most one row.
void SPXPostTextTableViewController::tapSection(std::int64_t section) {
    if (sectionMenuView_ && !sectionMenuView_->isHidden()) {
        hideSectionMenu();
        return;
    }
    if (!tableView_) return;
    const std::string key = sectionKey(*tableView_, section);
    if (key.empty()) return;
    auto state = SPXTextSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(key);
    // Logged before the flip below, so the action is named after the state being left: a folded
    // section logs "openselect".
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_fms", state->isFolded() ? "openselect" : "closeselect", key);
    state->setIsFolded(!state->isFolded());
    tableView_->reloadData();
}

// Works as a toggle for one section: a second tap on the same button closes the menu, while a tap
// for another section closes it and opens it again at the new header. The section number is kept
// as the menu's key for that comparison.
void SPXPostTextTableViewController::tapSectionMenu(std::int64_t section) {
    if (!sectionMenuView_ || !tableView_) return;
    const bool visible = !sectionMenuView_->isHidden();
    if (visible) {
        const bool same = sectionMenuView_->key() == static_cast<std::uint32_t>(section);
        hideSectionMenu();
        if (same) return;
    }
    Rect rect = tableView_->rectForHeaderInSection(section);
    // The header's rectangle is in the table's coordinates and moves with scrolling, while the
    // menu is a subview of the screen's view, so it is converted before the menu is placed.
    rect = tableView_->convertRect_toView(rect, view().get());
    sectionMenuView_->showSectionMenuView_key_button(rect, static_cast<std::uint32_t>(section), nullptr);
}

void SPXPostTextTableViewController::hideSectionMenu() {
    if (sectionMenuView_ && !sectionMenuView_->isHidden()) sectionMenuView_->hideSectionMenuView();
}

// The menu has a single row and serves only the history table, so neither the index nor the key is
// needed. Nothing is deleted here: clearHistory() runs from the alert's right button.
void SPXPostTextTableViewController::didSelectRow_atIndex_withKey(SPXSectionMenuView*, std::uint32_t,
                                                                  std::uint32_t) {
    hideSectionMenu();
    TapsyTracker::didClickWithAreaId_action("cmr_fms", "deleteselect");
    std::weak_ptr<SPXPostTextTableViewController> weak =
        std::static_pointer_cast<SPXPostTextTableViewController>(shared_from_this());
    lastAlert_ = SPXCustomAlertView::initWithStyle(2);
    lastAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_clear_all"),
        [weak] {
            if (auto screen = weak.lock()) screen->clearHistory();
        },
        true);
}

// The fold state is stored under the localized title, the same text rebuildSections() gives the
// section. The reload comes last, so the rebuilt sections no longer include the history.
void SPXPostTextTableViewController::clearHistory() {
    // The next history starts unfolded.
    SPXTextSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(SPXLocalizedString("History"))->setIsFolded(false);
    SPXPostTextHistory::sharedHistory()->removeFontHistory();
    reloadCurrentTable();
}

void SPXPostTextTableViewController::handleLongPressGesture(platform::ui::GestureRecognizer& recognizer) {
    // A long press reports several states during one gesture; acting on the first alone shows a
    // single alert.
    if (recognizer.state() != platform::ui::GestureRecognizerState::Began || !historyTableView_) return;
    auto cell = std::dynamic_pointer_cast<platform::ui::TableViewCell>(recognizer.view());
    if (!cell) return;
    auto indexPath = historyTableView_->indexPathForCell(cell.get());
    if (!indexPath || indexPath->row() < 0) return;
    confirmDeleteHistoryRow(static_cast<std::size_t>(indexPath->row()));
}

void SPXPostTextTableViewController::confirmDeleteHistoryRow(std::size_t row) {
    if (historySectionCount() == 0 || row >= sections_.front().displayNames.size()) return;
    // The name is copied and handed to the alert's action instead of the row number, because the
    // history may change before the alert is answered and the number could then point to another
    // font.
    const std::string shown = sections_.front().displayNames[row];
    std::weak_ptr<SPXPostTextTableViewController> weak =
        std::static_pointer_cast<SPXPostTextTableViewController>(shared_from_this());
    lastAlert_ = SPXCustomAlertView::initWithStyle(2);
    lastAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Delete this History?"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_clear_all"),
        [weak, shown] {
            auto screen = weak.lock();
            if (!screen) return;
            SPXPostTextHistory::sharedHistory()->removeFont(shown);
            screen->reloadCurrentTable();
        },
        true);
}

void SPXPostTextTableViewController::tapTitle() {
    std::shared_ptr<platform::ui::ScrollView> current = tableView_;
    if (tabIndex_ == kDownloadTab && fontManualTableView_) current = fontManualTableView_;
    if (!current) return;
    // The top of the content lies above zero when the table has an inset: with a top inset of 20
    // the offset becomes -20, where 0 would leave the first 20 points out of view.
    current->setContentOffset_animated(platform::graphics::Point(0, -current->contentInset().top), true);
}

void SPXPostTextTableViewController::reachabilityChanged() {
    if (SPXReachability::sharedSPXReachability()->m_connect())
        reloadCurrentTable();
    else
        requestFontData();
}

void SPXPostTextTableViewController::scrollViewWillBeginDragging(platform::ui::ScrollView&) { hideSectionMenu(); }

void SPXPostTextTableViewController::touchesBegan_withEvent(const platform::ui::TouchSet& touches,
                                                           platform::ui::Event* event) {
    hideSectionMenu();
    SPXBaseViewController::touchesBegan_withEvent(touches, event);
}

// Returns no view where sectionKey() is empty, so a lone font list has no header. The whole header
// is a button that folds the section. A new one is made on each call, so the handlers can capture
// the section number instead of reading a tag.
std::shared_ptr<platform::ui::View> SPXPostTextTableViewController::tableView_viewForHeaderInSection(
    TableView& table, std::int64_t section) {
    const std::string key = sectionKey(table, section);
    if (key.empty()) return nullptr;
    const float width = table.bounds().size.width;
    auto header = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    header->setFrame(Rect(0, 0, width, 37));
    header->setTag(section);
    SPXSkinManager::setCommonButtonSectionHeaderBackground(header);
    std::weak_ptr<SPXPostTextTableViewController> weak =
        std::static_pointer_cast<SPXPostTextTableViewController>(shared_from_this());
    header->addTarget_action_forControlEvents(
        {}, "tapSection:",
        [weak, section](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapSection(section);
        },
        platform::ui::kControlEventTouchUpInside);
    if (auto post = dynamic_cast<SPXPostTableView*>(&table)) post->setupSectionTitle_inSection_title(header, section, key);
    if (auto icon = header->viewWithTag(SPXPostTableView::kFoldIconTag))
        SPXSkinManager::setCommonSectionFoldIcon_isFolded(icon, isSectionFolded(table, section));
    // The history alone has a section menu. Its button lies on top of the header button, so a
    // touch there opens the menu and does not fold the section.
    if (table.tag() == 0) {
        auto menu = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        menu->setFrame(Rect(width - 43, 2, 42, 29));
        SPXSkinManager::setCommonButtonSectionMenu(menu);
        menu->addTarget_action_forControlEvents(
            {}, "tapSectionMenu:",
            [weak, section](platform::ui::Control&, platform::ui::Event*) {
                if (auto screen = weak.lock()) screen->tapSectionMenu(section);
            },
            platform::ui::kControlEventTouchDown);
        header->addSubview(menu);
    }
    return header;
}

void SPXPostTextTableViewController::tableView_didSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath) {
    hideSectionMenu();
    SPXFontStateManager::sharedObject()->saveFontState();
    // The table's section is converted here, because selectRow() works on indexes into sections_.
    selectRow(static_cast<std::size_t>(modelSection(table, indexPath.section())), static_cast<std::size_t>(indexPath.row()));
}

// ---- Download tab ----

namespace {
// The error view's refresh button reaches the picker through this small forwarder, so the picker
// need not be an error-view delegate itself.
struct RefreshTarget : SPXStampListErrorViewDelegate {
    // Weak, because the picker itself holds this forwarder in refreshTarget_; a strong pointer
    // would keep both alive.
    std::weak_ptr<SPXPostTextTableViewController> picker;
    void tapRefreshButton() override {
        if (auto screen = picker.lock()) screen->tapRefreshButton();
    }
};
}  // namespace

// Answers a tap on the tab bar: it ignores an index outside the tabs, logs the tap and leaves the
// switch to showTab(). Code that changes the tab itself calls showTab(), so nothing is logged as a
// tap.
void SPXPostTextTableViewController::tabChanged(int index) {
    if (index < 0 || index > kDownloadTab) return;
    TapsyTracker::didClickWithAreaId_action("cmr_tsm", index == 0 ? "history" : index == 1 ? "simple" : "download");
    showTab(index);
}

void SPXPostTextTableViewController::showTab(int index) {
    // Runs while tabIndex_ still names the tab being left, so the new marks are brought up to date
    // only on a real departure from the download tab.
    if (fontManualTableView_ && tabIndex_ == kDownloadTab && index != kDownloadTab) fontManualTableView_->updateTabNewMark();
    tabIndex_ = index;
    loadViewIfNeeded();
    // Set without an event, because tabChanged() answers a value change by calling this method
    // again and logging a tap.
    if (tabMenu_) tabMenu_->setSelectedSegmentIndexWithNoEvent(index);
    // The download tab leaves tableView_ on the table used before. Code that wants the visible
    // table must therefore check tabIndex_ for kDownloadTab first, as rememberPosition(),
    // tapTitle() and reloadCurrentTable() do.
    if (index == 0 && historyTableView_) tableView_ = historyTableView_;
    if (index == 1 && fontTableView_) tableView_ = fontTableView_;
    if (historyTableView_) historyTableView_->setHidden(index != 0);
    if (fontTableView_) fontTableView_->setHidden(index != 1);
    const bool download = index == kDownloadTab;
    // The download tab's views, its observer and the first request are made when the tab is first
    // opened. Later visits reuse them and just reload the table.
    if (download && !fontManualTableView_) {
        auto self = std::static_pointer_cast<SPXPostTextTableViewController>(shared_from_this());
        const Rect frame = fontTableView_ ? fontTableView_->frame() : view()->bounds();
        fontManualTableView_ = SPXPostTextManualTableView::create(frame, self, userLanguageCode_, deviceLanguageCode_);
        fontManualTableView_->setTableDelegate(std::weak_ptr<SPXPostTextManualTableViewDelegate>(self));
        fontManualTableView_->setTextInput(textInput_);
        view()->addSubview(fontManualTableView_);
        auto target = std::make_shared<RefreshTarget>();
        target->picker = self;
        textListErrorView_ = SPXStampListErrorView::initWithFrame_delegate(frame, target);
        // The forwarder lives as long as the view that calls it.
        textListErrorView_->setDelegate(target);
        refreshTarget_ = target;
        textListErrorView_->setHidden(true);
        view()->addSubview(textListErrorView_);
        // Over the table: the loading cover with its spinner, then the empty view (no available fonts).
        indicatorView_ = std::make_shared<platform::ui::View>(frame);
        indicatorView_->setBackgroundColor(platform::graphics::Color::rgbHex(0xF3F3F3));
        indicatorView_->setHidden(true);
        activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
        activityIndicator_->setCenter(platform::graphics::Point(frame.size.width / 2, frame.size.height / 2));
        indicatorView_->addSubview(activityIndicator_);
        // Placed directly above the font table, which puts it below the error view added earlier,
        // so the cover does not hide an error.
        view()->insertSubview_aboveSubview(indicatorView_, fontManualTableView_);
        categoryEmptyView_ = SPXCategoryEmptyView::create_withCategoryEmptyType(frame, SPXCategoryEmptyTypeFont);
        categoryEmptyView_->setHidden(true);
        view()->addSubview(categoryEmptyView_);
        std::weak_ptr<SPXPostTextTableViewController> weak = self;
        downloadStatusObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            FontDownloadStatusChangedNotification, nullptr, [weak](const platform::foundation::Notification& note) {
                auto screen = weak.lock();
                if (!screen) return;
                const auto& info = note.userInfo;
                auto id = info.find("resId");
                auto status = info.find("status");
                // Both entries are needed to know which font changed and how, so a notification
                // without either is ignored.
                if (id == info.end() || status == info.end()) return;
                screen->changeDownloadStatusNotification(id->second.integerValue(), status->second.integerValue());
            });
        requestFontData();
    }
    if (fontManualTableView_) fontManualTableView_->setHidden(!download);
    if (textListErrorView_ && !download) textListErrorView_->setHidden(true);
    // The cover and the empty view are shown again from kept state, the running spinner and
    // isEmptyViewShown_, because either may have changed while another tab was open.
    if (indicatorView_) indicatorView_->setHidden(!download || !activityIndicator_->isAnimating());
    if (categoryEmptyView_) categoryEmptyView_->setHidden(!download || !isEmptyViewShown_);
    if (download && fontManualTableView_) fontManualTableView_->reloadData();
    else if (tableView_) tableView_->reloadData();
}

// The spinner runs even when another tab is showing, and only the cover stays hidden. showTab()
// reads the spinner to decide whether the cover is still due when the user comes back.
void SPXPostTextTableViewController::showLoadingCover(bool show) {
    if (!indicatorView_) return;
    if (show) activityIndicator_->startAnimating();
    else activityIndicator_->stopAnimating();
    indicatorView_->setHidden(!show || tabIndex_ != kDownloadTab);
}

// Fills the download tab from two sources. With a cache file and no list yet, the cache is read in
// the background while the server is asked; with a list already shown, the server is asked
// quietly; without a cache file the loading cover stays up until the answer. Before the download
// tab has been opened there is nothing to fill and the call returns.
void SPXPostTextTableViewController::requestFontData() {
    if (!fontManualTableView_) return;
    const std::string path = SPXClient::fontOverviewSerializePath(SPXClient::localeAndMcc());
    const bool cached = platform::foundation::FileManager::defaultManager().fileExistsAtPath(path);
    if (!cached || !fontManualTableView_->fontList()) {
        if (textListErrorView_) textListErrorView_->setHidden(true);
        showLoadingCover(true);
    }
    if (cached && !fontManualTableView_->fontList()) {
        std::weak_ptr<SPXPostTextTableViewController> weak =
            std::static_pointer_cast<SPXPostTextTableViewController>(shared_from_this());
        // The cache is read away from the main thread so the screen keeps responding; the list is
        // then set on the main queue, where the tables are used.
        platform::dispatch::DispatchQueue::global()->async([weak] {
            auto list = SPXPostDecoList::loadFontListCache();
            platform::dispatch::DispatchQueue::main()->async([weak, list] {
                auto screen = weak.lock();
                // An answer for a picker that was closed is dropped.
                if (!screen || !screen->delegate_.lock() || !screen->fontManualTableView_) return;
                // The server may have answered first. Its list is then kept, and the cached one is
                // dropped instead of replacing it.
                if (list && !screen->fontManualTableView_->fontList()) {
                    screen->fontManualTableView_->setFontList(list);
                    screen->fontManualTableView_->updateSectionFontList_device(screen->userLanguageCode_,
                                                                               screen->deviceLanguageCode_);
                }
                screen->fontManualTableView_->reloadData();
                screen->showLoadingCover(false);
            });
        });
    }
    // Sent even when a cached list exists, so the cache serves as a first picture and the server's
    // list replaces it. The answer arrives in client_didGetCameraFontList_error.
    SPXClient::sharedClient()->getCameraFontListWithDelegate(
        std::weak_ptr<platform::foundation::Object>(shared_from_this()));
}

// Chooses the type passed to the error view. A network error is tested first and gives 0 whatever
// its domain; a server API error goes by its code, so 1001 gives 4; an unlisted code or another
// domain gives 1.
std::int32_t SPXPostTextTableViewController::listErrorTypeForError(const platform::foundation::Error& error) {
    if (NSErrorSPXAdditions::isNetworkError(error)) return 0;
    if (error.domain == SPXServerAPIDomain) {
        switch (error.code) {
            case 1000: return 2;
            case 1001: return 4;
            case 1002: return 5;
            case 1003: return 2;
            case 1004: return 8;
            default: break;
        }
    }
    return 1;
}

void SPXPostTextTableViewController::client_didGetCameraFontList_error(
    SPXClient&, const std::shared_ptr<SPXCamFontList>& list, const std::optional<platform::foundation::Error>& error) {
    if (!delegate_.lock() || !fontManualTableView_) return;
    showLoadingCover(false);
    if (!error) {
        if (textListErrorView_) textListErrorView_->setHidden(true);
        // An answer without an error may still lack a list. The present one is then kept, and the
        // sections are rebuilt from it.
        if (list) fontManualTableView_->setFontList(list);
        fontManualTableView_->updateSectionFontList_device(userLanguageCode_, deviceLanguageCode_);
        fontManualTableView_->reloadData();
        return;
    }
    const std::string path = SPXClient::fontOverviewSerializePath(SPXClient::localeAndMcc());
    // With a cache file on disk the user has, or will get, the cached list, so a failed refresh
    // stays silent. The error view is for the case with nothing to show.
    if (platform::foundation::FileManager::defaultManager().fileExistsAtPath(path)) return;
    if (textListErrorView_) {
        textListErrorView_->updateViewWithErrorType(listErrorTypeForError(*error));
        textListErrorView_->setHidden(false);
    }
}

// Updates the font's flags in the list at once, then rebuilds the sections in a later turn of the
// main queue. Status 2 marks the font as downloaded, 1 as downloading, and 0 clears both flags
// without a rebuild. Another status changes nothing.
void SPXPostTextTableViewController::changeDownloadStatusNotification(std::int64_t fontId, std::int64_t status) {
    if (!fontManualTableView_) return;
    if (auto list = fontManualTableView_->fontList()) {
        for (const auto& font : list->list) {
            if (!font || font->fontId != fontId) continue;
            if (status == 2) {
                // Recorded before the rebuild queued below, so the font is already in the list of
                // recent downloads when the sections are made.
                fontManualTableView_->addNewDownloadList(fontId);
                font->isDownloading = false;
                font->isDownloaded = true;
                // A font downloaded again starts over: an expiry confirmed for the former copy
                // must not count against the new one.
                font->isExpiredConfirmed = false;
            } else if (status == 1) {
                font->isDownloading = true;
            } else if (status == 0) {
                font->isDownloading = false;
                font->isDownloaded = false;
                return;
            }
            break;
        }
    }
    if (status != 1 && status != 2) return;
    std::weak_ptr<SPXPostTextTableViewController> weak =
        std::static_pointer_cast<SPXPostTextTableViewController>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->async([weak, fontId, status] {
        auto screen = weak.lock();
        if (!screen || !screen->delegate_.lock() || !screen->fontManualTableView_) return;
        screen->fontManualTableView_->updateSectionFontList_device(screen->userLanguageCode_, screen->deviceLanguageCode_);
        screen->fontManualTableView_->reloadData();
        if (status != 2) return;
        auto navigation = screen->navigationController();
        const bool visible = navigation && navigation->visibleViewController().get() == screen.get();
        // The list is scrolled to the new font only while the user is not looking at it, for
        // example under the download page, so they find it on return. A list in view is not moved
        // under their finger.
        if (!(visible && screen->tabIndex_ == kDownloadTab)) screen->fontManualTableView_->scrollToDownloadFont(fontId);
    });
}

// The flag is kept even when another tab is open, since showTab() uses it to show the empty view
// on the next visit.
void SPXPostTextTableViewController::updateEmptyView(bool isEmpty) {
    isEmptyViewShown_ = isEmpty;
    if (categoryEmptyView_) categoryEmptyView_->setHidden(!isEmpty || tabIndex_ != kDownloadTab);
}

// The app may be ended in the background without the picker being closed, so the states are saved
// here as they are on leaving.
void SPXPostTextTableViewController::didEnterBackgroundNotification() { saveStatesOnLeaving(); }

void SPXPostTextTableViewController::willEnterForegroundNotification() {
    reloadCurrentTable();
    requestFontData();
}

// Passes the mark on to three places: the tab bar of this picker, the state manager, from which
// the next picker starts, and observers of the notification. The notification is posted for
// showing as well as hiding, so receivers must read isShow.
void SPXPostTextTableViewController::updateTabNewMark(bool isShow) {
    isDownloadNewMarkShown_ = isShow;
    if (tabMenu_) tabMenu_->setNewMark_isShow(kDownloadTab, isShow);
    SPXFontStateManager::sharedObject()->setIsFontExistNew(isShow);
    platform::foundation::NotificationCenter::defaultCenter().post(
        "kNewMarkHideNofitication", nullptr, platform::foundation::Dictionary{{"isShow", platform::foundation::Value(isShow)}});
}

// The common end of a choice from any of the three tabs. For a font without a URL it updates the
// history and tells the delegate; loading and unregistering apply only to fonts that come with
// one.
void SPXPostTextTableViewController::finishWithFont_fontDisplayName_fontId_fontURL(
    const std::string& fontName, const std::string& displayName, std::int64_t fontId,
    const std::optional<std::string>& fontURL) {
    // The chosen font becomes the newest of the history, under its display name.
    auto history = SPXPostTextHistory::sharedHistory();
    // Removed before it is added, so a font chosen again moves to the newest place instead of
    // appearing twice. Both calls go by the display name.
    history->removeFont(displayName);
    history->addFont_englishFont_fontId_fontURL(displayName, fontName, fontId, fontURL);
    // A downloaded font is registered for the delegate, which draws the text in it. The text input
    // screen renders again later and keeps it; for any other delegate it is unregistered again.
    // Registered for a row of either list, it passes from the rows to the choice as it is.
    std::optional<platform::foundation::URL> url;
    if (fontURL) url = platform::foundation::URL::URLWithString(*fontURL);
    // Both lists are asked, without stopping at the first, because each keeps its own record and
    // would otherwise release the font when the picker leaves the screen.
    bool heldByRow = rowFonts_.handOver(fontName);
    if (fontManualTableView_ && fontManualTableView_->handOverRowFont(fontName)) heldByRow = true;
    // Loading is skipped only when a row held the font and it is still registered. A font chosen
    // on the download tab with its sample showing is passed on as it is; one that no row held is
    // loaded here, before the delegate draws with it.
    if (url && !(heldByRow && SPXFontManager::checkFontRegisted(fontName))) SPXFontManager::loadFontWithURL(url);
    // Held in a strong pointer for the rest of the method, so the delegate cannot be freed between
    // its call and the type check after it.
    auto delegate = delegate_.lock();
    if (delegate) delegate->postTextTableViewController_fontId_fontURL(fontName, fontId, fontURL);
    if (url && !dynamic_cast<SPXTextInputViewController*>(delegate.get()) && SPXFontManager::checkFontRegisted(fontName))
        SPXFontManager::unregistFontWithURL(url);
}

void SPXPostTextTableViewController::deleteHistoryFont(const std::string& fontName) {
    auto history = SPXPostTextHistory::sharedHistory();
    // Takes the real font name, unlike removeFont(), which goes by the display name. The stamps
    // made with the font are removed in a separate step, since they are not part of the font
    // history.
    history->removeFontWithEnglishName(fontName);
    history->removeFontStamp(fontName);
}
