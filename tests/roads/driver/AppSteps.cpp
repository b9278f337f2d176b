#include "roads/driver/AppSteps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/JpegCodec.h"
#include "support/TestSupport.h"

namespace snapora::roads::AppSteps {

namespace {

// The skin's key colour of the shutter in the light skins: a clear blue (more blue than red).
bool isShutterBlue(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return b > 150 && b > r + 60 && g > r;
}

// Looks again and again until shown() answers true; the limit only bounds a hang.
constexpr double kShowLimit = Road::kHangLimit;
bool untilShown(const std::function<bool()>& shown) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kShowLimit)
        if (shown()) return true;
    return shown();
}

}  // namespace

void tap(Road& road, Place place) { road.tap(place.x, place.y); }

std::size_t droppedTouches(const Road& road) {
    const std::string log = road.log();
    std::size_t count = 0;
    for (auto at = log.find(kDroppedTouchLine); at != std::string::npos; at = log.find(kDroppedTouchLine, at + 1)) ++count;
    return count;
}

bool tapUntilTaken(Road& road, Place place) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const std::size_t dropped = droppedTouches(road);
        tap(road, place);
        // Once the app has taken the press in (its idle line counts it), a drop is in its log.
        road.waitForIdle(Road::kHangLimit);
        if (droppedTouches(road) == dropped) return true;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= Road::kHangLimit) return false;
    }
}

bool firstLaunchToCamera(Road& road) {
    if (!road.launch()) return false;
    road.waitForStill({0, 440, 320, 128});  // the Start button has risen into place
    road.step("welcome");
    road.tap(160, 300);
    // The chooser's select button turns on once its skin previews have come in.
    road.waitForIdle();
    if (!road.waitForStill({0, 490, 320, 70}, Road::kHangLimit)) return false;
    road.step("chooser");
    tap(road, kChooserSelectButton);
    road.waitForIdle();
    road.waitForStill(kWholeScreen);
    road.step("intro");
    // Three pages; the swipe past the last one ends the intro. (The live camera under the intro
    // keeps the screen moving, so the app writes no idle line here.)
    for (int page = 0; page < 3; ++page) {
        road.drag(280, 300, 40, 300);
        road.waitForStill({0, 150, 320, 200});
        road.step("intro-swiped");
    }
    return cameraShows(road);
}

bool cameraShows(Road& road) {
    // A screen on its way in (a push, a loaded machine) is looked at again until it settles.
    return untilShown([&] {
        road.waitForStill(kCameraBottomBar, 2, 0.3);
        const auto mean = road.picture({kCameraShutter.x - 5, kCameraShutter.y - 5, 10, 10}).meanColour();
        const std::uint32_t shutter = (std::uint32_t(mean[0]) << 16) | (std::uint32_t(mean[1]) << 8) | std::uint32_t(mean[2]);
        // The intro's tinted pages cover the bar until it ends; the preview shows the camera's
        // picture (the project's coffee photo: warm, more red than blue).
        const auto preview = road.picture(kCameraPreview).meanColour();
        return isShutterBlue(shutter) && preview[0] > preview[2] + 20;
    });
}

bool cameraToHome(Road& road) {
    tap(road, kCameraHomeButton);
    road.waitForIdle();
    return homeShows(road);
}

bool homeShows(Road& road) {
    road.waitForIdle();
    const bool shown = untilShown([&] {
        road.waitForStill(kHomePanel, 2, 0.3);
        // The album and camera buttons' skin blue, a little inside their top-left corners.
        for (Place corner : {Place{kHomeAlbumButton.x - 40, kHomeAlbumButton.y - 40}, Place{kHomeCameraButton.x - 40, kHomeCameraButton.y - 40}}) {
            const auto mean = road.picture({corner.x, corner.y, 6, 6}).meanColour();
            const std::uint32_t rgb = (std::uint32_t(mean[0]) << 16) | (std::uint32_t(mean[1]) << 8) | std::uint32_t(mean[2]);
            if (!isShutterBlue(rgb)) return false;
        }
        return true;
    });
    road.step("home");
    return shown;
}

bool untilLooksLike(Road& road, const Region& region, const Picture& enabled) {
    // The faded look differs by tens of levels; a few levels allow for scaling noise.
    constexpr double kSameLook = 4;
    return untilShown([&] {
        road.waitForStill(region, 1, 0.1);
        return road.picture(region).difference(enabled) <= kSameLook;
    });
}

bool untilDiffers(Road& road, const Region& region, const Picture& before, double difference) {
    return road.waitForPicture(region, [&](const Picture& seen) { return seen.difference(before) > difference; }, kShowLimit);
}

bool untilWithin(Road& road, const Region& region, const Picture& reference, double tolerance) {
    return road.waitForPicture(region, [&](const Picture& seen) { return seen.difference(reference) < tolerance; }, kShowLimit);
}

bool untilShowsPhoto(Road& road, const Region& region, const Picture& photo, double tolerance) {
    const auto showsPhoto = [&](const Picture& seen) {
        const auto shown = uprightness(seen, photo);
        return std::min(shown.upright, shown.bestOther) <= tolerance;
    };
    // Shown, and still shown once the region stands still (a photo fading in is judged whole).
    return road.waitForPicture(region, [&](const Picture& seen) {
        return showsPhoto(seen) && road.waitForStill(region, 2, 0.3) && showsPhoto(road.picture(region));
    }, kShowLimit);
}

bool firstLaunchToHome(Road& road) { return firstLaunchToCamera(road) && cameraToHome(road); }

namespace {

// What a start state depends on, as a folder name: the app's build and the newest of the
// resources it reads (the build copies them without relinking the app), so a rebuilt app or an
// edited resource makes a fresh state. Nothing when the app is not there.
std::optional<std::string> startStateKey(const std::filesystem::path& app) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_time_type built = fs::last_write_time(app, error);
    if (error) return std::nullopt;
    fs::file_time_type resources = fs::file_time_type::min();
    for (fs::recursive_directory_iterator it(snapora::testing::buildResourcesPath(), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        resources = std::max(resources, it->last_write_time(ignored));
    }
    std::ostringstream key;
    key << std::hex << static_cast<std::uint64_t>(built.time_since_epoch().count()) << '-'
        << static_cast<std::uint64_t>(resources.time_since_epoch().count());
    return key.str();
}

// The home and keychain a first launch leaves, made once per build of the app and its resources
// (the folder is named by startStateKey) by an offline first launch, beside the build; roads side
// by side wait for the one that makes it. Empty when it could not be made.
std::optional<std::filesystem::path> firstLaunchState() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path app = snapora::testing::binaryDir() / "tools" / "snapora";
    const fs::path folder = snapora::testing::binaryDir() / "tests" / "road-start-state";
    fs::create_directories(folder, error);
    const auto key = startStateKey(app);
    if (!key) {
        ADD_FAILURE() << "the app for the roads' start state is not there: " << app;
        return std::nullopt;
    }
    const fs::path state = folder / *key;
    const int lock = ::open((folder / "lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        if (lock >= 0) ::close(lock);
        return std::nullopt;
    }
    bool made = fs::exists(state / "made", error);
    if (!made) {
        // Another build's state goes.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_directory()) fs::remove_all(it->path(), error);
        Road::Options offline;
        offline.servers = false;
        Road first(offline);
        if (first.error().empty() && firstLaunchToCamera(first) && first.quit()) {
            fs::create_directories(state, error);
            fs::copy(first.home(), state / "home", fs::copy_options::recursive, error);
            if (!error) fs::copy_file(first.directory() / "keychain.plist", state / "keychain.plist", error);
            if (!error) snapora::testing::writeFile(state / "made", "");
            made = !error;
        }
        // The road that made it fails with the reason (and the first launch's screenshot).
        if (!made) ADD_FAILURE() << "the first launch for the roads' start state failed: " << first.error() << error.message();
    }
    ::close(lock);
    if (!made) return std::nullopt;
    return state;
}

}  // namespace

void whileTheDoubleClickFails(const std::function<void(bool& doubleClicked)>& attempt, int tries) {
    for (int i = 0; i < tries; ++i) {
        bool doubleClicked = false;
        attempt(doubleClicked);
        if (doubleClicked || ::testing::Test::HasFailure()) return;
        std::fprintf(stderr, "the X server stamped the double click's two presses %.1f s or more apart: made again\n",
                     Road::kDoubleClickTime);
    }
    GTEST_SKIP() << "the X server never stamped the double click's presses within " << Road::kDoubleClickTime
                 << " s of each other in " << tries << " tries: nothing judged";
}

bool launchToCamera(Road& road) {
    namespace fs = std::filesystem;
    const auto state = firstLaunchState();
    if (!state) return false;
    std::error_code error;
    // Into what the road put there already (library photos).
    fs::copy(*state / "home", road.home(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (!error) fs::copy_file(*state / "keychain.plist", road.directory() / "keychain.plist", fs::copy_options::overwrite_existing, error);
    if (error) return false;
    road.step("start-state");
    return road.launch() && cameraShows(road);
}

bool launchToHome(Road& road) { return launchToCamera(road) && cameraToHome(road); }

}  // namespace snapora::roads::AppSteps

namespace snapora::roads::AppSteps {

const char* const kNotYetBuilt[] = {
    nullptr};

std::vector<Picture> homeSteadyPictures(Road& road) {
    std::vector<Picture> pictures;
    for (const Region& region : kHomeSteadyParts) pictures.push_back(road.picture(region));
    return pictures;
}

void expectHomeAsBefore(Road& road, const std::vector<Picture>& before) {
    // The same screen drawn again: only anti-aliasing may differ.
    constexpr double kSameScreen = 1.0;
    for (std::size_t i = 0; i < before.size() && i < std::size(kHomeSteadyParts); ++i)
        road.expectPicture(kHomeSteadyParts[i], before[i], kSameScreen);
}

double errorPanelRedShare(Road& road) {
    const Picture mark = road.picture(kErrorPanelMark);
    if (mark.pixels.empty()) return 0;
    const auto red = std::count_if(mark.pixels.begin(), mark.pixels.end(), [](std::uint32_t p) {
        return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 110 && (p & 0xFF) < 110;
    });
    return static_cast<double>(red) / mark.pixels.size();
}

void expectNoUnavailableBuiltScreens(Road& road) {
    const std::regex line("([A-Za-z0-9_]+) is not available yet");
    std::istringstream log(road.log());
    for (std::string text; std::getline(log, text);) {
        std::smatch match;
        if (!std::regex_search(text, match, line)) continue;
        bool listed = false;
        for (const char* const* name = kNotYetBuilt; *name; ++name) listed = listed || match[1] == *name;
        EXPECT_TRUE(listed) << "a built screen's slot is empty: " << text;
    }
}

namespace {

Picture transformed(const Picture& p, int kind) {
    // kind: 0 upright, 1 turned 180, 2 mirrored left to right, 3 upside down mirrored,
    // 4..7 the same after turning 90 degrees clockwise.
    Picture base = p;
    if (kind >= 4) {
        base = Picture{p.height, p.width, std::vector<std::uint32_t>(p.pixels.size())};
        for (int y = 0; y < base.height; ++y)
            for (int x = 0; x < base.width; ++x) base.pixels[y * base.width + x] = p.at(y, p.height - 1 - x);
    }
    Picture out = base;
    const int k = kind % 4;
    for (int y = 0; y < base.height; ++y)
        for (int x = 0; x < base.width; ++x) {
            const int sx = (k == 1 || k == 2) ? base.width - 1 - x : x;
            const int sy = (k == 1 || k == 3) ? base.height - 1 - y : y;
            out.pixels[y * base.width + x] = base.at(sx, sy);
        }
    return out;
}

}  // namespace

Uprightness uprightness(const Picture& seen, const Picture& photo) {
    constexpr int kW = 48, kH = 32;
    const Picture small = seen.scaled(kW, kH);
    Uprightness result{small.difference(photo.scaled(kW, kH)), 255};
    for (int kind = 1; kind < 8; ++kind)
        result.bestOther = std::min(result.bestOther, small.difference(transformed(photo, kind).scaled(kW, kH)));
    return result;
}

Picture roadPhoto() {
    return Picture::loadImageFile(snapora::testing::buildResourcesPath() / "tour" / "coffee.png").value_or(Picture{});
}

bool addLibraryPhoto(Road& road, int orientation) {
    std::error_code error;
    std::filesystem::create_directories(road.photoLibrary(), error);
    std::filesystem::copy_file(snapora::testing::binaryDir() / "tests" / "road-photo-fixtures" /
                                   ("orientation-" + std::to_string(orientation) + ".jpg"),
                               road.photoLibrary() / ("IMG_000" + std::to_string(orientation) + ".JPG"), error);
    return !error;
}

ReadOnlyFolder::ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (::geteuid() == 0) {
        const auto result = snapora::testing::runCommand("mount --bind -o ro '" + folder_.string() + "' '" + folder_.string() + "' 2>&1");
        mounted_ = result.status == 0;
        if (!mounted_) error_ = "no read-only bind mount here: " + result.output;
    } else {
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                  std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove, ec);
        if (ec) error_ = "the folder's permissions cannot be changed: " + ec.message();
    }
}

void ReadOnlyFolder::makeWritable() {
    if (mounted_) {
        snapora::testing::runCommand("umount '" + folder_.string() + "'");
        mounted_ = false;
    } else if (error_.empty()) {
        std::error_code ec;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    }
}

bool addGreyPhotos(Road& road, int count) {
    std::error_code error;
    std::filesystem::create_directories(road.photoLibrary(), error);
    for (int i = 0; i < count; ++i) {
        const auto context = platform::graphics::BitmapContext::createImageContext({240, 180}, true, 1);
        context->setFillColor(platform::graphics::Color::white(0.2f + 0.6f * static_cast<float>(i % 7) / 7));
        context->fillRect({0, 0, 240, 180});
        const auto jpeg = platform::graphics::JpegCodec::encode(*context->makeImage(), 0.9f);
        if (!jpeg) return false;
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i + 1);
        snapora::testing::writeFile(road.photoLibrary() / name, std::string(jpeg->begin(), jpeg->end()));
    }
    return true;
}

SpinningLoad::SpinningLoad(int threads) {
    for (int n = 0; n < threads; ++n) {
        threads_.emplace_back([this] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
            volatile std::uint64_t spin = 0;
            while (!stop_) spin = spin + 1;
        });
    }
}

SpinningLoad::~SpinningLoad() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
}

void checkMarkThenClose(Road& road, int tries, const std::function<bool()>& toTheCheckMark) {
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> closeAfterMs(50, 500);
    for (int n = 1; n <= tries; ++n) {
        SCOPED_TRACE("try " + std::to_string(n));
        if (n > 1) {
            ASSERT_TRUE(road.launch()) << road.error();
            ASSERT_TRUE(homeShows(road));
        }
        ASSERT_TRUE(toTheCheckMark()) << "the photo was not made ready to save";
        tap(road, kEditorNextButton);
        std::this_thread::sleep_for(std::chrono::milliseconds(closeAfterMs(random)));
        ASSERT_TRUE(road.quit()) << "the app did not end with status 0";
    }
}

void expectEveryPhotoOnceAfterTheNextStart(Road& road, std::size_t photos) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(road.launch()) << road.error();
    ASSERT_TRUE(homeShows(road));
    tap(road, kHomeCameraButton);
    ASSERT_TRUE(cameraShows(road));
    const auto keepingFolder = road.home() / "Library/Caches/velmo";
    ASSERT_TRUE(road.waitUntil([&] {
        std::error_code ec;
        return !fs::exists(keepingFolder, ec) || fs::is_empty(keepingFolder, ec);
    })) << "kept photos were not taken into the library";
    road.waitForIdle();
    const auto files = road.libraryPhotos();
    EXPECT_EQ(files.size(), photos) << "a photo was lost or is in the library twice";
    std::set<std::string> contents;
    for (const auto& file : files) contents.insert(snapora::testing::readFile(file));
    EXPECT_EQ(contents.size(), files.size()) << "one photo is in the library twice";
    road.expectNoLogLine("ending without them");
}

}  // namespace snapora::roads::AppSteps
