/*
 * Styles the editor's menus, transform tool, z-order control and drawing-board screen by building
 * skin requests and applying them to the given elements. Small helpers start a request from an
 * image, colour or font key; the binding then chains alpha, destination, cap insets and state onto
 * it. One request covers one state, so a button's look is a series of requests, and a state
 * without a request is left as it was. All of them pass through applyLook, which handles a null
 * element. Buttons that share a look share a helper, so a change to the helper reaches each of
 * them.
 */
#include "editkit/SPXSkinManager+EditorTools.h"

#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::EdgeInsets;

namespace SPXSkinManager {

namespace {

// The states are bit values and can be joined with |: selected and highlighted is 4 | 1 = 5, which
// is a state of its own and needs its own request.
constexpr unsigned kNormal = platform::ui::kControlStateNormal;
constexpr unsigned kHighlighted = platform::ui::kControlStateHighlighted;
constexpr unsigned kDisabled = platform::ui::kControlStateDisabled;
constexpr unsigned kSelected = platform::ui::kControlStateSelected;
constexpr unsigned kBackground = SPXSkinImageDestinationBackground;

// Starts a request for an image recoloured with a colour key. It carries no state yet; callers add
// one for a button and leave it out for an image view.
SPXSkinModelPtr tinted(const std::string& name, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithImageName(name)->color(colorKey);
}

// A request with a colour and no image. It styles plain views and also serves as one layer of a
// layered image.
SPXSkinModelPtr colour(std::uint32_t key) { return SPXSkinModel::skinModelWithColorKey(key); }

SPXSkinModelPtr font(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}

// The null check for elements sits here alone, so a binding can pass on what it was given without
// testing it.
void applyLook(const ViewPtr& view, const SPXSkinModelPtr& model) {
    if (view) UIViewSkin::applySkin(view, model);
}

// The width is taken from the portrait bounds, so turning the device does not change the answer.
// The test is strict: 500 is not wide, 501 is.
bool isWideScreen() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width > 500; }

// A main-menu segment: key 57, key 10 when selected, key 57 at half alpha selected and highlighted.
void applySegmentLook(const ButtonPtr& button, const std::string& image) {
    // Highlighted without selected gets no request here, so pressing an unselected segment has no
    // look of its own from this helper.
    applyLook(button, tinted(image, 57)->state(kNormal));
    applyLook(button, tinted(image, 10)->state(kSelected));
    applyLook(button, tinted(image, 57)->alpha(0.5f)->state(kSelected | kHighlighted));
}

void applyNextLook(const ButtonPtr& button, const std::string& image) {
    applyLook(button, tinted(image, 20)->state(kNormal));
    applyLook(button, tinted(image, 20)->alpha(0.5f)->state(kHighlighted));
    // Disabled uses the same key and full alpha as normal, so the button does not fade when it is
    // disabled.
    applyLook(button, tinted(image, 20)->state(kDisabled));
}

// A transform-tool button: the icon as background in key 57, the title in font 5 and key 57,
// both at half alpha when highlighted.
void applyTransformLook(const ButtonPtr& button, const std::string& image) {
    // The icon goes to the background destination, which leaves the foreground to the title styled
    // by the font requests below. Icon and title are separate requests, so each needs its own
    // highlighted version.
    applyLook(button, tinted(image, 57)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted(image, 57)->alpha(0.5f)->destination(kBackground)->state(kHighlighted));
    applyLook(button, font(5, 57)->state(kNormal));
    applyLook(button, font(5, 57)->alpha(0.5f)->state(kHighlighted));
}

// Normal in key 57, highlighted at half alpha, disabled in the given key.
void applyIconStates(const ButtonPtr& button, const std::string& image, unsigned thirdState, std::uint32_t thirdKey) {
    // The third state is the caller's choice: the z-order base button passes selected with key 10,
    // the up and down buttons pass disabled with key 66.
    applyLook(button, tinted(image, 57)->state(kNormal));
    applyLook(button, tinted(image, 57)->alpha(0.5f)->state(kHighlighted));
    applyLook(button, tinted(image, thirdKey)->state(thirdState));
}

// Builds an image from two colour layers, key 30 at alpha 0.9 and key 40. State and cap insets are
// left to the caller, because one user is an image view and the other a button.
SPXSkinModelPtr panelLayers(const std::string& image) {
    return SPXSkinModel::skinModelWithImageName(image)->layerModels(
        std::vector<SPXSkinModelPtr>{colour(30)->alpha(0.9f), colour(40)});
}

}  // namespace

// ---- The hub's edit menu ----

std::optional<Color> editGNBBackgroundColor() { return colorFromColorKey(30); }
// Uses the same key 30 that editGNBBackgroundColor hands out as a plain colour; the two have to
// change together to keep matching.
void setEditGNBBackgroundColor(const ViewPtr& view) { applyLook(view, colour(30)); }
void setEditGNBSubMenuBackground(const ViewPtr& view) { applyLook(view, colour(30)); }
void setEditGNBSubMenuTopShadow(const ViewPtr& view) { applyLook(view, colour(40)); }
void setEditGNBTopLine(const ViewPtr& view) { applyLook(view, colour(40)); }

void setEditButtonZoomIn(const ButtonPtr& button) { applyLook(button, tinted("stamp_btn_zoomin", 57)->state(kNormal)); }
void setEditButtonZoomOut(const ButtonPtr& button) { applyLook(button, tinted("stamp_btn_zoomout", 57)->state(kNormal)); }
// The pressed look is written to the normal state, so it replaces the look set by
// setEditButtonZoomIn. That binding has to be called again when the press ends, or the icon stays
// in key 10. The zoom-out pair works the same way.
void setEditButtonZoomInPress(const ButtonPtr& button) { applyLook(button, tinted("stamp_btn_zoomin", 10)->state(kNormal)); }
void setEditButtonZoomOutPress(const ButtonPtr& button) {
    applyLook(button, tinted("stamp_btn_zoomout", 10)->state(kNormal));
}

void setEditGNBScrollShadowLeft(const ButtonPtr& button) {
    // The second layer uses key 30, the same key as the menu's background, so that part of the
    // image takes the menu's colour.
    applyLook(button, SPXSkinModel::skinModelWithImageName("beauty_gnb_left")
                      ->layerModels(std::vector<SPXSkinModelPtr>{colour(33), colour(30)})
                      ->state(kNormal));
}

std::string editGNBMenuButtonImageName(std::int32_t segment, bool isLong) {
    // isLong changes the name for segment 8 alone: true gives "gnb_btn_04brush_01", false
    // "gnb_btn_06brush_01". The numbers inside the names do not follow the segment numbers, so a
    // name cannot be computed from its segment. A segment outside 0 to 9 gives an empty string.
    switch (segment) {
        case 0:
            return "gnb_btn_07collage_01";
        case 1:
            return "gnb_btn_08layout_01";
        case 2:
            return "gnb_btn_08beauty";
        case 3:
            return "gnb_btn_01crop_01";
        case 4:
            return "gnb_btn_02effect_01";
        case 5:
            return "gnb_btn_03fx2_01";
        case 6:
            return "gnb_btn_04frame_01";
        case 7:
            return "gnb_btn_05stamp_01";
        case 8:
            return isLong ? "gnb_btn_04brush_01" : "gnb_btn_06brush_01";
        case 9:
            return "gnb_btn_07text_01";
        default:
            return {};
    }
}

// Each segment binding passes a fixed segment number and takes its image from
// editGNBMenuButtonImageName, so the names are kept in that one switch.
void setEditGNBMenuButtonBeauty(const ButtonPtr& button) { applySegmentLook(button, editGNBMenuButtonImageName(2, false)); }
void setEditGNBMenuButtonTransform(const ButtonPtr& button) {
    applySegmentLook(button, editGNBMenuButtonImageName(3, false));
}
void setEditGNBMenuButtonFx(const ButtonPtr& button) { applySegmentLook(button, editGNBMenuButtonImageName(4, false)); }
void setEditGNBMenuButtonOutfocus(const ButtonPtr& button) {
    applySegmentLook(button, editGNBMenuButtonImageName(5, false));
}
void setEditGNBMenuButtonFrame(const ButtonPtr& button) { applySegmentLook(button, editGNBMenuButtonImageName(6, false)); }
void setEditGNBMenuButtonStamp(const ButtonPtr& button) { applySegmentLook(button, editGNBMenuButtonImageName(7, false)); }
// Segment 7 has one image, so the long and the short stamp button look the same; this also holds
// for the text buttons of segment 9.
void setEditGNBMenuButtonStampLong(const ButtonPtr& button) {
    applySegmentLook(button, editGNBMenuButtonImageName(7, true));
}
void setEditGNBMenuButtonBrush(const ButtonPtr& button) { applySegmentLook(button, editGNBMenuButtonImageName(8, false)); }
void setEditGNBMenuButtonBrushLong(const ButtonPtr& button) {
    applySegmentLook(button, editGNBMenuButtonImageName(8, true));
}
void setEditGNBMenuButtonText(const ButtonPtr& button) { applySegmentLook(button, editGNBMenuButtonImageName(9, false)); }
void setEditGNBMenuButtonTextLong(const ButtonPtr& button) {
    applySegmentLook(button, editGNBMenuButtonImageName(9, true));
}
// The collage menu uses segments 0 and 1, with the same three-state look as the other segments.
void setCollageEditGNBMenuButtonLayout(const ButtonPtr& button) {
    applySegmentLook(button, editGNBMenuButtonImageName(0, false));
}
void setCollageEditGNBMenuButtonLayoutDetail(const ButtonPtr& button) {
    applySegmentLook(button, editGNBMenuButtonImageName(1, false));
}

// The screen width picks the image, while the states come from applyNextLook and are the same for
// both images.
void setEditGNBMenuButtonNextOK(const ButtonPtr& button) {
    applyNextLook(button, isWideScreen() ? "gnb_btn_06ok_ipad" : "gnb_btn_06ok");
}

void setEditGNBMenuButtonNextDone(const ButtonPtr& button) {
    applyNextLook(button, isWideScreen() ? "gnb_btn_06done_ipad" : "gnb_btn_06done");
}

// ---- The transform tool ----

std::string editTransformRatioImageName(std::int32_t cropMode) {
    // Modes 3, 5 and 6 and negative values fall through to the free icon, so unlike
    // editGNBMenuButtonImageName this never returns an empty name.
    switch (cropMode) {
        case 0:
            return "crop_btn_01ratio_11";
        case 1:
            return "crop_btn_01ratio_34";
        case 2:
            return "crop_btn_01ratio_43";
        case 4:
            return "crop_btn_01ratio_full";
        case 7:
            return "crop_btn_01ratio_cover";
        default:
            return "crop_btn_01ratio_free";
    }
}

// Calling this again with another mode swaps the icon in both the normal and the highlighted
// state; the title's font and colour do not depend on the mode.
void setEditTransformButtonRatio_cropMode(const ButtonPtr& button, std::int32_t cropMode) {
    applyTransformLook(button, editTransformRatioImageName(cropMode));
}

// Any non-zero mode, not just 1, takes the first image; 0 takes the second.
void setEditTransformButtonScaling_scalingMode(const ButtonPtr& button, std::int32_t scalingMode) {
    applyTransformLook(button, scalingMode != 0 ? "crop_btn_04fit_01_skin_flat" : "crop_btn_04fit_02_skin_flat");
}

void setEditTransformButtonRotate(const ButtonPtr& button) { applyTransformLook(button, "crop_btn_02rotate"); }
void setEditTransformButtonFlip(const ButtonPtr& button) { applyTransformLook(button, "crop_btn_03flip"); }

// Adds a disabled look at alpha 0.2 to the shared transform look. It takes two requests, one for
// the icon and one for the title, since either would otherwise keep its full strength.
void setEditTransformButtonReset(const ButtonPtr& button) {
    applyTransformLook(button, "crop_btn_reset");
    applyLook(button, tinted("crop_btn_reset", 57)->alpha(0.2f)->destination(kBackground)->state(kDisabled));
    applyLook(button, font(5, 57)->alpha(0.2f)->state(kDisabled));
}

// ---- The z-order control ----

void setEditStampZPositionBackground(const ImageViewPtr& imageView) {
    // The 12-point caps keep the image's corners unstretched when the panel is larger than the
    // image. An image view has no button states, so no state is set.
    applyLook(imageView, panelLayers("edit_icon_btn")->capInsets(EdgeInsets{12, 12, 12, 12}));
}

// The third look is for selected here, not disabled: the icon turns to key 10 while the button is
// selected.
void setEditStampZPositionButtonBase(const ButtonPtr& button) {
    applyIconStates(button, "edit_icon_layer", kSelected, 10);
}

// Has the same two colour layers as the panel background, but on its own image, without caps, and
// for the normal state alone.
void setEditStampZPositionBackgroundLayer(const ButtonPtr& button) {
    applyLook(button, panelLayers("edit_icon_btn02")->state(kNormal));
}

// Up and down share key 66 for disabled, so both ends of the order look alike when no further move
// is possible.
void setEditStampZPositionButtonUp(const ButtonPtr& button) { applyIconStates(button, "stamp_layer_up", kDisabled, 66); }
void setEditStampZPositionButtonDown(const ButtonPtr& button) {
    applyIconStates(button, "stamp_layer_down", kDisabled, 66);
}

// ---- The drawing-board screen ----

void setBoardBackgroundImageArea(const ViewPtr& view) { applyLook(view, colour(32)); }
// The thumb area and the bottom menu both use key 30, while the image area above uses key 32.
void setBoardBackgroundThumbArea(const ViewPtr& view) { applyLook(view, colour(30)); }
void setBoardBackgroundBottomMenu(const ViewPtr& view) { applyLook(view, colour(30)); }

// The caller picks the image; the two layers are fixed to key 30 and key 57 at alpha 0.3.
void setBoardBackgroundCell_withImageName(const ImageViewPtr& imageView, const std::string& imageName) {
    applyLook(imageView, SPXSkinModel::skinModelWithImageName(imageName)->layerModels(
                         std::vector<SPXSkinModelPtr>{colour(30), colour(57)->alpha(0.3f)}));
}

void setBoardMenuShadowTop(const ViewPtr& view) { applyLook(view, colour(40)); }
void setBoardMenuShadowBottom(const ViewPtr& view) { applyLook(view, colour(40)); }
void setBoardSelectMark(const ImageViewPtr& imageView) { applyLook(imageView, tinted("effect_icon_select", 10)); }

// The same normal and highlighted looks as applyIconStates gives, but with no third state, so
// nothing is requested for selected or disabled.
void setBoardButtonRatio_withImageName(const ButtonPtr& button, const std::string& imageName) {
    applyLook(button, tinted(imageName, 57)->state(kNormal));
    applyLook(button, tinted(imageName, 57)->alpha(0.5f)->state(kHighlighted));
}

void setBoardButtonCancel(const ButtonPtr& button) {
    // Both background requests use the same caps. With different ones the button's shape would
    // change while it is pressed.
    const EdgeInsets caps{15, 5, 15, 5};
    applyLook(button, tinted("camera_album_btn", 57)->capInsets(caps)->destination(kBackground)->state(kNormal));
    applyLook(button,
          tinted("camera_album_btn", 57)->alpha(0.5f)->capInsets(caps)->destination(kBackground)->state(kHighlighted));
    applyLook(button, font(17, 30)->state(kNormal));
    // The title keeps full alpha when highlighted; the fading background alone shows the press.
    applyLook(button, font(17, 30)->state(kHighlighted));
}

void setBoardButtonDesign(const ButtonPtr& button) {
    const EdgeInsets caps{15, 5, 15, 5};
    applyLook(button, tinted("camera_album_btn", 10)->capInsets(caps)->destination(kBackground)->state(kNormal));
    applyLook(button,
          tinted("camera_album_btn", 10)->alpha(0.5f)->capInsets(caps)->destination(kBackground)->state(kHighlighted));
    // Disabled swaps key 10 for key 14 at full alpha instead of fading the background.
    applyLook(button, tinted("camera_album_btn", 14)->capInsets(caps)->destination(kBackground)->state(kDisabled));
    // The title looks the same in all three states, but each state still gets its own request.
    for (unsigned state : {kNormal, kHighlighted, kDisabled}) applyLook(button, font(17, 30)->state(state));
}

// ---- The tools' menu buttons ----

void setEditToolMenuButton(const ButtonPtr& button, const std::string& image, bool disabledLook) {
    using namespace platform::ui;
    // Makes the same normal and highlighted requests as applyTransformLook, but can add a disabled
    // look at alpha 0.2. Without disabledLook nothing is requested for the disabled state, neither
    // for the icon nor for the title.
    const auto background = SPXSkinImageDestinationBackground;
    applyLook(button, tinted(image, 57)->destination(background)->state(kControlStateNormal));
    applyLook(button, tinted(image, 57)->alpha(0.5f)->destination(background)->state(kControlStateHighlighted));
    if (disabledLook)
        applyLook(button, tinted(image, 57)->alpha(0.2f)->destination(background)->state(kControlStateDisabled));
    applyLook(button, font(5, 57)->state(kControlStateNormal));
    applyLook(button, font(5, 57)->alpha(0.5f)->state(kControlStateHighlighted));
    if (disabledLook) applyLook(button, font(5, 57)->alpha(0.2f)->state(kControlStateDisabled));
}
// Both buttons ask for the disabled look, so they fade to alpha 0.2 when disabled.
void setEditBrushMenuButtonUndo(const ButtonPtr& button) { setEditToolMenuButton(button, "stamp_btn_03undo", true); }
void setEditBrushMenuButtonAllClear(const ButtonPtr& button) { setEditToolMenuButton(button, "stamp_btn_02clear", true); }

}  // namespace SPXSkinManager
