// Font states on disk and the font registration that keeps them in step, with real font files
// that are not installed on this machine.
#include "catalogue/SPXFontStateManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostTextHistory.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/SPXDiskData.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/StringDrawing.h"
#include "support/TestSupport.h"

using platform::foundation::Date;
using platform::graphics::Font;

namespace {

namespace fs = std::filesystem;

// The state manager and the disk data are shared objects, and both are dropped after each test so
// that the next one does not inherit fonts marked as downloaded or registered. The registration
// tests further down build on this fixture.
class SPXFontStateManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        SPXFontStateManager::resetSharedObjectForTesting();
        SPXDiskData::resetForTesting();
    }
};

// Two managers stand for two runs of the app. The name and the downloaded flag must survive the
// restart, while registration, a running download and the measured height belong to one run and
// must not.
TEST_F(SPXFontStateManagerTest, FreshStatesAreSavedAndRunStateIsNotKeptAcrossARestart) {
    {
        // This manager lives in its own block and is gone before the second one is made, so
        // whatever the second knows came from the file.
        SPXFontStateManager manager;
        auto fresh = manager.fontState(12);
        // Asking twice for an id returns the same state object. Callers rely on that when they
        // change a state through one handle and read it through another.
        EXPECT_EQ(manager.fontState(12), fresh);
        auto named = manager.fontState(13);
        named->setFontPostscriptName(std::string("Lobster-Regular"));
        named->setIsDownloaded(true);
        // This and the next two values are set so that their absence after the restart means
        // something: with the defaults left in place, the later checks would pass even if they
        // were saved.
        named->setIsRegistered(true);
        named->setIsDownloading(true);
        named->setFontHeight(31);
        EXPECT_EQ(manager.getFontStateFromPostScripName("Lobster-Regular"), named);
        // A lookup by name does not create a state, unlike the lookup by id above.
        EXPECT_FALSE(manager.getFontStateFromPostScripName("Nothing"));
        ASSERT_TRUE(manager.writeFontState());
    }
    // plistlib cannot hold the distant past (year 1); plistutil reads the file.
    auto read = snapora::testing::runCommand("plistutil -i '" + SPXFontStateManager::stateFilePath() + "' -f xml");
    EXPECT_EQ(read.status, 0);
    const std::string& xml = read.output;
    // The first key in the document is the fonts key when both searches stop at the same position.
    EXPECT_EQ(xml.find("<key>fonts</key>"), xml.find("<key>"));
    // State 12 was merely looked up and never changed, yet it is written. The three tabs also pin
    // the nesting: an entry inside the array inside the top dictionary.
    EXPECT_NE(xml.find("<key>fontId</key>\n\t\t\t<integer>12</integer>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<string>Lobster-Regular</string>"), std::string::npos);
    // The fresh state: not downloaded, valid without limit (4102412400 s after 1970), no name.
    EXPECT_NE(xml.find("<date>2099-12-31T15:00:00Z</date>"), std::string::npos) << xml;
    // Equal first and last positions mean the key occurs no more than once. Since Lobster's name
    // is in the file, state 12 was written without a name key rather than with an empty one.
    EXPECT_EQ(xml.find("<key>fontPostscriptName</key>"), xml.rfind("<key>fontPostscriptName</key>"));

    SPXFontStateManager restarted;
    auto state = restarted.fontState(13);
    EXPECT_TRUE(state->isDownloaded());
    EXPECT_FALSE(state->isRegistered());
    EXPECT_FALSE(state->isDownloading());
    EXPECT_EQ(state->fontHeight(), 0);
    EXPECT_EQ(state->fontPostscriptName(), "Lobster-Regular");
    EXPECT_FALSE(restarted.fontState(12)->fontPostscriptName());
    // A mark that was never looked at is kept as the distant past, and that date has to survive
    // the trip through the file.
    EXPECT_EQ(restarted.fontState(12)->lastCheckedNewMarkDate(), Date::distantPast());
}

// The state file is written by hand here, to feed the manager a value it does not write itself.
TEST_F(SPXFontStateManagerTest, DownloadStatusTwoReadsAsDownloadedAndExpiryWaitsForConfirmation) {
    const fs::path file = SPXFontStateManager::stateFilePath();
    // The folder has to be made first, since no manager has saved anything yet in this test. The
    // file is in place before the manager is created.
    fs::create_directories(file.parent_path());
    // The entry carries just three keys, so the reader also has to cope with a missing name, a
    // missing confirmation and a missing look at the new mark.
    snapora::testing::writeFile(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>fonts</key><array>
<dict><key>fontId</key><integer>5</integer><key>downloadStatus</key><integer>2</integer>
<key>useValidDate</key><date>2001-01-01T00:00:00Z</date></dict>
</array></dict></plist>)");
    SPXFontStateManager manager;
    auto state = manager.fontState(5);
    EXPECT_TRUE(state->isDownloaded());
    // Font 5 is downloaded, its validity ended in 2001 and nobody confirmed that, which together
    // make it wait. Confirming takes away the last condition. Font 6 is not in the file and gets a
    // fresh state, neither downloaded nor expired.
    EXPECT_TRUE(state->isWaitingForConfirmation());
    state->setIsExpiredConfirmed(true);
    EXPECT_FALSE(state->isWaitingForConfirmation());
    EXPECT_FALSE(manager.fontState(6)->isWaitingForConfirmation());
    ASSERT_TRUE(manager.writeFontState());
    auto read = snapora::testing::runCommand("plistutil -i '" + file.string() + "' -f xml");
    // The integer 2 is read as downloaded and saved as a plain true, so the number does not
    // survive the first save.
    EXPECT_NE(read.output.find("<key>downloadStatus</key>\n\t\t\t<true/>"), std::string::npos) << read.output;
}

TEST_F(SPXFontStateManagerTest, HeightsComeFromTheListOrAreMeasured) {
    SPXFontStateManager manager;
    // A name no font answers to gets the line height of the app's text font, the same font the
    // rows fall back to for the sample. Size 22 is the size the rows draw at, so the heights fit
    // that size alone.
    const float textFont = UIFontSPXAdditions::normalTextFontOfSize(22)->lineHeight();
    EXPECT_FLOAT_EQ(manager.getFontHeight("NoSuchFontAnywhere"), textFont);
    EXPECT_FLOAT_EQ(manager.getFontHeight("Zapfino"), Font::fontWithName("Zapfino", 22)->lineHeight());
}

// Parsing a catalogue looks up each font's state in the shared manager, so the test prepares
// states there and not in a manager of its own.
TEST_F(SPXFontStateManagerTest, CataloguesCarryTheirFontsStatesAndRawEntriesExpire) {
    auto states = SPXFontStateManager::sharedObject();
    auto known = states->fontState(21);
    known->setFontPostscriptName(std::string("Known-Regular"));
    known->setIsDownloaded(true);
    // A thousand seconds after 1970 is long past. Downloaded, past its date and not confirmed:
    // font 21 has to come out of the catalogue as waiting for confirmation.
    known->setUseValidDate(Date::withTimeIntervalSince1970(1000));
    // Font 21 has a name both in its state and in the catalogue, font 22 just in the catalogue,
    // and font 23 in neither.
    auto json = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"fonts":[{"id":21,"systemFontName":"Server-Name"},{"id":22,"systemFontName":"Kept-Name"},{"id":23}]})");
    ASSERT_TRUE(json);
    SPXCamFontList list(*json);
    ASSERT_EQ(list.list.size(), 3u);
    // The name in the state wins over "Server-Name". Font 22 has no name in its state, so the
    // catalogue's name is kept.
    EXPECT_EQ(list.list[0]->fontPostscriptName, "Known-Regular");
    EXPECT_TRUE(list.list[0]->isDownloaded);
    EXPECT_TRUE(list.list[0]->isWaitingForConfirmation());
    EXPECT_EQ(list.list[1]->fontPostscriptName, "Kept-Name");
    EXPECT_FALSE(list.list[1]->isWaitingForConfirmation());
    // Every font of the catalogue now has a state the next save writes.
    ASSERT_TRUE(states->writeFontState());
    // A separate manager reads the file back, so the name it finds was really saved.
    SPXFontStateManager reread;
    EXPECT_TRUE(reread.getFontStateFromPostScripName("Known-Regular"));
    auto entry = [](const std::string& text) { return *platform::foundation::JSONSerialization::JSONObjectWithData(text); };
    // A font that is not downloaded expires by its downloadable date, and a missing date counts as
    // expired. A downloaded font is judged by its state instead: font 21 has no date in its entry,
    // as font 30 has none, yet it does not expire while its confirmation is open.
    struct Row {
        const char* note;
        std::string json;
        bool expired;
    } rows[] = {
        {"not downloaded, no date", R"({"id":30})", true},
        {"not downloaded, far future", R"({"id":31,"downloadableDate":"2999-01-01T00:00:00+0000"})", false},
        {"not downloaded, long past", R"({"id":32,"downloadableDate":"2001-01-01T00:00:00+0000"})", true},
        {"downloaded past validity, unconfirmed", R"({"id":21})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(SPXCamFontList::isExpiredFont(entry(row.json)), row.expired);
    }
    // The entry is the same as in the last row and holds nothing but the id, so the changed answer
    // can come from nowhere but the shared state.
    known->setIsExpiredConfirmed(true);
    EXPECT_TRUE(SPXCamFontList::isExpiredFont(entry(R"({"id":21})")));
}

// ---- Registration ----

class SPXFontManagerTest : public SPXFontStateManagerTest {
protected:
    // A catalogue font whose package holds the fixture file, stored where downloads go.
    std::shared_ptr<SPXCamFont> storedFont(std::int64_t id, const std::string& fixture, const std::string& format) {
        // The id, file name and format are set before the URL is asked for, because the URL comes
        // from the font itself. The bytes go under that URL, where the font manager then looks for
        // the file.
        auto font = std::make_shared<SPXCamFont>();
        font->fontId = id;
        // The name loses its extension: "Lobster.otf" becomes "Lobster", the name the log message
        // further down shows.
        font->fileName = fs::path(fixture).stem().string();
        font->fontFormatType = format;
        auto disk = SPXDiskData::sharedDiskData();
        // The scope is added before anything is stored under it.
        disk->addScope(std::string("fonts"));
        const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/" + fixture));
        EXPECT_TRUE(disk->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()),
                                                     font->fontURL(), std::string("fonts")));
        return font;
    }
    // The ink width of a word in a font.
    static float inkWidth(const std::shared_ptr<const Font>& font) {
        // The word is the same for each font and the size is left to the caller, so two widths can
        // be compared as long as both fonts have the same size.
        platform::graphics::TextAttributes attributes;
        attributes.font = font;
        return platform::graphics::StringDrawing::sizeWithAttributes("Registered", attributes).width;
    }
};

// Runs the whole cycle for a TrueType and an OpenType file: read the name, register, register
// again, unregister, unregister again.
TEST_F(SPXFontManagerTest, LoadingRegistersTheFileUnderItsPostScriptNameAndDrawsDifferently) {
    for (const auto& [fixture, format] : {std::pair{"Comfortaa-Regular.ttf", "ttf"}, std::pair{"Lobster.otf", "otf"}}) {
        SCOPED_TRACE(fixture);
        // The two files get the ids 1 and 2, so that the second round does not start with the
        // state the first one left.
        auto font = storedFont(fixture[0] == 'C' ? 1 : 2, fixture, format);
        // The catalogue font carries no name here, so this one is read from the stored file,
        // before anything is registered.
        const auto name = SPXFontManager::getFontPostscriptName(font);
        ASSERT_TRUE(name);
        // The starting point for all that follows: with the font already installed on the machine,
        // the checks after loading would prove nothing.
        EXPECT_FALSE(SPXFontManager::checkFontRegisted(name));

        SPXFontManager::loadFont(font);
        auto state = SPXFontStateManager::sharedObject()->fontState(font->fontId);
        EXPECT_TRUE(state->isRegistered());
        EXPECT_EQ(state->fontPostscriptName(), name);
        // Loading writes the name to the state and to the catalogue font, so both can be used for
        // later lookups.
        EXPECT_EQ(font->fontPostscriptName, name);
        ASSERT_TRUE(SPXFontManager::checkFontRegisted(name));
        // Both fonts have size 22, so a different width shows that the name leads to the loaded
        // glyphs and not to the system font.
        EXPECT_NE(inkWidth(Font::fontWithName(*name, 22)), inkWidth(Font::systemFontOfSize(22)));

        // A second load finds the font and registers nothing twice.
        snapora::testing::LogCapture log;
        SPXFontManager::loadFont(font);
        EXPECT_FALSE(log.contains("Failed"));
        // Loading by URL treats a font that is already registered as a failure and logs it, where
        // loading by catalogue font stayed silent. The log check above has to come before this
        // call.
        SPXFontManager::loadFontWithURL(font->fontURL());
        EXPECT_TRUE(log.contains("Failed to load font from URL"));

        SPXFontManager::unregistFont(font);
        EXPECT_FALSE(state->isRegistered());
        EXPECT_FALSE(SPXFontManager::checkFontRegisted(name));
        // The font was unregistered a moment ago, so this call finds nothing to end, and reports
        // that instead of passing silently.
        SPXFontManager::unregistFontWithURL(font->fontURL());
        EXPECT_TRUE(log.contains("Failed to unregist font by URL"));
    }
}

// Takes away the file, then the name, and checks that the calls log and return instead of throwing
// or leaving a wrong state.
TEST_F(SPXFontManagerTest, MissingFilesAndNamesFailQuietly) {
    EXPECT_FALSE(SPXFontManager::checkFontRegisted(std::nullopt));
    // An installed font counts as registered although nobody loaded it through the manager.
    EXPECT_TRUE(SPXFontManager::checkFontRegisted(std::string("DejaVu Sans")));
    auto font = storedFont(3, "Lobster.otf", "otf");
    SPXFontManager::loadFont(font);
    auto state = SPXFontStateManager::sharedObject()->fontState(3);
    ASSERT_TRUE(state->isRegistered());
    // The file is deleted behind the manager's back, after loading. Unregistering can then no
    // longer rely on reading the font from disk.
    fs::remove(*SPXFontManager::filePathForFontURL(font->fontURL()));
    snapora::testing::LogCapture log;
    SPXFontManager::unregistFont(font);
    // The file is gone but it was registered: the registration ends all the same.
    SPXFontManager::unregistFont(font);
    // The log is checked after both calls, so the test does not pin which of them wrote the
    // message.
    EXPECT_TRUE(log.contains("Failed to unregist font by camFont:Lobster"));
    EXPECT_FALSE(state->isRegistered());

    auto nameless = std::make_shared<SPXCamFont>();
    nameless->fontId = 99;
    // Without a name in the font, its state or a file, the system font's name is returned. A
    // caller that deletes by name must therefore not take this result for the font's own name.
    EXPECT_EQ(SPXFontManager::getFontPostscriptNameFromFontState(nameless), Font::systemFontOfSize(22)->fontName());
    SPXFontManager::loadFont(nameless);
    // A failed load must leave the state unregistered, otherwise later rows would ask for a font
    // that is not there.
    EXPECT_FALSE(SPXFontStateManager::sharedObject()->fontState(99)->isRegistered());
    EXPECT_TRUE(log.contains("Failed to load font from camFont"));
}

// Removing a font from the store has to reach three places: the registration, the list of used
// fonts and the made stamps.
TEST_F(SPXFontManagerTest, TheCatalogueStoresFontCleanUpUnregistersTheFontAndDropsItsHistory) {
    auto history = SPXPostTextHistory::sharedHistory();
    history->setUserHash("snapora");
    auto font = storedFont(4, "Comfortaa-Regular.ttf", "ttf");
    SPXFontManager::loadFont(font);
    // The name is taken from the state, which loading filled in, because the history entries must
    // carry the font's real name to be found again.
    const auto name = SPXFontStateManager::sharedObject()->fontState(4)->fontPostscriptName();
    ASSERT_TRUE(name);
    ASSERT_TRUE(SPXFontManager::checkFontRegisted(name));
    history->addFont_englishFont_fontId_fontURL("Comfortaa", *name, 4, font->fontURL()->absoluteString());
    // The stamp uses the same font under the same name. It has to go together with the used font,
    // as it could no longer be edited in its own font.
    history->addStampImage_fontText_fontName_fontId_fontURL_fontSize(
        platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(20, 10, 0xff000000)), "Hi",
        *name, 4, std::nullopt, 24);
    // An unrelated font, to show that the clean-up takes one font out and does not empty the
    // history.
    history->addFont_englishFont_fontId_fontURL("DejaVu Sans", "DejaVuSans", -1, std::nullopt);

    auto store = std::make_shared<SPXPostDecoList>();
    store->removeFont(*font);
    EXPECT_FALSE(SPXFontManager::checkFontRegisted(name));
    // The list holds display names, while the entries were matched by the font's real name:
    // "Comfortaa" is gone although the file's name was used to find it.
    EXPECT_EQ(history->fontList(), (std::vector<std::string>{"DejaVu Sans"}));
    EXPECT_TRUE(history->stampList().empty());
    // The base fixture resets the font states and the disk data but not the history, so this test
    // does it itself.
    SPXPostTextHistory::resetSharedHistoryForTesting();
}

}  // namespace
