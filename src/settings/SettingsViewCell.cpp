/*
 * Builds the content of one settings row as a box button with a title inside it, plus the extras
 * that row needs. The path runs from cellWithRow, which stores the action, to initCellViewWithRow,
 * which picks texts, box image and geometry by row number, to setupRow, which makes the shared
 * parts. Extras go onto the button setupRow has just made, so setupRow comes first in each case.
 * Values and language are read from SPXSettings once, while the row is built.
 */
#include "settings/SettingsViewCell.h"

#include <map>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "settings/SPXSettingsFrame.h"
#include "settings/SPXSkinManager+Settings.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using namespace SPXSettingsFrame;

namespace {

// Key 0 is the same key that languageDisplayName maps to the Japanese name, so both follow the
// same code from SPXUtility.
bool isJapanese() { return SPXSettings::getQBLanguageCode() == SPXUtility::languageCodeWithLanguageKey(0); }

}  // namespace

SettingsViewCell::SettingsViewCell()
    : platform::ui::TableViewCell(platform::ui::TableViewCellStyle::Default, std::string()) {}

std::shared_ptr<SettingsViewCell> SettingsViewCell::cellWithRow(std::int64_t row, Action action) {
    auto cell = std::make_shared<SettingsViewCell>();
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    // The action has to be stored before the content is built: setupRow copies it into the
    // button's handler, and a later assignment to action_ would not reach the button.
    cell->action_ = std::move(action);
    cell->initCellViewWithRow(row);
    return cell;
}

// Works as a reverse lookup: SPXUtility is asked for the code of each listed key in rising order,
// and the first one equal to the given code gives the name. Key 2 is not in the table, so its
// code, like an unknown one, falls through to the last return.
std::string SettingsViewCell::languageDisplayName(const std::string& code) {
    static const std::map<long, std::string> names = {
        {0, "日本語"},   {1, "한국어"},         {3, "简体中文"}, {4, "繁體中文"}, {5, "ภาษาไทย"},
        {6, "Français"}, {7, "Español"},        {8, "Português (Portugal)"},    {9, "Português"},
        {10, "Bahasa Indonesia"},               {11, "русский"}, {12, "Deutsch"}, {13, "हिन्दी"},
        {14, "Italiano"}, {15, "Bahasa Melayu"}, {16, "Tiếng Việt"},
    };
    for (const auto& [key, name] : names)
        if (SPXUtility::languageCodeWithLanguageKey(key) == code) return name;
    return "English";
}

// The button is placed in the content view, while title and arrow are placed in the button's own
// coordinates, which start 9 points further right. A caller that adds more views must therefore
// measure from the button's edge.
void SettingsViewCell::setupRow(std::int64_t row, const std::string& title, const std::string& box, double buttonY,
                                double buttonHeight, double titleX, double titleY, bool arrow, double arrowY) {
    const double W = screenWidth();
    boxImageName_ = box;
    // The handler gets a copy of the action and not the cell, so the button, which the cell owns,
    // does not own the cell in return.
    auto action = action_;
    settingButton_ = makeBoxButton(Rect(9, buttonY, W - 18, buttonHeight), row, box, true,
                                   [action](platform::ui::Button& sender) {
                                       // Calling an empty std::function throws, so a row made
                                       // without an action ignores its taps.
                                       if (action) action(sender);
                                   });
    contentView()->addSubview(settingButton_);
    titleLabel_ = makeCellLabel(Rect(titleX, titleY, 150, 30), title, true);
    settingButton_->addSubview(titleLabel_);
    hasArrow_ = arrow;
    // On a 320-point screen the button is 302 wide and the arrow spans 282 to 291, which leaves 11
    // points to the button's right edge.
    if (arrow) settingButton_->addSubview(makeArrow(Rect(W - 38, arrowY, 9, 14)));
}

// Call it once per cell: nothing removes an earlier button, so a second call would stack another
// on top. Rows with box 01 keep a gap of 15 or 20 points above and are 45 high, those with box 02
// have no gap and are 44 high, and those with box 03 have no gap and are 45 high, so a group of
// rows joins up. A row outside 0 to 19 gets no button at all, and settingButton() stays null.
void SettingsViewCell::initCellViewWithRow(std::int64_t row) {
    const double W = screenWidth();
    const bool japanese = isJapanese();
    switch (row) {
    case 0: {  // launcher mode, with its value
        setupRow(row, SPXLocalizedString("Launcher Mode"), "setting_box01", 15, 45, 12, 12.5, true);
        const Rect title = titleLabel_->frame();
        // The value fills the space between title and arrow. On a 320-point screen the title ends
        // at 12 + 150 = 162, so the value starts at 167, is 320 - 162 - 50 = 108 wide and ends at
        // 275, 7 points before the arrow.
        valueLabel_ = makeCellLabel(Rect(title.maxX() + 5, title.origin.y, W - title.maxX() - 50, title.size.height),
                                    SPXLocalizedString(SPXSettings::getCameraStartType() == 10 ? "Camera Launcher"
                                                                                                : "Home Launcher"),
                                    false);
        valueLabel_->setTextAlignment(platform::graphics::TextAlignment::Right);
        settingButton_->addSubview(valueLabel_);
        break;
    }
    case 1: setupRow(row, SPXLocalizedString("Basic"), "setting_box02", 0, 44, 12, 11.5, true); break;
    case 2: {  // language, with its name in its own script
        setupRow(row, SPXLocalizedString("Language Setting"), "setting_box02", 0, 44, 12, 11, true);
        const std::string name = languageDisplayName(SPXSettings::getQBLanguageCode());
        const auto size = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(
            name, platform::graphics::Font::systemFontOfSize(16), platform::graphics::Size{220, 46});
        // The name stands on the title's line: centred on the title, not in a 46-point box, which
        // set it about 3 points below the title in this 44-point box.
        const CGFloat titleMiddle = titleLabel_->frame().midY();
        // The right edge is W - 45, as for the launcher value. A name measuring 60 by 20 on a
        // 320-point screen starts at x = 215, and with the title's middle at 11 + 15 = 26 its top
        // is at 16.
        valueLabel_ = makeCellLabel(Rect(W - 45 - size.width, titleMiddle - size.height / 2, size.width, size.height),
                                    name, false);
        settingButton_->addSubview(valueLabel_);
        break;
    }
    case 3: setupRow(row, SPXLocalizedString("skin_setting"), "setting_box03", 0, 45, 12, 12.5, true); break;
    case 4: setupRow(row, SPXLocalizedString("Take a Photo"), "setting_box01", 20, 45, 12, 12.5, true); break;
    case 5:
    case 10: {  // editing and notices carry a new mark left of the arrow
        if (row == 5) setupRow(row, SPXLocalizedString("Editing"), "setting_box02", 0, 44, 12, 11, true);
        else setupRow(row, SPXLocalizedString("Notices"), "setting_box01", 20, 45, 12, 12.5, true);
        // The 13-point mark ends 10 points before the arrow: on a 320-point screen it spans 259 to
        // 272 and the arrow starts at 282.
        settingButton_->addSubview(makeNewMark(Rect(W - 38 - 23, 16, 13, 13)));
        break;
    }
    case 6: setupRow(row, SPXLocalizedString("Photo Settings"), "setting_box02", 0, 44, 12, 11, true); break;
    case 7: setupRow(row, SPXLocalizedString("Sharing Settings"), "setting_box03", 0, 45, 12, 12.5, true); break;
    case 8: {
        // The title starts at 55 instead of 12 to clear the icon, which spans 12 to 45.
        setupRow(row, SPXLocalizedString("Rate it now!"), "setting_box01", 20, 45, 55, 12.5, false);
        auto icon = std::make_shared<platform::ui::ImageView>(Rect(12, (45 - 33) / 2.0 + 1, 33, 33));
        icon->setImage(SPXSkinManager::classicImageWithName("icon_80x80"));
        icon->layer()->setCornerRadius(5);
        // The corner radius alone does not clip the image; masking does.
        icon->layer()->setMasksToBounds(true);
        icon->layer()->setBorderWidth(0.5);
        icon->layer()->setBorderColor(SPXSkinManager::colorFromColorKey(52));
        settingButton_->addSubview(icon);
        break;
    }
    case 9: {
        setupRow(row, SPXLocalizedString("Orbo"), "setting_box03", 0, 45, 55, 10.5, false);
        auto icon = std::make_shared<platform::ui::ImageView>(Rect(11, (45 - 35) / 2.0, 35, 35));
        icon->setImage(SPXSkinManager::classicImageWithName("setting_appicon_orbo"));
        settingButton_->addSubview(icon);
        break;
    }
    case 11: setupRow(row, SPXLocalizedString("Help"), "setting_box02", 0, 44, 12, 11, true); break;
    case 12: setupRow(row, SPXLocalizedString("setting_blog_label"), "setting_box02", 0, 44, 12, 11.5, false); break;
    case 13: {  // version, right-aligned 30 points before the edge, with its new mark left of it
        setupRow(row, SPXLocalizedString("Version"), "setting_box02", 0, 44, 12, 11.5, false);
        subLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 12.5, 100, 30));
        subLabel_->setBackgroundColor(Color::clear());
        subLabel_->setText(SPXSettings::getCurrentBundleShortVersion());
        SPXSkinManager::setCellLabel_withTextColor(subLabel_, 80);
        subLabel_->setTextAlignment(platform::graphics::TextAlignment::Right);
        // The label has to shrink to its text before it is moved, because its x is worked out from
        // the fitted width. A 40-point version on a 320-point screen gets x = 250 and ends at 290,
        // and its mark then starts at 227.
        subLabel_->sizeToFit();
        Rect frame = subLabel_->frame();
        frame.origin = {static_cast<CGFloat>(W - 30 - frame.size.width), 12.5};
        subLabel_->setFrame(frame);
        settingButton_->addSubview(subLabel_);
        settingButton_->addSubview(makeNewMark(Rect(frame.origin.x - 23, (44 - 13) / 2.0, 13, 13)));
        break;
    }
    case 14: setupRow(row, SPXLocalizedString("Serial Number"), "setting_box02", 0, 44, 12, 11, true); break;
    case 15: setupRow(row, SPXLocalizedString("Special Thanks"), "setting_box02", 0, 44, 12, 11.5, true); break;
    case 16: setupRow(row, "Open Source License", "setting_box03", 0, 45, 12, 12.5, true); break;
    case 17: setupRow(row, SPXLocalizedString("Terms of Use"), "setting_box01", 20, 45, 12, 12.5, false); break;
    case 18:
        // In Japanese another visible row follows, so this one takes the middle box and its
        // height; in other languages it closes the group with box 03.
        setupRow(row, SPXLocalizedString("Privacy Policy"), japanese ? "setting_box02" : "setting_box03", 0,
                 japanese ? 44 : 45, 12, 12.5, false);
        break;
    case 19:
        setupRow(row, "特定商取引法の表示", "setting_box03", 0, 45, 12, 10.5, false);
        // The row is built in every language and only its button is hidden, so settingButton() is
        // set here even when nothing shows.
        settingButton_->setHidden(!japanese);
        break;
    default: break;
    }
}
