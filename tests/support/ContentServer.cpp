/*
 * Ties a running content server and the environment variables that name it to the life of one
 * object. The constructor starts the server before it sets the variables, since the port is known
 * only then. After setting or removing them the configuration is reset, so that values read
 * earlier do not linger.
 */
#include "support/ContentServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/net/ServerConfiguration.h"

namespace snapora::testing {

namespace {

// The destructor removes exactly these, so a variable newly set in the constructor must be added
// here.
const char* const kVariables[] = {"SNAPORA_CONTENT_SERVER", "SNAPORA_LOG_SERVER", "SNAPORA_RESOURCE_BASE",
                                  "SNAPORA_PREVIOUS_RESOURCE_BASE"};

}  // namespace

TestContentServer::TestContentServer(std::filesystem::path contentRoot, Endpoints endpoints)
    : server_(contentRoot.string()), endpoints_(endpoints) {
    if (!server_.start("127.0.0.1", 0)) {
        ADD_FAILURE() << "the content server could not listen on 127.0.0.1";
        return;
    }
    if (endpoints_ == Endpoints::Leave) return;
    const std::string base = server_.baseURL();
    setenv("SNAPORA_CONTENT_SERVER", base.c_str(), 1);
    setenv("SNAPORA_LOG_SERVER", base.c_str(), 1);
    setenv("SNAPORA_RESOURCE_BASE", (base + "/res").c_str(), 1);
    setenv("SNAPORA_PREVIOUS_RESOURCE_BASE", ("http://localhost:" + std::to_string(server_.port()) + "/res").c_str(), 1);
    platform::net::ServerConfiguration::resetForTesting();
}

TestContentServer::~TestContentServer() {
    server_.stop();
    if (endpoints_ == Endpoints::Leave) return;
    for (const char* variable : kVariables) unsetenv(variable);
    platform::net::ServerConfiguration::resetForTesting();
}

}  // namespace snapora::testing
