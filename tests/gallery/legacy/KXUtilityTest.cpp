// The older picker's toolbox: colours, sizes and quarter turns, the section date forms, the
// strings with their plural forms in three languages, the language switch and the capitals of
// a missing plural text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "gallery/legacy/KXLogger.h"
#include "gallery/legacy/KXUtility.h"
#include "gallery/legacy/KXViewUtil.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/PngCodec.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewTestSupport.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"

namespace {

using platform::foundation::Date;

// Checks the older picker's helper functions, mostly by comparing returned values with worked-out
// ones. Much of what they depend on is shared by the whole process: the chosen language, the
// pinned date, the device profile, the user defaults and an environment variable. The fixture
// therefore resets the utility's own state around each test, and a test that changes anything else
// puts it back itself. The later tests stand apart from this fixture: one needs a window to turn
// the interface, one uses the shared logger, and one redraws a small bitmap made pixel by pixel.
class KXUtilityTest : public ::testing::Test {
protected:
    // The reset runs before as well as after, so a test does not depend on what ran earlier in the
    // same process.
    void SetUp() override { KXUtility::resetForTesting(); }
    void TearDown() override { KXUtility::resetForTesting(); }

    // Gives midnight at the start of the day. The result is dereferenced unchecked, so the parts
    // must form a real date.
    static Date dateOf(int year, int month, int day) {
        platform::foundation::Calendar calendar("gregorian");
        platform::foundation::DateComponents parts;
        parts.year = year;
        parts.month = month;
        parts.day = day;
        parts.hour = 0;
        parts.minute = 0;
        parts.second = 0;
        return *calendar.dateFromComponents(parts);
    }
};

TEST_F(KXUtilityTest, ColoursSizesAndTurns) {
    // 8056320 is 0x7AEE00, read as red 0x7A (122), green 0xEE (238) and blue 0. The number carries
    // no alpha, so the colour comes out opaque.
    const auto color = KXUtility::colorWithHex(8056320);  // 7A EE 00
    EXPECT_FLOAT_EQ(color.red(), 122.0f / 255);
    EXPECT_FLOAT_EQ(color.green(), 238.0f / 255);
    EXPECT_FLOAT_EQ(color.blue(), 0);
    EXPECT_FLOAT_EQ(color.alpha(), 1);

    auto wide = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(3000, 2000, 0xFF336699), 2);
    // The longer side is brought down to 1000 and the other follows in proportion: 2000 x 1000 /
    // 3000 is 666.67, cut to 666. The result has scale 1, so its size in points is also its size
    // in pixels.
    auto resized = KXUtility::resizeImage_forMaxSize(wide, 1000);
    EXPECT_EQ(resized->size(), platform::graphics::Size(1000, 666));  // 2000 x 1000/3000 cut down
    EXPECT_FLOAT_EQ(resized->scale(), 1);
    auto small = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(800, 600, 0xFF336699), 1);
    // An image already within the limit is not enlarged.
    EXPECT_EQ(KXUtility::resizeImage_forMaxSize(small, 1000)->size(), platform::graphics::Size(800, 600));

    // Five quarter turns are four, which change nothing, plus one, so the result is that of a
    // single turn from code 0.
    EXPECT_EQ(KXUtility::imageOrientationWithRotateCount_fromImageOrientation(5, 0), 3);
    for (int orientation = 0; orientation < 8; ++orientation)
        EXPECT_EQ(KXUtility::imageOrientationWithRotateCount_fromImageOrientation(4, orientation), orientation);
    // Four single turns come back round for every code.
    for (int orientation = 0; orientation < 8; ++orientation) {
        int turned = orientation;
        // Each turn starts from the result of the last, so every code, the mirrored ones included,
        // must lead round a cycle that closes after four steps.
        for (int i = 0; i < 4; ++i) turned = KXUtility::nextRotateOrientationFromOrientation(turned);
        EXPECT_EQ(turned, orientation);
    }
}

TEST_F(KXUtilityTest, SectionDatesCarryTheYearOnlyBeforeThisYear) {
    // Pins today's date. Without it the expected formats would change with the year in which the
    // test runs.
    KXUtility::setNowForTesting(dateOf(2026, 12, 13));
    EXPECT_EQ(KXUtility::dateFormatterWithDate(dateOf(2026, 1, 1))->dateFormat(), "MM. dd/EEE");
    // This day is only 347 days before the pinned one, yet it carries the year: the calendar year
    // decides, not the time that has passed.
    EXPECT_EQ(KXUtility::dateFormatterWithDate(dateOf(2025, 12, 31))->dateFormat(), "yyyy. MM. dd/EEE");
    EXPECT_EQ(KXUtility::sectionLabelForDate(dateOf(2026, 3, 4)), "03. 04/Wed");
    EXPECT_EQ(KXUtility::sectionLabelForDate(dateOf(2025, 12, 31)), "2025. 12. 31/Wed");
}

TEST_F(KXUtilityTest, PluralFormsFollowTheLanguage) {
    struct Row {
        const char* language;
        int count;
        const char* expected;
    } rows[] = {
        {"en", 1, "%@ Photo"}, {"en", 2, "%@ Photos"}, {"fr", 1, "%@ photo"},     {"fr", 0, "%@ photo"},  // French 0 is "one"
        {"fr", 2, "%@ photos"}, {"ja", 1, "%@枚の写真"}, {"ja", 5, "%@枚の写真"},
    };
    // The language picks the plural form: English uses the singular for 1, French for 0 and 1, and
    // Japanese has one form for every count. The "%@" stays in the result for the caller to fill
    // in.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.language) + " " + std::to_string(row.count));
        // The choice of language outlasts the call, so each row has to set its own.
        KXUtility::setGalleryBundleForLanguageCode_bundleName(row.language, "VomoGallery.bundle");
        EXPECT_EQ(KXUtility::pluralsStringForKey_bundleName_number("gallery_photo_count_p", "VomoGallery.bundle", row.count),
                  row.expected);
    }
    // A key without plural entries comes back as itself.
    EXPECT_EQ(KXUtility::pluralsStringForKey_bundleName_number("no_such_key", "VomoGallery.bundle", 2), "no_such_key");
}

TEST_F(KXUtilityTest, LanguageWithoutTablesKeepsThePreviousTexts) {
    KXUtility::setGalleryBundleForLanguageCode_bundleName("fr", "VomoGallery.bundle");
    EXPECT_EQ(KXUtility::localizedStringForKey_bundleName("gallery_cancel", "VomoGallery.bundle"), "Annuler");
    // There are no tables for "xx", so the switch has no effect and French stays in use.
    KXUtility::setGalleryBundleForLanguageCode_bundleName("xx", "VomoGallery.bundle");
    EXPECT_EQ(KXUtility::localizedStringForKey_bundleName("gallery_cancel", "VomoGallery.bundle"), "Annuler");
    // A key missing everywhere shows itself (a key missing in one language: below).
    EXPECT_EQ(KXUtility::localizedStringForKey_bundleName("gallery_unknown", "VomoGallery.bundle"), "gallery_unknown");
    // The three bundles carry the same tables, so a switch of bundle changes only the language.
    KXUtility::setGalleryBundleForLanguageCode_bundleName("ja", "VomoGallery_CameraSkin.bundle");
    EXPECT_EQ(KXUtility::localizedStringForKey_bundleName("gallery_cancel", "VomoGallery_CameraSkin.bundle"), "キャンセル");
}

// Every language the app offers has whole tables, so the English fallback is shown with tables of
// this test's own: a key the French table lacks shows its English text.
TEST_F(KXUtilityTest, AKeyMissingInALanguageShowsItsEnglishText) {
    const char* saved = std::getenv("SNAPORA_RESOURCES");
    // Copied now because a later setenv may invalidate the pointer from getenv. After that, the
    // pointer serves only to tell whether the variable was set at all.
    const std::string previous = saved ? saved : "";
    const auto root = snapora::testing::makeTempDir("picker-strings");
    snapora::testing::writeFile(root / "VomoGallery.bundle/en.lproj/VomoGalleryLocalizable.strings",
                                "\"gallery_cancel\" = \"Cancel\";\n\"gallery_no_photos\" = \"No Photos\";\n");
    // The French table leaves out "gallery_no_photos", the key that has to fall back to English.
    snapora::testing::writeFile(root / "VomoGallery.bundle/fr.lproj/VomoGalleryLocalizable.strings",
                                "\"gallery_cancel\" = \"Annuler\";\n");
    // The order matters: the variable first, then both resets so that nothing found under the old
    // folder is kept, and the language last, so that its tables come from the new folder.
    setenv("SNAPORA_RESOURCES", root.c_str(), 1);
    platform::foundation::Bundle::resetForTesting();
    KXUtility::resetForTesting();
    KXUtility::setGalleryBundleForLanguageCode_bundleName("fr", "VomoGallery.bundle");
    EXPECT_EQ(KXUtility::localizedStringForKey_bundleName("gallery_cancel", "VomoGallery.bundle"), "Annuler");
    EXPECT_EQ(KXUtility::localizedStringForKey_bundleName("gallery_no_photos", "VomoGallery.bundle"), "No Photos");
    // A variable that was not set is removed rather than set to an empty text, as the two are not
    // the same to a reader of the environment.
    if (saved) setenv("SNAPORA_RESOURCES", previous.c_str(), 1);
    else unsetenv("SNAPORA_RESOURCES");
    // Bundles found in the temporary folder must not be used by later tests. The utility's own
    // state is reset by TearDown.
    platform::foundation::Bundle::resetForTesting();
}

TEST_F(KXUtilityTest, MissingPluralShowsItsKeyInCapitalsWhenAsked) {
    // With this setting on, a missing plural text shows as its key in capitals followed by the
    // plural form that was looked for: a count of 1 in English gives "##{ONE}".
    platform::foundation::UserDefaults::standardUserDefaults().setBool(true, "NSShowNonLocalizedStrings");
    KXUtility::setGalleryBundleForLanguageCode_bundleName("en", "VomoGallery.bundle");
    EXPECT_EQ(KXUtility::pluralsStringForKey_bundleName_number("gallery_missing_p", "VomoGallery.bundle", 1),
              "GALLERY_MISSING_P##{ONE}");
    // The defaults are shared by the whole process, so the setting must not stay on for later
    // lookups of missing keys.
    platform::foundation::UserDefaults::standardUserDefaults().setObject({}, "NSShowNonLocalizedStrings");
}

// The toolbox's small class-level entries: the iOS 5 work-around by version, the crop size by
// screen scale, the filter response test, and the camera application's scheme and store page.
TEST_F(KXUtilityTest, VersionScaleResponseAndCameraAppEntries) {
    const auto saved = platform::foundation::DeviceProfile::current();
    for (const auto& [version, workAround] : std::vector<std::pair<std::string, bool>>{
             {"4.3", false}, {"5.0", true}, {"5.1.1", true}, {"6.0", false}, {"7.1", false}}) {
        // Starts from the saved profile each time, so only the system version differs between
        // rows. The answer is true for the 5.x versions and false for those on either side.
        auto profile = saved;
        profile.systemVersion = version;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        EXPECT_EQ(KXUtility::needToIOS5AssetsLibraryNotificationWorkAround(), workAround) << version;
    }
    // Restored before the scale is read below, so the crop size is worked out for the original
    // device.
    platform::foundation::DeviceProfile::overrideForTesting(saved);
    const float scale = KXUtility::mainScreenScale();
    // The side is 320 points turned into pixels; a scale of 2 would give 640 x 640.
    EXPECT_EQ(KXUtility::cropImageSizeForDeviceScale(), (platform::graphics::Size{320 * scale, 320 * scale}));

    // The answer is true when the text holds both an opening "<html" and a closing "</html>", in
    // capitals or not. Their order does not count, as the last row shows, and a page cut off
    // before its closing tag is turned down.
    struct Row {
        const char* text;
        bool safe;
    } rows[] = {{"", false},
                {"<HTML><body>ok</body></Html>", true},
                {"<html><body>cut short", false},
                {"{\"filter\": 1}", false},
                {"</html> before <html", true}};
    for (const auto& row : rows) {
        // The length comes from strlen, so the closing zero is not part of the data and the first
        // row is truly empty.
        const platform::foundation::Data data(row.text, row.text + std::strlen(row.text));
        EXPECT_EQ(KXUtility::isSafeFilterResponse(data), row.safe) << row.text;
    }

    auto& application = platform::ui::Application::sharedApplication();
    // The application object is shared, so the scheme is removed first to start from a known
    // state.
    application.uninstallURLScheme("snapora");
    EXPECT_FALSE(KXUtility::canOpenSnapora());
    application.installURLScheme("snapora");
    EXPECT_TRUE(KXUtility::canOpenSnapora());
    application.uninstallURLScheme("snapora");
    KXUtility::downloadSnapora();
    // Stops the test here if nothing was opened, because back() on an empty list is undefined.
    ASSERT_FALSE(application.openedURLs().empty());
    EXPECT_EQ(application.openedURLs().back(), KXUtility::kSnaporaStorePageURL);
}

// A screen of scale 1 takes the picker's images at half the double-scale artwork, drawn once and
// kept in the caches; a copy already there is taken as it stands.
TEST_F(KXUtilityTest, ScaleOneScreensUseHalfSizeCopiesKeptInTheCaches) {
    const auto saved = platform::foundation::DeviceProfile::current();
    auto profile = saved;
    profile.screenScale = 1;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    const std::string bundle = "VomoGallery_CameraSkin.bundle";
    const auto folder = std::filesystem::path(platform::foundation::Sandbox::current().caches()) / "VomoGallery3GSImages" / "1.0";
    // Clears copies from earlier runs, so the file found below must have been written by this
    // lookup.
    std::filesystem::remove_all(folder);

    auto image = KXUtility::imageWithRetinaNamed_bundleName("icon_album", bundle);
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->scale(), 1);
    EXPECT_EQ(image->size(), (platform::graphics::Size{24, 24})) << "the 24-point icon at one pixel a point";
    EXPECT_TRUE(std::filesystem::exists(folder / "icon_album.png"));

    // Plants a file of an unlikely size under the name asked for next. Getting 3 x 5 back shows
    // that the kept copy was used and not drawn again.
    auto png = platform::graphics::PngCodec::encode(*platform::graphics::Bitmap::createFilled(3, 5, 0xFF00FF00));
    ASSERT_TRUE(png);
    ASSERT_TRUE(platform::foundation::FileManager::defaultManager().writeDataAtomically((folder / "green_bt.png").string(), *png));
    auto kept = KXUtility::imageNamedWithScale_bundleName("green_bt", bundle);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->size(), (platform::graphics::Size{3, 5}));
    EXPECT_EQ(KXUtility::imageNamedWithScale_bundleName("no_such_image", bundle), nullptr);
    platform::foundation::DeviceProfile::overrideForTesting(saved);
}

// The bar's button helpers: spacing an image and a title, and the sort-option button's look.
TEST_F(KXUtilityTest, ButtonSpacingAndTheSortOptionButton) {
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setTitle_forState("Day", platform::ui::kControlStateNormal);
    // The top and bottom values differ from one another so that the checks below can show them
    // untouched, while the left and right ones are replaced.
    button->setContentEdgeInsets({4, 1, 6, 1});
    button->setTitleEdgeInsets({2, 0, 3, 0});
    KXViewUtil::resizeButton_imageLeftMargin_titleRightMargin_marginBetweenImageAndTitle(*button, 7, 9, 3);
    // Left 3 and right -3 move the title by the gap of 3 without changing the width it is given.
    EXPECT_EQ(button->titleEdgeInsets(), (platform::graphics::EdgeInsets{2, 3, 3, -3}));
    EXPECT_EQ(button->contentEdgeInsets(), (platform::graphics::EdgeInsets{4, 7, 6, 15}));
    // The title is measured rather than given as a fixed number, so the check does not depend on
    // the font's exact widths. The button has no image, which leaves the title and the two side
    // insets, within a point for rounding.
    const float titleWidth = button->titleLabel()->sizeThatFits({1000, 100}).width;
    EXPECT_NEAR(button->frame().size.width, 7 + titleWidth + 15, 1) << "sized to fit";

    auto sort = KXViewUtil::sortOptionButton_backgroundRetinaImageName_contentEdgeInsets_bundleName(
        "By day", "sort_popover_top", {0, 12, 0, 12}, "VomoGallery_CameraSkin.bundle");
    EXPECT_EQ(sort->titleForState(platform::ui::kControlStateNormal), "By day");
    EXPECT_EQ(sort->titleColorForState(platform::ui::kControlStateSelected), KXUtility::colorWithHex(0x7AEE00));
    EXPECT_EQ(sort->titleColorForState(platform::ui::kControlStateNormal), platform::graphics::Color::whiteColor());
    EXPECT_EQ(sort->titleShadowColorForState(platform::ui::kControlStateNormal), KXUtility::colorWithHex(0x171717));
    EXPECT_FLOAT_EQ(sort->titleLabel()->font()->pointSize(), 13);
    EXPECT_EQ(sort->contentEdgeInsets(), (platform::graphics::EdgeInsets{0, 12, 0, 12}));
    EXPECT_EQ(sort->autoresizingMask(),
              platform::ui::kViewAutoresizingFlexibleLeftMargin | platform::ui::kViewAutoresizingFlexibleRightMargin);
    // The side insets alone make 12 + 12 = 24, so anything wider must include the title.
    EXPECT_GT(sort->frame().size.width, 24) << "sized to fit its title";
}

// A screen that has come to allow the way the device is held (after a portrait-only screen left
// it) turns only when the screens are asked again: the forced rotation asks them.
class KXUtilityScreenTest : public viewtest::UITest {};

TEST_F(KXUtilityScreenTest, ForcedRotationTurnsTheInterfaceToTheDevice) {
    using platform::ui::InterfaceOrientation;
    // A screen whose allowed orientations can be changed in the middle of the test.
    class Screen : public platform::ui::ViewController {
    public:
        unsigned mask = platform::ui::kInterfaceOrientationMaskPortrait;
        unsigned supportedInterfaceOrientations() override { return mask; }
    };
    auto& application = platform::ui::Application::sharedApplication();
    auto screen = std::make_shared<Screen>();
    window->setRootViewController(screen);
    // The portrait-only screen refuses the turn, but the device is now held sideways. That leaves
    // device and interface apart, which is the state the forced rotation has to resolve.
    EXPECT_FALSE(platform::ui::ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::LandscapeRight));
    screen->mask = platform::ui::kInterfaceOrientationMaskAllButUpsideDown;
    // Widening the mask does not turn anything by itself, and a null controller is accepted and
    // changes nothing.
    KXUtility::forceToRotateViewControllerInNavigationController(nullptr);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::Portrait) << "no screen, nothing asked";
    KXUtility::forceToRotateViewControllerInNavigationController(screen);
    // The turn is not finished when the call returns; the run loop needs time to complete it and
    // to remove the empty screen.
    run(0.5);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(screen->interfaceOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "the empty screen went again";
    EXPECT_EQ(screen->view()->superview(), window);
}

TEST(KXLoggerTest, LevelNamesAndThreshold) {
    auto logger = KXLogger::sharedInstance();
    EXPECT_EQ(logger->logLevel(), 0);
    EXPECT_EQ(logger->descriptionOfLogLevel(), "KXLogLevelFatal");
    logger->setLogLevel(3);
    EXPECT_EQ(logger->descriptionOfLogLevel(), "KXLogLevelDebug");
    logger->setLogLevel(7);
    // A level without a name gives an empty text.
    EXPECT_EQ(logger->descriptionOfLogLevel(), "");
    // The logger is one shared object, and the first check of this test counts on finding level 0.
    logger->setLogLevel(0);
}

}  // namespace

// A picture stored turned (orientation Right: shown a quarter turn clockwise) redrawn upright:
// the stored left half (red) comes out on top; an upright image is handed back as it is.
TEST(KXImageOrientationTest, TurnedImageIsRedrawnUpright) {
    // The sides differ so that a redraw which fails to swap width and height is noticed.
    const int w = 8, h = 4;
    // A row may take more bytes than width x 4, so both the buffer size and the pixel offsets go
    // by the stride.
    std::vector<std::uint8_t> bytes(platform::graphics::Bitmap::strideForWidth(w, platform::graphics::Bitmap::Format::ARGB32) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t argb = x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu;
            std::memcpy(&bytes[static_cast<std::size_t>(y) * platform::graphics::Bitmap::strideForWidth(w, platform::graphics::Bitmap::Format::ARGB32) + x * 4], &argb, 4);
        }
    auto bitmap = platform::graphics::Bitmap::create(w, h, platform::graphics::Bitmap::Format::ARGB32, bytes);
    ASSERT_NE(bitmap, nullptr);
    // Confirms that the colours were stored as meant before any turning, so a failure further down
    // points to the redraw.
    ASSERT_EQ(bitmap->pixelAt(0, 0), 0xFFFF0000u);
    auto upright = platform::graphics::Image::imageWithCGImage(bitmap, 1, platform::graphics::ImageOrientation::Up);
    // Compares the pointers: no copy is made when there is nothing to turn.
    EXPECT_EQ(KXUtility::fixImageOrientation(upright), upright);
    auto turned = platform::graphics::Image::imageWithCGImage(bitmap, 1, platform::graphics::ImageOrientation::Right);
    auto fixed = KXUtility::fixImageOrientation(turned);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->imageOrientation(), platform::graphics::ImageOrientation::Up);
    // The 8 x 4 picture must now be 4 x 8. The pixel reads below rely on this size, so a mismatch
    // ends the test.
    ASSERT_EQ(fixed->CGImage()->width(), h);
    ASSERT_EQ(fixed->CGImage()->height(), w);
    // The colours meet halfway down, between rows 3 and 4. Rows 1 and 6 lie well inside each half,
    // so blending at the border cannot affect them.
    EXPECT_EQ(fixed->CGImage()->pixelAt(h / 2, 1), 0xFFFF0000u) << "top";
    EXPECT_EQ(fixed->CGImage()->pixelAt(h / 2, w - 2), 0xFF0000FFu) << "bottom";
}
