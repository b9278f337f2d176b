/*
 * Runs the whole QuorLog client against a local collector: start, queue, sending threads,
 * reachability changes, saving in the background, and both the plain and the HTTPS delivery.
 * Events are logged through the static QuorLog calls, taken from the queue by the sending threads
 * and read back from the collector, so the tests wait for a count or a message before checking.
 * The client's state is static, and the LogClientTest fixture resets it after each test. The
 * network status is forced by the fixture, and changes to it reach the client through the main run
 * loop.
 */
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/ServerConfiguration.h"
#include "stats/QuorBlockQueue.h"
#include "stats/QuorLogInstance.h"
#include "stats/QuorLogTestSupport.h"
#include "support/TestSupport.h"

using quor_test::fieldKeys;
using quor_test::LogClientTest;
using snapora::tools::ReceivedEvent;

namespace {

// Looks an event up by its body, because several threads send and arrival order is not something
// to rely on. The pointer refers into the vector passed in, so the caller has to keep that vector
// alive; it is null when no body matches.
const ReceivedEvent* eventWithBody(const std::vector<ReceivedEvent>& events, const std::string& body) {
    for (const auto& event : events) {
        if (event.event.body == body) return &event;
    }
    return nullptr;
}

void post(const char* name) { platform::foundation::NotificationCenter::defaultCenter().post(name); }

}  // namespace

using QuorLogTest = LogClientTest;

TEST_F(QuorLogTest, DeliversEventsAsAckedAppendCallsWithTheirFieldsInOrder) {
    ASSERT_TRUE(startClient());
    QuorLog::startQuorSession();
    QuorLog::error_withMessage_atLocation(std::string("E1"), std::string("Wrong turn"), std::string("Editor"));
    ASSERT_TRUE(collector.waitForEventCount(2, 10));

    const auto events = collector.events();
    const ReceivedEvent* session = eventWithBody(events, "Start Session");
    const ReceivedEvent* error = eventWithBody(events, "Wrong turn");
    ASSERT_TRUE(session && error);
    EXPECT_EQ(session->method, "ackedAppend");
    EXPECT_EQ(session->event.logType, "QuorInit");
    EXPECT_EQ(session->field("logLevel"), "DEBUG");

    const auto& event = error->event;
    EXPECT_EQ(error->method, "ackedAppend");
    EXPECT_EQ(event.projectName, quor_test::kProject);
    EXPECT_EQ(event.projectVersion, "1.0.0");
    EXPECT_EQ(event.logType, "quor2-log");
    EXPECT_EQ(event.logSource, "ios-log");
    EXPECT_TRUE(event.__isset.host && !event.host.empty());
    // The send time is in milliseconds, so the tolerance is one minute.
    EXPECT_NEAR(static_cast<double>(event.sendTime), static_cast<double>(QuorLogInstance::currentSendTime()), 60000.0);
    EXPECT_EQ(fieldKeys(*error), (std::vector<std::string>{"Platform", "DeviceModel", "Carrier", "CountryCode", "Locale",
                                                            "NetworkType", "UserID", "QuorSDK", "SessionID", "errorCode",
                                                            "logLevel", "Location"}));
    EXPECT_EQ(error->field("Platform"), "iOS 8.4");
    EXPECT_EQ(error->field("DeviceModel"), "Unknown iPhone");
    EXPECT_EQ(error->field("NetworkType"), "Wi-Fi");
    EXPECT_EQ(error->field("UserID"), quor_test::kUserId);
    EXPECT_EQ(error->field("QuorSDK"), "0.21.2");
    EXPECT_EQ(error->field("SessionID"), session->field("SessionID"));
    EXPECT_EQ(error->field("errorCode"), "E1");
    EXPECT_EQ(error->field("logLevel"), "ERROR");
    EXPECT_EQ(error->field("Location"), "Editor");
}

TEST_F(QuorLogTest, EventsWaitWhileUnreachableAndGoOutWhenTheNetworkReturns) {
    // Set before the start, so that no sending thread sees a usable network and all three events
    // stay queued.
    setNetwork(platform::net::NetworkStatus::NotReachable);
    ASSERT_TRUE(startClient());
    EXPECT_FALSE(QuorLog::isReachable());
    for (const char* message : {"one", "two", "three"}) QuorLog::warn_withMessage(std::nullopt, std::string(message));
    // Time for the sending threads to take an event wrongly; without the pause the empty collector
    // would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(collector.events().empty());
    EXPECT_EQ(QuorLog::getBlockQueue()->count(), 3u);

    setNetwork(platform::net::NetworkStatus::ReachableViaWWAN);
    // The main loop has to be served while waiting, because the reachability change is delivered
    // there; merely sleeping would leave the client unreachable.
    ASSERT_TRUE(runMainUntil([&] { return collector.events().size() == 3; }));
    EXPECT_TRUE(QuorLog::isReachable());
    EXPECT_EQ(QuorLog::getBlockQueue()->count(), 0u);
}

TEST_F(QuorLogTest, QueueSavedInTheBackgroundIsRestoredAndDelivered) {
    setNetwork(platform::net::NetworkStatus::NotReachable);
    ASSERT_TRUE(startClient());
    QuorLog::info_withMessage(std::string("I1"), std::string("first"));
    QuorLog::info_withMessage(std::string("I2"), std::string("second"));
    const auto queue = QuorLog::getBlockQueue();

    post(QuorLog::kApplicationDidEnterBackgroundNotification);
    // Checked directly after the post, so saving has to be finished by the time the notification
    // call returns.
    EXPECT_EQ(queue->count(), 0u);
    EXPECT_TRUE(std::filesystem::exists(queue->dataFilePath()));
    EXPECT_EQ(std::filesystem::path(queue->dataFilePath()).filename(), "Quor2SavedLogV0.21.02");

    setNetwork(platform::net::NetworkStatus::ReachableViaWiFi);
    // Waits until the client has noticed the network, so that an empty collector afterwards means
    // the events were held in the file and not merely blocked by reachability.
    ASSERT_TRUE(runMainUntil([] { return QuorLog::isReachable(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(collector.events().empty());  // saved, not sent

    post(QuorLog::kApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(collector.waitForEventCount(2, 10));
    // The file has to be gone once its events are restored, or a later return to the foreground
    // could load them again.
    EXPECT_FALSE(std::filesystem::exists(queue->dataFilePath()));
    const auto events = collector.events();
    const ReceivedEvent* first = eventWithBody(events, "first");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->field("errorCode"), "I1");
    EXPECT_EQ(first->field("logLevel"), "INFO");
    EXPECT_EQ(first->event.projectName, quor_test::kProject);
}

TEST_F(QuorLogTest, StartsShareOneSetOfThreadsAndAStartedTargetStaysAsItIs) {
    ASSERT_TRUE(startClient());
    snapora::testing::LogCapture log;
    // A second start of the same target still answers true, but with a warning, and its new
    // project name is ignored.
    EXPECT_TRUE(startClient("another_project"));
    EXPECT_TRUE(log.contains("[WARN][QUOR2-init] Already QuorLog inited."));
    EXPECT_EQ(QuorLog::getInstance()->ls_handle()->projectName(), quor_test::kProject);
    EXPECT_TRUE(QuorLog::init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        std::string("Second"), "127.0.0.1", collector.port(), 0, std::string("second"), "2", std::nullopt));
    // Two targets are listed, yet the number of threads is still 5, so they are shared and not
    // started per target.
    EXPECT_EQ(QuorLog::sendingThreadCount(), 5);
    EXPECT_EQ(QuorLog::getInstanceList().size(), 2u);

    QuorLog::setLogLevelFilter(std::string("warn"));
    EXPECT_EQ(QuorLog::getInstance()->ls_handle()->logLevelFilter(), 200);
    // The filter stands at 200 from the step before, so 0 shows that an unknown name resets it
    // instead of leaving it alone.
    QuorLog::setLogLevelFilter(std::string("verbose"));
    EXPECT_EQ(QuorLog::getInstance()->ls_handle()->logLevelFilter(), 0);
}

TEST_F(QuorLogTest, ARefusedStartLeavesAnUninitialisedTargetThatLogsNothing) {
    snapora::testing::LogCapture log;
    // The leading digit makes the project name invalid. The target and the sending threads exist
    // all the same, so ls_isInit is what tells a usable target from a refused one.
    EXPECT_FALSE(startClient("9lives"));
    EXPECT_TRUE(QuorLog::getInstance());
    EXPECT_FALSE(QuorLog::getInstance()->ls_isInit());
    EXPECT_EQ(QuorLog::sendingThreadCount(), 5);
    QuorLog::fatal_withMessage(std::nullopt, std::string("lost"));
    EXPECT_TRUE(log.contains("[WARN][QUOR2-init] Please call the init function first."));
    EXPECT_EQ(QuorLog::getBlockQueue()->count(), 0u);

    // After the reset there is no target at all, which is a different case from a refused one and
    // has its own message.
    QuorLog::resetForTesting();
    QuorLog::setUserId(std::string("nobody"));
    EXPECT_TRUE(log.contains("[WARN][QUOR2-init] Please call the init function first or check nickName."));
}

TEST_F(QuorLogTest, ACollectorThatIsDownCostsTheEventAndNothingElse) {
    ASSERT_TRUE(startClient());
    // Read while the collector still runs, because the port is part of the expected message.
    const int port = collector.port();
    collector.stop();
    snapora::testing::LogCapture log;
    QuorLog::error_withMessage(std::nullopt, std::string("into the void"));
    const std::string expected = "[WARN][QUOR2-init] NSException END: send normal log to collector(127.0.0.1:" +
                                 std::to_string(port) + " / snapora_ios_REAL) is failed:Error the socket is closed..";
    ASSERT_TRUE(runMainUntil([&] { return log.contains(expected); }));
    // The failed event is not put back on the queue, so it is lost and not tried again.
    EXPECT_EQ(QuorLog::getBlockQueue()->count(), 0u);
}

TEST_F(QuorLogTest, HttpsRoadPostsTheEventAsJsonToATrustedServerOnly) {
    const auto folder = snapora::testing::makeTempDir("tls");
    const std::string certificate = (folder / "cert.pem").string();
    const std::string key = (folder / "key.pem").string();
    ASSERT_TRUE(snapora::tools::LogCollector::writeSelfSignedCertificate(certificate, key));
    // HTTPS has to be up before the client starts, because startClient asks the collector for its
    // HTTPS port when the protocol is 1.
    ASSERT_TRUE(collector.startHTTPS(certificate, key));
    ASSERT_TRUE(startClient(quor_test::kProject, 1));

    // The self-signed certificate is not in any bundle the client has been given yet, so this
    // event must not arrive.
    QuorLog::error_withMessage(std::string("E9"), std::string("not trusted yet"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(collector.storedBodies().empty());

    setenv("SNAPORA_CA_BUNDLE", certificate.c_str(), 1);
    // The reset follows each change of the variable, so that the next connection is set up from
    // the new value and later tests do not inherit this certificate.
    platform::net::ServerConfiguration::resetForTesting();
    QuorLog::error_withMessage(std::string("E9"), std::string("über HTTPS"));
    ASSERT_TRUE(collector.waitForStoredBodyCount(1, 10));
    unsetenv("SNAPORA_CA_BUNDLE");
    platform::net::ServerConfiguration::resetForTesting();

    // Index 0 has to be the second event; had the refused one been kept and sent again, it could
    // stand here instead.
    const auto json = platform::foundation::JSONSerialization::JSONObjectWithData(collector.storedBodies()[0]);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["body"].stringValue(), "über HTTPS");
    EXPECT_TRUE((*json)["sendTime"].isString());
    EXPECT_EQ((*json)["sendTime"].stringValue().find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ((*json)["errorCode"].stringValue(), "E9");
    EXPECT_EQ((*json)["projectName"].stringValue(), quor_test::kProject);
}

// A monitor that raises while it is asked: the network text is "NONE" with the asker's message,
// and a change keeps the flag as it was and writes its own message.
TEST_F(QuorLogTest, AMonitorThatFailsWhileAskedIsCaughtWithItsMessage) {
    using platform::net::NetworkStatus;
    snapora::testing::LogCapture log;
    const auto failing = []() -> NetworkStatus { throw std::runtime_error("monitor gone"); };
    // An int carries no text, so this one stands for exceptions not derived from std::exception,
    // which are reported as "unknown exception".
    const auto strange = []() -> NetworkStatus { throw 7; };
    struct Row {
        std::function<NetworkStatus()> read;
        const char* text;
        const char* written;  // the message written, if any
    } rows[] = {
        {[] { return NetworkStatus::ReachableViaWiFi; }, "Wi-Fi", nullptr},
        {[] { return NetworkStatus::ReachableViaWWAN; }, "Cellular", nullptr},
        {[] { return NetworkStatus::NotReachable; }, "NONE", nullptr},
        {failing, "NONE", "[WARN][QUOR2-instance-init] get network type is failed:monitor gone"},
        {strange, "NONE", "[WARN][QUOR2-instance-init] get network type is failed:unknown exception"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(QuorLogInstance::networkStringOfStatus(row.read, "[WARN][QUOR2-instance-init] get network type is failed:"),
                  row.text);
        if (row.written) { EXPECT_TRUE(log.contains(row.written)); }
    }

    // The flag is made true first, so that the check after the failing monitor can tell a kept
    // value from one that fell back to false. The last change shows that the flag still follows a
    // working monitor afterwards.
    QuorLog::reachabilityChangedWithStatus([] { return NetworkStatus::ReachableViaWiFi; });
    EXPECT_TRUE(QuorLog::isReachable());
    QuorLog::reachabilityChangedWithStatus(failing);
    EXPECT_TRUE(log.contains("[WARN][QUOR2-init] get the network notification is failed:monitor gone"));
    EXPECT_TRUE(QuorLog::isReachable());
    QuorLog::reachabilityChangedWithStatus([] { return NetworkStatus::NotReachable; });
    EXPECT_FALSE(QuorLog::isReachable());
}
