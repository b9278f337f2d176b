// The messenger's fixture server as scripts/app runs it: its own process, printing its port,
// serving the log-in, the friends list, the object store and the sends, and listing each send.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "tools/share-server/ShareServer.h"

namespace {

// Reads the file until it holds the text (a limit only against a hang).
std::string waitForText(const std::string& file, const std::string& text) {
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        output = snapora::testing::readFile(file);
        if (output.find(text) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return output;
}

}  // namespace

TEST(ShareServerToolTest, TheExecutableServesTheMessengerAndListsTheSends) {
    const auto folder = snapora::testing::makeTempDir("share-server");
    const std::string tool = (snapora::testing::binaryDir() / "tools/share-server").string();
    const std::string outputFile = (folder / "out.txt").string();
    const std::string pidFile = (folder / "pid").string();
    // Started in the background; its process id is kept to stop exactly that process.
    ASSERT_EQ(snapora::testing::runCommand(tool + " > " + outputFile + " 2>&1 & echo $! > " + pidFile).status, 0);
    const std::string pid = snapora::testing::readFile(pidFile);
    struct Stop {
        std::string pid;
        ~Stop() { snapora::testing::runCommand("kill " + pid); }
    } stop{pid};
    const std::string started = waitForText(outputFile, "\n");
    ASSERT_TRUE(started.starts_with("listening on ")) << started;
    httplib::Client client("127.0.0.1", std::stoi(started.substr(13)));

    // The log-in through the messenger app's stand-in comes back to the return URL.
    auto login = client.Get("/app/authorize?returnUrl=snapora%3A%2F%2Fvomo");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 302);
    EXPECT_EQ(login->get_header_value("Location"), "snapora://vomo?resultCode=SUCCESS&requestToken=rt1");
    auto token = client.Post("/v1/oauth/accessToken", "", "application/json");
    ASSERT_TRUE(token);
    EXPECT_EQ(nlohmann::json::parse(token->body)["accessToken"], "A1");

    auto friends = client.Get("/vomo/friends");
    ASSERT_TRUE(friends);
    const auto list = nlohmann::json::parse(friends->body)["result"];
    EXPECT_EQ(list["friends"]["items"].size(), 30u);
    EXPECT_EQ(list["groups"]["items"].size(), 4u);

    // A photo uploaded to the object store and sent to a friend is listed on the output.
    httplib::MultipartFormDataItems photo = {{"snaporaImage.jpg", "\xFF\xD8jpeg", "snaporaImage.jpg", "image/jpeg"}};
    auto upload = client.Post("/r/cp/snapora/object1", photo);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 201);
    const std::string oid = upload->get_header_value("x-obs-oid");
    auto send = client.Post("/vomo/message/image/F", nlohmann::json{{"oid", oid}, {"toMid", "f02"}}.dump(), "application/json");
    ASSERT_TRUE(send);
    EXPECT_EQ(send->status, 200);
    const std::string output = waitForText(outputFile, "sent ");
    EXPECT_NE(output.find("sent " + oid + " to f02\n"), std::string::npos) << output;
}

// scripts/app starts the server on the port of its last run, so that the app's cached links still
// reach it: a free port given is the one it listens on; a taken one is refused at once (exit 1),
// and the script then asks for a free one.
TEST(ShareServerToolTest, AGivenPortIsTakenOrRefusedWhenBusy) {
    int port = 0;
    {
        snapora::tools::ShareServer probe;
        port = probe.port();
        ASSERT_GT(port, 0);
        snapora::tools::ShareServer second(port);
        EXPECT_EQ(second.port(), 0) << "a second server on a busy port";
        const std::string tool = (snapora::testing::binaryDir() / "tools/share-server").string();
        const auto refused = snapora::testing::runCommand(tool + " --port " + std::to_string(port) + " 2>&1");
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_NE(refused.output.find("cannot listen"), std::string::npos) << refused.output;
    }
    snapora::tools::ShareServer again(port);
    EXPECT_EQ(again.port(), port) << "the freed port given";
    httplib::Client client("127.0.0.1", port);
    auto profile = client.Get("/v1/profile");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->status, 200);
}
