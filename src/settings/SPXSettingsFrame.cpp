/*
 * Makes the parts from which a settings page is put together. Each factory creates a view, sets
 * its fixed properties, has SPXSkinManager style it and returns it; placing it in a parent is left
 * to the caller. The title and the back button are the exception, as they go straight into the
 * page's navigation item. Buttons and switches wrap the caller's action in a touch-up-inside
 * handler that passes the control itself, so its tag can tell the caller which row was used.
 */
#include "settings/SPXSettingsFrame.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXUtility.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewController.h"
#include "settings/SPXSkinManager+Settings.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"

namespace SPXSettingsFrame {

using platform::graphics::Color;
using platform::ui::kControlEventTouchUpInside;

CGFloat screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
CGFloat screenHeight() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.height; }

LabelPtr setPageTitle(platform::ui::ViewController& page, const std::string& text, bool widenLongText) {
    CGFloat width = 200;
    // The text is measured only when widening is asked for. The comparison is strict: a text
    // exactly 200 points wide keeps the 200-point label.
    if (widenLongText &&
        NSStringSPXAdditions::compatibleSizeWithFont(text, platform::graphics::Font::boldSystemFontOfSize(18)).width > 200)
        width = 280;
    auto label = std::make_shared<platform::ui::Label>(Rect(0, 0, width, 44));
    label->setText(text);
    SPXSkinManager::setCommonNavigationTitleLabel(label);
    page.navigationItem()->setTitleView(label);
    return label;
}

void showNavigationBar(platform::ui::ViewController& page, bool animated) {
    // The first false means "not hidden". A page outside a navigation controller is left alone.
    if (auto navigation = page.navigationController()) navigation->setNavigationBarHidden_animated(false, animated);
}

// The page must be owned by a shared_ptr, or weak_from_this gives an empty target. The action
// should capture the page weakly, since the button sits in the page's own navigation item.
ButtonPtr addBackButton(platform::ui::ViewController& page, std::function<void()> action) {
    return UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(
        *page.navigationItem(), page.weak_from_this(), "dismissCurrentPage",
        [action = std::move(action)](platform::ui::Control&, platform::ui::Event*) {
            // Calling an empty std::function would throw, so a button without an action does
            // nothing.
            if (action) action();
        });
}

bool SettingsTableView::touchesShouldCancelInContentView(platform::ui::View& view) {
    // Casting the address gives null for other views, where a reference cast would throw. Classes
    // derived from Button match too; the base table decides for the rest.
    if (dynamic_cast<platform::ui::Button*>(&view) != nullptr) return true;
    return platform::ui::TableView::touchesShouldCancelInContentView(view);
}

TablePtr makeTable(const Rect& frame, platform::ui::TableViewStyle style, bool scrollEnabled) {
    auto table = std::make_shared<SettingsTableView>(frame, style);
    table->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    table->setScrollEnabled(scrollEnabled);
    SPXSkinManager::setSettingsBackgroundColor(table);
    return table;
}

CellPtr makeCell(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, reuseIdentifier);
    // The box button inside the cell takes the tap and shows the press, so the cell shows no
    // selection. Its clear background lets the table's colour appear around the box.
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    return cell;
}

ButtonPtr makeBoxButton(const Rect& frame, std::int64_t tag, const std::string& boxImage, bool highlight,
                        std::function<void(platform::ui::Button&)> action) {
    auto button = std::make_shared<platform::ui::Button>(frame);
    button->setTag(tag);
    // Keeps two rows from being pressed at the same time, so one choice is handled at a time.
    button->setExclusiveTouch(true);
    // The pressed look comes from the skin's highlighted background, so the button's own darkening
    // of images is turned off.
    button->setAdjustsImageWhenHighlighted(false);
    SPXSkinManager::setCellBGImage_withImageName_shouldSetHighlighted(button, boxImage, highlight);
    if (action)
        button->addTarget_action_forControlEvents(
            {}, "actionButton:",
            [action = std::move(action)](platform::ui::Control& sender, platform::ui::Event*) {
                // The cast holds because this handler is registered on this one button only, so
                // the sender is a Button.
                action(static_cast<platform::ui::Button&>(sender));
            },
            kControlEventTouchUpInside);
    return button;
}

LabelPtr makeCellLabel(const Rect& frame, const std::string& text, bool fit) {
    auto label = std::make_shared<platform::ui::Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setText(text);
    SPXSkinManager::setCellLabel(label);
    // Comes last because the fitted size depends on the text and on the font set by the skin. With
    // `fit`, the frame's width and height are only a starting size.
    if (fit) label->sizeToFit();
    return label;
}

ImageViewPtr makeArrow(const Rect& frame) {
    auto arrow = std::make_shared<platform::ui::ImageView>(frame);
    SPXSkinManager::setArrowImage(arrow);
    return arrow;
}

ImageViewPtr makeCheckMark(const Rect& frame) {
    auto check = std::make_shared<platform::ui::ImageView>(frame);
    // Starts hidden so that a mark appears only where the caller asks for it; the choice pages do
    // so for the selected row.
    check->setHidden(true);
    SPXSkinManager::setCheckImage(check);
    return check;
}

ImageViewPtr makeNewMark(const Rect& frame) {
    auto mark = std::make_shared<platform::ui::ImageView>(frame);
    SPXSkinManager::setupCellNewmarkImage(mark);
    mark->setHidden(true);
    // Lets a page find the mark again with viewWithTag and show it without keeping a pointer.
    mark->setTag(kNewMarkTag);
    return mark;
}

SwitchPtr makeSwitch(const Rect& frame, std::int64_t tag, bool on, std::function<void(platform::ui::Switch&)> action) {
    auto control = std::make_shared<platform::ui::Switch>(frame);
    control->setTag(tag);
    // Set before the handler is attached, so giving the switch its first state cannot run the
    // action.
    control->setOn(on);
    if (action)
        control->addTarget_action_forControlEvents(
            {}, "actionSwitch:",
            [action = std::move(action)](platform::ui::Control& sender, platform::ui::Event*) {
                action(static_cast<platform::ui::Switch&>(sender));
            },
            kControlEventTouchUpInside);
    return control;
}

// Choosing Español on the language page, for example, arrives here as "set_lan" and "es".
void track(const std::string& area, const std::string& action) { TapsyTracker::didClickWithAreaId_action(area, action); }

}  // namespace SPXSettingsFrame
