/*
 * Dresses the controls of the text tool's colour popup, font list rows and input bar with skin
 * models. The public functions choose the image names, colour keys and control states; the
 * file-local helpers turn them into models and carry the looks that several controls share. Most
 * models go to UIViewSkin::applySkin, while the slider track and the transparency pattern are
 * first rendered to images with getImageWithSkinModel and then set directly. No state is kept
 * here, and a null view is skipped, so callers may pass controls they have not made.
 */
#include "decorations/text/SPXSkinManager+Text.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

namespace SPXSkinManager {

namespace {

using platform::graphics::EdgeInsets;
using platform::ui::kControlStateHighlighted;
using platform::ui::kControlStateNormal;
using platform::ui::kControlStateSelected;

SPXSkinModelPtr image(const char* name) { return SPXSkinModel::skinModelWithImageName(std::string(name)); }

// The order of the keys matters: the first colours the lower layer and the second the one above
// it. The normal tab look, for example, puts 40 over 32.
SPXSkinModelPtr layered2(const char* name, std::uint32_t bottomKey, std::uint32_t topKey) {
    return image(name)->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(bottomKey),
                                                                 SPXSkinModel::skinModelWithColorKey(topKey)});
}

void setTabButton(const std::shared_ptr<platform::ui::Button>& button) {
    if (!button) return;
    // Keeps 15 points at the left and right ends unstretched, so the image's ends hold their shape
    // at any button width.
    const EdgeInsets caps{0, 15, 0, 15};
    UIViewSkin::applySkin(button, layered2("text_color_tabbtn1", 32, 40)
                                      ->capInsets(caps)
                                      ->destination(SPXSkinImageDestinationBackground)
                                      ->state(kControlStateNormal));
    // Control states combine as bits, so a selected tab under a finger is in Selected |
    // Highlighted, a state apart from Selected. Both get the select image, so that pressing the
    // current tab does not change its look. The cast gives the braced list one element type, which
    // the loop needs.
    for (unsigned state : {kControlStateSelected | kControlStateHighlighted, unsigned(kControlStateSelected)})
        UIViewSkin::applySkin(button, layered2("text_color_tabbtn1_select", 30, 40)
                                          ->capInsets(caps)
                                          ->destination(SPXSkinImageDestinationBackground)
                                          ->state(state));
}

// Two models for the same state: the plate goes to the background destination, while the icon's
// model names none and so leaves the plate in place. Only the normal state is set here.
void setCloseLook(const std::shared_ptr<platform::ui::Button>& button, const char* icon, std::uint32_t iconKey) {
    if (!button) return;
    UIViewSkin::applySkin(button, layered2("text_color_tabbtn1_select_02", 30, 40)
                                      ->destination(SPXSkinImageDestinationBackground)
                                      ->state(kControlStateNormal));
    UIViewSkin::applySkin(button, image(icon)->color(iconKey)->state(kControlStateNormal));
}

void setIcon(const std::shared_ptr<platform::ui::ImageView>& view, const char* name, std::uint32_t key) {
    if (view) UIViewSkin::applySkin(view, image(name)->color(key));
}

}  // namespace

void setEditTextColorPopupButtonFill(const std::shared_ptr<platform::ui::Button>& button) { setTabButton(button); }
void setEditTextColorPopupButtonStroke(const std::shared_ptr<platform::ui::Button>& button) { setTabButton(button); }

void setEditTextColorPopupButtonClose(const std::shared_ptr<platform::ui::Button>& button) {
    setCloseLook(button, "filter_manual_icon_close", 57);
}

void setEditTextColorPopupButtonOK(const std::shared_ptr<platform::ui::Button>& button) {
    setCloseLook(button, "filter_manual_icon_ok", 10);
}

void setEditTextColorPopupButtonLabel(const std::shared_ptr<platform::ui::Label>& label) {
    if (label) UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(14)->color(65));
}

// Same font key as the unselected label, so switching between the two changes the colour key (65
// to 57) and not the text's size.
void setEditTextColorPopupButtonLabelSelected(const std::shared_ptr<platform::ui::Label>& label) {
    if (label) UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(14)->color(57));
}

// The caps are uneven: 10 points on the left and 80 on the right stay as drawn, and only the part
// between them stretches.
void setEditTextColorPopupTopBackground(const std::shared_ptr<platform::ui::ImageView>& view) {
    if (view) UIViewSkin::applySkin(view, layered2("text_color_bg_02_2", 30, 40)->capInsets(EdgeInsets{0, 10, 0, 80}));
}

void setEditTextColorPopupBodyBackground(const std::shared_ptr<platform::ui::ImageView>& view) {
    if (view) UIViewSkin::applySkin(view, image("text_color_bg_03")->color(30)->capInsets(EdgeInsets{2, 2, 2, 2}));
}

// The colour key is chosen at the time of the call (66 when disabled, else 61), so call again
// whenever the slider's disabled state changes. The three icon functions below work the same way.
void setEditTextColorPopupTextSliderLeftIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool disabled) {
    setIcon(view, "text_stroke_border01", disabled ? 66 : 61);
}
void setEditTextColorPopupTextSliderRightIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool disabled) {
    setIcon(view, "text_stroke_border02", disabled ? 66 : 61);
}
void setEditTextColorPopupBorderSliderLeftIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool disabled) {
    setIcon(view, "text_stroke_border05", disabled ? 66 : 61);
}
void setEditTextColorPopupBorderSliderRightIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool disabled) {
    setIcon(view, "text_stroke_border06", disabled ? 66 : 61);
}

// Both ends of the slider use one image and differ only in colour key: 65 on the right, 57 on the
// left.
void setEditTextFillColorPopupOpacitySliderIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool right) {
    setIcon(view, "text_stroke_border03", right ? 65 : 57);
}
void setEditTextStrokeColorPopupOpacitySliderIcon(const std::shared_ptr<platform::ui::ImageView>& view, bool right) {
    setIcon(view, "text_stroke_border04", right ? 65 : 57);
}

void setEditTextColorPopupBarView(const std::shared_ptr<platform::ui::View>& area) {
    if (!area) return;
    auto line = std::make_shared<platform::ui::View>(
        platform::graphics::Rect(1.5f, 72, area->frame().size.width - 3, 0.5f));
    UIViewSkin::applySkin(line, SPXSkinModel::skinModelWithColorKey(40));
    area->addSubview(line);
}

void setEditTextColorPopupTransparencySlider(const std::shared_ptr<platform::ui::Slider>& slider) {
    if (!slider) return;
    auto track = getImageWithSkinModel(image("text_color_bar_01")->color(30)->capInsets(EdgeInsets{2, 11, 2, 11}));
    // The same image serves both sides of the thumb, so the bar looks alike whatever the value.
    slider->setMinimumTrackImage_forState(track, kControlStateNormal);
    slider->setMaximumTrackImage_forState(track, kControlStateNormal);
}

void setEditTextColorPopupTransparencyBackground(const std::shared_ptr<platform::ui::View>& view) {
    if (!view) return;
    // The image becomes a repeating pattern colour; when none can be made, the view keeps the
    // background it had.
    if (auto pattern = getImageWithSkinModel(image("text_color_bar_02")))
        view->setBackgroundColor(platform::graphics::Color::patternWithImage(pattern));
}

void setEditTextColorPopupNoColorView(const std::shared_ptr<platform::ui::ImageView>& view) {
    if (view) UIViewSkin::applySkin(view, image("text_color_effect_none"));
}

void setEditTextTableViewLineView(const std::shared_ptr<platform::ui::ImageView>& view) {
    if (view) UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithColorKey(52));
}

namespace {
// The pressed look changes the colour key as well as the alpha (71 to 58 at half), unlike
// setBarIcon, which keeps one key and only dims.
void setRowButton(const std::shared_ptr<platform::ui::Button>& button, const char* icon) {
    if (!button) return;
    UIViewSkin::applySkin(button, image(icon)->color(71)->state(kControlStateNormal));
    UIViewSkin::applySkin(button, image(icon)->color(58)->alpha(0.5f)->state(kControlStateHighlighted));
}
}  // namespace

void setEditTextTableViewButtonDownload(const std::shared_ptr<platform::ui::Button>& button) {
    setRowButton(button, "list_icon_down_text");
}

void setEditTextTableViewButtonDelete(const std::shared_ptr<platform::ui::Button>& button) {
    setRowButton(button, "list_icon_del");
}

namespace {
// An icon in colour 57 that dims to half while pressed; disabledKey recolours it when disabled.
void setBarIcon(const std::shared_ptr<platform::ui::Button>& button, const char* icon, std::uint32_t disabledKey = 0) {
    if (!button) return;
    UIViewSkin::applySkin(button, image(icon)->color(57)->state(kControlStateNormal));
    UIViewSkin::applySkin(button, image(icon)->color(57)->alpha(0.5f)->state(kControlStateHighlighted));
    // Zero stands for no disabled look, so key 0 cannot be asked for here. The minus and plus
    // buttons pass 66; the date and history buttons leave it out.
    if (disabledKey)
        UIViewSkin::applySkin(button, image(icon)->color(disabledKey)->state(platform::ui::kControlStateDisabled));
}
}  // namespace

void setEditTextInputMenuBarDateButton(const std::shared_ptr<platform::ui::Button>& button) {
    setBarIcon(button, "text_typing_date");
}

void setEditTextInputMenuBarMinusButton(const std::shared_ptr<platform::ui::Button>& button) {
    setBarIcon(button, "text_option_minus", 66);
}

void setEditTextInputMenuBarPlusButton(const std::shared_ptr<platform::ui::Button>& button) {
    setBarIcon(button, "text_option_plus", 66);
}

// The plate is set for the normal state only; the press is shown by the icon, which setBarIcon
// dims.
void setEditTextInputMenuBarHistoryButton(const std::shared_ptr<platform::ui::Button>& button) {
    if (!button) return;
    UIViewSkin::applySkin(button, layered2("text_typing_btn", 31, 40)
                                      ->capInsets(EdgeInsets{0, 5, 0, 5})
                                      ->destination(SPXSkinImageDestinationBackground)
                                      ->state(kControlStateNormal));
    setBarIcon(button, "text_typing_history");
}

// The keys run opposite to the history button's plate: here 31 lies over 40, there 40 over 31.
void setEditTextInputDateMenuArrow(const std::shared_ptr<platform::ui::ImageView>& view) {
    if (view) UIViewSkin::applySkin(view, layered2("text_typing_select", 40, 31));
}

}  // namespace SPXSkinManager
