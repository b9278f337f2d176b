/*
 * Ties the detail pages' views to image, colour and font keys. A public setter picks the keys, the
 * small helpers build skin models from them, and applyLook hands each model to the skin layer.
 * Buttons with several looks take one pass per state, so a new look has to be given for each state
 * it should cover.
 */
#include "store/SPXSkinManager+Store.h"

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::EdgeInsets;

namespace SPXSkinManager {

namespace {

constexpr unsigned kNormal = platform::ui::kControlStateNormal;
constexpr unsigned kHighlighted = platform::ui::kControlStateHighlighted;
constexpr unsigned kDisabled = platform::ui::kControlStateDisabled;
constexpr unsigned kBackground = SPXSkinImageDestinationBackground;

SPXSkinModelPtr colour(std::uint32_t key) { return SPXSkinModel::skinModelWithColorKey(key); }
SPXSkinModelPtr tinted(const std::string& name, std::uint32_t key) {
    return SPXSkinModel::skinModelWithImageName(name)->color(key);
}
SPXSkinModelPtr font(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}
// Every setter here ends in this call, so the one null check covers them all.
void applyLook(const std::shared_ptr<platform::ui::View>& view, const SPXSkinModelPtr& model) {
    if (view) UIViewSkin::applySkin(view, model);
}

// The image goes to the background, which leaves the button's label free to lie over it. Disabled
// differs from highlighted by its colour key alone, as both are drawn at half alpha.
void applyPurchase(const std::shared_ptr<platform::ui::Button>& button) {
    const EdgeInsets insets{0, 3, 0, 3};
    applyLook(button, tinted("btn_purchase", 20)->capInsets(insets)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted("btn_purchase", 20)->alpha(0.5f)->capInsets(insets)->destination(kBackground)->state(kHighlighted));
    applyLook(button, tinted("btn_purchase", 66)->alpha(0.5f)->capInsets(insets)->destination(kBackground)->state(kDisabled));
}

// Unlike the purchase look, a disabled arrow keeps full alpha and is told apart by its own colour
// key.
void applyArrow(const std::shared_ptr<platform::ui::Button>& button, const std::string& image, std::uint32_t key,
                std::uint32_t disabledKey) {
    applyLook(button, tinted(image, key)->state(kNormal));
    applyLook(button, tinted(image, key)->alpha(0.5f)->state(kHighlighted));
    applyLook(button, tinted(image, disabledKey)->state(kDisabled));
}

}  // namespace

void setShopDetailBackgroundColor(const std::shared_ptr<platform::ui::View>& view) { applyLook(view, colour(51)); }
void setShopDetailInfoDivider(const std::shared_ptr<platform::ui::View>& view) { applyLook(view, colour(52)); }
void setShopDetailContentDivider(const std::shared_ptr<platform::ui::View>& view) { applyLook(view, colour(52)); }

// The 5-point insets on all four sides keep the corners unstretched when the box grows with its
// texts and button.
void setShopDetailContentBox(const std::shared_ptr<platform::ui::View>& view) {
    applyLook(view, SPXSkinModel::skinModelWithImageName(std::string("bg_stickerbox"))
                    ->layerModels(std::vector<SPXSkinModelPtr>{colour(50), colour(52)})
                    ->capInsets(EdgeInsets{5, 5, 5, 5}));
}

// Shares its look with the install button below, so a change in applyPurchase shows on both.
void setShopDetailButtonDownload(const std::shared_ptr<platform::ui::Button>& button) { applyPurchase(button); }
void setShopDetailAdvertisementInstallButton(const std::shared_ptr<platform::ui::Button>& button) { applyPurchase(button); }
// Font key 16 gives 9 + 15 / 3 = 14 points, and 15 % 3 is 0, so regular.
void setShopDetailButtonDownloadLabel(const std::shared_ptr<platform::ui::Label>& label) { applyLook(label, font(16, 50)); }
void setShopDetailSponsorHomePageButton(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("sponsor_icon_hp", 71)->state(kNormal));
}
// Font key 11 gives 9 + 10 / 3 = 12 points in whole numbers, and 10 % 3 is 1, so bold.
// SPXShopDetailSponsor::placeSupplier measures the name in bold 12, so the two must change
// together or the text no longer fits its frame.
void setShopDetailSponsorNameLabel(const std::shared_ptr<platform::ui::Label>& label) { applyLook(label, font(11, 71)); }
// Key 35 comes to bold 20: 34 / 3 is 11, and 34 % 3 is 1.
void setShopDetailStampNameLabel(const std::shared_ptr<platform::ui::Label>& label) { applyLook(label, font(35, 71)); }
void setShopDetailPeriodLabel(const std::shared_ptr<platform::ui::Label>& label) { applyLook(label, font(8, 71)); }

void setShopDetailButtonPrev(const std::shared_ptr<platform::ui::Button>& button) {
    applyArrow(button, "titlebar_icon_arrow_l", 57, 66);
}
void setShopDetailButtonNext(const std::shared_ptr<platform::ui::Button>& button) {
    applyArrow(button, "titlebar_icon_arrow_r", 57, 66);
}
// Same arrow images as the common look; the colour keys alone set the store look apart.
void setSeasonShopDetailButtonPrev(const std::shared_ptr<platform::ui::Button>& button) {
    applyArrow(button, "titlebar_icon_arrow_l", 8, 9);
}
void setSeasonShopDetailButtonNext(const std::shared_ptr<platform::ui::Button>& button) {
    applyArrow(button, "titlebar_icon_arrow_r", 8, 9);
}

}  // namespace SPXSkinManager
