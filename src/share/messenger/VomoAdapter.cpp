/*
 * Runs the messenger login and keeps its session. authorize() fetches an OTP,
 * openAuthorizationApp() saves the login and opens the messenger app, handleOpenURL() takes the
 * app's answer, and didReceiveTokens() stores the tokens. state_ says which step is due, and
 * outcomes go out as one notification, with an "error" entry on failure. The keychain record lets
 * a new process continue a login that was waiting for the app. Methods call each other with the
 * lock held, so mutex_ must be one that the same thread can lock again.
 */
#include "share/messenger/VomoAdapter.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLConnection.h"
#include "platform/ui/Application.h"
#include "share/messenger/VomoAdapterUtil.h"

using platform::dispatch::DispatchQueue;
using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::NotificationCenter;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

// Holds one shared adapter per channel and phase for the life of the process. Its mutex guards
// only the map, not the adapters in it.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<VomoAdapter>> adapters;
};

Registry& registry() {
    static Registry shared;
    return shared;
}

// A value that is present but not a string reads as absent, so callers need no type check of their
// own.
std::optional<std::string> stringOf(const Dictionary& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->second.asString()) return std::nullopt;
    return *found->second.asString();
}

bool nonEmpty(const Dictionary& dictionary, const char* key) {
    const auto value = stringOf(dictionary, key);
    return value && !value->empty();
}

// The trailing slash matters: paths such as "oauth/logout" are appended directly.
std::string channelBaseURL(int phase) {
    const std::string server = platform::net::ServerConfiguration::current().vomoChannelServer;
    switch (phase) {
        case 0: return server + "/beta/v1/";
        case 1: return server + "/rc/v1/";
        default: return server + "/v1/";
    }
}

// The phase is not part of the query, so adapters of one channel in different phases share one
// keychain record.
Dictionary keychainQuery(const std::string& channelID) {
    return Dictionary{{platform::foundation::kSecClass, Value(platform::foundation::kSecClassGenericPassword)},
                      {platform::foundation::kSecAttrService, Value(VomoAdapter::kKitPrefix)},
                      {platform::foundation::kSecAttrAccount, Value(channelID)}};
}

void putOptional(Dictionary& record, const char* key, const std::optional<std::string>& value) {
    if (value) record[key] = Value(*value);
}

}  // namespace

// ---- Creation -----------------------------------------------------------------------------------

std::optional<Dictionary> VomoAdapter::configFile() {
    auto bundle = platform::foundation::Bundle::mainBundle();
    const auto path = bundle ? bundle->pathForResource("VomoAdapter", "plist") : std::nullopt;
    if (!path) return std::nullopt;
    return platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(*path);
}

// The comparison is exact: "BETA" gives 0 and "RC" gives 1, while "beta", a missing entry or a
// value that is no string gives 2.
int VomoAdapter::phaseFromValue(const std::optional<Value>& value) {
    const auto* text = value ? value->asString() : nullptr;
    if (text && *text == "BETA") return 0;
    if (text && *text == "RC") return 1;
    return 2;
}

std::shared_ptr<VomoAdapter> VomoAdapter::initWithConfigFile() {
    const auto config = configFile();
    if (!config) {
        platform::foundation::log("VomoAdapter: VomoAdapter.plist is missing");
        return nullptr;
    }
    const auto phase = config->find("Phase");
    return initWithChannelID_Phase(stringOf(*config, "ChannelId").value_or(""),
                                   phaseFromValue(phase == config->end() ? std::nullopt : std::optional<Value>(phase->second)));
}

// Returns the one adapter for this channel and phase, or nullptr for an empty channel. Channel
// "123" in phase 1 has the key "123_1". Set-up is done here and not in the constructor, because
// observeClient() needs shared_from_this(), which works only once a shared_ptr owns the adapter.
std::shared_ptr<VomoAdapter> VomoAdapter::initWithChannelID_Phase(const std::string& channelID, int phase) {
    if (channelID.empty()) {
        platform::foundation::log("VomoAdapter: Invalid parameter not satisfying: [aChannelID length]");
        return nullptr;
    }
    const std::string key = channelID + "_" + std::to_string(phase);
    auto& shared = registry();
    {
        std::lock_guard lock(shared.mutex);
        const auto found = shared.adapters.find(key);
        if (found != shared.adapters.end()) return found->second;
    }
    auto adapter = std::shared_ptr<VomoAdapter>(new VomoAdapter(channelID, phase));
    {
        std::lock_guard lock(shared.mutex);
        // The map was unlocked while the adapter was built, so another thread may have added one
        // for the same key. emplace() then keeps that one, and ours is dropped before it has read
        // the record or registered observers.
        const auto [it, inserted] = shared.adapters.emplace(key, adapter);
        if (!inserted) return it->second;
    }
    adapter->deserialize();
    // A login waiting for the messenger app can go on in a new process, since the answer comes by
    // URL. One that was waiting for a network answer cannot, as its callback ended with the old
    // process, so it starts over from idle.
    if (adapter->state_ != kStateWaitingForApp && adapter->state_ != kStateAuthorized) adapter->state_ = kStateIdle;
    adapter->applyPhase(phase);
    // Comes after applyPhase(), which makes sure that client_ exists; the observers are bound to
    // that object.
    adapter->observeClient();
    return adapter;
}

VomoAdapter::VomoAdapter(std::string channelID, int phase) : channelID_(std::move(channelID)), adapterPhase_(phase) {}

VomoAdapter::~VomoAdapter() {
    for (auto& observer : observers_) observer.reset();
}

// Drops only the registry's references. The stored records stay, so the next adapter for a channel
// restores its session from them.
void VomoAdapter::resetForTesting() {
    std::lock_guard lock(registry().mutex);
    registry().adapters.clear();
}

std::string VomoAdapter::lastAuthorizingChannelKey() { return std::string(kKitPrefix) + ".last_authorizing_channel_id"; }

// Only phase 0 has URL schemes of its own. Phases 1 and 2 share theirs and differ just in the base
// URL of the channel API.
void VomoAdapter::applyPhase(int phase) {
    adapterPhase_ = phase;
    returnURLSchemePrefix_ = phase == 0 ? "vomo3rdpb." : "vomo3rdp.";
    appAuthURLFormat_ = phase == 0 ? "vomoauthb://authorize//?%@" : "vomoauth://authorize//?%@";
    getVomoApiClient()->setChannelGatewayBaseURL(channelBaseURL(phase));
}

// Naming the client as sender keeps the notifications of another adapter's client out. The blocks
// hold the adapter weakly, so that a registered observer does not keep it alive.
void VomoAdapter::observeClient() {
    std::weak_ptr<VomoAdapter> weak = std::static_pointer_cast<VomoAdapter>(shared_from_this());
    auto& center = NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kVomoAdapterRefreshedTokenNotification, client_.get(),
                                            [weak](const platform::foundation::Notification&) {
                                                if (auto adapter = weak.lock()) adapter->refreshedToken();
                                            }));
    observers_.push_back(center.addObserver(kVomoAdapterNoLongerAuthorizedNotification, client_.get(),
                                            [weak](const platform::foundation::Notification&) {
                                                if (auto adapter = weak.lock()) adapter->noLongerAuthorized();
                                            }));
}

std::shared_ptr<VomoApiClient> VomoAdapter::getVomoApiClient() {
    std::lock_guard lock(mutex_);
    if (!client_) client_ = std::make_shared<VomoApiClient>();
    return client_;
}

// ---- State --------------------------------------------------------------------------------------

int VomoAdapter::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}
std::optional<std::string> VomoAdapter::OTP() const {
    std::lock_guard lock(mutex_);
    return OTP_;
}
std::optional<std::string> VomoAdapter::OTPID() const {
    std::lock_guard lock(mutex_);
    return OTPID_;
}
std::optional<std::string> VomoAdapter::MID() const {
    std::lock_guard lock(mutex_);
    return MID_;
}

bool VomoAdapter::isAuthorizing() const {
    std::lock_guard lock(mutex_);
    // Relies on the numeric order of the state constants: every value from the OTP request to the
    // token exchange counts as a running login.
    return state_ >= kStateOTPRequested && state_ <= kStateExchanging;
}

// Goes by the client's token and not by state_, so it stays true while authorize() runs again over
// an existing session.
bool VomoAdapter::isAuthorized() const { return client_ && client_->accessToken().has_value(); }

// For the bundle identifier "com.example.app" in phase 2 the scheme is "vomo3rdp.com.example.app"
// and the host "authorize". The application has to register that scheme, or authorize() fails with
// code 1.
std::string VomoAdapter::returnURL() const {
    auto bundle = platform::foundation::Bundle::mainBundle();
    const std::string identifier = bundle ? bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue() : "";
    return returnURLSchemePrefix_ + identifier + "://authorize/";
}

// Without an OTPID the query is left empty. The URL still has its scheme, which is enough for
// authorize() to ask whether some application can open it before an OTP has been requested.
std::string VomoAdapter::authorizationURL() const {
    std::string query;
    const auto otpID = OTPID();
    if (!channelID_.empty() && otpID) {
        Dictionary parameters{{"channelId", Value(channelID_)}, {"otpId", Value(*otpID)}, {"returnUrl", Value(returnURL())}};
        query = VomoAdapterUtil::VAQueryStringFromDictionary(parameters);
    }
    std::string text = appAuthURLFormat_;
    const auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, query);
    return text;
}

bool VomoAdapter::canAuthorizeUsingVomoApp() const {
    std::string text = appAuthURLFormat_;
    const auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, "");
    const auto url = URL::URLWithString(text);
    return url && platform::ui::Application::sharedApplication().canOpenURL(*url);
}

// ---- Login --------------------------------------------------------------------------------------

void VomoAdapter::authorize() {
    std::unique_lock lock(mutex_);
    state_ = kStateIdle;
    auto& application = platform::ui::Application::sharedApplication();
    const auto back = URL::URLWithString(returnURL());
    if (!back || !application.canOpenURL(*back)) {
        // finishWithError() delivers at once on the main thread, so the lock is released first;
        // otherwise the observers would run while the adapter is locked.
        lock.unlock();
        failWithCode(1, {{platform::foundation::kLocalizedDescriptionKey,
                          Value("Application should properly configured for handling URL <" + returnURL() + ">")}});
        return;
    }
    const auto agent = URL::URLWithString(authorizationURL());
    if (!agent || !application.canOpenURL(*agent)) {
        lock.unlock();
        failWithCode(2, {{platform::foundation::kLocalizedDescriptionKey,
                          Value("Authorization agent not available. maybe, VOMO or WebBrowser not installed")}});
        return;
    }
    if (state_ >= kStateOTPRequested && state_ <= kStateExchanging) return;
    state_ = kStateOTPRequested;
    lock.unlock();
    // Carries no "error" entry, just like the notification of a successful login, so observers
    // must read the adapter's state to tell a start from an end. Going through the queue, it
    // reaches a main-thread caller's observers only after authorize() has returned.
    DispatchQueue::main()->async([self = std::static_pointer_cast<VomoAdapter>(shared_from_this())] {
        NotificationCenter::defaultCenter().post(kVomoAdapterAuthorizationDidChangeNotification, self.get());
    });
    // The block's strong reference keeps the adapter alive until the answer arrives.
    auto self = std::static_pointer_cast<VomoAdapter>(shared_from_this());
    getVomoApiClient()->getOTPForChanneID_resultBlock(
        channelID_, [self](const std::optional<Dictionary>& result, const std::optional<Error>& error) { self->didReceiveOTP(result, error); });
}

void VomoAdapter::didReceiveOTP(const std::optional<Dictionary>& result, const std::optional<Error>& error) {
    std::unique_lock lock(mutex_);
    // An answer that comes after unauthorize() has put the state back to idle is dropped without a
    // notification.
    if (state_ != kStateOTPRequested) return;
    if (!result) {
        state_ = kStateIdle;
        lock.unlock();
        finishWithError(error);
        return;
    }
    // Both fields are needed later: the OTPID goes into the authorization URL and the OTP into the
    // token exchange.
    if (!nonEmpty(*result, "otp") || !nonEmpty(*result, "otpId")) {
        state_ = kStateIdle;
        lock.unlock();
        failWithCode(4, {{platform::foundation::kLocalizedDescriptionKey, Value("Missing Required Field")}});
        return;
    }
    OTP_ = stringOf(*result, "otp");
    OTPID_ = stringOf(*result, "otpId");
    // Called with the lock still held, so no other thread can change the state between storing the
    // OTP and opening the app.
    openAuthorizationApp();
}

void VomoAdapter::openAuthorizationApp() {
    std::lock_guard lock(mutex_);
    if (state_ != kStateOTPRequested) return;
    state_ = kStateWaitingForApp;
    // Saved before the messenger app is opened, because the system may end this process while it
    // is in the background. The record then holds the waiting state and the OTP that the exchange
    // needs.
    serialize();
    auto& defaults = UserDefaults::standardUserDefaults();
    // The class-level URL handlers look for this entry and ignore URLs as long as no login has
    // ever got this far.
    defaults.setObject(Value(channelID_), lastAuthorizingChannelKey());
    defaults.synchronize();
    if (const auto url = URL::URLWithString(authorizationURL())) platform::ui::Application::sharedApplication().openURL(*url);
}

// Answers whether the URL belongs to this adapter, not whether the login succeeded. It is false
// only when the scheme or host differs, or when no return URL can be formed; a URL that comes late
// or twice is still taken and gives true.
bool VomoAdapter::handleOpenURL(const URL& url) {
    const auto expected = URL::URLWithString(returnURL());
    if (!expected) return false;
    // Schemes and hosts are compared without regard to case, since a bundle identifier may contain
    // capitals that the arriving URL has in lower case. The cast to unsigned char is required, as
    // std::tolower is undefined for negative values.
    auto lower = [](std::optional<std::string> text) {
        std::string value = text.value_or("");
        for (auto& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return value;
    };
    if (lower(url.scheme()) != lower(expected->scheme()) || lower(url.host()) != lower(expected->host())) return false;
    const auto query = VomoAdapterUtil::VADictionaryFromQueryString(url.query().value_or(""));
    auto value = [&query](const char* key) -> std::optional<std::string> {
        const auto found = query.find(key);
        return found == query.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    const std::string resultCode = value("resultCode").value_or("");
    std::unique_lock lock(mutex_);
    if (resultCode == "SUCCESS") {
        // When the same success URL arrives twice, the first has already moved the state to
        // exchanging, so the second ends here and the request token is not sent again.
        if (state_ != kStateWaitingForApp) return true;
        const auto requestToken = value("requestToken");
        if (!requestToken || requestToken->empty()) {
            // Nothing to exchange: the login ends as one the messenger app could not finish.
            state_ = kStateIdle;
            lock.unlock();
            failWithCode(6, {{kVomoAdapterAuthorizationResultCode, Value(resultCode)}});
            return true;
        }
        state_ = kStateExchanging;
        // Copied under the lock, because unauthorize() may clear OTP_ from another thread once it
        // is released.
        const std::string otp = OTP_.value_or("");
        lock.unlock();
        auto self = std::static_pointer_cast<VomoAdapter>(shared_from_this());
        getVomoApiClient()->getAccessTokenForChannelID_withRequestToken_andOTP_resultBlock(
            channelID_, *requestToken, otp,
            [self](const std::optional<Dictionary>& result, const std::optional<Error>& error) { self->didReceiveTokens(result, error); });
        return true;
    }
    // No login is running, so there is nothing to end and no observer is told.
    if (state_ < kStateOTPRequested || state_ > kStateExchanging) return true;
    state_ = kStateIdle;
    lock.unlock();
    Dictionary userInfo{{kVomoAdapterAuthorizationResultCode, Value(resultCode)},
                        {kVomoAdapterLoginErrorCode, Value(value("errorCode").value_or(""))}};
    std::optional<std::string> description = value("resultMessage");
    // "errorMessage" is used only for "LOGINFAIL" and only when "resultMessage" is missing or
    // empty. In other cases the error goes out without a description.
    if ((!description || description->empty()) && resultCode == "LOGINFAIL") description = value("errorMessage");
    if (description && !description->empty()) userInfo[platform::foundation::kLocalizedDescriptionKey] = Value(*description);
    // Code 5 means the login was refused or cancelled in the messenger app. Every other result
    // gives 6, including a URL with no "resultCode" at all.
    failWithCode(resultCode == "DISALLOWED" || resultCode == "CANCELLED" ? 5 : 6, userInfo);
    return true;
}

// Returns false for a launch without a URL, so the caller can go on with its normal start.
bool VomoAdapter::handleLaunchOptions(const Dictionary& options) {
    const auto found = options.find(platform::ui::kUIApplicationLaunchOptionsURLKey);
    if (found == options.end()) return false;
    const auto text = found->second.stringValue();
    const auto url = URL::URLWithString(text);
    return url && handleOpenURL(*url);
}

// Serves a process that may have no adapter yet: initWithConfigFile() builds one and restores the
// waiting login from the keychain before the URL is handled. Checking the defaults first spares
// that work when no login was ever started.
bool VomoAdapter::handleOpenURL_class(const URL& url) {
    if (!UserDefaults::standardUserDefaults().stringForKey(lastAuthorizingChannelKey())) return false;
    auto adapter = initWithConfigFile();
    return adapter && adapter->handleOpenURL(url);
}

bool VomoAdapter::handleLaunchOptions_class(const Dictionary& options) {
    if (!UserDefaults::standardUserDefaults().stringForKey(lastAuthorizingChannelKey())) return false;
    auto adapter = initWithConfigFile();
    return adapter && adapter->handleLaunchOptions(options);
}

void VomoAdapter::didReceiveTokens(const std::optional<Dictionary>& result, const std::optional<Error>& error) {
    std::unique_lock lock(mutex_);
    if (state_ != kStateExchanging) {
        state_ = kStateIdle;
        lock.unlock();
        finishWithError(error);
        return;
    }
    // The caller's error is replaced by code 4 here, whereas didReceiveOTP() passes its error on.
    if (!result) {
        state_ = kStateIdle;
        lock.unlock();
        failWithCode(4, {{platform::foundation::kLocalizedDescriptionKey, Value("Missing Required Field")}});
        return;
    }
    if (!nonEmpty(*result, "mid") || !nonEmpty(*result, "accessToken")) {
        // An answer without the login's fields ends the login instead of leaving it half done.
        state_ = kStateIdle;
        lock.unlock();
        failWithCode(4, {{platform::foundation::kLocalizedDescriptionKey, Value("Missing Required Field")}});
        return;
    }
    // The OTP has served its purpose. Clearing it before serialize() also removes it from the
    // stored record.
    OTP_.reset();
    OTPID_.reset();
    MID_ = stringOf(*result, "mid");
    client_->setAccessToken(stringOf(*result, "accessToken"));
    // "refreshToken" is not among the fields checked above. When the answer has none, a refresh
    // token from an earlier session is cleared and not kept beside the new access token.
    client_->setRefreshToken(stringOf(*result, "refreshToken"));
    state_ = kStateAuthorized;
    // The session is stored before observers hear of it, so a login they see as complete is
    // normally also on disk.
    serialize();
    lock.unlock();
    finishWithError(std::nullopt);
}

// A notification's userInfo holds only Values, so the error travels as a dictionary that
// errorFromValue() turns back.
platform::foundation::Value VomoAdapter::errorToValue(const Error& error) {
    return Value(Dictionary{{"domain", Value(error.domain)}, {"code", Value(error.code)}, {"userInfo", Value(error.userInfo)}});
}

// Domain and code are required and give nullopt when missing; a missing "userInfo" just reads as
// empty.
std::optional<Error> VomoAdapter::errorFromValue(const Value& value) {
    const auto* fields = value.asDictionary();
    if (!fields || !fields->count("domain") || !fields->count("code")) return std::nullopt;
    const auto info = fields->find("userInfo");
    const auto* userInfo = info == fields->end() ? nullptr : info->second.asDictionary();
    return Error(fields->at("domain").stringValue(), fields->at("code").integerValue(), userInfo ? *userInfo : Dictionary{});
}

void VomoAdapter::failWithCode(int code, Dictionary userInfo) { finishWithError(Error(kVomoAdapterErrorDomain, code, std::move(userInfo))); }

// Reports the end of a login or session, and without an error the userInfo is empty. On the main
// thread observers run before this returns, elsewhere later on the main queue. The block holds the
// adapter strongly, so the sender still exists at delivery.
void VomoAdapter::finishWithError(const std::optional<Error>& error) {
    Dictionary userInfo;
    if (error) userInfo["error"] = errorToValue(*error);
    auto self = std::static_pointer_cast<VomoAdapter>(shared_from_this());
    auto post = [self, userInfo] { NotificationCenter::defaultCenter().post(kVomoAdapterAuthorizationDidChangeNotification, self.get(), userInfo); };
    if (platform::dispatch::isMainThread())
        post();
    else
        DispatchQueue::main()->async(post);
}

// ---- Tokens and session -------------------------------------------------------------------------

void VomoAdapter::refreshedToken() {
    // serialize() takes the tokens from the client, so the client must already hold the new ones
    // when it posts its notification.
    std::lock_guard lock(mutex_);
    state_ = kStateAuthorized;
    serialize();
}

void VomoAdapter::noLongerAuthorized() {
    {
        std::lock_guard lock(mutex_);
        state_ = kStateIdle;
        serialize();
    }
    // Outside the block above, so that observers do not run under the lock.
    failWithCode(7, {{platform::foundation::kLocalizedDescriptionKey, Value("Authorization Expired")}});
}

std::string VomoAdapter::markerKey() const { return std::string(kKitPrefix) + ".authorization." + channelID_; }

// Writes the whole session as one new record each time. Fields without a value are left out, so
// whatever was cleared in memory also disappears from the keychain.
void VomoAdapter::serialize() {
    std::lock_guard lock(mutex_);
    Dictionary record{{"version", Value(kRecordVersion)}, {"state", Value(static_cast<std::int64_t>(state_))},
                      {"channelID", Value(channelID_)}};
    putOptional(record, "OTP", OTP_);
    putOptional(record, "OTPID", OTPID_);
    putOptional(record, "MID", MID_);
    if (client_) {
        putOptional(record, "accessToken", client_->accessToken());
        putOptional(record, "refreshToken", client_->refreshToken());
    }
    const Data data = platform::foundation::KeyedArchiver::archivedDataWithRootObject(Value(record));
    if (data.empty()) return;
    Dictionary update{{platform::foundation::kSecAttrService, Value(kKitPrefix)},
                      {platform::foundation::kSecAttrAccount, Value(channelID_)},
                      {platform::foundation::kSecValueData, Value(data)}};
    // Updating comes first because a record usually exists already. Only errSecItemNotFound, as on
    // the first save, leads to an add; adding over an existing item would fail as a duplicate.
    auto status = platform::foundation::SecItemUpdate(keychainQuery(channelID_), update);
    if (status == platform::foundation::errSecItemNotFound) {
        Dictionary add = keychainQuery(channelID_);
        add[platform::foundation::kSecValueData] = Value(data);
        status = platform::foundation::SecItemAdd(add);
    }
    // The marker is set only after the keychain has taken the record, since deserialize() reads
    // nothing without it.
    if (status != platform::foundation::errSecSuccess) return;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, markerKey());
    defaults.synchronize();
}

// Restores the stored session; on any early return the adapter stays as it was constructed. The
// marker is checked first because on iOS keychain items can outlive an uninstall while the user
// defaults do not, so a record left by an earlier installation is ignored.
void VomoAdapter::deserialize() {
    if (!UserDefaults::standardUserDefaults().boolForKey(markerKey())) return;
    Dictionary query = keychainQuery(channelID_);
    query[platform::foundation::kSecReturnData] = Value(true);
    query[platform::foundation::kSecMatchLimit] = Value(platform::foundation::kSecMatchLimitOne);
    Value found;
    if (platform::foundation::SecItemCopyMatching(query, &found) != platform::foundation::errSecSuccess || !found.asData()) return;
    const auto record = platform::foundation::KeyedUnarchiver::unarchiveValueWithData(*found.asData());
    if (!record || !record->asDictionary()) {
        platform::foundation::log("VomoAdapter: the session record cannot be read; it is ignored");
        return;
    }
    const Dictionary& fields = *record->asDictionary();
    if (stringOf(fields, "channelID") != channelID_) return;
    std::lock_guard lock(mutex_);
    const auto state = fields.find("state");
    state_ = state == fields.end() ? kStateIdle : static_cast<int>(state->second.integerValue());
    OTP_ = stringOf(fields, "OTP");
    OTPID_ = stringOf(fields, "OTPID");
    MID_ = stringOf(fields, "MID");
    // Locks mutex_ a second time on this thread and creates the client if there is none.
    // applyPhase() gives it the base URL afterwards.
    auto client = getVomoApiClient();
    client->setAccessToken(stringOf(fields, "accessToken"));
    client->setRefreshToken(stringOf(fields, "refreshToken"));
}

// Ends the session locally without waiting for the server. It also stops a running login, because
// the state becomes idle and a late OTP answer is then ignored.
void VomoAdapter::unauthorize() {
    bool wasAuthorized = false;
    {
        std::lock_guard lock(mutex_);
        // Has to be read before the tokens are cleared, since isAuthorized() looks at the client's
        // token.
        wasAuthorized = isAuthorized();
        const auto token = client_ ? client_->accessToken() : std::nullopt;
        if (token) {
            if (const auto url = URL::URLWithString(client_->channelGatewayBaseURL() + "oauth/logout"))
                sendRequestWithURL_HTTPMethod_accessToken(*url, "DELETE", token);
        }
        OTP_.reset();
        OTPID_.reset();
        MID_.reset();
        if (client_) {
            client_->setAccessToken(std::nullopt);
            client_->setRefreshToken(std::nullopt);
        }
        state_ = kStateIdle;
        // The record is overwritten with an idle one without tokens, not deleted, so the next
        // start restores a logged-out adapter.
        serialize();
    }
    // Observers are told only if there was a session; stopping an unfinished login sends nothing.
    if (wasAuthorized) finishWithError(std::nullopt);
}

void VomoAdapter::sendRequestWithURL_HTTPMethod_accessToken(const URL& url, const std::string& method,
                                                            const std::optional<std::string>& accessToken) {
    platform::net::URLRequest request(url);
    request.setCachePolicy(platform::net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    request.setTimeoutInterval(10);
    request.setHTTPMethod(method);
    request.setValue_forHTTPHeaderField("application/json", "Accept");
    if (accessToken) request.setValue_forHTTPHeaderField(*accessToken, "X-Vomo-ChannelToken");
    // The synchronous call may block for as long as the ten-second timeout, so it runs on a
    // background queue with its own copy of the request. Its result is dropped: a failed logout
    // request neither restores the session nor is tried again.
    DispatchQueue::global()->async([request] {
        platform::foundation::Error ignored;
        (void)platform::net::URLConnection::sendSynchronousRequest(request, nullptr, &ignored);
    });
}
