#include "frames/SPXGeneralFrameTableView.h"

#include <algorithm>

#include "decorations/SPXDecoClock.h"
#include "decorations/SPXPostDecoList.h"
#include "foundation/NSDateSPXAdditions.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "frames/SPXCamFrameModels.h"
#include "frames/SPXFrameSectionStateManager.h"
#include "frames/SPXFrameTableViewCell.h"
#include "frames/SPXPostRepresentativeFrameCell.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "store/SPXExpiredItemCell.h"

using platform::graphics::CGFloat;
using platform::ui::Button;
using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {
constexpr const char* kGeneralCellID = "__kPostGeneralFrameCellID__";
constexpr const char* kRepresentativeCellID = "__kPostRepresentativeCellID__";
constexpr const char* kExpiredCellID = "__kExpiredItemCell__";
constexpr std::int32_t kExpiredFrameType = 2;
// The date that stands for "no end" (2099-12-31 15:00 UTC).
constexpr double kUnlimitedDate = 4102412400.0;

bool isUnlimitedDate(const std::optional<platform::foundation::Date>& date) {
    return date && date->timeIntervalSince1970() == kUnlimitedDate;
}

std::size_t rowCapacity() { return static_cast<std::size_t>(std::max(1, SPXFrameTableViewCell::maxRepresentativeFrames())); }

std::int64_t rowsFor(std::size_t count) { return static_cast<std::int64_t>((count + rowCapacity() - 1) / rowCapacity()); }

std::shared_ptr<SPXFrameSectionState> stateOf(const SPXCamFrameSection& section) {
    return SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId);
}

float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

std::shared_ptr<SPXGeneralFrameTableView> SPXGeneralFrameTableView::create(const Rect& frame, unsigned categoryIndex) {
    auto list = std::make_shared<SPXGeneralFrameTableView>(frame, categoryIndex);
    list->initList();
    return list;
}

SPXGeneralFrameTableView::SPXGeneralFrameTableView(const Rect& frame, unsigned categoryIndex)
    : platform::ui::TableView(frame, platform::ui::TableViewStyle::Grouped), categoryIndex_(categoryIndex) {}

SPXGeneralFrameTableView::~SPXGeneralFrameTableView() { eventDelegate_.reset(); }

void SPXGeneralFrameTableView::initList() {
    setupView();
    frameSectionList_.clear();
    updateTableList();
}

void SPXGeneralFrameTableView::setupView() {
    setBackgroundView(nullptr);
    setBackgroundColor(platform::graphics::Color::clear());
    setSeparatorColor(platform::graphics::Color::clear());
    setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    auto self = std::static_pointer_cast<SPXGeneralFrameTableView>(shared_from_this());
    setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
}

bool SPXGeneralFrameTableView::shouldHideSection(const SPXCamFrameSection& section, const SPXFrameSectionState& state) {
    return section.hideOnList && section.downloadType != 0 && state.downloadStatus == SPXSectionDownloadStatusNone;
}

void SPXGeneralFrameTableView::updateTableList() {
    if (categoryIndex_ == kNoCategory) return;
    auto store = SPXPostDecoList::sharedObject();
    const int slot = static_cast<int>(categoryIndex_);
    auto category = store->frameCategoryWithCategoryIndex(slot);
    if (!category || category->sectionList.empty()) return;

    std::vector<SectionPtr> unplaced;
    std::vector<std::pair<std::int64_t, SectionPtr>> placed;
    {
        std::lock_guard<std::recursive_mutex> guard(store->frameDataLock());
        category = store->frameCategoryWithCategoryIndex(slot);
        for (const auto& section : category ? category->sectionList : std::vector<SectionPtr>{}) {
            if (!section) continue;
            const auto state = stateOf(*section);
            if (state->sectionRow == -1) {
                if (!shouldHideSection(*section, *state)) unplaced.push_back(section);
            } else {
                placed.emplace_back(state->sectionRow, section);
            }
        }
    }
    // Packs that carry the same saved position (written by another tab) keep catalogue order.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    frameSectionList_ = std::move(unplaced);
    for (const auto& entry : placed)
        if (!shouldHideSection(*entry.second, *stateOf(*entry.second))) frameSectionList_.push_back(entry.second);
}

void SPXGeneralFrameTableView::updateSectionListToSetionState(const std::vector<SectionPtr>& sections) {
    auto states = SPXFrameSectionStateManager::sharedObject();
    std::int32_t row = 0;
    for (const auto& section : sections) {
        if (!section) continue;
        auto state = states->sectionStateInfo(section->sectionId);
        state->sectionRow = row++;
        states->setSectionStateInfo(state);
    }
    states->saveFrameSectionState();
}

void SPXGeneralFrameTableView::reloadData() {
    if (isTableUpdate_) {
        updateTableList();
        isTableUpdate_ = false;
    }
    platform::ui::TableView::reloadData();
}

SPXGeneralFrameTableView::SectionPtr SPXGeneralFrameTableView::sectionAt(std::int64_t section) const {
    if (section < 0 || static_cast<std::size_t>(section) >= frameSectionList_.size()) return nullptr;
    return frameSectionList_[static_cast<std::size_t>(section)];
}

std::string SPXGeneralFrameTableView::sectionTitleWithSection(std::int64_t section) const {
    auto pack = sectionAt(section);
    return pack && pack->name ? *pack->name : std::string();
}

bool SPXGeneralFrameTableView::checkSectionFoldStatus(std::int64_t section) const {
    auto pack = sectionAt(section);
    return pack && stateOf(*pack)->fold;
}

SPXGeneralFrameTableView::FrameList SPXGeneralFrameTableView::getStampListAtIndexPath_fromStampList(
    const IndexPath& indexPath, const FrameList& list) {
    const auto n = rowCapacity();
    const auto from = std::min(list.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, indexPath.row())) * n);
    return FrameList(list.begin() + static_cast<std::ptrdiff_t>(from),
                     list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), from + n)));
}

SPXGeneralFrameTableView::RowKind SPXGeneralFrameTableView::rowKindOfSection(const SPXCamFrameSection& section,
                                                                             const SPXFrameSectionState& state) {
    if (section.downloadType == 0) return RowKind::Frames;
    if (state.downloadStatus == SPXSectionDownloadStatusDownloaded)
        return state.isWaitingForConfirmation() ? RowKind::Expired : RowKind::Frames;
    return RowKind::Download;
}

bool SPXGeneralFrameTableView::isSectionNewMarkShown(const SPXCamFrameSection& section, const SPXFrameSectionState& state) {
    if (!section.newmarkDate) return false;
    if (state.sectionNewMarkDate && *state.sectionNewMarkDate == *section.newmarkDate) return false;
    const auto now = SPXDecoClock::now();
    if (now < *section.newmarkDate) return false;
    if (now > NSDateSPXAdditions::addDaysMidnight(*section.newmarkDate, 14)) return false;
    return state.downloadStatus != SPXSectionDownloadStatusDownloaded;
}

// ---- Data source ----

std::optional<std::int64_t> SPXGeneralFrameTableView::numberOfSectionsInTableView(platform::ui::TableView&) {
    return static_cast<std::int64_t>(frameSectionList_.size());
}

std::int64_t SPXGeneralFrameTableView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return 0;
    const auto state = stateOf(*pack);
    if (state->fold) return 1;
    auto store = SPXPostDecoList::sharedObject();
    switch (rowKindOfSection(*pack, *state)) {
        case RowKind::Expired: return 1;
        case RowKind::Frames: return rowsFor(store->frameListV4WithSection(*pack).size());
        case RowKind::Download: return rowsFor(store->representativeFrameListV4WithSection(*pack).size());
    }
    return 0;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralFrameTableView::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath& indexPath) {
    auto pack = sectionAt(indexPath.section());
    if (!pack) return std::make_shared<platform::ui::TableViewCell>();
    const auto state = stateOf(*pack);
    switch (rowKindOfSection(*pack, *state)) {
        case RowKind::Frames: return generalFrameCell(indexPath, *pack, *state);
        case RowKind::Download: return representativeFrameCell(indexPath, *pack);
        case RowKind::Expired: return expiredFrameCell(indexPath);
    }
    return nullptr;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralFrameTableView::generalFrameCell(const IndexPath& indexPath,
                                                                                        const SPXCamFrameSection& section,
                                                                                        const SPXFrameSectionState& state) {
    auto row = std::dynamic_pointer_cast<SPXFrameTableViewCell>(dequeueReusableCellWithIdentifier(kGeneralCellID));
    if (!row) row = SPXFrameTableViewCell::create(platform::ui::TableViewCellStyle::Default, kGeneralCellID);
    row->setDelegate(std::static_pointer_cast<SPXGeneralFrameTableView>(shared_from_this()));
    row->setSectionId(static_cast<std::int32_t>(indexPath.section()));
    row->baseIndex = static_cast<std::int32_t>(indexPath.row() * static_cast<std::int64_t>(rowCapacity()));
    row->coverButton()->setTag(indexPath.section());
    row->coverButton()->setHidden(!state.fold);
    row->fadeImageView()->setHidden(!state.fold);
    row->cellBackgroundView()->setBackgroundColor(platform::graphics::Color::clear());
    const float height = *tableView_heightForRowAtIndexPath(*this, indexPath);
    row->cellBackgroundView()->setFrame(Rect(0, 0, portraitWidth(), height));
    row->setFrame(Rect(0, 0, portraitWidth(), height));
    // frameListV4WithSection reads a downloaded package's frames from its detail.
    const auto frames = SPXPostDecoList::sharedObject()->frameListV4WithSection(section);
    row->updateCellWithFrameArray_endBackgroundColor(getStampListAtIndexPath_fromStampList(indexPath, frames),
                                                     section.endBackgroundColor);
    row->updateButtonFrameOfRow(indexPath.row());
    return row;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralFrameTableView::representativeFrameCell(
    const IndexPath& indexPath, const SPXCamFrameSection& section) {
    auto row =
        std::dynamic_pointer_cast<SPXPostRepresentativeFrameCell>(dequeueReusableCellWithIdentifier(kRepresentativeCellID));
    if (!row) row = SPXPostRepresentativeFrameCell::create(platform::ui::TableViewCellStyle::Default, kRepresentativeCellID);
    row->setDelegate(std::static_pointer_cast<SPXGeneralFrameTableView>(shared_from_this()));
    row->setSectionId(static_cast<std::int32_t>(indexPath.section()));
    const float height = *tableView_heightForRowAtIndexPath(*this, indexPath);
    row->cellBackgroundView()->setFrame(Rect(0, 0, portraitWidth(), height));
    row->setFrame(Rect(0, 0, portraitWidth(), height));
    row->updateCellWithFrameArray(SPXPostDecoList::sharedObject()->representativeFrameListV4WithSection(section));
    row->updateButtonFrameOfRow(indexPath.row());
    return row;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralFrameTableView::expiredFrameCell(const IndexPath& indexPath) {
    auto row = std::dynamic_pointer_cast<SPXExpiredItemCell>(dequeueReusableCellWithIdentifier(kExpiredCellID));
    if (!row) {
        std::weak_ptr<SPXPostFrameTableViewDelegate> target = eventDelegate_;
        row = SPXExpiredItemCell::initWithType(kExpiredFrameType, [target](const IndexPath& path) {
            if (auto list = target.lock()) list->handleExpiredSectionConfirm(path);
        }, kExpiredCellID);
    }
    row->setIndexPath(indexPath);
    return row;
}

// ---- Heights, header and footer ----

std::optional<CGFloat> SPXGeneralFrameTableView::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                   const IndexPath& indexPath) {
    auto pack = sectionAt(indexPath.section());
    std::int64_t rows = 1;
    if (pack && rowKindOfSection(*pack, *stateOf(*pack)) == RowKind::Frames)
        rows = std::max<std::int64_t>(1, rowsFor(SPXPostDecoList::sharedObject()->frameListV4WithSection(*pack).size()));
    // Thumbnails sit 15 points in at the pack's ends and 7.5 between rows.
    if (indexPath.row() == 0 || indexPath.row() == rows - 1) return rows == 1 ? 95.0f : 87.5f;
    return 80.0f;
}

std::optional<CGFloat> SPXGeneralFrameTableView::tableView_heightForHeaderInSection(platform::ui::TableView&, std::int64_t) {
    return kHeaderHeight;
}

std::optional<std::string> SPXGeneralFrameTableView::validUntilText(std::int64_t section) const {
    auto pack = sectionAt(section);
    if (!pack) return std::nullopt;
    const auto state = stateOf(*pack);
    if (state->fold || rowKindOfSection(*pack, *state) == RowKind::Expired) return std::nullopt;
    if (pack->downloadType != 1 || state->downloadStatus != SPXSectionDownloadStatusDownloaded) return std::nullopt;
    if (!state->useValidDate || isUnlimitedDate(state->useValidDate)) return std::nullopt;
    platform::foundation::DateFormatter formatter;
    formatter.setCalendarIdentifier("gregorian");
    formatter.setLocale(platform::foundation::Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy-MM-dd");
    std::string format = SPXLocalizedString("Valid until");
    const std::string date = formatter.stringFromDate(*state->useValidDate);
    const auto at = format.find("%@");
    return at == std::string::npos ? format + " " + date : format.replace(at, 2, date);
}

std::optional<CGFloat> SPXGeneralFrameTableView::tableView_heightForFooterInSection(platform::ui::TableView&,
                                                                                    std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return 1;
    const auto state = stateOf(*pack);
    if (state->fold) return 1;
    // Only a downloaded package waits for its expiry to be confirmed: a pack whose frames are
    // always there has no validity date and never expires.
    if (rowKindOfSection(*pack, *state) == RowKind::Expired) return 16;
    if (!validUntilText(section)) return 1;
    const auto size = NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("Valid until"),
                                                                  UIFontSPXAdditions::normalTextFontOfSize(11));
    return size.height + 24;
}

std::shared_ptr<platform::ui::View> SPXGeneralFrameTableView::tableView_viewForFooterInSection(platform::ui::TableView&,
                                                                                              std::int64_t section) {
    const auto text = validUntilText(section);
    if (!text) return nullptr;
    const auto font = UIFontSPXAdditions::normalTextFontOfSize(11);
    const auto size = NSStringSPXAdditions::compatibleSizeWithFont(*text, font);
    const float width = bounds().size.width;
    auto footer = std::make_shared<platform::ui::View>(Rect(0, 0, width, size.height + 24));
    footer->setBackgroundColor(platform::graphics::Color::clear());
    auto label = std::make_shared<platform::ui::Label>(Rect(width - 11 - size.width, 10, size.width, size.height));
    label->setText(*text);
    label->setFont(font);
    label->setTextColor(UIColorSPXAdditions::colorWithRGB(0x6D7275));
    label->setTextAlignment(platform::graphics::TextAlignment::Right);
    label->setBackgroundColor(platform::graphics::Color::clear());
    footer->addSubview(label);
    return footer;
}

std::shared_ptr<Button> SPXGeneralFrameTableView::setupHeaderView(std::int64_t section) {
    const float width = bounds().size.width;
    auto header = std::make_shared<Button>(Rect(0, 0, width, kHeaderHeight));
    SPXSkinManager::setCommonButtonSectionHeaderBackground(header);
    header->setTag(section);
    std::weak_ptr<SPXGeneralFrameTableView> weakSelf = std::static_pointer_cast<SPXGeneralFrameTableView>(shared_from_this());
    header->addTarget_action_forControlEvents(
        weakSelf, "handleSection:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->handleSection(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);

    if (categoryIndex_ != kNoCategory) setupSectionNewMark(header, section);

    const auto font = UIFontSPXAdditions::boldTextFontOfSize(12);
    const std::string title = sectionTitleWithSection(section);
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
    SPXSkinManager::setCommonSectionFoldIcon_isFolded(fold, checkSectionFoldStatus(section));
    auto pack = sectionAt(section);
    fold->setHidden(!pack || rowKindOfSection(*pack, *stateOf(*pack)) != RowKind::Frames);
    header->addSubview(fold);

    setupSectionMenuButton(header, section);
    return header;
}

std::shared_ptr<platform::ui::View> SPXGeneralFrameTableView::tableView_viewForHeaderInSection(platform::ui::TableView&,
                                                                                              std::int64_t section) {
    return setupHeaderView(section);
}

void SPXGeneralFrameTableView::setupSectionNewMark(const std::shared_ptr<Button>& header, std::int64_t section) {
    auto mark = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 21, 21));
    mark->setHidden(true);
    SPXSkinManager::setCommonTableViewNewmarkSection(mark);
    header->addSubview(mark);
    auto pack = sectionAt(section);
    if (!pack || !isSectionNewMarkShown(*pack, *stateOf(*pack))) return;
    auto target = eventDelegate();
    if (target && target->respondsToOptionalCalls()) target->markSectionForNewMark(section);
    mark->setHidden(false);
}

void SPXGeneralFrameTableView::addSectionMenuButton(const std::shared_ptr<Button>& header, bool) {
    const float width = bounds().size.width;
    auto menu = std::make_shared<Button>(Rect(width - 1 - 42, 4, 42, 29));
    menu->setTag(kMenuButtonTag);
    SPXSkinManager::setCommonButtonSectionMenu(menu);
    std::weak_ptr<SPXGeneralFrameTableView> weakSelf = std::static_pointer_cast<SPXGeneralFrameTableView>(shared_from_this());
    menu->addTarget_action_forControlEvents(
        weakSelf, "handleSectionMenu:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            auto self = weakSelf.lock();
            if (auto target = self ? self->eventDelegate() : nullptr) target->handleSectionMenu(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchDown);
    header->addSubview(menu);
}

void SPXGeneralFrameTableView::setupSectionMenuButton(const std::shared_ptr<Button>& header, std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return;
    const auto state = stateOf(*pack);
    if (pack->sponsorLink || pack->downloadType == 0 ||
        (pack->downloadType == 1 && state->downloadStatus == SPXSectionDownloadStatusDownloaded))
        addSectionMenuButton(header, state->fold);
}

// ---- Taps ----

void SPXGeneralFrameTableView::handleSection(Button& sender) {
    auto target = eventDelegate();
    if (!target || !target->respondsToOptionalCalls()) return;
    if (checkSectionFoldStatus(sender.tag()))
        target->selectSectionUnFoldMenu(sender);
    else
        target->selectSectionFoldMenu(sender);
}

void SPXGeneralFrameTableView::primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell&, Button& button) {
    handleSection(button);
}

void SPXGeneralFrameTableView::primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, Button& button) {
    auto target = eventDelegate();
    auto* row = dynamic_cast<SPXFrameTableViewCell*>(&cell);
    if (!target || !row) return;
    if (dynamic_cast<SPXPostRepresentativeFrameCell*>(&cell))
        target->frameCell_didTapDownloadButton(*row, button);
    else
        target->frameCell_didTapFrameThumbnail(*row, button);
}

void SPXGeneralFrameTableView::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
    if (auto target = eventDelegate()) target->scrollViewWillBeginDragging(*this);
}
