/*
 * Performs one URL exchange and gathers its body either in memory or in a temporary file, as
 * mUsesTempFile decides. The main method starts the exchange; each response then prepares an empty
 * destination, and the data calls append to it and count the bytes. A mutex guards the body and
 * the file path, which the accessors read, while the file handle is used without it. Application
 * state changes are passed on to the operation's thread. The User-Agent put on outgoing requests
 * is built once and shared by the process.
 */
#include "net/TQURLConnectionOperation.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <utility>

#include "foundation/NSBundleMireloAdditions.h"
#include "net/TQBackgroundTask.h"
#include "platform/foundation/AppFolder.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLError.h"

using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::Notification;
using platform::net::HTTPURLResponse;
using platform::net::URLConnection;
using platform::net::URLRequest;

namespace {

constexpr const char* kProductToken = "iosapp.velmo";
constexpr const char* kCountryCodeKey = "telephonyInfoCountryCode";

struct UserAgentCache {
    std::mutex mutex;
    std::optional<std::string> text;
};

UserAgentCache& userAgentCache() {
    static UserAgentCache cache;
    return cache;
}

// This lock must stay separate from the User-Agent one: buildUserAgent runs with that lock held
// and calls isoCountryCode, so sharing one non-recursive mutex would deadlock.
std::mutex& countryCodeMutex() {
    static std::mutex mutex;
    return mutex;
}

// The general model name as the phone reports it.
std::string generalDeviceModel() {
    const std::string machine = platform::foundation::DeviceProfile::current().hardwareModel;
    if (machine.rfind("iPad", 0) == 0) return "iPad";
    if (machine.rfind("iPod", 0) == 0) return "iPod touch";
    return "iPhone";
}

// With app version 2.1, system "iPhone OS" 9.3.5, language "ja", country "JP" and no stored
// carrier country, the text is "iosapp.velmo/2.1 (iPhone; U; CPU iPhone OS 9_3_5 like Mac OS X;
// ja-JP; occ-NULL )". Other missing values leave an empty place.
std::string buildUserAgent() {
    const auto profile = platform::foundation::DeviceProfile::current();
    std::string systemVersion = profile.systemVersion;
    std::replace(systemVersion.begin(), systemVersion.end(), '.', '_');
    const auto languages = platform::foundation::Locale::preferredLanguages();
    const std::string language = languages.empty() ? std::string() : languages.front();
    const std::string country = platform::foundation::Locale::currentLocale().countryCode().value_or("");
    std::string carrier = TQURLConnectionOperation::isoCountryCode();
    if (carrier.empty()) carrier = "NULL";
    const std::string version = NSBundleMireloAdditions::appVersion().value_or("");
    return std::string(kProductToken) + "/" + version + " (" + generalDeviceModel() + "; U; CPU " +
           profile.systemName + " " + systemVersion + " like Mac OS X; " + language + "-" + country + "; occ-" +
           carrier + " )";
}

}  // namespace

TQURLConnectionOperation::TQURLConnectionOperation() : SPXConnectionOperationBase(0) {}

TQURLConnectionOperation::~TQURLConnectionOperation() {
    // The file is closed first, then deleted if its path is still recorded. Whoever wants to keep
    // the file must have called forgetTempFile before the operation goes.
    closeTempFile();
    removeTempFile();
    if (mBackgroundTask) mBackgroundTask->endBackgroundTask();
}

std::string TQURLConnectionOperation::userAgent() {
    UserAgentCache& cache = userAgentCache();
    std::lock_guard lock(cache.mutex);
    // Building under the lock means that simultaneous first callers build the text once. Later
    // changes of language or country code do not show until the cache is reset.
    if (!cache.text) cache.text = buildUserAgent();
    return *cache.text;
}

void TQURLConnectionOperation::resetUserAgentForTesting() {
    UserAgentCache& cache = userAgentCache();
    std::lock_guard lock(cache.mutex);
    cache.text.reset();
}

std::string TQURLConnectionOperation::isoCountryCode() {
    std::lock_guard lock(countryCodeMutex());
    return platform::foundation::UserDefaults::standardUserDefaults().stringForKey(kCountryCodeKey).value_or("");
}

std::optional<Data> TQURLConnectionOperation::data() const {
    // With a temporary file the body is never in memory, and nullopt tells this apart from an
    // empty body.
    if (mUsesTempFile) return std::nullopt;
    std::lock_guard lock(mMutex);
    // The copy is made under the lock, so a caller on another thread does not read the buffer
    // while arriving data makes it grow.
    return mData;
}

std::optional<std::string> TQURLConnectionOperation::filePath() const {
    std::lock_guard lock(mMutex);
    return mFilePath;
}

void TQURLConnectionOperation::keepRunningInBackground() {
    // One task serves the operation until its destructor ends it. The main method also looks at
    // this pointer once, when it starts: with a task present it passes false for the retry after
    // wake-up, whatever mAutoRetryAfterWakeup says.
    if (mBackgroundTask) return;
    mBackgroundTask = std::make_shared<TQBackgroundTask>();
    mBackgroundTask->beginTask();
}

// ---- The exchange ----------------------------------------------------------------------------

void TQURLConnectionOperation::main() {
    if (isCancelled()) return;
    // Nothing to send fails at once, as a connection without URL does.
    runExchange(Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorBadURL),
                mAutoRetryAfterWakeup && !mBackgroundTask);
}

void TQURLConnectionOperation::performOnOperationThread(std::function<void(TQURLConnectionOperation&)> step) {
    // The downcast relies on the base class handing the step this same operation.
    SPXConnectionOperationBase::performOnOperationThread(
        [step = std::move(step)](SPXConnectionOperationBase& self) { step(static_cast<TQURLConnectionOperation&>(self)); });
}

// ---- Temporary file --------------------------------------------------------------------------

void TQURLConnectionOperation::closeTempFile() {
    if (!mFileHandle) return;
    std::fclose(mFileHandle);
    // The null handle makes a second close harmless and tells the next response to open a new file
    // instead of emptying the current one.
    mFileHandle = nullptr;
}

void TQURLConnectionOperation::removeTempFile() {
    std::optional<std::string> path;
    {
        std::lock_guard lock(mMutex);
        // The path is taken out under the lock before the file is deleted, so filePath stops
        // answering it first, and the file system call runs without the lock.
        path = std::exchange(mFilePath, std::nullopt);
    }
    if (path) ::unlink(path->c_str());
}

// Gives the file up to whoever read filePath beforehand: closing writes out the buffered bytes,
// and with the path cleared the destructor leaves the file on disk.
void TQURLConnectionOperation::forgetTempFile() {
    closeTempFile();
    std::lock_guard lock(mMutex);
    mFilePath.reset();
}

// ---- Connection calls ------------------------------------------------------------------------

std::optional<URLRequest> TQURLConnectionOperation::connection_willSendRequest_redirectResponse(
    URLConnection&, const URLRequest& request, const HTTPURLResponse* redirectResponse) {
    resetTimer();
    // The header goes on a copy because the request arrives const. Redirected requests pass
    // through here too, so they carry the same User-Agent.
    URLRequest copy = request;
    copy.setValue_forHTTPHeaderField(userAgent(), "User-Agent");
    return willSendRequest_redirectResponse(copy, redirectResponse);
}

void TQURLConnectionOperation::connection_didReceiveResponse(URLConnection&, const HTTPURLResponse& response) {
    recordResponse(response);

    if (mUsesTempFile && !mFileHandle) {
        // A new file for this attempt; the previous attempt's file goes once this one exists.
        // Only into the temporary folder the app made: a link standing for it is set aside first.
        (void)platform::foundation::ensureAppFolder(platform::foundation::Sandbox::current().tmp());
        std::string pattern = platform::foundation::Sandbox::current().tmp() + "/LoadingURL.XXXXXX";
        // mkstemp creates the file and overwrites the X characters in place, so afterwards the
        // pattern holds the real path, which is what gets recorded below.
        const int descriptor = ::mkstemp(pattern.data());
        std::FILE* handle = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
        if (!handle) {
            // The error number is saved first because close and unlink may overwrite it. A
            // descriptor that is still valid here means fdopen failed, so the new file has to be
            // closed and deleted by hand.
            const int failure = errno;
            if (descriptor >= 0) {
                ::close(descriptor);
                ::unlink(pattern.c_str());
            }
            mTotalBytesRead = 0;
            finishConnectionWithError(Error(platform::foundation::kPOSIXErrorDomain, failure));
            return;
        }
        // This must run before the new path is recorded; in the other order it would delete the
        // file just created.
        removeTempFile();
        {
            std::lock_guard lock(mMutex);
            mFilePath = pattern;
        }
        mFileHandle = handle;
    } else if (mUsesTempFile) {
        // A further response within the same attempt: only its body is kept.
        std::fflush(mFileHandle);
        // The flush above pushes buffered bytes out so that they are cut off too, not written
        // later. The rewind matters as well: after 500 old bytes, the next write would otherwise
        // start at offset 500 behind a gap of zeros.
        if (::ftruncate(::fileno(mFileHandle), 0) == 0) std::rewind(mFileHandle);
    } else {
        std::lock_guard lock(mMutex);
        resetBuffer(mData, response.expectedContentLength());
    }
    mTotalBytesRead = 0;
    didReceiveResponse();
    resetTimer();
}

void TQURLConnectionOperation::connection_didReceiveData(URLConnection&, const Data& data) {
    if (mUsesTempFile) {
        // An empty chunk is skipped. A short write, as on a full disk, ends the exchange with the
        // system's error, and the chunk is not counted.
        if (mFileHandle && !data.empty() && std::fwrite(data.data(), 1, data.size(), mFileHandle) != data.size()) {
            const int failure = errno;
            finishConnectionWithError(Error(platform::foundation::kPOSIXErrorDomain, failure));
            return;
        }
    } else {
        std::lock_guard lock(mMutex);
        mData.insert(mData.end(), data.begin(), data.end());
    }
    countReceivedBytes(static_cast<int>(data.size()));
}

// ---- Application state -----------------------------------------------------------------------

void TQURLConnectionOperation::applicationDidEnterBackground(const Notification&) {
    // The notification may arrive on another thread, so the suspension is handed to the
    // operation's own thread, where it cannot run in the middle of a connection call.
    performOnOperationThread([](TQURLConnectionOperation& self) { self.suspendConnection(); });
}

void TQURLConnectionOperation::applicationWillEnterForeground(const Notification&) {
    performOnOperationThread([](TQURLConnectionOperation& self) { self.resumeConnection(); });
}
