// What the failed-save alert says: the cause read from the save's error (its own code or the
// file error underneath), and the kept photo promised only when the writer kept it.
#include "foundation/SPXSaveFailure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/FileManager.h"
#include "platform/photos/PhotoStore.h"

namespace {

using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::Value;

// Path and access are the same for every row, so only the errno value can decide the cause.
Error fileError(int errnoValue) {
    return FileManager::errorForErrno(errnoValue, "/home/user/Pictures/IMG_0001.JPG", FileManager::Access::Write);
}

// A file error wrapped as the writer wraps a staging file it could not write.
Error wrapped(const Error& inner) {
    // Only the domain, the code and the error under the inner one are copied, as plain dictionary
    // values. The inner error must therefore carry an underlying error of its own, as those made
    // by fileError do.
    Dictionary underlying{{"domain", Value(inner.domain)}, {"code", Value(inner.code)}};
    underlying[platform::foundation::kUnderlyingErrorKey] = inner.userInfo.at(platform::foundation::kUnderlyingErrorKey);
    // The outer code gives no reason by itself, so the cause has to be read from the levels below.
    return Error(platform::foundation::kCocoaErrorDomain, platform::foundation::kFileWriteUnknownError,
                 Dictionary{{platform::foundation::kUnderlyingErrorKey, Value(std::move(underlying))}});
}

// Takes a copy, so the caller's error stays unmarked and can be checked both ways.
Error kept(Error error) {
    error.userInfo[SPXAssetWriter::kPhotoKeptKey] = Value(true);
    return error;
}

}  // namespace

// Refused permission and a read-only volume blame the folder, a full disk or used-up quota blames
// the space, and the rest is Other. The rows also vary how deep the telling error lies: at the
// top, or wrapped inside another. An error with no underlying entry has to be accepted as well.
TEST(SPXSaveFailureTest, TheCauseComesFromTheErrorOrTheFileErrorUnderIt) {
    using Cause = SPXSaveFailureCause;
    struct Row {
        const char* name;
        Error error;
        Cause cause;
    } rows[] = {
        {"permission refused", fileError(EACCES), Cause::FolderNotWritable},
        {"operation not permitted", fileError(EPERM), Cause::FolderNotWritable},
        {"read-only volume", fileError(EROFS), Cause::FolderNotWritable},
        {"no space", fileError(ENOSPC), Cause::DiskFull},
        {"quota used up", fileError(EDQUOT), Cause::DiskFull},
        {"an input/output error", fileError(EIO), Cause::Other},
        {"a missing folder", fileError(ENOTDIR), Cause::Other},
        {"the system's error alone", Error::posix(EROFS), Cause::FolderNotWritable},
        {"the system's full disk alone", Error::posix(ENOSPC), Cause::DiskFull},
        {"staging wrapped a read-only folder", wrapped(fileError(EROFS)), Cause::FolderNotWritable},
        {"staging wrapped a full disk", wrapped(fileError(ENOSPC)), Cause::DiskFull},
        {"a write failure that says no more", Error(platform::foundation::kCocoaErrorDomain, 512), Cause::Other},
        {"an image the library cannot read",
         Error(platform::photos::kPhotosErrorDomain, platform::photos::kPhotosErrorInvalidResource), Cause::Other},
        {"the older library's refusal", Error("ALAssetsLibraryErrorDomain", -3301), Cause::Other},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SPXSaveFailure::causeOfError(row.error), row.cause);
        // Whether the photo was kept depends on the writer's mark alone and not on the cause.
        EXPECT_FALSE(SPXSaveFailure::isPhotoKept(row.error));
        EXPECT_TRUE(SPXSaveFailure::isPhotoKept(kept(row.error)));
    }
}

// The failure sentence comes first, then the cause if it is known, then the promise if the photo
// was kept, one per line. A kept photo with EIO thus gives two lines, as Other has no sentence of
// its own.
TEST(SPXSaveFailureTest, TheAlertSaysWhatHappenedAndWhetherThePhotoWaits) {
    // The expected sentences are English, so the language is fixed before any message is built.
    SPXSettings::setUserLanguage_isSync("en", false);
    const std::string failure = "Unable to save the image.";
    const std::string folder = "The photos folder cannot be written to.";
    const std::string full = "The device's storage is full.";
    const std::string waits = "The photo is kept and will be added to your photos as soon as it can be saved.";
    struct Row {
        const char* name;
        std::optional<Error> error;
        std::string message;
    } rows[] = {
        {"a read-only folder, the photo kept", kept(fileError(EROFS)), failure + "\n" + folder + "\n" + waits},
        {"a full disk before anything was kept", wrapped(fileError(ENOSPC)), failure + "\n" + full},
        {"a full disk, the photo kept", kept(fileError(ENOSPC)), failure + "\n" + full + "\n" + waits},
        {"another cause, the photo kept", kept(fileError(EIO)), failure + "\n" + waits},
        {"no error: nothing was even encoded", std::nullopt, failure},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SPXSaveFailure::alertMessage(row.error), row.message);
    }
    // The settings live as long as the process, so the choice is taken back for the tests that run
    // later.
    SPXSettings::setUserLanguage_isSync(std::nullopt, false);
}
