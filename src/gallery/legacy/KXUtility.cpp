/*
 * Provides helpers for screen metrics, image resizing, bar buttons, dates and localised text, the
 * last two built around one lock-guarded record. That record holds the string bundle in use, its
 * path, the language, a test clock and two cached date formatters. Text lookups take the bundle
 * from it and fall back to English and then to the key itself, while switching the language
 * replaces the bundle and drops the formatters. The mutex is not recursive, so code that holds it
 * must not call another helper that locks it, such as now() or galleryBundle.
 */
#include "gallery/legacy/KXUtility.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/SPXUtility.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "gallery/SPXGalleryNumberFormatter.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXLogger.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/PngCodec.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Transition.h"
#include "platform/ui/ViewController.h"

using platform::foundation::Bundle;
using platform::foundation::Date;
using platform::foundation::DateFormatter;
using platform::foundation::DeviceProfile;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// Passed as the default value of a lookup. A control character is not expected in a translation,
// so getting it back means the key is absent, which an empty or key-like result could not tell.
constexpr const char* kMissing = "\x01";
// User default that makes a missing plural string show up as its upper-cased key instead of
// falling back.
constexpr const char* kShowNonLocalizedStringsKey = "NSShowNonLocalizedStrings";

// One instance serves the whole process; the mutex guards the other fields, which are read and
// written under it.
struct Strings {
    std::mutex mutex;
    // Null until the first text lookup or a language switch. It is replaced together with path, so
    // the two describe the same folder.
    std::shared_ptr<Bundle> bundle;
    std::string path;
    // Unset until a language switch; the section formatters then keep their default locale.
    std::optional<std::string> localeCode;
    std::optional<Date> now;
    // The two section formatters and the start of the year, made once (again after a language
    // switch or a new test clock).
    std::shared_ptr<DateFormatter> currentYear;
    // Made and dropped together with currentYear, which alone is tested to see whether the pair
    // exists.
    std::shared_ptr<DateFormatter> otherYear;
    // Not cleared with the formatters, so it may be out of date after a reset. Read it only once
    // currentYear is known to be set, since both are renewed in the same step.
    std::optional<Date> startOfYear;
};

// A function-local static is built on first use, and the language guarantees that concurrent first
// calls build it once.
Strings& strings() {
    static Strings state;
    return state;
}

std::filesystem::path resourceFolder() { return Bundle::mainBundle()->resourcePath(); }

// Opens the bundle on first use and then keeps it: bundleName counts only while no bundle is held,
// and an empty name selects the default one. The path is copied under the same lock as the bundle,
// so a caller never gets the path of one language with the bundle of another.
std::shared_ptr<Bundle> galleryBundle(std::string_view bundleName, std::string* path = nullptr) {
    auto& state = strings();
    std::lock_guard lock(state.mutex);
    if (!state.bundle) {
        state.path = (resourceFolder() / std::string(bundleName.empty() ? "VomoGallery.bundle" : bundleName)).string();
        state.bundle = Bundle::bundleWithPath(state.path);
    }
    if (path) *path = state.path;
    return state.bundle;
}

// The "en.lproj"-style folder name of a path, or "" when it is none.
std::string lprojLanguage(const std::string& path) {
    // A path ending in "fr.lproj" gives "fr". A folder called just ".lproj" or one ending in
    // ".bundle" gives an empty string, which callers read as "no language chosen yet".
    const std::string name = std::filesystem::path(path).filename().string();
    constexpr std::string_view suffix = ".lproj";
    if (name.size() > suffix.size() && name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
    return {};
}

// The calendar is fixed to Gregorian to agree with startOfYear, so the printed year and the year
// boundary do not drift apart on a device set to another calendar.
std::shared_ptr<DateFormatter> makeFormatter(const std::string& format, const std::optional<std::string>& localeCode) {
    auto formatter = std::make_shared<DateFormatter>();
    formatter->setCalendarIdentifier("gregorian");
    formatter->setDateFormat(format);
    if (localeCode) formatter->setLocale(platform::foundation::Locale(*localeCode));
    return formatter;
}

// Keeps just the year of the given moment and rebuilds it as 1 January, 00:00:00. If the calendar
// cannot build that date, the moment itself becomes the boundary.
Date startOfYear(Date now) {
    platform::foundation::Calendar calendar("gregorian");
    auto parts = calendar.components(platform::foundation::CalendarUnit::Year, now);
    platform::foundation::DateComponents first;
    first.year = parts.year;
    first.month = 1;
    first.day = 1;
    first.hour = 0;
    first.minute = 0;
    first.second = 0;
    return calendar.dateFromComponents(first).value_or(now);
}

std::shared_ptr<platform::ui::Button> barButton() {
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setTag(KXUtility::kBarButtonTag);
    return button;
}

}  // namespace

// ---- System and screen ----

float KXUtility::systemVersionAsFloat() {
    // std::stof reads the leading number and stops at the second dot, so "5.1.1" gives 5.1. Text
    // without a leading number makes it throw, and the resulting 0 turns the version checks below
    // false.
    const std::string& version = DeviceProfile::current().systemVersion;
    try {
        return std::stof(version);
    } catch (...) {
        return 0;
    }
}

bool KXUtility::isIOS5EqualOrOver() { return systemVersionAsFloat() >= 5.0f; }
bool KXUtility::isIOS6EqualOrOver() { return systemVersionAsFloat() >= 6.0f; }
bool KXUtility::isIOS7EqualOrOver() { return systemVersionAsFloat() >= 7.0f; }
bool KXUtility::isIOS8EqualOrOver() { return systemVersionAsFloat() >= 8.0f; }
// True from 5.0 up to but not including 6.0: 5.1 qualifies, 6.0 does not.
bool KXUtility::needToIOS5AssetsLibraryNotificationWorkAround() { return isIOS5EqualOrOver() && !isIOS6EqualOrOver(); }

// Pixels of a square 320 points wide: a scale of 2 gives 640 x 640.
platform::graphics::Size KXUtility::cropImageSizeForDeviceScale() {
    const float side = 320 * mainScreenScale();
    return {side, side};
}

// Sends the screen through a modal round trip: an empty navigation controller is presented and
// dismissed at once, both without animation, so nothing stays on top. A null screen is ignored.
void KXUtility::forceToRotateViewControllerInNavigationController(const std::shared_ptr<platform::ui::ViewController>& screen) {
    if (!screen) return;
    auto empty = std::make_shared<platform::ui::NavigationController>();
    screen->presentViewController_animated_completion(empty, false);
    screen->dismissViewControllerAnimated_completion(false);
}

KXUtility::ImagePtr KXUtility::imageWithApplyFilterWithIndex_image(std::int32_t, const ImagePtr&) { return nullptr; }

bool KXUtility::isSafeFilterResponse(const platform::foundation::Data& data) {
    if (data.empty()) return false;
    std::string text(data.begin(), data.end());
    platform::foundation::log("responseString : " + text);
    // Lower-casing lets upper-case tags match too. The unsigned char parameter matters because
    // std::tolower is undefined for negative values, which plain char can give for bytes above
    // 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("<html") != std::string::npos && text.find("</html>") != std::string::npos;
}

bool KXUtility::canOpenSnapora() {
    auto url = platform::foundation::URL::URLWithString(kSnaporaScheme);
    return url && platform::ui::Application::sharedApplication().canOpenURL(*url);
}

void KXUtility::downloadSnapora() {
    if (auto url = platform::foundation::URL::URLWithString(kSnaporaStorePageURL))
        platform::ui::Application::sharedApplication().openURL(*url);
}

bool KXUtility::isHighResolutionScreen() { return mainScreenScale() > 1; }
bool KXUtility::isStatusBarOrientationLandscape() {
    const auto orientation = platform::ui::Application::sharedApplication().statusBarOrientation();
    return orientation == platform::ui::InterfaceOrientation::LandscapeLeft ||
           orientation == platform::ui::InterfaceOrientation::LandscapeRight;
}
float KXUtility::statusBarHeight() { return DeviceProfile::current().statusBarHeight; }
float KXUtility::mainScreenScale() { return DeviceProfile::current().screenScale; }

// The profile's sizes are used without looking at the interface orientation.
// KXThumbnailsViewController::coveringTableFrame relies on the height being the long side even
// when the interface is turned.
Rect KXUtility::screenBoundsFixedToPortraitOrientation() {
    const auto& profile = DeviceProfile::current();
    return Rect(0, 0, profile.screenWidth, profile.screenHeight);
}

float KXUtility::screenWidth() { return screenBoundsFixedToPortraitOrientation().size.width; }
float KXUtility::screenHeight() { return screenBoundsFixedToPortraitOrientation().size.height; }

// Freezes the layer at its present local time. The time has to be converted before the speed
// becomes 0; from then on the time offset alone decides which moment is shown.
void KXUtility::pauseLayer(platform::ui::Layer& layer) {
    const double paused = layer.convertTime_fromLayer(platform::dispatch::Clock::now(), nullptr);
    layer.setSpeed(0);
    layer.setTimeOffset(paused);
}

// Continues from the frozen moment instead of jumping ahead by the length of the pause. Paused at
// 100 and resumed at 130, the begin time becomes 130 - 100 = 30, so the local time is again 100
// and runs on from there. The frozen time must be read before the offset is cleared, and speed,
// offset and begin time must be back at 1, 0 and 0 before the conversion, or they would distort
// it.
void KXUtility::resumeLayer(platform::ui::Layer& layer) {
    const double paused = layer.timeOffset();
    layer.setSpeed(1);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
    layer.setBeginTime(layer.convertTime_fromLayer(platform::dispatch::Clock::now(), nullptr) - paused);
}

// The animation is stored under one fixed key, so a second fade replaces one still running on the
// same layer. The fill mode decides whether the layer holds the fade's end state after it finishes
// or its start state before it begins.
void KXUtility::addReloadFadeToLayer(platform::ui::Layer& layer, double duration, const char* subtype,
                                     bool fillForwards) {
    auto fade = platform::ui::Transition::animation();
    fade->setType(platform::ui::kTransitionFade);
    fade->setSubtype(subtype);
    fade->setDuration(duration);
    fade->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName("easeInEaseOut"));
    fade->setFillMode(fillForwards ? platform::ui::FillMode::Forwards : platform::ui::FillMode::Backwards);
    layer.addAnimation_forKey(fade, kReloadTransitionKey);
}

// ---- Images ----

KXUtility::ImagePtr KXUtility::imageWithRetinaNamed_bundleName(std::string_view name, std::string_view bundleName) {
    if (name.empty()) return nullptr;
    // Screens of scale 1 get a shrunken copy of the double-scale artwork; others load the artwork
    // by name.
    if (!isHighResolutionScreen()) return imageNamedWithScale_bundleName(name, bundleName);
    return Image::imageNamed(std::string(bundleName) + "/" + std::string(name));
}

KXUtility::ImagePtr KXUtility::imageNamedWithScale_bundleName(std::string_view name, std::string_view bundleName) {
    if (name.empty()) return nullptr;
    const std::filesystem::path folder =
        std::filesystem::path(platform::foundation::Sandbox::current().caches()) / "VomoGallery3GSImages" / "1.0";
    const std::string cached = (folder / (std::string(name) + ".png")).string();
    // A copy stored by an earlier call ends the work here, before the large artwork is opened.
    if (auto image = Image::imageWithContentsOfFile(cached)) return image;
    // The double-scale artwork drawn at its point size on a scale-1 bitmap.
    const auto source = platform::foundation::Bundle::mainBundle()->pathForResource(
        std::string(bundleName) + "/" + std::string(name) + "@2x", "png");
    auto large = source ? Image::imageWithContentsOfFile(*source) : nullptr;
    if (!large) return nullptr;
    const Size size = large->size();
    // An image that already reports a scale above 1 gives its size in points and keeps it; one
    // loaded at scale 1 gives pixels and is halved. Artwork of 88 x 88 pixels ends as 44 x 44
    // either way. Rounding gives odd sizes whole pixels: 45 / 2 becomes 23.
    auto small = scaleImage_toSize(large, Size(std::round(size.width / (large->scale() > 1 ? 1 : 2)),
                                               std::round(size.height / (large->scale() > 1 ? 1 : 2))));
    auto bitmap = small ? small->CGImage() : nullptr;
    auto png = bitmap ? platform::graphics::PngCodec::encode(*bitmap) : std::nullopt;
    // Failing to encode or store the copy costs just the caching; the caller still gets the image
    // made in memory.
    if (!png) return small;
    platform::foundation::Error error;
    // A failure here is only logged, because the write below fails too if the folder is really
    // absent.
    if (!platform::foundation::FileManager::defaultManager().createDirectoryAtPath(folder, true, &error))
        KXLogger::log(KXLogger::kDebug, "createDirectoryAtPath error : " + error.localizedDescription());
    if (!platform::foundation::FileManager::defaultManager().writeDataAtomically(cached, *png)) return small;
    auto written = Image::imageWithContentsOfFile(cached);
    return written ? written : small;
}

KXUtility::ImagePtr KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(const ImagePtr& image, int left,
                                                                                   int top) {
    if (!image) return nullptr;
    const Size size = image->size();
    // The insets are top, left, bottom, right, and they leave a middle one point wide to stretch.
    // An image 20 wide with a left cap of 9 gets a right inset of 10. Each cap must be smaller
    // than the image's side, or the opposite inset turns negative.
    return image->resizableImageWithCapInsets(
        {static_cast<float>(top), static_cast<float>(left), size.height - (top + 1), size.width - (left + 1)});
}

// Draws into exactly the given size without keeping the proportions, which is the caller's task.
// Sides below 1 are raised to 1 so the context is never empty, and the context scale of 1 makes
// points equal pixels in the result.
KXUtility::ImagePtr KXUtility::scaleImage_toSize(const ImagePtr& image, Size size) {
    if (!image) return nullptr;
    size.width = std::max<float>(1, size.width);
    size.height = std::max<float>(1, size.height);
    platform::graphics::ImageContextScope scope(size, false, 1);
    image->drawInRect(Rect(0, 0, size.width, size.height));
    return platform::graphics::getImageFromCurrentImageContext();
}

// Limits the longer side and keeps the proportions. With a maximum of 1000, 4000 x 3001 gives a
// factor of 0.25 and, rounded down, 1000 x 750. A smaller image keeps its size but is still
// redrawn, so the result is a new upright bitmap of scale 1.
KXUtility::ImagePtr KXUtility::resizeImage_forMaxSize(const ImagePtr& image, std::int32_t maximum) {
    if (!image) return nullptr;
    Size size = image->size();
    const float longer = std::max(size.width, size.height);
    if (longer > static_cast<float>(maximum) && longer > 0) {
        const double k = static_cast<double>(maximum) / longer;
        size = Size(static_cast<float>(std::floor(size.width * k)), static_cast<float>(std::floor(size.height * k)));
    }
    return scaleImage_toSize(image, size);
}

int KXUtility::nextRotateOrientationFromOrientation(int orientation) {
    // Each entry is the orientation one turn further on. From 0 the steps are 3, 1, 2 and back to
    // 0; from 4 they are 7, 5, 6 and back to 4, so the two groups never mix. Values outside 0 to 7
    // come back unchanged.
    static constexpr int kNext[8] = {3, 2, 0, 1, 7, 6, 4, 5};
    if (orientation < 0 || orientation > 7) return orientation;
    return kNext[orientation];
}

int KXUtility::imageOrientationWithRotateCount_fromImageOrientation(std::uint32_t turns, int orientation) {
    // Four turns lead back to the start, so the remainder is enough: 6 turns act as 2 and take
    // orientation 0 over 3 to 1.
    for (std::uint32_t i = 0; i < turns % 4; ++i) orientation = nextRotateOrientationFromOrientation(orientation);
    return orientation;
}

// Picks the source bitmap, adds the requested turns to its orientation and lets
// resizeImage_forMaxSize draw it, which bakes the turns into the pixels. Null comes back for a
// missing or empty representation and for one that yields no bitmap.
KXUtility::ImagePtr KXUtility::fullResolutionEditedImage_forMaxSize_rotateCount(
    const std::shared_ptr<platform::photos::AssetRepresentation>& representation, std::int32_t maximum, std::uint32_t turns) {
    if (!representation || representation->size() == 0) {
        KXLogger::log(3, "invalid representation = " + (representation ? representation->filename() : std::string("(null)")));
        return nullptr;
    }
    const auto metadata = representation->metadata();
    // This metadata entry marks a photo with edits. The full-resolution bitmap does not contain
    // them, while the full-screen one does.
    const bool adjusted = metadata.find("AdjustmentXMP") != metadata.end();
    std::shared_ptr<platform::graphics::Bitmap> bitmap;
    int orientation = 0;
    if (!adjusted) {
        bitmap = representation->fullResolutionImage();
        orientation = static_cast<int>(representation->orientation());
    } else {
        // The full-screen bitmap is already upright, so orientation stays 0 and only the requested
        // turns are applied.
        bitmap = representation->fullScreenImage();
    }
    if (!bitmap) return nullptr;
    orientation = imageOrientationWithRotateCount_fromImageOrientation(turns, orientation);
    auto image = platform::graphics::Image::imageWithCGImage(bitmap, representation->scale(),
                                                             static_cast<platform::graphics::ImageOrientation>(orientation));
    return resizeImage_forMaxSize(image, maximum);
}

KXUtility::ImagePtr KXUtility::fixImageOrientation(const ImagePtr& image) {
    if (!image || image->imageOrientation() == platform::graphics::ImageOrientation::Up) return image;
    // Drawing honours the orientation, so the drawn bitmap is the upright picture.
    const Size size = image->size();
    // Keeps the image's own scale, unlike scaleImage_toSize, so the pixel density survives the
    // redraw.
    platform::graphics::ImageContextScope scope(size, false, image->scale());
    image->drawInRect(Rect(0, 0, size.width, size.height));
    return platform::graphics::getImageFromCurrentImageContext();
}

// ---- Bar items, colours, formatting ----

std::shared_ptr<platform::ui::BarButtonItem> KXUtility::actionButtonItemWithText_target_action_bundleName(
    const std::string& text, std::weak_ptr<platform::foundation::Object> target, const std::string& selector,
    Action action, std::string_view) {
    auto button = barButton();
    button->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Center);
    button->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Left);
    button->setContentEdgeInsets({0, 8, 0, 8});
    button->setTitle_forState(text, platform::ui::kControlStateNormal);
    SPXSkinManager::setGalleryNavigationBarButtonAction(button);
    button->addTarget_action_forControlEvents(
        std::move(target), selector, [action](platform::ui::Control&, platform::ui::Event*) { if (action) action(); },
        platform::ui::kControlEventTouchUpInside);
    // Measured last, because the title, the insets and the skin set above can all change the size
    // the button needs.
    button->sizeToFit();
    return platform::ui::BarButtonItem::itemWithCustomView(button);
}

// Without a title the button gets a fixed 44 x 44 frame before it is skinned. With one, nothing
// here sets a size, so that is left to the skin manager call. An empty action is tolerated and
// makes the tap do nothing.
std::shared_ptr<platform::ui::BarButtonItem> KXUtility::backButtonItemWithTarget_action_buttonTitle_bundleName(
    std::weak_ptr<platform::foundation::Object> target, const std::string& selector, Action action,
    const std::optional<std::string>& title, std::string_view) {
    auto button = barButton();
    if (!title) button->setFrame(Rect(0, 0, 44, 44));
    SPXSkinManager::setGalleryNavigationBarButtonBack_buttonTitle(button, title);
    button->addTarget_action_forControlEvents(
        std::move(target), selector, [action](platform::ui::Control&, platform::ui::Event*) { if (action) action(); },
        platform::ui::kControlEventTouchUpInside);
    return platform::ui::BarButtonItem::itemWithCustomView(button);
}

// Reads the number as 0xRRGGBB: 0xFF8000 gives red 1, green 128 / 255, about 0.5, and blue 0. Bits
// above the lowest 24 are ignored, so opacity comes from alpha alone.
platform::graphics::Color KXUtility::colorWithHex_alpha(std::uint32_t hex, float alpha) {
    return platform::graphics::Color::rgb(((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f,
                                     alpha);
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::string KXUtility::stringFromNumber(double number) {
    return SPXGalleryNumberFormatter::stringFromInteger(static_cast<std::int64_t>(std::llround(number)));
}

std::shared_ptr<DateFormatter> KXUtility::dateFormatterWithDate(Date date) {
    auto& state = strings();
    std::lock_guard lock(state.mutex);
    if (!state.currentYear) {
        state.currentYear = makeFormatter("MM. dd/EEE", state.localeCode);
        state.otherYear = makeFormatter("yyyy. MM. dd/EEE", state.localeCode);
        // Reads the test clock straight from the record, because now() would lock the mutex
        // already held here.
        state.startOfYear = startOfYear(state.now.value_or(Date::now()));
    }
    // The boundary belongs to the current year, so the first second of 1 January gets the format
    // without a year. Dates in the future get it too, as there is no upper limit.
    return date.timeIntervalSinceReferenceDate() >= state.startOfYear->timeIntervalSinceReferenceDate() ? state.currentYear
                                                                                                         : state.otherYear;
}

std::string KXUtility::sectionLabelForDate(Date date) { return dateFormatterWithDate(date)->stringFromDate(date); }

// The fixed POSIX locale keeps the 24-hour pattern and plain digits whatever the user's region and
// clock settings are.
std::shared_ptr<DateFormatter> KXUtility::photoInfoDateFormatter(bool withSeconds) {
    auto formatter = std::make_shared<DateFormatter>();
    formatter->setDateFormat(withSeconds ? "yyyy/MM/dd HH:mm:ss" : "yyyy/MM/dd HH:mm");
    formatter->setLocale(platform::foundation::Locale("en_US_POSIX"));
    return formatter;
}

// Builds a name from the current time with six decimals and creates no file. Calls at the same
// reading, as under a fixed test clock, give the same path.
std::string KXUtility::tempFilePath() {
    return platform::foundation::stringWithFormat("%s/%f.jpg", platform::foundation::Sandbox::current().tmp().c_str(),
                                                  now().timeIntervalSinceReferenceDate());
}

// ---- Localisation ----

std::string KXUtility::localizedStringForKey_bundleName(std::string_view key, std::string_view bundleName) {
    std::string path;
    auto bundle = galleryBundle(bundleName, &path);
    if (!bundle) return std::string(key);
    // An empty translation counts as found here, in contrast to the plural lookup.
    std::string text = bundle->localizedStringForKey(key, kMissing, kTableName);
    if (text != kMissing) return text;
    // A language without the key shows the English text (the development language).
    const std::string language = lprojLanguage(path);
    // Applies after a switch to a language other than English. Before any switch the path has no
    // language folder, so a missing key is returned as it is.
    if (!language.empty() && language != "en") {
        auto english = Bundle::bundleWithPath((std::filesystem::path(path).parent_path() / "en.lproj").string());
        text = english->localizedStringForKey(key, kMissing, kTableName);
        if (text != kMissing) return text;
    }
    return std::string(key);
}

std::string KXUtility::pluralsStringForKey_bundleName_number(std::string_view key, std::string_view bundleName,
                                                             std::int32_t number) {
    // Called for its side effect: it opens the bundle named by the caller. The plural lookup
    // passes an empty name and would otherwise open the default one.
    galleryBundle(bundleName);
    return pluralizedStringWithKey_table_pluralValue(key, kTableName, static_cast<float>(number));
}

void KXUtility::setGalleryBundleForLanguageCode_bundleName(const std::string& code, const std::string& bundleName) {
    const auto folder = resourceFolder() / bundleName / (code + ".lproj");
    std::error_code error;
    // An unsupported code leaves the present language in force. The error_code overload reports a
    // failed folder check as false instead of throwing.
    if (code.empty() || !std::filesystem::is_directory(folder, error)) {
        KXLogger::log(KXLogger::kDebug, "LanguageCode = " + code + " not supported");
        return;
    }
    auto bundle = Bundle::bundleWithPath(folder.string());
    auto& state = strings();
    // The checks and the loading are done before locking; bundle, path and locale then change in
    // one step for other threads.
    std::lock_guard lock(state.mutex);
    state.localeCode = code;
    state.bundle = bundle;
    state.path = folder.string();
    // These carry the old locale; the next date label builds new ones.
    state.currentYear.reset();
    state.otherYear.reset();
}

// The language folder in use overrides the argument, which counts only while no language folder is
// selected.
std::string KXUtility::languageForPlurals(const std::string& localization) {
    std::string path;
    galleryBundle({}, &path);
    std::string language = lprojLanguage(path);
    return language.empty() ? localization : language;
}

// Looks up the key with a plural suffix, first in the active language and then in English. A
// bundle path ending in "fr.lproj" gives the list fr, en with the parent as the folder; an
// unswitched bundle gives just en.
std::string KXUtility::pluralizedStringWithKey_table_pluralValue(std::string_view key, std::string_view table,
                                                                float value) {
    std::string path;
    galleryBundle({}, &path);
    const std::string tableName = table.empty() ? std::string("Localizable") : std::string(table);
    // The localisations tried: the string bundle's own language (English before any switch),
    // then the development language, English.
    const std::filesystem::path bundleFolder =
        lprojLanguage(path).empty() ? std::filesystem::path(path) : std::filesystem::path(path).parent_path();
    std::vector<std::string> localizations{lprojLanguage(path).empty() ? "en" : lprojLanguage(path)};
    if (localizations.back() != "en") localizations.push_back("en");
    const bool showMissing =
        platform::foundation::UserDefaults::standardUserDefaults().boolForKey(kShowNonLocalizedStringsKey);
    for (const auto& localization : localizations) {
        const std::string language = localization;
        // The category is worked out anew for each language, since plural rules differ between
        // them. Key "photos" with category "one" becomes "photos##{one}".
        const std::string pluralKey =
            std::string(key) + "##{" + SPXGalleryLocaleManager::pluralCategory(language, value) + "}";
        auto tables = Bundle::bundleWithPath((bundleFolder / (localization + ".lproj")).string());
        std::string text = tables->localizedStringForKey(pluralKey, kMissing, tableName);
        if (text != kMissing && !text.empty()) return text;
        // With the setting on, the first language lacking the string ends the search, so a gap is
        // visible even if English could fill it.
        if (showMissing) {
            std::string upperLocalization = localization, upper = pluralKey;
            for (auto* each : {&upperLocalization, &upper})
                std::transform(each->begin(), each->end(), each->begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            platform::foundation::log("Missing " + upperLocalization + " localization for \"" + pluralKey + "\"");
            return upper;
        }
    }
    // The plain key without the plural suffix is the last resort.
    return std::string(key);
}

// Empty until the first lookup or language switch has set it.
std::string KXUtility::galleryStringBundlePathForTesting() {
    auto& state = strings();
    std::lock_guard lock(state.mutex);
    return state.path;
}

Date KXUtility::now() {
    auto& state = strings();
    std::lock_guard lock(state.mutex);
    return state.now.value_or(Date::now());
}

// An empty value returns to the real clock. The formatters are dropped because the year boundary
// cached with them was taken from the previous clock.
void KXUtility::setNowForTesting(std::optional<Date> date) {
    auto& state = strings();
    std::lock_guard lock(state.mutex);
    state.now = date;
    state.currentYear.reset();
    state.otherYear.reset();
}

// Brings back the state before first use, so the next lookup chooses the bundle by name again. The
// year boundary may stay, since it is renewed with the formatters.
void KXUtility::resetForTesting() {
    auto& state = strings();
    std::lock_guard lock(state.mutex);
    state.bundle.reset();
    state.path.clear();
    state.localeCode.reset();
    state.now.reset();
    state.currentYear.reset();
    state.otherYear.reset();
}
