/*
 * Gives the collage views their looks by building skin models from an image or font name, a colour
 * key, an alpha and a control state, and applying them at once. Most functions take one view and
 * pass one or more models through applyLook(), which skips a null view; buttons get a separate
 * model for each state and for the background. Looks shared by several buttons sit in small
 * helpers, so a change there reaches every button that uses them. Image views and labels get
 * models without a state, so their alternative looks are separate functions or a flag that the
 * caller must choose. The colour functions return a value for a key instead of touching a view.
 */
#include "collage/SPXSkinManager+Collage.h"

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::EdgeInsets;

namespace SPXSkinManager {

namespace {

constexpr unsigned kNormal = platform::ui::kControlStateNormal;
constexpr unsigned kHighlighted = platform::ui::kControlStateHighlighted;
constexpr unsigned kSelected = platform::ui::kControlStateSelected;
// Sends a model to a button's background rather than its icon, so a plate and an icon can be set
// for the same state without replacing each other.
constexpr unsigned kBackground = SPXSkinImageDestinationBackground;

SPXSkinModelPtr image(const std::string& name) { return SPXSkinModel::skinModelWithImageName(name); }
// Uses the result of image() without a null check, so it relies on a model being returned for the
// name. The key is looked up by the skin; it is not an RGB value.
SPXSkinModelPtr tinted(const std::string& name, std::uint32_t key) { return image(name)->color(key); }

// A template so that the pointer reaches applySkin with its own type, be it a button, label, image
// view or plain view. The model is built before the null check, so a null view only skips the
// applying.
template <class ViewPtrT>
void applyLook(const ViewPtrT& view, const SPXSkinModelPtr& model) {
    if (view) UIViewSkin::applySkin(view, model);
}

// A menu row: the pressed plate behind, the icon in key 71, at half alpha while pressed.
void applyRowLook(const std::shared_ptr<platform::ui::Button>& button, const std::string& icon) {
    // Only the highlighted state gets a plate here, so this function puts nothing behind a row at
    // rest. The insets keep a one-point edge unstretched while the middle fills the row.
    applyLook(button, image("collage_tapmenu_pressed")->capInsets({1, 1, 1, 1})->destination(kBackground)->state(kHighlighted));
    applyLook(button, tinted(icon, 71)->state(kNormal));
    // The same icon and key as at rest, so a press changes nothing but the opacity.
    applyLook(button, tinted(icon, 71)->alpha(0.5f)->state(kHighlighted));
}

// The plate of the stage buttons, with an icon in key 57 (half alpha while pressed).
void applyPlateLook(const std::shared_ptr<platform::ui::Button>& button, const std::string& icon) {
    // The plate: layer 0 in key 30 at 0.9, layer 1 in key 40.
    const auto plate = image("edit_icon_btn")->layerModels(std::vector<SPXSkinModelPtr>{
        SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f), SPXSkinModel::skinModelWithColorKey(40)});
    // The plate is set for the normal state alone and has no pressed version of its own; the press
    // shows in the icon.
    applyLook(button, plate->capInsets({12, 12, 12, 12})->destination(kBackground)->state(kNormal));
    applyLook(button, tinted(icon, 57)->state(kNormal));
    applyLook(button, tinted(icon, 57)->alpha(0.5f)->state(kHighlighted));
}

}  // namespace

// The caps keep 10 points at the top and bottom and 11 at the sides unstretched, so the body can
// grow with its rows without distorting its edges.
void setCollageTapMenuBody(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, image("collage_tapmenu_body")->capInsets({10, 11, 10, 11}));
}
// The four picker pieces are drawn at their own proportions, with no cap insets, and differ only
// in the side they belong to.
void setCollageTapMenuPickerTop(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, image("collage_tapmenu_picker_top"));
}
void setCollageTapMenuPickerBottom(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, image("collage_tapmenu_picker_bottom"));
}
void setCollageTapMenuPickerLeft(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, image("collage_tapmenu_picker_left"));
}
void setCollageTapMenuPickerRight(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, image("collage_tapmenu_picker_right"));
}
// One-point caps let a small line image stretch along its length.
void setCollageTapMenuLine(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, image("collage_tapmenu_line")->capInsets({1, 1, 1, 1}));
}
// The row buttons differ only in their icon; everything else comes from applyRowLook(), so a
// colour or press change belongs there.
void setCollageTapMenuButtonCamera(const std::shared_ptr<platform::ui::Button>& b) { applyRowLook(b, "collage_tapmenu_icon_camera"); }
void setCollageTapMenuButtonAlbum(const std::shared_ptr<platform::ui::Button>& b) { applyRowLook(b, "collage_tapmenu_icon_album"); }
void setCollageTapMenuButtonReset(const std::shared_ptr<platform::ui::Button>& b) { applyRowLook(b, "collage_tapmenu_icon_reset"); }
void setCollageTapMenuButtonFlip(const std::shared_ptr<platform::ui::Button>& b) { applyRowLook(b, "collage_tapmenu_icon_flip"); }
// The restore row uses the photorefresh image, not the reset image, which belongs to the row above
// it in this list.
void setCollageTapMenuButtonRestore(const std::shared_ptr<platform::ui::Button>& b) {
    applyRowLook(b, "collage_tapmenu_icon_photorefresh");
}
void setCollageTapMenuButtonDelete(const std::shared_ptr<platform::ui::Button>& b) { applyRowLook(b, "collage_tapmenu_icon_delete"); }
void setCollageTapMenuButtonCrop(const std::shared_ptr<platform::ui::Button>& b) { applyRowLook(b, "collage_tapmenu_icon_cutting"); }
// Key 71 is also the key of the row icons in applyRowLook(), so text and icons keep one colour;
// change both together.
void setCollageTapMenuText(const std::shared_ptr<platform::ui::Label>& label) {
    applyLook(label, SPXSkinModel::skinModelWithFontKey(10)->color(71));
}

// Plate and icon have different keys, 20 and 50. Only the icon has a pressed look, so the plate
// keeps its full opacity during a press.
void setCollageButtonPlus(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("collage_btn_add", 20)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted("collage_icon_add", 50)->state(kNormal));
    applyLook(button, tinted("collage_icon_add", 50)->alpha(0.5f)->state(kHighlighted));
}
// The icon files are numbered 1 to 3 for the ratios 1:1, 3:4 and 4:3, in the order of these three
// functions.
void setCollageButtonRatio11(const std::shared_ptr<platform::ui::Button>& b) { applyPlateLook(b, "collage_icon_ratio1"); }
void setCollageButtonRatio34(const std::shared_ptr<platform::ui::Button>& b) { applyPlateLook(b, "collage_icon_ratio2"); }
void setCollageButtonRatio43(const std::shared_ptr<platform::ui::Button>& b) { applyPlateLook(b, "collage_icon_ratio3"); }
void setCollageButtonGridModify(const std::shared_ptr<platform::ui::Button>& button) {
    applyPlateLook(button, "collage_icon_freetool");
    // Added on top of the common plate look: the selected state swaps the icon's key from 57 to 10
    // and leaves the plate alone.
    applyLook(button, tinted("collage_icon_freetool", 10)->state(kSelected));
}

// No colour key is given, so the image is not tinted here, unlike most looks in this panel.
void setCollageEditColorPopupNoColorView(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, image("text_color_effect_none"));
}
void setCollageEditColorPopupEffectViewPhoto(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_photography_img", 65));
}
// Both states are needed because a button that is selected and pressed has the two bits together,
// which is a different state from selected alone. Pressing a selected button therefore changes
// both the image and the key.
void setCollageEditColorPopupButtonSelected(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("text_color_effect_pressed", 30)->state(kSelected | kHighlighted));
    applyLook(button, tinted("text_color_effect_selected", 57)->state(kSelected));
}
// A text button: the plate goes to the background and the title gets font key 11, at half alpha
// while pressed. The caps are narrower at the top and bottom (3) than at the sides (12), so the
// plate suits a low, wide button.
void setCollageEditlayoutDetailButtonReset(const std::shared_ptr<platform::ui::Button>& button) {
    const auto plate = image("filter_manual_btn")->layerModels(std::vector<SPXSkinModelPtr>{
        SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f), SPXSkinModel::skinModelWithColorKey(40)});
    applyLook(button, plate->capInsets({3, 12, 3, 12})->destination(kBackground)->state(kNormal));
    applyLook(button, SPXSkinModel::skinModelWithFontKey(11)->color(57)->state(kNormal));
    applyLook(button, SPXSkinModel::skinModelWithFontKey(11)->color(57)->alpha(0.5f)->state(kHighlighted));
}
// Puts the key 10 icon in the normal state, where setCollageButtonGridModify() puts it in the
// selected state. It sets no plate, so any plate comes from another call.
void setCollageButtonGridModifyOn(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("collage_icon_freetool", 10)->state(kNormal));
}
void setCollageButtonGridModifyReset(const std::shared_ptr<platform::ui::Button>& button) {
    // The same plate as in applyPlateLook(), written out again because this button carries a title
    // instead of an icon. A change to one plate has to be repeated in the other to keep the
    // buttons alike.
    const auto plate = image("edit_icon_btn")->layerModels(std::vector<SPXSkinModelPtr>{
        SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f), SPXSkinModel::skinModelWithColorKey(40)});
    applyLook(button, plate->capInsets({12, 12, 12, 12})->destination(kBackground)->state(kNormal));
    applyLook(button, SPXSkinModel::skinModelWithFontKey(11)->color(57)->state(kNormal));
    applyLook(button, SPXSkinModel::skinModelWithFontKey(11)->color(57)->alpha(0.5f)->state(kHighlighted));
}

// ---- Colour panel, shadow panel and the free detail menu ----

namespace {

// Shared by the two closing buttons of the colour panel, which differ in icon and key. The plate
// has no cap insets and both of its layers are at full alpha, unlike the stage button plate; only
// the normal state is set.
void applyCloseLook(const std::shared_ptr<platform::ui::Button>& button, const std::string& icon, std::uint32_t key) {
    const auto plate = image("text_color_tabbtn1_select_02")->layerModels(std::vector<SPXSkinModelPtr>{
        SPXSkinModel::skinModelWithColorKey(30), SPXSkinModel::skinModelWithColorKey(40)});
    applyLook(button, plate->destination(kBackground)->state(kNormal));
    applyLook(button, tinted(icon, key)->state(kNormal));
}

// The icon goes to the background, leaving the foreground to the title, which has its own font and
// colour models. Without disables four models are applied; with it two more dim the icon and the
// title to 0.2 when the button is disabled. Icon and title share key 57 and the same alphas, so
// they fade together.
void applyFreeMenuLook(const std::shared_ptr<platform::ui::Button>& button, const std::string& icon, bool disables) {
    constexpr unsigned kDisabled = platform::ui::kControlStateDisabled;
    applyLook(button, tinted(icon, 57)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted(icon, 57)->alpha(0.5f)->destination(kBackground)->state(kHighlighted));
    if (disables) applyLook(button, tinted(icon, 57)->alpha(0.2f)->destination(kBackground)->state(kDisabled));
    applyLook(button, SPXSkinModel::skinModelWithFontKey(5)->color(57)->state(kNormal));
    applyLook(button, SPXSkinModel::skinModelWithFontKey(5)->color(57)->alpha(0.5f)->state(kHighlighted));
    if (disables) applyLook(button, SPXSkinModel::skinModelWithFontKey(5)->color(57)->alpha(0.2f)->state(kDisabled));
}

}  // namespace

void setCollageEditColorPopupCloseOk(const std::shared_ptr<platform::ui::Button>& button) {
    applyCloseLook(button, "filter_manual_icon_ok", 10);
}
// Takes a button in spite of its name: it gives the close icon in key 57 on the same plate as the
// OK button.
void setCollageEditColorPopupBackground01(const std::shared_ptr<platform::ui::Button>& button) {
    applyCloseLook(button, "filter_manual_icon_close", 57);
}
// The caps are uneven: 10 points on the left and 80 on the right stay unstretched, so whatever the
// image holds at its right end keeps its shape at any width. The zero caps leave the height free
// to stretch.
void setCollageEditColorPopupBackground02(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, image("text_color_bg_02_2")
                        ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(30),
                                                                   SPXSkinModel::skinModelWithColorKey(40)})
                        ->capInsets({0, 10, 0, 80}));
}
// The same key 30 as the first layer of the second background, so the two surfaces match in
// colour.
void setCollageEditColorPopupBackground03(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("text_color_bg_03", 30)->capInsets({2, 2, 2, 2}));
}
void setCollageEditColorPopupScrollShadow(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_color_gra_bg", 30)->capInsets({0, 2, 0, 2}));
}
// Uses no skin model, so applyLook() and its null check are bypassed and the check is made here. A
// clear colour lets the panel behind show through.
void setCollageEditColorPopupBackgroundSliderArea(const std::shared_ptr<platform::ui::View>& view) {
    if (view) view->setBackgroundColor(platform::graphics::Color::clear());
}
// A model with a colour key and no image, for a view that needs only a plain colour.
void setCollageEditColorPopupBarViewTop(const std::shared_ptr<platform::ui::View>& view) {
    applyLook(view, SPXSkinModel::skinModelWithColorKey(40));
}
void setCollageEditColorPopupTabColor(const std::shared_ptr<platform::ui::Button>& button) {
    // Builds a background model for one tab image: fill is the key of the first layer, and the
    // second layer is key 40 for every state. Only the ends, 15 points each, are kept from
    // stretching, so a tab can take any width.
    const auto tab = [](const char* name, std::uint32_t fill) {
        return image(name)
            ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(fill),
                                                       SPXSkinModel::skinModelWithColorKey(40)})
            ->capInsets({0, 15, 0, 15})
            ->destination(kBackground);
    };
    applyLook(button, tab("text_color_tabbtn1", 32)->state(kNormal));
    // The same look as for selected alone, so pressing the current tab does not change it. Its
    // fill key 30 is also the key of the panel backgrounds, while an unselected tab uses 32.
    applyLook(button, tab("text_color_tabbtn1_select", 30)->state(kSelected | kHighlighted));
    applyLook(button, tab("text_color_tabbtn1_select", 30)->state(kSelected));
}
// Forwards to the colour tab, so both tabs have one look and a change there affects both.
void setCollageEditColorPopupTabBorder(const std::shared_ptr<platform::ui::Button>& button) {
    setCollageEditColorPopupTabColor(button);
}
// A label has no control state here, so the caller has to switch between this function and the
// selected one when the tab changes. Only the key differs, 65 against 57; the font stays the same,
// so the text keeps its size.
void setCollageEditColorPopupTabLabel(const std::shared_ptr<platform::ui::Label>& label) {
    applyLook(label, SPXSkinModel::skinModelWithFontKey(14)->color(65));
}
void setCollageEditColorPopupTabLabelSelect(const std::shared_ptr<platform::ui::Label>& label) {
    applyLook(label, SPXSkinModel::skinModelWithFontKey(14)->color(57));
}
void setCollageEditColorPopupFixBorderLeft(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_border_icon03", 61));
}
// The disabled look is the same icon in key 66 instead of 61. It has to be applied by the caller,
// since an image view has no disabled state to follow.
void setCollageEditColorPopupFixBorderLeftDisabled(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_border_icon03", 66));
}
void setCollageEditColorPopupFixBorderRight(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_border_icon04", 61));
}
// Mirrors the left icon's pair of keys; apply it together with the left one so that both ends of
// the row dim alike.
void setCollageEditColorPopupFixBorderRightDisabled(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_border_icon04", 66));
}
void setCollageEditColorPopupFreeBorder(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_border_icon01", 61));
}
void setCollageEditColorPopupFreeRoundness(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_border_icon02", 61));
}
// The two ends of the shadow slider use the enabled key 61 and have no disabled version in this
// group.
void setCollageEditColorPopupFreeShadowSliderLeft(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_shadow_icon_01", 61));
}
void setCollageEditColorPopupFreeShadowSliderRight(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_shadow_icon_02", 61));
}
// Used for the wheel image in SPXShadowWheelView::init(), under the preview and the pointer.
void setCollageEditColorPopupShadowImageWheel(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("shadow_board", 40));
}
// Tints the square whose layer casts the preview shadow; the shadow's own colour comes from the
// wheel, not from this key.
void setCollageEditColorPopupShadowImageAlbum(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("shadow_center_square", 57));
}
// Sets a button image for the normal state, while setCollageEditColorPopupNoColorView() puts the
// same image in an image view.
void setCollageEditColorPopupShadowButtonNoColor(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, image("text_color_effect_none")->state(kNormal));
}
// Laid over each shadow swatch as a frame in key 30. The selection ring has its own image and key
// 57 and is a separate view that moves from swatch to swatch.
void setCollageEditColorPopupShadowViewColor(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("text_color_effect_normal", 30));
}
void setCollageEditColorPopupShadowViewColorSelected(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("text_color_effect_selected", 57));
}
// The detail menu rows below put an icon in key 61 at each end of a slider, the _01 image on the
// left and _02 on the right, except for the roundness row.
void setCollageEditlayoutDetailMenuBorderLeft(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_slide_icon1_01", 61));
}
void setCollageEditlayoutDetailMenuBorderRight(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_slide_icon1_02", 61));
}
void setCollageEditlayoutDetailMenuOutsideBorderLeft(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_slide_icon2_01", 61));
}
void setCollageEditlayoutDetailMenuOutsideBorderRight(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_slide_icon2_02", 61));
}
// The roundness row runs from the square corner (_02) to the round one (_01).
void setCollageEditlayoutDetailMenuRoundnessLeft(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_slide_icon3_02", 61));
}
void setCollageEditlayoutDetailMenuRoundnessRight(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_slide_icon3_01", 61));
}
void setCollageEditlayoutDetailMenuBoundaryLine(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, SPXSkinModel::skinModelWithColorKey(40));
}
void setCollageEditlayoutDetailMenuColorLabel(const std::shared_ptr<platform::ui::Label>& label) {
    applyLook(label, SPXSkinModel::skinModelWithFontKey(12)->color(57));
}
// Passes false, so this button gets no dimmed look for the disabled state, unlike the border,
// shadow and undo buttons.
void setCollageEditlayoutDetailMenuFreeBackground(const std::shared_ptr<platform::ui::Button>& button) {
    applyFreeMenuLook(button, "collage_icon_04_background", false);
    // The longer title gets room on both sides under its icon.
    if (button) button->setTitleEdgeInsets({39, -16, 0, -17});
}
void setCollageEditlayoutDetailMenuFreeBorder(const std::shared_ptr<platform::ui::Button>& button) {
    applyFreeMenuLook(button, "collage_icon_02_border", true);
}
void setCollageEditlayoutDetailMenuFreeShadow(const std::shared_ptr<platform::ui::Button>& button) {
    applyFreeMenuLook(button, "collage_icon_03_shadow", true);
}
void setCollageEditlayoutDetailMenuFreeUndo(const std::shared_ptr<platform::ui::Button>& button) {
    applyFreeMenuLook(button, "stamp_btn_03undo", true);
}

// The open look hangs on the selected state, so the caller switches the icon and its key by
// selecting the button, without applying a skin again.
void setCollageButtonTrash(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("collage_delete_normal", 57)->state(kNormal));
    applyLook(button, tinted("collage_delete_pressed", 67)->state(kSelected));
}
void setCollageButtonTrashBackground(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_delete_dimedbg", 30)->capInsets({4, 4, 4, 4}));
}

// Uses the same two keys as the trash button, 57 closed and 67 open. The label cannot follow the
// button's state, so it has to be called again with the flag each time that state changes.
void setCollageTrashLabel(const std::shared_ptr<platform::ui::Label>& label, bool open) {
    applyLook(label, SPXSkinModel::skinModelWithFontKey(12)->color(open ? 67 : 57));
}

// Differs from setCollageEditLayoutSectionHeaderArrow() in the image (arrow01 instead of arrow02);
// the key is 66 in both, so the colour does not change.
void setCollageEditLayoutSectionHeaderArrowSelect(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_sortingbar_arrow01", 66));
}

void setCollageEditLayoutSelectMark(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("effect_icon_select", 10));
}
// These functions serve code that needs a colour rather than a skinned view. The optional from the
// key lookup is passed on as it is, so a caller has to handle an empty result.
std::optional<platform::graphics::Color> colorOfCollageThumbnailFreeBackground() { return colorFromColorKey(57); }
std::optional<platform::graphics::Color> colorOfCollageThumbnailFreePhotoFill() { return colorFromColorKey(30); }
std::optional<platform::graphics::Color> colorOfCollageThumbnailGridBackground() { return colorFromColorKey(57); }
// Reads the same key as the unselected grid background, so the two give the same colour and
// selection has to be shown in some other way.
std::optional<platform::graphics::Color> colorOfCollageThumbnailGridBackgroundSelected() { return colorFromColorKey(57); }
std::optional<platform::graphics::Color> colorOfCollageThumbnailGridPhotoFill() { return colorFromColorKey(30); }

void setCollageEditLayoutSectionHeaderBackground(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_sortingbar", 31));
}
void setCollageEditLayoutSectionHeaderTitle(const std::shared_ptr<platform::ui::Label>& label) {
    applyLook(label, SPXSkinModel::skinModelWithFontKey(27)->color(63));
}

void setCollageEditLayoutSectionHeaderArrow(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, tinted("collage_layout_sortingbar_arrow02", 66));
}

// Plate in key 34 behind, icon in key 36 in front. Only the normal state is set, so no pressed
// look comes from here.
void setCollageEditLayoutSectionHeaderGotoFront(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("collage_layout_scroll_arrow_btn", 34)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted("collage_layout_scroll_arrow_icon", 36)->state(kNormal));
}

}  // namespace SPXSkinManager
