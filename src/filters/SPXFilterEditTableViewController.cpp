/*
 * Edits the order and visibility of filters on a private working list. viewDidLoad() copies the
 * manager's models and sorts them; moving a row or tapping a check button changes those copies and
 * then asks the manager whether Done should be enabled. Done hands the list to the manager, stores
 * it and tells the delegate, whereas Back leaves the manager untouched. Row numbers and list
 * positions differ by one throughout, because the first element is not shown.
 */
#include "filters/SPXFilterEditTableViewController.h"

#include <algorithm>
#include <cctype>

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXCustomAlertView.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Control;
using platform::ui::IndexPath;

namespace {

float screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().width(); }

// The unsigned char parameter matters: tolower is undefined for negative values, which plain char
// can hold for non-ASCII bytes.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::shared_ptr<SPXFilterEditTableViewController> SPXFilterEditTableViewController::create() {
    return std::make_shared<SPXFilterEditTableViewController>();
}

// Null when no manager has been set. The callers then show no rows, report no change and ignore
// Done.
std::shared_ptr<SPXFilterManager> SPXFilterEditTableViewController::catalogue() const {
    return std::dynamic_pointer_cast<SPXFilterManager>(filterManager());
}

// The base class runs first because it creates the labels and the Done button used here.
void SPXFilterEditTableViewController::viewDidLoad() {
    SPXEditTableViewController::viewDidLoad();
    tableView()->setEditing(true);
    filterModelList_.clear();
    if (auto manager = catalogue()) {
        // Copies keep edits away from the catalogue, so leaving without Done needs no undo.
        for (const auto& entry : manager->allFilterModelList()) filterModelList_.push_back(entry->copyWithZone());
        // Puts the lowest order first, and that element becomes the unlisted one. Being stable,
        // the sort keeps models of equal order in the catalogue's sequence.
        std::stable_sort(filterModelList_.begin(), filterModelList_.end(),
                         [](const ModelPtr& a, const ModelPtr& b) { return a->filterOrder() < b->filterOrder(); });
    }
    updateTitleLabel(SPXLocalizedString("change_filter_order_title"));
    updateGuideLabel(SPXLocalizedString("change_filter_order_guide"));
    tableView()->reloadData();
}

// The whole list is compared on each call and no changed flag is kept, so the answer follows the
// list's present state.
bool SPXFilterEditTableViewController::isSettingChanged() const {
    auto manager = catalogue();
    return manager && manager->isFilterSettingChanged(filterModelList_);
}

// Does nothing before viewDidLoad has made the button. Call it after each edit of the working
// list.
void SPXFilterEditTableViewController::updateDoneButton() {
    if (doneButton()) doneButton()->setEnabled(isSettingChanged());
}

// ---- Rows ----

std::int64_t SPXFilterEditTableViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    auto manager = catalogue();
    // One less for the hidden first element; the lower bound of 0 keeps an empty catalogue from
    // giving -1 rows.
    return manager ? std::max(0, manager->numberOfAllFilters() - 1) : 0;
}

// Views are built once for each new cell, while text, image and check state are set on each call,
// since a reused cell still shows its former row.
std::shared_ptr<platform::ui::TableViewCell> SPXFilterEditTableViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& indexPath) {
    const float w = screenWidth();
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setBackgroundColor(Color::clear());
        SPXSkinManager::setCommonEditTableLineViewCell(cell);
        auto content = cell->contentView();
        auto thumbnail = std::make_shared<platform::ui::ImageView>(Rect(16, 8, 50, 50));
        thumbnail->setTag(kThumbnailTag);
        content->addSubview(thumbnail);
        auto overlay = std::make_shared<platform::ui::ImageView>(Rect(16, 8, 50, 50));
        UIViewSkin::applySkin(overlay, SPXSkinModel::skinModelWithImageName(std::string("edit_img_filter_setting"))->color(53));
        content->addSubview(overlay);
        // At a width of 320 the name spans 80 to 235 and the check button 236 to 270, leaving 50
        // points free at the right edge.
        auto name = std::make_shared<platform::ui::Label>(Rect(80, 0, w - 165, 66));
        name->setTag(kNameTag);
        content->addSubview(name);
        auto check = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        check->setFrame(Rect(w - 84, 16, 34, 34));
        std::weak_ptr<SPXFilterEditTableViewController> weak =
            std::static_pointer_cast<SPXFilterEditTableViewController>(shared_from_this());
        // The row is read from the sender's tag at the time of the tap. A row captured here would
        // go stale as soon as the cell is reused.
        check->addTarget_action_forControlEvents(
            weak, "handleDisplayOnOffButton:",
            [weak](Control& sender, platform::ui::Event*) {
                if (auto screen = weak.lock()) screen->handleDisplayOnOffButton(sender.tag());
            },
            platform::ui::kControlEventTouchUpInside);
        content->addSubview(check);
    }
    const std::size_t element = static_cast<std::size_t>(indexPath.row()) + 1;
    // The row count comes from the manager and the models from the working list, so the index is
    // checked against the list itself.
    if (element >= filterModelList_.size()) return cell;
    const auto& model = filterModelList_[element];
    auto content = cell->contentView();
    if (auto thumbnail = std::dynamic_pointer_cast<platform::ui::ImageView>(content->viewWithTag(kThumbnailTag)))
        thumbnail->setImage(SPXSkinManager::classicImageWithName(
            "live_filter_thumb/filter_thumb_" + lower(model->filterNameKey().value_or(std::string())) + ".png"));
    if (auto name = std::dynamic_pointer_cast<platform::ui::Label>(content->viewWithTag(kNameTag)))
        name->setText(model->filterName());
    // The check button is found by type, because its tag holds the row and changes with it; at row
    // 33 it even equals the thumbnail's tag. Another Button added to the cell would be treated as
    // a check button too.
    for (const auto& subview : content->subviews()) {
        if (auto check = std::dynamic_pointer_cast<platform::ui::Button>(subview)) {
            check->setTag(indexPath.row());
            updateViewWithButton_filterModel(check, model);
        }
    }
    return cell;
}

// Reaches the thumbnail and name through the button's parent, so filling a cell and toggling a row
// share this code. A button outside a cell is ignored. Hidden filters stay listed, dimmed to 0.3,
// so that they can be switched on again.
void SPXFilterEditTableViewController::updateViewWithButton_filterModel(const std::shared_ptr<platform::ui::Button>& button,
                                                                       const ModelPtr& model) {
    auto parent = button->superview();
    if (!parent) return;
    auto thumbnail = parent->viewWithTag(kThumbnailTag);
    auto name = parent->viewWithTag(kNameTag);
    const bool on = model->isFilterDisplayOn();
    if (thumbnail) thumbnail->setAlpha(on ? 1.0f : 0.3f);
    if (name) UIViewSkin::applySkin(name, SPXSkinModel::skinModelWithFontKey(25)->color(71)->alpha(on ? 1.0f : 0.3f));
    if (on) {
        UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(std::string("checkbox_checked"))
                                          ->layerModels(std::vector<SPXSkinModelPtr>{
                                              SPXSkinModel::skinModelWithColorKey(10), SPXSkinModel::skinModelWithColorKey(50)}));
    } else {
        UIViewSkin::applySkin(button,
                              SPXSkinModel::skinModelWithImageName(std::string("checkbox"))->color(54)->alpha(0.3f));
    }
}

// The table is permanently in editing mode for the sake of reordering; None keeps delete and
// insert controls off the rows.
std::optional<platform::ui::TableViewCellEditingStyle> SPXFilterEditTableViewController::tableView_editingStyleForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath&) {
    return platform::ui::TableViewCellEditingStyle::None;
}

std::optional<bool> SPXFilterEditTableViewController::tableView_canMoveRowAtIndexPath(platform::ui::TableView&,
                                                                                     const IndexPath&) {
    return true;
}

// Moves one element and renumbers the list. With elements 0, A, B, C, moving row 0 to row 2 takes
// out A at position 1, leaving 0, B, C, and inserts it at position 3, giving 0, B, C, A. The
// target counts positions after the removal, so it needs no correction.
void SPXFilterEditTableViewController::tableView_moveRowAtIndexPath_toIndexPath(platform::ui::TableView&,
                                                                               const IndexPath& from,
                                                                               const IndexPath& to) {
    const std::int64_t a = from.row();
    const std::int64_t b = to.row();
    if (a == b) return;
    const auto size = static_cast<std::int64_t>(filterModelList_.size());
    // Rejects rows without a model. Since rows start at 0, positions touched start at 1 and the
    // hidden element stays first.
    if (a + 1 >= size || b + 1 >= size || a < 0 || b < 0) return;
    auto moved = filterModelList_[static_cast<std::size_t>(a + 1)];
    filterModelList_.erase(filterModelList_.begin() + (a + 1));
    filterModelList_.insert(filterModelList_.begin() + (b + 1), moved);
    // Orders become 0, 1, 2 and so on without gaps, matching the list positions.
    for (std::size_t i = 0; i < filterModelList_.size(); ++i) filterModelList_[i]->setFilterOrder(static_cast<int>(i));
    updateDoneButton();
    // The reload also renews the check buttons' tags; without it a tap after a move would toggle
    // the filter that now holds the old row number.
    tableView()->reloadData();
}

// The sign test is needed besides the bound: row -1 wraps round to element 0, the hidden entry,
// which would pass the size check.
void SPXFilterEditTableViewController::handleDisplayOnOffButton(std::int64_t row) {
    const std::size_t element = static_cast<std::size_t>(row) + 1;
    if (row < 0 || element >= filterModelList_.size()) return;
    const auto& model = filterModelList_[element];
    model->setIsFilterDisplayOn(!model->isFilterDisplayOn());
    // Without a cell for this row only the model changes, and the new state is drawn when the row
    // is next filled.
    if (auto cell = tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow_inSection(row, 0)))
        for (const auto& subview : cell->contentView()->subviews())
            if (auto check = std::dynamic_pointer_cast<platform::ui::Button>(subview))
                updateViewWithButton_filterModel(check, model);
    updateDoneButton();
}

// ---- Leaving ----

void SPXFilterEditTableViewController::handleDoneButton() {
    auto manager = catalogue();
    if (!manager) return;
    // Asked before the update, because the comparison needs the catalogue's old visibility.
    const bool changed = manager->isFilterDisplayChanged(filterModelList_);
    manager->updateFilterModelsWithList(filterModelList_);
    // A failed write keeps the new order in memory for this run.
    if (!manager->saveAllFilterModelData())
        platform::foundation::log("SPXFilterEditTableViewController: the filter order could not be stored");
    // The delegate hears of Done first and of the removal second, so it can react to the new
    // filters while the screen is still there.
    if (auto d = delegate()) d->filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(this, changed);
    popViewController();
}

// Leaves at once when nothing differs. Otherwise Cancel, which has no action, keeps the screen and
// its edits, and the right button leaves without writing them.
void SPXFilterEditTableViewController::handleBackButton() {
    if (!isSettingChanged()) {
        popViewController();
        return;
    }
    backAlert_ = SPXCustomAlertView::initWithStyle(2);
    // The screen holds the alert in backAlert_, so a strong capture in the alert's action would
    // keep both alive.
    std::weak_ptr<SPXFilterEditTableViewController> weak =
        std::static_pointer_cast<SPXFilterEditTableViewController>(shared_from_this());
    backAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("change_filter_order_alert"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("Close"),
        [weak] {
            if (auto screen = weak.lock()) screen->popViewController();
        },
        true);
}

// Does not remove the screen itself but asks the delegate to; if the delegate is gone, nothing
// happens.
void SPXFilterEditTableViewController::popViewController() {
    if (auto d = delegate()) d->filterEditTableViewControllerDidPopView(this);
}
