// SPXSettingsFrame: the common frame of the settings pages: the navigation title and back button,
// the settings table, and the parts of a boxed row (box button, label, arrow, check, new mark).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class Switch;
class ViewController;
}  // namespace platform::ui

// Every page of the settings is built from these parts; each part is styled by the settings
// bindings of SPXSkinManager (SPXSkinManager+Settings.h). Main thread only.
namespace SPXSettingsFrame {

using platform::graphics::CGFloat;
using platform::graphics::Rect;
using ButtonPtr = std::shared_ptr<platform::ui::Button>;
using LabelPtr = std::shared_ptr<platform::ui::Label>;
using ImageViewPtr = std::shared_ptr<platform::ui::ImageView>;
using SwitchPtr = std::shared_ptr<platform::ui::Switch>;
using CellPtr = std::shared_ptr<platform::ui::TableViewCell>;
using TablePtr = std::shared_ptr<platform::ui::TableView>;

// Tag of the new-mark image view inside a row's button.
inline constexpr std::int64_t kNewMarkTag = 1214;

// Width and height of the screen in portrait.
CGFloat screenWidth();
CGFloat screenHeight();

// The page's title view: a label 44 points high with the text, styled as the common title. It is
// 200 points wide, or 280 when `widenLongText` is set and the text measured in the 18-point bold
// system font is wider than 200 points.
LabelPtr setPageTitle(platform::ui::ViewController& page, const std::string& text, bool widenLongText = false);
// Shows the navigation bar of the page's navigation controller.
void showNavigationBar(platform::ui::ViewController& page, bool animated);
// The standard back button on the left, running `action` (held weakly through the page).
ButtonPtr addBackButton(platform::ui::ViewController& page, std::function<void()> action);

// The settings list. Its rows are boxed buttons that stand for the rows themselves, so a drag that
// starts on one scrolls the list however long the press rested first: the button then gets
// touchesCancelled (its highlight goes, no tap). A switch on a row keeps its touch, as does any
// other control that is not a button.
class SettingsTableView : public platform::ui::TableView {
public:
    using platform::ui::TableView::TableView;
    bool touchesShouldCancelInContentView(platform::ui::View& view) override;
};

// A plain settings table (a SettingsTableView): no separators, the settings background, scrolling
// as given.
TablePtr makeTable(const Rect& frame, platform::ui::TableViewStyle style, bool scrollEnabled);
// A fresh row cell: no selection look, clear background.
CellPtr makeCell(const std::string& reuseIdentifier = {});

// The boxed button of a row: tag, the box image ("setting_box00" to "setting_box03") as its
// background (highlighted look too unless `highlight` is NO), exclusive touch, and `action` on
// touch-up-inside.
ButtonPtr makeBoxButton(const Rect& frame, std::int64_t tag, const std::string& boxImage, bool highlight,
                        std::function<void(platform::ui::Button&)> action);
// A row label with a clear background and the row look; sized to its text when `fit` is set.
LabelPtr makeCellLabel(const Rect& frame, const std::string& text, bool fit);
// The disclosure arrow, the check mark (hidden) and the new mark (hidden, tag 1214).
ImageViewPtr makeArrow(const Rect& frame);
ImageViewPtr makeCheckMark(const Rect& frame);
ImageViewPtr makeNewMark(const Rect& frame);
// A switch at the frame's origin (its width as given), on or off, with `action` on touch-up-inside.
SwitchPtr makeSwitch(const Rect& frame, std::int64_t tag, bool on, std::function<void(platform::ui::Switch&)> action);

// Records a tap of the page's area through TapsyTracker.
void track(const std::string& area, const std::string& action);

}  // namespace SPXSettingsFrame
