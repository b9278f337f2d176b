/*
 * Styles camera buttons differently depending on whether the area behind them is transparent, as
 * isTransparency() reports. Apart from the variant made for transparent backgrounds, the styling
 * methods ask at the moment of the call and do not follow later changes, so they must be called
 * again after the preview ratio or split-shoot mode changes.
 */
#include "camera/SPXSkinManager+Camera.h"

#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinModel.h"

namespace SPXSkinManager {

namespace {

constexpr std::uint32_t kSelectedOnPreviewColorKey = 6;
constexpr std::uint32_t kAccentColorKey = 20;
constexpr std::uint32_t kIconColorKey = 57;

// A colorKey of 0 means that no colour is set on the model, so 0 cannot serve as a real key.
void setImage(const ButtonPtr& button, const std::string& name, std::uint32_t colorKey, float alpha, unsigned state) {
    auto model = SPXSkinModel::skinModelWithImageName(name)->alpha(alpha)->state(state);
    if (colorKey != 0) model->color(colorKey);
    set_model(button, model);
}

void setNormalPair(const ButtonPtr& button, const std::string& name, std::uint32_t colorKey) {
    setImage(button, name, colorKey, 1.0f, platform::ui::kControlStateNormal);
    setImage(button, name, colorKey, 0.5f, platform::ui::kControlStateHighlighted);
}

}  // namespace

bool isTransparency() {
    const auto state = SPXCameraStatusManager::sharedInstance();
    // In split-shoot mode the preview ratio is ignored: a vignetting area that starts at (0, 0)
    // counts as transparent, one at (0, 40) does not.
    if (state->isSplitShootMode()) {
        const auto origin = state->vignettingAreaRect().origin;
        return origin.x == 0 && origin.y == 0;
    }
    return SPXCameraViewLayout::isTopBGTransparencyWithCameraPreviewRatio(state->getCameraPreviewRatio());
}

void setNormalButton_imageName(const ButtonPtr& button, const std::string& imageName) {
    if (!button) return;
    setNormalPair(button, imageName, isTransparency() ? 0 : kIconColorKey);
}

void setNormalButtonInTransparentBackground_imageName(const ButtonPtr& button, const std::string& imageName) {
    if (!button) return;
    setNormalPair(button, imageName, 0);
}

void setSelectedButton_imageName(const ButtonPtr& button, const std::string& imageName) {
    if (!button) return;
    const std::uint32_t key = isTransparency() ? kSelectedOnPreviewColorKey : kAccentColorKey;
    setImage(button, imageName, key, 1.0f, platform::ui::kControlStateSelected);
    // The two state flags are combined, so pressing an already selected button shows its own
    // half-opaque image.
    setImage(button, imageName, key, 0.5f, platform::ui::kControlStateSelected | platform::ui::kControlStateHighlighted);
}

void setDisabledButton_imageName(const ButtonPtr& button, const std::string& imageName) {
    if (!button) return;
    setImage(button, imageName, isTransparency() ? 0 : kIconColorKey, 0.3f, platform::ui::kControlStateDisabled);
}

// The selected state is read once, so call this again after it changes. The else branch resets
// each shadow property, because an earlier call may have set them on the same button.
void updateButtonShadow(const ButtonPtr& button) {
    if (!button) return;
    const auto& layer = button->layer();
    if (isTransparency() && !button->isSelected()) {
        layer->setShadowColor(platform::graphics::Color::white(0));
        layer->setShadowOpacity(0.7f);
        layer->setShadowOffset({0, 0});
        layer->setShadowRadius(0.6f);
    } else {
        layer->setShadowColor(std::nullopt);
        layer->setShadowOpacity(0);
        layer->setShadowOffset({0, 0});
        layer->setShadowRadius(0);
    }
}

}  // namespace SPXSkinManager
