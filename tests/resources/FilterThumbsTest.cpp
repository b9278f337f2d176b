// The camera's look thumbnails made at build time (tools/filter-thumbs): one per look of the
// catalogue in the assembled classic.bundle, all of one size, the first the plain photo upright
// (as the source photo shows it) and every other one a visibly different picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PngCodec.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using platform::graphics::Bitmap;

namespace {

std::shared_ptr<Bitmap> readPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.empty() ? nullptr : platform::graphics::PngCodec::decode(bytes.data(), bytes.size());
}

// Mean absolute difference per colour channel, in 0-255.
double meanDifference(const Bitmap& a, const Bitmap& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            for (int shift : {0, 8, 16}) sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Mean colour of each cell of a grid x grid division of the square (x0, y0, side) of a bitmap;
// flipY or flipX read the cells mirrored.
std::vector<double> cellMeans(const Bitmap& b, double x0, double y0, double side, int grid, bool flipX, bool flipY) {
    std::vector<double> means;
    const double cell = side / grid;
    for (int gy = 0; gy < grid; ++gy)
        for (int gx = 0; gx < grid; ++gx) {
            const int cx = flipX ? grid - 1 - gx : gx, cy = flipY ? grid - 1 - gy : gy;
            double sum[3] = {0, 0, 0};
            int count = 0;
            for (int y = int(y0 + cy * cell); y < int(y0 + (cy + 1) * cell); ++y)
                for (int x = int(x0 + cx * cell); x < int(x0 + (cx + 1) * cell); ++x, ++count) {
                    const std::uint32_t p = b.pixelAt(x, y);
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (16 - 8 * c)) & 0xFF;
                }
            for (double v : sum) means.push_back(count ? v / count : 0);
        }
    return means;
}

double meanCellDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / a.size();
}

TEST(FilterThumbs, ThePlainThumbnailIsTheSourcePhotoUpright) {
    const fs::path folder = snapora::testing::buildResourcesPath() / "classic.bundle" / "live_filter_thumb";
    std::string key = SPXFilterManager::filterNameWithFilterType(0);
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto thumb = readPng(folder / ("filter_thumb_" + key + ".png"));
    // tests/fixtures/<name> -> the repository's resources/tour/coffee.png, the tool's source photo.
    const fs::path source =
        snapora::testing::fixturePath("photo").parent_path().parent_path().parent_path() / "resources" / "tour" / "coffee.png";
    auto photo = readPng(source);
    ASSERT_TRUE(thumb);
    ASSERT_TRUE(photo) << source;
    const double side = std::min(photo->width(), photo->height());
    const double x0 = (photo->width() - side) / 2, y0 = (photo->height() - side) / 2;
    const int grid = 10;
    const auto shown = cellMeans(*thumb, 0, 0, thumb->width(), grid, false, false);
    const double upright = meanCellDifference(shown, cellMeans(*photo, x0, y0, side, grid, false, false));
    const double upsideDown = meanCellDifference(shown, cellMeans(*photo, x0, y0, side, grid, false, true));
    const double mirrored = meanCellDifference(shown, cellMeans(*photo, x0, y0, side, grid, true, false));
    // Scaling leaves a few levels per cell; a turned or mirrored photo differs far more.
    EXPECT_LT(upright, 6.0);
    EXPECT_GT(upsideDown, upright + 10.0);
    EXPECT_GT(mirrored, upright + 10.0);
}

TEST(FilterThumbs, EveryLookHasItsThumbnailAndEachDiffersFromThePlainPhoto) {
    const fs::path folder = snapora::testing::buildResourcesPath() / "classic.bundle" / "live_filter_thumb";
    SPXFilterManager catalogue;
    ASSERT_EQ(catalogue.allFilterModelList().size(), 55u);
    std::map<int, std::shared_ptr<Bitmap>> thumbs;
    for (const auto& model : catalogue.allFilterModelList()) {
        std::string key = model->filterNameKey().value_or("");
        for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const fs::path file = folder / ("filter_thumb_" + key + ".png");
        auto bitmap = readPng(file);
        ASSERT_TRUE(bitmap) << file;
        EXPECT_EQ(bitmap->width(), 130) << file;
        EXPECT_EQ(bitmap->height(), 130) << file;
        thumbs[model->filterID()] = bitmap;
    }
    // The plain photo is the cut of the tour's coffee picture, not a blank square.
    const auto& plain = *thumbs.at(0);
    const std::uint32_t corner = plain.pixelAt(0, 0), centre = plain.pixelAt(65, 65);
    EXPECT_NE(corner, centre);
    EXPECT_EQ(corner >> 24, 0xFFu) << "opaque";

    for (const auto& [id, bitmap] : thumbs) {
        if (id == 0) continue;
        // 2/255 on average is beyond what encoding could leave of an unchanged picture.
        EXPECT_GT(meanDifference(*bitmap, plain), 2.0) << "look " << id << " " << SPXFilterManager::filterNameWithFilterType(id);
    }
}

}  // namespace
