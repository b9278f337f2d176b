#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <thread>

#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace content_server_test {

const std::string kOverview = R"({"result":{"campaigns":[{"id":1}]}})";

std::string gunzip(const std::string& bytes) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
    std::string out(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

class ContentServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = snapora::testing::makeTempDir("content");
        snapora::testing::writeFile(root_ / "campaign" / "overview.json", kOverview);
        snapora::testing::writeFile(root_ / "res" / "stamp" / "1" / "a_i.png", std::string("\x89PNG\r\n\x1a\nbytes", 13));
        snapora::testing::writeFile(root_ / "pages" / "credits.html", "<html><body>credits</body></html>");
        snapora::testing::writeFile(root_ / "aliases.tsv",
                                    "# address, file\n/font/thanks\tpages/credits.html\n/escape\t../outside.html\n"
                                    "/other/\tpages/\n/other/deep/\tcampaign/\n");
        server_ = std::make_unique<TestContentServer>(root_, TestContentServer::Endpoints::Leave);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", (*server_)->port());
        client_->set_decompress(false);
        client_->set_keep_alive(false);
    }

    std::filesystem::path root_;
    std::unique_ptr<TestContentServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace content_server_test
using namespace content_server_test;

TEST_F(ContentServerTest, ServesTheTreeWithETagsAnd304) {
    auto answer = client_->Get("/campaign/overview?occ=JP&locale=ja-JP");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, kOverview);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8");
    const std::string etag = answer->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());

    // Either spelling of the conditional header gets a 304 without body.
    for (const char* name : {"If-None-Match", "IF-None-Match"}) {
        SCOPED_TRACE(name);
        auto conditional = client_->Get("/campaign/overview", httplib::Headers{{name, etag}});
        ASSERT_TRUE(conditional);
        EXPECT_EQ(conditional->status, 304);
        EXPECT_TRUE(conditional->body.empty());
    }
    // A changed answer changes the tag; a set tag is sent as set.
    (*server_)->setContent("/campaign/overview", R"({"result":{"campaigns":[]}})");
    auto changed = client_->Get("/campaign/overview", httplib::Headers{{"If-None-Match", etag}});
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(changed->get_header_value("ETag"), etag);
    (*server_)->setETag("/campaign/overview", "\"v7\"");
    EXPECT_EQ(client_->Get("/campaign/overview")->get_header_value("ETag"), "\"v7\"");

    auto image = client_->Get("/res/stamp/1/a_i.png");
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(image->body.size(), 13u);

    // Files without an extension: a page is HTML, anything else plain bytes.
    snapora::testing::writeFile(root_ / "board" / "list", "<!DOCTYPE html><html><body>list</body></html>");
    snapora::testing::writeFile(root_ / "board" / "blob", "\x01\x02");
    EXPECT_EQ(client_->Get("/board/list")->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(client_->Get("/board/blob")->get_header_value("Content-Type"), "application/octet-stream");

    // An alias serves its file, typed by the file's name; one reaching out of the root is ignored.
    auto aliased = client_->Get("/font/thanks");
    EXPECT_EQ(aliased->status, 200);
    EXPECT_EQ(aliased->body, "<html><body>credits</body></html>");
    EXPECT_EQ(aliased->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    EXPECT_EQ(client_->Get("/escape")->status, 404);
    // A folder alias answers every path below it from the folder it names, the longest first; a
    // file's JSON names the server's own address where it says @serverBase@.
    EXPECT_EQ(client_->Get("/other/credits.html")->body, "<html><body>credits</body></html>");
    snapora::testing::writeFile(root_ / "campaign" / "links.json", R"({"link":"@serverBase@/campaign/81"})");
    auto linked = client_->Get("/other/deep/links");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->status, 200);
    EXPECT_EQ(linked->body, "{\"link\":\"http://127.0.0.1:" + std::to_string((*server_)->port()) + "/campaign/81\"}");
    EXPECT_EQ(client_->Get("/other/")->status, 404);

    EXPECT_EQ(client_->Get("/res/../campaign/overview")->status, 404);
    auto missing = client_->Get("/nothing/here");
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, R"({"error":{"code":"NotFound"}})");
    EXPECT_EQ(client_->Post("/launch/log/LBC", "{}", "application/json")->status, 200);
}

TEST_F(ContentServerTest, ModesChangeTheAnswer) {
    struct Row {
        const char* name;
        ResponseMode mode;
        int status;
        const char* body;  // nullptr: not checked
    };
    const Row rows[] = {
        {"error body", ResponseMode::ErrorBody, 200, R"({"error":{"code":"Unexpected"}})"},
        {"array body", ResponseMode::ArrayBody, 200, R"([{"result":{}}])"},
        {"empty body", ResponseMode::EmptyBody, 200, ""},
        {"html page", ResponseMode::HTMLBody, 200, nullptr},
        {"404 with JSON", ResponseMode::NotFoundJSON, 404, R"({"error":{"code":"SectionNotFound"}})"},
        {"500", ResponseMode::ServerError, 500, nullptr},
        {"redirect", ResponseMode::Redirect, 302, "redirected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        (*server_)->setMode("/campaign/overview", row.mode);
        auto answer = client_->Get("/campaign/overview");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, row.status);
        if (row.body) {
            EXPECT_EQ(answer->body, row.body);
        }
    }
    EXPECT_EQ(client_->Get("/campaign/overview")->get_header_value("Location"), "/campaign/overview");
    (*server_)->setMode("/campaign/overview", ResponseMode::HTMLBody);
    EXPECT_EQ(client_->Get("/campaign/overview")->get_header_value("Content-Type"), "text/html; charset=utf-8");

    (*server_)->setMode("/campaign/overview", ResponseMode::Gzip);
    auto gzip = client_->Get("/campaign/overview");
    EXPECT_EQ(gzip->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(gunzip(gzip->body), kOverview);

    // A limited mode returns to normal after its uses.
    ModeSettings once;
    once.mode = ResponseMode::ServerError;
    once.times = 1;
    (*server_)->setMode("/campaign/overview", once);
    EXPECT_EQ(client_->Get("/campaign/overview")->status, 500);
    EXPECT_EQ(client_->Get("/campaign/overview")->status, 200);
}

TEST_F(ContentServerTest, BrokenConnectionsAreBrokenOnTheWire) {
    // Raw exchanges, so that the client's own checks do not hide what the server sent.
    const auto exchange = [&](const std::string& path) {
        httplib::Client raw("127.0.0.1", (*server_)->port());
        raw.set_decompress(false);
        return raw.Get(path);
    };
    (*server_)->setMode("/campaign/overview", ResponseMode::Drop);
    EXPECT_FALSE(exchange("/campaign/overview"));
    (*server_)->setMode("/campaign/overview", ResponseMode::ShortBody);
    EXPECT_FALSE(exchange("/campaign/overview"));  // 100 bytes announced were never sent

    (*server_)->setMode("/campaign/overview", ResponseMode::LongBody);
    auto longer = exchange("/campaign/overview");
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->get_header_value("Content-Length"), std::to_string(kOverview.size() / 2));
    EXPECT_EQ(longer->body, kOverview.substr(0, kOverview.size() / 2));

    ModeSettings delay;
    delay.mode = ResponseMode::Delay;
    delay.delayMs = 400;
    (*server_)->setMode("/campaign/overview", delay);
    const auto started = std::chrono::steady_clock::now();
    auto late = exchange("/campaign/overview");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->body, kOverview);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(390));

    const auto log = (*server_)->requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].status, 0);  // dropped
    EXPECT_EQ(log[3].status, 200);
}

TEST_F(ContentServerTest, RequestsAreLoggedAndControlWorksOverHTTP) {
    httplib::Headers headers{{"IF-None-Match", "\"x\""}, {"User-Agent", "agent/1"}};
    ASSERT_TRUE(client_->Post("/v2/stamp/series/7?b=2&a=1", headers, R"({"locale":"ja-JP"})", "application/json"));
    const auto log = (*server_)->requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/v2/stamp/series/7");
    EXPECT_EQ(log[0].query, "b=2&a=1");
    EXPECT_EQ(log[0].queryValue("a"), "1");
    EXPECT_FALSE(log[0].queryValue("c"));
    EXPECT_EQ(log[0].body, R"({"locale":"ja-JP"})");
    EXPECT_EQ(log[0].header("if-none-match"), "\"x\"");
    const bool spelledAsSent = std::any_of(log[0].headers.begin(), log[0].headers.end(),
                                           [](const auto& h) { return h.first == "IF-None-Match"; });
    EXPECT_TRUE(spelledAsSent);

    // The same through the control endpoints, as a separate process is driven.
    auto set = client_->Post("/_control/content", R"({"path":"/x","body":"{\"result\":1}","etag":"\"e1\"","headers":[["X-A","1"]]})",
                             "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    auto content = client_->Get("/x");
    EXPECT_EQ(content->body, R"({"result":1})");
    EXPECT_EQ(content->get_header_value("ETag"), "\"e1\"");
    EXPECT_EQ(content->get_header_value("X-A"), "1");
    ASSERT_EQ(client_->Post("/_control/mode", R"({"path":"/x","mode":"error","errorCode":"InMaintenance","status":503})",
                            "application/json")->status, 200);
    auto failing = client_->Get("/x");
    EXPECT_EQ(failing->status, 503);
    EXPECT_EQ(failing->body, R"({"error":{"code":"InMaintenance"}})");
    EXPECT_EQ(client_->Post("/_control/mode", R"({"path":"/x","mode":"nonsense"})", "application/json")->status, 400);

    const auto entries = nlohmann::json::parse(client_->Get("/_control/log")->body);
    ASSERT_EQ(entries.size(), 3u);  // control requests are not logged
    EXPECT_EQ(entries[2]["status"], 503);
    EXPECT_EQ(entries[0]["headers"].size(), log[0].headers.size());
    ASSERT_EQ(client_->Post("/_control/reset", "", "application/json")->status, 200);
    EXPECT_TRUE((*server_)->requests().empty());
    EXPECT_EQ(client_->Get("/x")->status, 200);
}

TEST_F(ContentServerTest, AHeldRequestAnswersOnlyOnceReleased) {
    // In process: the request is logged at once and answered only after the release; a request
    // released between its logging and its hold is not held.
    (*server_)->setMode("/campaign/overview", ResponseMode::Hold);
    std::optional<int> status;
    std::thread first([&] {
        httplib::Client client("127.0.0.1", (*server_)->port());
        if (auto answer = client.Get("/campaign/overview")) status = answer->status;
    });
    ASSERT_TRUE((*server_)->waitForRequestCount(1, snapora::testing::kHangLimit));
    // A held request would answer well within this time if the hold let it through.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ((*server_)->requests()[0].status, 0) << "answered before the release";
    (*server_)->releaseHeld();
    first.join();
    EXPECT_EQ(status, 200);

    // Over HTTP, as a separate process is driven; the log keeps each request's time of arrival
    // in order.
    ASSERT_EQ(client_->Post("/_control/mode", R"({"path":"/x","mode":"hold"})", "application/json")->status, 200);
    (*server_)->setContent("/x", R"({"result":1})");
    std::optional<std::string> body;
    std::thread second([&] {
        httplib::Client client("127.0.0.1", (*server_)->port());
        if (auto answer = client.Get("/x")) body = answer->body;
    });
    ASSERT_TRUE((*server_)->waitForRequestCount(2, snapora::testing::kHangLimit));
    ASSERT_EQ(client_->Post("/_control/release", "", "application/json")->status, 200);
    second.join();
    EXPECT_EQ(body, R"({"result":1})");
    const auto log = (*server_)->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_LE(log[0].received, log[1].received);
    EXPECT_NE(log[0].received, std::chrono::steady_clock::time_point{});

    // The release ended the hold: a request that comes after it is answered at once.
    EXPECT_EQ(client_->Get("/x")->status, 200);

    // A held request ends when the server stops.
    (*server_)->setMode("/campaign/overview", ResponseMode::Hold);
    std::thread third([&] {
        httplib::Client client("127.0.0.1", (*server_)->port());
        client.Get("/campaign/overview");
    });
    ASSERT_TRUE((*server_)->waitForRequestCount(4, snapora::testing::kHangLimit));
    (*server_)->stop();
    third.join();
}

TEST(ContentServerToolTest, TheExecutablePrintsItsPortAndServes) {
    const auto folder = snapora::testing::makeTempDir("tool");
    snapora::testing::writeFile(folder / "a.json", "{\"result\":{}}");
    const std::string tool = (snapora::testing::binaryDir() / "tools/content-server").string();
    const std::string outputFile = (folder / "out.txt").string();
    const std::string pidFile = (folder / "pid").string();
    // Started in the background; its process id is kept to stop exactly that process.
    ASSERT_EQ(snapora::testing::runCommand(tool + " --root " + folder.string() + " > " + outputFile + " 2>&1 & echo $! > " + pidFile).status, 0);
    std::string output;
    for (int i = 0; i < 200 && output.find('\n') == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        output = snapora::testing::readFile(outputFile);
    }
    const std::string pid = snapora::testing::readFile(pidFile);
    ASSERT_TRUE(output.starts_with("listening on ")) << output;
    const int port = std::stoi(output.substr(13));
    httplib::Client client("127.0.0.1", port);
    auto answer = client.Get("/a");
    snapora::testing::runCommand("kill " + pid);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "{\"result\":{}}");
}

// The notice service's fixture: every entry the board and the help list link to opens a page of
// its own, under the addresses the app asks for (its own id, the list's path with the entry in
// the query and the app's other parameters); the list stays the list, and an entry only the
// notice service serves that way.
TEST(ContentServerNoticeTest, EachBoardAndHelpEntryOpensItsOwnPage) {
    const std::filesystem::path root = snapora::testing::resourcesPath() / "tour" / "notice";
    snapora::tools::ContentServer server(root.string());
    server.enableNoticeMode();
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    const auto page = [&](const std::string& target) {
        auto answer = client.Get(target);
        return answer && answer->status == 200 ? answer->body : std::string("(no page)");
    };
    const std::string extras = "&lang=en&country=US";
    struct List {
        const char* path;
        const char* parameter;
    } lists[] = {{"/snapora2/ios/document/notice", "documentId"}, {"/snapora2/ios/sp", "contentId"}};
    int entries = 0;
    for (const List& list : lists) {
        SCOPED_TRACE(list.path);
        const std::string listPage = page(list.path);
        ASSERT_NE(listPage.find("<ul>"), std::string::npos) << listPage;
        // Every entry linked from the list, with the title the list gives it.
        const std::regex link(std::string("href=\"[a-z]*\\?") + list.parameter + "=([0-9]+)\">([^<]+)</a>");
        for (std::sregex_iterator it(listPage.begin(), listPage.end(), link), end; it != end; ++it, ++entries) {
            const std::string id = (*it)[1], title = (*it)[2];
            SCOPED_TRACE(id);
            const std::string entry = page(std::string(list.path) + "?" + list.parameter + "=" + id + extras);
            EXPECT_NE(entry, listPage);
            EXPECT_NE(entry.find("<h1>" + title + "</h1>"), std::string::npos) << entry;
        }
        EXPECT_EQ(page(std::string(list.path) + "?lang=en"), listPage);
        EXPECT_EQ(page(std::string(list.path) + "?" + list.parameter + "=99"), listPage) << "an entry without a page";
        EXPECT_EQ(page(std::string(list.path) + "?" + list.parameter + "=..%2F..%2Fsp"), listPage);
    }
    EXPECT_EQ(entries, 5);
    server.stop();

    // Outside notice mode the query does not choose the file.
    snapora::tools::ContentServer plain(root.string());
    ASSERT_TRUE(plain.start());
    httplib::Client plainClient("127.0.0.1", plain.port());
    auto list = plainClient.Get("/snapora/ios/sp");
    auto entry = plainClient.Get("/snapora/ios/sp?contentId=1");
    ASSERT_TRUE(list && entry);
    EXPECT_EQ(entry->body, list->body);
}
