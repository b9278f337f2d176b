// SPXSkinManager's common bindings: the looks that many screens share (stamp and frame picker
// menus and tabs, the smart tooltip, the colour picker and colour popups, store lists and new
// marks, the navigation bar, the bottom popups of the editing tools, sliders, table views and
// section headers, handles, alert panels and edit-table lines).
//
// A binding keeps no state: it builds skin requests from the current skin's keys and applies
// them to the element (UIViewSkin::applySkin), sets plain properties, or answers an image or
// colour. Calling a binding again (after a skin change) restyles the element in place and adds
// no views: the hairline views a binding adds are found and reused on later calls.
// A nil element changes nothing. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "skin/SPXSkinManager.h"

namespace platform::ui {
class View;
class Button;
class Label;
class ImageView;
class Slider;
class NavigationBar;
}  // namespace platform::ui

namespace SPXSkinManager {

using ViewPtr = std::shared_ptr<platform::ui::View>;
using ButtonPtr = std::shared_ptr<platform::ui::Button>;
using LabelPtr = std::shared_ptr<platform::ui::Label>;
using ImageViewPtr = std::shared_ptr<platform::ui::ImageView>;
using SliderPtr = std::shared_ptr<platform::ui::Slider>;
using NavigationBarPtr = std::shared_ptr<platform::ui::NavigationBar>;

// The alpha the one-argument bottom-popup bindings pass, and the most the outside buttons'
// layer 0 ever takes.
inline constexpr float kSPXCommonBottomPopupDefaultAlpha = 0.9f;

// The hairline thickness of section headers: 1 point on scale-1 screens, 0.5 elsewhere.
platform::graphics::CGFloat commonHairlineThickness();

// ---- Predicate ----

// YES when the colour is similar to the colour of key 30 (isSimilarColor); colour popups and text
// colour menus then use the outline variants. NO for nil.
bool shouldApplyOutlineForColor(const std::optional<Color>& color);

// ---- Picker menus and tab buttons of the stamp and frame lists ----

void setShopStampPickerMenuBackground(const ImageViewPtr& imageView);
void setShopStampButtonFrame(const ButtonPtr& button);
void setShopStampButtonStamp(const ButtonPtr& button);
void setShopStampPickerViewButtonCancel(const ButtonPtr& button);
void setShopStampPickerViewButtonDone(const ButtonPtr& button);
// The History button of the photo pickers (the photo-stamp menu bar and the gallery's album bar):
// "edit_icon_btn" layers [30; 40] as its background (caps 5, alpha 0.3 disabled) under the icon
// "text_typing_history" in key 57 (alpha 0.5 highlighted, 0.3 disabled); its label in font key 13,
// colour 57.
void setEditPhotoStampHistoryButton(const ButtonPtr& button);
void setEditPhotoStampHistoryButtonLabel(const ViewPtr& label);

// ---- Smart tooltip ----

void setCommonTooltipSmartClose(const ButtonPtr& button);
void setCommonTooltipSmartBody(const ViewPtr& view);
void setCommonTooltipSmartPickerTop(const ViewPtr& view);
void setCommonTooltipSmartPickerLeft(const ViewPtr& view);
void setCommonTooltipSmartPickerBottom(const ViewPtr& view);
void setCommonTooltipSmartText(const ViewPtr& label);

// ---- Colour picker and colour popups ----

void setCommonColorPickerSlider(const SliderPtr& slider);
void setCommonColorPickerSliderBackground(const SliderPtr& slider);
void setCommonColorPickerTransparencyBackground(const ViewPtr& view);
void setCommonColorPickerButtonArrow(const ViewPtr& button);
void setCommonColorPopupButtonFillColor(const ButtonPtr& button);
void setCommonColorPopupButtonFillColorOutline(const ButtonPtr& button);
void setCommonColorPopupButtonStrokeColor(const ButtonPtr& button);
void setCommonColorPopupButtonStrokeColorOutline(const ButtonPtr& button);
void setCommonColorPickerButtonFillHistoryNone(const ButtonPtr& button);
void setCommonColorPickerButtonFillHistoryColor(const ButtonPtr& button);
void setCommonColorPickerButtonFillHistoryColorWhite(const ButtonPtr& button);
void setCommonColorPickerButtonStrokeHistoryNone(const ButtonPtr& button);
void setCommonColorPickerButtonStrokeHistoryColor(const ButtonPtr& button);
void setCommonColorPickerButtonStrokeHistoryColorWhite(const ButtonPtr& button);

// ---- Store lists and new marks ----

void setShopButtonNewmarkShowingLeft(const ButtonPtr& button);
void setShopButtonNewmarkShowingRight(const ButtonPtr& button);
void setShopButtonNewmarkShowing(const ViewPtr& view);
void setShopButtonListEdit(const ButtonPtr& button);
void setShopButtonDownload(const ButtonPtr& button);
void setShopNaviNewMark(const ViewPtr& view);
void setShopSectionNewMark(const ViewPtr& view);
void setShopProductCellArrowButton(const ViewPtr& view);
void setShopProductCellBottomLine(const ViewPtr& view);
void setShopProductListCellTitleLabel(const ViewPtr& label);
void setShopProductListSectionMenuPopupTitle(const ViewPtr& label);
ImagePtr getBannerBackgroundImage();

// ---- Navigation bar ----

void setCommonNavigationButtonCloseX(const ButtonPtr& button);
void setCommonNavigationButtonBack(const ButtonPtr& button);
void setCommonNavigationButtonMore(const ButtonPtr& button);
void setCommonNavigationStringButtonNormal(const ButtonPtr& button);
void setCommonNavigationStringButtonHighlight(const ButtonPtr& button);
std::optional<Color> getCommonNavigationTitleBarBackgroundColor();
// Background image: the square image of colour 31; shadow: a 1 x 1 point image of colour 31
// with its lower half-point line in colour 40; not translucent.
void setCommonNavigationTitleBar(const NavigationBarPtr& bar);
// A 1 x 44 point image of colour 31 with its last half-point line in colour 40.
void setCommonNavigationCustomImageTitleBar(const ViewPtr& imageView);
// Centred text, clear background, font 29 in the given colour key (57 for the short form).
void setCommonNavigationTitleLabel_color(const LabelPtr& label, std::uint32_t colorKey);
void setCommonNavigationTitleLabel(const LabelPtr& label);

// ---- Bottom popups of the editing tools ----

// Layer 0 takes min(alpha, 0.9); the other bottom-popup bindings use the alpha as given.
void setCommonBottomPopupOutsideButtonBackground_alpha(const ButtonPtr& button, float alpha);
void setCommonBottomPopupOutsideButtonBackground(const ButtonPtr& button);
void setCommonBottomPopupBGClose_alpha(const ButtonPtr& button, float alpha);
void setCommonBottomPopupBGClose(const ButtonPtr& button);
void setCommonBottomPopupBGCloseIcon(const ButtonPtr& button);
void setCommonBottomPopupBGCloseIconChanged(const ButtonPtr& button);
void setCommonBottomPopupBGTop_alpha(const ViewPtr& view, float alpha);
void setCommonBottomPopupBGTop(const ViewPtr& view);
void setCommonBottomPopupBGTopReverse_alpha(const ViewPtr& view, float alpha);
void setCommonBottomPopupBGTopReverse(const ViewPtr& view);
void setCommonBottomPopupBGBody_alpha(const ViewPtr& view, float alpha);
void setCommonBottomPopupBGBody(const ViewPtr& view);
void setCommonBottomPopupSliderLabel(const ViewPtr& label);

// ---- Sliders ----

// The thumb for normal and highlighted: "filter_manual_thumb" layers [56 alpha 0.2; 57 when the
// colour of key 30 is dark (brightness below 0.5), else 30].
void setSliderThumbOnlyWithSlider(const SliderPtr& slider);
void setSliderTrackImage(const SliderPtr& slider);
// The text colour panel's thumb alone ("text_color_thumb" layers [56 alpha 0.2; 34], normal and
// highlighted).
void setEditTextColorPopupSliderThumbOnly(const SliderPtr& slider);
// The value pin a pin slider shows above its thumb: "filter_manual_slider_pin", its stretchable
// body "filter_manual_slider_pin_01" (caps 17.5, 20.5) and its centre "filter_manual_slider_pin_02",
// each layered [40; 30]. The bindings that dress a pin slider are in ui/SPXSkinManager+PinSlider.h.
struct SliderPinImages {
    ImagePtr pin;
    ImagePtr resizable;
    ImagePtr center;
};
SliderPinImages sliderPinImages();
// The beauty panels' tracks (the same requests as setSliderTrackImage); also the home background
// panel's sliders.
void setBeautyEditSliderImage(const SliderPtr& slider);

// ---- Table views, section headers and folds ----

std::optional<Color> commonTableViewBackgroundColor();
void setCommonTableViewBackground(const ViewPtr& view);
void setCommonTableViewCategoryBackground(const ViewPtr& view);
// The selected background is a 3-point bar of colour 58 along the bottom edge, drawn at the
// button's frame size when the binding is called.
void setCommonTableViewCategoryButton_imageName(const ButtonPtr& button, const std::optional<std::string>& imageName);
void setCommonTableViewNewmarkTab(const ViewPtr& view);
void setCommonTableViewNewmarkSection(const ViewPtr& view);
void setCommonTableViewNewmarkCell(const ViewPtr& view);
void setCommonFoldedSectionBackground(const ViewPtr& view);
void setCommonSectionHeaderLabel(const ViewPtr& label);
// Two hairlines of colour 52 as wide as the screen (above the button and along its bottom edge)
// and the square images of colours 50 (normal) and 51 (highlighted). Called again, it moves and
// restyles the same two hairlines instead of adding more.
void setCommonButtonSectionHeaderBackground(const ButtonPtr& button);
void setCommonButtonSectionMenu(const ButtonPtr& button);
void setCommonSectionFoldIcon_isFolded(const ViewPtr& view, bool isFolded);

// ---- Handles ----

void setCommonHandlerNormalImage(const ViewPtr& view);
void setCommonHandlerHighlightedImage(const ViewPtr& view);
ImagePtr getCommonHandlerHorizontalNormal();
ImagePtr getCommonHandlerHorizontalNormalHighlighted();
ImagePtr getCommonHandlerHandlerVerticalNormal();
ImagePtr getCommonHandlerHandlerVerticalHighlighted();

// ---- Alert and progress panels ----

void setCommonAlertBG(const ViewPtr& view);
void setCommonAlertIconCheck(const ViewPtr& view);
void setCommonAlertIconExclam(const ViewPtr& view);
void setCommonAlertLabel(const ViewPtr& label);

// ---- Edit tables ----

// Two 0.5-point lines of colour 40 as wide as the screen, at y = 0 and y = 44 (reused on later calls).
void setCommonEditTableLineViewHeader(const ViewPtr& view);
// One such line at y = 65 (reused on later calls).
void setCommonEditTableLineViewCell(const ViewPtr& view);

}  // namespace SPXSkinManager
