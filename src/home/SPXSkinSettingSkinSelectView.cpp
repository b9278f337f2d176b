/*
 * Draws the skins as table rows in their own colours and tracks which one is picked and which
 * still count as new. initWithFrame loads the stored choice and the new list, then makes the view
 * the table's data source and delegate. Building a cell both draws the row and notes a new mark as
 * shown. A tap moves the check and tells the delegate, while the stored list of new skins changes
 * when hideNewMarkForShownSkin runs on the way back.
 */
#include "home/SPXSkinSettingSkinSelectView.h"

#include <algorithm>

#include "foundation/SPXSettings.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "settings/SPXSkinManager+Settings.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/SPXSkinStyleModel.h"
#include "stats/TapsyTracker.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

constexpr std::int64_t kCheckTag = 100;
constexpr std::int64_t kNewMarkTag = 101;

std::uint32_t skinTypeAtRow(std::int64_t row) { return SPXSkinStyleModel::skinTypeWithOrderIndex(row); }

}  // namespace

// Must run before a cell is filled, since the pointers are null until then. Later subviews lie
// over earlier ones, so the check and the new mark are drawn on top.
void SPXSkinSelectTableViewCell::initView() {
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::clear());
    menuButton = std::make_shared<Button>();
    // With its own touches off, the button leaves a tap on the row to the cell, so the table can
    // select it.
    menuButton->setUserInteractionEnabled(false);
    addSubview(menuButton);
    for (auto& icon : iconImageView) {
        icon = std::make_shared<ImageView>();
        menuButton->addSubview(icon);
    }
    checkImageView = std::make_shared<ImageView>();
    checkImageView->setTag(kCheckTag);
    checkImageView->setHidden(true);
    menuButton->addSubview(checkImageView);
    skinNewMarkImageView = std::make_shared<ImageView>();
    skinNewMarkImageView->setTag(kNewMarkTag);
    menuButton->addSubview(skinNewMarkImageView);
}

// The base call comes first, because tableView_ and screenSize_ are base members that are used
// below. The object must already be owned by a shared_ptr, as shared_from_this is called here.
void SPXSkinSettingSkinSelectView::initWithFrame(const Rect& frame) {
    SPXHomeDesignBaseMenuView::initWithFrame(frame);
    selectedSkinType_ = static_cast<std::uint32_t>(SPXSettings::getSkinColorSetting());
    shownSkinTypeArray_.clear();
    newlyAddedSkinArray_.clear();
    if (auto stored = SPXSettings::newlyAddedSkinArray())
        for (const auto& value : *stored)
            if (value.isNumber()) newlyAddedSkinArray_.push_back(static_cast<std::uint32_t>(value.integerValue()));
    tableView_->setScrollEnabled(true);
    auto self = std::dynamic_pointer_cast<SPXSkinSettingSkinSelectView>(shared_from_this());
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setAllowsSelection(true);
    tableView_->setTableHeaderView(std::make_shared<platform::ui::View>(Rect{0, 0, screenSize_.width, 15}));
    tableView_->setTableFooterView(std::make_shared<platform::ui::View>(Rect{0, 0, screenSize_.width, 15}));
    tableView_->reloadData();
}

bool SPXSkinSettingSkinSelectView::isNewlyAdded(std::uint32_t skinType) const {
    return std::find(newlyAddedSkinArray_.begin(), newlyAddedSkinArray_.end(), skinType) != newlyAddedSkinArray_.end();
}

// The first and last rows are one point taller than the rest: 2 x 45 + 35 x 44 = 1630 points for
// all 37.
std::optional<CGFloat> SPXSkinSettingSkinSelectView::tableView_heightForRowAtIndexPath(TableView&, const IndexPath& path) {
    return (path.row() == 0 || path.row() == kSkinCount - 1) ? 45 : 44;
}

// Makes a new cell on every call, with no reuse, so a row's look depends on the fields at that
// moment: selectedSkinType_ for the check and newlyAddedSkinArray_ for the new mark.
std::shared_ptr<platform::ui::TableViewCell> SPXSkinSettingSkinSelectView::tableView_cellForRowAtIndexPath(
    TableView& table, const IndexPath& path) {
    const CGFloat W = screenSize_.width;
    const CGFloat h = tableView_heightForRowAtIndexPath(table, path).value_or(44);
    auto cell = std::make_shared<SPXSkinSelectTableViewCell>(Rect{0, 0, W, h});
    cell->initView();

    const char* box = path.row() == 0 ? "setting_box01" : path.row() == kSkinCount - 1 ? "setting_box03" : "setting_box02";
    SPXSkinManager::setCellBGImage_withImageName(cell->menuButton, box);
    cell->menuButton->setFrame({9, 0, W - 18, h});

    const std::uint32_t type = skinTypeAtRow(path.row());
    auto style = SPXSkinStyleModel::skinStyleModelWithSkinType(type);
    auto colour = [&](std::uint32_t key) {
        return SPXSkinManager::getColorWithSkinModel_skinStyleModel(SPXSkinModel::skinModelWithColorKey(key), style);
    };
    auto bar = SPXSkinManager::imgWithName(std::string("home_setting_skincolor_bg"));
    if (bar) bar = UIImageSPXAdditions::imageWithOverlayColor(bar, colour(32));
    if (bar) bar = bar->resizableImageWithCapInsets({0, 10, 0, 10});
    cell->iconImageView[0]->setImage(bar);
    cell->iconImageView[0]->setFrame({10, (h - 19) / 2, 65, 19});
    auto square = SPXSkinManager::imgWithName(std::string("home_setting_skincolor_fg"));
    const std::uint32_t keys[3] = {58, 10, 20};
    // The squares start 4 points after the bar, which ends at 75, and step by 19 + 4: x is 79, 102
    // and 125.
    CGFloat x = 10 + 65 + 4;
    for (int i = 1; i < 4; ++i) {
        cell->iconImageView[i]->setImage(square ? UIImageSPXAdditions::imageWithOverlayColor(square, colour(keys[i - 1])) : nullptr);
        cell->iconImageView[i]->setFrame({x, (h - 19) / 2, 19, 19});
        x += 19 + 4;
    }
    // An empty frame takes the third square, key 20, out of sight, leaving the bar and two
    // squares.
    if (style && style->hasSamePointColor()) cell->iconImageView[3]->setFrame({});

    const auto buttonSize = cell->menuButton->frame().size;
    auto check = SPXSkinManager::imgWithName(std::string("home_setting_icon_check"));
    if (check) check = UIImageSPXAdditions::imageWithOverlayColor(check, SPXSkinManager::colorFromColorKey(10));
    cell->checkImageView->setImage(check);
    cell->checkImageView->setFrame({buttonSize.width - 34, (buttonSize.height - 20) / 2, 19, 20});
    cell->checkImageView->setHidden(type != selectedSkinType_);

    // The mark sits on the check's centre, so the check's frame has to be set first. On a
    // 320-point screen the button is 302 wide, the check starts at 268 and both centres are at
    // 277.5.
    if (isNewlyAdded(type)) {
        cell->skinNewMarkImageView->setBounds({0, 0, 13, 13});
        cell->skinNewMarkImageView->setCenter(cell->checkImageView->center());
        cell->skinNewMarkImageView->setImage(SPXSkinManager::imgWithName(std::string("setting_icon_new")));
        // A row's cell may be built more than once, so a type can be listed twice; the erase in
        // hideNewMarkForShownSkin then just finds nothing the second time.
        shownSkinTypeArray_.push_back(type);
    } else {
        cell->skinNewMarkImageView->setHidden(true);
    }
    return cell;
}

void SPXSkinSettingSkinSelectView::tableView_didSelectRowAtIndexPath(TableView& table, const IndexPath& path) {
    const std::uint32_t type = skinTypeAtRow(path.row());
    if (type == selectedSkinType_) return;
    auto cell = std::dynamic_pointer_cast<SPXSkinSelectTableViewCell>(table.cellForRowAtIndexPath(path));
    if (cell) {
        cell->checkImageView->setHidden(false);
        cell->skinNewMarkImageView->setHidden(true);
    }
    // Set before the loop below, so that a cell built during it already compares with the new
    // type.
    selectedSkinType_ = type;
    // The table tells of the row left before the row chosen, while the old skin was still the
    // chosen one; every shown row now shows the check only for the new skin.
    for (const auto& shown : table.indexPathsForVisibleRows())
        if (auto other = std::dynamic_pointer_cast<SPXSkinSelectTableViewCell>(table.cellForRowAtIndexPath(shown)))
            other->checkImageView->setHidden(skinTypeAtRow(shown.row()) != type);
    std::erase(newlyAddedSkinArray_, type);
    if (auto d = delegate_.lock()) d->skinSelectView_didSelectSkin(*this, type);
}

void SPXSkinSettingSkinSelectView::tableView_didDeselectRowAtIndexPath(TableView& table, const IndexPath& path) {
    // The row left loses its check (a tap on the chosen row is no change of selection).
    if (auto cell = std::dynamic_pointer_cast<SPXSkinSelectTableViewCell>(table.cellForRowAtIndexPath(path)))
        cell->checkImageView->setHidden(true);
}

// Selects the row and shows its check, but does not write selectedSkinType_ or call the delegate
// itself. When there is no cell for the row, the check is left to the code that builds the cell.
void SPXSkinSettingSkinSelectView::setDisplaySkinType(std::uint32_t skinType) {
    const IndexPath path(0, SPXSkinStyleModel::skinIndexWithSkinType(skinType));
    tableView_->selectRowAtIndexPath_animated_scrollPosition(path, false, platform::ui::TableViewScrollPosition::None);
    if (auto cell = std::dynamic_pointer_cast<SPXSkinSelectTableViewCell>(tableView_->cellForRowAtIndexPath(path)))
        cell->checkImageView->setHidden(false);
}

// With new skins {5, 9, 12} and shown {9, 9}, the list becomes {5, 12} and that is stored. The
// reload comes last so that rebuilt cells read the shortened list and lose the marks.
void SPXSkinSettingSkinSelectView::hideNewMarkForShownSkin() {
    for (auto type : shownSkinTypeArray_) std::erase(newlyAddedSkinArray_, type);
    platform::foundation::Array stored;
    for (auto type : newlyAddedSkinArray_) stored.emplace_back(static_cast<std::int64_t>(type));
    SPXSettings::setNewlyAddedSkinArray_isSync(stored, true);
    tableView_->reloadData();
}

// The reload inside hideNewMarkForShownSkin rebuilds the rows, so the selection is set again after
// it and before the delegate is told.
void SPXSkinSettingSkinSelectView::handleBackButton() {
    TapsyTracker::didClickWithAreaId_action("set_skn", "backbutton");
    hideNewMarkForShownSkin();
    setDisplaySkinType(selectedSkinType_);
    if (auto d = delegate_.lock()) d->skinSelectView_didTapBackButton(*this);
}
