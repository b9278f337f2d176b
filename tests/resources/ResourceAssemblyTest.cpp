// Assembling the resources folder from the source resources and the drawn artwork.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "ResourceAssembly.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace snapora::testing;

namespace resource_assembly_test {

// Every path under folder (links not followed), relative to it.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> paths;
    // The iterator does not enter linked folders, so a linked "tour" is one entry and
    // "tour/photo.png" is not listed. That lets a listing tell a link from a merged folder. The
    // relative path is worked out from the text alone, since resolving the link would lead out of
    // the folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.insert(entry.path().lexically_relative(folder).generic_string());
    return paths;
}

// Gives each test its own temporary tree with a source folder, a generated folder and the path of
// the output. The output is not created here, so a test can also check that a failed run leaves
// none.
class ResourceAssemblyTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = makeTempDir("assembly");
        source_ = base_ / "resources";
        generated_ = base_ / "generated";
        out_ = base_ / "build" / "resources";
        // The entries cover the different cases: Info.plist and tour exist only in the source,
        // classic.bundle only among the generated files, and skin.bundle in both. The contents
        // "hand-made" and "drawn" show which side a file in the output came from.
        writeFile(source_ / "Info.plist", "info");
        writeFile(source_ / "tour" / "photo.png", "photo");
        writeFile(source_ / "skin.bundle" / "skin_palettes.json", "{}");
        writeFile(source_ / "skin.bundle" / "end_close_skin_flat@2x.png", "hand-made");
        writeFile(generated_ / "skin.bundle" / "end_close_skin_flat@2x.png", "drawn");
        writeFile(generated_ / "skin.bundle" / "end_close_skin_flat@3x.png", "drawn");
        writeFile(generated_ / "classic.bundle" / "beauty" / "frame_01@2x.png", "drawn");
        // Lies beside the generated bundles, not inside one, so it must not turn up in the output.
        writeFile(generated_ / "manifest.tsv", "not a resource");
    }

    // A failed run is reported but does not stop the test, and the result is returned either way.
    skinart::AssemblyResult assemble() {
        skinart::AssemblyResult result;
        std::string error;
        EXPECT_TRUE(skinart::assembleResources(source_, generated_, out_, &result, &error)) << error;
        return result;
    }

    fs::path base_, source_, generated_, out_;
};

}  // namespace resource_assembly_test
using namespace resource_assembly_test;

TEST_F(ResourceAssemblyTest, LinksSourceEntriesWholeAndMergesTheDrawnBundles) {
    const auto result = assemble();
    EXPECT_EQ(listing(out_), (std::set<std::string>{"Info.plist", "tour", "skin.bundle", "skin.bundle/skin_palettes.json",
                                                     "skin.bundle/end_close_skin_flat@2x.png",
                                                     "skin.bundle/end_close_skin_flat@3x.png", "classic.bundle",
                                                     "classic.bundle/beauty", "classic.bundle/beauty/frame_01@2x.png"}));
    // A folder found only in the source can be one link. skin.bundle takes files from both sides,
    // so it has to be a real folder with entries of its own.
    EXPECT_TRUE(fs::is_symlink(out_ / "tour"));
    EXPECT_FALSE(fs::is_symlink(out_ / "skin.bundle"));
    EXPECT_EQ(readFile(out_ / "tour" / "photo.png"), "photo");
    EXPECT_EQ(readFile(out_ / "classic.bundle" / "beauty" / "frame_01@2x.png"), "drawn");
    // A hand-made file in the source replaces the drawing of the same name.
    EXPECT_EQ(readFile(out_ / "skin.bundle" / "end_close_skin_flat@2x.png"), "hand-made");
    // Precedence goes file by file: the hand-made @2x does not hide the drawn @3x, and only the
    // @2x is listed as shadowed.
    EXPECT_EQ(readFile(out_ / "skin.bundle" / "end_close_skin_flat@3x.png"), "drawn");
    EXPECT_EQ(result.shadowed, (std::vector<std::string>{"skin.bundle/end_close_skin_flat@2x.png"}));

    // Nothing to do the second time.
    const auto again = assemble();
    // With unchanged inputs the entries already in place are kept, not removed and linked again.
    EXPECT_EQ(again.linked, 0);
    EXPECT_EQ(again.removed, 0);
}

TEST_F(ResourceAssemblyTest, FollowsAddedAndRemovedEntriesOnTheNextRun) {
    assemble();
    fs::remove(source_ / "Info.plist");
    fs::remove_all(generated_ / "classic.bundle");
    writeFile(source_ / "collage.bundle" / "layout.json", "[]");
    writeFile(source_ / "skin.bundle" / "extra@2x.png", "new");

    const auto result = assemble();
    EXPECT_EQ(result.removed, 2);  // Info.plist, classic.bundle with its folder and file
    // A plain exists() follows the link, and its target was deleted above, so a dangling link left
    // in the output would look absent. symlink_status looks at the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(out_ / "Info.plist")));
    EXPECT_FALSE(fs::exists(out_ / "classic.bundle"));
    EXPECT_EQ(readFile(out_ / "collage.bundle" / "layout.json"), "[]");
    EXPECT_EQ(readFile(out_ / "skin.bundle" / "extra@2x.png"), "new");
}

TEST_F(ResourceAssemblyTest, NeverWritesThroughALinkedFolderIntoTheSource) {
    // An earlier layout linked skin.bundle as a whole; merging into it must not put the drawn
    // files into the source folder the link points at.
    fs::create_directories(out_);
    fs::create_directory_symlink(source_ / "skin.bundle", out_ / "skin.bundle");
    // Matches nothing in either input, so the run has to remove it.
    writeFile(out_ / "stray.txt", "left over");

    assemble();
    EXPECT_FALSE(fs::is_symlink(out_ / "skin.bundle"));
    // Had the merge gone through the old link, the drawn @3x file would appear in this source
    // listing.
    EXPECT_EQ(listing(source_ / "skin.bundle"), (std::set<std::string>{"skin_palettes.json", "end_close_skin_flat@2x.png"}));
    EXPECT_EQ(readFile(out_ / "skin.bundle" / "end_close_skin_flat@3x.png"), "drawn");
    EXPECT_FALSE(fs::exists(out_ / "stray.txt"));
}

TEST_F(ResourceAssemblyTest, AMissingSourceFolderIsAnError) {
    std::string error;
    // The result pointer may be null when the caller does not want the counts.
    EXPECT_FALSE(skinart::assembleResources(base_ / "nothing", generated_, out_, nullptr, &error));
    EXPECT_NE(error.find("no resources folder"), std::string::npos) << error;
    // The source is checked before anything is created, so the error leaves no half-made output
    // folder.
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(ResourceAssemblyTest, MergesTheBundlesOfFurtherGeneratedFolders) {
    const fs::path filters = base_ / "filters";
    writeFile(filters / "FilterFioro.bundle" / "tbl" / "star.tbl", "made");
    writeFile(filters / "FilterFioro.bundle" / "tbl" / "rose.tbl", "made");
    writeFile(filters / "manifest.tsv", "not a resource");
    writeFile(source_ / "FilterFioro.bundle" / "tbl" / "rose.tbl", "hand-made");
    skinart::AssemblyResult result;
    std::string error;
    // Several generated folders are passed as a list here, where assemble() passes a single one.
    // Bundles from both must arrive, and a hand-made file still wins over a generated one.
    ASSERT_TRUE(skinart::assembleResources(source_, {generated_, filters}, out_, &result, &error)) << error;
    EXPECT_FALSE(fs::is_symlink(out_ / "FilterFioro.bundle"));
    EXPECT_EQ(readFile(out_ / "FilterFioro.bundle" / "tbl" / "star.tbl"), "made");
    EXPECT_EQ(readFile(out_ / "FilterFioro.bundle" / "tbl" / "rose.tbl"), "hand-made");
    EXPECT_EQ(readFile(out_ / "classic.bundle" / "beauty" / "frame_01@2x.png"), "drawn");
    EXPECT_FALSE(fs::exists(out_ / "manifest.tsv"));

    // The folder left out on the next run takes its bundle's generated files with it.
    ASSERT_TRUE(skinart::assembleResources(source_, {generated_}, out_, &result, &error)) << error;
    // star.tbl came only from the folder now left out, so it goes. rose.tbl stays because the
    // source supplies it.
    EXPECT_FALSE(fs::exists(out_ / "FilterFioro.bundle" / "tbl" / "star.tbl"));
    EXPECT_EQ(readFile(out_ / "FilterFioro.bundle" / "tbl" / "rose.tbl"), "hand-made");
}
