/*
 * Sends the network manager's requests over real HTTP to a server on this machine and checks both
 * what arrives and what the callbacks get. The server runs on its own thread, gives fixed answers
 * and records each request under a lock. The fixture points the configuration at it; a test then
 * issues a request, runs the main loop until a callback has fired, and reads the record. The
 * manager and its stored ETags are shared by the whole process, so they are cleared around each
 * test. The last test uses a server with a fixture tree instead.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/SPXDataManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/net/ServerConfiguration.h"
#include "share/SPXVomoError.h"
#include "share/SPXVomoFriendListContainer.h"
#include "share/SPXVomoItem.h"
#include "share/SPXVomoNetworkManager.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::foundation::Error;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

// Each setter must write its own key (spelled as stored) and reach the disk at once: the
// defaults are forgotten in memory before every read.
TEST(SPXVomoNetworkManagerTest, EtagsAreStoredUnderTheirOwnKeysAndSynchronised) {
    auto manager = SPXVomoNetworkManager::sharedManager();
    ASSERT_EQ(manager, SPXVomoNetworkManager::sharedManager());

    manager->setProfileEtag("\"profile-1\"");
    manager->setFriendsListEtag("\"friends-1\"");
    // Drops the values held in memory, so the reads below can only find what has reached the disk.
    UserDefaults::resetForTesting();
    auto& defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.stringForKey("vomo_profile_etag"), "\"profile-1\"");
    // The key must keep this spelling. Under another one, an ETag that is already stored would not
    // be found.
    EXPECT_EQ(defaults.stringForKey("vomo_frinds_list_etag"), "\"friends-1\"");

    manager->setProfileEtag(std::nullopt);
    UserDefaults::resetForTesting();
    // Asks for the object and not the string, to show that the entry is gone and not merely empty.
    // The other key must keep its value.
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey("vomo_profile_etag"), std::nullopt);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("vomo_frinds_list_etag"), "\"friends-1\"");

    manager->setFriendsListEtag(std::nullopt);
    UserDefaults::resetForTesting();
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey("vomo_frinds_list_etag"), std::nullopt);
}

// The content server's messenger API as far as these requests go, recording what it receives.
class MessengerApi {
public:
    // One request as the server saw it. A header that was not sent is recorded as an empty string,
    // which is how the tests check for its absence.
    struct Received {
        std::string method, path, token, ifNoneMatch, accept, body;
    };

    // Routes are set up first, then a free port is taken, then the thread starts. The port is
    // known before listening begins, and the constructor waits until the server runs, so no test
    // can send a request too early.
    MessengerApi() {
        server_.Get("/vomo/friends", [this](const httplib::Request& req, httplib::Response& res) {
            log(req);
            // The condition is met only by the ETag that the full answer below hands out, so a 304
            // proves that it was stored and sent back.
            if (req.get_header_value("If-None-Match") == "\"f1\"") {
                res.status = 304;
                return;
            }
            res.set_header("ETag", "\"f1\"");
            res.set_content(R"({"result":{"friends":{"items":[{"name":"Ann","mid":"u2","usedType":"U"}]},)"
                            R"("groups":{"items":[{"name":"Team","mid":"g1"}]},"invitationInterval":7}})",
                            "application/json");
        });
        server_.Get("/vomo/profile", [this](const httplib::Request& req, httplib::Response& res) {
            log(req);
            // No setting makes this route succeed. With status 200 the body holds an error, and
            // with another status it is an empty object, which gives the two kinds of failure to
            // tell apart.
            if (profileStatus != 200) {
                res.status = profileStatus;
                res.set_content("{}", "application/json");
                return;
            }
            res.set_content(R"({"error":{"code":12901,"message":"login lost"}})", "application/json");
        });
        server_.Post(R"(/vomo/message/image/([FG]))", [this](const httplib::Request& req, httplib::Response& res) {
            log(req);
            // The friend's answer leaves out "invited" and the group's sets it to false, so the
            // two cases can be compared.
            res.set_content(req.matches[1] == "F" ? "{}" : R"({"invited":false})", "application/json");
        });
        server_.Post("/vomo/timeline", [this](const httplib::Request& req, httplib::Response& res) {
            log(req);
            res.set_content(R"({"result":"posted"})", "application/json");
        });
        server_.Post(R"(/r/cp/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            // The object store gets its token in a header of its own, so that one is passed to the
            // log in place of the usual one.
            log(req, req.get_header_value("X-Vomo-ChannelToken"));
            // Locked only after log() has returned. That function takes the same mutex, which is
            // not recursive, so locking earlier would block this thread for good.
            std::lock_guard lock(mutex_);
            uploads_.push_back({req.matches[1], req.matches[2], req.get_file_value("params").content,
                                req.get_file_value("snaporaImage.jpg").content, req.get_file_value("snaporaImage.jpg").filename});
            res.status = uploadStatus;
            // The id is the requested object name with "obj-" in front, for example
            // "obj-u1tffffffff". A test that sees it knows the value came from this header and was
            // not built by the client.
            if (uploadStatus == 201 && uploadGivesOid) res.set_header("x-obs-oid", "obj-" + std::string(req.matches[2]));
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The thread must be joined before the members go: destroying a joinable thread ends the
    // program, and handlers use the mutex and the log, which are destroyed before the thread
    // member.
    ~MessengerApi() {
        server_.stop();
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Returns a copy made under the lock, because handlers add to the log from the server's
    // thread.
    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    // The path parts and form fields of one upload. The file name is kept to tell a plain field
    // from a file part.
    struct Upload {
        std::string serviceId, objectId, params, image, imageFileName;
    };
    std::vector<Upload> uploads() {
        std::lock_guard lock(mutex_);
        return uploads_;
    }
    // These three choose the next answers. They are read by handlers without the lock, so set them
    // before issuing the request and not while one is under way.
    int profileStatus = 200;
    int uploadStatus = 201;
    bool uploadGivesOid = true;

private:
    // A token that is passed in wins; otherwise the API's own token header is read.
    void log(const httplib::Request& req, std::string token = "") {
        std::lock_guard lock(mutex_);
        log_.push_back({req.method, req.path, token.empty() ? req.get_header_value("x-ztk") : token,
                        req.get_header_value("If-None-Match"), req.get_header_value("Accept"), req.body});
    }
    std::vector<Upload> uploads_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Received> log_;
};

// Points the content and object store addresses at the local server and gives the shared manager a
// token. Each test starts without a friends list ETag, so its first request asks for the whole
// list.
class SPXVomoMessengerApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto configuration = platform::net::ServerConfiguration::current();
        configuration.secureContentServer = api.address();
        configuration.vomoObjectStoreServer = api.address();
        // Becomes part of the upload path, where the upload test looks for it.
        configuration.vomoObjectStoreServiceId = "svc9";
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        // Done before any test archives a container or reads one back.
        SPXVomoFriendListContainer::registerClass();
        manager->setFriendsListEtag(std::nullopt);
        manager->setAccessToken("T1");
    }
    // The manager outlives the fixture, so its token and ETag are taken back by hand. The
    // configuration and the run loop are process-wide too.
    void TearDown() override {
        manager->setAccessToken(std::nullopt);
        manager->setFriendsListEtag(std::nullopt);
        platform::net::ServerConfiguration::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
    }
    // Callbacks arrive on the main loop, so a test has to run it to get them. The limit only ends
    // a hang.
    bool runUntil(const std::function<bool()>& done) { return platform::dispatch::RunLoop::main().runUntil(done, snapora::testing::kHangLimit); }

    MessengerApi api;
    std::shared_ptr<SPXVomoNetworkManager> manager = SPXVomoNetworkManager::sharedManager();
};

// The first answer is archived and its ETag kept; the next request is conditional and its 304
// answers nothing, leaving archive and ETag as they were.
TEST_F(SPXVomoMessengerApiTest, FriendsListIsArchivedWithItsEtagAndA304AnswersNothing) {
    // Counts successes and failures alike, so that an unexpected failure ends the wait at once and
    // does not run into the limit.
    int calls = 0;
    std::shared_ptr<SPXVomoFriendListContainer> got;
    manager->requestVomoFriendsListWithSuccess_failure([&](auto container) { got = container, ++calls; },
                                                      [&](const Error& error) { ADD_FAILURE() << error.code, ++calls; });
    ASSERT_TRUE(runUntil([&] { return calls == 1; }));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->friendList.size(), 1u);
    EXPECT_EQ(got->friendList[0]->mid, "u2");
    // The "U" sent for this friend is read as true.
    EXPECT_TRUE(got->friendList[0]->usedType);
    EXPECT_EQ(got->groupList.at(0)->mid, "g1");
    EXPECT_EQ(got->invitationInterval, 7);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("vomo_frinds_list_etag"), "\"f1\"");
    // Reads the archive back separately, since the container from the callback does not show that
    // anything was written.
    auto archived = std::dynamic_pointer_cast<SPXVomoFriendListContainer>(SPXDataManager::sharedManager()->loadFriendsList());
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->friendList.at(0)->name, "Ann");

    // Filled with an object first, so that finding null afterwards proves the callback passed
    // null. Had the pointer been empty before, the check would prove nothing.
    got = std::make_shared<SPXVomoFriendListContainer>();
    manager->requestVomoFriendsListWithSuccess_failure([&](auto container) { got = container, ++calls; },
                                                      [&](const Error& error) { ADD_FAILURE() << error.code, ++calls; });
    ASSERT_TRUE(runUntil([&] { return calls == 2; }));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("vomo_frinds_list_etag"), "\"f1\"");

    const auto received = api.received();
    ASSERT_EQ(received.size(), 2u);
    // The first request has no stored ETag and so no condition; the second carries the one from
    // the first answer.
    EXPECT_EQ(received[0].ifNoneMatch, "");
    EXPECT_EQ(received[1].ifNoneMatch, "\"f1\"");
    EXPECT_EQ(received[0].token, "T1");
    EXPECT_EQ(received[0].accept, "application/json");
}

// An answer whose archive cannot be written still reaches the caller, but its ETag is not kept:
// a later 304 would otherwise point at an archive that does not hold it.
TEST_F(SPXVomoMessengerApiTest, AnswerThatCannotBeArchivedKeepsNoEtag) {
    namespace fs = std::filesystem;
    const fs::path archive = fs::path(platform::foundation::Sandbox::current().documents()) / "vomo_friends_list.ser";
    fs::remove_all(archive);
    // The inner folder keeps the outer one from being empty, so a file cannot simply take its
    // place.
    fs::create_directories(archive / "blocker");  // a folder where the file should go
    std::shared_ptr<SPXVomoFriendListContainer> got;
    manager->requestVomoFriendsListWithSuccess_failure([&](auto container) { got = container; },
                                                      [&](const Error& error) { ADD_FAILURE() << error.code; });
    // The result is kept and the folder removed before the assertion. An ASSERT returns at once,
    // and the blocked path would then spoil later tests that archive the list.
    const bool answered = runUntil([&] { return got != nullptr; });
    fs::remove_all(archive);
    ASSERT_TRUE(answered);
    EXPECT_EQ(got->friendList.size(), 1u);
    // A kept ETag would bring a 304 next time, and the caller would be sent to an archive that was
    // never written.
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey("vomo_frinds_list_etag"), std::nullopt);
}

// A 200 whose body holds an error object counts as a failure and carries that object's code and
// message. A 500 with an empty object has nothing to read, so it must not be reported in the same
// domain.
TEST_F(SPXVomoMessengerApiTest, ErrorAnswersBecomeServerErrorsAndOtherStatusesPassThrough) {
    std::vector<Error> errors;
    const auto fail = [&](const Error& error) { errors.push_back(error); };
    manager->requestProfileWithSuccess_failure([&](auto) { ADD_FAILURE() << "success"; }, fail);
    ASSERT_TRUE(runUntil([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors[0].domain, "errorDomainSnapora");
    EXPECT_EQ(errors[0].code, 12901);
    EXPECT_EQ(errors[0].localizedDescription(), "login lost");

    api.profileStatus = 500;
    manager->requestProfileWithSuccess_failure([&](auto) { ADD_FAILURE() << "success"; }, fail);
    ASSERT_TRUE(runUntil([&] { return errors.size() == 2; }));
    EXPECT_NE(errors[1].domain, "errorDomainSnapora");
}

// Friends and groups are told apart by the path; every key of the body is sent, POSTs carry no
// ETag, and a missing "invited" means an invitation went out.
TEST_F(SPXVomoMessengerApiTest, SendsNameTheTargetKindAndReadTheInvitation) {
    // Planted so that there is an ETag which a POST could wrongly carry; the check on the requests
    // below expects none.
    UserDefaults::standardUserDefaults().setObject(Value("\"p\""), "vomo_profile_etag");
    std::vector<bool> invited;
    // One send after the other, each waited for, so the order of the recorded requests is known:
    // friend, group, timeline.
    for (std::int32_t type : {SPXVomoItem::kFriend, SPXVomoItem::kGroup}) {
        manager->sendStickerToVomoWithOid_targetMid_vomoItemType_invitation(
            "u1tffffffff", "m" + std::to_string(type), type, type == SPXVomoItem::kFriend,
            [&](const Value&, bool flag) { invited.push_back(flag); }, [&](const Error& error) { ADD_FAILURE() << error.code; });
        ASSERT_TRUE(runUntil([&] { return invited.size() == (type == SPXVomoItem::kFriend ? 1u : 2u); }));
    }
    // The friend's answer had no "invited" and is read as true; the group's said false.
    EXPECT_EQ(invited, (std::vector<bool>{true, false}));
    bool posted = false;
    manager->sendStickerToTimeLineWithOid_message("u1tffffffff", "hello", [&](const Value& answer) {
        posted = answer["result"].stringValue() == "posted";
    }, [&](const Error& error) { ADD_FAILURE() << error.code; });
    ASSERT_TRUE(runUntil([&] { return posted; }));

    const auto received = api.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].path, "/vomo/message/image/F");
    EXPECT_EQ(received[1].path, "/vomo/message/image/G");
    EXPECT_EQ(received[2].path, "/vomo/timeline");
    for (const auto& request : received) EXPECT_EQ(request.ifNoneMatch, "") << request.path;
    const auto body = platform::foundation::JSONSerialization::JSONObjectWithData(received[0].body);
    ASSERT_TRUE(body && body->isDictionary()) << received[0].body;
    // The mid was built from the type's number, so this also fixes the value of kFriend as 3.
    EXPECT_EQ((*body)["toMid"].stringValue(), "m3");
    EXPECT_EQ((*body)["oid"].stringValue(), "u1tffffffff");
    // The value must be a JSON boolean. A 1 would pass the check on its value but not this one.
    EXPECT_TRUE((*body)["invite"].isBoolean());
    EXPECT_TRUE((*body)["invite"].boolValue());
    EXPECT_FALSE((*body)["deviceId"].stringValue().empty());
    // The device id is sent under two keys, and both must hold the same value.
    EXPECT_EQ((*body)["sno"].stringValue(), (*body)["deviceId"].stringValue());
    // The locale has to join its parts with a hyphen, as in "en-US".
    EXPECT_NE((*body)["locale"].stringValue().find('-'), std::string::npos);
    const auto timeline = platform::foundation::JSONSerialization::JSONObjectWithData(received[2].body);
    ASSERT_TRUE(timeline);
    EXPECT_EQ((*timeline)["message"].stringValue(), "hello");
    // TearDown clears only the friends list ETag, so the planted one is removed here.
    UserDefaults::standardUserDefaults().removeObjectForKey("vomo_profile_etag");
}

// One object per user: every upload goes to "<mid>tffffffff" with the JSON parameters and the
// JPEG as plain form fields; the answer's header is the object id, and its absence or a
// refusal fails in the object store's domain.
TEST_F(SPXVomoMessengerApiTest, UploadsReplaceTheUsersOneObjectAndReadTheObjectIdHeader) {
    const auto photo = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(8, 6, 0xFF3366CC));
    // One upload: the status and header the server gives, the user's mid, and the object id or
    // error code the caller should get.
    struct Case {
        int status;
        bool oid;
        std::optional<std::string> mid;
        std::string expectedOid;  // empty: a failure
        std::int64_t code;
    };
    // A 201 without the id header is a failure with 499, and refusals keep their status as the
    // code. Without a mid the answer is 403 too, but it is made on this side.
    const Case cases[] = {
        {201, true, "u1", "obj-u1tffffffff", 0},
        {201, false, "u1", "", 499},
        {400, false, "u1", "", 400},
        {403, false, "u1", "", 403},
        {201, true, std::nullopt, "", 403},  // no login: nothing is sent
    };
    // Counts the cases that should reach the server: four of the five, since the one without a mid
    // must stop before the network.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        api.uploadStatus = c.status;
        api.uploadGivesOid = c.oid;
        std::optional<std::string> oid;
        std::optional<Error> error;
        manager->sendToOBS_mid_token(*photo, c.mid, "T9", [&](const std::string& id) { oid = id; },
                                     [&](const Error& e) { error = e; });
        // Waits for either callback, so a wrong outcome is reported by the checks below and not as
        // a timeout.
        ASSERT_TRUE(runUntil([&] { return oid || error; })) << c.status;
        if (c.expectedOid.empty()) {
            ASSERT_TRUE(error) << c.status;
            EXPECT_EQ(error->domain, "errorDomainOBS") << c.status;
            EXPECT_EQ(error->code, c.code) << c.status;
        } else {
            EXPECT_EQ(oid, c.expectedOid);
        }
        if (c.mid) ++sent;
    }
    const auto uploads = api.uploads();
    ASSERT_EQ(uploads.size(), sent);
    for (const auto& upload : uploads) {
        EXPECT_EQ(upload.serviceId, "svc9");
        // Each upload names the same object, the mid with a fixed ending, so a new photo takes the
        // place of the last one.
        EXPECT_EQ(upload.objectId, "u1tffffffff");
    }
    const auto params = platform::foundation::JSONSerialization::JSONObjectWithData(uploads[0].params);
    ASSERT_TRUE(params) << uploads[0].params;
    EXPECT_EQ((*params)["name"].stringValue(), "snaporaImage.jpg");
    EXPECT_EQ((*params)["ver"].stringValue(), "2.0");
    EXPECT_EQ((*params)["quality"].stringValue(), "80");
    // The store is given the quality as text, "80". Reading it as a string alone would not tell it
    // from the number.
    EXPECT_TRUE((*params)["quality"].isString());
    ASSERT_GT(uploads[0].image.size(), 4u);
    // A JPEG begins with the bytes FF D8.
    EXPECT_EQ(uploads[0].image.substr(0, 2), "\xFF\xD8");  // a JPEG
    // An empty file name shows that the image went out as a plain form field and not as a file
    // part.
    EXPECT_EQ(uploads[0].imageFileName, "");
    const auto received = api.received();
    ASSERT_FALSE(received.empty());
    // T9 was handed to the call, while the manager's own token is T1. The upload has to use the
    // one it was given.
    EXPECT_EQ(received[0].token, "T9");
    EXPECT_NE(received[0].accept, "application/json") << "the API's headers are not the object store's";
}

// The content server's fixture tree: the whole list, its ETag answered with 304 and the archive
// read instead, and an error answer of a send.
TEST_F(SPXVomoMessengerApiTest, ContentServerFixtureServesTheListsAndTheirErrors) {
    snapora::testing::TestContentServer content(snapora::testing::fixturePath("share/content"),
                                                snapora::testing::TestContentServer::Endpoints::Leave);
    auto configuration = platform::net::ServerConfiguration::current();
    // Only the content address moves to this server; the object store still points at the
    // fixture's own. TearDown resets both.
    configuration.secureContentServer = content.url();
    platform::net::ServerConfiguration::overrideForTesting(configuration);

    int answers = 0;
    std::shared_ptr<SPXVomoFriendListContainer> list;
    // Used twice. The first call has no stored ETag and gets the whole list, the second sends the
    // ETag kept from the first.
    const auto fetch = [&] {
        manager->requestVomoFriendsListWithSuccess_failure([&](auto container) { list = container, ++answers; },
                                                          [&](const Error& error) { ADD_FAILURE() << error.code, ++answers; });
    };
    fetch();
    ASSERT_TRUE(runUntil([&] { return answers == 1; }));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->friendList.size(), 30u);
    EXPECT_EQ(list->groupList.size(), 4u);
    EXPECT_EQ(list->invitationInterval, 7);
    list->generateSearchedGroupListWithKeywork("ab");
    ASSERT_EQ(list->searchedGroupList->size(), 1u);
    EXPECT_EQ(list->searchedGroupList->front()->name, "Abc Club");
    // The search ignores case and accents and matches inside a name as well as at its start: "LE"
    // finds the "lè" in Hélène, the start of Léa and the end of Maëlle.
    list->generateSearchedFriendsListWithKeywork("LE");
    std::vector<std::string> found;
    for (const auto& item : *list->searchedFriendsList) found.push_back(item->name.value_or(""));
    // The names are written as UTF-8 bytes. The literal for Léa is split because "a" is a hex
    // digit and would be read as part of the escape before it.
    EXPECT_EQ(found, (std::vector<std::string>{"H\xC3\xA9l\xC3\xA8ne", "L\xC3\xA9" "a", "Ma\xC3\xABlle"}));

    fetch();
    ASSERT_TRUE(runUntil([&] { return answers == 2; }));
    EXPECT_EQ(list, nullptr) << "the stored ETag makes the second fetch a 304";
    auto archived = std::dynamic_pointer_cast<SPXVomoFriendListContainer>(SPXDataManager::sharedManager()->loadFriendsList());
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->friendList.size(), 30u);

    snapora::tools::ModeSettings failing;
    failing.mode = snapora::tools::ResponseMode::ErrorBody;
    failing.errorCode = "220411";
    // Only sends to friends fail. The path for groups keeps its normal answer, which the last
    // request of this test needs.
    content->setMode("/vomo/message/image/F", failing);
    std::optional<Error> error;
    manager->sendStickerToVomoWithOid_targetMid_vomoItemType_invitation(
        "u1tffffffff", "uf01", SPXVomoItem::kFriend, false, [&](const Value&, bool) { ADD_FAILURE() << "sent"; },
        [&](const Error& e) { error = e; });
    ASSERT_TRUE(runUntil([&] { return error.has_value(); }));
    // The code arrives inside the body, so the error is in the application's domain and has the
    // messenger's number, the one that makes the friends list upload again.
    EXPECT_EQ(error->domain, "errorDomainSnapora");
    EXPECT_EQ(error->code, 220411);

    bool invited = false;
    // Stores the opposite of the flag, so the wait below ends only if the answer said that no
    // invitation went out.
    manager->sendStickerToVomoWithOid_targetMid_vomoItemType_invitation(
        "u1tffffffff", "ug01", SPXVomoItem::kGroup, false, [&](const Value&, bool flag) { invited = !flag; },
        [&](const Error& e) { ADD_FAILURE() << e.code; });
    ASSERT_TRUE(runUntil([&] { return invited; }));
}

}  // namespace
