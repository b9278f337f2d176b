/*
 * Shows a list of fonts in one grouped table section and lets the user delete them one by one.
 * viewDidLoad builds the title, back button and table, which then asks this class for counts,
 * heights and cells, answered from fontList_. A row's delete button carries its row index as tag;
 * the tap goes through the confirmation alert to deleteConfirmed, which tells the delegate, drops
 * the entry and reloads. Fonts are registered for two purposes: briefly to measure a height, and
 * through rowFonts_ for drawing until the screen disappears.
 */
#include "decorations/text/SPXFontEditTableViewController.h"

#include "decorations/text/SPXPostFontCell.h"
#include "decorations/text/SPXPostTableView.h"
#include "platform/ui/Button.h"

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXFontState.h"
#include "catalogue/SPXFontStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"

namespace {
constexpr const char* kCellId = "__kPostFontCellID__";
}

SPXFontEditTableViewController::SPXFontEditTableViewController(std::vector<FontPtr> fonts, std::string label,
                                                               std::string textInput, std::string languageCode)
    : fontList_(std::move(fonts)),
      label_(std::move(label)),
      textInput_(std::move(textInput)),
      lanugageCode_(std::move(languageCode)) {}

// A measured line height of 27 gives 27 + 38 = 65, or 67 in the last row. With no font, or one
// that could not be measured, the sum is 38, which is below 40 and so becomes 65 as well. Both the
// height callback and the cell builder call this, which keeps the table's row and the cell's frame
// equal.
float SPXFontEditTableViewController::rowHeightForFont(const FontPtr& font, bool isLastRow) {
    float height = 0;
    if (font) {
        auto state = SPXFontStateManager::sharedObject()->fontState(font->fontId);
        // Zero stands for "not measured yet". If the font cannot be made below, the height stays
        // zero and the next call tries again.
        if (state->fontHeight() == 0) {
            // Measured once per run with the file registered only for the measurement.
            const bool registeredHere = SPXFontManager::loadFont(font);
            if (auto made = platform::graphics::Font::fontWithName(state->fontPostscriptName().value_or(""), 22))
                state->setFontHeight(made->lineHeight());
            SPXFontStateManager::sharedObject()->setFontState(state);
            // Unregisters only what this call registered; a font already in use, for instance by a
            // visible row's sample, must stay available.
            if (registeredHere) SPXFontManager::unregistFont(font);
        }
        height = state->fontHeight();
    }
    height += 33 + 5;
    if (height < 40) height = 65;
    // Added after the minimum is applied, so a last row without a measured height is 67 and not
    // 65.
    if (isLastRow) height += 2;
    return height;
}

// Empty for a null font, a language without an entry, a null entry and an entry without a name, so
// callers can pass the result straight to a label.
std::string SPXFontEditTableViewController::localizedName(const FontPtr& font, const std::string& languageCode) {
    if (!font) return {};
    auto found = font->details.find(languageCode);
    if (found == font->details.end() || !found->second) return {};
    return found->second->name.value_or("");
}

void SPXFontEditTableViewController::viewDidDisappear(bool animated) {
    SPXBaseViewController::viewDidDisappear(animated);
    rowFonts_.releaseAll();
}

void SPXFontEditTableViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    SPXSkinManager::setCommonTableViewBackground(view());
    // The button handlers below hold the screen weakly: the screen owns the views that keep them,
    // and a strong pointer would form a cycle that never frees it. shared_from_this also needs the
    // screen to be owned by a shared_ptr before its view loads.
    std::weak_ptr<SPXFontEditTableViewController> weak =
        std::dynamic_pointer_cast<SPXFontEditTableViewController>(shared_from_this());
    // The title inside a button: a tap on it scrolls the list back to its top.
    auto title = std::make_shared<platform::ui::Label>(platform::graphics::Rect(0, 0, 120, 32));
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    title->setText(SPXLocalizedString("Font Edit"));
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    auto titleButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    titleButton->setFrame(platform::graphics::Rect(0, 0, 120, 32));
    titleButton->addSubview(title);
    titleButton->addTarget_action_forControlEvents(
        weak, "titleButtonAction:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->titleButtonAction();
        },
        platform::ui::kControlEventTouchUpInside);
    navigationItem()->setTitleView(titleButton);
    UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(
        *navigationItem(), weak, "tapBackButton", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapBackButton();
        });
    auto bounds = view()->bounds();
    tableView_ = std::make_shared<SPXPostTableView>(
        platform::graphics::Rect{0, 0, bounds.size.width, bounds.size.height - 44}, platform::ui::TableViewStyle::Grouped);
    auto self = std::dynamic_pointer_cast<SPXFontEditTableViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);
}

// Nothing is removed here; the row index travels with the alert until the user confirms. The file
// name is copied into the cancel action, so logging a cancel needs neither the screen nor the
// list.
void SPXFontEditTableViewController::tapDeleteButton(std::size_t row) {
    if (row >= fontList_.size()) return;
    const std::string documentId = fontList_[row]->fileName.value_or("");
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_fte", "delete", documentId);
    std::weak_ptr<SPXFontEditTableViewController> weak =
        std::dynamic_pointer_cast<SPXFontEditTableViewController>(shared_from_this());
    lastAlert_ = SPXCustomAlertView::initWithStyle(2);
    lastAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Delete this font?"), SPXLocalizedString("alert_cancel"),
        [documentId] { TapsyTracker::didClickWithAreaId_action_documentId("cmr_fte", "cancel", documentId); },
        SPXLocalizedString("alert_delete"),
        [weak, row] {
            if (auto self = weak.lock()) self->deleteConfirmed(row);
        },
        true);
}

void SPXFontEditTableViewController::deleteConfirmed(std::size_t row) {
    // Checked again because the alert leaves time for the list to shrink after the tap.
    if (row >= fontList_.size()) return;
    // A copy of the pointer, not a reference into the list, so the font stays alive through the
    // delegate call and the erase.
    FontPtr font = fontList_[row];
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_fte", "ok", font->fileName.value_or(""));
    // The delegate runs before the erase, so if it reads fontList() it still finds the font there.
    if (auto delegate = delegate_.lock()) delegate->fontEditDeleteFont(font);
    fontList_.erase(fontList_.begin() + static_cast<std::ptrdiff_t>(row));
    // Reloading also renews the button tags: after row 1 of three is deleted, the former row 2
    // becomes row 1 and its button has to say so.
    if (tableView_) tableView_->reloadData();
}

void SPXFontEditTableViewController::titleButtonAction() {
    if (tableView_) tableView_->setContentOffset_animated(platform::graphics::Point(0, 0), true);
}

void SPXFontEditTableViewController::tapBackButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_fte", "back");
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

std::optional<std::int64_t> SPXFontEditTableViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
    // An empty list reports no section at all, so the header goes away together with the last
    // font.
    return fontList_.empty() ? 0 : 1;
}

std::int64_t SPXFontEditTableViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return static_cast<std::int64_t>(fontList_.size());
}

std::shared_ptr<platform::ui::TableViewCell> SPXFontEditTableViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SPXPostFontCell>(table.dequeueReusableCellWithIdentifier(kCellId));
    // The cast gives null both when no cell is waiting for reuse and when the waiting one has
    // another type; either way a new cell is made.
    if (!cell) cell = SPXPostFontCell::initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle::Subtitle, kCellId);
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= fontList_.size()) return cell;
    const FontPtr& font = fontList_[row];
    const float height = rowHeightForFont(font, row + 1 == fontList_.size());
    // Must come before the cell is updated, because the update places the separator line from the
    // cell's current height.
    cell->setFrame(platform::graphics::Rect(0, 0, table.bounds().size.width, height));
    // The grouped look: the first row's background reaches 10 points higher, the last row's 10
    // points lower (a single row does both).
    const auto background = cell->cellBackgroundView()->frame();
    // With three rows of line height 27, the backgrounds are 75 high from -10, 65 from 0, and 67 +
    // 10 = 77 from 0. A single row gets 67 + 20 = 87 from -10. Top and height are written for
    // middle rows too, since a reused cell may still have the shape of a first or last row.
    float top = 0, extra = 0;
    if (row == 0) top = -10, extra += 10;
    if (row + 1 == fontList_.size()) extra += 10;
    cell->cellBackgroundView()->setFrame(
        platform::graphics::Rect(background.origin.x, top, background.size.width, height + extra));
    // The row's text is drawn in the font itself, registered for the row until the screen
    // leaves (the label draws later, when the screen is drawn); a font registered before the row
    // is not the row's to give back.
    rowFonts_.registerFont(font);
    // Has to follow the registration above: the cell looks the font up by its PostScript name and
    // falls back to the app's text font when the name is unknown.
    cell->updateViewWithOriginalFontName_localizedFontName_textInput(SPXFontManager::getFontPostscriptNameFromFontState(font),
                                                                     localizedName(font, lanugageCode_), textInput_);
    // The delete button shows on this screen only; it asks before the font goes.
    cell->deleteButton()->setHidden(false);
    cell->deleteButton()->setTag(static_cast<std::int64_t>(row));
    std::weak_ptr<SPXFontEditTableViewController> weak =
        std::dynamic_pointer_cast<SPXFontEditTableViewController>(shared_from_this());
    // A reused cell still has the action from its earlier row. It is taken off first, under the
    // same name as it was added, so that one tap does not ask twice.
    cell->deleteButton()->removeTarget_action_forControlEvents({}, "tapDeleteButton:", platform::ui::kControlEventTouchUpInside);
    cell->deleteButton()->addTarget_action_forControlEvents(
        {}, "tapDeleteButton:",
        [weak](platform::ui::Control& control, platform::ui::Event*) {
            // The row is read from the tag at the time of the tap rather than captured, so the
            // handler follows whatever row the cell now shows.
            if (auto self = weak.lock()) self->tapDeleteButton(static_cast<std::size_t>(control.tag()));
        },
        platform::ui::kControlEventTouchUpInside);
    return cell;
}

std::optional<platform::graphics::CGFloat> SPXFontEditTableViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    // The same height that rowHeightForFont gives a row without a measurable font.
    if (row >= fontList_.size()) return 65;
    return rowHeightForFont(fontList_[row], row + 1 == fontList_.size());
}

std::optional<platform::graphics::CGFloat> SPXFontEditTableViewController::tableView_heightForHeaderInSection(
    platform::ui::TableView&, std::int64_t) {
    return kHeaderHeight;
}

std::optional<std::string> SPXFontEditTableViewController::tableView_titleForHeaderInSection(platform::ui::TableView&,
                                                                                             std::int64_t) {
    return label_;
}

std::shared_ptr<platform::ui::View> SPXFontEditTableViewController::tableView_viewForHeaderInSection(
    platform::ui::TableView& table, std::int64_t section) {
    auto header = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    header->setFrame(platform::graphics::Rect(0, 0, table.bounds().size.width, 33));
    header->setTag(section);
    SPXSkinManager::setCommonButtonSectionHeaderBackground(header);
    // The title is set only for an SPXPostTableView, the type viewDidLoad creates; another table
    // type would get the skin's background without text.
    if (auto post = dynamic_cast<SPXPostTableView*>(&table)) post->setupSectionTitle_inSection_title(header, section, label_);
    return header;
}
