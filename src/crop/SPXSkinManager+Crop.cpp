/*
 * Binds the crop screens' views, buttons, labels and images to numbered skin colours and fonts.
 * Small helpers build a skin model from a picture, colour or font key, and applyLook puts it on an
 * element. The button helpers repeat this for each control state they cover, and the public
 * functions mostly just choose a helper, a picture and keys. The get functions return a finished
 * image or colour instead of changing an element. Nothing is stored between calls, so the order of
 * calls matters only where two bindings set the same state of the same button.
 */
#include "crop/SPXSkinManager+Crop.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::EdgeInsets;

namespace SPXSkinManager {

namespace {

// Short names for the control states. They are bit flags, so two can be joined with | to address a
// combined state.
constexpr unsigned kNormal = platform::ui::kControlStateNormal;
constexpr unsigned kHighlighted = platform::ui::kControlStateHighlighted;
constexpr unsigned kDisabled = platform::ui::kControlStateDisabled;
constexpr unsigned kSelected = platform::ui::kControlStateSelected;
constexpr unsigned kBackground = SPXSkinImageDestinationBackground;
// Border widths that stay unstretched when a button picture is resized, so its edges keep their
// form on buttons of different widths.
constexpr EdgeInsets kButtonCaps{15, 5, 15, 5};

// The base of the single-colour looks: one picture drawn in one colour key. It returns the model,
// so alpha, caps, destination and state can be chained on.
SPXSkinModelPtr tinted(const std::string& name, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithImageName(name)->color(colorKey);
}

SPXSkinModelPtr colour(std::uint32_t key) { return SPXSkinModel::skinModelWithColorKey(key); }

// A text look: the first key picks the font, the second the text colour. Both are plain integers,
// so swapping them compiles without a warning.
SPXSkinModelPtr font(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}

// For pictures made of several layers. The list is matched to the layers by position, the first
// model going to layer 0, so reordering it swaps the colours.
SPXSkinModelPtr layered(const std::string& name, std::vector<SPXSkinModelPtr> layers) {
    return SPXSkinModel::skinModelWithImageName(name)->layerModels(std::move(layers));
}

// The null test for the setters sits here, so one-line bindings need none of their own. Button
// pointers convert to view pointers on the way in, which needs the full Button type and therefore
// its header.
void applyLook(const CropViewPtr& view, const SPXSkinModelPtr& model) {
    if (view) UIViewSkin::applySkin(view, model);
}

// A bottom-bar button: "camera_album_btn" in the key as background, half alpha highlighted,
// the disabled look when given, titles in font 17 and key 30.
void applyBarButton(const CropButtonPtr& button, std::uint32_t key, std::optional<float> disabledAlpha,
                    std::optional<std::uint32_t> disabledKey) {
    // Leaves early so that no models are built for a missing button; applyLook would skip each of
    // them anyway.
    if (!button) return;
    applyLook(button, tinted("camera_album_btn", key)->capInsets(kButtonCaps)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted("camera_album_btn", key)->alpha(0.5f)->capInsets(kButtonCaps)->destination(kBackground)
                      ->state(kHighlighted));
    // Titles are set for the same states as the background; the disabled state joins only when the
    // caller asks for a disabled look.
    std::vector<unsigned> titleStates{kNormal, kHighlighted};
    if (disabledAlpha || disabledKey) {
        // Either argument alone is enough. Next passes alpha 0.2 and no key, so its disabled
        // background is key 20 at 0.2; Done passes key 24 and no alpha, so its background changes
        // colour at full strength.
        auto model = tinted("camera_album_btn", disabledKey.value_or(key))->capInsets(kButtonCaps)->destination(kBackground);
        if (disabledAlpha) model = model->alpha(*disabledAlpha);
        applyLook(button, model->state(kDisabled));
        titleStates.push_back(kDisabled);
    }
    // Font and colour are the same in each state, so only the background tells a disabled button
    // from an enabled one.
    for (unsigned state : titleStates) applyLook(button, font(17, 30)->state(state));
}

// The two mode buttons show their state by tint alone: key 66 when not selected, key 57 when
// selected.
void applyModeButton(const CropButtonPtr& button, const std::string& image) {
    applyLook(button, tinted(image, 66)->state(kNormal));
    applyLook(button, tinted(image, 57)->state(kSelected));
    // Selected plus highlighted is a state of its own. Without this entry, pressing a selected
    // button would fall back to the normal key 66 picture for the length of the touch.
    applyLook(button, tinted(image, 57)->state(kSelected | kHighlighted));
}

// A button of the free-form menu: its picture as background in key 57, half alpha highlighted,
// key 10 selected; its title in font 5 likewise.
void applyFreeModeButton(const CropButtonPtr& button, const std::string& image) {
    // The guard saves building six models for a missing button.
    if (!button) return;
    applyLook(button, tinted(image, 57)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted(image, 57)->alpha(0.5f)->destination(kBackground)->state(kHighlighted));
    applyLook(button, tinted(image, 10)->destination(kBackground)->state(kSelected));
    // The title repeats the keys and alpha of the picture above, state by state; change both
    // together or text and background drift apart.
    applyLook(button, font(5, 57)->state(kNormal));
    applyLook(button, font(5, 57)->alpha(0.5f)->state(kHighlighted));
    applyLook(button, font(5, 10)->state(kSelected));
}

// Picture numbers start at 1 and have at least two digits: index 0 gives "camera_crop_shape01",
// index 9 gives "camera_crop_shape10" and index 99 gives "camera_crop_shape100".
std::string shapeIconName(std::int64_t index) {
    char name[40];  // room for any index: the prefix, 20 characters and the terminator
    // snprintf cuts off at the buffer size rather than writing past it. The cast makes the
    // argument match %lld on platforms where int64_t is a plain long.
    std::snprintf(name, sizeof name, "camera_crop_shape%02lld", static_cast<long long>(index + 1));
    return name;
}

}  // namespace

// ---- Crop page ----

void setCommonImageCropBackgroundNavigation(const CropViewPtr& view) {
    // Uses the common title bar look rather than crop keys, so a change made there shows on the
    // crop page too.
    SPXSkinManager::setCommonNavigationCustomImageTitleBar(view);
}
void setCommonImageCropBackgroundImageArea(const CropViewPtr& view) { applyLook(view, colour(30)); }
void setCommonImageCropBackgroundBottomMenu(const CropViewPtr& view) { applyLook(view, colour(31)); }

namespace {
// Pressing changes only layer 0, from key 32 to key 35; layer 1 stays in key 57, so the symbol
// does not flicker.
void applyHandle(const CropButtonPtr& button, const std::string& image) {
    applyLook(button, layered(image, std::vector<SPXSkinModelPtr>{colour(32), colour(57)})->state(kNormal));
    applyLook(button, layered(image, std::vector<SPXSkinModelPtr>{colour(35), colour(57)})->state(kHighlighted));
}
// An icon set as the button's image, not its background, so it can sit on top of a background
// piece applied separately.
void applyIcon(const CropButtonPtr& button, const std::string& image) {
    applyLook(button, tinted(image, 57)->state(kNormal));
    applyLook(button, tinted(image, 57)->alpha(0.5f)->state(kHighlighted));
}
// One look for two buttons, Beauty/Design and Done: the stretched bar picture in key 10, at half
// alpha while pressed. Titles are not touched here; the three label bindings colour the text.
void applyBeautyDesign(const CropButtonPtr& button) {
    applyLook(button, tinted("camera_album_btn", 10)->capInsets(kButtonCaps)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted("camera_album_btn", 10)->alpha(0.5f)->capInsets(kButtonCaps)->destination(kBackground)
                          ->state(kHighlighted));
}
}  // namespace

void setCommonImageCropButtonHandlerBackslash(const CropButtonPtr& button) { applyHandle(button, "camera_album_btn_scale01"); }
void setCommonImageCropButtonHandlerSlash(const CropButtonPtr& button) { applyHandle(button, "camera_album_btn_scale02"); }
void setCommonImageCropButtonHandlerHorizontal(const CropButtonPtr& button) { applyHandle(button, "camera_album_btn_scale03"); }
void setCommonImageCropButtonHandlerVertical(const CropButtonPtr& button) { applyHandle(button, "camera_album_btn_scale04"); }
// The caller names the picture, so one binding can serve several ratio icons; the tints stay those
// of applyIcon.
void setCommonImageCropButtonRatio_withImageName(const CropButtonPtr& button, const std::string& imageName) {
    applyIcon(button, imageName);
}
void setCommonImageCropButtonBeautyDesign(const CropButtonPtr& button) { applyBeautyDesign(button); }
void setCommonImageCropButtonShare(const CropButtonPtr& button) { applyIcon(button, "album_icon_share"); }
void setCommonImageCropButtonDone(const CropButtonPtr& button) { applyBeautyDesign(button); }
void setCommonImageCropLabelBeauty(const CropViewPtr& label) { applyLook(label, font(17, 30)); }
void setCommonImageCropLabelDesign(const CropViewPtr& label) { applyLook(label, font(17, 30)); }
// Key 50 here against key 30 for the other two labels, although the Done button itself has the
// same background as theirs.
void setCommonImageCropLabelDone(const CropViewPtr& label) { applyLook(label, font(17, 50)); }

void setImageCropRatioPopupRow_icon(const CropButtonPtr& button, const std::string& background, const std::string& icon) {
    // Both states get the same background piece, so the row keeps its colour under a finger and
    // only the icon dims.
    for (unsigned state : {kNormal, kHighlighted})
        applyLook(button, layered(background, std::vector<SPXSkinModelPtr>{colour(30), colour(40)})
                              ->destination(kBackground)
                              ->state(state));
    applyIcon(button, icon);
}

// Has the same two layer colours as the rows' background, so arrow and rows read as one popup;
// change them together.
void setImageCropRatioPopupArrow(const CropViewPtr& view) {
    applyLook(view, layered("album_option_bottom", std::vector<SPXSkinModelPtr>{colour(30), colour(40)}));
}

// ---- Shape crop screen ----

void setShapeCropBackgroundColor(const CropViewPtr& view) { applyLook(view, colour(66)); }
void setShapeCropShadowTop(const CropViewPtr& view) { applyLook(view, colour(40)); }
void setShapeCropShadowBottom(const CropViewPtr& view) { applyLook(view, colour(40)); }
void setShapeCropBottomMenuBackground(const CropViewPtr& view) { applyLook(view, colour(30)); }
void setShapeCropBottomMenuDivider(const CropViewPtr& view) { applyLook(view, colour(40)); }
// With neither a disabled alpha nor a disabled key, nothing is set for the disabled state.
void setShapeCropBottomMenuButtonCancel(const CropButtonPtr& button) {
    applyBarButton(button, 57, std::nullopt, std::nullopt);
}
void setShapeCropBottomMenuButtonShape(const CropButtonPtr& button) { applyModeButton(button, "draw_btn_01"); }
void setShapeCropBottomMenuButtonFree(const CropButtonPtr& button) { applyModeButton(button, "draw_btn_02"); }
void setShapeCropBottomMenuButtonNext(const CropButtonPtr& button) { applyBarButton(button, 20, 0.2f, std::nullopt); }
void setShapeCropShapeBackgroundColor(const CropViewPtr& view) { applyLook(view, colour(30)); }
// SPXShapeCropCell puts this on its selection mark. The border step's marker uses the same picture
// and key through its own binding, so a new look has to be made in both.
void setShapeCropShapeMarker(const CropViewPtr& view) { applyLook(view, tinted("effect_icon_select", 10)); }

void setShapeCropFreeBackgroundColor(const CropViewPtr& view) { applyLook(view, colour(30)); }
void setShapeCropFreeButtonCurve(const CropButtonPtr& button) { applyFreeModeButton(button, "stamp_btn_08draw"); }
void setShapeCropFreeButtonDot(const CropButtonPtr& button) { applyFreeModeButton(button, "stamp_btn_07dot"); }
void setShapeCropFreeButtonDraw(const CropButtonPtr& button) { applyFreeModeButton(button, "stamp_btn_10draw"); }
void setShapeCropFreePopupIconLeft(const CropViewPtr& view) { applyLook(view, tinted("crop_free_icon_line", 61)); }
void setShapeCropFreePopupIconRight(const CropViewPtr& view) { applyLook(view, tinted("crop_free_curve", 61)); }
void setShapeCropFreeButtonReset(const CropButtonPtr& button) {
    if (!button) return;
    // Only the fill, layer 0, is slightly see-through at 0.9. The caps keep 12 points at the left
    // and right ends and 3 at top and bottom unstretched.
    applyLook(button, layered("filter_manual_btn", {colour(30)->alpha(0.9f), colour(40)})
                          ->capInsets(EdgeInsets{3, 12, 3, 12})
                          ->destination(kBackground)
                          ->state(kNormal));
    // Only the title reacts to a press with a look of its own, dropping to half alpha; the
    // background is set for the normal state alone.
    applyLook(button, font(11, 57)->state(kNormal));
    applyLook(button, font(11, 57)->alpha(0.5f)->state(kHighlighted));
}
void setShapeCropFreeButtonClose(const CropButtonPtr& button) {
    if (!button) return;
    // The layer order is the reverse of the Reset button's: key 40 is layer 0 here and the 0.9
    // alpha key 30 is layer 1. Copying the list from one to the other would swap the colours.
    applyLook(button, layered("filter_manual_bg00", {colour(40), colour(30)->alpha(0.9f)})
                          ->destination(kBackground)
                          ->state(kNormal));
    // Goes in as the image while the piece above is the background, so the icon can be exchanged
    // without redoing the background.
    applyLook(button, tinted("filter_manual_icon_close", 57)->state(kNormal));
}
// Replaces just the normal-state icon and leaves the background in place. Calling
// setShapeCropFreeButtonClose again brings the close icon back.
void setShapeCropFreeButtonCloseChanged(const CropButtonPtr& button) {
    applyLook(button, tinted("filter_manual_icon_ok", 10)->state(kNormal));
}
ImagePtr getShapeCropFreeDotMidNormal() { return getImageWithSkinModel(tinted("draw_icon_03", 50)); }
ImagePtr getShapeCropFreeDotMidHighlighted() { return getImageWithSkinModel(tinted("draw_icon_03", 50)); }
// The start and end dots share one picture and differ only in layer 1: key 10 for the start, key
// 50 for the end.
ImagePtr getShapeCropFreeDotStartNormal() {
    return getImageWithSkinModel(layered("draw_icon", {colour(56)->alpha(0.8f), colour(10)}));
}
// Pressed, only layer 0 fades, from 0.8 to 0.5; layer 1 keeps its full colour so the dot can still
// be told apart.
ImagePtr getShapeCropFreeDotStartHighlighted() {
    return getImageWithSkinModel(layered("draw_icon", {colour(56)->alpha(0.5f), colour(10)}));
}
ImagePtr getShapeCropFreeDotEndNormal() {
    return getImageWithSkinModel(layered("draw_icon", {colour(56)->alpha(0.8f), colour(50)}));
}
ImagePtr getShapeCropFreeDotEndHighlighted() {
    return getImageWithSkinModel(layered("draw_icon", {colour(56)->alpha(0.5f), colour(50)}));
}

// Expects a zero-based index, since shapeIconName adds the 1. Normal and selected icons use the
// same picture and the same two keys, 66 and 57, as the mode buttons.
ImagePtr getShapeCropShapeIconForNormalWithIndex(std::int64_t index) {
    return getImageWithSkinModel(tinted(shapeIconName(index), 66));
}

ImagePtr getShapeCropShapeIconForSelectedWithIndex(std::int64_t index) {
    return getImageWithSkinModel(tinted(shapeIconName(index), 57));
}

// Gives the bare colour rather than applying it, in the optional form that
// SPXShapeBorderView::setStrokeColor accepts.
std::optional<Color> getShapeCropShapeBorderColorForTick() { return colorFromColorKey(10); }

// The same picture and layer keys as the slash handle of the crop page, returned as an image
// instead of set on a button. The keys are written out again here, so a change in applyHandle does
// not reach it.
ImagePtr getShapeCropShapeHandlerRotationNormal() {
    return getImageWithSkinModel(layered("camera_album_btn_scale02", std::vector<SPXSkinModelPtr>{colour(32), colour(57)}));
}

ImagePtr getShapeCropShapeHandlerRotationHighlighted() {
    return getImageWithSkinModel(layered("camera_album_btn_scale02", std::vector<SPXSkinModelPtr>{colour(35), colour(57)}));
}

// ---- Border step ----

void setShapeCropBorderBackgroundColor(const CropViewPtr& view) { applyLook(view, colour(32)); }
void setShapeCropBorderSelectionBackgroundColor(const CropViewPtr& view) { applyLook(view, colour(30)); }
void setShapeCropBorderCellBackground(const CropViewPtr& view) {
    // Layer 1 is key 57 at 0.3, a faint line around the key 30 fill.
    applyLook(view, layered("effect_frame_11", std::vector<SPXSkinModelPtr>{colour(30), colour(57)->alpha(0.3f)}));
}
void setShapeCropBorderCellLabelColor(const CropViewPtr& label) { applyLook(label, font(2, 57)); }
void setShapeCropBorderScrollMarker(const CropViewPtr& view) { applyLook(view, tinted("effect_icon_select", 10)); }
void setShapeCropBorderBottomMenuBackground(const CropViewPtr& view) { applyLook(view, colour(30)); }
// The one picture in this file that gets no colour key and no layer colours.
void setShapeCropBorderCellImage(const CropViewPtr& view) {
    applyLook(view, SPXSkinModel::skinModelWithImageName("crop_border00"));
}
void setShapeCropBorderBottomMenuButtonCancel(const CropButtonPtr& button) {
    applyBarButton(button, 57, std::nullopt, std::nullopt);
}
// The alpha argument is empty and the key is given: the disabled background is key 24 at full
// strength, unlike Next, which fades its own key 20.
void setShapeCropBorderBottomMenuButtonDone(const CropButtonPtr& button) {
    applyBarButton(button, 20, std::nullopt, 24);
}
void setShapeCropBorderImageBorderLight(const CropViewPtr& view) { applyLook(view, tinted("crop_border_seek_light", 61)); }
void setShapeCropBorderImageBorderBold(const CropViewPtr& view) { applyLook(view, tinted("crop_border_seek_bold", 61)); }
void setShapeCropBorderShadowTop_withViewSize(const CropViewPtr& view, platform::graphics::Size) {
    applyLook(view, colour(40));
}
void setShapeCropBorderShadowBottom_withViewSize(const CropViewPtr& view, platform::graphics::Size) {
    applyLook(view, colour(40));
}

}  // namespace SPXSkinManager
