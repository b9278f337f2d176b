/*
 * Checks where server addresses come from: built-in defaults, then a JSON file named by
 * SNAPORA_CONFIG, then environment variables for single settings. load() works out a new
 * configuration at each call, while current() holds on to one until resetForTesting(), so a test
 * that changes the environment must load or reset afterwards to see the effect. Addresses are
 * checked and tidied on the way in, and a refused one leaves the setting as it was. The last test
 * covers noticeHost, which picks an address by kind, family and phase.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/URL.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

using platform::net::ServerConfiguration;

TEST(ServerConfigurationTest, DefaultsStayOnThisMachine) {
    const ServerConfiguration configuration = ServerConfiguration::current();
    for (const std::string& text : {configuration.contentServer, configuration.logServer, configuration.resourceBase,
                                    configuration.previousResourceBase, configuration.secureContentServer, configuration.helpSite}) {
        SCOPED_TRACE(text);
        const auto url = platform::foundation::URL::URLWithString(text);
        ASSERT_TRUE(url);
        // An address without a host becomes an empty string here and fails the comparison below
        // instead of throwing.
        const std::string host = url->host().value_or("");
        EXPECT_TRUE(host == "127.0.0.1" || host == "localhost");
        EXPECT_NE(text.back(), '/');
    }
    EXPECT_NE(configuration.resourceBase, configuration.previousResourceBase);
    EXPECT_EQ(platform::foundation::URL::URLWithString(configuration.secureContentServer)->port(), 443);
}

TEST(ServerConfigurationTest, FileThenEnvironmentOverrideTheDefaults) {
    const auto folder = snapora::testing::makeTempDir("config");
    const auto file = folder / "config.json";
    // Each entry tries one rule: a trailing slash, a scheme that is not http, a number where text
    // belongs, and a domain that is not an address and is taken as it stands.
    snapora::testing::writeFile(file, R"({"contentServer": "http://10.0.0.1:9000/", "logServer": "ftp://nope",
                                         "resourceBase": 7, "cookieDomain": "example.test",
                                         "blogSite": "http://127.0.0.1:9002/"})");
    setenv("SNAPORA_CONFIG", file.c_str(), 1);
    setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9001/res/", 1);
    // Capturing has to begin before load(), which is when refused values are logged.
    snapora::testing::LogCapture log;
    const ServerConfiguration configuration = ServerConfiguration::load();
    EXPECT_EQ(configuration.contentServer, "http://10.0.0.1:9000");        // trailing "/" dropped
    EXPECT_EQ(configuration.logServer, ServerConfiguration().logServer);   // not http: refused
    EXPECT_EQ(configuration.resourceBase, "http://127.0.0.1:9001/res");    // environment wins
    EXPECT_EQ(configuration.cookieDomain, "example.test");
    EXPECT_EQ(configuration.blogSite, "http://127.0.0.1:9002");
    EXPECT_TRUE(log.contains("logServer"));
    // The 7 in the file is reported even though the environment then supplies a good value for the
    // same setting.
    EXPECT_TRUE(log.contains("resourceBase"));
    unsetenv("SNAPORA_RESOURCE_BASE");

    // current() keeps its copy until a reset.
    const std::string before = ServerConfiguration::current().contentServer;
    setenv("SNAPORA_CONTENT_SERVER", "http://127.0.0.1:1", 1);
    // The environment has changed but the held copy has not; the reset below is what makes the new
    // address appear.
    EXPECT_EQ(ServerConfiguration::current().contentServer, before);
    ServerConfiguration::resetForTesting();
    EXPECT_EQ(ServerConfiguration::current().contentServer, "http://127.0.0.1:1");
    unsetenv("SNAPORA_CONTENT_SERVER");
}

TEST(ServerConfigurationTest, NoticeSlotsFallBackToOneValuePerKindAndStayUnsetOtherwise) {
    EXPECT_FALSE(ServerConfiguration::current().noticeHost("api", "partner", "real"));  // unset by default
    const auto folder = snapora::testing::makeTempDir("config");
    const auto file = folder / "config.json";
    // Slot names run from exact, as in api/messenger/beta, to looser, as in help/sandbox, which
    // leaves the family out. noticeServer stands behind them for some kinds.
    snapora::testing::writeFile(file, R"({"noticeServer": "https://127.0.0.1:9443/",
        "noticeSlots": {"api/messenger/beta": "https://10.0.0.2/", "help/sandbox": "https://10.0.0.3", "bad": "x y",
                        "ftp": "ftp://10.0.0.4"}})");
    setenv("SNAPORA_CONFIG", file.c_str(), 1);
    const ServerConfiguration configuration = ServerConfiguration::load();
    // The variable can go at once, because the loaded configuration no longer depends on it.
    unsetenv("SNAPORA_CONFIG");
    struct Case {
        const char *kind, *family, *phase;
        std::optional<std::string> expected;
    };
    // For api, messenger and beta the exact slot answers; with alpha there is no slot, so
    // noticeServer does. For help, partner and sandbox the slot help/sandbox answers. With phase
    // real nothing matches, and since noticeServer does not stand in for help or terms, the result
    // is empty.
    const Case cases[] = {
        {"api", "partner", "real", "https://127.0.0.1:9443"},
        {"api", "messenger", "beta", "https://10.0.0.2"},       // its own slot
        {"api", "messenger", "alpha", "https://127.0.0.1:9443"},
        {"notice", "partner", "real", "https://127.0.0.1:9443"},  // the pages live with the API unless set
        {"help", "partner", "sandbox", "https://10.0.0.3"},
        {"help", "partner", "real", std::nullopt},
        {"terms", "messenger", "sandbox", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.family + "/" + c.phase);
        EXPECT_EQ(configuration.noticeHost(c.kind, c.family, c.phase), c.expected);
    }
    EXPECT_FALSE(configuration.noticeSlots.contains("bad"));
    EXPECT_FALSE(configuration.noticeSlots.contains("ftp")) << "slots take http and https only";
}
