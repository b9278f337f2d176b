#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tools/content-server/ContentServer.h"

namespace snapora::testing {

// Starts the project's content server (tools/content-server) on 127.0.0.1 and a free port for
// one test, and stops it at the end. Unless told otherwise it also points the configuration at
// it: SNAPORA_CONTENT_SERVER and SNAPORA_LOG_SERVER name the server, SNAPORA_RESOURCE_BASE its
// "/res" folder and SNAPORA_PREVIOUS_RESOURCE_BASE the same folder through "localhost" (a second
// spelling of the same host, as the older resource base); the values are removed again at the
// end. Content comes from setContent() or from the folder given.
class TestContentServer {
public:
    enum class Endpoints { Configure, Leave };

    explicit TestContentServer(std::filesystem::path contentRoot = {}, Endpoints endpoints = Endpoints::Configure);
    ~TestContentServer();
    TestContentServer(const TestContentServer&) = delete;
    TestContentServer& operator=(const TestContentServer&) = delete;

    snapora::tools::ContentServer& server() { return server_; }
    snapora::tools::ContentServer* operator->() { return &server_; }
    // "http://127.0.0.1:PORT" followed by the path.
    std::string url(std::string_view path = {}) const { return server_.URLForPath(path); }

private:
    snapora::tools::ContentServer server_;
    Endpoints endpoints_;
};

}  // namespace snapora::testing
