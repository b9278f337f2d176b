// The snapora executable as a process: its script, trace, screenshot, exit statuses and
// signals.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/PngCodec.h"
#include "support/AppEndLog.h"
#include "support/TestSupport.h"
#include "tools/child-process/ChildProcess.h"

namespace fs = std::filesystem;
using snapora::testing::readFile;
using snapora::testing::writeFile;
using snapora::tools::ChildExit;
using snapora::tools::ChildProcess;
using Lines = std::vector<std::string>;

namespace snapora_process_test {

constexpr double kRunLimit = 60;  // seconds a run may take before the test gives up on it

class SnaporaProcessTest : public ::testing::Test {
protected:
    // Starts snapora with the arguments in a home of its own; standard error goes to a file.
    void start(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {}) {
        ChildProcess::Options options;
        options.executable = (snapora::testing::binaryDir() / "tools/snapora").string();
        options.arguments = std::move(arguments);
        options.environment = std::move(environment);
        options.environment["SNAPORA_HOME"] = (dir / "home").string();
        options.environment["SNAPORA_KEYCHAIN"] = (dir / "keychain.plist").string();
        options.standardError = (dir / "stderr.txt").string();
        child = std::make_unique<ChildProcess>();
        ASSERT_TRUE(child->start(options));
    }
    ChildExit finish() {
        auto exit = child->wait(kRunLimit);
        EXPECT_TRUE(exit) << "snapora did not end";
        return exit.value_or(ChildExit{});
    }
    std::string script(const std::string& text) {
        writeFile(dir / "script.txt", text);
        return (dir / "script.txt").string();
    }
    // The trace's names in order, each line checked: JSON, ms not going back, an outcome.
    Lines tracedNames() {
        Lines names;
        double last = 0;
        std::string text = readFile(dir / "trace.jsonl");
        text.erase(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);  // a line being written
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const auto entry = nlohmann::json::parse(line, nullptr, false);
            EXPECT_TRUE(entry.is_object()) << line;
            if (!entry.is_object()) continue;
            EXPECT_GE(entry.value("ms", -1.0), last) << line;
            last = entry.value("ms", last);
            EXPECT_FALSE(entry.value("outcome", std::string()).empty()) << line;
            names.push_back(entry.value("name", std::string()));
        }
        return names;
    }
    // Only the process's own names (the application traces its launch steps as well).
    Lines lifeCycle() {
        Lines own;
        for (const auto& name : tracedNames())
            if (name.starts_with("application") || name == "first-frame") own.push_back(name);
        return own;
    }

    fs::path dir = snapora::testing::makeTempDir("process");
    std::unique_ptr<ChildProcess> child;
};

}  // namespace snapora_process_test
using namespace snapora_process_test;

TEST_F(SnaporaProcessTest, AScriptRunsTheLifeCycleTracesItAndQuitsCleanly) {
    const auto shot = dir / "first.png";
    start({"--headless", "--trace", (dir / "trace.jsonl").string(), "--script",
           script("# the first frame, then away and back (a foreground while active changes nothing)\nframe\n"
                  "foreground\n\nscreenshot " + shot.string() +
                  "\nbackground\nforeground\nwait 0.05\nquit\n")});
    const ChildExit exit = finish();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0) << readFile(dir / "stderr.txt");

    const Lines own = lifeCycle();
    EXPECT_EQ(own, (Lines{"applicationDidFinishLaunching", "applicationDidBecomeActive", "first-frame",
                          "applicationWillResignActive", "applicationDidEnterBackground",
                          "applicationWillEnterForeground", "applicationDidBecomeActive",
                          "applicationWillResignActive", "applicationDidEnterBackground", "applicationWillTerminate"}));

    const std::string png = readFile(shot);
    auto bitmap = platform::graphics::PngCodec::decode(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    ASSERT_TRUE(bitmap) << "the screenshot is a PNG";
    EXPECT_EQ(bitmap->width(), 640);
    EXPECT_EQ(bitmap->height(), 1136);
}

// A script's until-file holds the rest of the script until the file appears: a driver outside
// the process decides when a link arrives.
TEST_F(SnaporaProcessTest, UntilFileHoldsTheScriptUntilTheFileAppears) {
    const auto go = dir / "go", shot = dir / "after.png";
    start({"--headless", "--trace", (dir / "trace.jsonl").string(), "--script",
           script("until-file " + go.string() + "\nscreenshot " + shot.string() + "\nquit\n")});
    // Up and in the script: the first frame is traced.
    const auto start = std::chrono::steady_clock::now();
    while (readFile(dir / "trace.jsonl").find("first-frame") == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::duration<double>(kRunLimit))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(readFile(dir / "trace.jsonl").find("first-frame"), std::string::npos);
    EXPECT_FALSE(fs::exists(shot)) << "the script went on without the file";
    writeFile(go, "");
    const ChildExit exit = finish();
    EXPECT_EQ(exit.status, 0) << readFile(dir / "stderr.txt");
    EXPECT_TRUE(fs::exists(shot));
}

// Once the screen stands still after a frame, the trace says so once, naming that frame: what a
// driver outside the process waits for instead of sleeping.
TEST_F(SnaporaProcessTest, AnIdleLineFollowsTheLastFrameOnceTheScreenStandsStill) {
    start({"--headless", "--trace", (dir / "trace.jsonl").string(), "--script", script("frame\nwait 1.5\nquit\n")});
    const ChildExit exit = finish();
    EXPECT_EQ(exit.status, 0) << readFile(dir / "stderr.txt");
    std::vector<std::string> idles;
    bool firstFrameSeen = false;
    std::istringstream in(readFile(dir / "trace.jsonl"));
    for (std::string line; std::getline(in, line);) {
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object()) continue;
        if (entry.value("name", "") == "first-frame") firstFrameSeen = true;
        if (entry.value("name", "") != "idle") continue;
        EXPECT_TRUE(firstFrameSeen) << "idle before the first frame";
        idles.push_back(entry.value("outcome", ""));
    }
    ASSERT_FALSE(idles.empty()) << "no idle line in 1.5 s of a still screen";
    // One line per still moment, each naming a later frame than the one before.
    for (std::size_t i = 0; i < idles.size(); ++i) {
        ASSERT_EQ(idles[i].rfind("frame ", 0), 0u) << idles[i];
        if (i > 0) { EXPECT_GT(std::stoul(idles[i].substr(6)), std::stoul(idles[i - 1].substr(6))); }
    }
}

TEST_F(SnaporaProcessTest, TerminationSignalsCloseTheApplicationAndExitZero) {
    for (const int signal : {SIGTERM, SIGINT}) {
        // The earlier run's trace goes first: the new process empties it only once it starts, and
        // its old lines (ending in a termination) would otherwise be read meanwhile.
        fs::remove(dir / "trace.jsonl");
        start({"--headless", "--trace", (dir / "trace.jsonl").string()});
        // Wait for the first frame: the application is up. The trace is read once a turn: two
        // reads could see two files (the second emptied by the start) and index an empty list.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kRunLimit));
        for (Lines own = lifeCycle(); own.empty() || own.back() != "first-frame"; own = lifeCycle()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no first frame";
            ASSERT_TRUE(child->isRunning());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(child->sendSignal(signal));
        const ChildExit exit = finish();
        EXPECT_TRUE(exit.exited) << "signal " << signal;
        EXPECT_EQ(exit.status, 0) << readFile(dir / "stderr.txt");
        const Lines own = lifeCycle();
        ASSERT_FALSE(own.empty()) << "signal " << signal << ": nothing traced";
        EXPECT_EQ(own.back(), "applicationWillTerminate") << "signal " << signal;
        EXPECT_TRUE(snapora::testing::logSaysHowTheAppEnded(readFile(dir / "stderr.txt"),
                                                            signal == SIGTERM ? "SIGTERM received; quitting" : "SIGINT received; quitting", 0));
    }
}

// A configuration path naming a folder, a FIFO or a huge file: the app starts with its defaults,
// draws its first frame and ends cleanly, and its log says why the file was not read.
TEST_F(SnaporaProcessTest, AConfigurationThatIsNoFileToReadLeavesTheDefaults) {
    const fs::path folder = dir / "config-folder";
    fs::create_directories(folder);
    const fs::path fifo = dir / "config-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = dir / "config-huge.json";
    writeFile(huge, "{\"languages\": \"" + std::string(64u << 20, 'x') + "\"}");
    for (const fs::path& config : {folder, fifo, huge}) {
        SCOPED_TRACE(config.string());
        fs::remove(dir / "trace.jsonl");
        start({"--headless", "--trace", (dir / "trace.jsonl").string(), "--script", script("frame\nquit\n")},
              {{"SNAPORA_CONFIG", config.string()}});
        const ChildExit exit = finish();
        const std::string log = readFile(dir / "stderr.txt");
        EXPECT_TRUE(exit.exited && exit.status == 0) << "signal " << exit.signal << "\n" << log;
        EXPECT_NE(log.find("cannot read the configuration"), std::string::npos) << log;
        const Lines own = lifeCycle();
        EXPECT_NE(std::find(own.begin(), own.end(), "first-frame"), own.end());
    }
}

TEST_F(SnaporaProcessTest, BadArgumentsAndScriptLinesExitTwoWithOneLine) {
    const struct {
        std::vector<std::string> arguments;
        std::string script;  // written and passed with --script when not empty
        std::string message;
    } rows[] = {
        {{"--bogus"}, "", "unknown argument \"--bogus\""},
        {{"--script"}, "", "--script needs a value"},
        {{"--source-app", "com.vomo"}, "", "--source-app needs --url"},
        {{"--push-payload", "[1]"}, "", "--push-payload needs a JSON object"},
        {{"--script", "/nonexistent/script"}, "", "cannot be read"},
        {{}, "frame\nfly away\n", "line 2: unknown command \"fly\""},
        {{}, "wait soon\n", "line 1: \"soon\" is not a number of seconds"},
        {{}, "wait -1\n", "line 1: \"-1\" is not a number of seconds"},
        {{}, "push {\"aps\": \n", "line 1: \"push\" needs a JSON object"},
        {{}, "open-url\n", "line 1: \"open-url\" takes a URL"},
        {{}, "until-file\n", "line 1: \"until-file\" needs a PATH"},
        {{}, "frame now\n", "line 1: \"frame\" takes no arguments"},
        // Commands that cannot be carried out stop the script with their line number.
        {{}, "frame\npasteboard jp.vomo /nonexistent/image.png\nquit\n", "line 2: /nonexistent/image.png: cannot be read"},
        {{}, "screenshot /nonexistent/folder/shot.png\n", "line 1: /nonexistent/folder/shot.png"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.begin(), "--headless");
        if (!row.script.empty()) {
            arguments.push_back("--script");
            arguments.push_back(script(row.script));
        }
        start(arguments);
        const ChildExit exit = finish();
        const std::string message = readFile(dir / "stderr.txt");
        EXPECT_TRUE(exit.exited && exit.status == 2) << row.message << " exited " << exit.status;
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        // The app's time-stamped log lines may come first (script lines run after launch); the
        // error itself is one line of its own.
        std::istringstream lines(message);
        int errorLines = 0;
        for (std::string line; std::getline(lines, line);) errorLines += !line.empty() && !std::isdigit(static_cast<unsigned char>(line[0]));
        EXPECT_EQ(errorLines, 1) << message;
    }
}

TEST_F(SnaporaProcessTest, LaunchOptionsAndEveryScriptCommandAreTaken) {
    const auto picture = dir / "picture.png";
    start({"--headless", "--url", "snapora://open?x=1", "--source-app", "jp.vomo", "--push-payload", R"({"aps": {"badge": 1}})",
           "--trace", (dir / "trace.jsonl").string(), "--script",
           script("screenshot " + picture.string() + "\npasteboard jp.vomo.edit " + picture.string() + "\nopen-url snapora://edit jp.vomo\n"
                  "push {\"clickEnd\": \"snapora://home\"}\nbackground\npush {\"aps\": {\"badge\": 2}}\n"
                  "open-url snapora://back\nquit\n")});
    const ChildExit exit = finish();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0) << readFile(dir / "stderr.txt");
    // The push tapped in the background brings the application back; the URL then finds it active.
    const Lines own = lifeCycle();
    EXPECT_EQ(std::count(own.begin(), own.end(), "applicationWillEnterForeground"), 1);
    ASSERT_FALSE(own.empty()) << readFile(dir / "stderr.txt");
    EXPECT_EQ(own.back(), "applicationWillTerminate");
}

// The suite makes a test of each stage the list names; a stage name that is no stage's would run
// nothing and pass, so it is refused before anything is written.
TEST_F(SnaporaProcessTest, TheTourListsItsStagesAndRefusesANameThatIsNone) {
    ChildProcess::Options options;
    options.executable = (snapora::testing::binaryDir() / "tools/snapora").string();
    options.arguments = {"tour", "--list"};
    options.standardOutput = (dir / "list.txt").string();
    options.standardError = (dir / "stderr.txt").string();
    child = std::make_unique<ChildProcess>();
    ASSERT_TRUE(child->start(options));
    ChildExit exit = finish();
    EXPECT_TRUE(exit.exited && exit.status == 0) << readFile(dir / "stderr.txt");
    Lines stages;
    std::istringstream list(readFile(dir / "list.txt"));
    for (std::string line; std::getline(list, line);) stages.push_back(line);
    // The default run's stages, in order: the child stage run by "notices" is not among them.
    ASSERT_GT(stages.size(), 2u) << readFile(dir / "list.txt");
    EXPECT_EQ(stages.front(), "sandbox");
    EXPECT_EQ(stages.back(), "share");
    EXPECT_NE(std::find(stages.begin(), stages.end(), "gallery"), stages.end());
    EXPECT_EQ(std::find(stages.begin(), stages.end(), "notices-forced-update"), stages.end());

    options.arguments = {"tour", "--out", (dir / "out").string(), "--stage", "share", "--stage", "gallry"};
    options.standardOutput = (dir / "stdout.txt").string();
    child = std::make_unique<ChildProcess>();
    ASSERT_TRUE(child->start(options));
    exit = finish();
    EXPECT_TRUE(exit.exited && exit.status == 2) << "exited " << exit.status;
    EXPECT_EQ(readFile(dir / "stderr.txt"), "tour: there is no stage named \"gallry\" (snapora tour --list names them)\n");
    EXPECT_FALSE(fs::exists(dir / "out")) << "a refused run wrote its output folder";
}

// The tour takes nothing from the working folder: run from an empty folder that is not the
// clone's, with the output folder given relative to it, the share stage (the tour photo, the
// catalogue fixture's server root, its own servers and the files it hands over) passes and
// writes everything it lists into that folder.
TEST_F(SnaporaProcessTest, ATourStagePassesFromAnotherWorkingFolderWithARelativeOutput) {
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    ChildProcess::Options options;
    options.executable = (snapora::testing::binaryDir() / "tools/snapora").string();
    options.arguments = {"tour", "--out", "out", "--stage", "share"};
    options.environment = {{"SNAPORA_HOME", (dir / "home").string()}, {"SNAPORA_KEYCHAIN", (dir / "keychain.plist").string()}};
    options.standardOutput = (dir / "stdout.txt").string();
    options.standardError = (dir / "stderr.txt").string();
    options.workingDirectory = elsewhere.string();
    child = std::make_unique<ChildProcess>();
    ASSERT_TRUE(child->start(options));
    const auto exit = child->wait(600);  // bounds a hang only: the stage takes seconds
    ASSERT_TRUE(exit) << "the tour did not end";
    EXPECT_TRUE(exit->exited && exit->status == 0) << readFile(dir / "stdout.txt");

    const auto summary = nlohmann::json::parse(readFile(elsewhere / "out/summary.json"), nullptr, false);
    ASSERT_TRUE(summary.is_object()) << readFile(dir / "stdout.txt");
    ASSERT_EQ(summary["stages"].size(), 1u);
    const auto& stage = summary["stages"][0];
    EXPECT_EQ(stage.value("name", ""), "share");
    EXPECT_TRUE(stage.value("succeeded", false)) << stage.value("message", "");
    EXPECT_EQ(stage["figures"].value("friendUploads", -1), 1);
    EXPECT_EQ(stage["figures"].value("sends", -1), 3);
    for (const char* list : {"screenshots", "files"}) {
        EXPECT_FALSE(stage[list].empty()) << list;
        for (const auto& name : stage[list]) EXPECT_TRUE(fs::is_regular_file(elsewhere / "out" / name.get<std::string>())) << name;
    }
}

// The launch clears what a killed run's writers left, only in the app's own folders: the person's
// files in Pictures and Documents whose names look like temporaries stay through ten launches,
// while the app's own leftovers (its writers' marker, in Library; the log queue's beside its file
// in Documents) go at the first.
TEST_F(SnaporaProcessTest, ThePersonsFilesNamedLikeLeftoversSurviveLaunches) {
    const fs::path home = dir / "home";
    const std::string marker = ".snapora-write-";
    std::vector<fs::path> persons;
    for (const char* folder : {"Pictures", "Documents"}) {
        for (const char* name : {"trip.tmp-backup", ".pending.tmp", ".incoming.Ab12Cd"}) persons.push_back(home / folder / name);
    }
    persons.push_back(home / "Documents" / (".notes" + marker + "Ab12Cd"));
    const std::vector<fs::path> leftovers = {home / "Library/Caches" / (".state.plist" + marker + "Ab12Cd"),
                                             home / "Documents" / (".Quor2SavedLogV0.21.02" + marker + "Zz09xY")};
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const auto& file : persons) {
        fs::create_directories(file.parent_path());
        writeFile(file, "the person's " + file.filename().string());
        fs::last_write_time(file, old);
    }
    for (const auto& file : leftovers) {
        fs::create_directories(file.parent_path());
        writeFile(file, "partial");
        fs::last_write_time(file, old);
    }

    for (int launch = 1; launch <= 10; ++launch) {
        start({"--headless", "--script", script("frame\nquit\n")});
        const ChildExit exit = finish();
        ASSERT_EQ(exit.status, 0) << "launch " << launch << ": " << readFile(dir / "stderr.txt");
        for (const auto& file : leftovers) EXPECT_FALSE(fs::exists(file)) << "launch " << launch << ": " << file;
        for (const auto& file : persons) {
            ASSERT_TRUE(fs::is_regular_file(file)) << "launch " << launch << ": " << file;
            EXPECT_EQ(readFile(file), "the person's " + file.filename().string());
        }
    }
}

// What stands at the names of the app's own files it reads at a launch (a FIFO at the keychain's
// store, read for the device's identity; a link at the click queue, as a tar archive holds it, to
// a person's file) never stops the launch nor is read: the launch draws its first frame and quits,
// each is set aside with its line and the person's file keeps every byte.
TEST_F(SnaporaProcessTest, WhatStandsAtItsOwnFilesNamesNeverStopsALaunch) {
    const fs::path keychain = dir / "keychain.plist";
    ASSERT_EQ(mkfifo(keychain.c_str(), 0600), 0);
    const fs::path persons = dir / "persons-notes.txt";
    writeFile(persons, "login=me@example.org PIN 4711");
    const fs::path queue = dir / "home/Library/Caches/TQTallo/Tallo.data";
    fs::create_directories(queue.parent_path());
    fs::create_symlink(fs::relative(persons, queue.parent_path()), queue);

    start({"--headless", "--trace", (dir / "trace.jsonl").string(), "--script", script("frame\nquit\n")});
    const ChildExit exit = finish();
    const std::string log = readFile(dir / "stderr.txt");
    EXPECT_TRUE(exit.exited && exit.status == 0) << "signal " << exit.signal << "\n" << log;
    const Lines own = lifeCycle();
    EXPECT_NE(std::find(own.begin(), own.end(), "first-frame"), own.end());
    EXPECT_NE(log.find("App files: " + keychain.string() + " was a FIFO"), std::string::npos) << log;
    EXPECT_NE(log.find("App files: " + queue.string() + " was a symbolic link"), std::string::npos) << log;
    EXPECT_FALSE(fs::is_fifo(fs::symlink_status(keychain)));
    EXPECT_FALSE(fs::is_symlink(queue));
    EXPECT_EQ(readFile(persons), "login=me@example.org PIN 4711");
}
