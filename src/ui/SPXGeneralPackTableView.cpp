/*
 * Supplies the common look and behaviour of a table with one section per pack: tappable headers,
 * expiry footers, the date test for new marks and a list rebuild put off until the next reload.
 * The base table asks for headers and footers through the delegate methods, which build fresh
 * views and get the texts, fold state and tap handling from the subclass. The table must already
 * be owned by a shared pointer when it is set up or builds a header, since both take a pointer to
 * itself.
 */
#include "ui/SPXGeneralPackTableView.h"

#include "foundation/NSDateSPXAdditions.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"

using platform::graphics::CGFloat;
using platform::ui::Button;
using platform::ui::Rect;

SPXGeneralPackTableView::SPXGeneralPackTableView(const Rect& frame, unsigned categoryIndex)
    : platform::ui::TableView(frame, platform::ui::TableViewStyle::Grouped), categoryIndex_(categoryIndex) {}

void SPXGeneralPackTableView::setupView() {
    setBackgroundView(nullptr);
    setBackgroundColor(platform::graphics::Color::clear());
    setSeparatorColor(platform::graphics::Color::clear());
    setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    // This cannot move into the constructor, where no shared pointer owns the object yet and
    // shared_from_this would throw. The delegate and data source are handed over as weak pointers,
    // so the table does not own itself.
    auto self = std::static_pointer_cast<SPXGeneralPackTableView>(shared_from_this());
    setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
}

void SPXGeneralPackTableView::reloadData() {
    // The list is rebuilt before the base reload, so that the sections are counted from the new
    // data. The flag is cleared only afterwards, so updateTableList must not call reloadData: the
    // two would call each other without end.
    if (isTableUpdate_) {
        updateTableList();
        isTableUpdate_ = false;
    }
    platform::ui::TableView::reloadData();
}

bool SPXGeneralPackTableView::isNewMarkWindowOpen(const std::optional<platform::foundation::Date>& newmarkDate,
                                                  const std::optional<platform::foundation::Date>& seenDate,
                                                  bool downloaded, const platform::foundation::Date& now) {
    if (!newmarkDate) return false;
    // Only an equal date counts as seen, so giving the pack a different new-mark date can show the
    // mark again.
    if (seenDate && *seenDate == *newmarkDate) return false;
    if (now < *newmarkDate) return false;
    // Both ends belong to the window: a time equal to the start or to this limit still passes.
    if (now > NSDateSPXAdditions::addDaysMidnight(*newmarkDate, 14)) return false;
    return !downloaded;
}

// ---- Footer ----

bool SPXGeneralPackTableView::isUnlimitedDate(const std::optional<platform::foundation::Date>& date) {
    // The comparison is exact, so a date one second away counts as an ordinary end date. An absent
    // date is not unlimited either.
    constexpr double kUnlimitedDate = 4102412400.0;
    return date && date->timeIntervalSince1970() == kUnlimitedDate;
}

std::string SPXGeneralPackTableView::validUntilString(const platform::foundation::Date& validDate) {
    platform::foundation::DateFormatter formatter;
    // The fixed calendar and locale keep the year and digits the same whatever the device
    // settings; a Buddhist calendar, for example, would print 2024 as 2567.
    formatter.setCalendarIdentifier("gregorian");
    formatter.setLocale(platform::foundation::Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy-MM-dd");
    std::string format = SPXLocalizedString("Valid until");
    const std::string date = formatter.stringFromDate(validDate);
    // A translation may place the date itself with a placeholder, of which the first is replaced.
    // Without one the date follows after a space, so "Valid until" becomes "Valid until
    // 2024-05-01".
    const auto at = format.find("%@");
    return at == std::string::npos ? format + " " + date : format.replace(at, 2, date);
}

CGFloat SPXGeneralPackTableView::validUntilFooterHeight() {
    // Only the height of one line matters here, so the text is measured without its date. The 10
    // points above and 14 below must add up to the 24 used when the footer view is built.
    const auto size = NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("Valid until"),
                                                                  UIFontSPXAdditions::normalTextFontOfSize(11));
    return size.height + 10 + 14;
}

std::shared_ptr<platform::ui::View> SPXGeneralPackTableView::tableView_viewForFooterInSection(platform::ui::TableView&,
                                                                                             std::int64_t section) {
    const auto text = validUntilText(section);
    // A section without a text gets no footer view.
    if (!text) return nullptr;
    const auto font = UIFontSPXAdditions::normalTextFontOfSize(11);
    const auto size = NSStringSPXAdditions::compatibleSizeWithFont(*text, font);
    const float width = bounds().size.width;
    auto footer = std::make_shared<platform::ui::View>(Rect(0, 0, width, size.height + 24));
    footer->setBackgroundColor(platform::graphics::Color::clear());
    // Ends 11 points before the right edge: in a 320-point table a text 100 wide starts at 209 and
    // ends at 309.
    auto label = std::make_shared<platform::ui::Label>(Rect(width - 11 - size.width, 10, size.width, size.height));
    label->setText(*text);
    label->setFont(font);
    label->setTextColor(UIColorSPXAdditions::colorWithRGB(0x6D7275));
    label->setTextAlignment(platform::graphics::TextAlignment::Right);
    label->setBackgroundColor(platform::graphics::Color::clear());
    footer->addSubview(label);
    return footer;
}

// ---- Header ----

std::optional<CGFloat> SPXGeneralPackTableView::tableView_heightForHeaderInSection(platform::ui::TableView&, std::int64_t) {
    return kHeaderHeight;
}

std::shared_ptr<platform::ui::View> SPXGeneralPackTableView::tableView_viewForHeaderInSection(platform::ui::TableView&,
                                                                                             std::int64_t section) {
    return setupHeaderView(section);
}

std::shared_ptr<Button> SPXGeneralPackTableView::setupHeaderView(std::int64_t section) {
    const float width = bounds().size.width;
    auto header = std::make_shared<Button>(Rect(0, 0, width, kHeaderHeight));
    SPXSkinManager::setCommonButtonSectionHeaderBackground(header);
    // The tag tells the tap handler which section was hit. It is fixed when the header is built,
    // so headers must be rebuilt when sections change their order.
    header->setTag(section);
    // The table holds the header and the header holds the handler, so a strong pointer here would
    // form a cycle and neither would be freed.
    std::weak_ptr<SPXGeneralPackTableView> weakSelf = std::static_pointer_cast<SPXGeneralPackTableView>(shared_from_this());
    header->addTarget_action_forControlEvents(
        weakSelf, headerTapAction(),
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->headerTapped(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);

    // Added before the other parts, so the title, icon and menu button lie above the mark where
    // they overlap.
    if (showsNewMarks()) setupSectionNewMark(header, section);

    // Title, centred, at most the width less 84.
    const auto font = UIFontSPXAdditions::boldTextFontOfSize(12);
    const std::string title = headerTitle(section);
    // Reserves 42 points on each side, about the width of the menu button, so in a 320-point table
    // the title gets at most 236 and a longer one is truncated.
    auto size = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(
        title, font, platform::graphics::Size(width - 84, kHeaderHeight));
    auto label = std::make_shared<platform::ui::Label>(
        Rect((width - size.width) / 2, (kHeaderHeight - size.height) / 2, size.width, size.height));
    label->setText(title);
    label->setFont(font);
    label->setNumberOfLines(1);
    label->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setBackgroundColor(platform::graphics::Color::clear());
    SPXSkinManager::setCommonSectionHeaderLabel(label);
    header->addSubview(label);

    auto fold = std::make_shared<platform::ui::ImageView>(Rect((width - 10) / 2, 28, 10, 6));
    fold->setTag(kFoldIconTag);
    SPXSkinManager::setCommonSectionFoldIcon_isFolded(fold, isSectionFolded(section));
    // The icon is hidden rather than left out, so a search by its tag finds it in every header.
    fold->setHidden(!showsFoldIcon(section));
    header->addSubview(fold);

    // Comes last, so that a menu button added here lies on top and receives the touches in its
    // area instead of the header.
    setupSectionMenuButton(header, section);
    return header;
}

std::shared_ptr<platform::ui::ImageView> SPXGeneralPackTableView::addNewMark(const std::shared_ptr<Button>& header) {
    auto mark = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 21, 21));
    // Starts hidden; the caller uses the returned view to show it when the pack counts as new.
    mark->setHidden(true);
    SPXSkinManager::setCommonTableViewNewmarkSection(mark);
    header->addSubview(mark);
    return mark;
}

void SPXGeneralPackTableView::addSectionMenuButton(const std::shared_ptr<Button>& header) {
    const float width = bounds().size.width;
    auto menu = std::make_shared<Button>(Rect(width - 43, 4, 42, 29));
    // Every menu button has this same tag, so it does not identify the section; the header that
    // contains the button carries that number.
    menu->setTag(kMenuButtonTag);
    SPXSkinManager::setCommonButtonSectionMenu(menu);
    std::weak_ptr<SPXGeneralPackTableView> weakSelf = std::static_pointer_cast<SPXGeneralPackTableView>(shared_from_this());
    // Reacts as soon as the finger goes down, whereas the header waits until it is lifted inside.
    menu->addTarget_action_forControlEvents(
        weakSelf, menuTapAction(),
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->menuTapped(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchDown);
    header->addSubview(menu);
}
