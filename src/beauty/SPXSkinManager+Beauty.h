// The skin bindings of the beauty screens: the face setting menu and its failure popup, the
// no-face panel, the floating face, move, reset, undo and redo buttons, the touch tools' size and
// strength page, the tooltips and the shared caption and slider looks. Stateless: each builds
// its requests from the current skin and applies them, so calling again after a skin change
// restyles in place. A nil element changes nothing. Main thread.
// Tests: tests/beauty/SPXSkinManagerBeautyTest.cpp
#pragma once

#include "skin/SPXSkinManager+Common.h"

namespace SPXSkinManager {

// ---- Captions and sliders ----
// Font 2 (long texts) or 5, colour 57.
void setBeautyEditLabel_isLongText(const ViewPtr& label, bool isLongText);
void setBeautyEditLabel(const ViewPtr& label);
// The left/right strength tracks: "beauty_strength_bar_long" (eyes) or "_short" (face) in three
// layers (colours 35, 34, 19), 5/7 caps, at the slider's width and 11 high, as both tracks.
void setBeautyEditEyesSliderImage(const SliderPtr& slider);
void setBeautyEditFaceSliderImage(const SliderPtr& slider);

// ---- The face area chooser and the face panel's figure ----
// Piece N of the face figure: "beauty_faceslim_select_btn_s_0N" in colour 10 when chosen, 34 when not.
void setBeautyEditFaceFacialParts_isSelected(int part, const ViewPtr& imageView, bool isSelected);
// Toggle N of the chooser: "beauty_faceslim_select_btn_0N", colour 34 (10 once selected), half
// alpha while pressed.
void setBeautyEditFaceButtonFacialParts1(const ButtonPtr& button);
void setBeautyEditFaceButtonFacialParts2(const ButtonPtr& button);
void setBeautyEditFaceButtonFacialParts3(const ButtonPtr& button);
void setBeautyEditFaceButtonFacialParts4(const ButtonPtr& button);
// The chooser's close button without a change, and its OK image after one (the background stays).
void setBeautyEditFaceButtonClose(const ButtonPtr& button);
void setBeautyEditFaceButtonOK(const ButtonPtr& button);

// ---- Floating buttons ----
// The edit-icon look: "edit_icon_btn" in colour 30 at 0.9 over colour 40, 12-point caps, as the
// background; the same at half alpha while pressed.
void setBeautyEditButtonFaceSetting(const ButtonPtr& button);
// The face control's icon once the face is known ("beauty_icon_keypoint_success") or not ("_fail").
void setBeautyEditButtonFaceSettingSuccess(const ButtonPtr& button);
void setBeautyEditButtonFaceSettingFail(const ButtonPtr& button);
// The move button: the edit-icon look, colour 10 once selected; "beauty_touch_move_icon" in 57 (50 selected).
void setBeautyEditButtonMove(const ButtonPtr& button);
void setBeautyEditButtonInitialize(const ButtonPtr& button);
void setBeautyEditButtonUndo(const ButtonPtr& button);
void setBeautyEditButtonRedo(const ButtonPtr& button);
void setBeautyEditButtonOriginal(const ButtonPtr& button);
// The undo and redo holder: "edit_icon_btn" over colour 40 with colour 30 at 0.9, 12-point caps.
void setBeautyEditWrapperView(const ViewPtr& imageView);
// A tab's warning mark: "beauty_key_warning_icon_02" in colour 65.
void setBeautyEditGNBExclamationMark(const ViewPtr& imageView);

// ---- The touch correction and skin-care tools ----
// The tool's picture as the background in colour 57, its title in font 2 colour 57; both at half
// alpha while pressed.
void setBeautyEditTouchButtonSlimming(const ButtonPtr& button);
void setBeautyEditTouchButtonEnlargeEyes(const ButtonPtr& button);
void setBeautyEditTouchButtonVolumize(const ButtonPtr& button);
void setBeautyEditTouchButtonNoseReshaping(const ButtonPtr& button);
void setBeautyEditSkinCareButtonBlemishes(const ButtonPtr& button);
void setBeautyEditSkinCareButtonDarkCircle(const ButtonPtr& button);

// ---- The bottom row of the tool hub ----
// A tab: the picture drawn 49 wide, centred, on a background the button's size, in colour 57
// (10 selected, 57 at half alpha selected and pressed); the title in font 1 in the same colours.
void setBeautyEditGNBMenuButton_withImageName(const ButtonPtr& button, const std::string& imageName);
void setBeautyEditGNBMenuButtonSkin(const ButtonPtr& button);
void setBeautyEditGNBMenuButtonFace(const ButtonPtr& button);
void setBeautyEditGNBMenuButtonEyes(const ButtonPtr& button);
void setBeautyEditGNBMenuButtonTouch(const ButtonPtr& button);
void setBeautyEditGNBMenuButtonSkinCare(const ButtonPtr& button);
void setBeautyEditGNBMenuButtonColor(const ButtonPtr& button);
// Close ("take_close", colour 57) with a 24-point divider at its right edge, and Done
// ("take_detail_confirm", colour 10) with one at its left edge; dividers in colour 40.
void setBeautyEditGNBMenuButtonClose(const ButtonPtr& button);
void setBeautyEditGNBMenuButtonDone(const ButtonPtr& button);

// ---- The tone panel ----
// The tone, saturation and contrast tracks (one image, slider wide and 10 high, 6-point caps,
// as both tracks); a missing image leaves the slider's own tracks.
void setBeautyEditColorSliderImageTone(const SliderPtr& slider);
void setBeautyEditColorSliderImageSaturation(const SliderPtr& slider);
void setBeautyEditColorSliderImageContrast(const SliderPtr& slider);
// The tone Reset over the photo: the edit-icon look, its title in font 11, colour 57.
void setBeautyEditColorButtonReset(const ButtonPtr& button);

// ---- The touch tool's size and strength page ----
void setBeautyEditBottomMenuBackground(const ViewPtr& view);
void setBeautyEditSliderAreaShadowTop(const ViewPtr& view);
void setBeautyEditSliderAreaShadowBottom(const ViewPtr& view);
// The size track behind the five range circles, colour 34.
void setBeautyEditSliderImageArea(const ViewPtr& imageView);
// Range circle 0 to 4 ("beauty_touch_range_circle_pressed_01" to "_05", colour 10); another
// type changes nothing.
void setBeautyEditSliderThumbArea_withThumbType(const ViewPtr& imageView, int thumbType);
// The strength track: colour 10 below the thumb, 34 above, at the slider's size.
void setBeautyEditSliderImageStrength(const SliderPtr& slider);
// The strength thumb and its value pin.
void setBeautyEditSliderThumbStrength(const SliderPtr& slider);
// Close and Done: "camera_album_btn" in colour 57 and 20 (Done at 0.2 alpha disabled), titles
// in font 17, colour 30.
void setBeautyEditButtonClose(const ButtonPtr& button);
void setBeautyEditButtonDone(const ButtonPtr& button);
// The help button: "beauty_touch_question_mark_icon" in colour 65.
void setBeautyEditButtonQuestion(const ButtonPtr& button);

// ---- Face setting menu and its failure popup ----
void setBeautyEditFaceSettingBackground(const ViewPtr& view);
void setBeautyEditFaceSettingFailPopupBackground(const ViewPtr& imageView);
void setBeautyEditFaceSettingFailPopupDivider(const ViewPtr& view);
void setBeautyEditFaceSettingFailPopupTitleLabel(const ViewPtr& label);
void setBeautyEditFaceSettingFailPopupLabel(const ViewPtr& label);
// Cancel: "camera_album_btn" in colour 57; OK: the same in colour 20, at 0.2 alpha disabled.
void setBeautyEditFaceSettingButtonCancel(const ButtonPtr& button);
void setBeautyEditFaceSettingButtonOK(const ButtonPtr& button);
// Their titles: font 17, colour 30.
void setBeautyEditFaceSettingButtonLabel(const ViewPtr& label);

// ---- The no-face panel ----
void setBeautyEditSliderAreaBackground(const ViewPtr& view);
void setBeautyEditFaceSetupButton(const ButtonPtr& button);
void setBeautyEditFaceSetupIcon(const ViewPtr& imageView);
void setBeautyEditFaceSetupButtonLabel(const ViewPtr& label);
void setBeautyEditExclamationMark(const ViewPtr& imageView);

// ---- Tooltips ----
void setBeautyEditTooltipBackground(const ViewPtr& imageView);
void setBeautyEditPopupBackground(const ViewPtr& imageView);
void setBeautyEditTooltipButton(const ButtonPtr& button);
void setBeautyEditTooltipDivider(const ViewPtr& view);
void setBeautyEditTooltipLabel(const ViewPtr& label);

}  // namespace SPXSkinManager
