/*
 * Packs small zip files into fresh temporary folders with the fixture writer, opens and unpacks
 * them through ZipArchive, and compares what lands on disk with what went in. UnzipOpenFile has to
 * come first, then UnzipFileTo, whose boolean chooses between replacing and keeping existing
 * files. Unreadable archives are expected to fail at the opening, while bad names, types, sizes
 * and links in the target folder fail at the unpacking. After a refusal the folders are listed
 * too, since leftovers would also be a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/ZipArchive.h"
#include "support/TestSupport.h"
#include "support/ZipFixtures.h"

using namespace platform::foundation;
namespace fs = std::filesystem;
using snapora::testing::makeTempDir;
using snapora::testing::readFile;
using snapora::testing::ZipFixtureEntry;

namespace {

// Every regular file under the folder, relative, sorted.
std::vector<std::string> filesUnder(const fs::path& folder) {
    // Anything that is not a directory is listed, so a link or fifo that got unpacked would show
    // up as an extra name. A folder that was never created gives an empty list, where the iterator
    // alone would throw.
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory()) names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ZipArchiveTest, WrittenArchiveExtractsEveryEntryAndPassesAnOutsideReader) {
    const fs::path dir = makeTempDir("zip");
    const fs::path archive = dir / "pack.zip";
    const std::string big(200000, 'x');
    ASSERT_TRUE(snapora::testing::writeZip(archive, {{"a.png", "alpha"},
                                                     {"sub/", "", 040755u},
                                                     {"sub/b.png", big},
                                                     {"./c.png", ""}}));
    // unzip -t judges the archive independently of ZipArchive and exits with 0 when it finds no
    // error; 2>&1 brings its complaints into the output shown on failure.
    const auto test = snapora::testing::runCommand("unzip -t '" + archive.string() + "' 2>&1");
    EXPECT_EQ(test.status, 0) << test.output;

    ZipArchive zip;
    ASSERT_TRUE(zip.UnzipOpenFile(archive.string()));
    // The folder counts as an entry but adds no bytes: 5 for "alpha" plus 200000 plus 0 for the
    // empty file gives 200005.
    EXPECT_EQ(zip.entries().size(), 4u);
    EXPECT_EQ(zip.totalDeclaredSize(), 5u + big.size());
    ASSERT_TRUE(zip.UnzipFileTo((dir / "out").string(), true)) << zip.lastError();
    EXPECT_TRUE(zip.UnzipCloseFile());
    EXPECT_EQ(filesUnder(dir / "out"), (std::vector<std::string>{"a.png", "c.png", "sub/b.png"}));
    EXPECT_EQ(readFile(dir / "out/a.png"), "alpha");
    EXPECT_EQ(readFile(dir / "out/sub/b.png"), big);

    // Overwriting replaces; without it an existing file is kept.
    snapora::testing::writeFile(dir / "out/a.png", "old");
    ZipArchive again;
    ASSERT_TRUE(again.UnzipOpenFile(archive.string()));
    // Keeping the existing file is still a success, and the same open archive can be unpacked
    // again with the other setting.
    ASSERT_TRUE(again.UnzipFileTo((dir / "out").string(), false));
    EXPECT_EQ(readFile(dir / "out/a.png"), "old");
    ASSERT_TRUE(again.UnzipFileTo((dir / "out").string(), true));
    EXPECT_EQ(readFile(dir / "out/a.png"), "alpha");
}

TEST(ZipArchiveTest, EntryNamesAreCheckedAndNormalised) {
    struct Case {
        const char* name;
        bool safe;
        const char* normalised;
    };
    // Normalising drops single dots, empty parts and the trailing slash. Two dots matter only as a
    // whole path part: a..b.png passes, while sub/.. is refused although it leads no higher than
    // the starting folder.
    const Case cases[] = {
        {"a.png", true, "a.png"},          {"sub/b.png", true, "sub/b.png"}, {"./x//y/", true, "x/y"},
        {"a..b.png", true, "a..b.png"},    {"../x.png", false, ""},          {"sub/../../x.png", false, ""},
        {"sub/..", false, ""},             {"/abs.png", false, ""},          {"C:x.png", false, ""},
        {"dir\\x.png", false, ""},         {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string normalised;
        EXPECT_EQ(ZipArchive::isSafeEntryName(c.name, &normalised), c.safe) << c.name;
        if (c.safe) {
            EXPECT_EQ(normalised, c.normalised) << c.name;
        }
    }
    // The explicit length keeps the NUL inside the view; made from the bare literal it would hold
    // only the "a".
    EXPECT_FALSE(ZipArchive::isSafeEntryName(std::string_view("a\0b", 3)));
}

TEST(ZipArchiveTest, HostileArchivesAreRefusedBeforeAnythingIsWritten) {
    // Mode 0120777 marks a symbolic link, whose content is its target, and 010644 a fifo. The last
    // three clash with the first.png that the loop puts ahead of them; two of them spell it
    // differently, so duplicates have to be found on normalised names.
    const std::vector<std::pair<const char*, ZipFixtureEntry>> hostile = {
        {"parent", ZipFixtureEntry("../x.png", "evil")},
        {"absolute", ZipFixtureEntry("/tmp/abs.png", "evil")},
        {"backslash", ZipFixtureEntry("..\\x.png", "evil")},
        {"link", ZipFixtureEntry("link.png", "/etc/passwd", 0120777u)},
        {"fifo", ZipFixtureEntry("pipe", "", 010644u)},
        // Two entries for one path: whichever came last would win.
        {"same name", ZipFixtureEntry("first.png", "again")},
        {"same path", ZipFixtureEntry("./first.png", "again")},
        {"file and folder", ZipFixtureEntry("first.png/", "", 040755u)},
    };
    for (const auto& [label, entry] : hostile) {
        const fs::path dir = makeTempDir("hostile");
        const fs::path archive = dir / "pack.zip";
        // A harmless entry first: a refusal must come before it is written.
        ASSERT_TRUE(snapora::testing::writeZip(archive, {{"first.png", "ok"}, entry})) << label;
        ZipArchive zip;
        ASSERT_TRUE(zip.UnzipOpenFile(archive.string())) << label;
        EXPECT_FALSE(zip.UnzipFileTo((dir / "out").string(), true)) << label;
        EXPECT_FALSE(zip.lastError().empty()) << label;
        // The whole test folder is listed, not just out, because ../x.png would land beside the
        // archive.
        EXPECT_EQ(filesUnder(dir), std::vector<std::string>{"pack.zip"}) << label;
    }
}

// A name with a NUL (which the writer will not take, so it is patched in) would be cut at the NUL
// by anything reading it as a C string: it is refused, not unpacked under its prefix.
TEST(ZipArchiveTest, ANameHoldingANulIsRefusedNotCutShort) {
    const fs::path dir = makeTempDir("nul");
    const fs::path archive = dir / "pack.zip";
    ASSERT_TRUE(snapora::testing::writeZip(archive, {{"first.png", "ok"}, {"a.pngXevil", "evil"}}));
    // Old and new name are both 10 bytes (5 + 1 + 4 for the new one), so the lengths and offsets
    // stored in the archive still hold. Without the count the string would end at the NUL.
    ASSERT_TRUE(snapora::testing::patchEntryName(archive, "a.pngXevil", std::string("a.png\0evil", 10)));
    ZipArchive zip;
    ASSERT_TRUE(zip.UnzipOpenFile(archive.string()));
    ASSERT_EQ(zip.entries().size(), 2u);
    EXPECT_EQ(zip.entries()[1].name, std::string("a.png\0evil", 10));
    EXPECT_FALSE(zip.UnzipFileTo((dir / "out").string(), true));
    EXPECT_EQ(filesUnder(dir), std::vector<std::string>{"pack.zip"});
}

TEST(ZipArchiveTest, DamagedArchivesFail) {
    const fs::path dir = makeTempDir("damaged");
    ZipArchive zip;
    EXPECT_FALSE(zip.UnzipOpenFile((dir / "missing.zip").string()));
    snapora::testing::writeFile(dir / "page.zip", "<html>404 Not Found</html>");
    EXPECT_FALSE(zip.UnzipOpenFile((dir / "page.zip").string()));
    snapora::testing::writeFile(dir / "empty.zip", "");
    EXPECT_FALSE(zip.UnzipOpenFile((dir / "empty.zip").string()));

    const fs::path broken = dir / "broken.zip";
    ASSERT_TRUE(snapora::testing::writeZip(broken, {{"a.png", "alpha"}, {"b.png", "beta"}, {"c.png", "gamma"}}));
    ASSERT_TRUE(snapora::testing::breakCentralDirectory(broken));
    EXPECT_FALSE(zip.UnzipOpenFile(broken.string()));

    // An entry inflating past its declared size stops the extraction; so does one short of it.
    // Neither leaves anything: not the partial entry, nor the whole one and the folder before it.
    const std::string body(50000, 'z');
    // The body really has 50000 bytes, so inflating it runs past 1000 and ends 10000 short of
    // 60000.
    for (const std::uint32_t declared : {1000u, 60000u}) {
        const fs::path archive = dir / ("size" + std::to_string(declared) + ".zip");
        ASSERT_TRUE(snapora::testing::writeZip(archive, {{"sub/ok.png", "fine"}, {"big.png", body}}));
        ASSERT_TRUE(snapora::testing::patchDeclaredSize(archive, "big.png", declared));
        ZipArchive sized;
        ASSERT_TRUE(sized.UnzipOpenFile(archive.string()));
        EXPECT_EQ(sized.totalDeclaredSize(), declared + 4);
        const fs::path out = dir / ("out" + std::to_string(declared));
        // Made beforehand because is_empty throws on a missing folder; the extraction must remove
        // what it added.
        fs::create_directories(out);
        EXPECT_FALSE(sized.UnzipFileTo(out.string(), true)) << declared;
        EXPECT_TRUE(fs::is_empty(out)) << declared;
    }
}

// Two kinds of link lead out of the target: sub is a folder on the way to an entry, a.png is the
// entry's own path. Following them would create b.png and victim.png in the outside folder.
TEST(ZipArchiveTest, ExtractionDoesNotFollowALinkPlantedInTheFolder) {
    const fs::path dir = makeTempDir("planted");
    const fs::path outside = makeTempDir("outside");
    fs::create_directories(dir / "out");
    fs::create_directory_symlink(outside, dir / "out/sub");
    fs::create_symlink(outside / "victim.png", dir / "out/a.png");
    ASSERT_TRUE(snapora::testing::writeZip(dir / "pack.zip", {{"sub/b.png", "beta"}}));
    ZipArchive zip;
    ASSERT_TRUE(zip.UnzipOpenFile((dir / "pack.zip").string()));
    EXPECT_FALSE(zip.UnzipFileTo((dir / "out").string(), true));
    ASSERT_TRUE(snapora::testing::writeZip(dir / "pack2.zip", {{"a.png", "alpha"}}));
    ASSERT_TRUE(zip.UnzipOpenFile((dir / "pack2.zip").string()));
    // Overwriting is on, so this refusal cannot come from the rule that keeps existing files.
    EXPECT_FALSE(zip.UnzipFileTo((dir / "out").string(), true));
    EXPECT_TRUE(filesUnder(outside).empty());
}
