// Reviewed renders of the portrait with hand-set geometry (the rectangles detection gives it),
// kept in tests/fixtures/beauty/: any drift of the engine's arithmetic beyond one step fails.
// SNAPORA_UPDATE_BEAUTY_GOLDEN=1 writes them anew (review the pictures before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "BeautyTestSupport.h"

using namespace beautytest;

namespace {

struct Golden {
    const char* file;
    // Pairs a golden leaves out are zero-initialised: the skin entry lists two, so operation types
    // 2 to 7 run at level 0.
    int levels[8][2];  // (left, right) per operation type
};

// Returns void because a fatal gtest assertion leaves its function without a value. The right eye
// is the one with the larger x in the picture.
void setPortraitFace() {
    const _tagCOEFFECTRect face{165, 45, 116, 136}, rightEye{234, 95, 27, 17}, leftEye{190, 95, 25, 15},
        chin{198, 155, 52, 13}, mouth{197, 131, 52, 27};
    // All five rectangles share one type, so the compiler would not notice a swap: right eye comes
    // before left, and chin before mouth.
    ASSERT_EQ(BeautyEngineSetFace(&face, &rightEye, &leftEye, &chin, &mouth), 0);
}

}  // namespace

TEST(BeautyEngineGoldenTest, PortraitRendersStayWithinOneStepOfTheReviewedOnes) {
    resetEngine();
    const Pixels portrait = beautytest::portrait();
    ASSERT_EQ(portrait.width, 512);
    ASSERT_EQ(BeautyEngineSetImage(portrait.bytes.data(), 512, 512, 2048, 0, 0), 0);
    setPortraitFace();
    const Golden goldens[] = {
        {"beauty/portrait-skin.png", {{0, 20}, {0, 40}}},
        {"beauty/portrait-shape.png", {{0, 20}, {0, 40}, {70, 70}, {80, 80}, {0, 0}, {40, 40}, {0, 0}, {80, 80}}},
    };
    // Only the variable's presence counts, so setting it to 0 also switches to writing.
    const bool update = std::getenv("SNAPORA_UPDATE_BEAUTY_GOLDEN") != nullptr;
    for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.file);
        _Operation op{};
        for (int t = 0; t < 8; ++t) op.leftLevels[t] = golden.levels[t][0], op.rightLevels[t] = golden.levels[t][1];
        const auto rendered = render(op, portrait);
        ASSERT_FALSE(rendered.empty());
        const auto path = snapora::testing::fixturePath(golden.file);
        if (update) {
            std::vector<std::uint8_t> bytes = rendered;
            auto image = SPXFilterHelper::imageWithBits_size_scale_alphaPremultiply(bytes, {512, 512}, 1, false);
            auto png = platform::graphics::imagePNGRepresentation(*image);
            ASSERT_TRUE(png);
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
            // An update run compares nothing with the stored picture.
            continue;
        }
        const Pixels expected = loadFixture(golden.file);
        // Fatal, because the loop below indexes both buffers by the rendered size.
        ASSERT_EQ(expected.bytes.size(), rendered.size());
        int worst = 0;
        // Bytes promote to int before the subtraction, so 3 - 5 gives -2 and counts as 2 instead
        // of wrapping.
        for (std::size_t i = 0; i < rendered.size(); ++i) worst = std::max(worst, std::abs(expected.bytes[i] - rendered[i]));
        EXPECT_LE(worst, 1);
        // A render identical to its source would pass the comparison above if the stored picture
        // were itself an unchanged portrait.
        EXPECT_NE(rendered, portrait.bytes);
    }
    resetEngine();
}
