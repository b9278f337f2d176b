/*
 * Builds skin requests and turns them into text keys. The factories go through make, which sets
 * the type, and then store their one value. The chained setters edit that same object and hand it
 * back through shared_from_this, so a shared_ptr must already own the request. keyString reads the
 * fields as they stand and changes nothing.
 */
#include "skin/SPXSkinModel.h"

#include <cstdio>

SPXSkinModelPtr SPXSkinModel::make(std::uint32_t type) {
    auto model = std::make_shared<SPXSkinModel>();
    model->skinModelType_ = type;
    return model;
}

SPXSkinModelPtr SPXSkinModel::skinModel() { return make(SPXSkinModelTypeNone); }

SPXSkinModelPtr SPXSkinModel::skinModelWithImageName(std::optional<std::string> imageName) {
    auto model = make(SPXSkinModelTypeImageName);
    model->imageName_ = std::move(imageName);
    return model;
}

SPXSkinModelPtr SPXSkinModel::skinModelWithImage(ImagePtr image) {
    auto model = make(SPXSkinModelTypeImage);
    model->image_ = std::move(image);
    return model;
}

SPXSkinModelPtr SPXSkinModel::skinModelWithColorKey(std::uint32_t colorKey) {
    auto model = make(SPXSkinModelTypeColor);
    model->skinColor_ = colorKey;
    return model;
}

SPXSkinModelPtr SPXSkinModel::skinModelWithFontKey(std::uint32_t fontKey) {
    auto model = make(SPXSkinModelTypeFont);
    model->skinFont_ = fontKey;
    return model;
}

// Edits in place, as do the setters below: a request that is kept and refined again later changes
// for every holder of the pointer.
SPXSkinModelPtr SPXSkinModel::color(std::uint32_t colorKey) {
    skinColor_ = colorKey;
    return self();
}
SPXSkinModelPtr SPXSkinModel::font(std::uint32_t fontKey) {
    skinFont_ = fontKey;
    return self();
}
SPXSkinModelPtr SPXSkinModel::state(unsigned controlState) {
    controlState_ = controlState;
    return self();
}
SPXSkinModelPtr SPXSkinModel::alpha(float imageAlpha) {
    imageAlpha_ = imageAlpha;
    return self();
}
SPXSkinModelPtr SPXSkinModel::capInsets(const EdgeInsets& insets) {
    capInsets_ = insets;
    return self();
}
SPXSkinModelPtr SPXSkinModel::destination(std::uint32_t applyDestination) {
    applyDestination_ = applyDestination;
    return self();
}
SPXSkinModelPtr SPXSkinModel::resize(Size size) {
    imageResize_ = size;
    return self();
}
SPXSkinModelPtr SPXSkinModel::drawRect(const Rect& rect) {
    imageDrawRect_ = rect;
    return self();
}
SPXSkinModelPtr SPXSkinModel::layerModels(std::optional<std::vector<SPXSkinModelPtr>> models) {
    layerModels_ = std::move(models);
    return self();
}

namespace {
// The alpha times 100 worked out in the alpha's own 32-bit precision, so a half percent such
// as 0.175 rounds as the stored float does ("18"), not as its double widening would ("17").
std::string percentText(float alpha) {
    char buffer[64];
    const float percent = alpha * 100.0f;
    // The float product for 0.175 is exactly 17.5, and "%.0f" takes such a half to the even
    // neighbour: 18 here, but 12 for 0.125.
    std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(percent));
    return buffer;
}
}  // namespace

// An image name "btn" with colour 57 and alpha 0.6 gives "btn_C57_A60". Font, state, insets,
// destination and sizes are left out, so requests that differ only in those share a key.
std::string SPXSkinModel::keyString() const {
    std::string key = imageName_.value_or("(null)") + "_C" + std::to_string(static_cast<long>(skinColor_));
    if (imageAlpha_ < 1.0f) key += "_A" + percentText(imageAlpha_);
    if (layerModels_) {
        long index = 0;
        for (const auto& layer : *layerModels_) {
            // A null layer still takes its number, so the layers after it keep their positions.
            // Unlike the request's own alpha, a layer's alpha of 1 is written, as "_A100".
            std::string layerText = layer ? "C" + std::to_string(static_cast<long>(layer->skinColor_)) + "_A" +
                                                percentText(layer->imageAlpha_)
                                          : std::string("(null)");
            key += "_L" + std::to_string(index++) + "(" + layerText + ")";
        }
    }
    return key;
}
