/*
 * Turns a failed save's error into the text the user sees. The alert text starts from a general
 * sentence, gains a line when the cause is a folder that cannot be written or a full disk, and
 * another when the error says the photo was kept. The cause is sought in the error itself first,
 * then in the errors wrapped inside it. Nothing here holds state, so calls may come in any order.
 */
#include "foundation/SPXSaveFailure.h"

#include <cerrno>

#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/FileManager.h"

namespace {

using platform::foundation::Dictionary;

SPXSaveFailureCause causeOf(const std::string& domain, std::int64_t code) {
    namespace pf = platform::foundation;
    // The domain is compared before the code because a code has meaning only within its domain; an
    // unlisted domain gives Other, which lets the search go deeper.
    if (domain == pf::kPOSIXErrorDomain) {
        switch (code) {
            case EACCES:
            case EPERM:
            case EROFS: return SPXSaveFailureCause::FolderNotWritable;
            case ENOSPC:
            case EDQUOT: return SPXSaveFailureCause::DiskFull;
            default: return SPXSaveFailureCause::Other;
        }
    }
    if (domain == pf::kCocoaErrorDomain) {
        switch (code) {
            case pf::kFileWriteNoPermissionError:
            case pf::kFileWriteVolumeReadOnlyError:
            case pf::kFileReadNoPermissionError: return SPXSaveFailureCause::FolderNotWritable;
            case pf::kFileWriteOutOfSpaceError: return SPXSaveFailureCause::DiskFull;
            default: return SPXSaveFailureCause::Other;
        }
    }
    return SPXSaveFailureCause::Other;
}

}  // namespace

namespace SPXSaveFailure {

SPXSaveFailureCause causeOfError(const platform::foundation::Error& error) {
    SPXSaveFailureCause cause = causeOf(error.domain, error.code);
    // An error that does not tell may wrap one that does (a few levels at most).
    const Dictionary* info = &error.userInfo;
    // The outermost recognised cause wins. NSCocoaErrorDomain 512 around a POSIX ENOSPC starts as
    // Other, and the first turn makes it DiskFull. The depth limit allows four wrapped levels.
    for (int depth = 0; cause == SPXSaveFailureCause::Other && info && depth < 4; ++depth) {
        const auto found = info->find(platform::foundation::kUnderlyingErrorKey);
        if (found == info->end()) break;
        const Dictionary* underlying = found->second.asDictionary();
        if (!underlying) break;
        const auto domain = underlying->find("domain");
        const auto code = underlying->find("code");
        // A level lacking a string domain or numeric code is passed over, not treated as the end.
        if (domain != underlying->end() && domain->second.asString() && code != underlying->end() &&
            code->second.isNumber()) {
            cause = causeOf(*domain->second.asString(), code->second.integerValue());
        }
        // The next level is looked up directly in this dictionary, beside its domain and code.
        info = underlying;
    }
    return cause;
}

bool isPhotoKept(const platform::foundation::Error& error) {
    const auto found = error.userInfo.find(SPXAssetWriter::kPhotoKeptKey);
    return found != error.userInfo.end() && found->second.boolValue();
}

std::string alertMessage(const std::optional<platform::foundation::Error>& error) {
    std::string message = SPXLocalizedString("Unable to save image");
    if (!error) return message;
    switch (causeOfError(*error)) {
        case SPXSaveFailureCause::FolderNotWritable: message += "\n" + SPXLocalizedString("save_failure_folder_not_writable"); break;
        case SPXSaveFailureCause::DiskFull: message += "\n" + SPXLocalizedString("save_failure_disk_full"); break;
        case SPXSaveFailureCause::Other: break;
    }
    // Independent of the cause, so even an Other failure can carry this line.
    if (isPhotoKept(*error)) message += "\n" + SPXLocalizedString("save_failure_photo_kept");
    return message;
}

}  // namespace SPXSaveFailure
