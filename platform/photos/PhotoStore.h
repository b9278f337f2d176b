// platform::photos::PhotoStore: the photo library kept as a plain folder, under both of the
// phone's photo-library interfaces (PhotoLibrary and friends, AssetsLibrary and friends).
//
// The folder is SNAPORA_PHOTOS, or Pictures/ in the sandbox home. Every JPEG or PNG file in it
// is a photo, every MOV, MP4 or M4V file a video; hidden files and folders (a leading ".") are
// not looked at. A folder directly inside the library is an album holding the files anywhere
// below it; the camera roll holds every asset. Identifiers ("<UUID>/L0/001") stay stable in the
// index, an SQLite database (kIndexFileName) in the library folder, which also remembers each
// file's facts so that files are read again only when their size or time changed. It is read
// once; afterwards only changed rows are written, so an import writes its own rows and nothing
// else whatever the library's size. An index in the older property-list file
// (".snapora-library.plist") is moved into the database once and the file removed. A damaged or
// missing index starts afresh with one log line, whether the damage is met at its opening, while
// its rows are read or by a write (then every row in memory is written to the new index); files
// keep their place. The index is opened on the guarded layer under both of the app's SQLite
// stores (platform/foundation/SQLiteGuard.h): SQLite opens only the index, its journal, log and
// shared memory and nameless temporary files, each without following a link or blocking; a
// journal, log or shared memory that is not a regular file with one name (a symbolic link,
// dangling or not, a FIFO, a folder, a second name), whenever it appears, is set aside by the
// guard (only that name renamed, with one line naming it) and made afresh, and so is the index's
// own name when it is a link, a FIFO or a folder or has a second name (the index then written
// afresh): saves go on. No other file (a photo of the library, a file elsewhere, a FIFO) is ever read,
// waited on or deleted, and a journal that names a super-journal is set aside once, untouched,
// the index read as it is. An index whose schema is not exactly the library's (another version
// of the app, another program, a copy: a trigger, a view, an index or column of its own, a
// generated column, a CHECK or DEFAULT), or that holds a value past kMaxIndexValueBytes (1 MiB,
// SQLite's length limit on the connection: no function call runs over more), is never run: it is
// set aside whole, with its journal and log, as "<index>.foreign-<yyyyMMdd-HHmmss>" (renamed,
// not a byte of it written) and a fresh index is written, so that listing and saves go on as
// with no index; so is one whose schema another program changes while it is open (checked
// again before each write; the fresh index then takes every row the library holds). Copies set
// aside do not pile up: the newest sqliteguard::kSetAsideKept are kept. An index that cannot be
// set aside is not used and left as it is for the run; the library then lists its files with
// identifiers kept in memory only, and says so once. One that another process holds locked past
// the wait at the opening is not written while locked (its rows unread, a write would give its
// photos new identifiers): saves fail then, and each tries it again with a short wait; once the
// lock is gone it is read and used, its photos keeping the identifiers it holds (for the next
// launch) and this run's identifiers staying sound for the run. An index replaced or moved while open is opened again
// at its path at the next write and takes every row the library holds. No statement on the
// index runs past sqliteguard::kStatementTimeLimit, nor on once the app ends its stores' waits
// (sqliteguard::endWaits, at SIGTERM): a read waiting on another process's lock then gives the
// library's lock up at once.
//
// Facts of an asset come from the file: the pixel size and EXIF orientation, the creation date
// from "{Exif}" DateTimeOriginal with its SubsecTimeOriginal fraction (else "{TIFF}" DateTime) in
// the device's time zone, else the file's birth time, else its modification time; the location
// from "{GPS}". Assets at the same instant keep the order of their paths. An index written
// before creation dates held fractions of a second gets them, once, from the files it names
// that are unchanged (nothing else in it changes). A file named as a
// photo whose first bytes are no JPEG or PNG signature, or whose header gives no pixel size, is
// not listed (and goes, when an older index listed it); one whose header reads but whose picture
// cannot be decoded (a file cut short) is listed, and its viewers say it cannot be opened.
//
// Adding files (importItems) is all or nothing: each item is checked as a decodable image,
// written to a hidden staging folder in the library (".staging": a name there that is not the
// folder the library made, such as a symbolic link to a folder of the person's, a FIFO or a file,
// is never followed; it is set aside with one line and a real folder made), flushed, then linked into place under a
// name no other file has (never replacing one), and only then entered in the index. A failure
// (undecodable data, a folder that cannot be written, a full disk) removes everything staged,
// leaves the library as it was, logs one line and answers the error. Observers hear of each
// committed change on a background queue. An import does not rescan the folder; the next read
// does. An item marked `once` whose name (or a numbered form of it) already holds a file of its
// very bytes is not added again: a row of the index stands for it, or one is written for a file
// a killed import placed before its row was committed.
//
// Deleting assets (deleteAssets) is all or nothing too: the files are moved into the staging
// folder first, put back when one cannot be moved, and removed once all are out. What a killed
// import or deletion left there is removed at the first read, looked at through the folder
// opened without following a link, entry by entry.
//
// The store's serial queue (queue()) is where both interfaces run their writes and deliver
// their callbacks, change notices included. Reads and imports themselves are thread-safe (one
// lock). A read costs the folder's change, not its size: the first read starts an inotify watch
// on the library folder and every visible folder below it, and a read walks the folder (names
// and times only) only when the watch saw something since the last walk, or has events queued
// that its thread has not read yet, or is reading them now. The kernel queues an event before
// the call that made the change returns, so a file added, removed or rewritten by hand shows up
// at the very next read; where the folder cannot be watched (no inotify, a folder that could
// not be added, the library folder itself gone) every read walks, as before. The watch also
// rescans the folder shortly after such changes, whether or not anyone reads. Every read of
// one state of the library is answered from one snapshot (LibrarySnapshot.h), made again only
// after a change. A file named as a photo that is no picture the library lists is read once per
// change of that file (its size and time), not at every walk. Every change found, by a write of
// the library or in the folder, is told to the observers in order, with the library's state
// after it. Folder errors log one line.
// Left out: editing assets, favourites and hidden flags on disk.
// Tests: tests/platform/photos/PhotoStoreTest.cpp, PhotoChangeTest.cpp
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::photos {

struct LibrarySnapshot;

// The newer interface's error domain and the codes this library answers.
inline constexpr const char* kPhotosErrorDomain = "PHPhotosErrorDomain";
inline constexpr std::int64_t kPhotosErrorIdentifierNotFound = 3201;
inline constexpr std::int64_t kPhotosErrorChangeNotSupported = 3300;
inline constexpr std::int64_t kPhotosErrorInvalidResource = 3302;
inline constexpr std::int64_t kPhotosErrorAccessRestricted = 3310;
inline constexpr std::int64_t kPhotosErrorAccessUserDenied = 3311;
inline constexpr std::int64_t kPhotosErrorUserCancelled = 3072;

enum class MediaType { Unknown = 0, Image = 1, Video = 2, Audio = 3 };

// A place in degrees (south and west negative) and metres above sea level.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    friend bool operator==(const Location&, const Location&) = default;
};

// What the library knows of one file.
struct AssetRecord {
    std::string localIdentifier;
    std::string relativePath;     // inside the library folder, "/"-separated
    std::string albumIdentifier;  // "" for a file at the library's top
    MediaType mediaType = MediaType::Image;
    int storedWidth = 0;  // pixels of the bitmap as stored, before the orientation
    int storedHeight = 0;
    int exifOrientation = 1;  // 1 to 8
    std::string uti;          // "public.jpeg", "public.png", "com.apple.quicktime-movie", ...
    std::uint64_t fileSize = 0;
    foundation::Date creationDate;
    std::optional<foundation::Date> modificationDate;
    std::optional<Location> location;

    // The size as shown: sides swapped for EXIF orientations 5 to 8.
    int pixelWidth() const { return exifOrientation >= 5 ? storedHeight : storedWidth; }
    int pixelHeight() const { return exifOrientation >= 5 ? storedWidth : storedHeight; }
    // The identifier's part before the first "/" (the assets-library URL's id).
    std::string shortIdentifier() const;
    // The file name extension in upper case as the assets-library URL gives it ("JPG", "PNG").
    std::string urlExtension() const;
};

struct AlbumRecord {
    std::string localIdentifier;
    std::string title;         // the folder's name
    std::string relativePath;  // the folder, relative to the library
};

// One file to add to the library.
struct ImportItem {
    std::string localIdentifier;  // chosen ahead (a placeholder's); empty for a new one
    foundation::Data data;        // the whole file
    std::string fileName;         // the name wished for; empty gives "IMG_nnnn.<type>"
    // Added once: a photo the library holds under the name wished for (or one of its numbered
    // forms) with exactly these bytes stands for the item, which adds nothing then (an earlier
    // import of the same file whose caller was ended before it could remove its file).
    bool once = false;
};

// Identifiers of the assets a committed change touched, and the library after it.
struct StoreChange {
    std::vector<std::string> inserted;
    std::vector<std::string> removed;
    std::vector<std::string> changed;
    bool albumsChanged = false;  // album folders came or went
    std::shared_ptr<const LibrarySnapshot> after;
    bool empty() const { return inserted.empty() && removed.empty() && changed.empty() && !albumsChanged; }
};

class StoreObserver {
public:
    virtual ~StoreObserver() = default;
    virtual void photoStoreDidChange(const StoreChange& change) = 0;
};

class PhotoStore : public std::enable_shared_from_this<PhotoStore> {
public:
    static constexpr const char* kIndexFileName = ".snapora-library.sqlite";
    static constexpr const char* kStagingFolderName = ".staging";
    // Staged files older than this (seconds) are leftovers of a killed process.
    static constexpr double kAbandonedStagedFileAge = 60;

    // The library of this process, at defaultRoot(), made on first use.
    static std::shared_ptr<PhotoStore> shared();
    // Forgets the shared store; the next shared() reads the environment again.
    static void resetForTesting();
    // SNAPORA_PHOTOS when set, else <sandbox home>/Pictures.
    static std::filesystem::path defaultRoot();
    // A new identifier of the library's form.
    static std::string newLocalIdentifier();

    explicit PhotoStore(std::filesystem::path root);
    ~PhotoStore();
    PhotoStore(const PhotoStore&) = delete;
    PhotoStore& operator=(const PhotoStore&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The serial queue the interfaces write and call back on.
    const std::shared_ptr<dispatch::DispatchQueue>& queue() const { return queue_; }

    // Every asset, oldest first (creation date, then path).
    std::vector<AssetRecord> assets();
    std::vector<AlbumRecord> albums();
    std::optional<AssetRecord> assetWithIdentifier(std::string_view localIdentifier);
    std::optional<AlbumRecord> albumWithIdentifier(std::string_view localIdentifier);
    // The asset whose identifier begins with this short identifier (the assets-library id).
    std::optional<AssetRecord> assetWithShortIdentifier(std::string_view shortIdentifier);
    std::filesystem::path fileOfAsset(const AssetRecord& record) const { return root_ / record.relativePath; }

    // Adds the items, all or none; on success `added` receives their records in item order.
    // Errors: kPhotosErrorDomain/kPhotosErrorInvalidResource for data that is no decodable
    // image; the file error (kCocoaErrorDomain: 513 no permission, 640 out of space, ...) when
    // the library folder cannot be written.
    [[nodiscard]] std::optional<foundation::Error> importItems(const std::vector<ImportItem>& items,
                                                               std::vector<AssetRecord>* added = nullptr);

    // Removes the assets' files, all or none; unknown identifiers are passed over. Errors: the
    // file error of the first file that cannot be moved (nothing is removed then).
    [[nodiscard]] std::optional<foundation::Error> deleteAssets(const std::vector<std::string>& localIdentifiers);

    // The library as it is now (the folder walked first when it may have changed, see above);
    // the same object while nothing changes.
    std::shared_ptr<const LibrarySnapshot> snapshot();
    // Rescans the folder now and tells the observers what changed (tests and the watcher).
    void refresh();

    // Observers are held weakly and told on the store's queue, one change after the other.
    // From the first read on, the folder is watched (inotify) for changes made by hand.
    void addObserver(const std::shared_ptr<StoreObserver>& observer);
    void removeObserver(const StoreObserver* observer);
    // True while the inotify watch runs.
    bool isWatchingFolder();

    // Walks of the library folder since the store was made.
    std::int64_t folderWalksForTesting();
    // Files whose facts (signature, header, metadata) were read since the store was made.
    std::int64_t filesReadForTesting();

    // Makes the deletion's move of its n-th file (counting from 0) fail as a write-protected
    // folder would, until reset with -1 (tests: the put-back path cannot be reached by
    // permissions where the tests run with every right).
    static void failDeletionMoveForTesting(int n);

    // The steps of an import a test may stop the process at: its files placed in the folder but
    // not yet in the index, and the index committed before the caller has heard of it.
    enum class ImportStep { Placed, Committed };
    // Runs the function at each such step of every import (tests: kills at the very step); nullptr
    // removes it.
    static void setImportStepHookForTesting(std::function<void(ImportStep)> hook);

    // Rows of the index written (inserted, replaced or deleted) since the store opened it.
    std::int64_t indexRowsWrittenForTesting();

private:
    struct Index;
    struct IndexWrites;
    class FolderWatch;

    // Rescans; answers what changed (empty when nothing did).
    StoreChange scanLocked();
    // Rescans only when the folder may have changed since the last walk (see above).
    StoreChange scanIfChangedLocked();
    // Forgets what the watch saw so far (a walk is about to see it).
    void clearFolderChangeLocked();
    // The snapshot of the index as it is now (made again only after a change).
    std::shared_ptr<const LibrarySnapshot> snapshotLocked();
    // Queues the change, with the snapshot after it, for the observers (under the lock, so
    // changes are told in the order they were made).
    void notifyLocked(StoreChange change);
    void startWatchingLocked();
    void loadIndexLocked();
    // Reads the rows of the index open in `into` into it; SQLite's last result: SQLITE_DONE once
    // every row is read.
    int readIndexLocked(Index& into);
    // Opens and reads an index that another process held locked past the wait at the opening,
    // once the lock is gone, and writes this run's rows into it (its own identifiers kept for the
    // files it names); false while it stays locked or cannot be used.
    bool adoptIndexAfterLockLocked();
    // The identifier the index holds for what this run knows by `identifier`.
    std::string identifierOnDisk(const std::string& identifier) const;
    // Closes and removes a damaged index and opens a new, empty one.
    void startIndexAfreshLocked();
    // Closes an index that is not the library's, sets it aside whole and opens a new, empty one
    // (`what`: what in it is not the library's, for the log); when it cannot be moved it is left
    // as it is and not used.
    void setIndexAsideLocked(const std::string& what);
    void migrateLegacyIndexLocked();
    // Brings an index written in an older format up to date (creation dates to the fraction of
    // a second), in one transaction.
    void upgradeIndexLocked();
    void removeAbandonedStagedFilesLocked();
    // Writes the named rows from the in-memory index in one transaction; false (logged once)
    // when the index cannot be written. Damage met on the way starts the index afresh with every
    // row (`rewritingAfresh` for that one write).
    bool commitLocked(const IndexWrites& writes, bool rewritingAfresh = false);

    std::filesystem::path root_;
    std::shared_ptr<dispatch::DispatchQueue> queue_;
    std::mutex mutex_;
    std::unique_ptr<Index> index_;
    std::vector<std::weak_ptr<StoreObserver>> observers_;
    std::shared_ptr<const LibrarySnapshot> snapshot_;
    std::uint64_t version_ = 1;  // raised by every change of the index
    std::unique_ptr<FolderWatch> watch_;
    std::vector<std::unique_ptr<FolderWatch>> retiredWatches_;  // stopped once the lock is let go
    bool watchFailureLogged_ = false;
    bool closing_ = false;
    bool walked_ = false;  // the folder was walked since the watch began
    std::int64_t folderWalks_ = 0;
    std::int64_t filesRead_ = 0;
};

}  // namespace platform::photos
