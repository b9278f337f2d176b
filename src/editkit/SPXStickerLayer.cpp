/*
 * Keeps the extra state of a sticker item as named values on its layer, and builds copying and
 * comparing on those names. The typed readers check what is stored before converting it, so other
 * code can ask a plain layer for a key without testing for it first. A copy is made in a fixed
 * order: the subclass supplies the new layer, the shared geometry and attributes are filled in,
 * then the subclass finishes it. The comparisons answer different questions: one looks for a
 * change between two states of one named item, the others test equality.
 */
#include "editkit/SPXStickerLayer.h"

#include <array>

#include "platform/foundation/Value.h"

using platform::foundation::Value;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::Layer;

namespace SPXStickerLayerAttributes {

float floatValue(const Layer& layer, std::string_view key) {
    const Value& value = layer.valueForKey(key);
    return value.isNumber() ? value.floatValue() : 0.0f;
}

bool boolValue(const Layer& layer, std::string_view key) {
    const Value& value = layer.valueForKey(key);
    return value.isNumber() && value.boolValue();
}

std::optional<std::string> stringValue(const Layer& layer, std::string_view key) {
    const Value& value = layer.valueForKey(key);
    if (const std::string* text = value.asString()) return *text;
    return std::nullopt;
}

// The dynamic cast yields nullptr when the stored object is not an Image.
std::shared_ptr<Image> imageValue(const Layer& layer, std::string_view key) {
    return std::dynamic_pointer_cast<Image>(layer.valueForKey(key).asObject());
}

Rect rectValue(const Layer& layer, std::string_view key) {
    const Value& value = layer.valueForKey(key);
    // An array of any other length reads as an empty rectangle; the order x, y, width, height must
    // match setRect.
    if (!value.isArray() || value.count() != 4) return Rect();
    return Rect(value.at(0).floatValue(), value.at(1).floatValue(), value.at(2).floatValue(), value.at(3).floatValue());
}

void setFloat(Layer& layer, std::string_view key, float value) { layer.setValue_forKey(Value(value), key); }
void setBool(Layer& layer, std::string_view key, bool value) { layer.setValue_forKey(Value(value), key); }
// No text is stored as a null Value, which stringValue reads back as nullopt and
// setValueIfExistFrom_to_forKey skips.
void setString(Layer& layer, std::string_view key, std::optional<std::string> value) {
    layer.setValue_forKey(value ? Value(std::move(*value)) : Value(), key);
}
void setImage(Layer& layer, std::string_view key, const std::shared_ptr<Image>& image) {
    layer.setValue_forKey(image ? Value(std::static_pointer_cast<platform::foundation::Object>(image)) : Value(), key);
}
void setRect(Layer& layer, std::string_view key, const Rect& rect) {
    layer.setValue_forKey(Value(platform::foundation::Array{Value(rect.origin.x), Value(rect.origin.y),
                                                            Value(rect.size.width), Value(rect.size.height)}),
                          key);
}

// An absent type becomes empty text, which matches none of the tags tested by isHandlingType.
std::string type(const Layer& layer) { return stringValue(layer, kType).value_or(std::string()); }

bool isHandlingType(std::string_view type) {
    return type == kTypeHandlingImage || type == kTypeWidthResizing || type == kTypeHeightResizing ||
           type == kTypeHandlingBorder;
}

}  // namespace SPXStickerLayerAttributes

namespace A = SPXStickerLayerAttributes;

std::shared_ptr<SPXStickerLayer> SPXStickerLayer::layer() {
    auto layer = std::make_shared<SPXStickerLayer>();
    Actions actions;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "borderColor"}) {
        // The key has to be present with a null action: as in Core Animation, a null entry ends
        // the action lookup, while a missing key falls through to the default animation.
        actions[key] = nullptr;
    }
    layer->setActions(std::move(actions));
    return layer;
}

// Takes its state from copyLayerState and calls neither makeCopyLayer nor finishCopy, so a
// subclass that does not override this gets a plain SPXStickerLayer.
std::shared_ptr<Layer> SPXStickerLayer::clone() const {
    auto copy = std::make_shared<SPXStickerLayer>();
    copy->copyLayerState(*this);
    return copy;
}

void SPXStickerLayer::setValueIfExistFrom_to_forKey(const Layer& from, Layer& to, std::string_view key) {
    const Value& value = from.valueForKey(key);
    if (!value.isNull()) to.setValue_forKey(value, key);
}

std::shared_ptr<SPXStickerLayer> SPXStickerLayer::copylayer(const LayerPtr& source) {
    if (!source) return nullptr;
    const auto* sticker = dynamic_cast<const SPXStickerLayer*>(source.get());
    // A source of another layer class is copied into a plain sticker layer. An override of
    // makeCopyLayer must not return nullptr, since the result is used at once.
    auto copy = sticker ? sticker->makeCopyLayer() : layer();
    copy->setContents(source->contents());
    copy->setPosition(source->position());
    copy->setBounds(source->bounds());
    copy->setTransform(source->transform());
    copy->setAnchorPoint(source->anchorPoint());
    copy->setName(source->name());
    // These keys are copied even when null, so a value preset by makeCopyLayer is overwritten; the
    // keys copied through setValueIfExistFrom_to_forKey leave such a preset in place.
    for (std::string_view key : {A::kZoomScale, A::kOriginalImage, A::kOriginalScale, A::kHue, A::kSaturation}) {
        copy->setValue_forKey(source->valueForKey(key), key);
    }
    // The layer's own opacity is separate from the kOpacity attribute, and both are carried over.
    copy->setOpacity(source->opacity());
    for (std::string_view key : {A::kBrightness, A::kFlip, A::kType}) copy->setValue_forKey(source->valueForKey(key), key);
    for (std::string_view key : {A::kBrushLayerId, A::kFontText, A::kFontName, A::kFontSize, A::kFontURL, A::kTextRect,
                                 A::kOpacity, A::kBorderWidth, A::kStrokeHue, A::kStrokeSaturation,
                                 A::kStrokeBrightness, A::kStrokeOpacity, A::kStrokeWidth}) {
        setValueIfExistFrom_to_forKey(*source, *copy, key);
    }
    copy->setValue_forKey(source->valueForKey(A::kDetailControlDisabled), A::kDetailControlDisabled);
    // Runs last so that a subclass can replace what the shared steps have set.
    if (sticker) sticker->finishCopy(*copy);
    return copy;
}

namespace {

// Equal texts; an absent text equals nothing, not even another absent one.
bool equalTexts(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a && b && *a == *b; }

}  // namespace

// Falls back to the given layer, so nullptr comes back as nullptr.
SPXStickerLayer::LayerPtr SPXStickerLayer::selectionOutlineLayer(const LayerPtr& layer) {
    if (auto sticker = std::dynamic_pointer_cast<SPXStickerLayer>(layer))
        if (auto outline = sticker->getStrokedBoundingPathLayer()) return outline;
    return layer;
}

// False also covers a missing layer and differing or absent names, so it means "no change found
// for this item", not "equal".
bool SPXStickerLayer::isStatusChanged_compareLayer(const LayerPtr& a, const LayerPtr& b) {
    if (!a || !b) return false;
    if (!equalTexts(a->name(), b->name())) return false;
    for (std::string_view key : {A::kBrightness, A::kSaturation, A::kHue}) {
        if (A::floatValue(*a, key) != A::floatValue(*b, key)) return true;
    }
    if (a->opacity() != b->opacity()) return true;
    // Zoom is multiplied into the transform so that the same visible size compares equal however
    // it is split: scale 0.5 with zoom 2 and scale 1 with zoom 1 both give 1, which is no change.
    const float za = A::floatValue(*a, A::kZoomScale), zb = A::floatValue(*b, A::kZoomScale);
    if (!(a->transform().scaled(za, za, 1) == b->transform().scaled(zb, zb, 1))) return true;
    return a->anchorPoint().x != b->anchorPoint().x || a->anchorPoint().y != b->anchorPoint().y;
}

// Numbers and flags treat an absent attribute as 0 or false, so absent equals a stored 0. Texts
// must be present on both sides: two layers without a font text are reported as unequal.
bool SPXStickerLayer::isEqualLayerProperty(const Layer& a, const Layer& b) {
    for (std::string_view key : {A::kHue, A::kSaturation, A::kBrightness}) {
        if (A::floatValue(a, key) != A::floatValue(b, key)) return false;
    }
    if (A::boolValue(a, A::kFlip) != A::boolValue(b, A::kFlip)) return false;
    for (std::string_view key : {A::kType, A::kFontText, A::kFontName}) {
        if (!equalTexts(A::stringValue(a, key), A::stringValue(b, key))) return false;
    }
    for (std::string_view key : {A::kOpacity, A::kBorderWidth, A::kStrokeHue, A::kStrokeSaturation,
                                 A::kStrokeBrightness, A::kStrokeOpacity, A::kStrokeWidth}) {
        if (A::floatValue(a, key) != A::floatValue(b, key)) return false;
    }
    return true;
}

bool SPXStickerLayer::isEqualToLayer(const Layer& a, const Layer* b) {
    if (!b) return false;
    // The attributes are read only once name, geometry and opacity agree. The floats are compared
    // exactly, without a tolerance.
    return equalTexts(a.name(), b->name()) && a.position() == b->position() && a.anchorPoint() == b->anchorPoint() &&
           a.transform() == b->transform() && a.opacity() == b->opacity() && isEqualLayerProperty(a, *b);
}
