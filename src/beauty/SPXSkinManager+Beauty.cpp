/*
 * Dresses the controls of the beauty screens by turning picture names, colour keys and font keys
 * into skin requests. The setters build a request with the small helpers at the top, and applyLook
 * drops it when the view is null. Buttons that react to presses get a request per control state,
 * and backgrounds, icons and titles travel in separate requests. The slider track setters instead
 * resolve a request to an image at the slider's present size and install it, so the slider needs
 * its final frame first. No state is kept here between calls.
 */
#include "beauty/SPXSkinManager+Beauty.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "skin/SPXSkinModel.h"
#include "ui/SPXPinSlider.h"
#include "skin/UIView+Skin.h"

namespace SPXSkinManager {

namespace {

using platform::graphics::EdgeInsets;
using platform::ui::kControlStateDisabled;
using platform::ui::kControlStateHighlighted;
using platform::ui::kControlStateNormal;

// Marks a request as the picture behind the control's content. A request without it keeps the
// model's own default destination, which is how an icon and a background can be set on one button.
constexpr std::uint32_t kBackground = SPXSkinImageDestinationBackground;

SPXSkinModelPtr image(const char* name) { return SPXSkinModel::skinModelWithImageName(std::string(name)); }
SPXSkinModelPtr tinted(const char* name, std::uint32_t colorKey) { return image(name)->color(colorKey); }
// A plain colour without a picture, used both as a whole look for a view and as one layer inside
// layered().
SPXSkinModelPtr colour(std::uint32_t colorKey, float alpha = 1.0f) {
    return SPXSkinModel::skinModelWithColorKey(colorKey)->alpha(alpha);
}
// Puts the font and the text colour in one request, so a title gets both in a single applyLook
// call.
SPXSkinModelPtr font(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}
// The order of the layers is kept and matters: the edit icon background lists colour 30 before 40,
// while the popup body lists 40 before 30.
SPXSkinModelPtr layered(const char* name, std::initializer_list<SPXSkinModelPtr> layers) {
    return image(name)->layerModels(std::vector<SPXSkinModelPtr>(layers));
}

// The null check sits here so that the one-line setters below need none. The caller has already
// built the model by then, so a null view costs a little work but changes nothing.
void applyLook(const ViewPtr& view, const SPXSkinModelPtr& model) {
    if (view) UIViewSkin::applySkin(view, model);
}

// The look makeModel builds for normal, and the same at half alpha while pressed.
template <typename Make>
void dimmedWhenPressed(const ViewPtr& view, Make makeModel) {
    // Returns before makeModel runs. Below, makeModel is called once per state, so the alpha and
    // state chained onto one request cannot end up in the other.
    if (!view) return;
    applyLook(view, makeModel()->state(kControlStateNormal));
    applyLook(view, makeModel()->alpha(0.5f)->state(kControlStateHighlighted));
}

// Gives a button its backdrop and nothing else; callers add an icon or a title with a second
// request. The 12-point caps keep the corners of the picture from stretching with the button.
void editIconBackground(const ButtonPtr& button) {
    dimmedWhenPressed(button, [] {
        return layered("edit_icon_btn", {colour(30, 0.9f), colour(40)})
            ->capInsets(EdgeInsets{12, 12, 12, 12})
            ->destination(kBackground);
    });
}

// Sets no destination, so it can follow editIconBackground on the same button without naming the
// background. Capturing by reference works because dimmedWhenPressed runs the lambda before it
// returns and does not keep it.
void iconButton(const ButtonPtr& button, const char* name, std::uint32_t colorKey) {
    dimmedWhenPressed(button, [&] { return tinted(name, colorKey); });
}

// Reads the width from the frame at the time of the call, so call it again when the slider's width
// changes. For a slider 200 wide the request is 200 by 11, where the caps leave 186 by 1 points to
// stretch.
void strengthTracks(const SliderPtr& slider, const char* name) {
    if (!slider) return;
    auto request = layered(name, {colour(35), colour(34), colour(19)})
                       ->capInsets(EdgeInsets{5, 7, 5, 7})
                       ->resize(platform::graphics::Size{slider->frame().size.width, 11});
    auto track = compatibleImageWithSkinModel(request);
    // Both sides of the thumb get the same picture, so the track looks the same wherever the thumb
    // stands.
    slider->setMinimumTrackImage_forState(track, kControlStateNormal);
    slider->setMaximumTrackImage_forState(track, kControlStateNormal);
}

// Shared by the failure popup, the tooltip and the plain popup background, so a change here shows
// in all three.
SPXSkinModelPtr popupBody() {
    return layered("tooltip_body", {colour(40), colour(30)})->capInsets(EdgeInsets{18, 19, 19, 19});
}

// The button shape behind Close, Cancel, Done and OK, which differ in the colour key. It goes to
// the background, leaving the title to a request or label of its own.
SPXSkinModelPtr albumButton(std::uint32_t colorKey) {
    return tinted("camera_album_btn", colorKey)->capInsets(EdgeInsets{15, 5, 15, 5})->destination(kBackground);
}

}  // namespace

// The caller decides what counts as long; the text itself is not measured here.
void setBeautyEditLabel_isLongText(const ViewPtr& label, bool isLongText) { applyLook(label, font(isLongText ? 2 : 5, 57)); }
void setBeautyEditLabel(const ViewPtr& label) { setBeautyEditLabel_isLongText(label, false); }
void setBeautyEditEyesSliderImage(const SliderPtr& slider) { strengthTracks(slider, "beauty_strength_bar_long"); }
void setBeautyEditFaceSliderImage(const SliderPtr& slider) { strengthTracks(slider, "beauty_strength_bar_short"); }

void setBeautyEditFaceFacialParts_isSelected(int part, const ViewPtr& imageView, bool isSelected) {
    // Numbers outside 1 to 4 leave the view as it was. Part 3, for example, asks for
    // "beauty_faceslim_select_btn_s_03".
    if (part < 1 || part > 4) return;
    const std::string name = "beauty_faceslim_select_btn_s_0" + std::to_string(part);
    // The choice is baked into the tint without a control state, so this must be called again
    // whenever the selection changes.
    applyLook(imageView, tinted(name.c_str(), isSelected ? 10 : 34));
}

namespace {
// Unlike the figure's pieces, a toggle gets requests for normal, pressed, selected and selected
// while pressed. Flipping the button's selected state then needs no further call here.
void facialPartsToggle(const ButtonPtr& button, int part) {
    if (!button) return;
    const std::string name = "beauty_faceslim_select_btn_0" + std::to_string(part);
    dimmedWhenPressed(button, [&] { return tinted(name.c_str(), 34); });
    applyLook(button, tinted(name.c_str(), 10)->state(platform::ui::kControlStateSelected));
    // Selected and highlighted together form a state value of their own, so the combination gets
    // its own request beside the two single states.
    applyLook(button, tinted(name.c_str(), 10)->alpha(0.5f)->state(platform::ui::kControlStateSelected |
                                                                   kControlStateHighlighted));
}
}  // namespace

void setBeautyEditFaceButtonFacialParts1(const ButtonPtr& button) { facialPartsToggle(button, 1); }
void setBeautyEditFaceButtonFacialParts2(const ButtonPtr& button) { facialPartsToggle(button, 2); }
void setBeautyEditFaceButtonFacialParts3(const ButtonPtr& button) { facialPartsToggle(button, 3); }
void setBeautyEditFaceButtonFacialParts4(const ButtonPtr& button) { facialPartsToggle(button, 4); }
// Lists the layers in the reverse order of the edit icon look and sets neither caps nor a pressed
// state. The icon is a second request, which lets the OK setter below exchange it alone.
void setBeautyEditFaceButtonClose(const ButtonPtr& button) {
    applyLook(button, layered("filter_manual_bg00", {colour(40), colour(30, 0.9f)})->destination(kBackground));
    applyLook(button, tinted("filter_manual_icon_close", 57));
}
// Sets just the icon. The backdrop is there only if setBeautyEditFaceButtonClose has run on the
// same button.
void setBeautyEditFaceButtonOK(const ButtonPtr& button) { applyLook(button, tinted("filter_manual_icon_ok", 10)); }

void setBeautyEditButtonFaceSetting(const ButtonPtr& button) { editIconBackground(button); }
// The success and fail setters write the same icon in the same two states, so the later call
// decides what is shown. Neither touches the background from setBeautyEditButtonFaceSetting.
void setBeautyEditButtonFaceSettingSuccess(const ButtonPtr& button) {
    iconButton(button, "beauty_icon_keypoint_success", 57);
}
void setBeautyEditButtonFaceSettingFail(const ButtonPtr& button) { iconButton(button, "beauty_icon_keypoint_fail", 57); }
void setBeautyEditButtonMove(const ButtonPtr& button) {
    if (!button) return;
    editIconBackground(button);
    using platform::ui::kControlStateSelected;
    // The edit icon background with colour 10 in place of 30. The layers and caps otherwise match
    // editIconBackground, so the button keeps its shape when it becomes selected.
    auto selectedBackground = [] {
        return layered("edit_icon_btn", {colour(10, 0.9f), colour(40)})
            ->capInsets(EdgeInsets{12, 12, 12, 12})
            ->destination(kBackground);
    };
    // Selected and selected while pressed use the same background at full strength; in that state
    // the press shows in the icon, which drops to half alpha below.
    applyLook(button, selectedBackground()->state(kControlStateSelected));
    applyLook(button, selectedBackground()->state(kControlStateSelected | kControlStateHighlighted));
    iconButton(button, "beauty_touch_move_icon", 57);
    applyLook(button, tinted("beauty_touch_move_icon", 50)->state(kControlStateSelected));
    applyLook(button, tinted("beauty_touch_move_icon", 50)->alpha(0.5f)->state(kControlStateSelected | kControlStateHighlighted));
}

// Background first, icon second, as two requests that both dim while pressed.
void setBeautyEditButtonInitialize(const ButtonPtr& button) {
    editIconBackground(button);
    iconButton(button, "beauty_touch_reset", 57);
}
// Undo and redo get an icon without a backdrop, because setBeautyEditWrapperView dresses the view
// that holds them.
void setBeautyEditButtonUndo(const ButtonPtr& button) { iconButton(button, "beauty_btn_undo", 57); }
void setBeautyEditButtonRedo(const ButtonPtr& button) { iconButton(button, "beauty_btn_redo", 57); }
// A text button: the same backdrop as the icon buttons, with a font request in place of the icon.
// The title dims together with the background.
void setBeautyEditButtonOriginal(const ButtonPtr& button) {
    editIconBackground(button);
    dimmedWhenPressed(button, [] { return font(11, 57); });
}
void setBeautyEditWrapperView(const ViewPtr& imageView) {
    applyLook(imageView, layered("edit_icon_btn", {colour(30, 0.9f), colour(40)})->capInsets(EdgeInsets{12, 12, 12, 12}));
}

namespace {
// The picture is not tinted, so it shows its own colours. With 6-point caps at the ends, a slider
// 200 wide leaves 188 points in the middle to stretch; there are no caps above or below.
void colourTrack(const SliderPtr& slider, const char* name) {
    if (!slider) return;
    auto track = compatibleImageWithSkinModel(
        image(name)->capInsets(EdgeInsets{0, 6, 0, 6})->resize(platform::graphics::Size{slider->frame().size.width, 10}));
    if (!track) return;
    slider->setMinimumTrackImage_forState(track, kControlStateNormal);
    slider->setMaximumTrackImage_forState(track, kControlStateNormal);
}
}  // namespace

void setBeautyEditColorSliderImageTone(const SliderPtr& slider) { colourTrack(slider, "filter_manual_bar_tone_long"); }
void setBeautyEditColorSliderImageSaturation(const SliderPtr& slider) { colourTrack(slider, "filter_manual_bar_s_short"); }
void setBeautyEditColorSliderImageContrast(const SliderPtr& slider) { colourTrack(slider, "filter_manual_bar_c_short"); }
// Follows the same two steps with the same font and colour as setBeautyEditButtonOriginal, so the
// two buttons look alike.
void setBeautyEditColorButtonReset(const ButtonPtr& button) {
    editIconBackground(button);
    dimmedWhenPressed(button, [] { return font(11, 57); });
}

void setBeautyEditBottomMenuBackground(const ViewPtr& view) { applyLook(view, colour(30)); }
void setBeautyEditSliderAreaShadowTop(const ViewPtr& view) { applyLook(view, colour(40)); }
void setBeautyEditSliderAreaShadowBottom(const ViewPtr& view) { applyLook(view, colour(40)); }
void setBeautyEditSliderImageArea(const ViewPtr& imageView) {
    applyLook(imageView, tinted("beauty_touch_range_circle_bg", 34));
}
void setBeautyEditSliderThumbArea_withThumbType(const ViewPtr& imageView, int thumbType) {
    if (thumbType < 0 || thumbType > 4) return;
    // Types count from 0 but the pictures from 1: type 2 asks for
    // "beauty_touch_range_circle_pressed_03".
    const std::string name = "beauty_touch_range_circle_pressed_0" + std::to_string(thumbType + 1);
    applyLook(imageView, tinted(name.c_str(), 10));
}
void setBeautyEditSliderImageStrength(const SliderPtr& slider) {
    if (!slider) return;
    // Builds one side of the track in the given colour at the slider's full size, or null when the
    // picture cannot be made. The zero insets protect no edge, so the whole picture may be
    // resized.
    auto track = [&](std::uint32_t key) {
        auto picture = compatibleImageWithSkinModel(
            tinted("beauty_touch_intensity_bg", key)->resize(slider->frame().size));
        return picture ? picture->resizableImageWithCapInsets(EdgeInsets{0, 0, 0, 0}) : nullptr;
    };
    // The sides are checked one by one: if one image is missing, that side keeps its current track
    // and the other is still set.
    if (auto low = track(10)) slider->setMinimumTrackImage_forState(low, kControlStateNormal);
    if (auto high = track(34)) slider->setMaximumTrackImage_forState(high, kControlStateNormal);
}
void setBeautyEditSliderThumbStrength(const SliderPtr& slider) {
    if (!slider) return;
    auto thumb = getImageWithSkinModel(layered("beauty_touch_intensity_btn", {colour(56, 0.2f), colour(34)}));
    if (thumb) {
        // The same image serves normal and highlighted, so the thumb does not change while it is
        // dragged.
        slider->setThumbImage_forState(thumb, kControlStateNormal);
        slider->setThumbImage_forState(thumb, kControlStateHighlighted);
    }
    // The value pin exists only on SPXPinSlider. A slider of another kind keeps the thumb set
    // above and is done.
    auto pinSlider = std::dynamic_pointer_cast<SPXPinSlider>(slider);
    if (!pinSlider) return;
    auto pinLayers = [](const char* name) { return layered(name, {colour(40), colour(30)}); };
    // The pin needs three pictures with the same layers. This one becomes resizable, with 17.5
    // points kept at top and bottom and 20.5 at the sides, so 35 by 41 points stay unstretched. If
    // it is missing, null is passed in its place.
    auto body = getImageWithSkinModel(pinLayers("filter_manual_slider_pin_01"));
    pinSlider->setPinImage_pinResizableImage_pinCenterImage(
        getImageWithSkinModel(pinLayers("filter_manual_slider_pin")),
        body ? body->resizableImageWithCapInsets(EdgeInsets{17.5f, 20.5f, 17.5f, 20.5f}) : nullptr,
        getImageWithSkinModel(pinLayers("filter_manual_slider_pin_02")));
    pinSlider->setPinShadowColor(platform::graphics::Color::clear());
}
void setBeautyEditButtonClose(const ButtonPtr& button) {
    dimmedWhenPressed(button, [] { return albumButton(57); });
    // The title has the same look in both states, so a press shows in the background alone.
    applyLook(button, font(17, 30)->state(kControlStateNormal));
    applyLook(button, font(17, 30)->state(kControlStateHighlighted));
}
void setBeautyEditButtonDone(const ButtonPtr& button) {
    if (!button) return;
    dimmedWhenPressed(button, [] { return albumButton(20); });
    applyLook(button, albumButton(20)->alpha(0.2f)->state(kControlStateDisabled));
    // Gives the title one look in the three states; the background alone tells pressed (half
    // alpha) and disabled (0.2) apart from normal.
    for (auto state : {kControlStateNormal, kControlStateHighlighted, kControlStateDisabled})
        applyLook(button, font(17, 30)->state(state));
}
void setBeautyEditButtonQuestion(const ButtonPtr& button) { iconButton(button, "beauty_touch_question_mark_icon", 65); }

void setBeautyEditGNBExclamationMark(const ViewPtr& imageView) { applyLook(imageView, tinted("beauty_key_warning_icon_02", 65)); }

void setBeautyEditFaceSettingBackground(const ViewPtr& view) { applyLook(view, colour(30)); }
void setBeautyEditFaceSettingFailPopupBackground(const ViewPtr& imageView) { applyLook(imageView, popupBody()); }
void setBeautyEditFaceSettingFailPopupDivider(const ViewPtr& view) { applyLook(view, colour(41)); }
void setBeautyEditFaceSettingFailPopupTitleLabel(const ViewPtr& label) { applyLook(label, font(24, 57)); }
void setBeautyEditFaceSettingFailPopupLabel(const ViewPtr& label) { applyLook(label, font(10, 57)); }
// Sets no title font, unlike the Close button with the same background. The text is a separate
// label, dressed by setBeautyEditFaceSettingButtonLabel.
void setBeautyEditFaceSettingButtonCancel(const ButtonPtr& button) {
    dimmedWhenPressed(button, [] { return albumButton(57); });
}
// The same three backgrounds as Done, again without a title font.
void setBeautyEditFaceSettingButtonOK(const ButtonPtr& button) {
    if (!button) return;
    dimmedWhenPressed(button, [] { return albumButton(20); });
    applyLook(button, albumButton(20)->alpha(0.2f)->state(kControlStateDisabled));
}
void setBeautyEditFaceSettingButtonLabel(const ViewPtr& label) { applyLook(label, font(17, 30)); }

void setBeautyEditSliderAreaBackground(const ViewPtr& view) { applyLook(view, colour(30)); }
void setBeautyEditFaceSetupButton(const ButtonPtr& button) { iconButton(button, "beauty_key_setup_btn", 57); }
void setBeautyEditFaceSetupIcon(const ViewPtr& imageView) { applyLook(imageView, tinted("beauty_key_setup_fail_icon", 30)); }
void setBeautyEditFaceSetupButtonLabel(const ViewPtr& label) { applyLook(label, font(4, 30)); }
void setBeautyEditExclamationMark(const ViewPtr& imageView) { applyLook(imageView, tinted("beauty_key_warning_icon_01", 65)); }

void setBeautyEditTooltipBackground(const ViewPtr& imageView) { applyLook(imageView, popupBody()); }
void setBeautyEditPopupBackground(const ViewPtr& imageView) { applyLook(imageView, popupBody()); }
void setBeautyEditTooltipButton(const ButtonPtr& button) { iconButton(button, "tooltip_close", 57); }
void setBeautyEditTooltipDivider(const ViewPtr& view) { applyLook(view, colour(40)); }
void setBeautyEditTooltipLabel(const ViewPtr& label) { applyLook(label, font(10, 57)); }

// ---- The touch correction and skin-care tools ----

namespace {
// Two passes over the same two states: the first sets the picture behind the content, the second
// the title's font and colour.
void touchToolButton(const ButtonPtr& button, const char* imageName) {
    dimmedWhenPressed(button, [&] { return tinted(imageName, 57)->destination(kBackground); });
    dimmedWhenPressed(button, [] { return font(2, 57); });
}
}  // namespace

void setBeautyEditTouchButtonSlimming(const ButtonPtr& b) { touchToolButton(b, "beauty_touch_slim_01"); }
void setBeautyEditTouchButtonEnlargeEyes(const ButtonPtr& b) { touchToolButton(b, "beauty_touch_eye_02"); }
void setBeautyEditTouchButtonVolumize(const ButtonPtr& b) { touchToolButton(b, "beauty_touch_volume_03"); }
void setBeautyEditTouchButtonNoseReshaping(const ButtonPtr& b) { touchToolButton(b, "beauty_touch_nose_04"); }
void setBeautyEditSkinCareButtonBlemishes(const ButtonPtr& b) { touchToolButton(b, "beauty_touch_blemish_04"); }
void setBeautyEditSkinCareButtonDarkCircle(const ButtonPtr& b) { touchToolButton(b, "beauty_touch_darkcircle_05"); }

// ---- The bottom row of the tool hub ----

namespace {

using platform::ui::kControlStateSelected;

// Normal in colour 57, selected in 10, selected and pressed in 57 at half alpha.
template <typename Make>
void gnbStates(const ButtonPtr& button, Make make, std::uint32_t normalKey, std::uint32_t selectedKey) {
    // The factory is called anew for each state with the colour key it needs. Pressing an
    // unselected button gets no request of its own here.
    applyLook(button, make(normalKey)->state(kControlStateNormal));
    applyLook(button, make(selectedKey)->state(kControlStateSelected));
    applyLook(button, make(normalKey)->alpha(0.5f)->state(kControlStateSelected | kControlStateHighlighted));
}

// The 24-point divider of Close and Done, at x in the button.
void gnbDivider(const ButtonPtr& button, float x) {
    // The divider is centred from the button's height at this moment, so the button must have its
    // size: at height 48 it starts at 12 and ends at 36. The callers have already checked that the
    // button is not null.
    const float height = button->frame().size.height;
    auto divider = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{x, (height - 24) * 0.5f, 1, 24});
    // Lets touches on the line reach the button beneath it.
    divider->setUserInteractionEnabled(false);
    applyLook(divider, colour(40));
    button->addSubview(divider);
}

}  // namespace

void setBeautyEditGNBMenuButton_withImageName(const ButtonPtr& button, const std::string& imageName) {
    if (!button) return;
    const auto size = button->frame().size;
    // Centres a strip 49 wide: in a button 65 wide it starts at 8. A button narrower than 49 gives
    // a negative start, so the picture reaches past both sides equally.
    const platform::graphics::Rect picture{(size.width - 49) * 0.5f, 0, 49, size.height};
    gnbStates(
        button,
        [&](std::uint32_t key) {
            return SPXSkinModel::skinModelWithImageName(imageName)
                ->color(key)
                ->resize(size)
                ->drawRect(picture)
                ->destination(kBackground);
        },
        57, 10);
    // The title runs through the same states and keys as the picture, so the two change colour
    // together.
    gnbStates(button, [](std::uint32_t key) { return font(1, key); }, 57, 10);
}

void setBeautyEditGNBMenuButtonSkin(const ButtonPtr& b) { setBeautyEditGNBMenuButton_withImageName(b, "beauty_gnb_btn_01skin"); }
void setBeautyEditGNBMenuButtonFace(const ButtonPtr& b) { setBeautyEditGNBMenuButton_withImageName(b, "beauty_gnb_btn_02face"); }
void setBeautyEditGNBMenuButtonEyes(const ButtonPtr& b) { setBeautyEditGNBMenuButton_withImageName(b, "beauty_gnb_btn_03eye"); }
void setBeautyEditGNBMenuButtonTouch(const ButtonPtr& b) { setBeautyEditGNBMenuButton_withImageName(b, "beauty_gnb_btn_05touch"); }
void setBeautyEditGNBMenuButtonSkinCare(const ButtonPtr& b) {
    setBeautyEditGNBMenuButton_withImageName(b, "beauty_gnb_btn_06skinorder");
}
void setBeautyEditGNBMenuButtonColor(const ButtonPtr& b) { setBeautyEditGNBMenuButton_withImageName(b, "beauty_gnb_btn_07tone"); }

void setBeautyEditGNBMenuButtonClose(const ButtonPtr& button) {
    if (!button) return;
    gnbStates(button, [](std::uint32_t key) { return tinted("take_close", key); }, 57, 10);
    // One point in from the right, so the 1-point line lies inside the button: at width 60 it
    // starts at 59.
    gnbDivider(button, button->frame().size.width - 1);
}

void setBeautyEditGNBMenuButtonDone(const ButtonPtr& button) {
    if (!button) return;
    // Both keys are 10, so selecting Done does not change its colour; selected and pressed gives
    // 10 at half alpha.
    gnbStates(button, [](std::uint32_t key) { return tinted("take_detail_confirm", key); }, 10, 10);
    gnbDivider(button, 0);
}

}  // namespace SPXSkinManager
