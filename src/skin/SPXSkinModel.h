#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// Which kind of look a skin request describes; fixed by its constructor.
enum SPXSkinModelType : std::uint32_t {
    SPXSkinModelTypeNone = 0,
    SPXSkinModelTypeImageName = 1,
    SPXSkinModelTypeImage = 2,
    SPXSkinModelTypeColor = 3,
    SPXSkinModelTypeFont = 4,
};

// Where a button takes a request's image.
enum SPXSkinImageDestination : std::uint32_t {
    SPXSkinImageDestinationImage = 0,
    SPXSkinImageDestinationBackground = 1,
};

class SPXSkinModel;
using SPXSkinModelPtr = std::shared_ptr<SPXSkinModel>;

// SPXSkinModel: one skin request, the look one element takes from the current skin (a named,
// layered or ready image, a colour, or a font with its colour). Built by a constructor, then
// refined by chained setters that each return the same request:
//   SPXSkinModel::skinModelWithImageName("btn")->color(57)->alpha(0.6)->state(1)
// Resolved and applied by SPXSkinManager; UIViewSkin::applySkin hands it to a view.
// A plain value owned by its builder; main thread.
class SPXSkinModel : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Size = platform::graphics::Size;
    using Rect = platform::graphics::Rect;
    using EdgeInsets = platform::graphics::EdgeInsets;

    SPXSkinModel() = default;
    std::string className() const override { return "SPXSkinModel"; }

    static SPXSkinModelPtr skinModel();
    static SPXSkinModelPtr skinModelWithImageName(std::optional<std::string> imageName);
    static SPXSkinModelPtr skinModelWithImage(ImagePtr image);
    static SPXSkinModelPtr skinModelWithColorKey(std::uint32_t colorKey);
    static SPXSkinModelPtr skinModelWithFontKey(std::uint32_t fontKey);

    // Chained setters: each sets one field and answers the receiver; none changes the type.
    SPXSkinModelPtr color(std::uint32_t colorKey);
    SPXSkinModelPtr font(std::uint32_t fontKey);
    SPXSkinModelPtr state(unsigned controlState);
    SPXSkinModelPtr alpha(float imageAlpha);
    SPXSkinModelPtr capInsets(const EdgeInsets& insets);
    SPXSkinModelPtr destination(std::uint32_t applyDestination);
    SPXSkinModelPtr resize(Size size);
    SPXSkinModelPtr drawRect(const Rect& rect);
    SPXSkinModelPtr layerModels(std::optional<std::vector<SPXSkinModelPtr>> models);

    // "<imageName>_C<colour>", "_A<alpha x 100>" when the alpha is below 1, then
    // "_L<i>(C<colour>_A<alpha x 100>)" per layer. A text key for memos; the engine ignores it.
    std::string keyString() const;

    std::uint32_t skinModelType() const { return skinModelType_; }
    void setSkinModelType(std::uint32_t type) { skinModelType_ = type; }
    const std::optional<std::string>& imageName() const { return imageName_; }
    void setImageName(std::optional<std::string> name) { imageName_ = std::move(name); }
    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image) { image_ = std::move(image); }
    std::uint32_t skinColor() const { return skinColor_; }
    void setSkinColor(std::uint32_t key) { skinColor_ = key; }
    std::uint32_t skinFont() const { return skinFont_; }
    void setSkinFont(std::uint32_t key) { skinFont_ = key; }
    float imageAlpha() const { return imageAlpha_; }
    void setImageAlpha(float alpha) { imageAlpha_ = alpha; }
    unsigned controlState() const { return controlState_; }
    void setControlState(unsigned state) { controlState_ = state; }
    const EdgeInsets& getCapInsets() const { return capInsets_; }
    void setCapInsets(const EdgeInsets& insets) { capInsets_ = insets; }
    std::uint32_t applyDestination() const { return applyDestination_; }
    void setApplyDestination(std::uint32_t destination) { applyDestination_ = destination; }
    Size imageResize() const { return imageResize_; }
    void setImageResize(Size size) { imageResize_ = size; }
    const Rect& imageDrawRect() const { return imageDrawRect_; }
    void setImageDrawRect(const Rect& rect) { imageDrawRect_ = rect; }
    const std::optional<std::vector<SPXSkinModelPtr>>& getLayerModels() const { return layerModels_; }
    void setLayerModels(std::optional<std::vector<SPXSkinModelPtr>> models) { layerModels_ = std::move(models); }

private:
    static SPXSkinModelPtr make(std::uint32_t type);
    SPXSkinModelPtr self() { return std::static_pointer_cast<SPXSkinModel>(shared_from_this()); }

    std::uint32_t skinModelType_ = SPXSkinModelTypeNone;
    std::optional<std::string> imageName_;
    ImagePtr image_;
    std::uint32_t skinColor_ = 0;
    std::uint32_t skinFont_ = 0;
    float imageAlpha_ = 1.0f;
    unsigned controlState_ = 0;
    EdgeInsets capInsets_;
    std::uint32_t applyDestination_ = SPXSkinImageDestinationImage;
    Size imageResize_;
    Rect imageDrawRect_;
    std::optional<std::vector<SPXSkinModelPtr>> layerModels_;
};
