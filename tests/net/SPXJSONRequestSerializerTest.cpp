/*
 * Checks how SPXJSONRequestSerializer splits parameters between URL, headers and body, and how a
 * helper guards a dictionary against missing keys and values. Each table row builds a bare
 * request, runs it through one serializer that has a default Accept header, and compares every
 * part of the result with the row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/NSMutableDictionaryMireloAdditions.h"
#include "net/SPXJSONRequestSerializer.h"
#include "platform/foundation/URL.h"

using platform::foundation::Dictionary;
using platform::foundation::URL;
using platform::foundation::Value;
using platform::net::URLRequest;

namespace {

// Without a content type the header is left absent, not empty, so the serializer is free to choose
// one.
URLRequest requestFor(const char* method, std::optional<std::string> contentType = std::nullopt) {
    URLRequest request(*URL::URLWithString("https://api.example.test/v2/list"));
    request.setHTTPMethod(method);
    if (contentType) request.setValue_forHTTPHeaderField(*contentType, "Content-Type");
    return request;
}

std::string bodyOf(const URLRequest& request) {
    const auto& body = request.HTTPBody();
    return body.empty() ? std::string("<none>") : std::string(body.begin(), body.end());
}

}  // namespace

// "kEtag" leaves the parameters for the header; the rest is encoded by method.
TEST(SPXJSONRequestSerializerTest, TheEtagParameterTravelsAsTheHeaderAndTheRestByMethod) {
    SPXJSONRequestSerializer serializer;
    serializer.setDefaultHeader("Accept", "application/json");
    // A nullopt etag or sentType means the header must be absent. The rows cover these rules: GET
    // puts parameters in the query sorted by key (b, a becomes a=1&b=2), POST sends JSON, a
    // content type already on the request is kept, and a PUT whose only parameter was kEtag ends
    // with neither body nor Content-Type.
    struct Row {
        const char* method;
        std::optional<std::string> contentType;
        Dictionary parameters;
        const char* url;
        std::optional<std::string> etag, sentType;
        const char* body;
    } rows[] = {
        {"GET", std::nullopt, {{"kEtag", Value("e1")}, {"b", Value("2")}, {"a", Value("1")}},
         "https://api.example.test/v2/list?a=1&b=2", "e1", std::nullopt, "<none>"},
        {"GET", std::nullopt, {{"a", Value("1")}}, "https://api.example.test/v2/list?a=1", std::nullopt, std::nullopt, "<none>"},
        {"POST", std::nullopt, {{"kEtag", Value("e2")}, {"name", Value("x")}}, "https://api.example.test/v2/list", "e2",
         "application/json", R"({"name":"x"})"},
        {"POST", "text/plain", {{"name", Value("x")}}, "https://api.example.test/v2/list", std::nullopt, "text/plain",
         R"({"name":"x"})"},
        {"PUT", std::nullopt, {{"kEtag", Value("e3")}}, "https://api.example.test/v2/list", "e3", std::nullopt, "<none>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.url);
        platform::foundation::Error error;
        auto request = serializer.requestBySerializingRequest_withParameters_error(requestFor(row.method, row.contentType),
                                                                                   row.parameters, &error);
        // Stops before the dereferences below and prints the serializer's own error text.
        ASSERT_TRUE(request) << error.localizedDescription();
        EXPECT_EQ(request->URL().absoluteString(), row.url);
        EXPECT_EQ(request->valueForHTTPHeaderField("IF-None-Match"), row.etag);
        EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), row.sentType);
        EXPECT_EQ(request->valueForHTTPHeaderField("Accept"), "application/json");
        EXPECT_EQ(bodyOf(*request), row.body);
    }
    // A header the request has is not replaced by the default.
    auto own = requestFor("GET");
    own.setValue_forHTTPHeaderField("text/html", "Accept");
    // No parameters and a null error pointer are both accepted.
    EXPECT_EQ(serializer.requestBySerializingRequest_withParameters_error(own, std::nullopt, nullptr)->valueForHTTPHeaderField("Accept"),
              "text/html");
}

// Three cases: a complete pair is stored; a missing value leaves "kept" at "old" instead of
// clearing it; a missing key drops "lost" without a trace.
TEST(SPXJSONRequestSerializerTest, AnObjectIsStoredOnlyWithItsKey) {
    Dictionary dictionary{{"kept", Value("old")}};
    NSMutableDictionaryMireloAdditions::setObjectIfNotNil_forKey(dictionary, Value("new"), std::string("added"));
    NSMutableDictionaryMireloAdditions::setObjectIfNotNil_forKey(dictionary, std::nullopt, std::string("kept"));
    NSMutableDictionaryMireloAdditions::setObjectIfNotNil_forKey(dictionary, Value("lost"), std::nullopt);
    EXPECT_EQ(dictionary, (Dictionary{{"added", Value("new")}, {"kept", Value("old")}}));
}
