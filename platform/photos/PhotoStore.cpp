#include "platform/photos/PhotoStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"

namespace platform::photos {

namespace fs = std::filesystem;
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
    const Value& exif = props[graphics::kImagePropertyExifDictionary];
    const Value& tiff = props[graphics::kImagePropertyTIFFDictionary];
    if (auto date = exifDate(exif["DateTimeOriginal"])) {
        record.creationDate = *date;
    } else if (auto tiffDate = exifDate(tiff["DateTime"])) {
        record.creationDate = *tiffDate;
    }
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

Value encodeRecord(const AssetRecord& r, std::int64_t stamp) {
    Dictionary d{{"id", r.localIdentifier},
                 {"album", r.albumIdentifier},
                 {"mediaType", static_cast<int>(r.mediaType)},
                 {"width", r.storedWidth},
                 {"height", r.storedHeight},
                 {"orientation", r.exifOrientation},
                 {"uti", r.uti},
                 {"size", static_cast<std::int64_t>(r.fileSize)},
                 {"stamp", stamp},
                 {"created", r.creationDate.timeIntervalSinceReferenceDate()}};
    if (r.modificationDate) d.emplace("modified", r.modificationDate->timeIntervalSinceReferenceDate());
    if (r.location) {
        d.emplace("latitude", r.location->latitude);
        d.emplace("longitude", r.location->longitude);
        d.emplace("altitude", r.location->altitude);
    }
    return Value(std::move(d));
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

// Writes a file and flushes it to the disk; the error of the failing call otherwise.
std::optional<Error> writeFlushed(const fs::path& path, const Data& data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return FileManager::errorForErrno(errno, path.string(), FileManager::Access::Write);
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

struct PhotoStore::Index {
    struct Entry {
        AssetRecord record;
        std::int64_t stamp = 0;
    };
    std::map<std::string, Entry> files;          // by relative path
    std::map<std::string, std::string> albums;   // folder -> identifier
    std::int64_t nextNumber = 1;
    bool loaded = false;
    bool dirty = false;
    bool writeFailureLogged = false;  // a read-only library says so once, not on every read
};

void PhotoStore::loadIndexLocked() {
    if (index_->loaded) return;
    index_->loaded = true;
    fs::path file = root_ / kIndexFileName;
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    foundation::Error error;
    auto list = foundation::PropertyListSerialization::propertyListWithContentsOfFile(file.string(), &error);
    if (!list || !list->isDictionary()) {
        foundation::log("Photo library: the index " + file.string() + " is damaged; identifiers start afresh");
        return;
    }
    const Value& root = *list;
    if (const Dictionary* files = root["files"].asDictionary()) {
        for (const auto& [path, entry] : *files) {
            index_->files[path] = Index::Entry{decodeRecord(path, entry), entry["stamp"].integerValue()};
        }
    }
    if (const Dictionary* albums = root["albums"].asDictionary()) {
        for (const auto& [path, id] : *albums) index_->albums[path] = id.stringValue();
    }
    index_->nextNumber = std::max<std::int64_t>(1, root["nextNumber"].integerValue());
}

void PhotoStore::saveIndexLocked() {
    Dictionary files;
    for (const auto& [path, entry] : index_->files) files.emplace(path, encodeRecord(entry.record, entry.stamp));
    Dictionary albums;
    for (const auto& [path, id] : index_->albums) albums.emplace(path, id);
    Value list(Dictionary{{"version", 1},
                          {"nextNumber", index_->nextNumber},
                          {"files", std::move(files)},
                          {"albums", std::move(albums)}});
    auto bytes = foundation::PropertyListSerialization::dataWithPropertyList(list, foundation::PropertyListFormat::Binary);
    foundation::Error error;
    if (!bytes || !FileManager::defaultManager().writeDataAtomically((root_ / kIndexFileName).string(), *bytes, &error)) {
        if (!index_->writeFailureLogged) {
            foundation::log("Photo library: cannot write the index in " + root_.string() + ": " +
                            error.localizedDescription());
        }
        index_->writeFailureLogged = true;
        return;
    }
    index_->dirty = false;
    index_->writeFailureLogged = false;
}

void PhotoStore::scanLocked() {
    loadIndexLocked();
    std::set<std::string> seenFiles;
    std::set<std::string> seenAlbums;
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
        seenFiles.insert(relative);

        std::string albumFolder = relative.find('/') == std::string::npos ? "" : relative.substr(0, relative.find('/'));
        std::string albumId;
        if (!albumFolder.empty()) {
            auto& id = index_->albums[albumFolder];
            if (id.empty()) {
                id = newLocalIdentifier();
                index_->dirty = true;
            }
            albumId = id;
        }

        std::int64_t stamp = modificationStamp(entry);
        std::uint64_t size = entry.file_size(typeError);
        auto known = index_->files.find(relative);
        if (known != index_->files.end() && known->second.stamp == stamp && known->second.record.fileSize == size &&
            known->second.record.albumIdentifier == albumId) {
            continue;
        }
        // A new file, or one changed since it was last read: read its facts again, keeping its
        // identifier when it had one.
        AssetRecord record;
        record.relativePath = relative;
        record.localIdentifier = known != index_->files.end() ? known->second.record.localIdentifier : newLocalIdentifier();
        record.albumIdentifier = albumId;
        record.mediaType = type;
        record.uti = sniffUTI(entry.path());
        applyFileDates(record, entry.path());
        if (type == MediaType::Image) applyProperties(record, graphics::ImageMetadata::readFile(entry.path()));
        index_->files[relative] = Index::Entry{std::move(record), stamp};
        index_->dirty = true;
    }
    // Files and folders that went away.
    for (auto f = index_->files.begin(); f != index_->files.end();) {
        if (seenFiles.count(f->first)) {
            ++f;
        } else {
            f = index_->files.erase(f);
            index_->dirty = true;
        }
    }
    for (auto a = index_->albums.begin(); a != index_->albums.end();) {
        if (seenAlbums.count(a->first)) {
            ++a;
        } else {
            a = index_->albums.erase(a);
            index_->dirty = true;
        }
    }
    for (const auto& folder : seenAlbums) {
        auto& id = index_->albums[folder];
        if (id.empty()) {
            id = newLocalIdentifier();
            index_->dirty = true;
        }
    }
    std::error_code rootError;
    if (index_->dirty && fs::is_directory(root_, rootError)) saveIndexLocked();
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

PhotoStore::~PhotoStore() = default;

std::vector<AssetRecord> PhotoStore::assets() {
    std::vector<AssetRecord> result;
    {
        std::lock_guard lock(mutex_);
        scanLocked();
        result.reserve(index_->files.size());
        for (const auto& [path, entry] : index_->files) result.push_back(entry.record);
    }
    std::stable_sort(result.begin(), result.end(), [](const AssetRecord& a, const AssetRecord& b) {
        return a.creationDate < b.creationDate;
    });
    return result;
}

std::vector<AlbumRecord> PhotoStore::albums() {
    std::lock_guard lock(mutex_);
    scanLocked();
    std::vector<AlbumRecord> result;
    for (const auto& [path, id] : index_->albums) {
        result.push_back(AlbumRecord{id, fs::path(path).filename().string(), path});
    }
    return result;
}

std::optional<AssetRecord> PhotoStore::assetWithIdentifier(std::string_view localIdentifier) {
    std::lock_guard lock(mutex_);
    scanLocked();
    for (const auto& [path, entry] : index_->files) {
        if (entry.record.localIdentifier == localIdentifier) return entry.record;
    }
    return std::nullopt;
}

std::optional<AlbumRecord> PhotoStore::albumWithIdentifier(std::string_view localIdentifier) {
    for (auto& album : albums()) {
        if (album.localIdentifier == localIdentifier) return album;
    }
    return std::nullopt;
}

std::optional<AssetRecord> PhotoStore::assetWithShortIdentifier(std::string_view shortIdentifier) {
    if (shortIdentifier.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    scanLocked();
    for (const auto& [path, entry] : index_->files) {
        if (entry.record.shortIdentifier() == shortIdentifier) return entry.record;
    }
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
    fs::path staging = root_ / kStagingFolderName;
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec) return fail(FileManager::errorForErrno(ec.value(), staging.string(), FileManager::Access::Write));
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
    std::vector<fs::path> placed;
    {
        std::lock_guard lock(mutex_);
        scanLocked();
        auto undo = [&] {
            for (const auto& f : placed) ::unlink(f.c_str());
            for (const auto& r : records) index_->files.erase(r.relativePath);
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::string base = baseFileName(items[i], utis[i]);
            fs::path target;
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
                if (index_->files.count(name)) continue;
                result = placeWithoutReplacing(staged[i], target);
            }
            if (result != 0) {
                undo();
                return fail(FileManager::errorForErrno(result, target.string(), FileManager::Access::Write));
            }
            placed.push_back(target);

            AssetRecord record;
            record.relativePath = target.filename().string();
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
        }
        flushFolder(root_);
        index_->dirty = true;
        saveIndexLocked();
        if (index_->dirty) {
            // Without the index the new files would lose their identifiers: take them back.
            undo();
            return fail(Error(foundation::kCocoaErrorDomain, foundation::kFileWriteUnknownError,
                              Dictionary{{foundation::kLocalizedDescriptionKey, "The library's index cannot be written."}}));
        }
    }

    StoreChange change;
    for (const auto& r : records) change.inserted.push_back(r.localIdentifier);
    notify(std::move(change));
    if (added) *added = std::move(records);
    return std::nullopt;
}

void PhotoStore::addObserver(const std::shared_ptr<StoreObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
}

void PhotoStore::removeObserver(const StoreObserver* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const std::weak_ptr<StoreObserver>& o) {
        auto locked = o.lock();
        return !locked || locked.get() == observer;
    });
}

void PhotoStore::notify(StoreChange change) {
    std::vector<std::weak_ptr<StoreObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        observers = observers_;
    }
    if (observers.empty()) return;
    dispatch::DispatchQueue::global()->async([observers = std::move(observers), change = std::move(change)] {
        for (const auto& weak : observers) {
            if (auto observer = weak.lock()) observer->photoStoreDidChange(change);
        }
    });
}

}  // namespace platform::photos
