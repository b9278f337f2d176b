/*
 * Writes small one-coloured images through the create functions and checks the resulting JPEG
 * files on disk, reading beauty images back by index. A session's beauty images live together in
 * beautyTemp, and ending the session moves that folder into tempTrash or deletes it. Home
 * backgrounds have a folder for each kind, which is replaced or removed as a whole. File names are
 * mostly fixed and trash entries are counted, so the tests need a sandbox that starts out empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "foundation/SPXUtility+TempImage.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/ImageMetadata.h"
#include "support/TestSupport.h"

using namespace SPXUtility;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::ImageOrientation;
using snapora::testing::LogCapture;
using snapora::testing::readFile;
using snapora::testing::writeFile;
namespace fs = std::filesystem;

namespace {

fs::path caches() { return platform::foundation::Sandbox::current().caches(); }

// The orientation is only attached to the image; the 16 x 8 pixels are the same for each value.
ImagePtr solid(std::uint32_t argb, ImageOrientation orientation = ImageOrientation::Up) {
    return Image::imageWithCGImage(Bitmap::createFilled(16, 8, argb), 1, orientation);
}

// Looks for the JPEG start marker FF D8, since the .dat extension says nothing about the content.
bool isJpeg(const fs::path& path) { return readFile(path).starts_with("\xFF\xD8"); }

}  // namespace

TEST(SPXUtilityTempImageTest, WritesJpegFilesWhereThePathsSay) {
    const std::string source = createSourceImage(solid(0xFFFF0000u));
    // The source image has one fixed path, so a new one takes the place of the last, while each
    // edit source image gets a path of its own.
    EXPECT_EQ(source, SPXUtility::sourceImageFullPath());
    EXPECT_TRUE(isJpeg(source));

    const std::string first = createEditSourceImage(solid(0xFF00FF00u));
    const std::string second = createEditSourceImage(solid(0xFF0000FFu));
    EXPECT_NE(first, second) << "edit source images accumulate";
    EXPECT_TRUE(isJpeg(first));
    EXPECT_TRUE(isJpeg(second));

    // The orientation travels in the file.
    createBeautySourceImage_index(solid(0xFF0000FFu, ImageOrientation::Right), 2);
    ImagePtr back = getBeautyTempImageWithIndex(2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->imageOrientation(), ImageOrientation::Right);
    // The middle of the 16 x 8 bitmap. Red below 8 and blue above 247 leave a little room for JPEG
    // rounding.
    const std::uint32_t p = back->CGImage()->pixelAt(8, 4);
    EXPECT_LT(p >> 16 & 0xFF, 8u);
    EXPECT_GT(p & 0xFF, 247u) << "quality 1.0 keeps the colour";
    // An index that was not written gives null and not a neighbouring image.
    EXPECT_EQ(getBeautyTempImageWithIndex(3), nullptr);
}

TEST(SPXUtilityTempImageTest, AFailedWriteLeavesNoOlderImageBehind) {
    createBeautySourceImage_index(solid(0xFFFF0000u), 0);
    ASSERT_TRUE(getBeautyTempImageWithIndex(0));
    // Starts after the good write, so the single line counted below covers just the failed write
    // and the read that follows it.
    LogCapture log;
    createBeautySourceImage_index(nullptr, 0);
    EXPECT_EQ(getBeautyTempImageWithIndex(0), nullptr) << "the red image must not come back";
    EXPECT_EQ(log.lines().size(), 1u);

    createSourceImage(solid(0xFFFF0000u));
    // The path comes back even when nothing was written, so a caller has to look at the file to
    // learn whether the write worked.
    const std::string path = createSourceImage(nullptr);
    EXPECT_FALSE(fs::exists(path));
}

TEST(SPXUtilityTempImageTest, BeautyImagesGoToTheTrashUnderUniqueNames) {
    createBeautySourceImage_index(solid(0xFFFF0000u), 0);
    moveTempBeautyImageToTrash();
    // The whole folder is moved and not file by file, which also ends reading by index until a new
    // image is written.
    EXPECT_FALSE(fs::exists(caches() / "beautyTemp"));
    EXPECT_EQ(getBeautyTempImageWithIndex(0), nullptr);

    // A second session within the same second finds the time-stamped name taken.
    createBeautySourceImage_index(solid(0xFF00FF00u), 0);
    moveTempBeautyImageToTrash();
    EXPECT_FALSE(fs::exists(caches() / "beautyTemp"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(caches() / "tempTrash")) {
        names.push_back(entry.path().filename().string());
        // Each trash entry is the folder of one session, and its images keep their file names
        // inside.
        EXPECT_TRUE(isJpeg(entry.path() / "beautyTempImage0.dat"));
    }
    EXPECT_EQ(names.size(), 2u);
    for (const std::string& name : names) EXPECT_TRUE(name.starts_with("beautyTrash")) << name;

    moveTempBeautyImageToTrash();  // nothing to move: nothing happens
    // The count stays at two, so a call without images does not leave an empty trash folder
    // either.
    EXPECT_EQ(std::distance(fs::directory_iterator(caches() / "tempTrash"), fs::directory_iterator()), 2);
}

TEST(SPXUtilityTempImageTest, WhenTheTrashCannotTakeThemTheImagesAreDeleted) {
    // A plain file occupies the folder's path, so no folder can be made there and the move has to
    // fail.
    writeFile(caches() / "tempTrash", "a file where the trash folder should be");
    createBeautySourceImage_index(solid(0xFFFF0000u), 1);
    LogCapture log;
    moveTempBeautyImageToTrash();
    EXPECT_FALSE(fs::exists(caches() / "beautyTemp"));
    EXPECT_EQ(getBeautyTempImageWithIndex(1), nullptr) << "no stale image is read back";
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(SPXUtilityTempImageTest, HomeBackgroundsAreReplacedOrRemovedWithTheirFolder) {
    const fs::path path = SPXUtility::homeBackgroundImageFullPath();
    // Also creates the folder, so the call below meets an existing one with foreign content.
    writeFile(path.parent_path() / "leftover.tmp", "x");
    createHomeBackgroundImage(solid(0xFFFF0000u));
    EXPECT_TRUE(isJpeg(path));
    EXPECT_FALSE(fs::exists(path.parent_path() / "leftover.tmp")) << "the folder is made anew";

    createHomeBackgroundThumbnailImage(solid(0xFF00FF00u));
    createHomeBackgroundFilteredImage(solid(0xFF0000FFu));
    EXPECT_TRUE(isJpeg(SPXUtility::homeBackgroundThumbnailImageFullPath()));
    EXPECT_TRUE(isJpeg(SPXUtility::homeBackgroundFilteredImageFullPath()));

    // A null image takes away the old background and its folder. The thumbnail survives because it
    // lies in a different folder.
    createHomeBackgroundImage(nullptr);
    EXPECT_FALSE(fs::exists(path.parent_path()));
    EXPECT_TRUE(fs::exists(SPXUtility::homeBackgroundThumbnailImageFullPath())) << "the others stay";
}
