/*
 * Stores settings by key, reads them back with type coercion, and saves them to a property list
 * file. Changes live in memory first and reach the file through synchronize, after a delay, or at
 * exit. Many tests therefore write, synchronize, call resetForTesting to drop the memory, and read
 * again, which proves that the values came from disk. Others cover damaged files, refused values,
 * the language fallback and concurrent writers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsDamage.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::foundation;
using snapora::testing::LogCapture;
using snapora::testing::readFile;
using snapora::testing::runCommand;
using snapora::testing::writeFile;

namespace {

// The object is asked for at each use, so no reference to it is held across a resetForTesting.
UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

// What the file holds now, read without going through the defaults.
std::optional<Dictionary> fileContents() {
    // Unsaved changes do not show here, and the result is empty when there is no readable file, so
    // callers check it before looking up a key.
    return PropertyListSerialization::dictionaryWithContentsOfFile(defaults().filePath());
}

// Polls on the real steady clock, not on the platform Clock, which a test may have replaced with
// one that stands still. The last call after the deadline catches a condition that came true
// during the final sleep.
template <class Predicate>
bool waitUntil(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + snapora::testing::kHangTime;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return predicate();
}

}  // namespace

TEST(UserDefaults, TypedReadsCoerceAsThePhoneDoes) {
    struct Case {
        const char* name;
        std::optional<Value> stored;
        std::int64_t integer;
        bool flag;
        double real;
        std::optional<std::string> text;
    };
    // The integer and the flag of a text follow separate rules: "YES" is 0 as an integer but true
    // as a flag, while "12abc" gives its leading 12 and so is true. Reals lose their fraction, 2.9
    // becoming 2. Arrays and data read as zero, false and no text, yet objectForKey still returns
    // them.
    const Case cases[] = {
        {"absent", std::nullopt, 0, false, 0, std::nullopt},
        {"YES", Value(true), 1, true, 1, "1"},
        {"real", Value(2.9), 2, true, 2.9, "2.9"},
        {"negative integer", Value(-4), -4, true, -4, "-4"},
        {"numeric text", Value("12abc"), 12, true, 12, "12abc"},
        {"text YES", Value("YES"), 0, true, 0, "YES"},
        {"text no", Value("no"), 0, false, 0, "no"},
        {"array", Value(Array{1}), 0, false, 0, std::nullopt},
        {"data", Value(Data{1}), 0, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            ASSERT_TRUE(defaults().setObject(*c.stored, "key"));
        } else {
            // The cases share one key, so the absent case must clear whatever is stored there.
            defaults().removeObjectForKey("key");
        }
        EXPECT_EQ(defaults().integerForKey("key"), c.integer);
        EXPECT_EQ(defaults().boolForKey("key"), c.flag);
        EXPECT_DOUBLE_EQ(defaults().doubleForKey("key"), c.real);
        EXPECT_EQ(defaults().stringForKey("key"), c.text);
        EXPECT_EQ(defaults().objectForKey("key"), c.stored);
        EXPECT_EQ(defaults().arrayForKey("key").has_value(), c.stored && c.stored->isArray());
        EXPECT_EQ(defaults().dataForKey("key").has_value(), c.stored && c.stored->isData());
        EXPECT_FALSE(defaults().dictionaryForKey("key"));
    }
}

TEST(UserDefaults, SynchronizedValuesReachARealPropertyListFile) {
    // These are the same seven entries that are stored below. The end of the test compares the
    // whole file with this dictionary, so a key added on one side must be added on the other, and
    // the defaults must start out empty.
    const Dictionary written{
        {"count", 42},
        {"flag", true},
        {"ratio", 0.75},
        {"name", "Snapora \xE2\x98\x85"},
        {"blob", Data{0, 1, 2}},
        {"list", Array{1, "two"}},
        {"settings", Dictionary{{"inner", false}}},
    };
    defaults().setInteger(42, "count");
    defaults().setBool(true, "flag");
    defaults().setDouble(0.75, "ratio");
    for (const auto& key : {"name", "blob", "list", "settings"}) ASSERT_TRUE(defaults().setObject(written.at(key), key));
    ASSERT_TRUE(defaults().synchronize());

    const std::string path = defaults().filePath();
    EXPECT_EQ(std::filesystem::path(path).filename(), "com.snapora.app.plist");
    EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "Preferences");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the file begins with the binary property list header.
    EXPECT_EQ(readFile(path).rfind("bplist00", 0), 0u);

    // The memory is dropped here, so the reads that follow have to load the file.
    UserDefaults::resetForTesting();
    EXPECT_EQ(defaults().integerForKey("count"), 42);
    EXPECT_TRUE(defaults().boolForKey("flag"));
    EXPECT_EQ(defaults().dictionaryForKey("settings"), *written.at("settings").asDictionary());

    // Someone else's reader sees the same values.
    auto converted = runCommand("plistutil -i '" + path + "' -f xml");
    ASSERT_EQ(converted.status, 0);
    EXPECT_NE(converted.output.find("<key>count</key>"), std::string::npos) << converted.output;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(converted.output.data());
    // The span points into the command's output, which must stay alive and unchanged while it is
    // parsed.
    auto parsed = PropertyListSerialization::propertyListWithData(std::span(bytes, converted.output.size()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, Value(written));
}

TEST(UserDefaults, UnsavedChangesAreWrittenShortlyAfterOrLostOnReset) {
    // The manual clock goes in before the first change, so the save delay passes only when the
    // test advances it.
    auto clock = std::make_shared<platform::dispatch::ManualClock>();
    platform::dispatch::Clock::setClock(clock);

    defaults().setInteger(7, "dropped");
    UserDefaults::resetForTesting();
    EXPECT_FALSE(defaults().objectForKey("dropped")) << "a reset forgets what was never saved";

    defaults().setInteger(8, "later");
    defaults().setInteger(9, "later too");
    clock->advance(UserDefaults::kSaveDelay / 2);
    // This is a real wait, giving a save that wrongly started at half the delay time to reach the
    // file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fileContents() && fileContents()->count("later")) << "not saved before the delay";
    // The clock now stands at one and a half delays after the changes, past the point where the
    // save is due.
    clock->advance(UserDefaults::kSaveDelay);
    // The write may finish after advance returns, so the file is polled. Both keys are then
    // expected, as the pending save covers all changes made before it.
    ASSERT_TRUE(waitUntil([] { return fileContents() && fileContents()->count("later too"); }));
    EXPECT_EQ(fileContents()->at("later"), Value(8));

    UserDefaults::resetForTesting();
    EXPECT_EQ(defaults().integerForKey("later"), 8);
    // The clock is shared by the process, and later tests would hang on to the stopped one without
    // this.
    platform::dispatch::Clock::resetForTesting();
}

TEST(UserDefaults, UnsavedChangesAreWrittenAtExit) {
    // In the fast style the child is forked and runs the statement directly, with the parent's
    // environment and file path.
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string path = defaults().filePath();
    EXPECT_EXIT(
        {
            defaults().setObject(Value("bye"), "at exit");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The value was set in the child process and is not in this one's memory, so it can be found
    // only if the child's exit wrote the file.
    auto saved = PropertyListSerialization::dictionaryWithContentsOfFile(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at("at exit"), Value("bye"));
}

TEST(UserDefaults, DamagedFileIsMovedAsideNotOverwritten) {
    const std::string path = defaults().filePath();
    // The header is right but the rest is not, so a check of the first bytes alone would accept
    // this file.
    writeFile(path, "bplist00 this is not a property list");
    UserDefaults::resetForTesting();
    // Capturing starts before the first read because that read loads the file and writes the log
    // line.
    LogCapture log;
    EXPECT_FALSE(defaults().objectForKey("anything"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("damaged"));
    EXPECT_TRUE(platform::foundation::userDefaultsWereReadFromDamagedFile()) << "the app tells the user why it starts afresh";

    std::vector<std::filesystem::path> aside;
    // The stamp in the new name is not known beforehand, so the file is found by the fixed part of
    // its name.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), "bplist00 this is not a property list");

    defaults().setInteger(1, "fresh");
    ASSERT_TRUE(defaults().synchronize());
    // Saving writes a new file under the usual name and must leave the damaged copy's bytes
    // untouched.
    EXPECT_EQ(readFile(aside[0]), "bplist00 this is not a property list");
    UserDefaults::resetForTesting();
    EXPECT_EQ(defaults().integerForKey("fresh"), 1);
    // The flag describes the latest load, so reading a good file clears it.
    EXPECT_FALSE(platform::foundation::userDefaultsWereReadFromDamagedFile());
}

TEST(UserDefaults, ValuesThatAreNotPropertyListsAreRefusedAndNullRemoves) {
    LogCapture log;
    defaults().setInteger(3, "kept");
    EXPECT_FALSE(defaults().setObject(Value(std::make_shared<Object>()), "kept"));
    // A null inside an array makes the whole array unstorable, whereas a bare null further down is
    // accepted and removes the key.
    EXPECT_FALSE(defaults().setObject(Value(Array{1, nullptr}), "kept"));
    // A refused value leaves the earlier one in place.
    EXPECT_EQ(defaults().integerForKey("kept"), 3);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(defaults().synchronize()) << "a refused value never reaches the writer";

    EXPECT_TRUE(defaults().setObject(Value(), "kept"));
    EXPECT_FALSE(defaults().objectForKey("kept"));
    ASSERT_TRUE(defaults().synchronize());
    UserDefaults::resetForTesting();
    EXPECT_FALSE(defaults().objectForKey("kept")) << "the removal reached the file";
}

TEST(UserDefaults, AppleLanguagesComesFromTheGlobalDomainUnlessTheAppSetsIt) {
    Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"fr-CA", "en"});
    EXPECT_EQ(defaults().arrayForKey("AppleLanguages"), (Array{"fr-CA", "en"}));
    ASSERT_TRUE(defaults().setObject(Value(Array{"ja"}), "AppleLanguages"));
    EXPECT_EQ(defaults().arrayForKey("AppleLanguages"), (Array{"ja"}));
    // Removing the app's own value uncovers the global list again; the key does not become empty.
    defaults().removeObjectForKey("AppleLanguages");
    EXPECT_EQ(defaults().arrayForKey("AppleLanguages"), (Array{"fr-CA", "en"}));
    // The override is shared state and is taken out so that later tests see the usual languages.
    Locale::setPreferredLanguagesForTesting(std::nullopt);
}

TEST(UserDefaults, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                defaults().setInteger(i, "t" + std::to_string(t) + "-" + std::to_string(i));
                (void)defaults().integerForKey("t0-0");
                // Each thread saves at i = 0, 50, 100 and 150, so saves overlap with changes from
                // the other threads.
                if (i % 50 == 0) defaults().synchronize();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Values set after a thread's last save at i = 150 may still be only in memory, so one more
    // save is needed after joining.
    ASSERT_TRUE(defaults().synchronize());
    UserDefaults::resetForTesting();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(defaults().integerForKey("t" + std::to_string(t) + "-199"), 199);
    // Four threads with 200 distinct keys each make 800; a lost key or a leftover from elsewhere
    // changes the count.
    EXPECT_EQ(fileContents()->size(), 800u);
}
