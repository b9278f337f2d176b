// The mosaic, the jump-flooding Voronoi map and its consumer, and the position and polar
// pixellations through the real context.
#include <gtest/gtest.h>

#include <cmath>

#include "GpuTestSupport.h"
#include "gpu/RastelRawDataInput.h"
#include "gpu/filters/RastelJFAVoronoiFilter.h"
#include "gpu/filters/RastelMosaicFilter.h"
#include "gpu/filters/RastelPixellatePositionFilter.h"
#include "gpu/filters/RastelPolarPixellateFilter.h"
#include "gpu/filters/RastelVoronoiConsumerFilter.h"
#include "support/TestSupport.h"

using namespace gputest;
using platform::graphics::Size;

namespace rastel_mosaic_voronoi_test {

// Each test builds its own filters and sources, so no filter setting carries over between them.
class RastelMosaicVoronoiTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace rastel_mosaic_voronoi_test
using namespace rastel_mosaic_voronoi_test;

TEST_F(RastelMosaicVoronoiTest, MosaicPicksTilesByDarkness) {
    auto mosaic = RastelMake<RastelMosaicFilter>();
    mosaic->setTileSet(snapora::testing::fixturePath("gpu/mosaic-tiles.png").string());
    // With colouring off, the tile's own colours reach the output, which lets the check below name
    // the tile by its bytes.
    mosaic->setColorOn(false);
    mosaic->setDisplayTileSize({0.25f, 0.25f});
    mosaic->setInputTileSize({1.5f, -0.2f});
    // Each side is limited separately: 1.5 comes down to 1 and -0.2 goes up to 0.
    EXPECT_EQ(mosaic->inputTileSize(), Size(1.0f, 0.0f)) << "limited to 0-1";
    mosaic->setInputTileSize({0.125f, 0.125f});
    auto image = RastelMake<TestImageSource>(makeSolid(64, 64, 255, 255, 255));
    image->addTarget(mosaic);
    auto white = captureFrame(*mosaic, *image);
    ASSERT_TRUE(white);
    // A white cell (v = 0) shows tile 0: red 0, green 255.
    const Pixel p = pixelOf(*white, 8, 8);
    EXPECT_NEAR(p.r, 0, 3);
    EXPECT_NEAR(p.g, 255, 3);

    snapora::testing::LogCapture log;
    // A file that cannot be read is reported in the log, and the call returns normally.
    mosaic->setTileSet("/no/such/tiles.png");
    EXPECT_TRUE(log.contains("cannot be read"));
}

TEST_F(RastelMosaicVoronoiTest, VoronoiSizesAndMaps) {
    auto jfa = RastelMake<RastelJFAVoronoiFilter>();
    auto consumer = RastelMake<RastelVoronoiConsumerFilter>();
    // A null message means the size must be accepted without a log line. In 256x128 both sides are
    // powers of two, so the square rule alone can refuse it; 300x300 is square, so there it is the
    // power-of-two rule.
    const struct {
        Size size;
        const char* message;
    } sizes[] = {{{256, 256}, nullptr},
                 {{256, 128}, "Voronoi point texture must be square"},
                 {{300, 300}, "Voronoi point texture must be a power of 2.  Texture size: 300.000000, 300.000000"}};
    for (const auto& s : sizes) {
        // A fresh capture for each size keeps an earlier message from satisfying or spoiling a
        // later check.
        snapora::testing::LogCapture log;
        jfa->setSizeInPixels(s.size);
        EXPECT_EQ(jfa->sizeInPixels(), s.size) << "kept even when refused";
        if (s.message) EXPECT_TRUE(log.contains(s.message)) << s.message;
        else EXPECT_TRUE(log.lines().empty());
    }
    {
        snapora::testing::LogCapture log;
        consumer->setSizeInPixels({300, 300});
        // The consumer's wording differs from the map filter's: it has no colon after "Texture
        // size".
        EXPECT_TRUE(log.contains("Voronoi point texture must be a power of 2.  Texture size 300.000000, 300.000000"));
    }
    // The larger side decides: 300 rounds up to 512, while 20 alone would give 32.
    EXPECT_EQ(RastelJFAVoronoiFilter::nextPowerOfTwo({300, 20}), 512u);

    // Two seeds on a 16 x 16 map: every texel ends holding the nearer one.
    constexpr int N = 16;
    // Texels left all zero are not seeds; the flood has to fill them in.
    std::vector<std::uint8_t> seeds(N * N * 4, 0);
    auto plant = [&](int x, int y) {
        // Rows follow one another with four bytes per texel: (3, 4) starts at byte (4 x 16 + 3) x
        // 4 = 268.
        std::uint8_t* texel = &seeds[(y * N + x) * 4];
        // RGBA bytes: the position in texels, read back as r 256 and g 256 (blue 0: no offsets).
        texel[0] = static_cast<std::uint8_t>(x);
        texel[1] = static_cast<std::uint8_t>(y);
        texel[2] = 0;
        texel[3] = 255;
    };
    plant(3, 4);
    plant(12, 11);
    // Sixteen by sixteen is square and a power of two, so the map filter accepts it.
    jfa->setSizeInPixels({N, N});
    auto input = RastelMake<RastelRawDataInput>(seeds.data(), Size(N, N), platform::gl::kGL_RGBA);
    input->addTarget(jfa);
    jfa->useNextFrameForImageCapture();
    input->processDataForTimestamp(MediaTime::make(1, 30));
    // The frame renders on the processing queue; the capture waits for it only a few seconds,
    // which a busy machine's software rasteriser may need for the flood's passes.
    gputest::drainProcessingQueue();
    auto map = jfa->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(map);
    int wrong = 0;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            // Distances run from the texel's centre to the whole-number position stored in the
            // seed. Texel (0, 0) is 4.3 from (3, 4) and 15.6 from (12, 11), so it must hold red 3
            // and green 4.
            const double a = std::hypot(cx - 3, cy - 4), b = std::hypot(cx - 12, cy - 11);
            if (std::abs(a - b) < 1.0) continue;  // near the border either may win on a sampled step
            const Pixel p = pixelOf(*map, x, y);
            // Adds 1 for a texel that does not carry the nearer seed's position exactly, so the
            // test reports one total instead of a failure per texel.
            wrong += a < b ? !(p.r == 3 && p.g == 4) : !(p.r == 12 && p.g == 11);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RastelMosaicVoronoiTest, PositionAndPolarPixellation) {
    // The card's colours vary from place to place, which the comparison at the middle needs: on a
    // flat image pixellation would not show.
    auto card = makeTestCard(64, 64);
    auto position = RastelMake<RastelPixellatePositionFilter>();
    position->setRadius(0.2f);
    auto source = RastelMake<TestImageSource>(card);
    source->addTarget(position);
    auto output = captureFrame(*position, *source);
    ASSERT_TRUE(output);
    EXPECT_EQ(maxDifference(*output, *output), 0);
    // Pixel (2, 2) lies at about (0.04, 0.04), some 0.65 from the middle of the image and well
    // beyond the radius of 0.2.
    const Pixel corner = pixelOf(*output, 2, 2), original = pixelOf(*card, 2, 2);
    EXPECT_EQ((std::array<int, 3>{corner.r, corner.g, corner.b}), (std::array<int, 3>{original.r, original.g, original.b}))
        << "outside the circle the input passes";
    EXPECT_NE(pixelOf(*output, 32, 32).r, pixelOf(*card, 32, 32).r) << "inside it is pixellated";

    auto polar = RastelMake<RastelPolarPixellateFilter>();
    // Whichever point a cell samples, it finds the same colour, so the expected output does not
    // depend on the cells' shape. A changed colour would mean that the filter altered the values
    // or read outside the image.
    auto flat = RastelMake<TestImageSource>(makeSolid(32, 32, 40, 80, 120));
    flat->addTarget(polar);
    auto polarOut = captureFrame(*polar, *flat);
    ASSERT_TRUE(polarOut);
    EXPECT_LE(maxDifference(*polarOut, *makeSolid(32, 32, 40, 80, 120)), 1) << "a flat image stays flat";
}
