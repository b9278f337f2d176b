// The older picker's records: edit state of an asset, the viewer box, sections of an album
// (count, look-up, removal and the position left after it) and the album's count on show.
#include <gtest/gtest.h>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetSection.h"
#include "gallery/legacy/KXAssetSections.h"
#include "gallery/legacy/KXCropPhotoDataSource.h"
#include "gallery/legacy/KXSelectedSectionDataSource.h"
#include "gallery/legacy/KXTakePhotoDataSource.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

#include <filesystem>
#include "platform/foundation/DeviceProfile.h"
#include "support/TestSupport.h"

namespace {

using platform::foundation::URL;

// The id in the address is what tells these assets apart; the look-up test below finds an asset by
// building the same address again.
std::shared_ptr<KXAsset> assetWithURL(const std::string& id) {
    auto asset = std::make_shared<KXAsset>();
    asset->setURL(URL::URLWithString("assets-library://asset/asset.JPG?id=" + id + "&ext=JPG"));
    asset->setGroupPersistID("album");
    return asset;
}

// Sections holding the given numbers of assets, named "s<i>-<j>".
std::shared_ptr<KXAssetSections> sectionsOf(std::initializer_list<int> counts, bool grouping = true) {
    auto sections = std::make_shared<KXAssetSections>();
    sections->setGroupingByDate(grouping);
    int total = 0, s = 0;
    for (int count : counts) {
        auto section = std::make_shared<KXAssetSection>();
        for (int j = 0; j < count; ++j)
            section->assets().push_back(assetWithURL("s" + std::to_string(s) + "-" + std::to_string(j)));
        sections->assetSectionArray().push_back(section);
        total += count;
        ++s;
    }
    // The total is kept apart from the arrays, so filling the sections does not set it. Tests may
    // also change it alone to reach cases that the arrays would not give.
    sections->setTotalAssetsCount(total);
    return sections;
}

TEST(KXRecordsTest, RotationReadsModuloFourAndDecidesEdited) {
    KXAsset asset;
    // Five quarter turns read as one, and four as none, so a full turn does not count as an edit.
    asset.setRotateCount(5);
    EXPECT_EQ(asset.rotateCount(), 1u);
    EXPECT_TRUE(asset.isEdited());
    asset.setRotateCount(4);
    EXPECT_FALSE(asset.isEdited());
    // The rotation reads 0 at this point, so the filter alone makes the asset edited.
    asset.setFilterIndex(3);
    EXPECT_TRUE(asset.isEdited());
}

TEST(KXRecordsTest, ViewerBoxTouchedByWideAndTallSizes) {
    // 320 x 568 points at scale 2: the box is 1136 x 1036 pixels.
    const auto wide = KXAsset::fullScreenSizeForSize({4000, 1000});
    EXPECT_FLOAT_EQ(wide.width, 1136);
    EXPECT_FLOAT_EQ(wide.height, 284);
    const auto tall = KXAsset::fullScreenSizeForSize({1000, 4000});
    EXPECT_FLOAT_EQ(tall.height, (568 - 50) * 2);
    EXPECT_FLOAT_EQ(tall.width, 259);
}

TEST(KXRecordsTest, SectionCountAndLookUp) {
    auto undated = sectionsOf({2, 3}, false);
    EXPECT_EQ(undated->sectionCount(), 1u);  // an undated list is one section
    // Without dates the total decides, not the array: any of the positive totals tried gives one
    // section, while 0 falls back to the two sections in the array.
    undated->setTotalAssetsCount(1);
    EXPECT_EQ(undated->sectionCount(), 1u) << "one photo in all is still one undated section";
    undated->setTotalAssetsCount(0);
    EXPECT_EQ(undated->sectionCount(), 2u);
    auto dated = sectionsOf({2, 3});
    EXPECT_EQ(dated->sectionCount(), 2u);
    EXPECT_EQ(dated->assetSection(2), nullptr);

    // Both results come back through these references, counted from 0. A failed search overwrites
    // them with 0x7fffffff instead of leaving the earlier 1 and 2, so a caller has to test for
    // that value before using them as indexes.
    std::int64_t section = 0, index = 0;
    dated->findAssetSection_assetIndex_withAssetURL(section, index, *URL::URLWithString("assets-library://asset/asset.JPG?id=s1-2&ext=JPG"));
    EXPECT_EQ(section, 1);
    EXPECT_EQ(index, 2);
    dated->findAssetSection_assetIndex_withAssetURL(section, index, *URL::URLWithString("assets-library://asset/asset.JPG?id=none&ext=JPG"));
    EXPECT_EQ(section, 0x7fffffff);
    EXPECT_EQ(index, 0x7fffffff);
}

// The position passed in is also the answer: after the call it names the asset to show next. With
// {3, 1} and the last section's only asset removed, that section goes and the place moves back to
// section 0, row 2. With {1, 2} and the first asset removed, the place stays 0, 0 but now means
// the former second section. When nothing is left, both are -1.
TEST(KXRecordsTest, RemovingLeavesThePositionOfTheNextAsset) {
    struct Row {
        const char* note;
        std::initializer_list<int> counts;
        std::int64_t section, row;
        std::int64_t expectedSection, expectedRow;
    } rows[] = {
        {"middle of a section: the next moves in", {3, 2}, 0, 1, 0, 1},
        {"last of a section: the next section's first", {3, 2}, 0, 2, 1, 0},
        {"last of the last section: its new last", {3, 2}, 1, 1, 1, 0},
        {"only one of the last section: the section before's last", {3, 1}, 1, 0, 0, 2},
        {"only one of an earlier section: the next section moves in", {1, 2}, 0, 0, 0, 0},
        {"the very last asset of all", {1}, 0, 0, -1, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        auto sections = sectionsOf(row.counts);
        const auto total = sections->totalAssetsCount();
        // A shared pointer of its own, so the asset stays alive while the sections drop theirs.
        auto asset = sections->assetSection(row.section)->assets()[static_cast<std::size_t>(row.row)];
        std::int64_t section = row.section, position = row.row;
        sections->removeAsset_section_row(asset, section, position);
        EXPECT_EQ(section, row.expectedSection);
        EXPECT_EQ(position, row.expectedRow);
        // The total is a stored number, so the removal has to lower it as well as shorten the
        // array.
        EXPECT_EQ(sections->totalAssetsCount(), total - 1);
    }
}

// The count on show is -1 while nothing is known, then the previous count, then the real one. A
// real count of 0 replaces the 12, so 0 must not be read as "not counted yet"; it also makes the
// album invalid.
TEST(KXRecordsTest, AlbumShowsItsPreviousCountWhileRecounted) {
    KXAssetGroup group;
    EXPECT_EQ(group.assetsCountForDisplay(), -1);
    group.setBeforeAssetsCount(12);
    EXPECT_EQ(group.assetsCountForDisplay(), 12);
    group.setAssetsCount(0);
    EXPECT_EQ(group.assetsCountForDisplay(), 0);
    EXPECT_FALSE(group.isValid());
}

}  // namespace

// ---- Data sources of handed-in images and of the picks ----

namespace {

std::shared_ptr<platform::graphics::Image> filledImage(int width, int height) {
    return platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(width, height, 0xff3080c0), 1);
}

}  // namespace

TEST(KXDataSourcesTest, CropSourceKeepsOneEditedFileAndReadsTheOriginalBack) {
    std::string original, firstEdited, secondEdited;
    // With the clock held still, file names built from the time alone would be equal, and the two
    // sources would overwrite each other's originals.
    KXUtility::setNowForTesting(platform::foundation::Date::now());  // one instant for both sources
    {
        auto source = std::make_shared<KXCropPhotoDataSource>(filledImage(40, 30));
        // A second source in the same instant (the clock does not move here) gets its own file.
        KXCropPhotoDataSource twin(filledImage(40, 30));
        // Paths are copied to strings outside the block because they are checked after the source
        // has been destroyed.
        original = source->originalImageTempPath();
        ASSERT_FALSE(original.empty());
        EXPECT_TRUE(std::filesystem::exists(original));
        EXPECT_NE(twin.originalImageTempPath(), original);
        EXPECT_TRUE(std::filesystem::exists(twin.originalImageTempPath()));

        source->setEditedImage(filledImage(20, 10));
        firstEdited = source->editedImageTempPath();
        // The widths 20, 22 and 40 differ so that the size of the shown image tells which picture
        // it is: first edit, second edit or original.
        source->setEditedImage(filledImage(22, 10));
        secondEdited = source->editedImageTempPath();
        // The second edit may use the same path again. The check fails only if the first file is
        // still there under a path of its own.
        EXPECT_FALSE(std::filesystem::exists(firstEdited) && firstEdited != secondEdited) << "the first edit's file went";
        EXPECT_TRUE(std::filesystem::exists(secondEdited));
        EXPECT_EQ(source->cropAsset()->fullScreenImage()->size().width, 22);

        // Dropping the edit clears the path and deletes the file, which is why the path was saved
        // beforehand. The shown image then returns to the original width of 40.
        source->removeEditedImage();
        EXPECT_TRUE(source->editedImageTempPath().empty());
        EXPECT_FALSE(std::filesystem::exists(secondEdited));
        ASSERT_TRUE(source->cropAsset()->fullScreenImage());
        EXPECT_EQ(source->cropAsset()->fullScreenImage()->size().width, 40) << "read back from the original's file";
    }
    EXPECT_FALSE(std::filesystem::exists(original)) << "the files go with the source";
    // Gives the clock back to the system, so that later tests do not run at the frozen instant.
    KXUtility::setNowForTesting(std::nullopt);
}

TEST(KXDataSourcesTest, TakeSourceShowsAtMost1280AndKeepsTheWholePhotoInItsFile) {
    std::string edited;
    {
        KXTakePhotoDataSource source(filledImage(3264, 2448));
        const auto shown = source.asset()->fullScreenImage();
        ASSERT_TRUE(shown);
        // The longer side is brought to 1280 and the other follows: 2448 x 1280 / 3264 = 960.
        EXPECT_EQ(shown->size().width, 1280);
        EXPECT_EQ(shown->size().height, 960);
        // Read while the source is alive, since the test makes no claim that the original outlasts
        // it.
        auto stored = platform::graphics::Image::imageWithContentsOfFile(source.originalImageTempPath());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size().width, 3264);
        // Set before the source is destroyed, as the end of the block is where the edited file
        // would go or stay. The crop source above takes its files with it.
        source.setUsingRedesign(true);
        source.setEditedImage(filledImage(64, 48));
        edited = source.editedImageTempPath();
    }
    EXPECT_TRUE(std::filesystem::exists(edited)) << "kept for the redesigned editor";
    // The file outlives its source here, so the test has to delete it.
    std::filesystem::remove(edited);
}

TEST(KXDataSourcesTest, SelectedSectionIsASnapshotTitledByWhatIsPicked) {
    const std::string bundle = "VomoGallery_CameraSkin.bundle";
    // With no picks there is still one section, holding 0 assets, so a caller can ask for its
    // title. The flag chooses the title: true for photos, false for videos.
    KXSelectedSectionDataSource empty(true, {}, bundle);
    EXPECT_EQ(empty.numberOfAssetSections(), 1);
    EXPECT_EQ(empty.numberOfAssets(), 0);
    EXPECT_EQ(empty.selectedSection()->sectionName(), "Selected Photos");
    std::vector<std::shared_ptr<KXAsset>> picks{std::make_shared<KXAsset>(), std::make_shared<KXAsset>()};
    KXSelectedSectionDataSource movies(false, picks, bundle);
    EXPECT_EQ(movies.selectedSection()->sectionName(), "Selected Videos");
    // Shortens the caller's list after the source was built. A source that held a reference to
    // that list would now count 1.
    picks.pop_back();
    EXPECT_EQ(movies.numberOfAssets(), 2) << "a later change of the picks does not reach it";
    EXPECT_EQ(movies.assetWithSection_row(0, 1), movies.selectedSection()->assets()[1]);
}
