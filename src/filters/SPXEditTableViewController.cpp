/*
 * Builds a list screen whose rows and button actions come from a subclass. loadView() makes the
 * table the root view, then viewDidLoad() fills the navigation item, styles the table, makes this
 * object its data source and delegate, and adds the guide header. The labels and buttons do not
 * exist before viewDidLoad(), so code that sets their text or state has to run after it.
 */
#include "filters/SPXEditTableViewController.h"

#include "foundation/SPXUtility.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Control;

// The table is kept in its own member as well, since viewDidLoad configures it through its
// concrete type.
void SPXEditTableViewController::loadView() {
    tableView_ = std::make_shared<platform::ui::TableView>(SPXUtility::screenBoundsFixedToPortraitOrientation());
    setView(tableView_);
}

void SPXEditTableViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    // shared_from_this needs the screen to be owned by a shared_ptr already. The button closures
    // capture the weak pointer, because a strong one would form a cycle from screen to button to
    // closure and back.
    auto self = std::static_pointer_cast<SPXEditTableViewController>(shared_from_this());
    std::weak_ptr<SPXEditTableViewController> weak = self;

    // A screen shown without a navigation controller skips the bar styling, but the navigation
    // item below is still filled.
    if (auto navigation = navigationController()) {
        SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
        navigation->setNavigationBarHidden(false);
    }
    auto& item = *navigationItem();
    backButton_ = UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(
        item, weak, "handleBackButton:", [weak](Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->handleBackButton();
        });
    doneButton_ = UINavigationItemSPXAdditions::addRightDoneButtonWithTarget_action(
        item, weak, "handleDoneButton:", [weak](Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->handleDoneButton();
        });
    doneButton_->setTag(kDoneButtonTag);
    // Starts disabled because nothing has been edited yet; a subclass enables it.
    doneButton_->setEnabled(false);

    // The label sits inside a button of the same size, 120 x 32, which is what makes the title
    // tappable.
    auto titleButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    titleButton->setFrame(Rect(0, 0, 120, 32));
    titleLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, 120, 32));
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    SPXSkinManager::setCommonNavigationTitleLabel(titleLabel_);
    titleButton->addSubview(titleLabel_);
    titleButton->addTarget_action_forControlEvents(
        weak, "handleTitleButton:",
        [weak](Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->handleTitleButton();
        },
        platform::ui::kControlEventTouchUpInside);
    item.setTitleView(titleButton);

    SPXSkinManager::setCommonTableViewBackground(tableView_);
    tableView_->setSeparatorColor(Color::clear());
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    tableView_->setRowHeight(kRowHeight);
    // Passed as weak pointers, as the screen owns the table and must not be owned by it in return.
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));

    const float w = SPXUtility::screenBoundsFixedToPortraitOrientation().width();
    auto header = std::make_shared<platform::ui::View>(Rect(0, 0, w, kHeaderHeight));
    SPXSkinManager::setCommonEditTableLineViewHeader(header);
    // Inset by 11 points on both sides: a width of 320 leaves 298 for the text.
    guideLabel_ = std::make_shared<platform::ui::Label>(Rect(11, 0, w - 22, kHeaderHeight));
    guideLabel_->setBackgroundColor(Color::clear());
    guideLabel_->setNumberOfLines(1);
    guideLabel_->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    guideLabel_->setAdjustsFontSizeToFitWidth(true);
    UIViewSkin::applySkin(guideLabel_, SPXSkinModel::skinModelWithFontKey(13)->color(71));
    header->addSubview(guideLabel_);
    tableView_->setTableHeaderView(header);
}

// Both setters dereference their label without a check, so viewDidLoad has to have run.
void SPXEditTableViewController::updateTitleLabel(const std::string& text) { titleLabel_->setText(text); }
void SPXEditTableViewController::updateGuideLabel(const std::string& text) { guideLabel_->setText(text); }

// The top of the list rests at minus the top inset. With an inset of 64 the target is -64;
// scrolling to 0 would leave the first 64 points of the content beneath the inset.
void SPXEditTableViewController::handleTitleButton() {
    tableView_->setContentOffset_animated(platform::graphics::Point{0, -tableView_->contentInset().top}, true);
}

// The base list is empty; a subclass overrides this together with the cell method.
std::int64_t SPXEditTableViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return 0;
}

// A blank cell rather than null, so a subclass that overrides just the row count still returns a
// valid object.
std::shared_ptr<platform::ui::TableViewCell> SPXEditTableViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath&) {
    return std::make_shared<platform::ui::TableViewCell>();
}

// The same value as the table's general row height, so the two have to change together.
std::optional<platform::graphics::CGFloat> SPXEditTableViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath&) {
    return kRowHeight;
}
