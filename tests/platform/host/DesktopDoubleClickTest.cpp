// The desktop's double-click settings: the XSETTINGS property read, and which value wins.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/host/DesktopDoubleClick.h"
#include "support/TestSupport.h"

using platform::host::DoubleClickRule;
using platform::host::DoubleClickSources;
using platform::host::parseXSettingsIntegers;
using platform::host::resolveDoubleClickRule;

namespace {

// An XSETTINGS property in either byte order: a string, a colour and two integers, so that the
// integers are found past settings of every other type.
std::vector<unsigned char> property(bool mostSignificantFirst) {
    std::vector<unsigned char> data;
    // Appends the low bytes of value in the chosen order. 800 is 0x320, so four bytes come out as
    // 20 03 00 00 least significant first and as 00 00 03 20 most significant first.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = mostSignificantFirst ? 8 * (bytes - 1 - i) : 8 * i;
            data.push_back(static_cast<unsigned char>(value >> shift));
        }
    };
    auto name = [&](const std::string& text) {
        put(static_cast<std::uint32_t>(text.size()), 2);
        data.insert(data.end(), text.begin(), text.end());
        // Fills the name up to a multiple of four bytes; the outer remainder turns a fill of 4
        // into 0. The 13 characters of Net/ThemeName get 3 zero bytes, while the length written
        // before them stays 13.
        data.resize(data.size() + (4 - text.size() % 4) % 4, 0);
        put(7, 4);  // serial
    };
    data = {static_cast<unsigned char>(mostSignificantFirst ? 1 : 0), 0, 0, 0};
    put(3, 4);
    // The number of settings, which has to match those appended below.
    put(4, 4);
    put(1, 1), put(0, 1), name("Net/ThemeName");
    put(5, 4), data.insert(data.end(), {'A', 'd', 'w', 'a', 'i', 't', 0, 0});
    put(2, 1), put(0, 1), name("Gtk/Colour");
    // A colour's value takes eight bytes. The test checks no channel, only that the integers
    // behind it are still found.
    put(0xFFFF0000u, 4), put(0x1234FFFFu, 4);
    put(0, 1), put(0, 1), name("Net/DoubleClickTime");
    put(800, 4);
    put(0, 1), put(0, 1), name("Net/DoubleClickDistance");
    // Stored as 0xFFFFFFFD, so the reader has to give the sign back.
    put(static_cast<std::uint32_t>(-3), 4);
    return data;
}

}  // namespace

TEST(DesktopDoubleClickTest, XSettingsIntegersAreReadInEitherByteOrderAndCutDataIsRefused) {
    for (bool msb : {false, true}) {
        SCOPED_TRACE(msb ? "most significant byte first" : "least significant byte first");
        const auto data = property(msb);
        const auto settings = parseXSettingsIntegers(data.data(), data.size());
        ASSERT_TRUE(settings);
        // The string and the colour are stepped over and get no entry.
        EXPECT_EQ(settings->size(), 2u);
        EXPECT_EQ(settings->at("Net/DoubleClickTime"), 800);
        EXPECT_EQ(settings->at("Net/DoubleClickDistance"), -3);
        // Cut anywhere inside the last setting, or in the header: refused, never read past the end.
        for (std::size_t size : {data.size() - 1, data.size() - 6, std::size_t{11}})
            EXPECT_FALSE(parseXSettingsIntegers(data.data(), size)) << size;
    }
    auto wrongOrder = property(false);
    // The first byte names the byte order, 0 or 1; with another value no later number can be
    // decoded, so the whole property is refused.
    wrongOrder[0] = 2;
    EXPECT_FALSE(parseXSettingsIntegers(wrongOrder.data(), wrongOrder.size()));
}

TEST(DesktopDoubleClickTest, TheHintThenTheDesktopThenSDLsOwnAndOddValuesAreRefusedInOneLine) {
    // A null hint is one that is not set. The desktop's time is in milliseconds and the rule's in
    // seconds, so 800 becomes 0.8. logLines is for the whole call: two odd hints together still
    // make one line.
    struct Case {
        const char* name;
        DoubleClickSources sources;
        double seconds;
        int distance;
        int logLines;
    } cases[] = {
        {"nothing set", {}, 0.5, 32, 0},
        {"the desktop's", {nullptr, nullptr, 800, 10}, 0.8, 10, 0},
        {"the hints win", {"300", "5", 800, 10}, 0.3, 5, 0},
        {"an empty hint is no hint", {"", "", 800, 10}, 0.8, 10, 0},
        {"an odd hint: the desktop's", {"0", "-4", 800, 10}, 0.8, 10, 1},
        {"a hint that is no number", {"fast", "12px", std::nullopt, std::nullopt}, 0.5, 32, 1},
        {"odd desktop values: SDL's own", {nullptr, nullptr, -1, 0}, 0.5, 32, 1},
        {"odd everywhere", {"0", "0", 0, 0}, 0.5, 32, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that the lines of earlier cases are not counted.
        snapora::testing::LogCapture log;
        const DoubleClickRule rule = resolveDoubleClickRule(c.sources);
        EXPECT_DOUBLE_EQ(rule.seconds, c.seconds);
        EXPECT_EQ(rule.distance, c.distance);
        EXPECT_EQ(log.lines().size(), static_cast<std::size_t>(c.logLines)) << ::testing::PrintToString(log.lines());
    }
}
