// The camera's look thumbnails made at build time (tools/filter-thumbs): one per look of the
// catalogue in the assembled classic.bundle, all of one size, the first the plain photo and every
// other one a visibly different picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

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
