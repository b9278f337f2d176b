/*
 * Checks the text QuorFormatter writes for a crash report, as a whole where the layout matters and
 * by fragments where single facts do. sampleReport returns a fresh report by value; the tests
 * change the parts they are about, format the report, then split the result with linesOf or search
 * it as one string. They share no report, so their order does not matter. The incident identifier
 * differs between formattings, so it is not compared with a fixed value.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/system/CrashReport.h"
#include "stats/QuorFormatter.h"

using namespace platform::system;

namespace {

// The value is 12, the processor type the 32-bit test below uses for ARM, with the bit 0x1000000
// added.
constexpr std::uint64_t kARM64 = 0x100000c;

// getline drops the line ends and yields no extra empty line after a final newline, so comparisons
// on these lines cannot tell whether the text ended with one.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// An ARM-64 report: two threads (the second crashed), an uncaught exception with frames, two
// images (the app and a library at a lower address).
CrashReport sampleReport() {
    CrashReport report;
    report.systemInfo = {1, 6, "8.4", std::string("12H143"), platform::foundation::Date::withTimeIntervalSince1970(1435752896)};
    report.machineInfo = CrashMachineInfo{std::string("iPhone7,2"), {1, kARM64, 0}};
    report.processInfo = CrashProcessInfo{std::string("Snapora"), 412, std::string("/app/Snapora"), std::string("launchd"), 1};
    report.applicationInfo = {"com.snapora.app", "1.0.0"};
    report.signalInfo = {"SIGABRT", "#0", 0x1a2b};
    report.exceptionInfo = CrashExceptionInfo{"NSRangeException", "index 3 beyond bounds", {{0x100004010}}};
    report.threads = {
        {0, false, {{0x100004000}, {0x3000}}, {}},
        {1, true, {{0x180000020}}, {{"x0", 1}, {"x1", 0xff}, {"fp", 2}, {"lr", 3}, {"sp", 4}}},
    };
    report.images = {
        {CrashProcessorInfo{1, kARM64, 0}, 0x100000000, 0x8000, "/app/Snapora", std::string("aaaabbbbccccddddeeeeffff00001111")},
        {CrashProcessorInfo{1, kARM64, 13}, 0x180000000, 0x1000, "/usr/lib/libc.dylib", std::nullopt},
    };
    return report;
}

}  // namespace

TEST(QuorFormatterTest, WritesThePhoneCrashLogLayout) {
    const CrashReport report = sampleReport();
    const auto lines = linesOf(QuorFormatter::stringValueForCrashReport_withTextFormat(report, 0));
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Incident Identifier: ", 0), 0u);
    EXPECT_EQ(lines[1], "CrashReporter Key:   " + QuorFormatter::reportKey());
    const std::vector<std::string> expected = {
        "Hardware Model:      iPhone7,2",
        "Process:         Snapora [412]",
        "Path:            /app/Snapora",
        "Identifier:      com.snapora.app",
        "Version:         1.0.0",
        "Code Type:       ARM-64",
        "Parent Process:  launchd [1]",
        "",
        "Date/Time:       2015-07-01 12:14:56 +0000",
        "OS Version:      iPhone OS 8.4 (12H143)",
        "Report Version:  104",
        "",
        "Exception Type:  SIGABRT",
        "Exception Codes: #0 at 0x1a2b",
        "Crashed Thread:  1",
        "",
        "Application Specific Information:",
        "*** Terminating app due to uncaught exception 'NSRangeException', reason: 'index 3 beyond bounds'",
        "",
        "Thread 0:",
        "0   Snapora                             0x100004000 0x100000000 + 16384",
        "1   ???                                 0x00003000 0x0 + 0",
        "",
        "Thread 1 Crashed:",
        "0   libc.dylib                          0x180000020 0x180000000 + 32",
        "",
        "Thread 2 name:  Exception Backtrace",
        "Thread 2:",
        "0   Snapora                             0x100004010 0x100000000 + 16400",
        "",
        "Thread 1 crashed with ARM-64 Thread State:",
        "    x0: 0x0000000000000001     x1: 0x00000000000000ff     fp: 0x0000000000000002     lr: 0x0000000000000003 ",
        "    sp: 0x0000000000000004 ",
        "",
        "Binary Images:",
        "       0x100000000 -        0x100007fff +Snapora arm64  <aaaabbbbccccddddeeeeffff00001111> /app/Snapora",
        "       0x180000000 -        0x180000fff  libc.dylib armv8  <?\?\?> /usr/lib/libc.dylib",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), expected);
}

TEST(QuorFormatterTest, MissingFactsAndThirtyTwoBitReports) {
    CrashReport report = sampleReport();
    report.processInfo.reset();
    report.machineInfo = CrashMachineInfo{std::nullopt, {1, 12, 9}};
    report.exceptionInfo->stackFrames.clear();
    // The higher image is given first but expected last, which pins the sorting by address. The
    // image of size 0 must end at its own start, 0x3000, not one byte before it.
    report.images = {{CrashProcessorInfo{1, 12, 9}, 0x4000, 0x1000, "/app/Snapora", std::nullopt},
                     {std::nullopt, 0x3000, 0, "/usr/lib/empty.dylib", std::nullopt}};
    // On 32-bit ARM r12 is expected under the label ip, with values eight digits wide.
    report.threads = {{3, true, {}, {{"r11", 1}, {"r12", 2}, {"sp", 3}, {"lr", 4}}}};
    const std::string text = QuorFormatter::stringValueForCrashReport_withTextFormat(report, 0);
    // The last two literals have no comma between them, so they join into one fragment and the two
    // image rows must follow each other directly.
    for (const char* row : {"Hardware Model:      ???\n", "Process:         ??? [???]\n", "Path:            ???\n",
                            "Parent Process:  ??? [???]\n", "Code Type:       ARM\n",
                            "Application Specific Information:\n",
                            "   r11: 0x00000001     ip: 0x00000002     sp: 0x00000003     lr: 0x00000004 \n\nBinary Images:\n",
                            "    0x3000 -     0x3000  empty.dylib ?\?\?  <?\?\?> /usr/lib/empty.dylib\n"
                            "    0x4000 -     0x4fff  Snapora armv7  <?\?\?> /app/Snapora"}) {
        EXPECT_NE(text.find(row), std::string::npos) << row;
    }
    EXPECT_EQ(text.find("Exception Backtrace"), std::string::npos);  // no frames, no pseudo-thread
    EXPECT_EQ(text.find("+Snapora"), std::string::npos);             // no process path to match

    report.threads = {{0, false, {}, {{"r0", 1}}}};
    const std::string calm = QuorFormatter::stringValueForCrashReport_withTextFormat(report, 0);
    EXPECT_EQ(calm.find("Crashed Thread:"), std::string::npos);
    EXPECT_EQ(calm.find("Thread State"), std::string::npos);
}

TEST(QuorFormatterTest, ExceptionBacktraceIsNumberedAfterTheHighestThread) {
    CrashReport report = sampleReport();
    // The highest number stands in the middle: counting the threads would give 3 and going by the
    // last would give 2, while 4 is expected.
    report.threads = {{0, false, {}, {}}, {3, false, {}, {}}, {1, true, {}, {}}};
    EXPECT_NE(QuorFormatter::stringValueForCrashReport_withTextFormat(report, 0).find("Thread 4 name:  Exception Backtrace"),
              std::string::npos);
    // With no threads the number is 1, as if thread 0 were the highest.
    report.threads.clear();
    EXPECT_NE(QuorFormatter::stringValueForCrashReport_withTextFormat(report, 0).find("Thread 1 name:  Exception Backtrace"),
              std::string::npos);
}

TEST(QuorFormatterTest, EightRegistersMakeTwoFullRows) {
    CrashReport report = sampleReport();
    report.threads = {{0, true, {}, {}}};
    // Registers go four to a row, so eight end exactly on a row boundary: x4 must open the second
    // row, and one blank line must follow without an empty third row.
    for (int i = 0; i < 8; ++i) report.threads[0].registers.push_back({"x" + std::to_string(i), 0});
    const auto lines = linesOf(QuorFormatter::stringValueForCrashReport_withTextFormat(report, 0));
    const auto header = std::find(lines.begin(), lines.end(), "Thread 0 crashed with ARM-64 Thread State:");
    ASSERT_NE(header, lines.end());
    ASSERT_LT(header + 3, lines.end());
    EXPECT_EQ(header[1].substr(0, 6), "    x0");
    EXPECT_EQ(header[2].substr(0, 6), "    x4");
    EXPECT_EQ(header[3], "");
    EXPECT_EQ(header[4], "Binary Images:");
}

TEST(QuorFormatterTest, EachFormattingHasItsOwnIncidentIdentifier) {
    const CrashReport report = sampleReport();
    const auto first = linesOf(QuorFormatter::stringValueForCrashReport_withTextFormat(report, 0));
    const auto second = linesOf(QuorFormatter::stringValueForCrashReport_withTextFormat(report, 0));
    EXPECT_NE(first[0], second[0]);
    EXPECT_EQ(first[1], second[1]);
    EXPECT_EQ(first[1].size(), std::string("CrashReporter Key:   ").size() + 36);
}
