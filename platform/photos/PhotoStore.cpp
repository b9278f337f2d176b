#include "platform/photos/PhotoStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include <sqlite3.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppFolder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/SQLiteGuard.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "platform/photos/LibrarySnapshot.h"
#include "platform/system/Geocoder.h"

namespace platform::photos {

namespace fs = std::filesystem;
namespace sqliteguard = foundation::sqliteguard;
using foundation::Data;
using foundation::Date;
using foundation::Dictionary;
using foundation::Error;
using foundation::FileManager;
using foundation::Value;

namespace {

constexpr const char* kUTIQuickTime = "com.apple.quicktime-movie";
constexpr const char* kUTIMPEG4 = "public.mpeg-4";

std::mutex gSharedMutex;
std::shared_ptr<PhotoStore> gShared;

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The kind of file a name stands for; Unknown for files the library does not list.
MediaType mediaTypeForExtension(const std::string& extension) {
    std::string ext = lowercase(extension);
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".png") return MediaType::Image;
    if (ext == ".mov" || ext == ".mp4" || ext == ".m4v") return MediaType::Video;
    return MediaType::Unknown;
}

std::string utiForContent(const std::uint8_t* bytes, std::size_t size, const std::string& extension) {
    if (graphics::JpegCodec::looksLikeJpeg(bytes, size)) return graphics::kUTTypeJPEG;
    if (graphics::PngCodec::looksLikePng(bytes, size)) return graphics::kUTTypePNG;
    std::string ext = lowercase(extension);
    if (ext == ".mov") return kUTIQuickTime;
    if (ext == ".mp4" || ext == ".m4v") return kUTIMPEG4;
    return "public.data";
}

// Whether the library lists a file it read: every video, and the photos that are JPEG or PNG
// files whose header gives their size (a text file named .jpg is no photo; it never shows as
// one of "0 x 0").
bool isListedPhoto(const AssetRecord& record) {
    if (record.mediaType != MediaType::Image) return true;
    return (record.uti == graphics::kUTTypeJPEG || record.uti == graphics::kUTTypePNG) && record.storedWidth > 0 &&
           record.storedHeight > 0;
}

std::string sniffUTI(const fs::path& file) {
    std::uint8_t head[16] = {};
    std::size_t got = 0;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    return utiForContent(head, got, file.extension().string());
}

const foundation::DateFormatter& exifDateFormatter() {
    static const auto* formatter = [] {
        auto* f = new foundation::DateFormatter();
        f->setLocale(foundation::Locale("en_US_POSIX"));
        f->setDateFormat("yyyy:MM:dd HH:mm:ss");
        return f;
    }();
    return *formatter;
}

std::optional<Date> exifDate(const Value& text) {
    if (!text.isString()) return std::nullopt;
    return exifDateFormatter().dateFromString(*text.asString());
}

// When the photo was taken, from its properties: "{Exif}" DateTimeOriginal with the fraction of
// its SubsecTimeOriginal (so two shots within one second keep their order), else "{TIFF}"
// DateTime; nullopt when neither is a date.
std::optional<Date> takenDate(const Value& props) {
    const Value& exif = props[graphics::kImagePropertyExifDictionary];
    if (auto date = exifDate(exif["DateTimeOriginal"])) {
        const Value& subsec = exif[graphics::kImagePropertyExifSubsecTimeOriginal];
        if (auto fraction = subsec.isString() ? graphics::exifSubsecFraction(*subsec.asString()) : std::nullopt) {
            return date->addingTimeInterval(*fraction);
        }
        return date;
    }
    return exifDate(props[graphics::kImagePropertyTIFFDictionary]["DateTime"]);
}

std::optional<Location> locationFromGPS(const Value& gps) {
    if (!gps.isDictionary() || gps["Latitude"].isNull() || gps["Longitude"].isNull()) return std::nullopt;
    Location place;
    place.latitude = gps["Latitude"].doubleValue();
    place.longitude = gps["Longitude"].doubleValue();
    place.altitude = gps["Altitude"].doubleValue();
    if (gps["LatitudeRef"].stringValue() == "S") place.latitude = -place.latitude;
    if (gps["LongitudeRef"].stringValue() == "W") place.longitude = -place.longitude;
    if (gps["AltitudeRef"].integerValue() == 1) place.altitude = -place.altitude;
    return place;
}

// The facts of an image file from its properties (or of a video or unreadable file without).
void applyProperties(AssetRecord& record, const std::optional<Dictionary>& properties) {
    if (!properties) return;
    const Value props(*properties);
    record.storedWidth = static_cast<int>(props[graphics::kImagePropertyPixelWidth].integerValue());
    record.storedHeight = static_cast<int>(props[graphics::kImagePropertyPixelHeight].integerValue());
    int orientation = static_cast<int>(props[graphics::kImagePropertyOrientation].integerValue());
    record.exifOrientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    if (auto date = takenDate(props)) record.creationDate = *date;
    record.location = locationFromGPS(props[graphics::kImagePropertyGPSDictionary]);
}

// File times: creation (birth, else modification) and modification.
void applyFileDates(AssetRecord& record, const fs::path& file) {
    auto attributes = FileManager::defaultManager().attributesOfItemAtPath(file.string());
    if (!attributes) return;
    const Value attrs(*attributes);
    if (const Date* modified = attrs[foundation::kFileModificationDate].asDate()) {
        record.modificationDate = *modified;
        record.creationDate = *modified;
    }
    if (const Date* born = attrs[foundation::kFileCreationDate].asDate()) record.creationDate = *born;
    record.fileSize = static_cast<std::uint64_t>(attrs[foundation::kFileSize].integerValue());
}

std::int64_t modificationStamp(const fs::directory_entry& entry) {
    std::error_code ec;
    auto time = entry.last_write_time(ec);
    return ec ? 0 : static_cast<std::int64_t>(time.time_since_epoch().count());
}

AssetRecord decodeRecord(const std::string& path, const Value& v) {
    AssetRecord r;
    r.relativePath = path;
    r.localIdentifier = v["id"].stringValue();
    r.albumIdentifier = v["album"].stringValue();
    r.mediaType = static_cast<MediaType>(v["mediaType"].integerValue());
    r.storedWidth = static_cast<int>(v["width"].integerValue());
    r.storedHeight = static_cast<int>(v["height"].integerValue());
    r.exifOrientation = static_cast<int>(v["orientation"].integerValue());
    r.uti = v["uti"].stringValue();
    r.fileSize = static_cast<std::uint64_t>(v["size"].integerValue());
    r.creationDate = Date::withTimeIntervalSinceReferenceDate(v["created"].doubleValue());
    if (!v["modified"].isNull()) r.modificationDate = Date::withTimeIntervalSinceReferenceDate(v["modified"].doubleValue());
    if (!v["latitude"].isNull()) {
        r.location = Location{v["latitude"].doubleValue(), v["longitude"].doubleValue(), v["altitude"].doubleValue()};
    }
    return r;
}

// Writes a staged file and flushes it to the disk; the error of the failing call otherwise. The
// staged file was made owner-only; the photo it becomes gets the permissions the user's umask
// gives any new file, so other programs of the person and copies elsewhere can read it.
std::optional<Error> writeFlushed(const fs::path& path, const Data& data) {
    const mode_t mode = FileManager::modeForNewFiles();
    // The staged file was made afresh just before; a link put at its name meanwhile is refused.
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return FileManager::errorForErrno(errno, path.string(), FileManager::Access::Write);
    if (::fchmod(fd, mode) != 0) {
        int failure = errno;
        ::close(fd);
        return FileManager::errorForErrno(failure, path.string(), FileManager::Access::Write);
    }
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int failure = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return FileManager::errorForErrno(failure, path.string(), FileManager::Access::Write);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int failure = errno;
        ::close(fd);
        return FileManager::errorForErrno(failure, path.string(), FileManager::Access::Write);
    }
    if (::close(fd) != 0) return FileManager::errorForErrno(errno, path.string(), FileManager::Access::Write);
    return std::nullopt;
}

void flushFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Puts the staged file at target without ever replacing an existing file: a hard link where
// the file system has them, else a rename after a test. Answers errno (0 on success).
int placeWithoutReplacing(const fs::path& staged, const fs::path& target) {
    if (::link(staged.c_str(), target.c_str()) == 0) return 0;
    int failure = errno;
    if (failure == EEXIST) return EEXIST;
    if (failure != EPERM && failure != ENOTSUP && failure != EMLINK && failure != ENOSYS) return failure;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) return EEXIST;
    return ::rename(staged.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// Whether the file at the path (never followed through a link, never waited on) holds exactly
// these bytes.
bool holdsSameBytes(const fs::path& file, const Data& data) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == data.size();
    std::vector<std::uint8_t> chunk(65536);
    for (std::size_t offset = 0; same && offset < data.size();) {
        const ssize_t n = ::read(fd, chunk.data(), std::min(chunk.size(), data.size() - offset));
        if (n < 0 && errno == EINTR) continue;
        same = n > 0 && std::memcmp(chunk.data(), data.data() + offset, static_cast<std::size_t>(n)) == 0;
        offset += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ::close(fd);
    return same;
}

std::mutex gImportStepHookMutex;
std::function<void(PhotoStore::ImportStep)> gImportStepHook;

void runImportStepHook(PhotoStore::ImportStep step) {
    std::function<void(PhotoStore::ImportStep)> hook;
    {
        std::lock_guard lock(gImportStepHookMutex);
        hook = gImportStepHook;
    }
    if (hook) hook(step);
}

std::string kindOfName(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISREG(mode)) return "a file";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// The library's staging folder, made when missing. Imports stage into it and deletions move
// photos into it, so it must be the folder the library made: it goes through the app folder rule
// with the library's folder (the person's, reached through a link as they made it) as the root, so
// only ".staging" is the app's. Whatever else stands at its name (a symbolic link, dangling or to
// a folder or file of the person's, a FIFO, a file) is never followed or written; since it sits
// among the person's pictures, only that name is renamed beside (a link kept as the link it is, so
// its target keeps every file), with one line, and a real folder made. The folder's path, or the
// error.
std::optional<fs::path> readyStagingFolder(const fs::path& root, Error* error) {
    const fs::path staging = root / PhotoStore::kStagingFolderName;
    foundation::AppFolderMaking making;
    making.mode = 0700;
    making.setAside = [](int, const std::string&, const std::string& shownPath, mode_t found) {
        const auto aside = sqliteguard::setAside(shownPath);
        if (!aside) {
            const int failure = errno;
            foundation::log("Photo library: " + shownPath + " is not a folder (" + kindOfName(found) +
                            ") and cannot be set aside: " + std::strerror(failure));
            errno = failure;
            return false;
        }
        foundation::log("Photo library: " + shownPath + " is not a folder (" + kindOfName(found) + "); it is set aside as " +
                        fs::path(*aside).filename().string() + " untouched and a folder made afresh");
        return true;
    };
    if (!foundation::ensureAppFolderBelow(root.string(), staging.string(), error, making)) return std::nullopt;
    return staging;
}

// The name an item wishes for, made safe and given an extension the library lists.
std::string baseFileName(const ImportItem& item, const std::string& uti) {
    std::string name = fs::path(item.fileName).filename().string();
    if (name.empty() || name.front() == '.') return {};
    std::string ext = lowercase(fs::path(name).extension().string());
    bool jpeg = uti == graphics::kUTTypeJPEG;
    bool matches = jpeg ? (ext == ".jpg" || ext == ".jpeg") : ext == ".png";
    if (!matches) name += jpeg ? ".JPG" : ".PNG";
    return name;
}

std::string numberedName(const std::string& name, int attempt) {
    if (attempt == 0) return name;
    fs::path p(name);
    return p.stem().string() + "-" + std::to_string(attempt + 1) + p.extension().string();
}

Error invalidResource(const std::string& reason) {
    return Error(kPhotosErrorDomain, kPhotosErrorInvalidResource, Dictionary{{foundation::kLocalizedDescriptionKey, reason}});
}

}  // namespace

// ---- AssetRecord ------------------------------------------------------------------------

std::string AssetRecord::shortIdentifier() const {
    return localIdentifier.substr(0, localIdentifier.find('/'));
}

std::string AssetRecord::urlExtension() const {
    if (uti == graphics::kUTTypeJPEG) return "JPG";
    if (uti == graphics::kUTTypePNG) return "PNG";
    if (uti == kUTIQuickTime) return "MOV";
    std::string ext = fs::path(relativePath).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    return ext;
}

// ---- The index --------------------------------------------------------------------------
//
// The index lives in an SQLite database in the library folder: one row per file, one per album
// folder and the next "IMG_nnnn" number. It is read into memory once; afterwards only the rows
// that change are written, so adding a photo costs the same in a library of any size. A library
// still indexed by the older property list is moved into the database once and the list removed.

struct PhotoStore::Index {
    struct Entry {
        AssetRecord record;
        std::int64_t stamp = 0;
    };
    std::map<std::string, Entry> files;          // by relative path
    // Files named as photos that the library does not list (no picture it reads), by relative
    // path, with the modification stamp and size they had when read: read again only when
    // either changes. In memory only: a new run reads each of them once.
    std::map<std::string, std::pair<std::int64_t, std::uint64_t>> unlisted;
    std::map<std::string, std::string> albums;   // folder -> identifier
    std::int64_t nextNumber = 1;
    bool loaded = false;
    bool writeFailureLogged = false;  // a read-only library says so once, not on every read
    // The index was refused as not the library's (left as it is): the library goes on without
    // one until the next launch.
    bool refused = false;
    // It was refused because another process held it locked past the wait: each write tries it
    // again (adoptIndexAfterLockLocked) and, once the lock is gone, reads it and goes on with it.
    bool lockedOut = false;
    // Identifiers handed out while the index was locked for files and folders it names under
    // identifiers of its own: this run keeps its own, and the index its own (written for them).
    std::map<std::string, std::string> onDisk;
    // The schema's version when it was last found to be the library's.
    int checkedSchemaVersion = -1;
    // Why the last write of the index failed, as an errno (0: no cause known): an import that
    // fails on it says whether the index cannot be written at all or the disk is full.
    int writeFailureErrno = 0;
    sqlite3* db = nullptr;

    ~Index() {
        if (db) sqlite3_close(db);
    }
};

namespace {

constexpr const char* kLegacyIndexFileName = ".snapora-library.plist";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS files(path TEXT PRIMARY KEY, id TEXT NOT NULL, album TEXT NOT NULL, "
    "media_type INTEGER, width INTEGER, height INTEGER, orientation INTEGER, uti TEXT, size INTEGER, "
    "stamp INTEGER, created REAL, modified REAL, latitude REAL, longitude REAL, altitude REAL);"
    "CREATE TABLE IF NOT EXISTS albums(path TEXT PRIMARY KEY, id TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value INTEGER);";

// The schema kSchema writes, column by column, as the guard compares a file's schema with it.
sqliteguard::ExpectedSchema indexSchema() {
    sqliteguard::ExpectedSchema schema;
    schema.tables = {
        {"files",
         {"path TEXT PRIMARY KEY", "id TEXT NOT NULL", "album TEXT NOT NULL", "media_type INTEGER", "width INTEGER",
          "height INTEGER", "orientation INTEGER", "uti TEXT", "size INTEGER", "stamp INTEGER", "created REAL",
          "modified REAL", "latitude REAL", "longitude REAL", "altitude REAL"}},
        {"albums", {"path TEXT PRIMARY KEY", "id TEXT NOT NULL"}},
        {"settings", {"key TEXT PRIMARY KEY", "value INTEGER"}},
    };
    return schema;
}

// The longest value a row of the index holds: its paths and identifiers are a few hundred bytes.
// A value past it is never read whole (one function call over it would be one long step).
constexpr int kMaxIndexValueBytes = 1 << 20;

// The index's format, kept in the database's user_version: 0 for an index written while
// creation dates from EXIF had whole seconds only, 1 once they carry the EXIF fraction of a
// second. Indexes of either format open; an older one is brought up to date when loaded.
constexpr int kIndexFormat = 1;

// How long a write waits for another process's lock on an index that was locked past the wait at
// the opening, before it fails as then.
constexpr int kLockedIndexRetryMilliseconds = 250;

// One prepared statement, finalized on every way out. Its time starts when it is made (it is
// made just before its first step) and again at every run.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        sqliteguard::startStatementClock(db);
        sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    void bind(int i, const std::string& text) { sqlite3_bind_text(stmt_, i, text.c_str(), -1, SQLITE_TRANSIENT); }
    void bind(int i, std::int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
    void bind(int i, double value) { sqlite3_bind_double(stmt_, i, value); }
    void bindNull(int i) { sqlite3_bind_null(stmt_, i); }
    // Runs a statement that returns no rows and makes it ready for the next bindings.
    bool run() {
        sqliteguard::startStatementClock(db_);
        int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return rc == SQLITE_DONE;
    }
    std::string text(int i) const {
        const unsigned char* t = sqlite3_column_text(stmt_, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    bool isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

bool execute(sqlite3* db, const char* sql) {
    sqliteguard::startStatementClock(db);
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int indexFormat(sqlite3* db) {
    Statement format(db, "PRAGMA user_version");
    return format && sqlite3_step(format.get()) == SQLITE_ROW ? sqlite3_column_int(format.get(), 0) : 0;
}

// The side files SQLite keeps beside a database: a rollback journal, a log and its index.
constexpr const char* kIndexSideSuffixes[] = {"-journal", "-wal", "-shm"};

// Moves an index that is not the library's out of the way, whole: the file becomes
// "<index>.foreign-<yyyyMMdd-HHmmss>" (then "-2"...), never replacing a file, and its journal and
// log go with it under that name ("<that>-journal", "<that>-wal"), so that the file kept aside
// opens as it was and nothing of it is replayed into the fresh index. Renaming writes nothing
// into any of them. The name kept, or nullopt when the index cannot be moved (it then stays).
std::optional<fs::path> setIndexAside(const fs::path& index) {
    const auto aside = foundation::sqliteguard::setAside(index.string());
    if (!aside) return std::nullopt;
    for (const char* suffix : kIndexSideSuffixes) {
        const std::string side = index.string() + suffix;
        struct stat st{};
        if (::lstat(side.c_str(), &st) != 0) continue;
        const std::string target = *aside + suffix;
        if (::renameat2(AT_FDCWD, side.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            foundation::log("Photo library: " + side + " cannot go aside with its index (" + std::strerror(errno) +
                            "); it is left in place");
        }
    }
    return aside;
}

// Whether SQLite's result says another process held the index's lock past the wait.
bool heldByAnotherProcess(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// The errno behind a write of the index that failed: the system's own when SQLite kept it, else
// the one its result code stands for (a read-only file or folder, a full disk); 0 for any other.
int errnoOfFailedWrite(sqlite3* db) {
    switch (sqlite3_errcode(db)) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_FULL: {
            const int system = sqlite3_system_errno(db);
            if (system != 0) return system;
            const int code = sqlite3_errcode(db);
            return code == SQLITE_FULL ? ENOSPC : code == SQLITE_READONLY || code == SQLITE_PERM ? EACCES : 0;
        }
        default: return 0;
    }
}

// Opens (or makes) the database on the guarded layer (platform/foundation/SQLiteGuard.h); a file
// that is no database of ours is logged and replaced. An index whose schema is not exactly the
// library's (another version of the app, another program, a copy; a trigger, a view, a generated
// column, a CHECK or DEFAULT, an index or column of its own: they would run at every read and
// write) is never run: it is set aside whole (setIndexAside) and a fresh index made in its
// place, and so is an index whose own name is no regular file or has a second name (the layer
// refuses it when SQLite opens it; SQLite would wait on a FIFO for good); a side file that is no
// regular file the layer sets aside itself. False when the library folder cannot hold one
// (missing or read-only), and when what is there is not to be used now: a file of the index that
// cannot be set aside, or an index another process holds locked past `waitMilliseconds` (its
// rows unread, a write would give its photos new identifiers; `locked` is then set); such an
// index is left as it is, `refused` is set, and the library goes on without one.
bool openIndexDatabase(const fs::path& root, sqlite3** out, bool& failureLogged, bool& refused, bool* locked = nullptr,
                       int waitMilliseconds = sqliteguard::Settings{}.busyTimeoutMilliseconds) {
    const fs::path file = root / PhotoStore::kIndexFileName;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return false;
    auto refuse = [&](const std::string& reason) {
        if (!failureLogged) foundation::log("Photo library: the index in " + root.string() + " is not used: " + reason);
        failureLogged = true;
        refused = true;
        return false;
    };
    sqliteguard::Settings settings;
    settings.flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    settings.maxValueBytes = kMaxIndexValueBytes;
    settings.busyTimeoutMilliseconds = waitMilliseconds;
    // The index is rebuilt from the folder: a journal, log or shared memory that is no regular
    // file is set aside by the guard and made afresh, never a reason to stop saving.
    settings.setAsideOddSideFiles = true;
    const std::string resolved = sqliteguard::resolvedPath(file.string());
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        std::string reason;
        int rc = sqliteguard::open(file.string(), settings, &db, reason);
        if (rc == SQLITE_OK) {
            if (auto foreign = sqliteguard::schemaRefusal(db, indexSchema(), rc)) {
                // Closing writes nothing into it: a log of its own stays a log, and goes aside.
                sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                sqlite3_close(db);
                const auto aside = attempt == 0 ? setIndexAside(file) : std::nullopt;
                if (!aside) return refuse("it holds " + *foreign + ", which no index of the library has, and cannot be set aside; it is left as it is");
                foundation::log("Photo library: the index " + file.string() + " holds " + *foreign +
                                ", which no index of the library has; it is set aside whole as " +
                                aside->filename().string() + " and written afresh");
                continue;
            }
            if (rc == SQLITE_OK) {
                sqliteguard::startStatementClock(db);
                rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
            }
            if (rc == SQLITE_OK) {
                *out = db;
                return true;
            }
            reason = sqliteguard::describe(db);
            sqlite3_close(db);
        }
        if (attempt == 0 && sqliteguard::isDamage(rc)) {
            foundation::log("Photo library: the index " + file.string() + " is damaged (" + reason +
                            "); identifiers start afresh");
            fs::remove(file, ec);
            continue;
        }
        // An index with a second name (a hard link to another file), or whose own name is no
        // regular file (a symbolic link, dangling or not, a FIFO, a folder), is never written or
        // read through: only this name goes aside (a link is moved as a link, so what it points
        // to keeps every byte), and a fresh index is made, as for a foreign one; saves go on.
        const bool secondName = reason.find(resolved + " has a second name") != std::string::npos;
        const bool notRegular = reason.find(resolved + " is not a regular file") != std::string::npos;
        if (attempt == 0 && (rc & 0xff) == SQLITE_CANTOPEN && (secondName || notRegular)) {
            if (const auto aside = setIndexAside(file)) {
                foundation::log("Photo library: the index " + file.string() +
                                (secondName ? " has a second name" : " is not a regular file") +
                                "; this name is set aside as " + aside->filename().string() + " and the index written afresh");
                continue;
            }
        }
        // A file the layer refused (a link, a FIFO beside it, an index with a second name that
        // cannot be set aside) is left as it is.
        if ((rc & 0xff) == SQLITE_CANTOPEN &&
            (reason.find("is not a regular file") != std::string::npos || reason.find("has a second name") != std::string::npos))
            return refuse(reason);
        // Its rows cannot be read now; written later, once the lock is gone, the rows of this
        // run would replace them and every photo would lose its identifier.
        if (heldByAnotherProcess(rc) && locked) *locked = true;
        if (heldByAnotherProcess(rc))
            return refuse("another process holds it locked past the wait (" + reason +
                          "); it is left unwritten until the lock is gone, then read");
        if (!failureLogged) foundation::log("Photo library: cannot open the index in " + root.string() + ": " + reason);
        failureLogged = true;
        return false;
    }
    return false;
}

}  // namespace

// The rows one change writes, collected first and written in one transaction.
struct PhotoStore::IndexWrites {
    std::vector<std::string> filesPut;
    std::vector<std::string> filesRemoved;
    std::vector<std::string> albumsPut;
    std::vector<std::string> albumsRemoved;
    bool nextNumber = false;
    bool format = false;  // mark the index as of kIndexFormat
    bool empty() const {
        return filesPut.empty() && filesRemoved.empty() && albumsPut.empty() && albumsRemoved.empty() && !nextNumber &&
               !format;
    }
};

void PhotoStore::loadIndexLocked() {
    if (index_->loaded) return;
    index_->loaded = true;
    removeAbandonedStagedFilesLocked();
    if (!openIndexDatabase(root_, &index_->db, index_->writeFailureLogged, index_->refused, &index_->lockedOut)) return;
    // Damage met while reading (a page of a table, past the file's header) is treated as damage
    // met at the opening: the index starts afresh, once, instead of failing at every launch. A
    // value past the bound is in no index of the library's: it is set aside whole, as a foreign
    // schema is. An index not read whole for any other reason (a statement stopped, a lock that
    // stayed) is not used: rows read in part would have the scan give the others new identifiers.
    int read = readIndexLocked(*index_);
    if (read == SQLITE_TOOBIG) {
        index_->files.clear();
        index_->albums.clear();
        index_->nextNumber = 1;
        setIndexAsideLocked("a value of more than the " + std::to_string(kMaxIndexValueBytes) + " bytes an index's may hold");
        if (!index_->db) return;
        read = SQLITE_DONE;
    }
    if (read != SQLITE_DONE && !sqliteguard::isDamage(read)) {
        const std::string reason = sqliteguard::describe(index_->db);
        foundation::log("Photo library: the index in " + root_.string() + " is not used: it cannot be read whole (" +
                        reason + "); it is left as it is");
        index_->writeFailureLogged = true;
        index_->refused = true;
        index_->lockedOut = heldByAnotherProcess(read);
        index_->files.clear();
        index_->albums.clear();
        index_->nextNumber = 1;
        sqlite3_close_v2(index_->db);
        index_->db = nullptr;
        return;
    }
    if (read != SQLITE_DONE) {
        foundation::log("Photo library: the index in " + root_.string() + " is damaged (" + sqlite3_errmsg(index_->db) +
                        "); identifiers start afresh");
        index_->files.clear();
        index_->albums.clear();
        index_->nextNumber = 1;
        startIndexAfreshLocked();
    }
    migrateLegacyIndexLocked();
    upgradeIndexLocked();
}

void PhotoStore::startIndexAfreshLocked() {
    sqlite3_close_v2(index_->db);
    index_->db = nullptr;
    std::error_code ec;
    fs::remove(root_ / kIndexFileName, ec);
    fs::remove(root_ / (std::string(kIndexFileName) + "-journal"), ec);
    (void)openIndexDatabase(root_, &index_->db, index_->writeFailureLogged, index_->refused);
}

bool PhotoStore::adoptIndexAfterLockLocked() {
    Index disk;
    bool quiet = true, refused = false, locked = false;
    // A short wait: while the lock stays, a save fails at once as it did at the opening.
    if (!openIndexDatabase(root_, &disk.db, quiet, refused, &locked, kLockedIndexRetryMilliseconds)) {
        index_->lockedOut = locked;  // refused for another reason now: not tried again this run
        return false;
    }
    const int read = readIndexLocked(disk);
    if (read != SQLITE_DONE) {
        index_->lockedOut = heldByAnotherProcess(read);
        return false;
    }
    // The index's rows keep their identifiers (the next launch reads them); the identifiers this
    // run handed out for the same files and folders stay this run's, each written as the index's.
    IndexWrites all;
    for (const auto& [path, entry] : index_->files) {
        all.filesPut.push_back(path);
        const auto known = disk.files.find(path);
        if (known != disk.files.end() && known->second.record.localIdentifier != entry.record.localIdentifier)
            index_->onDisk[entry.record.localIdentifier] = known->second.record.localIdentifier;
    }
    for (const auto& [path, entry] : disk.files)
        if (!index_->files.count(path)) all.filesRemoved.push_back(path);
    for (const auto& [path, id] : index_->albums) {
        all.albumsPut.push_back(path);
        const auto known = disk.albums.find(path);
        if (known != disk.albums.end() && known->second != id) index_->onDisk[id] = known->second;
    }
    for (const auto& [path, id] : disk.albums)
        if (!index_->albums.count(path)) all.albumsRemoved.push_back(path);
    index_->nextNumber = std::max(index_->nextNumber, disk.nextNumber);
    all.nextNumber = all.format = true;
    index_->db = std::exchange(disk.db, nullptr);
    index_->refused = index_->lockedOut = false;
    index_->writeFailureLogged = false;
    index_->checkedSchemaVersion = -1;
    foundation::log("Photo library: the index in " + root_.string() +
                    " is no longer locked; it is read, keeps its photos' identifiers and takes this run's rows");
    return commitLocked(all, true);
}

std::string PhotoStore::identifierOnDisk(const std::string& identifier) const {
    const auto found = index_->onDisk.find(identifier);
    return found == index_->onDisk.end() ? identifier : found->second;
}

void PhotoStore::setIndexAsideLocked(const std::string& what) {
    sqlite3_db_config(index_->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(index_->db);
    index_->db = nullptr;
    const fs::path file = root_ / kIndexFileName;
    const auto aside = setIndexAside(file);
    if (!aside) {
        foundation::log("Photo library: the index in " + root_.string() + " is not used: it holds " + what +
                        ", which no index of the library has, and cannot be set aside; it is left as it is");
        index_->writeFailureLogged = index_->refused = true;
        return;
    }
    foundation::log("Photo library: the index " + file.string() + " holds " + what +
                    ", which no index of the library has; it is set aside whole as " + aside->filename().string() +
                    " and written afresh");
    index_->checkedSchemaVersion = -1;
    (void)openIndexDatabase(root_, &index_->db, index_->writeFailureLogged, index_->refused);
}

int PhotoStore::readIndexLocked(Index& into) {
    sqlite3* db = into.db;
    int rc = SQLITE_DONE;
    {
        Statement files(db,
                        "SELECT path, id, album, media_type, width, height, orientation, uti, size, stamp, created, "
                        "modified, latitude, longitude, altitude FROM files");
        while (files && (rc = sqlite3_step(files.get())) == SQLITE_ROW) {
            sqlite3_stmt* row = files.get();
            AssetRecord r;
            r.relativePath = files.text(0);
            r.localIdentifier = files.text(1);
            r.albumIdentifier = files.text(2);
            r.mediaType = static_cast<MediaType>(sqlite3_column_int(row, 3));
            r.storedWidth = sqlite3_column_int(row, 4);
            r.storedHeight = sqlite3_column_int(row, 5);
            r.exifOrientation = sqlite3_column_int(row, 6);
            r.uti = files.text(7);
            r.fileSize = static_cast<std::uint64_t>(sqlite3_column_int64(row, 8));
            const std::int64_t stamp = sqlite3_column_int64(row, 9);
            r.creationDate = Date::withTimeIntervalSinceReferenceDate(sqlite3_column_double(row, 10));
            if (!files.isNull(11)) r.modificationDate = Date::withTimeIntervalSinceReferenceDate(sqlite3_column_double(row, 11));
            if (!files.isNull(12)) {
                r.location = Location{sqlite3_column_double(row, 12), sqlite3_column_double(row, 13),
                                      sqlite3_column_double(row, 14)};
            }
            std::string path = r.relativePath;
            into.files[path] = Index::Entry{std::move(r), stamp};
        }
    }
    if (rc != SQLITE_DONE) return rc;
    {
        Statement albums(db, "SELECT path, id FROM albums");
        while (albums && (rc = sqlite3_step(albums.get())) == SQLITE_ROW) into.albums[albums.text(0)] = albums.text(1);
    }
    if (rc != SQLITE_DONE) return rc;
    {
        Statement next(db, "SELECT value FROM settings WHERE key = 'nextNumber'");
        if (next && (rc = sqlite3_step(next.get())) == SQLITE_ROW) {
            into.nextNumber = std::max<std::int64_t>(1, sqlite3_column_int64(next.get(), 0));
            rc = SQLITE_DONE;
        }
    }
    return rc;
}

// An import stages its files as "import-XXXXXX" and a deletion moves its files aside as
// "delete-<identifier>" in the staging folder; both are removed on every way out but a killed
// process. What such a process left is removed when the library is first read: only those names,
// and only when older than a minute (a younger one may be another process's import in progress).
void PhotoStore::removeAbandonedStagedFilesLocked() {
    // Opened without following a link: a staging name that is not the library's own folder is
    // never looked into here (it is set aside when the folder is next needed), and every entry is
    // looked at and removed by its name in that folder, never through a link.
    const fs::path staging = root_ / kStagingFolderName;
    const int folder = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (folder < 0) return;
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return;
    }
    const double now = Date::now().timeIntervalSince1970();
    std::vector<std::string> old;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.starts_with("import-") && !name.starts_with("delete-")) continue;
        struct stat st{};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - (static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9) < kAbandonedStagedFileAge) continue;
        old.push_back(name);
    }
    std::size_t removed = 0;
    for (const auto& name : old) removed += ::unlinkat(folder, name.c_str(), 0) == 0;
    ::closedir(dir);
    if (removed > 0) {
        foundation::log("Photo library: removed " + std::to_string(removed) +
                        " staged files that an interrupted import or deletion left");
    }
}

void PhotoStore::upgradeIndexLocked() {
    if (!index_->db || indexFormat(index_->db) >= kIndexFormat) return;
    // An older index kept the whole seconds of EXIF dates. An image whose date is a whole second
    // is read again, when its file is still the one its row describes (a changed file is read
    // again by the next scan anyway), and its date takes the fraction of a second the file gives.
    // Only the fraction is added: the row keeps its identifier, its other facts and its second.
    IndexWrites writes;
    writes.format = true;
    for (auto& [path, entry] : index_->files) {
        AssetRecord& record = entry.record;
        const double seconds = record.creationDate.timeIntervalSinceReferenceDate();
        if (record.mediaType != MediaType::Image || seconds != std::floor(seconds)) continue;
        std::error_code ec;
        const fs::directory_entry file(root_ / path, ec);
        if (ec || !file.is_regular_file(ec) || modificationStamp(file) != entry.stamp) continue;
        auto properties = graphics::ImageMetadata::readFile(file.path());
        auto taken = properties ? takenDate(Value(*properties)) : std::nullopt;
        if (!taken || std::floor(taken->timeIntervalSinceReferenceDate()) != seconds || *taken == record.creationDate) {
            continue;
        }
        record.creationDate = *taken;
        writes.filesPut.push_back(path);
    }
    // When the index cannot be written (a read-only library) the dates hold in memory and the
    // next load tries again.
    if (sqlite3_db_readonly(index_->db, "main") != 1) commitLocked(writes);
}

void PhotoStore::migrateLegacyIndexLocked() {
    const fs::path file = root_ / kLegacyIndexFileName;
    std::error_code ec;
    if (!fs::exists(file, ec) || !index_->db) return;
    foundation::Error error;
    auto list = foundation::PropertyListSerialization::propertyListWithContentsOfFile(file.string(), &error);
    if (!list || !list->isDictionary()) {
        foundation::log("Photo library: the index " + file.string() + " is damaged; identifiers start afresh");
        fs::remove(file, ec);
        return;
    }
    const Value& root = *list;
    IndexWrites writes;
    if (const Dictionary* files = root["files"].asDictionary()) {
        for (const auto& [path, entry] : *files) {
            if (index_->files.count(path)) continue;
            index_->files[path] = Index::Entry{decodeRecord(path, entry), entry["stamp"].integerValue()};
            writes.filesPut.push_back(path);
        }
    }
    if (const Dictionary* albums = root["albums"].asDictionary()) {
        for (const auto& [path, id] : *albums) {
            if (index_->albums.count(path)) continue;
            index_->albums[path] = id.stringValue();
            writes.albumsPut.push_back(path);
        }
    }
    index_->nextNumber = std::max({index_->nextNumber, std::int64_t{1}, root["nextNumber"].integerValue()});
    writes.nextNumber = true;
    // The list goes only once its rows are safely in the database.
    if (commitLocked(writes)) fs::remove(file, ec);
}

bool PhotoStore::commitLocked(const IndexWrites& writes, bool rewritingAfresh) {
    if (writes.empty()) return true;
    index_->writeFailureErrno = 0;
    if (index_->refused && !(index_->lockedOut && adoptIndexAfterLockLocked())) return false;
    // The index's file replaced or moved while open: what is at its path now is opened (as at
    // any opening) and takes every row the library holds, as an index written afresh does.
    if (index_->db && !rewritingAfresh && sqliteguard::storeMoved(index_->db)) {
        foundation::log("Photo library: the index in " + root_.string() +
                        " was replaced or moved while open; what is at its path now is opened and takes the library's rows");
        sqlite3_close_v2(index_->db);
        index_->db = nullptr;
        if (!openIndexDatabase(root_, &index_->db, index_->writeFailureLogged, index_->refused)) return false;
        IndexWrites all;
        for (const auto& [path, entry] : index_->files) all.filesPut.push_back(path);
        for (const auto& [path, id] : index_->albums) all.albumsPut.push_back(path);
        all.nextNumber = all.format = true;
        return commitLocked(all, true);
    }
    // The folder may have appeared since the index was first looked for.
    if (!index_->db && !openIndexDatabase(root_, &index_->db, index_->writeFailureLogged, index_->refused)) return false;
    // A schema changed under the open index (by another program) is checked again before a
    // write runs what it computes.
    if (const int version = sqliteguard::schemaVersion(index_->db); version != -1 && version != index_->checkedSchemaVersion) {
        int rc = SQLITE_OK;
        if (auto foreign = sqliteguard::schemaRefusal(index_->db, indexSchema(), rc)) {
            // Set aside like one found so at the opening; the fresh index takes every row the
            // library holds, as one written afresh after damage does.
            setIndexAsideLocked(*foreign + " (its schema changed while open)");
            if (!index_->db || rewritingAfresh) return false;
            IndexWrites all;
            for (const auto& [path, entry] : index_->files) all.filesPut.push_back(path);
            for (const auto& [path, id] : index_->albums) all.albumsPut.push_back(path);
            all.nextNumber = all.format = true;
            return commitLocked(all, true);
        }
        if (rc == SQLITE_OK) index_->checkedSchemaVersion = version;
    }
    sqlite3* db = index_->db;
    bool ok = execute(db, "BEGIN IMMEDIATE");
    if (ok && (!writes.filesPut.empty() || !writes.filesRemoved.empty())) {
        Statement put(db,
                      "INSERT OR REPLACE INTO files(path, id, album, media_type, width, height, orientation, uti, "
                      "size, stamp, created, modified, latitude, longitude, altitude) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
        Statement remove(db, "DELETE FROM files WHERE path = ?1");
        ok = static_cast<bool>(put) && static_cast<bool>(remove);
        for (const auto& path : writes.filesPut) {
            if (!ok) break;
            auto found = index_->files.find(path);
            if (found == index_->files.end()) continue;
            const AssetRecord& r = found->second.record;
            put.bind(1, path);
            put.bind(2, identifierOnDisk(r.localIdentifier));
            put.bind(3, identifierOnDisk(r.albumIdentifier));
            put.bind(4, std::int64_t{static_cast<int>(r.mediaType)});
            put.bind(5, std::int64_t{r.storedWidth});
            put.bind(6, std::int64_t{r.storedHeight});
            put.bind(7, std::int64_t{r.exifOrientation});
            put.bind(8, r.uti);
            put.bind(9, static_cast<std::int64_t>(r.fileSize));
            put.bind(10, found->second.stamp);
            put.bind(11, r.creationDate.timeIntervalSinceReferenceDate());
            if (r.modificationDate) put.bind(12, r.modificationDate->timeIntervalSinceReferenceDate());
            if (r.location) {
                put.bind(13, r.location->latitude);
                put.bind(14, r.location->longitude);
                put.bind(15, r.location->altitude);
            }
            ok = put.run();
        }
        for (const auto& path : writes.filesRemoved) {
            if (!ok) break;
            remove.bind(1, path);
            ok = remove.run();
        }
    }
    if (ok && (!writes.albumsPut.empty() || !writes.albumsRemoved.empty())) {
        Statement put(db, "INSERT OR REPLACE INTO albums(path, id) VALUES(?1, ?2)");
        Statement remove(db, "DELETE FROM albums WHERE path = ?1");
        ok = static_cast<bool>(put) && static_cast<bool>(remove);
        for (const auto& path : writes.albumsPut) {
            if (!ok) break;
            put.bind(1, path);
            put.bind(2, identifierOnDisk(index_->albums[path]));
            ok = put.run();
        }
        for (const auto& path : writes.albumsRemoved) {
            if (!ok) break;
            remove.bind(1, path);
            ok = remove.run();
        }
    }
    if (ok && writes.format) {
        const std::string mark = "PRAGMA user_version = " + std::to_string(kIndexFormat);
        ok = execute(db, mark.c_str());
    }
    if (ok && writes.nextNumber) {
        Statement put(db, "INSERT OR REPLACE INTO settings(key, value) VALUES('nextNumber', ?1)");
        ok = static_cast<bool>(put);
        if (ok) {
            put.bind(1, index_->nextNumber);
            ok = put.run();
        }
    }
    if (ok) ok = execute(db, "COMMIT");
    if (!ok) {
        const std::string reason = sqliteguard::describe(db);
        const bool damaged = sqliteguard::isDamage(sqlite3_errcode(db));
        index_->writeFailureErrno = errnoOfFailedWrite(db);
        execute(db, "ROLLBACK");
        if (damaged && !rewritingAfresh) {
            // Damage met by a write: the index starts afresh, with every row the library holds in
            // memory, so that identifiers stay and the next launch reads a sound index.
            foundation::log("Photo library: the index in " + root_.string() + " is damaged (" + reason +
                            "); written afresh");
            startIndexAfreshLocked();
            IndexWrites all;
            for (const auto& [path, entry] : index_->files) all.filesPut.push_back(path);
            for (const auto& [path, id] : index_->albums) all.albumsPut.push_back(path);
            all.nextNumber = all.format = true;
            return commitLocked(all, true);
        }
        if (!index_->writeFailureLogged) {
            foundation::log("Photo library: cannot write the index in " + root_.string() + ": " + reason);
        }
        index_->writeFailureLogged = true;
        return false;
    }
    index_->writeFailureLogged = false;
    return true;
}

std::int64_t PhotoStore::indexRowsWrittenForTesting() {
    std::lock_guard lock(mutex_);
    return index_->db ? sqlite3_total_changes64(index_->db) : 0;
}

StoreChange PhotoStore::scanLocked() {
    loadIndexLocked();
    StoreChange change;
    IndexWrites writes;
    // Whatever the watch saw up to here is seen by this walk; what it sees from now on calls
    // for the next one.
    clearFolderChangeLocked();
    walked_ = true;
    ++folderWalks_;

    std::set<std::string> seenFiles;
    std::set<std::string> seenAlbums;
    std::map<std::string, std::pair<std::int64_t, std::uint64_t>> unlisted;
    std::error_code ec;
    fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        std::error_code typeError;
        bool isFolder = entry.is_directory(typeError);
        if (name.empty() || name.front() == '.') {
            if (isFolder) it.disable_recursion_pending();
            continue;
        }
        std::string relative = entry.path().lexically_relative(root_).generic_string();
        if (isFolder) {
            if (it.depth() == 0) seenAlbums.insert(relative);
            continue;
        }
        MediaType type = mediaTypeForExtension(entry.path().extension().string());
        if (type == MediaType::Unknown || !entry.is_regular_file(typeError)) continue;

        std::string albumFolder = relative.find('/') == std::string::npos ? "" : relative.substr(0, relative.find('/'));
        std::string albumId;
        if (!albumFolder.empty()) {
            auto& id = index_->albums[albumFolder];
            if (id.empty()) {
                id = newLocalIdentifier();
                writes.albumsPut.push_back(albumFolder);
            }
            albumId = id;
        }

        std::int64_t stamp = modificationStamp(entry);
        std::uint64_t size = entry.file_size(typeError);
        auto known = index_->files.find(relative);
        if (known != index_->files.end() && known->second.stamp == stamp && known->second.record.fileSize == size &&
            known->second.record.albumIdentifier == albumId && isListedPhoto(known->second.record)) {
            seenFiles.insert(relative);
            continue;
        }
        // A file that was no picture the last time it was read, unchanged since: not read again.
        const std::pair<std::int64_t, std::uint64_t> facts{stamp, size};
        if (auto refused = index_->unlisted.find(relative);
            refused != index_->unlisted.end() && refused->second == facts) {
            unlisted.insert(*refused);
            continue;
        }
        // A new file, or one changed since it was last read: read its facts again, keeping its
        // identifier when it had one.
        ++filesRead_;
        AssetRecord record;
        record.relativePath = relative;
        const bool wasKnown = known != index_->files.end();
        record.localIdentifier = wasKnown ? known->second.record.localIdentifier : newLocalIdentifier();
        record.albumIdentifier = albumId;
        record.mediaType = type;
        record.uti = sniffUTI(entry.path());
        applyFileDates(record, entry.path());
        if (type == MediaType::Image) {
            // Only its signature is read first: a file named as a photo whose bytes are no
            // picture the app reads is left out before its properties are looked for.
            if (record.uti != graphics::kUTTypeJPEG && record.uti != graphics::kUTTypePNG) {
                unlisted.emplace(relative, facts);
                continue;
            }
            applyProperties(record, graphics::ImageMetadata::readFile(entry.path()));
            if (!isListedPhoto(record)) {  // no size in its header: a cut or damaged header
                unlisted.emplace(relative, facts);
                continue;
            }
        }
        // (A file left out here and listed before goes below, as one that went away.)
        seenFiles.insert(relative);
        (wasKnown ? change.changed : change.inserted).push_back(record.localIdentifier);
        index_->files[relative] = Index::Entry{std::move(record), stamp};
        writes.filesPut.push_back(relative);
    }
    // Files and folders that went away.
    for (auto f = index_->files.begin(); f != index_->files.end();) {
        if (seenFiles.count(f->first)) {
            ++f;
        } else {
            writes.filesRemoved.push_back(f->first);
            change.removed.push_back(f->second.record.localIdentifier);
            f = index_->files.erase(f);
        }
    }
    for (auto a = index_->albums.begin(); a != index_->albums.end();) {
        if (seenAlbums.count(a->first)) {
            ++a;
        } else {
            writes.albumsRemoved.push_back(a->first);
            a = index_->albums.erase(a);
        }
    }
    for (const auto& folder : seenAlbums) {
        auto& id = index_->albums[folder];
        if (id.empty()) {
            id = newLocalIdentifier();
            writes.albumsPut.push_back(folder);
        }
    }
    index_->unlisted = std::move(unlisted);
    change.albumsChanged = !writes.albumsPut.empty() || !writes.albumsRemoved.empty();
    commitLocked(writes);
    if (!change.empty()) ++version_;
    return change;
}

// ---- PhotoStore ---------------------------------------------------------------------------

std::shared_ptr<PhotoStore> PhotoStore::shared() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<PhotoStore>(defaultRoot());
    return gShared;
}

void PhotoStore::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

fs::path PhotoStore::defaultRoot() {
    if (const char* configured = std::getenv("SNAPORA_PHOTOS"); configured && *configured) return configured;
    return fs::path(foundation::Sandbox::current().home()) / "Pictures";
}

std::string PhotoStore::newLocalIdentifier() {
    return foundation::UUID::create().UUIDString() + "/L0/001";
}

PhotoStore::PhotoStore(fs::path root)
    : root_(std::move(root)),
      queue_(dispatch::DispatchQueue::createSerial("photos.library")),
      index_(std::make_unique<Index>()) {}

PhotoStore::~PhotoStore() {
    // The watch's thread calls into the store: it ends before anything else goes.
    std::unique_ptr<FolderWatch> watch;
    std::vector<std::unique_ptr<FolderWatch>> retired;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        watch = std::move(watch_);
        retired = std::move(retiredWatches_);
    }
}

// Every read is answered from the snapshot of the library as it is now: made again only after a
// change, and looked up through its indexes.
std::vector<AssetRecord> PhotoStore::assets() { return snapshot()->assets; }

std::vector<AlbumRecord> PhotoStore::albums() { return snapshot()->albums; }

std::optional<AssetRecord> PhotoStore::assetWithIdentifier(std::string_view localIdentifier) {
    const auto state = snapshot();
    if (const AssetRecord* record = state->asset(localIdentifier)) return *record;
    return std::nullopt;
}

std::optional<AlbumRecord> PhotoStore::albumWithIdentifier(std::string_view localIdentifier) {
    const auto state = snapshot();
    for (const auto& album : state->albums) {
        if (album.localIdentifier == localIdentifier) return album;
    }
    return std::nullopt;
}

std::optional<AssetRecord> PhotoStore::assetWithShortIdentifier(std::string_view shortIdentifier) {
    if (shortIdentifier.empty()) return std::nullopt;
    const auto state = snapshot();
    if (const AssetRecord* record = state->assetWithShortIdentifier(shortIdentifier)) return *record;
    return std::nullopt;
}

std::optional<Error> PhotoStore::importItems(const std::vector<ImportItem>& items, std::vector<AssetRecord>* added) {
    auto fail = [&](const Error& error) -> std::optional<Error> {
        foundation::log("Photo library: cannot add to " + root_.string() + ": " + error.localizedDescription());
        return error;
    };

    // 1. Every item must be an image the library can decode; the check decodes a small version.
    std::vector<std::string> utis;
    std::vector<Dictionary> properties;
    for (const ImportItem& item : items) {
        const std::uint8_t* bytes = item.data.data();
        std::string uti = utiForContent(bytes, item.data.size(), "");
        if (uti != graphics::kUTTypeJPEG && uti != graphics::kUTTypePNG) {
            return fail(invalidResource("The data is not a JPEG or PNG image."));
        }
        auto source = graphics::ImageSource::createWithData(item.data);
        if (!source || !source->createThumbnail(0, {64, false})) {
            return fail(invalidResource("The image data cannot be decoded."));
        }
        utis.push_back(uti);
        properties.push_back(source->copyProperties(0).value_or(Dictionary{}));
    }

    // 2. Stage each file in the library's own folder (so that placing it is a link, not a copy)
    //    and flush it; whatever is staged is removed on every way out.
    Error stagingError;
    const auto stagingFolder = readyStagingFolder(root_, &stagingError);
    if (!stagingFolder) return fail(stagingError);
    const fs::path& staging = *stagingFolder;
    std::vector<fs::path> staged;
    struct Cleanup {
        std::vector<fs::path>& files;
        ~Cleanup() {
            for (const auto& f : files) ::unlink(f.c_str());
        }
    } cleanup{staged};
    for (const ImportItem& item : items) {
        Error error;
        auto temporary = FileManager::defaultManager().createUniqueTemporaryFile(staging.string(), "import-", "", &error);
        if (!temporary) return fail(error);
        staged.emplace_back(*temporary);
        if (auto failure = writeFlushed(staged.back(), item.data)) return fail(*failure);
    }

    // 3. Place the files and enter them in the index under the lock, so a concurrent read never
    //    sees a placed file without its identifier.
    std::vector<AssetRecord> records;
    std::vector<bool> fresh;  // per record: new to the index (else a row already stood for it)
    std::vector<fs::path> placed;
    {
        std::lock_guard lock(mutex_);
        // Only the index is read: the folder is not scanned again, so an import costs the same
        // however many photos the library holds.
        loadIndexLocked();
        const std::int64_t numberBefore = index_->nextNumber;
        auto undo = [&] {
            for (const auto& f : placed) ::unlink(f.c_str());
            for (std::size_t r = 0; r < records.size(); ++r) {
                if (fresh[r]) index_->files.erase(records[r].relativePath);
            }
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::string base = baseFileName(items[i], utis[i]);
            const bool once = items[i].once && !base.empty();
            fs::path target;
            bool found = false;  // the photo is in the library already, at target
            int result = EEXIST;
            for (int attempt = 0; result == EEXIST && attempt < 10000; ++attempt) {
                std::string name;
                if (base.empty()) {
                    char numbered[32];
                    std::snprintf(numbered, sizeof numbered, "IMG_%04lld%s", static_cast<long long>(index_->nextNumber++),
                                  utis[i] == graphics::kUTTypeJPEG ? ".JPG" : ".PNG");
                    name = numbered;
                } else {
                    name = numberedName(base, attempt);
                }
                target = root_ / name;
                if (once && holdsSameBytes(target, items[i].data)) {
                    found = true;
                    result = 0;
                    break;
                }
                if (index_->files.count(name)) continue;
                result = placeWithoutReplacing(staged[i], target);
            }
            if (result != 0) {
                undo();
                return fail(FileManager::errorForErrno(result, target.string(), FileManager::Access::Write));
            }
            const std::string relativePath = target.filename().string();
            if (found) {
                foundation::log("Photo library: " + relativePath + " is in the library already (an earlier import of it "
                                "was interrupted); it is not added again");
                if (auto indexed = index_->files.find(relativePath); indexed != index_->files.end()) {
                    records.push_back(indexed->second.record);
                    fresh.push_back(false);
                    continue;
                }
            } else {
                placed.push_back(target);
            }

            AssetRecord record;
            record.relativePath = relativePath;
            record.localIdentifier = items[i].localIdentifier.empty() ? newLocalIdentifier() : items[i].localIdentifier;
            record.mediaType = MediaType::Image;
            record.uti = utis[i];
            applyFileDates(record, target);
            // A new photo was taken when it was saved, unless its metadata says otherwise.
            record.creationDate = Date::now();
            applyProperties(record, properties[i]);
            std::error_code stampError;
            index_->files[record.relativePath] = Index::Entry{record, modificationStamp(fs::directory_entry(target, stampError))};
            records.push_back(std::move(record));
            fresh.push_back(true);
        }
        flushFolder(root_);
        runImportStepHook(ImportStep::Placed);
        IndexWrites writes;
        for (std::size_t r = 0; r < records.size(); ++r) {
            if (fresh[r]) writes.filesPut.push_back(records[r].relativePath);
        }
        writes.nextNumber = index_->nextNumber != numberBefore;
        if (!commitLocked(writes)) {
            // Without the index the new files would lose their identifiers: take them back.
            undo();
            const char* description = "The library's index cannot be written.";
            if (const int cause = index_->writeFailureErrno) {
                Error error = FileManager::errorForErrno(cause, (root_ / kIndexFileName).string(), FileManager::Access::Write);
                error.userInfo[foundation::kLocalizedDescriptionKey] = Value(std::string(description));
                return fail(error);
            }
            return fail(Error(foundation::kCocoaErrorDomain, foundation::kFileWriteUnknownError,
                              Dictionary{{foundation::kLocalizedDescriptionKey, description}}));
        }
        runImportStepHook(ImportStep::Committed);
        StoreChange change;
        for (std::size_t r = 0; r < records.size(); ++r) {
            if (fresh[r]) change.inserted.push_back(records[r].localIdentifier);
        }
        if (!change.inserted.empty()) {
            ++version_;
            notifyLocked(std::move(change));
        }
    }

    if (added) *added = std::move(records);
    return std::nullopt;
}

namespace {
std::atomic<int> gFailDeletionMoveAt{-1};
}

void PhotoStore::failDeletionMoveForTesting(int n) { gFailDeletionMoveAt = n; }

void PhotoStore::setImportStepHookForTesting(std::function<void(ImportStep)> hook) {
    std::lock_guard lock(gImportStepHookMutex);
    gImportStepHook = std::move(hook);
}

std::optional<Error> PhotoStore::deleteAssets(const std::vector<std::string>& localIdentifiers) {
    std::lock_guard lock(mutex_);
    loadIndexLocked();
    // Found through the snapshot's index of identifiers: a deletion costs its own photos, not
    // the library's size (the snapshot is made again only after a change).
    std::vector<std::string> paths;
    {
        const auto state = snapshotLocked();
        std::set<std::string> wanted;
        for (const auto& id : localIdentifiers) {
            const AssetRecord* record = state->asset(id);
            if (!record || !wanted.insert(record->relativePath).second) continue;
            const auto found = index_->files.find(record->relativePath);
            if (found != index_->files.end() && found->second.record.localIdentifier == id) paths.push_back(record->relativePath);
        }
    }
    if (paths.empty()) return std::nullopt;

    // Move every file aside first, so that one that cannot go leaves all of them in place.
    Error stagingError;
    const auto stagingFolder = readyStagingFolder(root_, &stagingError);
    if (!stagingFolder) {
        foundation::log("Photo library: cannot delete from " + root_.string() + ": " + stagingError.localizedDescription());
        return stagingError;
    }
    const fs::path& staging = *stagingFolder;
    std::vector<std::pair<fs::path, fs::path>> moved;  // from, to
    auto putBack = [&] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) ::rename(it->second.c_str(), it->first.c_str());
    };
    for (const auto& path : paths) {
        const fs::path from = root_ / path;
        const fs::path to = staging / ("delete-" + newLocalIdentifier().substr(0, 36));
        const bool injected = gFailDeletionMoveAt == static_cast<int>(moved.size());
        if (injected || ::rename(from.c_str(), to.c_str()) != 0) {
            int failure = injected ? EACCES : errno;
            if (failure == ENOENT) continue;  // already gone: nothing to remove
            putBack();
            Error error = FileManager::errorForErrno(failure, from.string(), FileManager::Access::Write);
            foundation::log("Photo library: cannot delete " + from.string() + ": " + error.localizedDescription());
            return error;
        }
        moved.emplace_back(from, to);
    }
    for (const auto& [from, to] : moved) ::unlink(to.c_str());
    flushFolder(root_);

    StoreChange change;
    IndexWrites writes;
    for (const auto& path : paths) {
        auto found = index_->files.find(path);
        change.removed.push_back(found->second.record.localIdentifier);
        writes.filesRemoved.push_back(path);
        index_->files.erase(found);
    }
    // The files are gone whatever the index says; a failed write is logged and the next open
    // finds them missing.
    commitLocked(writes);
    ++version_;
    notifyLocked(std::move(change));
    return std::nullopt;
}

std::shared_ptr<const LibrarySnapshot> PhotoStore::snapshot() {
    std::vector<std::unique_ptr<FolderWatch>> retired;
    std::lock_guard lock(mutex_);
    notifyLocked(scanIfChangedLocked());
    retired = std::move(retiredWatches_);
    return snapshotLocked();
}

std::int64_t PhotoStore::folderWalksForTesting() {
    std::lock_guard lock(mutex_);
    return folderWalks_;
}

std::int64_t PhotoStore::filesReadForTesting() {
    std::lock_guard lock(mutex_);
    return filesRead_;
}

void PhotoStore::refresh() {
    std::lock_guard lock(mutex_);
    notifyLocked(scanLocked());
}

namespace {

std::vector<std::string> placeNames(const Location& place) {
    auto city = system::Geocoder::nearestCity({place.latitude, place.longitude});
    if (!city) return {};
    std::vector<std::string> names{city->name};
    const std::string& wider = city->state.empty() ? city->country : city->state;
    if (!wider.empty() && wider != city->name) names.push_back(wider);
    return names;
}

}  // namespace

std::shared_ptr<const LibrarySnapshot> PhotoStore::snapshotLocked() {
    if (snapshot_ && snapshot_->version == version_) return snapshot_;
    loadIndexLocked();
    auto next = std::make_shared<LibrarySnapshot>();
    next->version = version_;
    next->madeAt = Date::now();
    next->assets.reserve(index_->files.size());
    for (const auto& [path, entry] : index_->files) next->assets.push_back(entry.record);
    std::stable_sort(next->assets.begin(), next->assets.end(), [](const AssetRecord& a, const AssetRecord& b) {
        return a.creationDate < b.creationDate;
    });
    for (const auto& [path, id] : index_->albums) {
        next->albums.push_back(AlbumRecord{id, fs::path(path).filename().string(), path});
    }
    next->buildMoments(snapshot_.get(), &placeNames);
    snapshot_ = std::move(next);
    return snapshot_;
}

// ---- Watching the folder -------------------------------------------------------------------
//
// One thread reads an inotify descriptor watching the library folder and every visible folder
// below it. Events on hidden names (the index, its journal, the staging folder) are passed
// over; others mark the folder changed and start a quiet period of kSettle seconds (at most
// kLongest in all) after which the store rescans and tells its observers.
//
// A read walks the folder only when takeChange() says it may have changed. That holds at once
// after any change by hand: the kernel queues the event before the change's own call returns,
// and takeChange() looks, in this order, at events queued and not yet read, at a read of them
// under way (flagged before the thread reads, cleared only after it has marked what it read), and
// at the mark. A watch that may have missed something (a folder it could not add, the queue run
// over, the library folder itself gone) is no longer trusted: every read walks.

class PhotoStore::FolderWatch {
public:
    static constexpr int kSettleMs = 80;
    static constexpr int kLongestMs = 1000;

    FolderWatch(PhotoStore* store, fs::path root) : store_(store), root_(std::move(root)) {}
    ~FolderWatch() { stop(); }

    // False (logged once by the caller) when the folder cannot be watched.
    bool start(std::string& reason) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            reason = std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        if (!watchTree(root_, reason)) {
            closeAll();
            return false;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() {
        if (thread_.joinable()) {
            char byte = 1;
            (void)!::write(wake_[1], &byte, 1);
            thread_.join();
        }
        closeAll();
    }

    bool running() const { return thread_.joinable(); }

    // The library folder was removed or moved away: what stands at its path now is unwatched.
    bool rootGone() const { return rootGone_; }

    // Whether the folder may have changed since the last call; clears the mark.
    bool takeChange() {
        if (!trusted_) return true;
        pollfd pending{fd_, POLLIN, 0};
        const bool queued = ::poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN);
        const bool reading = reading_.load();
        const bool marked = changed_.exchange(false);
        return queued || reading || marked;
    }

private:
    static constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_MODIFY;

    bool watchOne(const fs::path& folder, std::string& reason) {
        int wd = ::inotify_add_watch(fd_, folder.c_str(), kMask);
        if (wd < 0) {
            reason = folder.string() + ": " + std::strerror(errno);
            return false;
        }
        if (folders_.empty()) rootWatch_ = wd;
        folders_[wd] = folder;
        return true;
    }

    bool watchTree(const fs::path& top, std::string& reason) {
        if (!watchOne(top, reason)) {
            // A folder that vanished meanwhile is passed over; one that is there but cannot be
            // watched (the watch limit) leaves its changes unseen, so reads walk again.
            std::error_code missing;
            if (fs::exists(fs::symlink_status(top, missing))) trusted_ = false;
            return false;
        }
        std::error_code ec;
        fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code typeError;
            if (!it->is_directory(typeError)) continue;
            const std::string name = it->path().filename().string();
            if (name.empty() || name.front() == '.') {
                it.disable_recursion_pending();
                continue;
            }
            std::string ignored;
            if (!watchOne(it->path(), ignored)) {
                std::error_code missing;
                if (fs::exists(fs::symlink_status(it->path(), missing))) trusted_ = false;
            }
        }
        if (ec) trusted_ = false;
        return true;
    }

    void closeAll() {
        if (fd_ >= 0) ::close(fd_);
        for (int& end : wake_) {
            if (end >= 0) ::close(end);
            end = -1;
        }
        fd_ = -1;
        folders_.clear();
    }

    // Reads what is pending; true when something the library lists may have changed (then
    // marked for the next read).
    bool drain() {
        bool relevant = false;
        reading_ = true;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                const std::string name = event->len ? event->name : "";
                if (event->mask & IN_Q_OVERFLOW) trusted_ = false;
                if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) && event->wd == rootWatch_) {
                    trusted_ = false;
                    rootGone_ = true;
                }
                if (!name.empty() && name.front() == '.') continue;
                relevant = true;
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                    auto folder = folders_.find(event->wd);
                    if (folder != folders_.end()) {
                        std::string ignored;
                        watchTree(folder->second / name, ignored);
                    }
                }
                if (event->mask & IN_IGNORED) folders_.erase(event->wd);
            }
        }
        if (relevant) changed_ = true;
        reading_ = false;
        return relevant;
    }

    void run() {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (;;) {
            int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || (fds[1].revents & POLLIN)) return;
            if (!drain()) continue;
            // Let a burst of changes settle before one rescan.
            int waited = 0;
            while (waited < kLongestMs) {
                int more = ::poll(fds, 2, kSettleMs);
                if (more > 0 && (fds[1].revents & POLLIN)) return;
                if (more <= 0) break;
                drain();
                waited += kSettleMs;
            }
            store_->refresh();
        }
    }

    PhotoStore* store_;
    fs::path root_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::map<int, fs::path> folders_;
    int rootWatch_ = -1;
    std::thread thread_;
    std::atomic<bool> trusted_{true};
    std::atomic<bool> rootGone_{false};
    std::atomic<bool> reading_{false};
    std::atomic<bool> changed_{false};
};

void PhotoStore::startWatchingLocked() {
    if (closing_ || (watch_ && watch_->running())) return;
    std::error_code ec;
    if (!fs::is_directory(root_, ec)) return;  // tried again once the folder is there
    watch_ = std::make_unique<FolderWatch>(this, root_);
    std::string reason;
    if (!watch_->start(reason)) {
        if (!watchFailureLogged_) foundation::log("Photo library: cannot watch " + root_.string() + ": " + reason);
        watchFailureLogged_ = true;
        watch_.reset();
        return;
    }
    // The new watch has seen nothing of what came before it (files added while nothing watched,
    // by whoever started it: a read, an observer, a change told): the next read walks.
    walked_ = false;
}

StoreChange PhotoStore::scanIfChangedLocked() {
    // A library folder removed or moved away and made again is watched afresh; the old watch is
    // stopped outside the lock (its thread may be waiting for it).
    if (watch_ && watch_->rootGone()) retiredWatches_.push_back(std::move(watch_));
    // The watch is started before the walk it may spare, so nothing done meanwhile is missed.
    startWatchingLocked();
    const bool watched = watch_ && watch_->running();
    if (walked_ && watched && !watch_->takeChange()) return {};
    return scanLocked();
}

void PhotoStore::clearFolderChangeLocked() {
    if (watch_) (void)watch_->takeChange();
}

bool PhotoStore::isWatchingFolder() {
    std::lock_guard lock(mutex_);
    return watch_ && watch_->running();
}

void PhotoStore::addObserver(const std::shared_ptr<StoreObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
    startWatchingLocked();
}

void PhotoStore::removeObserver(const StoreObserver* observer) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_, [&](const std::weak_ptr<StoreObserver>& o) {
            auto locked = o.lock();
            return !locked || locked.get() == observer;
        });
    }
    // The watch stays: it is what spares reads the walk of the folder.
}

void PhotoStore::notifyLocked(StoreChange change) {
    if (change.empty()) return;
    if (observers_.empty()) return;
    startWatchingLocked();
    change.after = snapshotLocked();
    queue_->async([observers = observers_, change = std::move(change)] {
        for (const auto& weak : observers) {
            if (auto observer = weak.lock()) observer->photoStoreDidChange(change);
        }
    });
}

}  // namespace platform::photos
