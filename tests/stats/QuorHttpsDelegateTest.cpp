/*
 * Covers two decisions of the HTTPS delegate, which challenges it claims and whether received data
 * ends the run loop, and the JSON that QuorLog builds from an event. The delegate's methods are
 * called directly, and the run loop case is judged by elapsed time. The JSON case parses the
 * produced bytes back instead of comparing text, so the order of the keys is not checked.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLConnection.h"
#include "stats/QuorHttpsDelegate.h"
#include "stats/QuorLog.h"
#include "stats/ThriftQuorEvent.h"

using platform::dispatch::RunLoop;

TEST(QuorHttpsDelegateTest, ClaimsServerTrustChallengesOnly) {
    const QuorHttpsDelegate delegate;
    EXPECT_TRUE(delegate.connection_canAuthenticateAgainstProtectionSpace("NSURLAuthenticationMethodServerTrust"));
    EXPECT_FALSE(delegate.connection_canAuthenticateAgainstProtectionSpace("NSURLAuthenticationMethodHTTPBasic"));
    EXPECT_FALSE(delegate.connection_canAuthenticateAgainstProtectionSpace("NSURLAuthenticationMethodClientCertificate"));
}

TEST(QuorHttpsDelegateTest, ResponseDataStopsTheRunLoopOnlyWhenAsked) {
    // Created with startImmediately false and an empty delegate: the connection serves only as the
    // argument the callback needs.
    const auto connection = platform::net::URLConnection::initWithRequest_delegate_startImmediately(
        platform::net::URLRequest(*platform::foundation::URL::URLWithString("https://127.0.0.1/_store")), {}, false);
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        auto delegate = std::make_shared<QuorHttpsDelegate>();
        delegate->setShouldStopRunloop(stop);
        RunLoop& loop = RunLoop::current();
        // Posted instead of called here, so that the data arrives while the loop is running and
        // there is a loop to stop.
        loop.post([&] { delegate->connection_didReceiveData(*connection, platform::foundation::Data{'o', 'k'}); });
        const auto started = std::chrono::steady_clock::now();
        // A stopped loop ends as soon as the posted block has run; the limit is long beside that,
        // so a busy machine that is slow to run the block is not taken for a loop that ran on.
        constexpr double kLimit = 3.0;
        // The condition never holds, so only a stop or the limit can end the loop.
        loop.runUntil([] { return false; }, kLimit);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (stop) {
            EXPECT_LT(elapsed, kLimit - 1.0);
        } else {
            EXPECT_GE(elapsed, kLimit - 0.05);
        }
    }
}

TEST(QuorLogJsonTest, SetFieldsAsStringsWithTheMapLast) {
    auto event = std::make_shared<ThriftQuorEvent>();
    event->setProjectName("snapora_ios_REAL");
    event->setLogType(std::nullopt);  // set but absent: left out
    event->setSendTime(1435752896001);
    event->setBody(std::string("message"));
    // The event's own host is not set, so the host in the JSON can only come from this map. The
    // five keys are projectName, sendTime, body, errorCode and host.
    event->setFields(QuorFieldMap{{"errorCode", "E1"}, {"host", "from the map"}});
    const auto data = QuorLog::getJsonFromThriftQuorEvent(event);
    ASSERT_TRUE(data);
    const auto json = platform::foundation::JSONSerialization::JSONObjectWithData(std::string(data->begin(), data->end()));
    ASSERT_TRUE(json);
    EXPECT_EQ(json->count(), 5u);
    EXPECT_EQ((*json)["sendTime"], platform::foundation::Value("1435752896001"));
    EXPECT_EQ((*json)["body"].stringValue(), "message");
    EXPECT_EQ((*json)["errorCode"].stringValue(), "E1");
    EXPECT_EQ((*json)["host"].stringValue(), "from the map");
    EXPECT_FALSE(json->asDictionary()->contains("logType"));

    const auto empty = QuorLog::getJsonFromThriftQuorEvent(nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(std::string(empty->begin(), empty->end()), "{}");
}
