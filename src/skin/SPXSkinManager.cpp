/*
 * Keeps the current skin and turns skin requests into images, colours and fonts, which it sets on
 * buttons, labels, image views and layers. set_model picks the image, colour or font path by the
 * request's type; an image request then goes through file look-up by skin postfix, layer drawing,
 * tinting, cap insets and resizing. The style model sits in one instance made on first use, and
 * two caches beside it keep tinted images and resource look-ups. changeSkin switches the style and
 * then empties both caches. Dressed elements are not tracked, so they keep their look until a
 * request is applied again.
 */
#include "skin/SPXSkinManager.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace SPXSkinManager {

namespace {

using platform::graphics::Rect;
using platform::graphics::Size;

// The process-wide state behind the namespace.
struct Instance {
    std::shared_ptr<SPXSkinStyleModel> styleModel;
    // The number last switched to. A number without a skin of its own builds a model that
    // reports skin 0, so the model's own number cannot tell whether a switch is needed.
    std::optional<std::uint32_t> requestedType;
    bool useCache = true;
};

std::mutex& instanceMutex() {
    // Built on the first call, so the lock is ready even for a caller that runs during static
    // initialisation.
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Instance>& instanceSlot() {
    static std::shared_ptr<Instance> slot;
    return slot;
}

// Skin artwork recoloured, or made translucent, once per image and colour or alpha: home and its
// design preview ask for the same tinted icons on every build and restyle (a tenth of home's first
// render went to tinting them again). The artwork itself is kept by the named-image cache, so the
// same picture comes back as the same object; an entry whose artwork has gone is dropped, and the
// whole cache is emptied when it passes kMaxTinted entries or when the skin changes.
class TintCache {
public:
    ImagePtr tinted(const ImagePtr& image, const Color& color) {
        // A null image has no address to serve as a key, so it goes straight to the overlay call
        // and nothing is stored.
        if (!image) return UIImageSPXAdditions::imageWithOverlayColor(image, color);
        return lookUp(Key{image.get(), false, color.red(), color.green(), color.blue(), color.alpha()}, image,
                      [&] { return UIImageSPXAdditions::imageWithOverlayColor(image, color); });
    }
    ImagePtr withAlpha(const ImagePtr& image, float alpha) {
        if (!image) return UIImageSPXAdditions::imageByApplyingAlpha(image, alpha);
        return lookUp(Key{image.get(), true, 0, 0, 0, alpha}, image,
                      [&] { return UIImageSPXAdditions::imageByApplyingAlpha(image, alpha); });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    static constexpr std::size_t kMaxTinted = 256;
    struct Key {
        const void* image;
        // Keeps the two kinds of entry apart: a black tint at alpha 0.5 and a plain alpha of 0.5
        // on the same image would otherwise have equal keys (0, 0, 0, 0.5).
        bool alphaOnly;
        float red, green, blue, alpha;
        bool operator<(const Key& other) const {
            return std::tie(image, alphaOnly, red, green, blue, alpha) <
                   std::tie(other.image, other.alphaOnly, other.red, other.green, other.blue, other.alpha);
        }
    };
    struct Entry {
        // Weak, so the cache does not keep the artwork alive; the finished picture in result is
        // held strongly until its entry goes.
        std::weak_ptr<platform::graphics::Image> source;
        ImagePtr result;
    };

    template <class Make>
    ImagePtr lookUp(const Key& key, const ImagePtr& image, Make make) {
        {
            std::lock_guard lock(mutex_);
            auto found = entries_.find(key);
            if (found != entries_.end()) {
                // The key holds only an address, which a new image can take over once the old one
                // is freed. An entry counts only if its source is still alive and is this very
                // image; otherwise it is erased and made again.
                if (found->second.source.lock() == image) return found->second.result;
                entries_.erase(found);
            }
        }
        // Drawing runs without the lock, so other look-ups need not wait for it. Two threads may
        // therefore make the same picture; the later one replaces the stored entry, and both
        // results are usable.
        ImagePtr result = make();
        // A failed result is not stored, so the next request tries again.
        if (!result) return result;
        std::lock_guard lock(mutex_);
        // With 256 entries held, the next insertion empties the map first and leaves just the new
        // entry. Callers still holding earlier pictures keep them through their shared pointers.
        if (entries_.size() >= kMaxTinted) entries_.clear();
        entries_[key] = Entry{image, result};
        return result;
    }

    std::mutex mutex_;
    std::map<Key, Entry> entries_;
};

TintCache& tintCache() {
    static TintCache cache;
    return cache;
}


void applySkinType(Instance& instance, std::uint32_t type) {
    // Compares the requested number, not the model's own, so asking twice for a number that falls
    // back to skin 0 builds one model only.
    if (instance.styleModel && instance.requestedType == type) return;
    instance.styleModel = SPXSkinStyleModel::skinStyleModelWithSkinType(type);
    instance.requestedType = type;
}

Instance& instance() {
    // Guards the making of the instance. The mutex is not recursive, so nothing called under it
    // may come back to instance(); that is why the first skin is set with applySkinType and not
    // with changeSkin.
    std::lock_guard lock(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) {
        slot = std::make_shared<Instance>();
        TQDiskCache::sharedDiskCache()->addScope(std::string("Skin"));
        slot->useCache = true;
        auto stored = SPXSettings::getSkinColorSetting();
        // A negative stored setting, such as -1, selects skin 0 instead of wrapping to a huge
        // unsigned number.
        applySkinType(*slot, stored < 0 ? 0u : static_cast<std::uint32_t>(stored));
    }
    return *slot;
}

bool isZero(Size size) { return size.width == 0 && size.height == 0; }

// The skin art ships with the app and does not change while it runs, and each screen that is
// skinned asks for the same few dozen names again: the answers are kept, by the bundle's folder
// (resources moved elsewhere get their own), so asking costs no file look-up after the first.
// They are forgotten with the tints when the skin changes.
class ResourceCheck {
public:
    bool has(const std::string& name, const std::string& type) {
        auto bundle = platform::foundation::Bundle::mainBundle();
        // Without a main bundle the answer is no, and it is not remembered, so a later call looks
        // again.
        if (!bundle) return false;
        const std::string key = bundle->bundlePath() + '\n' + name + '.' + type;
        {
            std::lock_guard lock(mutex_);
            if (auto found = known_.find(key); found != known_.end()) return found->second;
        }
        // Absent files are remembered as well as present ones, so a file added while the app runs
        // stays unseen until clear().
        const bool present = bundle->pathForResource(name, type).has_value();
        std::lock_guard lock(mutex_);
        // If another thread stored the same key in the meantime, emplace leaves that entry as it
        // is.
        known_.emplace(key, present);
        return present;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        known_.clear();
    }

private:
    std::mutex mutex_;
    std::map<std::string, bool, std::less<>> known_;
};

ResourceCheck& resourceCheck() {
    static ResourceCheck check;
    return check;
}

bool hasResource(const std::string& name, const std::string& type) { return resourceCheck().has(name, type); }

// Base "icon" with postfix "p" gives "skin.bundle/icon_skin_p"; scale suffix and file type are
// added by the callers' checks.
std::string skinName(const std::string& base, const std::string& postfix) {
    return "skin.bundle/" + base + "_skin_" + postfix;
}

// An image asked for by name that the bundle lacks is logged with its name, the artwork to draw
// ("SPXSkinManager: no image named <name>"; the tour fails a stage on such a line).
ImagePtr namedOrLogged(ImagePtr image, std::string_view name) {
    if (!image) platform::foundation::log("SPXSkinManager: no image named " + std::string(name));
    return image;
}

// Uses the portrait bounds, so turning the device does not change the answer.
bool isWide375Screen() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width == 375.0; }

}  // namespace

// ---- The current skin ----

void changeSkin(std::uint32_t type) {
    // The style is switched before the caches are emptied. Both are emptied even when the number
    // is unchanged and applySkinType returns early.
    applySkinType(instance(), type);
    tintCache().clear();
    resourceCheck().clear();
}
std::shared_ptr<SPXSkinStyleModel> skinStyleModel() { return instance().styleModel; }
std::uint32_t skinType() { return instance().styleModel->skinType(); }
std::string skinFilePostFixPrimary() { return instance().styleModel->skinFilePostFixPrimary(); }
std::string skinFilePostFixSecondary() { return instance().styleModel->skinFilePostFixSecondary(); }
SPXSkinStyleModel::ColorDictionary colorDictionary() { return instance().styleModel->colorDictionary(); }
SPXSkinStyleModel::FontDictionary fontDictionary() { return instance().styleModel->fontDictionary(); }
bool isUseCache() { return instance().useCache; }
void setIsUseCache(bool useCache) { instance().useCache = useCache; }

void resetForTesting() {
    tintCache().clear();
    resourceCheck().clear();
    std::lock_guard lock(instanceMutex());
    // The next instance() call starts over from the stored skin setting, with useCache true again.
    // A reference got from instance() must not be kept across this.
    instanceSlot().reset();
}

// ---- Images by name ----

ImagePtr classicImageWithName(std::optional<std::string_view> name) {
    if (!name) return nullptr;
    return namedOrLogged(UIImageSPXAdditions::imageWithRetinaNamedForCamera("classic.bundle/" + std::string(*name)), *name);
}

// Unlike classicImageWithName, a missing file is not logged here; the caller just gets null.
ImagePtr noCacheClassicImageWithName(std::optional<std::string_view> name) {
    if (!name) return nullptr;
    return UIImageSPXAdditions::imageWithRetinaFileForCamera("classic.bundle/" + std::string(*name));
}

std::optional<std::string> classicImagePathWithName(std::optional<std::string_view> name) {
    if (!name) return std::nullopt;
    auto bundle = platform::foundation::Bundle::mainBundle();
    if (!bundle) return std::nullopt;
    return bundle->pathForResource("classic.bundle/" + std::string(*name), "");
}

ImagePtr imgForSkinWithName(std::optional<std::string_view> name) {
    if (!name) return nullptr;
    namespace pf = platform::foundation;
    // Only the last path component counts: "a/b/icon.png" becomes base "icon" and type "png", and
    // the folder part is dropped.
    const std::string last = pf::lastPathComponent(*name);
    const std::string base = pf::stringByDeletingPathExtension(last);
    std::string type = pf::pathExtension(last);
    if (type.empty()) type = "png";

    std::string primary = skinName(base, skinFilePostFixPrimary());
    // On 375-point screens only the "-w375" variant of the primary file is tried; if it is absent,
    // the search goes on to the secondary postfix, not to the plain primary name.
    if (isWide375Screen()) primary += "-w375";
    if (hasResource(primary + "@2x", type)) return UIImageSPXAdditions::imageWithRetinaNamedForCamera(primary);

    const std::string secondary = skinName(base, skinFilePostFixSecondary());
    // Either scale is enough for the secondary file, while the primary one is accepted by its @2x
    // file alone.
    if (hasResource(secondary + "@3x", type) || hasResource(secondary + "@2x", type))
        return UIImageSPXAdditions::imageWithRetinaNamedForCamera(secondary);

    // Last resort is the artwork without a skin postfix. Only a miss here is logged, under the
    // name the caller gave.
    return namedOrLogged(UIImageSPXAdditions::imageWithRetinaNamedForCamera("skin.bundle/" + base), *name);
}

ImagePtr imgWithName(std::optional<std::string_view> name) { return name ? imgForSkinWithName(name) : nullptr; }

// ---- Values of requests ----

std::optional<Color> colorFromColorKey(std::uint32_t colorKey) {
    // Binding to a const reference also keeps a dictionary returned by value alive to the end of
    // the function; the colour itself is copied out.
    const auto& colors = instance().styleModel->colorDictionary();
    auto found = colors.find(colorKey);
    if (found == colors.end()) return std::nullopt;
    return found->second;
}

FontPtr fontFromFontKey(std::uint32_t fontKey) {
    const auto& fonts = instance().styleModel->fontDictionary();
    auto found = fonts.find(fontKey);
    return found == fonts.end() ? nullptr : found->second;
}

std::optional<Color> getColorWithSkinModel_skinStyleModel(const SPXSkinModelPtr& model,
                                                          const std::shared_ptr<SPXSkinStyleModel>& styleModel) {
    if (!model || !styleModel) return std::nullopt;
    const auto& colors = styleModel->colorDictionary();
    auto found = colors.find(model->skinColor());
    if (found == colors.end()) return std::nullopt;
    Color color = found->second;
    // An alpha of exactly 1 means "not set" and leaves the table colour's own alpha alone.
    if (model->imageAlpha() != 1.0f) color = color.withAlpha(model->imageAlpha());
    return color;
}

std::optional<Color> getColorWithSkinModel(const SPXSkinModelPtr& model) {
    return getColorWithSkinModel_skinStyleModel(model, instance().styleModel);
}

FontPtr getFontWithSkinModel(const SPXSkinModelPtr& model) {
    return model ? fontFromFontKey(model->skinFont()) : nullptr;
}

ImagePtr alphaAppliedColorImage_skinModel(const ImagePtr& image, const SPXSkinModelPtr& model) {
    if (!model) return image;
    // Colour key 0 stands for "no tint"; the request then affects at most the image's alpha.
    if (model->skinColor() != 0) {
        auto color = colorFromColorKey(model->skinColor());
        // A key the skin lacks gives no image at all, not an untinted one, so a layer with such a
        // key is left out of the drawing.
        if (!color) return nullptr;
        if (model->imageAlpha() != 1.0f) color = color->withAlpha(model->imageAlpha());
        return tintCache().tinted(image, *color);
    }
    if (model->imageAlpha() == 1.0f) return image;
    return tintCache().withAlpha(image, model->imageAlpha());
}

ImagePtr tintedImage(const ImagePtr& image, const std::optional<Color>& color) {
    // Without a colour there are no components to build a cache key from, so this case bypasses
    // the cache.
    if (!color) return UIImageSPXAdditions::imageWithOverlayColor(image, color);
    return tintCache().tinted(image, *color);
}

ImagePtr getImageWithLayerSkinModel(const SPXSkinModelPtr& model) {
    if (!model) return nullptr;
    const auto& layers = model->getLayerModels();
    // No layer list means a single piece of artwork, returned untinted; getImageWithSkinModel
    // applies the request's colour or alpha afterwards. A list that is present but empty gives
    // null.
    if (!layers) return imgForSkinWithName(model->imageName());
    if (layers->empty()) return nullptr;
    const std::string parent = model->imageName().value_or("(null)");
    ImagePtr result;
    bool opened = false;
    for (std::size_t index = 0; index < layers->size(); ++index) {
        char suffix[32];
        // Two digits, counted from zero: a parent "plate" with two layers asks for "plate_layer00"
        // and "plate_layer01".
        std::snprintf(suffix, sizeof suffix, "_layer%02lu", static_cast<unsigned long>(index));
        ImagePtr layerImage = imgForSkinWithName(parent + suffix);
        if (index == 0) {
            // The first layer sets the canvas size for the whole stack, so anything in later
            // layers that reaches beyond it is cut off.
            Size size = layerImage ? layerImage->size() : Size{};
            platform::graphics::beginImageContextWithOptions(size, false, platform::ui::Screen::mainScreen()->scale());
            opened = true;
        }
        ImagePtr tinted = alphaAppliedColorImage_skinModel(layerImage, (*layers)[index]);
        // All layers share the top left corner and are drawn in list order, later ones over
        // earlier ones. A layer without a picture is skipped and the rest are still drawn.
        if (tinted) tinted->drawAtPoint({0, 0});
    }
    if (opened) {
        result = platform::graphics::getImageFromCurrentImageContext();
        platform::graphics::endImageContext();
    }
    return result;
}

ImagePtr getImageWithSkinModel(const SPXSkinModelPtr& model) {
    if (!model) return nullptr;
    // A ready image is returned as it is; the request's colour, alpha, caps and resize do not
    // touch it.
    if (model->image()) return model->image();
    // For layered artwork this is a second pass: each layer already has its own tint, and the
    // request's own colour or alpha now applies to the finished stack.
    ImagePtr image = alphaAppliedColorImage_skinModel(getImageWithLayerSkinModel(model), model);
    if (image && model->getCapInsets() != platform::graphics::EdgeInsets{})
        image = image->resizableImageWithCapInsets(model->getCapInsets());
    // Runs after the caps are set, so the resize receives the image with its stretchable area
    // already defined. A 0 x 0 size means no resize.
    if (image && !isZero(model->imageResize()))
        image = UIImageSPXAdditions::resize_drawRect(image, model->imageResize(), model->imageDrawRect());
    return image;
}

ImagePtr compatibleImageWithSkinModel(const SPXSkinModelPtr& model) {
    if (!model) return nullptr;
    if (model->image()) return model->image();
    if (isWide375Screen()) {
        ImagePtr image = alphaAppliedColorImage_skinModel(getImageWithLayerSkinModel(model), model);
        // The reverse order of getImageWithSkinModel: the resize comes first, so the caps are
        // measured on the resized image and the result stays stretchable.
        if (image && !isZero(model->imageResize())) image = UIImageSPXAdditions::resize(image, model->imageResize());
        if (image && model->getCapInsets() != platform::graphics::EdgeInsets{})
            image = image->resizableImageWithCapInsets(model->getCapInsets());
        return image;
    }
    // On other widths the resize is dropped. This changes the caller's request itself, so using
    // the same request later also finds no resize.
    model->setImageResize(Size{});
    return getImageWithSkinModel(model);
}

// ---- Applying ----

void setImage_model(const std::shared_ptr<platform::ui::View>& target, const SPXSkinModelPtr& model) {
    if (!target || !model) return;
    if (auto button = std::dynamic_pointer_cast<platform::ui::Button>(target)) {
        // A button takes the picture for the request's control state only, as icon or as
        // background; any other destination changes nothing.
        if (model->applyDestination() == SPXSkinImageDestinationImage)
            button->setImage_forState(getImageWithSkinModel(model), model->controlState());
        else if (model->applyDestination() == SPXSkinImageDestinationBackground)
            button->setBackgroundImage_forState(getImageWithSkinModel(model), model->controlState());
        return;
    }
    // Image views have no control states, so state and destination are ignored. Other kinds of
    // view are left alone.
    if (auto imageView = std::dynamic_pointer_cast<platform::ui::ImageView>(target))
        imageView->setImage(getImageWithSkinModel(model));
}

void setColor_model(const std::shared_ptr<platform::ui::View>& target, const SPXSkinModelPtr& model) {
    if (!target || !model) return;
    // A colour key missing from the skin passes an empty colour on to the view, replacing the
    // background it had.
    target->setBackgroundColor(getColorWithSkinModel(model));
}

void setColor_model(const std::shared_ptr<platform::ui::Layer>& target, const SPXSkinModelPtr& model) {
    if (!target || !model) return;
    target->setBackgroundColor(getColorWithSkinModel(model));
}

void setFont_model(const std::shared_ptr<platform::ui::View>& target, const SPXSkinModelPtr& model) {
    if (!target || !model) return;
    if (auto button = std::dynamic_pointer_cast<platform::ui::Button>(target)) {
        // An unknown font key keeps the present font, and colour key 0 keeps the present title
        // colour, so a request can change either one alone. The font applies to the whole title,
        // the colour to one control state.
        if (auto font = getFontWithSkinModel(model)) button->titleLabel()->setFont(font);
        if (model->skinColor() != 0) button->setTitleColor_forState(getColorWithSkinModel(model), model->controlState());
        return;
    }
    if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(target)) {
        if (auto font = getFontWithSkinModel(model)) label->setFont(font);
        if (model->skinColor() != 0) label->setTextColor(getColorWithSkinModel(model));
    }
}

void set_model(const std::shared_ptr<platform::ui::View>& target, const SPXSkinModelPtr& model) {
    if (!target || !model) return;
    // Named and ready-made images share one path, since getImageWithSkinModel tells them apart.
    // Types not listed do nothing.
    switch (model->skinModelType()) {
        case SPXSkinModelTypeImageName:
        case SPXSkinModelTypeImage: setImage_model(target, model); break;
        case SPXSkinModelTypeColor: setColor_model(target, model); break;
        case SPXSkinModelTypeFont: setFont_model(target, model); break;
        default: break;
    }
}

void set_model(const std::shared_ptr<platform::ui::Layer>& target, const SPXSkinModelPtr& model) {
    if (!target || !model) return;
    // Layers take colour requests only; image and font requests are ignored.
    if (model->skinModelType() == SPXSkinModelTypeColor) setColor_model(target, model);
}

}  // namespace SPXSkinManager
