// SPXSkinManager+Text: the skin bindings of the text colour panel (tabs, close button, backgrounds,
// the icons at the ends of its sliders, the transparency tracks and the separator line) and of
// the font rows (separator lines, download and delete buttons).
// Main thread.
#pragma once

#include <memory>

namespace platform::ui {
class Button;
class ImageView;
class Label;
class Slider;
class View;
}  // namespace platform::ui

namespace SPXSkinManager {

void setEditTextColorPopupButtonFill(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextColorPopupButtonStroke(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextColorPopupButtonClose(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextColorPopupButtonOK(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextColorPopupButtonLabel(const std::shared_ptr<platform::ui::Label>& label);
void setEditTextColorPopupButtonLabelSelected(const std::shared_ptr<platform::ui::Label>& label);
void setEditTextColorPopupTopBackground(const std::shared_ptr<platform::ui::ImageView>& view);
void setEditTextColorPopupBodyBackground(const std::shared_ptr<platform::ui::ImageView>& view);
// The icons at the ends of the width sliders, normal and disabled.
void setEditTextColorPopupTextSliderLeftIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool disabled);
void setEditTextColorPopupTextSliderRightIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool disabled);
void setEditTextColorPopupBorderSliderLeftIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool disabled);
void setEditTextColorPopupBorderSliderRightIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool disabled);
// The icons at the ends of the transparency sliders (opaque end, transparent end).
void setEditTextFillColorPopupOpacitySliderIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool right);
void setEditTextStrokeColorPopupOpacitySliderIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool right);
// The palette's no-colour swatch: "text_color_effect_none" as drawn, untinted.
void setEditTextColorPopupNoColorView(const std::shared_ptr<platform::ui::ImageView>& view);
void setEditTextColorPopupBarView(const std::shared_ptr<platform::ui::View>& area);
void setEditTextColorPopupTransparencySlider(const std::shared_ptr<platform::ui::Slider>& slider);
void setEditTextColorPopupTransparencyBackground(const std::shared_ptr<platform::ui::View>& view);
// Font rows: the separator lines (colour key 52), the download button ("list_icon_down_text")
// and the delete button ("list_icon_del"), both 71, pressed 58 at alpha 0.5.
void setEditTextTableViewLineView(const std::shared_ptr<platform::ui::ImageView>& view);
void setEditTextTableViewButtonDownload(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextTableViewButtonDelete(const std::shared_ptr<platform::ui::Button>& button);
// The text input screen's bar: the Date button ("text_typing_date" in 57, pressed at alpha 0.5),
// the size buttons (57, pressed at alpha 0.5, disabled 66), the History button (its plate
// "text_typing_btn" in layer colours 31 and 40 with 5-point side caps, its "text_typing_history"
// icon in 57, pressed at alpha 0.5) and the date panel's pointer ("text_typing_select" in layer
// colours 40 and 31).
void setEditTextInputMenuBarDateButton(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextInputMenuBarMinusButton(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextInputMenuBarPlusButton(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextInputMenuBarHistoryButton(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextInputDateMenuArrow(const std::shared_ptr<platform::ui::ImageView>& view);

}  // namespace SPXSkinManager
