/*
 * Dresses shared controls in the current skin. A typical binding picks image names, colour keys
 * and font keys, has the small builders of the unnamed namespace turn them into requests, and
 * hands these to UIViewSkin::applySkin, one for a control state and a button face. Sliders, the
 * navigation bar and the getters need finished images or colours, so their requests are resolved
 * on the spot and have to be fetched again after a skin change. Nothing is remembered here between
 * calls: added lines are found again among the element's subviews. Two bindings read a button's
 * frame, so it must have its size before they run.
 */
#include "skin/SPXSkinManager+Common.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UINavigationSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "skin/UIView+Skin.h"

namespace SPXSkinManager {

namespace {

using platform::graphics::CGFloat;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::kControlStateDisabled;
using platform::ui::kControlStateHighlighted;
using platform::ui::kControlStateNormal;
using platform::ui::kControlStateSelected;

constexpr unsigned kNormal = kControlStateNormal;
constexpr unsigned kHighlighted = kControlStateHighlighted;
constexpr unsigned kDisabled = kControlStateDisabled;
constexpr unsigned kSelected = kControlStateSelected;
// Pressed while selected is a control state of its own, the union of the two bits, so a look set
// for highlighted or for selected alone is not a look set for this one.
constexpr unsigned kHighlightedSelected = kControlStateHighlighted | kControlStateSelected;

// A decoration line a binding adds to an element. The binding finds its own lines by role when
// it is called again, so restyling an element after a skin change adds no views.
class SPXSkinHairlineView : public platform::ui::View {
public:
    // A line position needs its own role, because hairline() returns the first line whose role
    // matches. If two positions on one element shared a role, the second call would move the first
    // line instead of adding another.
    enum Role { SectionHeaderTop, SectionHeaderBottom, EditTableHeaderTop, EditTableHeaderBottom, EditTableCell };
    explicit SPXSkinHairlineView(Role role) : role_(role) {}
    std::string className() const override { return "SPXSkinHairlineView"; }
    Role role() const { return role_; }

private:
    Role role_;
};

// The name must not be null, since building a std::string from a null pointer is undefined.
// Callers with an optional name go to skinModelWithImageName directly.
SPXSkinModelPtr image(const char* name) { return SPXSkinModel::skinModelWithImageName(std::string(name)); }

SPXSkinModelPtr tinted(const char* name, std::uint32_t colorKey) { return image(name)->color(colorKey); }

SPXSkinModelPtr colorLayer(std::uint32_t colorKey, float alpha = 1.0f) {
    return SPXSkinModel::skinModelWithColorKey(colorKey)->alpha(alpha);
}

// An image request composed of the image's layer files, each tinted by its own request.
SPXSkinModelPtr layered(const char* name, std::initializer_list<SPXSkinModelPtr> layers) {
    // The order of the list matters: the first request belongs to the first layer file, the second
    // to the next. Swapping two entries swaps the tints of the picture's parts.
    return image(name)->layerModels(std::vector<SPXSkinModelPtr>(layers));
}

SPXSkinModelPtr layered2(const char* name, std::uint32_t bottomKey, std::uint32_t topKey) {
    return layered(name, {colorLayer(bottomKey), colorLayer(topKey)});
}

// The first key picks size and weight, the second the colour. Font key 17, for example, gives 9 +
// 16 / 3 = 14 points, and 16 % 3 = 1 makes it bold; key 16 is the same size in regular, as 15 % 3
// is 0.
SPXSkinModelPtr font(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}

EdgeInsets insets(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) { return EdgeInsets{top, left, bottom, right}; }

void applyModel(const ViewPtr& view, const SPXSkinModelPtr& model) { UIViewSkin::applySkin(view, model); }

// Applies fresh copies of one look for each state: makeModel builds the request anew per state,
// since a request carries its own state.
template <typename Make>
void applyForStates(const ViewPtr& view, std::initializer_list<unsigned> states, Make makeModel) {
    for (unsigned state : states) applyModel(view, makeModel()->state(state));
}

// An alpha a binding was handed: NaN reads as the bottom popups' default, the rest is kept within 0..1.
float boundedAlpha(float alpha) {
    // NaN has to be caught first: both comparisons below are false for it, so it would pass
    // through the clamp unchanged.
    if (std::isnan(alpha)) return kSPXCommonBottomPopupDefaultAlpha;
    return alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
}

// The 1 x 1 point square of the key's colour, stretchable from its centre; nil without the colour.
ImagePtr resizableSquareImage(std::uint32_t colorKey) {
    auto color = colorFromColorKey(colorKey);
    if (!color) return nullptr;
    auto square = UIImageSPXAdditions::colorSquareImage(*color);
    return square ? square->resizableImageWithCapInsets(insets(0.5f, 0.5f, 0.5f, 0.5f)) : nullptr;
}

// A size filled with one key's colour, the rectangle drawn in another's; nil when either is missing.
ImagePtr twoColorImage(Size size, std::uint32_t backgroundKey, const Rect& rect, std::uint32_t drawKey) {
    auto background = colorFromColorKey(backgroundKey);
    auto draw = colorFromColorKey(drawKey);
    // Both colours are needed before anything is drawn, so callers get a complete picture or nil,
    // never a half coloured one.
    if (!background || !draw) return nullptr;
    return UIImageSPXAdditions::createImageWith_backgroundColor_drawRect_drawColor(size, *background, rect, *draw);
}

// The element's line of the role: the one added by an earlier call, or a new one added now.
std::shared_ptr<SPXSkinHairlineView> hairline(const ViewPtr& owner, SPXSkinHairlineView::Role role) {
    // Only direct subviews are searched. The cast gives null for views of other kinds, which are
    // passed over, and the role tells apart the two lines one element may carry.
    for (const auto& subview : owner->subviews()) {
        auto line = std::dynamic_pointer_cast<SPXSkinHairlineView>(subview);
        if (line && line->role() == role) return line;
    }
    auto line = std::make_shared<SPXSkinHairlineView>(role);
    // The line is pure decoration and must not take touches meant for the button or cell it lies
    // on.
    line->setUserInteractionEnabled(false);
    owner->addSubview(line);
    return line;
}

void placeHairline(const ViewPtr& owner, SPXSkinHairlineView::Role role, CGFloat y, CGFloat height,
                   std::uint32_t colorKey) {
    auto line = hairline(owner, role);
    // The frame is set again on each call, also for a line found from before, so a changed
    // position is picked up when the binding is repeated but not in between. The width is the
    // portrait screen width, not the owner's, and y counts from the owner's top edge and may be
    // negative.
    line->setFrame(Rect(0, y, SPXUtility::screenBoundsFixedToPortraitOrientation().size.width, height));
    applyModel(line, SPXSkinModel::skinModelWithColorKey(colorKey));
}

void setSliderTracks(const SliderPtr& slider, const SPXSkinModelPtr& minimumModel, const SPXSkinModelPtr& maximumModel) {
    // The slider is given finished images rather than requests, so the skin is read at this
    // moment. A later skin change shows only once the binding is called again.
    slider->setMinimumTrackImage_forState(getImageWithSkinModel(minimumModel), kNormal);
    slider->setMaximumTrackImage_forState(getImageWithSkinModel(maximumModel), kNormal);
}

void setColorPickerTracks(const SliderPtr& slider) {
    // A lambda builds the request twice, so the two tracks do not share one object. Both sides get
    // the same picture, which makes the bar look continuous on either side of the thumb; the
    // 9-point caps keep its ends from being stretched.
    auto track = [] { return tinted("text_color_bar_03", 30)->capInsets(insets(0, 9, 0, 9)); };
    setSliderTracks(slider, track(), track());
}

constexpr std::uint32_t kBackground = SPXSkinImageDestinationBackground;
constexpr std::uint32_t kImage = SPXSkinImageDestinationImage;

// The look makeModel builds for normal, and the same at half alpha while highlighted.
template <typename Make>
void applyDimmedWhenPressed(const ViewPtr& view, Make makeModel) {
    // makeModel runs once per state. Setting the alpha and the highlighted state on the request
    // already used for normal could change that one too.
    applyModel(view, makeModel()->state(kNormal));
    applyModel(view, makeModel()->alpha(0.5f)->state(kHighlighted));
}

// An image file and the colour key it is tinted with.
struct Tint {
    // A null name means that no look was given. applySwatchFace relies on this default to tell
    // whether a selected look was passed.
    const char* name = nullptr;
    std::uint32_t colorKey = 0;
};

// One face (background or image) of a colour swatch button: its look at rest, its look while
// pressed (selected or not) and, when named, its look once selected.
void applySwatchFace(const ButtonPtr& button, std::uint32_t destination, Tint normal, Tint pressed, Tint selected = {}) {
    auto apply = [&](const Tint& tint, unsigned state) {
        applyModel(button, tinted(tint.name, tint.colorKey)->state(state)->destination(destination));
    };
    apply(normal, kNormal);
    apply(pressed, kHighlighted);
    // Without this entry a selected swatch would have no pressed look of its own while the finger
    // is down.
    apply(pressed, kHighlightedSelected);
    // The name test also keeps a null name away from image(). When no selected look is passed,
    // this face gets no entry for the selected state at all.
    if (selected.name) apply(selected, kSelected);
}

// An icon button: tint for normal, the same at half alpha for highlighted, and, when given, a
// second tint for disabled.
void applyIconButton(const ButtonPtr& button, const char* name, std::uint32_t colorKey, std::uint32_t disabledKey = 0) {
    applyDimmedWhenPressed(button, [&] { return tinted(name, colorKey); });
    // Key 0 stands for no disabled look, so a button styled without one gets entries for normal
    // and highlighted only.
    if (disabledKey != 0) applyModel(button, tinted(name, disabledKey)->state(kDisabled));
}

void setThumbImage(const SliderPtr& slider, const ImagePtr& thumb) {
    slider->setThumbImage_forState(thumb, kNormal);
    slider->setThumbImage_forState(thumb, kHighlighted);
}

// The two tab buttons of the stamp and frame lists.
void applyStampTabButton(const ButtonPtr& button, const char* normalName, const char* selectedName) {
    if (!button) return;
    // The tab changes two things on selection: the background picture with its tint, and the title
    // colour, which goes from key 57 to key 31. The title font stays at key 16, 14 points regular,
    // so the text does not shift when the tab is switched.
    applyModel(button, tinted(normalName, 34)->capInsets(insets(5, 10, 5, 10))->destination(kBackground)->state(kNormal));
    applyModel(button, tinted(selectedName, 57)->capInsets(insets(5, 10, 5, 10))->destination(kBackground)->state(kSelected));
    applyModel(button, font(16, 57)->state(kNormal));
    applyModel(button, font(16, 31)->state(kSelected));
}

}  // namespace

// On a 1x screen half a point would be half a pixel, so a full point is used there. On a 2x screen
// 0.5 point is exactly one pixel.
CGFloat commonHairlineThickness() { return platform::ui::Screen::mainScreen()->scale() == 1.0f ? 1.0f : 0.5f; }

// ---- Predicate ----

bool shouldApplyOutlineForColor(const std::optional<Color>& color) {
    if (!color) return false;
    // Key 30 is the colour the swatch is compared with: a swatch close to it would hardly stand
    // out without an outline. No colour given, or no key 30 in the skin, both answer false.
    auto background = colorFromColorKey(30);
    return background && UIColorSPXAdditions::isSimilarColor(*color, *background);
}

// ---- Picker menus and tab buttons of the stamp and frame lists ----

void setShopStampPickerMenuBackground(const ImageViewPtr& imageView) {
    // When the skin lacks colour 32 the helper returns nil, and the view's image is cleared
    // instead of keeping the one of an earlier skin.
    if (imageView) imageView->setImage(resizableSquareImage(32));
}

void setShopStampButtonFrame(const ButtonPtr& button) {
    applyStampTabButton(button, "titlebar_tabbtn_left_normal", "titlebar_tabbtn_left_select");
}

void setShopStampButtonStamp(const ButtonPtr& button) {
    applyStampTabButton(button, "titlebar_tabbtn_right_normal", "titlebar_tabbtn_right_selected");
}

void setShopStampPickerViewButtonCancel(const ButtonPtr& button) {
    if (!button) return;
    applyDimmedWhenPressed(button, [] {
        return tinted("camera_album_btn", 57)->capInsets(insets(15, 5, 15, 5))->destination(kBackground);
    });
    // Only the background dims on a press. The title is set to the same font and colour for both
    // states, so it stays at full strength.
    applyForStates(button, {kNormal, kHighlighted}, [] { return font(17, 30); });
}

void setShopStampPickerViewButtonDone(const ButtonPtr& button) {
    if (!button) return;
    auto background = [](std::uint32_t key) {
        return tinted("camera_album_btn", key)->capInsets(insets(15, 5, 15, 5))->destination(kBackground);
    };
    applyDimmedWhenPressed(button, [&] { return background(10); });
    // Disabled is shown by another tint, key 14 in place of key 10, not by a lower alpha, while
    // the title keeps one look in all three states.
    applyModel(button, background(14)->state(kDisabled));
    applyForStates(button, {kNormal, kHighlighted, kDisabled}, [] { return font(17, 30); });
}

void setEditPhotoStampHistoryButton(const ButtonPtr& button) {
    if (!button) return;
    const auto background = [] {
        return layered2("edit_icon_btn", 30, 40)->destination(kBackground)->capInsets(insets(5, 5, 5, 5));
    };
    // The background has looks for normal and disabled only; a press is shown by the icon alone,
    // which drops to half alpha. Disabled takes both faces to 0.3 so that they fade together.
    applyModel(button, background()->state(kNormal));
    applyModel(button, background()->state(kDisabled)->alpha(0.3f));
    applyModel(button, tinted("text_typing_history", 57)->state(kNormal));
    applyModel(button, tinted("text_typing_history", 57)->state(kHighlighted)->alpha(0.5f));
    applyModel(button, tinted("text_typing_history", 57)->state(kDisabled)->alpha(0.3f));
}

void setEditPhotoStampHistoryButtonLabel(const ViewPtr& label) {
    if (label) applyModel(label, font(13, 57));
}

// ---- Smart tooltip ----

void setCommonTooltipSmartClose(const ButtonPtr& button) {
    if (!button) return;
    // The two layer files go on separate faces of the button, the first as its background and the
    // second above it, and both are dimmed so the whole mark fades on a press.
    applyDimmedWhenPressed(button, [] { return tinted("draw_popup_close_layer00", 57)->destination(kBackground); });
    applyDimmedWhenPressed(button, [] { return tinted("draw_popup_close_layer01", 30); });
}

void setCommonTooltipSmartBody(const ViewPtr& view) {
    applyModel(view, layered2("smarttooltip_body", 40, 30)->capInsets(insets(17, 17, 17, 17)));
}

void setCommonTooltipSmartPickerTop(const ViewPtr& view) { applyModel(view, layered2("smarttooltip_picker", 40, 30)); }
void setCommonTooltipSmartPickerLeft(const ViewPtr& view) { applyModel(view, layered2("smarttooltip_picker_left", 40, 30)); }
void setCommonTooltipSmartPickerBottom(const ViewPtr& view) { applyModel(view, layered2("smarttooltip_picker_bottom", 40, 30)); }
void setCommonTooltipSmartText(const ViewPtr& label) { applyModel(label, font(10, 57)); }

// ---- Colour picker and colour popups ----

void setCommonColorPickerSlider(const SliderPtr& slider) {
    if (!slider) return;
    // The tracks are shared with the background variant below, which leaves the thumb untouched.
    // Here the thumb is added as well, and its layer colour depends on the skin's background.
    setColorPickerTracks(slider);
    setSliderThumbOnlyWithSlider(slider);
}

void setCommonColorPickerSliderBackground(const SliderPtr& slider) {
    if (slider) setColorPickerTracks(slider);
}

void setCommonColorPickerTransparencyBackground(const ViewPtr& view) { applyModel(view, image("text_color_bar_02")); }

void setCommonColorPickerButtonArrow(const ViewPtr& button) { applyModel(button, tinted("text_color_picker_arrow", 62)); }

void setCommonColorPopupButtonFillColor(const ButtonPtr& button) {
    if (!button) return;
    // The outline variant fills the background for exactly these four states. A button that had it
    // before and now gets a plain colour would keep the outline behind its new image if the
    // backgrounds were not cleared first.
    for (unsigned state : {kNormal, kHighlighted, kHighlightedSelected, kSelected}) button->setBackgroundImage_forState(nullptr, state);
    applySwatchFace(button, kImage, {"text_color_effect_normal", 30}, {"text_color_effect_pressed", 30},
                    {"text_color_effect_selected", 57});
}

void setCommonColorPopupButtonFillColorOutline(const ButtonPtr& button) {
    if (!button) return;
    applySwatchFace(button, kBackground, {"text_color_effect_normal", 30}, {"text_color_effect_outline", 33},
                    {"text_color_effect_normal", 33});
    applySwatchFace(button, kImage, {"text_color_effect_outline", 33}, {"text_color_effect_pressed", 30},
                    {"text_color_effect_selected", 57});
}

void setCommonColorPopupButtonStrokeColor(const ButtonPtr& button) {
    if (!button) return;
    // The background is written for all four states here, the same ones the outline variant
    // writes, so a button can move between the two without clearing anything first.
    applySwatchFace(button, kBackground, {"text_color_effect2_normal", 30}, {"text_color_effect2_normal", 30},
                    {"text_color_effect2_normal", 30});
    applySwatchFace(button, kImage, {"text_color_effect2_normal", 30}, {"text_color_effect2_pressed", 30},
                    {"text_color_effect2_selected", 57});
}

void setCommonColorPopupButtonStrokeColorOutline(const ButtonPtr& button) {
    if (!button) return;
    applySwatchFace(button, kBackground, {"text_color_effect2_normal", 30}, {"text_color_effect2_outline", 30},
                    {"text_color_effect2_normal", 33});
    applySwatchFace(button, kImage, {"text_color_effect2_outline", 33}, {"text_color_effect2_pressed", 33},
                    {"text_color_effect2_selected", 57});
}

void setCommonColorPickerButtonFillHistoryNone(const ButtonPtr& button) {
    if (!button) return;
    applyForStates(button, {kNormal, kHighlighted, kDisabled, kSelected},
                   [] { return tinted("text_color_history_effect_none", 33); });
}

void setCommonColorPickerButtonFillHistoryColor(const ButtonPtr& button) {
    if (!button) return;
    applySwatchFace(button, kBackground, {"text_color_history_effect_normal", 30}, {"text_color_history_effect_normal", 30});
    applySwatchFace(button, kImage, {"text_color_history_effect_normal", 30}, {"text_color_history_effect_pressed", 30},
                    {"text_color_history_effect_selected", 57});
}

void setCommonColorPickerButtonFillHistoryColorWhite(const ButtonPtr& button) {
    if (!button) return;
    // Background and image are written for the same states as in the plain history variant: three
    // for the background, with selected left out, and four for the image. Either call therefore
    // replaces the other's looks on a reused button.
    applySwatchFace(button, kBackground, {"text_color_history_effect_normal", 30}, {"text_color_history_effect_outline", 33});
    applySwatchFace(button, kImage, {"text_color_history_effect_outline", 33}, {"text_color_history_effect_pressed", 30},
                    {"text_color_history_effect_selected", 57});
}

void setCommonColorPickerButtonStrokeHistoryNone(const ButtonPtr& button) {
    if (!button) return;
    applyForStates(button, {kNormal, kHighlighted, kDisabled, kSelected},
                   [] { return tinted("text_color_history_effect_none2", 33); });
}

void setCommonColorPickerButtonStrokeHistoryColor(const ButtonPtr& button) {
    if (!button) return;
    applySwatchFace(button, kBackground, {"text_color_history_effect2_normal", 30}, {"text_color_history_effect2_normal", 30});
    applySwatchFace(button, kImage, {"text_color_history_effect2_normal", 30}, {"text_color_history_effect2_pressed", 30},
                    {"text_color_history_effect2_selected", 57});
}

void setCommonColorPickerButtonStrokeHistoryColorWhite(const ButtonPtr& button) {
    if (!button) return;
    applySwatchFace(button, kBackground, {"text_color_history_effect2_normal", 30}, {"text_color_history_effect2_outline", 30},
                    {"text_color_history_effect2_normal", 33});
    applySwatchFace(button, kImage, {"text_color_history_effect2_outline", 33}, {"text_color_history_effect2_pressed", 33},
                    {"text_color_history_effect2_selected", 57});
}

// ---- Store lists and new marks ----

void setShopButtonNewmarkShowingLeft(const ButtonPtr& button) {
    applyModel(button, layered("shop_scroll_btn2", {colorLayer(57, 0.6f), colorLayer(30)})->state(kNormal));
}

void setShopButtonNewmarkShowingRight(const ButtonPtr& button) {
    applyModel(button, layered("shop_scroll_btn", {colorLayer(57, 0.6f), colorLayer(30)})->state(kNormal));
}

void setShopButtonNewmarkShowing(const ViewPtr& view) { applyModel(view, image("shop_scroll_btn_new")); }

void setShopButtonListEdit(const ButtonPtr& button) {
    if (button) applyIconButton(button, "stamp_icon_line_change", 57, 66);
}

void setShopButtonDownload(const ButtonPtr& button) {
    if (!button) return;
    // The first layer gets a request without a colour key, so only the second layer is tinted with
    // key 71.
    applyDimmedWhenPressed(button, [] { return layered("list_icon_down", {SPXSkinModel::skinModel(), colorLayer(71)}); });
}

void setShopNaviNewMark(const ViewPtr& view) { applyModel(view, image("frame_btn_new")); }
void setShopSectionNewMark(const ViewPtr& view) { applyModel(view, image("list_new01")); }
void setShopProductCellArrowButton(const ViewPtr& view) { applyModel(view, tinted("list_shop_arrow", 77)); }
void setShopProductCellBottomLine(const ViewPtr& view) { applyModel(view, SPXSkinModel::skinModelWithColorKey(52)); }
void setShopProductListCellTitleLabel(const ViewPtr& label) { applyModel(label, font(19, 71)); }
void setShopProductListSectionMenuPopupTitle(const ViewPtr& label) { applyModel(label, font(10, 71)); }

ImagePtr getBannerBackgroundImage() {
    return getImageWithSkinModel(tinted("camera_stamp_banner_default", 31)->capInsets(insets(5, 5, 5, 5)));
}

// ---- Navigation bar ----

void setCommonNavigationButtonCloseX(const ButtonPtr& button) {
    if (button) applyIconButton(button, "end_close", 57, 66);
}

void setCommonNavigationButtonBack(const ButtonPtr& button) {
    if (button) applyIconButton(button, "titlebar_icon_back", 57);
}

void setCommonNavigationButtonMore(const ButtonPtr& button) {
    if (button) applyIconButton(button, "list_section_more", 57);
}

void setCommonNavigationStringButtonNormal(const ButtonPtr& button) {
    if (!button) return;
    applyDimmedWhenPressed(button, [] { return font(22, 57); });
}

void setCommonNavigationStringButtonHighlight(const ButtonPtr& button) {
    if (!button) return;
    applyDimmedWhenPressed(button, [] { return font(22, 10); });
    applyModel(button, font(22, 10)->alpha(0.2f)->state(kDisabled));
}

std::optional<Color> getCommonNavigationTitleBarBackgroundColor() {
    return getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(31));
}

void setCommonNavigationTitleBar(const NavigationBarPtr& bar) {
    if (!bar) return;
    UINavigationBarSPXAdditions::setImage(*bar, resizableSquareImage(31));
    // The shadow is one point high: the upper half repeats the bar's own colour 31 and the lower
    // half, from 0.5 to 1, is the line in colour 40. The visible line is thus half a point thick.
    bar->setShadowImage(twoColorImage(Size{1, 1}, 31, Rect(0, 0.5f, 1, 0.5f), 40));
    bar->setTranslucent(false);
}

void setCommonNavigationCustomImageTitleBar(const ViewPtr& imageView) {
    if (!imageView) return;
    // The same line as on the real bar, drawn into one picture 44 points high: it starts at 43.5
    // and is 0.5 thick, so it ends exactly at the bottom edge.
    applyModel(imageView, SPXSkinModel::skinModelWithImage(twoColorImage(Size{1, 44}, 31, Rect(0, 43.5f, 1, 0.5f), 40)));
}

void setCommonNavigationTitleLabel_color(const LabelPtr& label, std::uint32_t colorKey) {
    if (!label) return;
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    // The label's own background is cleared so that the title bar's colour shows behind the text.
    // Font key 29 below gives 9 + 28 / 3 = 18 points, bold because 28 % 3 is 1.
    label->setBackgroundColor(Color::clear());
    applyModel(label, font(29, colorKey));
}

void setCommonNavigationTitleLabel(const LabelPtr& label) { setCommonNavigationTitleLabel_color(label, 57); }

// ---- Bottom popups of the editing tools ----

void setCommonBottomPopupOutsideButtonBackground_alpha(const ButtonPtr& button, float alpha) {
    if (!button) return;
    alpha = boundedAlpha(alpha);
    // The default alpha is also the upper limit here, unlike in the other popup parts, which take
    // the full range 0 to 1. A request above the default has no further effect, a negative one
    // gives 0 and NaN gives the default.
    const float layerAlpha = alpha < kSPXCommonBottomPopupDefaultAlpha ? alpha : kSPXCommonBottomPopupDefaultAlpha;
    auto background = [layerAlpha] {
        return layered("filter_manual_btn", {colorLayer(30, layerAlpha), colorLayer(40)})
            ->capInsets(insets(3, 12, 3, 12))
            ->destination(kBackground);
    };
    applyModel(button, background()->state(kNormal));
    applyModel(button, background()->state(kHighlighted));
    applyModel(button, font(11, 57)->state(kNormal));
    applyModel(button, font(11, 57)->alpha(0.5f)->state(kHighlighted));
    // Selected changes only the title, to colour 10; no separate background is set for that state.
    applyModel(button, font(11, 10)->state(kSelected));
}

void setCommonBottomPopupOutsideButtonBackground(const ButtonPtr& button) {
    setCommonBottomPopupOutsideButtonBackground_alpha(button, kSPXCommonBottomPopupDefaultAlpha);
}

void setCommonBottomPopupBGClose_alpha(const ButtonPtr& button, float alpha) {
    // The alpha goes to the layer of colour 30 alone, so the layer of colour 40 stays opaque
    // however transparent the popup gets. The layer order is the reverse of the outside button's,
    // where colour 30 comes first.
    applyModel(button, layered("filter_manual_bg00", {colorLayer(40), colorLayer(30, boundedAlpha(alpha))})
                      ->destination(kBackground)
                      ->state(kNormal));
}

void setCommonBottomPopupBGClose(const ButtonPtr& button) {
    setCommonBottomPopupBGClose_alpha(button, kSPXCommonBottomPopupDefaultAlpha);
}

void setCommonBottomPopupBGCloseIcon(const ButtonPtr& button) {
    if (button) applyForStates(button, {kNormal, kHighlighted}, [] { return tinted("filter_manual_icon_close", 57); });
}

void setCommonBottomPopupBGCloseIconChanged(const ButtonPtr& button) {
    if (button) applyForStates(button, {kNormal, kHighlighted}, [] { return tinted("filter_manual_icon_ok", 10); });
}

void setCommonBottomPopupBGTop_alpha(const ViewPtr& view, float alpha) {
    applyModel(view, layered("filter_manual_bg01", {colorLayer(40), colorLayer(30, boundedAlpha(alpha))})->capInsets(insets(0, 2, 0, 65)));
}

void setCommonBottomPopupBGTop(const ViewPtr& view) { setCommonBottomPopupBGTop_alpha(view, kSPXCommonBottomPopupDefaultAlpha); }

void setCommonBottomPopupBGTopReverse_alpha(const ViewPtr& view, float alpha) {
    // The mirror of the top part: the wide 65-point cap moves from the right to the left, so that
    // the unstretched end stays with its side of the picture.
    applyModel(view, layered("filter_manual_bg01_reverse", {colorLayer(40), colorLayer(30, boundedAlpha(alpha))})
                    ->capInsets(insets(0, 65, 0, 2)));
}

void setCommonBottomPopupBGTopReverse(const ViewPtr& view) {
    setCommonBottomPopupBGTopReverse_alpha(view, kSPXCommonBottomPopupDefaultAlpha);
}

void setCommonBottomPopupBGBody_alpha(const ViewPtr& view, float alpha) {
    applyModel(view, tinted("filter_manual_bg03", 30)->alpha(boundedAlpha(alpha))->capInsets(insets(1, 1, 1, 1)));
}

void setCommonBottomPopupBGBody(const ViewPtr& view) { setCommonBottomPopupBGBody_alpha(view, kSPXCommonBottomPopupDefaultAlpha); }

void setCommonBottomPopupSliderLabel(const ViewPtr& label) { applyModel(label, font(5, 58)); }

// ---- Sliders ----

void setSliderThumbOnlyWithSlider(const SliderPtr& slider) {
    if (!slider) return;
    // A dark background needs the light foreground on the thumb to stay visible.
    auto background = colorFromColorKey(30);
    // A brightness of 0.2 picks key 57, one of 0.5 or more picks key 30. If the skin has no colour
    // 30, the null test fails first and key 30 is used without the brightness being read.
    const std::uint32_t topKey = background && UIColorSPXAdditions::brightness(*background) < 0.5f ? 57 : 30;
    auto thumb = getImageWithSkinModel(layered("filter_manual_thumb", {colorLayer(56, 0.2f), colorLayer(topKey)}));
    setThumbImage(slider, thumb);
}

void setSliderTrackImage(const SliderPtr& slider) {
    if (!slider) return;
    setSliderTracks(slider, tinted("slider_bg_fill", 10)->capInsets(insets(0, 7, 0, 8)),
                    tinted("slider_bg_fill", 33)->capInsets(insets(0, 7, 0, 8)));
}

void setEditTextColorPopupSliderThumbOnly(const SliderPtr& slider) {
    if (!slider) return;
    // Unlike the thumb above, this one has fixed layer colours and does not look at the
    // background's brightness. Normal and highlighted share one image, so the thumb does not
    // change while dragged.
    setThumbImage(slider, getImageWithSkinModel(layered("text_color_thumb", {colorLayer(56, 0.2f), colorLayer(34)})));
}

SliderPinImages sliderPinImages() {
    // The order of the three images must match the fields of SliderPinImages, as they are filled
    // by position. Only the middle one is stretchable: its caps protect 35 points of height and 41
    // of width, and what lies between them is stretched.
    return {getImageWithSkinModel(layered2("filter_manual_slider_pin", 40, 30)),
            getImageWithSkinModel(layered2("filter_manual_slider_pin_01", 40, 30)->capInsets(insets(17.5f, 20.5f, 17.5f, 20.5f))),
            getImageWithSkinModel(layered2("filter_manual_slider_pin_02", 40, 30))};
}

void setBeautyEditSliderImage(const SliderPtr& slider) { setSliderTrackImage(slider); }

// ---- Table views, section headers and folds ----

std::optional<Color> commonTableViewBackgroundColor() { return getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(50)); }

void setCommonTableViewBackground(const ViewPtr& view) { applyModel(view, SPXSkinModel::skinModelWithColorKey(53)); }

void setCommonTableViewCategoryBackground(const ViewPtr& view) { applyModel(view, SPXSkinModel::skinModelWithColorKey(31)); }

void setCommonTableViewCategoryButton_imageName(const ButtonPtr& button, const std::optional<std::string>& imageName) {
    if (!button) return;
    applyModel(button, SPXSkinModel::skinModelWithImageName(imageName)->color(66)->state(kNormal));
    applyModel(button, SPXSkinModel::skinModelWithImageName(imageName)->color(57)->state(kSelected));

    // The selected tab is marked by a 3-point bar along its bottom edge.
    ImagePtr bar;
    // The bar is drawn for the size the button has now, so the button must be laid out before this
    // call and styled again when its size changes. With 80 x 44 points the bar covers y 41 to 44
    // over the full 80. Without a size or a colour 58 no bar is drawn.
    const Size size = button->frame().size;
    auto barColor = colorFromColorKey(58);
    if (barColor && size.width > 0 && size.height > 0) {
        bar = UIImageSPXAdditions::resize_drawRect(UIImageSPXAdditions::colorSquareImage(*barColor), size,
                                                   Rect(0, size.height - 3, size.width, 3));
    }
    applyModel(button, SPXSkinModel::skinModelWithImage(bar)->destination(kBackground)->state(kSelected));
}

void setCommonTableViewNewmarkTab(const ViewPtr& view) { applyModel(view, image("list_new01")); }
void setCommonTableViewNewmarkSection(const ViewPtr& view) { applyModel(view, image("list_new02")); }
void setCommonTableViewNewmarkCell(const ViewPtr& view) { setCommonTableViewNewmarkSection(view); }
void setCommonFoldedSectionBackground(const ViewPtr& view) { applyModel(view, tinted("list_section_stamp_fadeout", 53)); }
void setCommonSectionHeaderLabel(const ViewPtr& label) { applyModel(label, font(11, 71)); }

void setCommonButtonSectionHeaderBackground(const ButtonPtr& button) {
    if (!button) return;
    const CGFloat thickness = commonHairlineThickness();
    // The top line lies just above the button, outside its bounds, and the bottom one just inside.
    // For a height of 30 and a thickness of 0.5 they cover -0.5 to 0 and 29.5 to 30. The height is
    // read now, so a later resize needs another call.
    placeHairline(button, SPXSkinHairlineView::SectionHeaderTop, -thickness, thickness, 52);
    placeHairline(button, SPXSkinHairlineView::SectionHeaderBottom, button->frame().size.height - thickness, thickness, 52);
    applyModel(button, SPXSkinModel::skinModelWithImage(resizableSquareImage(50))->state(kNormal));
    applyModel(button, SPXSkinModel::skinModelWithImage(resizableSquareImage(51))->state(kHighlighted));
}

void setCommonButtonSectionMenu(const ButtonPtr& button) { applyModel(button, tinted("list_section_more", 71)->state(kNormal)); }

void setCommonSectionFoldIcon_isFolded(const ViewPtr& view, bool isFolded) {
    // The picture names run opposite to the state: a folded section gets the unfold icon and an
    // open one the fold icon.
    applyModel(view, tinted(isFolded ? "list_section_icon_unfold" : "list_section_icon_fold", 71));
}

// ---- Handles ----

void setCommonHandlerNormalImage(const ViewPtr& view) { applyModel(view, layered2("camera_album_btn_scale02", 8, 7)); }
// Highlighting swaps the tint of the first layer only, 8 for 69; the second keeps colour 7. The
// crop handles below follow the same pattern with 32 and 35 under a constant 57.
void setCommonHandlerHighlightedImage(const ViewPtr& view) { applyModel(view, layered2("camera_album_btn_scale02", 69, 7)); }
ImagePtr getCommonHandlerHorizontalNormal() { return getImageWithSkinModel(layered2("crop_handle_h", 32, 57)); }
ImagePtr getCommonHandlerHorizontalNormalHighlighted() { return getImageWithSkinModel(layered2("crop_handle_h", 35, 57)); }
ImagePtr getCommonHandlerHandlerVerticalNormal() { return getImageWithSkinModel(layered2("crop_handle_v", 32, 57)); }
ImagePtr getCommonHandlerHandlerVerticalHighlighted() { return getImageWithSkinModel(layered2("crop_handle_v", 35, 57)); }

// ---- Alert and progress panels ----

void setCommonAlertBG(const ViewPtr& view) {
    applyModel(view, tinted("alert_bg", 30)->alpha(0.9f)->capInsets(insets(5, 5, 5, 5)));
}

void setCommonAlertIconCheck(const ViewPtr& view) { applyModel(view, tinted("alert_icon_check", 10)); }
void setCommonAlertIconExclam(const ViewPtr& view) { applyModel(view, tinted("alert_icon_exclam", 10)); }
void setCommonAlertLabel(const ViewPtr& label) { applyModel(label, font(23, 10)); }

// ---- Edit tables ----

void setCommonEditTableLineViewHeader(const ViewPtr& view) {
    if (!view) return;
    // Both positions are fixed and the view's height is not read: the lines cover 0 to 0.5 and 44
    // to 44.5. They have separate roles, so a repeated call finds each of them again.
    placeHairline(view, SPXSkinHairlineView::EditTableHeaderTop, 0, 0.5f, 40);
    placeHairline(view, SPXSkinHairlineView::EditTableHeaderBottom, 44, 0.5f, 40);
}

void setCommonEditTableLineViewCell(const ViewPtr& view) {
    // The line covers 65 to 65.5 whatever the cell's height is. Since it is looked up by role,
    // styling a reused cell again moves its line instead of stacking a second one.
    if (view) placeHairline(view, SPXSkinHairlineView::EditTableCell, 65, 0.5f, 40);
}

}  // namespace SPXSkinManager
