// A person's whole photo library: the gallery's first screen (the camera roll by moments), the
// albums list, a rescan of an unchanged folder and the viewer's delete near the newest end, at
// 1k, 10k and 30k photos (SNAPORA_LIBRARY_BENCH_SIZES, e.g. "1000,3000", to change). Each size's
// library is made by the benchmark in a temporary folder, removed after: tiny JPEGs with EXIF
// dates over 18 years, in 20 to 200 album folders, a fifth of them in day sub-folders, a tenth at
// the library's top. Every figure is a ratio against a plain walk of the same folder in the same
// run (recursive listing with one stat a file), and the last lines say how each grows from one
// size to the next. The first scan (the index written) is printed beside them for the record.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gallery/SPXGalleryAlbumsDataController.h"
#include "gallery/SPXGalleryAssetsDataController.h"
#include "gallery/SPXGalleryMomentsDataController.h"
#include "gallery/SPXGalleryPhotoViewDataSource.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/LibrarySnapshot.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<int> sizes() {
    const char* text = std::getenv("SNAPORA_LIBRARY_BENCH_SIZES");
    std::vector<int> out;
    std::stringstream list(text && *text ? text : "1000,10000,30000");
    for (std::string item; std::getline(list, item, ',');)
        if (const int n = std::atoi(item.c_str()); n > 0) out.push_back(n);
    return out;
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The median of `runs` timings of body.
double median(int runs, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        body();
        times.push_back(seconds(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A tiny JPEG whose EXIF date is written in place for each file: the one template's bytes with
// the 19 characters of "yyyy:MM:dd HH:mm:ss" changed, so that making 30k photos costs their
// writes only.
struct Template {
    platform::foundation::Data bytes;
    std::vector<std::size_t> dateAt;  // every place the date stands
};

Template makeTemplate() {
    std::vector<std::uint8_t> pixels(16 * 12 * 4, 0x80);
    auto bitmap = platform::graphics::Bitmap::create(16, 12, platform::graphics::Bitmap::Format::ARGB32, pixels);
    const std::string date = "2000:01:01 00:00:00";
    platform::foundation::Dictionary exif{{"DateTimeOriginal", date}};
    auto jpeg = platform::graphics::ImageMetadata::write(*platform::graphics::JpegCodec::encode(*bitmap, 0.9f),
                                                         platform::foundation::Dictionary{{"{Exif}", exif}});
    Template made{*jpeg, {}};
    const auto& b = made.bytes;
    for (std::size_t i = 0; i + date.size() <= b.size(); ++i)
        if (std::memcmp(b.data() + i, date.data(), date.size()) == 0) made.dateAt.push_back(i);
    return made;
}

// n photos over 18 years (bursts of one to six shots an hour or so apart, a day or more between
// bursts), in albums of about 150 photos (20 to 200 of them).
void makeLibrary(const fs::path& root, int n, const Template& shape) {
    const int albums = std::clamp(n / 150, 20, 200);
    std::mt19937 rng(42);
    std::time_t when = 946684800;  // 2000-01-01
    const std::time_t span = 18LL * 365 * 24 * 3600;
    platform::foundation::Data bytes = shape.bytes;
    for (int i = 0; i < n; ++i) {
        when += rng() % 6 == 0 ? span / n * 5 : 1800 + static_cast<std::time_t>(rng() % 3000);
        std::tm parts{};
        gmtime_r(&when, &parts);
        char date[96];  // room for any int the fields could hold; the dates are 19 characters
        std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
        for (std::size_t at : shape.dateAt) std::memcpy(bytes.data() + at, date, 19);
        fs::path folder = root;
        if (i % 10 != 0) {
            folder /= "Album " + std::to_string(i / 7 % albums);
            if (i % 5 == 1) folder /= std::to_string(parts.tm_year + 1900) + "-" + std::to_string(parts.tm_yday);
        }
        fs::create_directories(folder);
        std::ofstream(folder / ("IMG_" + std::to_string(100000 + i) + ".JPG"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// The plain walk: every name below the folder, one stat a file.
std::size_t plainWalk(const fs::path& root) {
    std::size_t files = 0;
    struct stat st{};
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename().string().front() == '.') {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++files;
    }
    return files;
}

class MomentsDelegate : public SPXGalleryBaseAssetsDataControllerDelegate {
public:
    void assetsDataControllerWillChangeAssets() override {}
    void assetsDataControllerDidChangeAssetsWithInfo(const std::shared_ptr<SPXAssetsChange>&) override {}
    bool isAssetListAvailable() override { return true; }
};

class AlbumsDelegate : public SPXGalleryAlbumsDataControllerDelegate {
public:
    void albumsDataControllerWillChangeVisibleAssetCollections() override {}
    void albumsDataControllerDidChangeVisibleAssetCollections() override {}
    bool isAlbumListOnTop() override { return true; }
};

struct Figures {
    int photos = 0;
    double walk = 0, firstScan = 0, firstScreen = 0, albums = 0, rescan = 0, deleteMoments = 0, deleteAlbum = 0;
};

Figures measure(int n, const fs::path& base, const Template& shape) {
    Figures f;
    f.photos = n;
    const fs::path root = base / ("library-" + std::to_string(n));
    makeLibrary(root, n, shape);
    setenv("SNAPORA_PHOTOS", root.c_str(), 1);
    platform::photos::PhotoLibrary::resetForTesting();
    auto store = platform::photos::PhotoStore::shared();

    auto start = Clock::now();
    const auto listed = store->snapshot()->assets.size();
    f.firstScan = seconds(start);
    if (listed != static_cast<std::size_t>(n)) std::fprintf(stderr, "listed %zu of %d photos\n", listed, n);
    f.walk = median(5, [&] { (void)plainWalk(root); });

    auto momentsDelegate = std::make_shared<MomentsDelegate>();
    std::shared_ptr<SPXGalleryMomentsDataController> moments;
    f.firstScreen = median(3, [&] {
        moments = SPXGalleryMomentsDataController::initWithAssetCollection(std::make_shared<SPXAssetCollection>());
        moments->setDelegate(momentsDelegate);
        moments->fetch();
        if (!moments->waitUntilIdleForTesting(3600)) std::fprintf(stderr, "the moments never settled\n");
    });
    auto albumsDelegate = std::make_shared<AlbumsDelegate>();
    f.albums = median(3, [&] {
        auto albums = SPXGalleryAlbumsDataController::create();
        albums->setDelegate(albumsDelegate);
        albums->fetch();
        if (!albums->waitUntilIdleForTesting(3600)) std::fprintf(stderr, "the albums never settled\n");
    });
    f.rescan = median(5, [&] { store->refresh(); });

    // The viewer's delete near the newest end, on the main thread: the photo leaves the list it
    // pages through (the moments, and the camera roll as an album).
    auto roll = SPXGalleryAssetsDataController::initWithAssetCollection(
        std::make_shared<SPXAssetCollection>(std::make_shared<platform::photos::AssetCollection>(
            platform::photos::AssetCollection::kCameraRollIdentifier, "Camera Roll",
            platform::photos::AssetCollectionType::SmartAlbum,
            platform::photos::kAssetCollectionSubtypeSmartAlbumUserLibrary, "", 0)));
    roll->setDelegate(momentsDelegate);
    roll->fetch();
    roll->waitUntilIdleForTesting(3600);
    const auto removeNewest = [](const std::shared_ptr<SPXGalleryBaseAssetsDataController>& controller, int runs) {
        SPXGalleryPhotoViewAssetsDataSource source(controller);
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const std::size_t count = source.numberOfAssets();
            auto photo = source.assetAtIndex(count - 2 - static_cast<std::size_t>(i));
            const auto t = Clock::now();
            const bool removed = source.removeAsset(photo);
            times.push_back(seconds(t));
            if (!removed) std::fprintf(stderr, "the photo was not found\n");
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    f.deleteMoments = removeNewest(moments, 5);
    f.deleteAlbum = removeNewest(roll, 5);
    moments.reset();
    roll.reset();
    platform::photos::PhotoLibrary::resetForTesting();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return f;
}

}  // namespace

int main() {
    fs::path base = fs::temp_directory_path() / "snapora-library-bench-XXXXXX";
    std::string pattern = base.string();
    if (!mkdtemp(pattern.data())) return 2;
    base = pattern;
    setenv("SNAPORA_HOME", (base / "home").c_str(), 1);
    fs::create_directories(base / "home");
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);

    const Template shape = makeTemplate();
    if (shape.dateAt.empty()) {
        std::fprintf(stderr, "the template JPEG holds no date\n");
        return 2;
    }
    std::vector<Figures> all;
    for (int n : sizes()) {
        all.push_back(measure(n, base, shape));
        const Figures& f = all.back();
        std::printf("library of %d photos: plain walk %.2f ms; first screen %.2fx, albums list %.2fx, rescan %.2fx, "
                    "first scan %.1fx the walk; the viewer's delete near the newest end %.1f us (moments), %.1f us "
                    "(camera roll)\n",
                    f.photos, f.walk * 1e3, f.firstScreen / f.walk, f.albums / f.walk, f.rescan / f.walk,
                    f.firstScan / f.walk, f.deleteMoments * 1e6, f.deleteAlbum * 1e6);
        std::fflush(stdout);
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        const Figures &a = all[i - 1], &b = all[i];
        std::printf("growth from %d to %d photos (x%.1f): walk x%.2f, first screen x%.2f, albums list x%.2f, "
                    "rescan x%.2f, delete x%.2f (moments), x%.2f (camera roll)\n",
                    a.photos, b.photos, static_cast<double>(b.photos) / a.photos, b.walk / a.walk,
                    b.firstScreen / a.firstScreen, b.albums / a.albums, b.rescan / a.rescan,
                    b.deleteMoments / a.deleteMoments, b.deleteAlbum / a.deleteAlbum);
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return 0;
}
