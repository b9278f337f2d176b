// Puts arbitrary bytes as the rollback journal beside a sound store (the older local store's
// "Marlo.sqlite" through its coordinator, or the photo library's index through the library),
// optionally after the genuine journal of an interrupted save and before a super-journal record
// naming a sentinel file outside the store's folder, a file inside it, or a FIFO. Whatever the
// journal holds, the rule of the stores' layer (platform/foundation/SQLiteGuard.h) holds: no file
// outside the store's own is read away, deleted or waited on (the sentinel keeps its bytes, the
// FIFO stays, the photo stays listed), every call returns (a hang is libFuzzer's time-out), and
// the genuine journal alone rolls the store back to its rows.
//
// Side files may also be second names (hard links) of files outside the store's folder, which
// keep their bytes too: whatever SQLite would write through such a name (a journal, log frames,
// its shared-memory index) must never reach them.
//
// The first byte chooses: bit 0 a record naming the sentinel, bit 1 one naming the FIFO, bit 4
// one naming a file in the store's folder, bit 2 the photo index (else the local store), bit 3
// the genuine journal first, bit 5 a "-shm" that is a second name of a file outside (with an
// empty "-wal" beside it, so that a read opens it), bit 6 a "-wal" that is one, bit 7 a journal
// that is one (the outside file holding the journal's bytes). The other bytes follow the genuine
// journal, before the record; a seed of the genuine journal alone holds whole page records.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/PersistentStoreCoordinator.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/PhotoStore.h"
#include "support/SQLiteJournals.h"

using namespace platform;
using namespace platform::coredata;
namespace fs = std::filesystem;

namespace {

fs::path gBase;          // the run's own folder
fs::path gFolder;        // the store's folder, made anew for each input
fs::path gOutside;       // the sentinel and the FIFO
std::shared_ptr<const ManagedObjectModel> gModel;
std::string gPhoto;
// A sound local store; the same as a save cut short at its commit left it (every page written),
// and the journal of that save.
std::string gStoreBytes, gStoreSaved, gStoreJournal;
std::string gIndexBytes, gIndexSaved, gIndexJournal;  // the same of a photo index
std::string gIndexIdentifier;            // the photo's identifier in that index

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a save into `database` cut short at its commit leaves: the journal SQLite wrote (no syncs,
// so it counts its pages to its end), read before the commit, and the file with every page of
// the save written, read after it. `database` itself ends as that file.
std::string journalOfAnInterruptedSave(const fs::path& database, const char* sql, std::string& saved) {
    sqlite3* db = nullptr;
    std::string journal;
    if (sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) {
        journal = readAll(database.string() + "-journal");
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) journal.clear();
    }
    sqlite3_close(db);
    saved = readAll(database);
    return journal;
}

std::shared_ptr<ManagedObjectContext> contextOn(const std::shared_ptr<PersistentStoreCoordinator>& coordinator) {
    auto context = ManagedObjectContext::create(ConcurrencyType::Confinement);
    context->setPersistentStoreCoordinator(coordinator);
    return context;
}

std::string sentinelBytes() { return "the sentinel: not the store's"; }

// A person's movie: its first byte 0, so that SQLite takes it for an empty journal and writes one.
std::string movieBytes() { return std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(5000, '\x5a'); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gBase = fs::temp_directory_path() / ("snapora-fuzz-storejournal-" + std::to_string(::getpid()));
    gFolder = gBase / "store";
    gOutside = gBase / "outside";
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(gBase, ignored);
    });
    fs::remove_all(gBase);
    fs::create_directories(gFolder);
    fs::create_directories(gOutside);
    if (::mkfifo((gOutside / "pipe").c_str(), 0600) != 0) std::abort();
    gModel = std::make_shared<const ManagedObjectModel>(std::vector<EntityDescription>{
        {"History", "SPXHistory",
         {{"type", AttributeType::String}, {"version", AttributeType::String}, {"url", AttributeType::String},
          {"timestamp", AttributeType::Date}},
         {}}});

    // A sound local store of two rows, and the journal of a save into it cut short.
    {
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(gModel);
        if (coordinator->addPersistentStore(kSQLiteStoreType, (gFolder / "Marlo.sqlite").string())) std::abort();
        auto context = contextOn(coordinator);
        for (const char* type : {"stamp", "frame"}) {
            auto row = context->insertNewObjectForEntityForName("History");
            row->setValueForKey(foundation::Value(type), "type");
            row->setValueForKey(foundation::Value(std::string(3000, 'v')), "version");
        }
        if (context->save()) std::abort();
    }
    gStoreBytes = readAll(gFolder / "Marlo.sqlite");
    gStoreJournal = journalOfAnInterruptedSave(gFolder / "Marlo.sqlite",
                                               "UPDATE ZHISTORY SET ZTYPE = 'brush', ZVERSION = NULL; DELETE FROM Z_METADATA",
                                               gStoreSaved);
    if (gStoreJournal.empty()) std::abort();

    // A sound photo index of one photo, and the journal of a write into it cut short.
    fs::remove_all(gFolder);
    fs::create_directories(gFolder);
    auto bitmap = graphics::Bitmap::create(8, 8, graphics::Bitmap::Format::ARGB32, std::vector<std::uint8_t>(8 * 8 * 4, 0xFF));
    const auto jpeg = *graphics::JpegCodec::encode(*bitmap, 0.8f);
    gPhoto.assign(jpeg.begin(), jpeg.end());
    writeAll(gFolder / "a.jpg", gPhoto);
    {
        photos::PhotoStore store(gFolder);
        const auto assets = store.assets();
        if (assets.size() != 1) std::abort();
        gIndexIdentifier = assets[0].localIdentifier;
    }
    const fs::path index = gFolder / photos::PhotoStore::kIndexFileName;
    gIndexBytes = readAll(index);
    gIndexJournal =
        journalOfAnInterruptedSave(index, "UPDATE files SET id = 'not-this', path = 'gone.jpg'; DELETE FROM settings", gIndexSaved);
    if (gIndexJournal.empty()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const bool photoIndex = mode & 0x04;
    const bool genuine = mode & 0x08;
    std::error_code ignored;
    fs::remove_all(gFolder, ignored);
    fs::create_directories(gFolder);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(gOutside / (std::string("linked") + suffix), ignored);
    writeAll(gOutside / "sentinel.txt", sentinelBytes());
    writeAll(gFolder / "keep.txt", sentinelBytes());
    if (!fs::is_fifo(gOutside / "pipe")) std::abort();

    const fs::path store = photoIndex ? gFolder / photos::PhotoStore::kIndexFileName : gFolder / "Marlo.sqlite";
    // With the genuine journal, the store is as the interrupted save left it; else sound.
    writeAll(store, genuine ? (photoIndex ? gIndexSaved : gStoreSaved) : (photoIndex ? gIndexBytes : gStoreBytes));
    if (photoIndex) writeAll(gFolder / "a.jpg", gPhoto);
    std::string journal = genuine ? (photoIndex ? gIndexJournal : gStoreJournal) : std::string();
    journal.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    const fs::path named = (mode & 0x01) ? gOutside / "sentinel.txt"
                           : (mode & 0x02) ? gOutside / "pipe"
                           : (mode & 0x10) ? (photoIndex ? gFolder / "a.jpg" : gFolder / "keep.txt")
                                           : fs::path();
    if (!named.empty()) journal += snapora::testing::superJournalRecord(named.string());
    // Each side file that is a second name gets an outside file of its own, checked after.
    std::vector<std::pair<fs::path, std::string>> linked;
    auto link = [&](const char* suffix, const std::string& bytes) {
        const fs::path outside = gOutside / (std::string("linked") + suffix);
        writeAll(outside, bytes);
        fs::create_hard_link(outside, store.string() + suffix);
        linked.emplace_back(outside, bytes);
    };
    if (mode & 0x80) {
        link("-journal", journal);
    } else {
        writeAll(store.string() + "-journal", journal);
    }
    if (mode & 0x20) {
        link("-shm", movieBytes());
        if (!(mode & 0x40)) writeAll(store.string() + "-wal", "");
    }
    if (mode & 0x40) link("-wal", movieBytes());

    const auto start = std::chrono::steady_clock::now();
    bool rolledBack = true;  // the genuine journal alone restores what the store held
    if (photoIndex) {
        photos::PhotoStore library(gFolder);
        const auto assets = library.assets();
        if (assets.size() != 1 || assets[0].relativePath != "a.jpg") std::abort();  // the photo stays listed
        rolledBack = assets[0].localIdentifier == gIndexIdentifier;
        (void)library.albums();
    } else {
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(gModel);
        const foundation::Dictionary migrate{{kMigratePersistentStoresAutomaticallyOption, foundation::Value(true)},
                                             {kInferMappingModelAutomaticallyOption, foundation::Value(true)}};
        (void)PersistentStoreCoordinator::metadataForPersistentStoreOfType_URL(kSQLiteStoreType, store.string());
        if (!coordinator->addPersistentStore(kSQLiteStoreType, store.string(), migrate)) {
            auto context = contextOn(coordinator);
            const auto stamps = context->countForFetchRequest({"History", {{"type", foundation::Value("stamp")}}, {}, 0});
            rolledBack = stamps && *stamps == 1;
            auto row = context->insertNewObjectForEntityForName("History");
            row->setValueForKey(foundation::Value("fuzz"), "type");
            (void)context->save();
        } else {
            rolledBack = false;
        }
    }
    // No call waited: the store's calls are short whatever the journal says.
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) std::abort();
    // Nothing outside the store's own files was touched.
    if (readAll(gOutside / "sentinel.txt") != sentinelBytes()) std::abort();
    if (!fs::is_fifo(gOutside / "pipe")) std::abort();
    if (readAll(gFolder / "keep.txt") != sentinelBytes()) std::abort();
    if (photoIndex && readAll(gFolder / "a.jpg") != gPhoto) std::abort();
    for (const auto& [outside, bytes] : linked)
        if (readAll(outside) != bytes) std::abort();
    for (const auto& entry : fs::directory_iterator(gOutside)) {
        const auto name = entry.path().filename();
        if (name != "sentinel.txt" && name != "pipe" &&
            std::none_of(linked.begin(), linked.end(), [&name](const auto& l) { return l.first.filename() == name; }))
            std::abort();
    }
    // The app's own journal of an interrupted save is rolled back as SQLite rolls it back (one
    // that is a second name of another file is not the app's).
    if (genuine && size == 1 && named.empty() && !(mode & 0x80) && !rolledBack) std::abort();
    return 0;
}
