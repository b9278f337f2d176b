/*
 * Crashes forked child processes on purpose and checks, from the surviving parent, the reports
 * they leave. A child turns capture on and dies of its signal; the parent reads the wait status,
 * loads the oldest pending report, decodes it and purges it. The remaining tests need no crash:
 * one describes the running process, another encodes a hand-built report and feeds damaged bytes
 * to the decoder.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/foundation/FileManager.h"
#include "platform/system/CrashCapture.h"
#include "platform/system/CrashReport.h"
#include "support/TestSupport.h"

using platform::foundation::Data;
using platform::system::CrashCapture;
using platform::system::CrashReport;

namespace crash_capture_test {

// The two ways a child dies: a bad store raises SIGSEGV, an uncaught exception ends in SIGABRT.
enum class Crash { NullWrite, UncaughtException };

// Runs a child process that enables capture, leaves a crash-time file and crashes; answers the
// child's wait status.
int crashInChild(Crash crash, const std::string& crashTimePath = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Keeps the deliberate crash from leaving a core file behind.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The capture hands a fault back to the handler it found; a sanitizer's handler would
        // report the fault and exit instead of letting the child die of its signal.
        for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) ::signal(fault, SIG_DFL);
        auto& capture = CrashCapture::sharedReporter();
        // Exit code 3 means capture could not be enabled, 4 further down that the crash did not
        // end the process. Both are normal exits, so WIFSIGNALED is false and the tests stop
        // there. _exit is used so that the child does not run the parent's exit handlers or flush
        // its copied output buffers.
        if (!capture.enableCrashReporterAndReturnError()) ::_exit(3);
        if (!crashTimePath.empty()) capture.setCrashTimeFile(crashTimePath, Data{'q', 'u', 'e', 'u', 'e'});
        if (crash == Crash::NullWrite) {
            // The volatile target keeps the compiler from dropping the store, and the volatile
            // pointer keeps it from reasoning about the constant address. The address 0x10 lies in
            // the unmapped first page, so the fault is SEGV_MAPERR and the report must show 0x10.
            volatile int* volatile target = reinterpret_cast<int*>(0x10);
            *target = 1;
        } else {
            // Thrown outside the test framework's reach: a thread's uncaught exception.
            std::thread([] { throw std::runtime_error("the disk is full"); }).join();
        }
        ::_exit(4);
    }
    // Zero reads as a normal exit, so a failed wait cannot pass for a death by signal.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Loading does not remove the report: it stays pending until it is purged, so a second call
// without a purge gets the same one. When nothing loads or decodes, the failure is recorded and an
// empty report returned, so callers can go on comparing fields without a null check.
CrashReport loadOldestReport() {
    const auto data = CrashCapture::sharedReporter().loadPendingCrashReportDataAndReturnError();
    EXPECT_TRUE(data);
    platform::foundation::Error error;
    const auto report = data ? CrashReport::reportWithData(*data, &error) : std::nullopt;
    EXPECT_TRUE(report) << error.localizedDescription();
    return report.value_or(CrashReport{});
}

// The result points into the given report, which must outlive it; null means that no thread is
// marked as crashed.
const platform::system::CrashThreadInfo* crashedThread(const CrashReport& report) {
    for (const auto& thread : report.threads) {
        if (thread.crashed) return &thread;
    }
    return nullptr;
}

// Reports the children leave behind stay in the process's folder; every test starts and ends
// with none pending and capture off in this process, whatever ran before it.
class CrashCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { forgetEverything(); }
    void TearDown() override { forgetEverything(); }

    static void forgetEverything() {
        CrashCapture::resetForTesting();
        auto& capture = CrashCapture::sharedReporter();
        while (capture.hasPendingCrashReport()) {
            // A failed ASSERT returns from this function, so a report that cannot be removed ends
            // the loop instead of repeating it forever.
            ASSERT_TRUE(capture.purgePendingCrashReport()) << capture.pendingReportsFolder();
        }
    }
};

}  // namespace crash_capture_test
using namespace crash_capture_test;

TEST_F(CrashCaptureTest, AFaultLeavesAReportAndTheCrashTimeFileAndEndsTheProcessBySignal) {
    const std::string queuePath = (snapora::testing::makeTempDir("crash") / "queue").string();
    const int status = crashInChild(Crash::NullWrite, queuePath);
    // WTERMSIG means something only for a child killed by a signal, so this check comes first and
    // stops the test.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(snapora::testing::readFile(queuePath), "queue");

    auto& capture = CrashCapture::sharedReporter();
    ASSERT_EQ(capture.pendingCrashReportCount(), 1u);
    const CrashReport report = loadOldestReport();
    EXPECT_EQ(report.signalInfo.name, "SIGSEGV");
    EXPECT_EQ(report.signalInfo.code, "SEGV_MAPERR");
    EXPECT_EQ(report.signalInfo.address, 0x10u);
    EXPECT_FALSE(report.hasExceptionInfo());
    ASSERT_TRUE(report.processInfo);
    // The child's parent is this process, which shows that the report describes the child and not
    // the process reading it.
    EXPECT_EQ(report.processInfo->parentProcessID, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(report.applicationInfo.applicationIdentifier, "com.snapora.app");
    ASSERT_TRUE(report.machineInfo);
    EXPECT_EQ(report.machineInfo->modelName, "iPhone7,2");

    // The crashed thread starts at the faulting instruction, which lies in this test program.
    const auto* thread = crashedThread(report);
    ASSERT_TRUE(thread);
    ASSERT_FALSE(thread->stackFrames.empty());
    ASSERT_FALSE(thread->registers.empty());
    // The first frame's address is looked up among the loaded images; the match must be the
    // executable itself, not a library.
    const auto* image = report.imageForAddress(thread->stackFrames[0].instructionPointer);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageName, report.processInfo->processPath);
    EXPECT_TRUE(image->imageUUID && !image->imageUUID->empty());
    ASSERT_TRUE(image->codeType);
    EXPECT_EQ(image->codeType->typeEncoding, 1u);

    EXPECT_TRUE(capture.purgePendingCrashReport());
    EXPECT_FALSE(capture.hasPendingCrashReport());
}

TEST_F(CrashCaptureTest, AnUncaughtExceptionIsReportedWithItsNameReasonAndFrames) {
    const int status = crashInChild(Crash::UncaughtException);
    ASSERT_TRUE(WIFSIGNALED(status));
    // An exception that nobody catches reaches std::terminate, which aborts, so the signal alone
    // does not tell it from a plain abort; the exception details do.
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const CrashReport report = loadOldestReport();
    EXPECT_EQ(report.signalInfo.name, "SIGABRT");
    ASSERT_TRUE(report.exceptionInfo);
    // The readable type name is expected here, not the mangled one that typeid gives on this
    // platform.
    EXPECT_EQ(report.exceptionInfo->exceptionName, "std::runtime_error");
    EXPECT_EQ(report.exceptionInfo->exceptionReason, "the disk is full");
    EXPECT_FALSE(report.exceptionInfo->stackFrames.empty());
}

TEST_F(CrashCaptureTest, ACrashWhileAReportIsPendingKeepsBothOldestFirst) {
    // The two crashes end in different signals so that the reports can be told apart: SIGABRT is
    // the older, SIGSEGV the newer.
    ASSERT_TRUE(WIFSIGNALED(crashInChild(Crash::UncaughtException)));
    ASSERT_TRUE(WIFSIGNALED(crashInChild(Crash::NullWrite)));
    auto& capture = CrashCapture::sharedReporter();
    ASSERT_EQ(capture.pendingCrashReportCount(), 2u);
    EXPECT_EQ(loadOldestReport().signalInfo.name, "SIGABRT");
    capture.purgePendingCrashReport();
    EXPECT_EQ(loadOldestReport().signalInfo.name, "SIGSEGV");

    // The SIGSEGV report is still pending when capture is enabled, and the last launch then counts
    // as crashed.
    ASSERT_TRUE(capture.enableCrashReporterAndReturnError());
    EXPECT_TRUE(capture.crashedLastLaunch());
    CrashCapture::resetForTesting();
}

// A folder or a link named as a report (unpacked from an archive, a person's own) is no report:
// never read, never trimmed or purged with what it holds; the real report beside it is.
TEST_F(CrashCaptureTest, WhatIsNoReportOfItsOwnAmongTheReportsIsNeitherReadNorRemoved) {
    namespace fs = std::filesystem;
    auto& capture = CrashCapture::sharedReporter();
    const fs::path folder = capture.pendingReportsFolder();
    // A directory with a file in it and, below, a link to a file outside the folder both carry
    // report names. Going by name alone would count three reports once the child has crashed; one
    // is expected.
    fs::create_directories(folder / "00000000.crash");
    snapora::testing::writeFile(folder / "00000000.crash" / "letter.txt", "the person's letter");
    const fs::path persons = folder.parent_path() / "persons-notes.txt";
    snapora::testing::writeFile(persons, "the person's notes");
    fs::create_symlink(persons, folder / "00000001.crash");

    ASSERT_TRUE(WIFSIGNALED(crashInChild(Crash::NullWrite)));
    ASSERT_EQ(capture.pendingCrashReportCount(), 1u);
    EXPECT_EQ(loadOldestReport().signalInfo.name, "SIGSEGV");
    EXPECT_TRUE(capture.purgePendingCrashReport());
    EXPECT_FALSE(capture.hasPendingCrashReport());
    // Only the directory and the link are left now, so there is nothing to purge and the answer is
    // false.
    EXPECT_FALSE(capture.purgePendingCrashReport());

    EXPECT_EQ(snapora::testing::readFile(folder / "00000000.crash" / "letter.txt"), "the person's letter");
    EXPECT_TRUE(fs::is_symlink(folder / "00000001.crash"));
    EXPECT_EQ(snapora::testing::readFile(persons), "the person's notes");
    // The fixture's purge leaves these entries alone, so the test removes them itself. Removing
    // the link does not touch its target, which needs its own call.
    fs::remove_all(folder / "00000000.crash");
    fs::remove(folder / "00000001.crash");
    fs::remove(persons);
}

TEST_F(CrashCaptureTest, LiveReportDescribesThisProcess) {
    const auto data = CrashCapture::sharedReporter().generateLiveReportAndReturnError();
    ASSERT_TRUE(data);
    const auto report = CrashReport::reportWithData(*data);
    ASSERT_TRUE(report);
    // A live report names SIGTRAP although the process runs on.
    EXPECT_EQ(report->signalInfo.name, "SIGTRAP");
    EXPECT_EQ(report->processInfo->processID, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(report->threads.front().threadNumber, 0);
    EXPECT_FALSE(CrashCapture::sharedReporter().hasPendingCrashReport());  // live reports are not stored
    bool foundSelf = false;
    for (const auto& image : report->images) foundSelf |= image.imageName == report->processInfo->processPath;
    EXPECT_TRUE(foundSelf);
}

TEST(CrashReportTest, StoredFormRoundTripsAndDamageIsRefused) {
    CrashReport report;
    // The build is left empty here, and the machine information is never set, to check that absent
    // values come back absent and not as empty ones.
    report.systemInfo = {1, 1, "8.4", std::nullopt, platform::foundation::Date::withTimeIntervalSince1970(1.5e9)};
    report.applicationInfo = {"com.snapora.app", "1.0.0"};
    report.signalInfo = {"SIGBUS", "BUS_ADRERR", 0xdead};
    report.threads = {{0, true, {{0x10}, {0x20}}, {{"rip", 0x10}}}};
    report.images = {{std::nullopt, 0x1000, 0x100, "/bin/x", std::nullopt}};
    const Data stored = report.encodedData();
    const auto decoded = CrashReport::reportWithData(stored);
    ASSERT_TRUE(decoded);
    // Comparing the encoded bytes covers the whole stored form at once, without a field-by-field
    // comparison.
    EXPECT_EQ(decoded->encodedData(), stored);
    EXPECT_FALSE(decoded->machineInfo);
    EXPECT_FALSE(decoded->systemInfo.operatingSystemBuild);
    // The image starts at 0x1000 and is 0x100 bytes long, so 0x10ff is its last address and 0x1100
    // the first one outside.
    EXPECT_EQ(decoded->imageForAddress(0x10ff), &decoded->images[0]);
    EXPECT_EQ(decoded->imageForAddress(0x1100), nullptr);

    // A report cut in half, four foreign bytes and no bytes at all: each must be refused with an
    // error that has a text.
    for (const Data& damaged : {Data(stored.begin(), stored.begin() + stored.size() / 2), Data{'n', 'o', 'p', 'e'}, Data{}}) {
        platform::foundation::Error error;
        EXPECT_FALSE(CrashReport::reportWithData(damaged, &error));
        EXPECT_FALSE(error.localizedDescription().empty());
    }
}
