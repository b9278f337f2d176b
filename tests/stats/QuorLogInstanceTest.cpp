/*
 * Exercises QuorLogInstance without starting the QuorLog client: argument checks, custom fields,
 * level filter, event contents, session start, host choice and send time. A logging call builds an
 * event and puts a handle for it on the queue that QuorLog::getBlockQueue returns, where
 * takeQueued collects it for inspection. That queue is shared by the tests, so those that count
 * events empty it first. Refusals are recognised by their text in a LogCapture, which has to exist
 * before the call that writes it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "stats/QuorBlockQueue.h"
#include "stats/QuorLog.h"
#include "stats/QuorLogInstance.h"
#include "support/TestSupport.h"

namespace {

constexpr const char* kProject = "snapora_ios_REAL";

// EXPECT_TRUE is used because the ASSERT macros cannot appear in a function that returns a value.
// A refused start therefore marks the test as failed but still hands back the instance.
std::shared_ptr<QuorLogInstance> startedInstance() {
    auto instance = std::make_shared<QuorLogInstance>();
    EXPECT_TRUE(instance->init_onPort_ofProjectName_withProjectVersion_forUserId("collector.example", 10006, kProject,
                                                                                 "1.0.0", std::string("device-id")));
    return instance;
}

// A wait of 0 makes dequeueWithin return null as soon as the queue is empty, which ends the loop.
// The handles come back in the order they were taken, and the queue is left empty for the next
// step.
std::vector<std::shared_ptr<QuorHandle>> takeQueued() {
    auto queue = QuorLog::getBlockQueue();
    std::vector<std::shared_ptr<QuorHandle>> handles;
    while (auto handle = queue->dequeueWithin(0)) handles.push_back(handle);
    return handles;
}

// The marker separates a missing field from one stored as an empty string or as the placeholder
// "-", which the level test relies on.
std::string field(const std::shared_ptr<QuorHandle>& handle, const std::string& key) {
    const auto& fields = handle->quorEvent()->fields();
    const std::string* value = fields ? fields->find(key) : nullptr;
    return value ? *value : "(absent)";
}

}  // namespace

TEST(QuorLogInstanceTest, StartChecksItsArgumentsInOrder) {
    struct Row {
        const char* note;
        std::optional<std::string> name;
        std::optional<std::string> version;
        int protocol;
        std::vector<std::string> messages;
    };
    // Some rows break more than one rule to pin the order of the checks: "9bad" with protocol 2
    // must be refused for the protocol, although the same name with protocol 0 is refused for its
    // first character. A dot is refused in a project name but accepted inside a version such as
    // 1.0.0.
    const Row rows[] = {
        {"absent name", std::nullopt, "1.0", 0, {"the parameters are invalid"}},
        {"protocol 2 before any pattern", "9bad", "1.0", 2, {"unsupported protocol"}},
        {"name starting with a digit", "9bad", "1.0", 0,
         {"9bad is invalid, only allow to include a-z,A-Z,0-9, and start with alphabet", "the project name is invalid."}},
        {"name with a dot", "snapora.ios", "1.0", 1, {"the project name is invalid."}},
        {"version starting with a dot", kProject, ".1", 0,
         {".1 is invalid, only allow to include a-z,A-Z,0-9 . and start with alphabet", "the project version is invalid."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // A new capture for each row keeps a message of an earlier row from satisfying a later
        // one.
        snapora::testing::LogCapture log;
        QuorLogInstance instance;
        EXPECT_FALSE(instance.init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId("host", 1, row.protocol,
                                                                                                row.name, row.version, std::nullopt));
        EXPECT_FALSE(instance.ls_isInit());
        for (const auto& message : row.messages) EXPECT_TRUE(log.contains("[WARN][QUOR2-instance-init] " + message)) << message;
    }
    EXPECT_TRUE(startedInstance()->ls_isInit());
}

TEST(QuorLogInstanceTest, CustomFieldsAroundTheReservedOnes) {
    auto instance = startedInstance();
    // The handle is fetched again at each call, so the keys are those present at that moment.
    auto fields = [&] { return instance->ls_handle()->customFields()->keys(); };
    EXPECT_EQ(fields(), (std::vector<std::string>{"QuorSDK", "SessionID"}));
    EXPECT_EQ(*instance->ls_handle()->customFields()->find("QuorSDK"), "0.21.2");

    snapora::testing::LogCapture log;
    instance->setCustomField_forKey(std::string("x"), std::string("SessionID"));
    instance->setCustomField_forKey(std::string("x"), std::string("bad key"));
    instance->setCustomField_forKey(std::string("x"), std::string(""));
    // An absent value does not remove or refuse the field; it is stored as "-".
    instance->setCustomField_forKey(std::nullopt, std::string("Screen"));
    EXPECT_TRUE(log.contains("[WARN][QUOR2-instance-init] Requested key is reserved for QUOR2"));
    EXPECT_TRUE(log.contains("Requested key is not valid key allows these character [a-zA-Z0-9-_]: bad key "));
    EXPECT_TRUE(log.contains("Requested key is null or emptyString :  "));
    EXPECT_EQ(*instance->ls_handle()->customFields()->find("Screen"), "-");

    instance->removeCustomFieldForKey(std::string("QuorSDK"));
    EXPECT_TRUE(log.contains("Requested key [QuorSDK] is reserved for QUOR2"));
    // Clearing drops Screen but has to leave the two reserved fields in place.
    instance->removeAllCustomFields();
    EXPECT_EQ(fields(), (std::vector<std::string>{"QuorSDK", "SessionID"}));
}

TEST(QuorLogInstanceTest, LevelFilter) {
    auto instance = startedInstance();
    takeQueued();
    struct Row {
        const char* filterName;
        int filter;
    };
    // Names are matched without regard to case and an empty name gives 0. The last row stays in
    // force afterwards, so the calls below meet a filter of 200, shown as WARN in the messages.
    for (const Row& row : {Row{"error", 500}, Row{"", 0}, Row{"Warn", 200}}) {
        instance->setLogLevelFilter(std::string(row.filterName));
        EXPECT_EQ(instance->ls_handle()->logLevelFilter(), row.filter) << row.filterName;
    }
    snapora::testing::LogCapture log;
    instance->info_withMessage(std::nullopt, std::string("quiet"));
    // TRACE is weighed as DEBUG, as the message expected below shows, yet an event that passes
    // keeps the text TRACE in its logLevel field.
    instance->sendLog_errorCode_withMessage_atLocation(std::string("TRACE"), std::nullopt, std::string("quiet"), std::nullopt);
    EXPECT_TRUE(log.contains("[INFO][QUOR2-instance-init] LogLevelFilter checked Send : INFO, LogLevelFilter : WARN"));
    EXPECT_TRUE(log.contains("LogLevelFilter checked Send : DEBUG, LogLevelFilter : WARN"));
    EXPECT_TRUE(takeQueued().empty());

    instance->warn_withMessage_atLocation(std::string("E42"), std::string("loud"), std::string("Editor"));
    instance->setLogLevelFilter(std::string("DEBUG"));
    instance->sendLog_errorCode_withMessage_atLocation(std::string("TRACE"), std::nullopt, std::nullopt, std::nullopt);
    // With no level given the event passes the DEBUG filter, and its logLevel field reads "-".
    instance->sendLog_errorCode_withMessage_atLocation(std::nullopt, std::nullopt, std::string(""), std::nullopt);
    const auto queued = takeQueued();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(field(queued[0], "errorCode"), "E42");
    EXPECT_EQ(field(queued[0], "logLevel"), "WARN");
    EXPECT_EQ(field(queued[0], "Location"), "Editor");
    EXPECT_EQ(field(queued[1], "logLevel"), "TRACE");
    EXPECT_EQ(field(queued[1], "errorCode"), "(absent)");
    EXPECT_EQ(field(queued[2], "logLevel"), "-");
    for (const auto& handle : queued) {
        // The first event was queued while the filter was 200 and still reports 50 here, so a
        // queued handle shows the filter in force now, not the one it was queued under.
        EXPECT_EQ(handle->logLevelFilter(), 50);
        EXPECT_TRUE(handle->quorEvent()->bodyIsSet());
    }
    EXPECT_EQ(queued[2]->quorEvent()->body(), "");
}

TEST(QuorLogInstanceTest, EventCarriesTheFieldsInTheOrderWritten) {
    // The override applies to the whole process, so it is set before the instance starts and
    // removed at the end. The carrier name is left out to get "Unknown", and the line break after
    // 7.1 must not reach the Platform field.
    platform::foundation::DeviceProfile profile;
    profile.hardwareModel = "iPhone5,3";
    profile.systemVersion = "7.1\n";
    profile.carrierCountry = "jp";
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    auto instance = startedInstance();
    instance->setCustomField_forKey(std::string("on"), std::string("Flash"));
    takeQueued();
    instance->error_withMessage(std::string("E1"), std::string("Wrong"));
    const auto queued = takeQueued();
    ASSERT_EQ(queued.size(), 1u);
    const auto& event = *queued[0]->quorEvent();
    EXPECT_EQ(event.projectName(), kProject);
    EXPECT_EQ(event.logType(), "quor2-log");
    EXPECT_EQ(event.logSource(), "ios-log");
    EXPECT_EQ(event.body(), "Wrong");
    EXPECT_TRUE(event.hostIsSet());
    // The order is device facts, then UserID, the reserved and the added custom fields, and last
    // what belongs to the single call. Location is missing because the call gave none.
    EXPECT_EQ(event.fields()->keys(),
              (std::vector<std::string>{"Platform", "DeviceModel", "Carrier", "CountryCode", "Locale", "NetworkType", "UserID",
                                        "QuorSDK", "SessionID", "Flash", "errorCode", "logLevel"}));
    EXPECT_EQ(*event.fields()->find("Platform"), "iOS 7.1");
    EXPECT_EQ(*event.fields()->find("DeviceModel"), "iPhone 5C");
    EXPECT_EQ(*event.fields()->find("Carrier"), "Unknown");
    EXPECT_EQ(*event.fields()->find("CountryCode"), "jp");
    EXPECT_EQ(*event.fields()->find("Locale"), "English (United States)");
    EXPECT_EQ(*event.fields()->find("NetworkType"), "No Connection");  // no monitor before a start
    EXPECT_EQ(*event.fields()->find("UserID"), "device-id");
    platform::foundation::DeviceProfile::resetForTesting();
}

TEST(QuorLogInstanceTest, SessionStartsOnceWithItsOwnLogType) {
    auto instance = startedInstance();
    takeQueued();
    // The session event must go out even under the FATAL filter. Its own log type may not stay
    // behind on the instance, whose later events still need quor2-log.
    instance->setLogLevelFilter(std::string("FATAL"));
    instance->startQuorSession();
    instance->startQuorSession();
    const auto queued = takeQueued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->quorEvent()->logType(), "QuorInit");
    EXPECT_EQ(queued[0]->quorEvent()->body(), "Start Session");
    EXPECT_EQ(instance->ls_handle()->logType(), "quor2-log");
    EXPECT_TRUE(instance->isSendSessionLog());

    snapora::testing::LogCapture log;
    QuorLogInstance unstarted;
    unstarted.startQuorSession();
    EXPECT_TRUE(log.contains("[WARN][QUOR2-instance-init] Please call the init function first."));
    // The flag records that a session start was asked for, not that an event was sent: it is set
    // here although nothing was queued.
    EXPECT_TRUE(unstarted.isSendSessionLog());
    EXPECT_TRUE(takeQueued().empty());
}

TEST(QuorLogInstanceTest, HostAddressRules) {
    using Interfaces = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        const char* note;
        Interfaces interfaces;
        const char* address;
    };
    const Row rows[] = {
        {"Wi-Fi before cellular", {{"pdp_ip0", "10.1.2.3"}, {"en0", "192.168.1.5"}}, "192.168.1.5"},
        {"cellular alone", {{"lo", "127.0.0.1"}, {"pdp_ip0", "10.1.2.3"}}, "10.1.2.3"},
        {"neither", {{"lo", "127.0.0.1"}}, "0.0.0.0"},
        {"a Wi-Fi 0.0.0.0 does not count", {{"en1", "0.0.0.0"}, {"wwan0", "10.0.0.9"}}, "10.0.0.9"},
        {"a later entry wins", {{"en0", "192.168.1.5"}, {"eth0", "172.16.0.2"}}, "172.16.0.2"},
        {"Linux wireless", {{"wlp2s0", "192.168.0.7"}}, "192.168.0.7"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(QuorLogInstance::ipAddressFromInterfaces(row.interfaces), row.address) << row.note;
    }
    // The real result depends on the machine running the test, so only the empty and the
    // no-address answers are ruled out.
    const std::string host = QuorLogInstance().getHost();
    EXPECT_FALSE(host.empty());
    EXPECT_NE(host, "0.0.0.0");
}

TEST(QuorLogInstanceTest, SendTimeDropsTheFractionOfAMillisecond) {
    // 0.0019 s is 1.9 ms and must become 1. In the next case 999.9 ms must stay 999, where
    // rounding would carry into the next second. Doubles of this size are about 0.00000024 s
    // apart, so the fractions are well clear of the boundary.
    EXPECT_EQ(QuorLogInstance::sendTimeFromSeconds(1435752896.0019), 1435752896001);
    EXPECT_EQ(QuorLogInstance::sendTimeFromSeconds(1435752896.9999), 1435752896999);
    const std::int64_t now = QuorLogInstance::currentSendTime();
    EXPECT_GT(now, 1435752896000);
}
