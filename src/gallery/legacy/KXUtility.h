// KXUtility: the older picker's class-level toolbox: system-version and screen tests, images of
// the picker's resource bundle, the picker's bar button items, colours from hexadecimal values,
// number and date formatting, image scaling and quarter turns, the picker's strings table
// "VomoGalleryLocalizable" with its language switch and CLDR plural forms ("key##{category}"),
// temporary JPEG paths and layer pausing.
// The gallery string bundle is process-wide: the folder of the configuration's bundle until a
// language switch makes it that bundle's "<code>.lproj"; a code without its folder keeps the
// previous language.
// Main thread, except the pure helpers (colours, sizes, orientations, formatting).
// Tests: tests/gallery/legacy/KXUtilityTest.cpp
// Left out: an empty shared skin adapter; the screens take their skin from the gallery skin
// bindings and their images from the configuration's bundle.
#pragma once

namespace platform::photos {
class AssetRepresentation;
}

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::foundation {
class DateFormatter;
}
namespace platform::ui {
class BarButtonItem;
class Layer;
class ViewController;
}  // namespace platform::ui

class KXUtility {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Action = std::function<void()>;
    static constexpr const char* kTableName = "VomoGalleryLocalizable";
    static constexpr int kBarButtonTag = 23413;

    KXUtility() = delete;

    // ---- System and screen ----
    static float systemVersionAsFloat();
    static bool isIOS5EqualOrOver();
    static bool isIOS6EqualOrOver();
    static bool isIOS7EqualOrOver();
    static bool isIOS8EqualOrOver();
    // iOS 5.x only.
    static bool needToIOS5AssetsLibraryNotificationWorkAround();
    static bool isHighResolutionScreen();
    static bool isStatusBarOrientationLandscape();
    static float statusBarHeight();
    static platform::graphics::Rect screenBoundsFixedToPortraitOrientation();
    static float screenWidth();
    static float screenHeight();
    static float mainScreenScale();
    // 320 x scale by 320 x scale.
    static platform::graphics::Size cropImageSizeForDeviceScale();
    // Presents an empty navigation controller without animation and dismisses it at once, so the
    // screens are asked again for their orientations (nothing without a screen).
    static void forceToRotateViewControllerInNavigationController(const std::shared_ptr<platform::ui::ViewController>& screen);
    static void pauseLayer(platform::ui::Layer& layer);
    static void resumeLayer(platform::ui::Layer& layer);
    // The fade with which a reloaded table reveals its new rows: added to the layer under
    // kReloadTransitionKey, ease-in-ease-out, the subtype as given, filling forwards or backwards.
    static constexpr const char* kReloadTransitionKey = "UITableViewReloadDataAnimationKey";
    static void addReloadFadeToLayer(platform::ui::Layer& layer, double duration, const char* subtype,
                                     bool fillForwards);

    // ---- Images ----
    // "<bundle>/<name>" through the named-image cache ("@2x" files on a scale-2 screen).
    // On a screen of scale 1, imageNamedWithScale_bundleName instead.
    static ImagePtr imageWithRetinaNamed_bundleName(std::string_view name, std::string_view bundleName);
    // The scale-1 copy of a bundle image: read from "Caches/VomoGallery3GSImages/1.0/<name>.png",
    // else drawn once from the bundle's "<name>@2x.png" at half its pixels and kept there.
    static ImagePtr imageNamedWithScale_bundleName(std::string_view name, std::string_view bundleName);
    // Cap insets top = top, left = left, bottom = height - (top + 1), right = width - (left + 1).
    static ImagePtr image_stretchableImageWithLeftCapWidth_topCapHeight(const ImagePtr& image, int left, int top);
    // The image drawn into a new bitmap of size at scale 1; sides raised to at least 1.
    static ImagePtr scaleImage_toSize(const ImagePtr& image, platform::graphics::Size size);
    // Both sides times maximum / longer side (cut to whole numbers) when the longer side exceeds
    // maximum; always redrawn at scale 1.
    static ImagePtr resizeImage_forMaxSize(const ImagePtr& image, std::int32_t maximum);
    // One quarter turn clockwise of an image orientation code 0-7; the table applied turns % 4
    // times.
    static int nextRotateOrientationFromOrientation(int orientation);
    static int imageOrientationWithRotateCount_fromImageOrientation(std::uint32_t turns, int orientation);
    // The representation's photo turned by turns quarter turns clockwise (as an orientation of
    // the image), no larger than maximum pixels either way; nullptr for an empty representation.
    // Photos carrying adjustments use the representation's screen-sized image, upright.
    static ImagePtr fullResolutionEditedImage_forMaxSize_rotateCount(
        const std::shared_ptr<platform::photos::AssetRepresentation>& representation, std::int32_t maximum,
        std::uint32_t turns = 0);
    // The image redrawn with its orientation up (the same image when already up).
    static ImagePtr fixImageOrientation(const ImagePtr& image);
    // No filter is applied in this system: always nullptr.
    static ImagePtr imageWithApplyFilterWithIndex_image(std::int32_t index, const ImagePtr& image);

    // ---- Bar items, colours, formatting ----
    static std::shared_ptr<platform::ui::BarButtonItem> actionButtonItemWithText_target_action_bundleName(
        const std::string& text, std::weak_ptr<platform::foundation::Object> target, const std::string& selector,
        Action action, std::string_view bundleName);
    static std::shared_ptr<platform::ui::BarButtonItem> backButtonItemWithTarget_action_buttonTitle_bundleName(
        std::weak_ptr<platform::foundation::Object> target, const std::string& selector, Action action,
        const std::optional<std::string>& title, std::string_view bundleName);
    static platform::graphics::Color colorWithHex(std::uint32_t hex) { return colorWithHex_alpha(hex, 1.0f); }
    static platform::graphics::Color colorWithHex_alpha(std::uint32_t hex, float alpha);
    // Decimal style with the current locale's grouping separators ("1,500").
    static std::string stringFromNumber(double number);
    // The current-year form "MM. dd/EEE" from the start of the current year on, the other-year
    // form "yyyy. MM. dd/EEE" for earlier dates (Gregorian). The two are shared, process-wide
    // formatters (thread-safe): callers read them and must not change them.
    static std::shared_ptr<platform::foundation::DateFormatter> dateFormatterWithDate(platform::foundation::Date date);
    static std::string sectionLabelForDate(platform::foundation::Date date);
    static std::shared_ptr<platform::foundation::DateFormatter> photoInfoDateFormatter(bool withSeconds);
    // "<temporary folder>/<seconds since the reference date>.jpg"
    static std::string tempFilePath();
    // The data read as text (written to the log) holds both "<html" and "</html>", letter case
    // ignored; NO for empty data.
    static bool isSafeFilterResponse(const platform::foundation::Data& data);
    // The camera application: whether its "snapora://" scheme opens, and its store page.
    static constexpr const char* kSnaporaScheme = "snapora://";
    static constexpr const char* kSnaporaStorePageURL = "https://apps.apple.com/app/id1000000002";
    static bool canOpenSnapora();
    static void downloadSnapora();

    // ---- Localisation ----
    static std::string localizedStringForKey_bundleName(std::string_view key, std::string_view bundleName);
    static std::string pluralsStringForKey_bundleName_number(std::string_view key, std::string_view bundleName,
                                                             std::int32_t number);
    // Switches the strings (and the section dates' locale) to "<bundle>/<code>.lproj" when that
    // folder exists; otherwise logs and keeps the previous language.
    static void setGalleryBundleForLanguageCode_bundleName(const std::string& code, const std::string& bundleName);
    static std::string languageForPlurals(const std::string& localization);
    static std::string pluralizedStringWithKey_table_pluralValue(std::string_view key, std::string_view table, float value);
    // The folder the strings come from now (empty before the first look-up).
    static std::string galleryStringBundlePathForTesting();
    // The picker's "now" for day sections and the start of the year: the system clock, or the
    // date a test sets (nullopt returns to the clock).
    static platform::foundation::Date now();
    static void setNowForTesting(std::optional<platform::foundation::Date> date);
    static void resetForTesting();
};
