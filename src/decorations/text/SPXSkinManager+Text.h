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
void setEditTextColorPopupBarView(const std::shared_ptr<platform::ui::View>& area);
void setEditTextColorPopupTransparencySlider(const std::shared_ptr<platform::ui::Slider>& slider);
void setEditTextColorPopupTransparencyBackground(const std::shared_ptr<platform::ui::View>& view);
// Font rows: the separator lines (colour key 52), the download button ("list_icon_down_text")
// and the delete button ("list_icon_del"), both 71, pressed 58 at alpha 0.5.
void setEditTextTableViewLineView(const std::shared_ptr<platform::ui::ImageView>& view);
void setEditTextTableViewButtonDownload(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextTableViewButtonDelete(const std::shared_ptr<platform::ui::Button>& button);

}  // namespace SPXSkinManager
