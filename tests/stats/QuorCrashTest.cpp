/*
 * Tests what happens to a crash report and to queued events across two runs of an app. A forked
 * child plays the earlier run: it starts the client, may queue messages, and dies by a signal.
 * What it leaves on disk is then found by the parent, which starts the client as the next run and
 * compares what the collector receives. The child has to be finished before the parent starts its
 * client, so the helper waits for it.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/foundation/FileManager.h"
#include "stats/QuorBlockQueue.h"
#include "stats/QuorLogInstance.h"
#include "stats/QuorLogTestSupport.h"
#include "support/TestSupport.h"

using platform::system::CrashCapture;
using quor_test::fieldKeys;
using quor_test::LogClientTest;
using snapora::tools::ReceivedEvent;

namespace {

// NullWrite ends in SIGSEGV, UncaughtException in SIGABRT; previousRunCrashes relies on this
// pairing.
enum class Crash { NullWrite, UncaughtException };

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Searching backwards from position 0 can only match at the very start, so this is a prefix test
// that does not scan the rest of the line.
bool hasLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& line : lines) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace

class QuorCrashTest : public LogClientTest {
protected:
#if defined(SNAPORA_SANITIZED_THREAD)
    // The crashing run is a child forked from this threaded test process, and the thread
    // sanitizer's runtime cannot go on in such a child once it starts threads of its own.
    void SetUp() override { GTEST_SKIP() << "a forked crashing child cannot run under the thread sanitizer"; }
#endif
    // A previous run of the app: it starts the client (the network as given), queues the messages
    // and crashes. Answers whether it ended by the expected signal.
    bool previousRunCrashes(Crash crash, platform::net::NetworkStatus network, std::vector<std::string> queued = {}) {
        const pid_t child = ::fork();
        if (child == 0) {
            // A core limit of zero keeps the deliberate crashes from leaving core files.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // The capture hands a fault back to the handler it found; a sanitizer's handler would
            // report the fault and exit instead of letting the child die of its signal.
            for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) ::signal(fault, SIG_DFL);
            // Set before the client starts, so an unreachable network keeps the messages in the
            // queue from the beginning.
            setNetwork(network);
            // Leaves without running exit handlers or test teardown, which belong to the parent.
            // Codes 3 (client not started) and 4 (no crash happened) are normal exits, so the
            // helper answers false for both.
            if (!startClient()) ::_exit(3);
            for (const auto& message : queued) QuorLog::info_withMessage(std::nullopt, message);
            if (crash == Crash::NullWrite) {
                // Volatile keeps the compiler from dropping the store or reasoning about the
                // pointer. The address 0x10 is the one the report is later expected to name.
                volatile int* volatile target = reinterpret_cast<int*>(0x10);
                *target = 1;
            } else {
                // GoogleTest can catch exceptions thrown in a test body. On a thread of its own
                // nothing catches this one, so the runtime calls std::terminate and the process
                // aborts.
                std::thread([] { throw std::runtime_error("the disk is full"); }).join();
            }
            ::_exit(4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Checks that a signal ended the child before reading which one, since WTERMSIG has a
        // meaning only then.
        return WIFSIGNALED(status) && WTERMSIG(status) == (crash == Crash::NullWrite ? SIGSEGV : SIGABRT);
    }
};

// The crashing process only stores its report. The next start sends it, and afterwards it is no
// longer pending, while the crashed-last-launch flag stays set.
TEST_F(QuorCrashTest, ASignalCrashIsDeliveredAtTheNextStartAsOneFatalEvent) {
    ASSERT_TRUE(previousRunCrashes(Crash::NullWrite, platform::net::NetworkStatus::ReachableViaWiFi));
    ASSERT_TRUE(collector.events().empty());  // nothing is sent from the crashing process
    ASSERT_TRUE(CrashCapture::sharedReporter().hasPendingCrashReport());

    ASSERT_TRUE(startClient());
    ASSERT_TRUE(collector.waitForEventCount(1, 10));
    // Waits on after the first event, so that a second copy of the report would be noticed by the
    // count below.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto events = collector.events();
    ASSERT_EQ(events.size(), 1u);
    const ReceivedEvent& crash = events[0];
    EXPECT_EQ(crash.method, "ackedAppend");
    EXPECT_EQ(crash.event.body, "signal: SIGSEGV");
    EXPECT_EQ(crash.event.projectName, quor_test::kProject);
    // Compares the complete list of field names in order, so a field added, lost or moved fails
    // here.
    EXPECT_EQ(fieldKeys(crash), (std::vector<std::string>{"logLevel", "Platform", "DeviceModel", "Carrier", "CountryCode",
                                                           "Locale", "NetworkType", "UserID", "QuorSDK", "SessionID",
                                                           "FreeMemory", "FreeDiskSpace", "DmpData", "errorCode"}));
    EXPECT_EQ(crash.field("logLevel"), "FATAL");
    EXPECT_EQ(crash.field("errorCode"), "SIGSEGV");
    EXPECT_TRUE(crash.field("FreeMemory")->ends_with(" kB"));

    const auto lines = linesOf(*crash.field("DmpData"));
    if (getenv("SHOW_DMP")) std::cerr << *crash.field("DmpData");
    ASSERT_GT(lines.size(), 20u);
    // The single line is wrapped in a list to reuse the prefix helper for one fixed position; the
    // rows further down may stand anywhere in the report.
    EXPECT_TRUE(hasLineStartingWith({lines[0]}, "Incident Identifier: "));
    EXPECT_TRUE(hasLineStartingWith({lines[1]}, "CrashReporter Key:   "));
    EXPECT_EQ(lines[2], "Hardware Model:      iPhone7,2");
    EXPECT_TRUE(hasLineStartingWith({lines[3]}, "Process:         test_stats ["));
    EXPECT_EQ(lines[5], "Identifier:      com.snapora.app");
    for (const char* row : {"Code Type:       X86-64", "OS Version:      iPhone OS 8.4 (", "Report Version:  104",
                            "Exception Type:  SIGSEGV", "Exception Codes: SEGV_MAPERR at 0x10", "Crashed Thread:  0",
                            "Thread 0 Crashed:", "Thread 0 crashed with X86-64 Thread State:", "   rip: 0x",
                            "Binary Images:"}) {
        EXPECT_TRUE(hasLineStartingWith(lines, row)) << row;
    }
    // The faulting frame is in this program, which is the "+" image.
    const auto crashed = std::find(lines.begin(), lines.end(), "Thread 0 Crashed:");
    ASSERT_NE(crashed, lines.end());
    // The iterator's next line is the first frame of the crashed thread. The image name is padded
    // to 36 columns, here 10 letters and 26 spaces, before the address.
    EXPECT_EQ(crashed[1].rfind("0   test_stats" + std::string(26, ' ') + "0x", 0), 0u) << crashed[1];
    bool mainImage = false;
    for (const auto& line : lines) mainImage |= line.find(" +test_stats x86_64  <") != std::string::npos;
    EXPECT_TRUE(mainImage);

    EXPECT_FALSE(CrashCapture::sharedReporter().hasPendingCrashReport());
    EXPECT_TRUE(CrashCapture::sharedReporter().crashedLastLaunch());
}

// For an exception, the body names the signal, the type and the reason, and the error code is the
// type name instead of the signal name.
TEST_F(QuorCrashTest, AnUncaughtExceptionNamesItselfInBodyAndErrorCode) {
    ASSERT_TRUE(previousRunCrashes(Crash::UncaughtException, platform::net::NetworkStatus::ReachableViaWiFi));
    std::vector<std::string> blockRuns;
    // Records whether the report was still pending when the block ran. The list is checked right
    // after startClient without waiting, so the block must run during the start itself.
    QuorLog::setCrashBlock([&] { blockRuns.push_back(CrashCapture::sharedReporter().hasPendingCrashReport() ? "pending" : "gone"); });
    ASSERT_TRUE(startClient());
    EXPECT_EQ(blockRuns, std::vector<std::string>{"pending"});  // before the report was handed over
    ASSERT_TRUE(collector.waitForEventCount(1, 10));
    const ReceivedEvent crash = collector.events()[0];
    EXPECT_EQ(crash.event.body, "signal: SIGABRT, exception: std::runtime_error raised by the disk is full");
    EXPECT_EQ(crash.field("errorCode"), "std::runtime_error");
    const auto lines = linesOf(*crash.field("DmpData"));
    EXPECT_TRUE(hasLineStartingWith(lines, "*** Terminating app due to uncaught exception 'std::runtime_error', reason: 'the disk is full'"));
    EXPECT_TRUE(hasLineStartingWith(lines, "Exception Type:  SIGABRT"));
    bool backtrace = false;
    for (const auto& line : lines) backtrace |= line.ends_with(" name:  Exception Backtrace");
    EXPECT_TRUE(backtrace);
}

// The network is unreachable in the first run, so both messages are still queued when it crashes
// and must reach the data file. The next start then delivers them together with the report.
TEST_F(QuorCrashTest, EventsQueuedAtTheCrashAreSavedAndDeliveredWithIt) {
    ASSERT_TRUE(previousRunCrashes(Crash::NullWrite, platform::net::NetworkStatus::NotReachable, {"queued one", "queued two"}));
    EXPECT_TRUE(std::filesystem::exists(QuorLog::getBlockQueue()->dataFilePath()));

    ASSERT_TRUE(startClient());
    ASSERT_TRUE(collector.waitForEventCount(3, 10));
    std::vector<std::string> bodies;
    for (const auto& event : collector.events()) bodies.push_back(event.event.body);
    // The report and the restored events may arrive in any order, so the bodies are sorted before
    // comparing.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"queued one", "queued two", "signal: SIGSEGV"}));
}

// A refused start must neither send nor use up the report; the next accepted start delivers that
// same one.
TEST_F(QuorCrashTest, AReportWaitsForATargetThatCanCarryIt) {
    ASSERT_TRUE(previousRunCrashes(Crash::NullWrite, platform::net::NetworkStatus::ReachableViaWiFi));
    EXPECT_FALSE(startClient("9lives"));  // refused: no initialised target
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(collector.events().empty());
    EXPECT_TRUE(CrashCapture::sharedReporter().hasPendingCrashReport());

    ASSERT_TRUE(startClient());
    ASSERT_TRUE(collector.waitForEventCount(1, 10));
    EXPECT_EQ(collector.events()[0].field("errorCode"), "SIGSEGV");
}

// Plants a file with the right ending but unreadable content. The client must still start, remove
// the file with a warning, and send no event.
TEST_F(QuorCrashTest, AnUnreadableReportIsRemovedWithoutSendingAnything) {
    auto& capture = CrashCapture::sharedReporter();
    // The folder may not exist yet, since no crash has been captured in this test.
    std::filesystem::create_directories(capture.pendingReportsFolder());
    snapora::testing::writeFile(std::filesystem::path(capture.pendingReportsFolder()) / "00000000000000000001-000000000-1.crash",
                                "not a report");
    snapora::testing::LogCapture log;
    ASSERT_TRUE(startClient());
    EXPECT_FALSE(capture.hasPendingCrashReport());
    EXPECT_TRUE(log.contains("[WARN][QUOR2-init] a saved crash report cannot be read and was removed"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(collector.events().empty());
}
