/*
 * Styles the gallery's screens from the skin: each function pairs image names, font keys and
 * colour keys with one kind of view. The small builders at the top make skin requests, and
 * applyModel hands them to set_model for views, while the image, font and colour getters resolve a
 * request and return the result. Buttons get one request per control state, mostly through
 * withHighlight. Every setter that takes a view, label or button ignores a null one, so callers
 * need not check. Colours read directly with colorFromColorKey can be absent, so several places
 * supply a fallback.
 */
#include "gallery/SPXSkinManager+Gallery.h"

#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinModel.h"

namespace SPXSkinManager {

namespace {

using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;

constexpr unsigned kNormal = platform::ui::kControlStateNormal;
constexpr unsigned kHighlighted = platform::ui::kControlStateHighlighted;
constexpr unsigned kDisabled = platform::ui::kControlStateDisabled;
constexpr unsigned kSelected = platform::ui::kControlStateSelected;

SPXSkinModelPtr image(const std::string& name) { return SPXSkinModel::skinModelWithImageName(name); }
SPXSkinModelPtr tinted(const std::string& name, std::uint32_t colorKey) { return image(name)->color(colorKey); }
// The two colour keys go to the image's layers in the order given, so swapping them changes the
// look.
SPXSkinModelPtr layered(const std::string& name, std::uint32_t first, std::uint32_t second) {
    return image(name)->layerModels(
        std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(first), SPXSkinModel::skinModelWithColorKey(second)});
}
SPXSkinModelPtr colour(std::uint32_t colorKey) { return SPXSkinModel::skinModelWithColorKey(colorKey); }
SPXSkinModelPtr fontColour(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}

// The null check here is what lets the one-line setters below pass their argument straight on. The
// upcast shares ownership with the caller's pointer and is needed because set_model is given a
// plain View.
template <class V>
void applyModel(const std::shared_ptr<V>& view, const SPXSkinModelPtr& model) {
    if (view) set_model(std::static_pointer_cast<platform::ui::View>(view), model);
}

// The request for the normal state and, half transparent, for the highlighted one; make builds a
// fresh request each time.
template <class Make>
void withHighlight(const ButtonPtr& button, Make make) {
    if (!button) return;
    applyModel(button, make()->state(kNormal));
    applyModel(button, make()->state(kHighlighted)->alpha(0.5f));
}

// Capturing by reference is fine because withHighlight calls the lambda before it returns and
// doesn't keep it.
void tintedWithHighlight(const ButtonPtr& button, const std::string& name, std::uint32_t colorKey) {
    withHighlight(button, [&] { return tinted(name, colorKey); });
}

// The album and viewer buttons' pill: key 10, stretched between 15-point ends, as background.
void pillBackground(const ButtonPtr& button) {
    withHighlight(button, [] {
        return tinted("camera_album_btn", 10)->capInsets(EdgeInsets{15, 5, 15, 5})->destination(SPXSkinImageDestinationBackground);
    });
}

// Both states get the same opaque colour, unlike withHighlight, so on a pressed pill button the
// background fades while the title stays solid.
void whiteTitles(const ButtonPtr& button, std::uint32_t fontKey) {
    if (!button) return;
    applyModel(button, fontColour(fontKey, 30)->state(kNormal));
    applyModel(button, fontColour(fontKey, 30)->state(kHighlighted));
}

// Adds a half-point line along the view's top edge. Its width is the portrait screen's, not the
// view's, and is fixed at this moment. Call it once per view, since each call adds another
// subview, and only with a non-null view, as it is dereferenced unchecked.
void addHairline(const ViewPtr& view) {
    const double width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto line = std::make_shared<platform::ui::View>(Rect(0, 0, width, 0.5));
    line->setBackgroundColor(colorFromColorKey(40));
    view->addSubview(line);
}

// The 10-point insets keep the box's edges unstretched, so one image fits rows of different sizes.
void infoBox(const ViewPtr& view, const std::string& name) {
    applyModel(view, layered(name, 50, 52)->capInsets(EdgeInsets{10, 10, 10, 10}));
}

// Clears opacity, radius, colour and offset together, so no earlier shadow setting remains on the
// layer. A null layer is ignored.
void clearShadow(const std::shared_ptr<platform::ui::Layer>& layer) {
    if (!layer) return;
    layer->setShadowOpacity(0);
    layer->setShadowRadius(0);
    layer->setShadowColor(std::nullopt);
    layer->setShadowOffset(Size(0, 0));
}

}  // namespace

// ---- Frame and navigation bars ----

void setGalleryStatusBar() {
    UIApplicationSPXAdditions::setStatusBarColorWithBaseBackgroundColor(colorFromColorKey(31).value_or(Color::whiteColor()));
}

// Draws a 44-point-high image filled with key 31 whose last half point, from 43.5 to 44, is a line
// in key 40. It has no horizontal detail, so one point of width is enough for stretching across a
// bar.
ImagePtr galleryNavigationBarBackgroundImage() {
    return UIImageSPXAdditions::createImageWith_backgroundColor_drawRect_drawColor(
        Size(1, 44), colorFromColorKey(31).value_or(Color::whiteColor()), Rect(0, 43.5, 1, 0.5),
        colorFromColorKey(40).value_or(Color::black()));
}

void setGalleryNavigationBarTitleLabel(const LabelPtr& label) {
    if (!label) return;
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    applyModel(label, fontColour(29, 57));
}

// The icon follows the button's selected state, so switching selection swaps the image without
// another call here. The font request names no state.
void setGalleryNavigationBarTitleButton(const ButtonPtr& button) {
    if (!button) return;
    applyModel(button, fontColour(29, 57));
    applyModel(button, tinted("sort_icon01", 57)->state(kNormal));
    applyModel(button, tinted("sort_icon02", 57)->state(kSelected));
}

// Shared by the two sort options, which differ only in their image. The image goes to the
// background, leaving the title to be drawn over it.
static void sortOption(const ButtonPtr& button, const std::string& name) {
    if (!button) return;
    applyModel(button, layered(name, 30, 40)->state(kNormal)->capInsets(EdgeInsets{0, 9, 0, 9})->destination(
                      SPXSkinImageDestinationBackground));
    applyModel(button, fontColour(14, 57)->state(kNormal));
}

void setGalleryNavigationBarOptionNoGroupByDate(const ButtonPtr& button) { sortOption(button, "sort_popover_top"); }
void setGalleryNavigationBarOptionGroupByDate(const ButtonPtr& button) { sortOption(button, "sort_popover_bottom"); }

FontPtr getGalleryNavigationBarButtonFont() { return getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(22)); }

void setGalleryNavigationBarButtonAction(const ButtonPtr& button) {
    withHighlight(button, [] { return fontColour(22, 57); });
}

// Makes a text button when a title is given, even an empty one, and otherwise a 44 by 44 icon
// button. The title form also gets a disabled colour; the icon form doesn't.
void setGalleryNavigationBarButtonBack_buttonTitle(const ButtonPtr& button, const std::optional<std::string>& title) {
    if (!button) return;
    if (title) {
        withHighlight(button, [] { return fontColour(22, 57); });
        applyModel(button, fontColour(22, 66)->state(kDisabled));
        button->setTitle_forState(*title, kNormal);
        button->setContentEdgeInsets(EdgeInsets{0, 8, 0, 8});
        // Must come after the font, title and insets, because the fitted size depends on them.
        button->sizeToFit();
        return;
    }
    tintedWithHighlight(button, "titlebar_icon_back", 57);
    button->setFrame(Rect(0, 0, 44, 44));
}

void setGalleryCommonBackground(const ViewPtr& view) { applyModel(view, colour(30)); }

// ---- Albums list ----

void setGalleryAlbumsListAlbumTitle(const LabelPtr& label) { applyModel(label, fontColour(0, 57)); }
void setGalleryAlbumsListAlbumCount(const LabelPtr& label) { applyModel(label, fontColour(0, 60)); }
// This and the next getter may return no colour, which the caller has to handle.
std::optional<Color> colorOfAlbumsCellSeparator() { return getColorWithSkinModel(colour(40)); }
std::optional<Color> colorOfGalleryAlbumsListCellHighlighted() { return getColorWithSkinModel(colour(32)); }
ImagePtr imageOfGroupCellCheckedPhotos() { return getImageWithSkinModel(tinted("checked_photos", 57)); }
ImagePtr imageOfGroupCellChecked() { return getImageWithSkinModel(tinted("checked", 30)); }
void setGalleryCollageGroupCellLabel(const LabelPtr& label) { applyModel(label, fontColour(12, 30)); }
ImagePtr imageOfGroupCellBullet() { return getImageWithSkinModel(tinted("bullet", 61)); }

// ---- Thumbnail lists ----

ImagePtr imageOfSliderThumbBackground(bool highlighted) {
    // Highlighting changes only the tint, key 10 in place of 34; the image is the same.
    return getImageWithSkinModel(tinted("album_fast_scroll_layer00_skin_flat", highlighted ? 10 : 34));
}

// The highlight flag is ignored: the icon keeps key 30 while the background behind it changes.
ImagePtr imageOfSliderThumbIcon(bool) { return getImageWithSkinModel(tinted("album_fast_scroll_layer01_skin_flat", 30)); }
ImagePtr imageOfAssetCellCheckbox() { return getImageWithSkinModel(tinted("checkbox", 66)); }
// Unlike the unchecked box, which takes a single tint, this image takes two colours, one per
// layer.
ImagePtr imageOfAssetCellCheckboxChecked() { return getImageWithSkinModel(layered("checkbox_checked", 10, 30)); }
std::optional<Color> getAssetsListSectionTitleColor() { return getColorWithSkinModel(colour(60)); }
// The slight transparency lets content scrolled beneath the section header show through.
void setAssetsListSectionBackground(const ViewPtr& view) { applyModel(view, colour(30)->alpha(0.9f)); }
void setGalleryImageListTableFooterLabel(const LabelPtr& label) { applyModel(label, fontColour(31, 57)); }

// ---- The multi-pick menu bar ----

void setGalleryCollageBottomMenuBackground(const ViewPtr& view) {
    // This check is needed in addition to applyModel's own, since addHairline dereferences the
    // view.
    if (!view) return;
    applyModel(view, layered("collage_album_bg", 36, 50)->color(30));
    addHairline(view);
}

// The pill fills the background slot and the titles are styled separately, so neither call
// overwrites the other.
void setGalleryCollageBottomMenuButtonApply(const ButtonPtr& button) {
    pillBackground(button);
    whiteTitles(button, 17);
}

void setGalleryCollageBottomMenuButtonApplyCheckedBadge(const ViewPtr& view) {
    // No colour key is given, so the badge keeps the image's own colours; the 12-point insets
    // protect its edges when it is stretched.
    applyModel(view, image("checked_badge")->capInsets(EdgeInsets{12, 12, 12, 12}));
}

void setGalleryCollageBottomMenuGuideLabel(const LabelPtr& label) { applyModel(label, fontColour(13, 57)); }
// Shares font key 13 with the guide label beside it and differs only in colour, so change the font
// in both to keep them matched.
void setGalleryCollageBottomMenuLayoutLabel(const LabelPtr& label) { applyModel(label, fontColour(13, 10)); }

void setGalleryCollageBottomMenuAlbumIconX(const ButtonPtr& button) {
    // Requested without a tint, so the remove icon shows in its own colours and only fades when
    // pressed.
    withHighlight(button, [] { return image("collage_album_icon_x"); });
}

// Applies nothing, so the view keeps whatever look its caller gave it.
void setGalleryCollageBottomMenuAlbumFrame(const ViewPtr&) {}
void setGalleryCollageBottomMenuListShadowBar(const ViewPtr& view) { applyModel(view, tinted("collage_album_gra_bg", 31)); }

// ---- Photo viewer ----

void setGalleryEndStatusBar() {
    // The bar is hidden at once, without animation, but the base colour is still passed along with
    // the request.
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor_animation(
        true, colorFromColorKey(31).value_or(Color::whiteColor()), platform::ui::StatusBarAnimation::None);
}

void setGalleryEndBackground(const ViewPtr& view) { applyModel(view, colour(33)); }

// The background is set directly and not by a skin request, with no fallback if key 30 has no
// colour. Any shadow left on the label's layer is removed last.
void setGalleryEndTitle(const LabelPtr& label) {
    if (!label) return;
    applyModel(label, fontColour(27, 57));
    label->setBackgroundColor(colorFromColorKey(30));
    clearShadow(label->layer());
}

void setGalleryEndTopClose(const ButtonPtr& button) { tintedWithHighlight(button, "end_close", 57); }
void setGalleryEndTopBack(const ButtonPtr& button) { tintedWithHighlight(button, "titlebar_icon_back", 57); }

// Checked and unchecked are the button's selected and normal states, so callers toggle selection
// and need not restyle. The checked image uses the same key pair, 10 and 30, as the one in the
// thumbnail lists.
void setGalleryEndTopCheckBox(const ButtonPtr& button) {
    if (!button) return;
    applyModel(button, tinted("end_checkbox", 66)->state(kNormal));
    applyModel(button, layered("end_checkbox_checked", 10, 30)->state(kSelected));
}

void setGalleryEndBottomMenuBack(const ButtonPtr& button) { tintedWithHighlight(button, "imglist_icon", 57); }

// Like the multi-pick bar, it needs its own null check before addHairline and should be applied
// once per view.
void setGalleryEndBottomMenuBackground(const ViewPtr& view) {
    if (!view) return;
    applyModel(view, colour(31));
    addHairline(view);
}

void setGalleryEndBottomMenuInfo(const ButtonPtr& button) { tintedWithHighlight(button, "icon_info", 57); }
ImagePtr getGalleryEndIconInfoImage() { return getImageWithSkinModel(tinted("icon_info", 57)); }
void setShareButton(const ButtonPtr& button) { tintedWithHighlight(button, "album_icon_share", 57); }
void setGalleryEndBottomMenuTrash(const ButtonPtr& button) { tintedWithHighlight(button, "edit_icon_preview_trash", 57); }
void setGalleryEndBottomMenuSelectBackground(const ButtonPtr& button) { pillBackground(button); }

// Styles only the title; the pill comes from setGalleryEndBottomMenuSelectBackground, so a
// complete button needs both calls.
void setGalleryEndBottomMenuSelectLabel(const ButtonPtr& button) {
    if (!button) return;
    whiteTitles(button, 17);
    if (auto title = button->titleLabel()) clearShadow(title->layer());
}

// This and the next setter change nothing on the view they are given.
void setGalleryEndBottomMenuSelectImageAttach(const ViewPtr&) {}
void setGalleryEndBottomMenuSelectImageSelect(const ViewPtr&) {}
// Returns an image, not a styled view, so the caller places it and styles the number with
// setGalleryEndCheckedBadgeLabel.
ImagePtr getGalleryEndCheckedBadge() { return getImageWithSkinModel(layered("checked_badge", 31, 10)); }
void setGalleryEndCheckedBadgeLabel(const LabelPtr& label) { applyModel(label, fontColour(13, 50)); }

// ---- Photo information panel ----

void setInfoCloseButton(const ButtonPtr& button) {
    withHighlight(button, [] { return image("take_icon_close_skin_flat"); });
}

void setGalleryEndImageInfoBackground(const ViewPtr& view) { applyModel(view, colour(51)); }
// The four box setters differ only in the image name; colours and insets are shared in infoBox, so
// a change there reaches them all.
void setGalleryEndImageInfoBoxSingle(const ViewPtr& view) { infoBox(view, "setting_box00"); }
void setGalleryEndImageInfoBoxTop(const ViewPtr& view) { infoBox(view, "setting_box01"); }
void setGalleryEndImageInfoBoxMiddle(const ViewPtr& view) { infoBox(view, "setting_box02"); }
void setGalleryEndImageInfoBoxBottom(const ViewPtr& view) { infoBox(view, "setting_box03"); }

void setGalleryEndImageInfoBoxLabel(const LabelPtr& label) {
    if (!label) return;
    label->setBackgroundColor(Color::clear());
    applyModel(label, fontColour(22, 75));
}

// Aligned right, while setGalleryEndImageInfoBoxLabel leaves the alignment alone; both use font
// key 22 with different colours.
void setGalleryEndImageInfoBoxValueLabel(const LabelPtr& label) {
    if (!label) return;
    label->setTextAlignment(platform::graphics::TextAlignment::Right);
    label->setBackgroundColor(Color::clear());
    applyModel(label, fontColour(22, 71));
}

// ---- Other screens ----

void setBeautyButtonLabel(const ButtonPtr& button) { applyModel(button, fontColour(17, 30)); }
// Sets only the title's font and colour, with no separate highlighted look; setDesignButton below
// supplies the pill behind it.
void setDesignButtonLabel(const ButtonPtr& button) { applyModel(button, fontColour(17, 30)); }
void setDesignButton(const ButtonPtr& button) { pillBackground(button); }

}  // namespace SPXSkinManager
