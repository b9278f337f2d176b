// SPXStickerLayer: one item of a sticker canvas (stamp, text stamp, free drawing, collage photo) as
// a layer without implicit animations, its named attributes, deep copy and the three comparisons.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"

// The integer form of an item's kind between the canvas and its owners.
enum SPXStickerLayerKind : int {
    SPXStickerLayerKindStamp = 0,
    SPXStickerLayerKindBrushStamp = 1,
    SPXStickerLayerKindText = 2,
    SPXStickerLayerKindCollage = 3,
};

// The attribute keys and typed access to them. An absent attribute reads as 0, NO or nil.
namespace SPXStickerLayerAttributes {
inline constexpr std::string_view kType = "LayerType";
inline constexpr std::string_view kOriginalImage = "LayerOriginalImage";
inline constexpr std::string_view kOriginalScale = "LayerOriginalScale";
inline constexpr std::string_view kZoomScale = "LayerZoomScale";
inline constexpr std::string_view kRotationAngle = "LayerRotationAngle";
inline constexpr std::string_view kHue = "LayerHue";
inline constexpr std::string_view kSaturation = "LayerSaturation";
inline constexpr std::string_view kBrightness = "LayerBrightness";
inline constexpr std::string_view kOpacity = "LayerOpacity";
inline constexpr std::string_view kFlip = "LayerFlip";
inline constexpr std::string_view kDetailControlDisabled = "LayerDetailControlDisabled";
inline constexpr std::string_view kFontText = "LayerFontText";
inline constexpr std::string_view kFontName = "LayerFontName";
inline constexpr std::string_view kFontSize = "LayerFontSize";
inline constexpr std::string_view kFontURL = "LayerFontURL";
inline constexpr std::string_view kTextRect = "LayerTextRect";
inline constexpr std::string_view kBorderWidth = "LayerBorderWidth";
inline constexpr std::string_view kStrokeHue = "LayerStrokeHue";
inline constexpr std::string_view kStrokeSaturation = "LayerStrokeSaturation";
inline constexpr std::string_view kStrokeBrightness = "LayerStrokeBrightness";
inline constexpr std::string_view kStrokeOpacity = "LayerStrokeOpacity";
inline constexpr std::string_view kStrokeWidth = "LayerStrokeWidth";
inline constexpr std::string_view kBrushLayerId = "BrushLayerId";

// Values of "LayerType".
inline constexpr std::string_view kTypeStamp = "Stamp";
inline constexpr std::string_view kTypeText = "Text";
inline constexpr std::string_view kTypeBrushLayer = "BrushLayer";
inline constexpr std::string_view kTypeCollage = "Collage";
inline constexpr std::string_view kTypeHandlingImage = "handlingImage";
inline constexpr std::string_view kTypeWidthResizing = "widthResizingLayer";
inline constexpr std::string_view kTypeHeightResizing = "heightResizingLayer";
inline constexpr std::string_view kTypeHandlingBorder = "handlingBorderLayer";

float floatValue(const platform::ui::Layer& layer, std::string_view key);
bool boolValue(const platform::ui::Layer& layer, std::string_view key);
std::optional<std::string> stringValue(const platform::ui::Layer& layer, std::string_view key);
std::shared_ptr<platform::graphics::Image> imageValue(const platform::ui::Layer& layer, std::string_view key);
platform::graphics::Rect rectValue(const platform::ui::Layer& layer, std::string_view key);

void setFloat(platform::ui::Layer& layer, std::string_view key, float value);
void setBool(platform::ui::Layer& layer, std::string_view key, bool value);
void setString(platform::ui::Layer& layer, std::string_view key, std::optional<std::string> value);
void setImage(platform::ui::Layer& layer, std::string_view key, const std::shared_ptr<platform::graphics::Image>& image);
void setRect(platform::ui::Layer& layer, std::string_view key, const platform::graphics::Rect& rect);

// The "LayerType" text, empty when absent.
std::string type(const platform::ui::Layer& layer);
// One of the four tags of the canvas's own handle and border layers.
bool isHandlingType(std::string_view type);
}  // namespace SPXStickerLayerAttributes

class SPXStickerLayer : public platform::ui::Layer {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;

    // A new layer of exactly this class, with the implicit actions of "onOrderIn", "onOrderOut",
    // "sublayers", "contents", "position", "bounds", "transform" and "borderColor" off.
    static std::shared_ptr<SPXStickerLayer> layer();
    std::string className() const override { return "SPXStickerLayer"; }
    std::shared_ptr<platform::ui::Layer> clone() const override;

    // Deep copy (contents shared by reference); nullptr gives nullptr. "LayerRotationAngle",
    // animations and sublayers are not copied.
    static std::shared_ptr<SPXStickerLayer> copylayer(const LayerPtr& layer);
    // Extension points of copylayer for subclasses: the new layer of the copy, and what the
    // subclass copies of its own after the shared attributes.
    virtual std::shared_ptr<SPXStickerLayer> makeCopyLayer() const { return layer(); }
    virtual void finishCopy(SPXStickerLayer& copy) const { (void)copy; }
    // For a collage photo ("LayerType" "Collage") in a change snapshot: whether the other layer is
    // the same photo in the same place. The collage's card answers it; any other layer answers NO.
    virtual bool isEqualCollagePhotoLayer(const platform::ui::Layer* other) const {
        (void)other;
        return false;
    }
    // The layer that the selection outline and the handles go around in place of this one: the
    // free collage's photo card answers its outline as stroked, so that they sit outside its
    // frame; any other layer answers nullptr and is outlined itself.
    virtual std::shared_ptr<platform::ui::Layer> getStrokedBoundingPathLayer() const { return nullptr; }
    // The layer to outline for a selected layer: its stroked bounding layer when it has one.
    static LayerPtr selectionOutlineLayer(const LayerPtr& layer);
    // Whether B is the same item as A (equal names) with another look or placement.
    static bool isStatusChanged_compareLayer(const LayerPtr& a, const LayerPtr& b);
    // Copies the attribute of key only when the source has one.
    static void setValueIfExistFrom_to_forKey(const platform::ui::Layer& from, platform::ui::Layer& to,
                                              std::string_view key);

    // Full equality of two layers (names, positions, anchors, transforms, opacities, attributes).
    static bool isEqualToLayer(const platform::ui::Layer& a, const platform::ui::Layer* b);
    // Equality of the attributes only.
    static bool isEqualLayerProperty(const platform::ui::Layer& a, const platform::ui::Layer& b);
};
