// Feeds arbitrary bytes as the older local store's SQLite file ("Marlo.sqlite", its one entity
// History): the coordinator opens it with an inferred migration as the data manager does, or
// refuses it; a refused file is left byte for byte as it was. An opened store answers its
// metadata, counts and rows (or a clear error), and a row saved to a writable one is found again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/PersistentStoreCoordinator.h"

using namespace platform;
using namespace platform::coredata;

namespace {
std::filesystem::path gFolder;
std::shared_ptr<const ManagedObjectModel> gModel;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-localstore-" + std::to_string(::getpid()));
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    // The data manager's model, as SPXHistory describes it.
    gModel = std::make_shared<const ManagedObjectModel>(std::vector<EntityDescription>{
        {"History", "SPXHistory",
         {{"type", AttributeType::String}, {"version", AttributeType::String}, {"url", AttributeType::String},
          {"timestamp", AttributeType::Date}},
         {}}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    std::filesystem::create_directories(gFolder);
    const auto path = gFolder / "Marlo.sqlite";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    (void)PersistentStoreCoordinator::metadataForPersistentStoreOfType_URL(kSQLiteStoreType, path.string());
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(gModel);
    const foundation::Dictionary migrate{{kMigratePersistentStoresAutomaticallyOption, foundation::Value(true)},
                                         {kInferMappingModelAutomaticallyOption, foundation::Value(true)}};
    if (coordinator->addPersistentStore(kSQLiteStoreType, path.string(), migrate)) {
        if (readAll(path) != bytes) std::abort();  // a refused store is never rewritten
        return 0;
    }
    auto context = ManagedObjectContext::create(ConcurrencyType::Confinement);
    context->setPersistentStoreCoordinator(coordinator);
    const auto before = context->countForFetchRequest({"History", {}, {}, 0});
    (void)context->countForFetchRequest({"History", {{"type", foundation::Value("stamp")}}, {}, 0});
    (void)context->executeFetchRequest({"History", {}, {{"version", false}}, 1});
    auto row = context->insertNewObjectForEntityForName("History");
    row->setValueForKey(foundation::Value("fuzz"), "type");
    if (!context->save() && before) {
        const auto after = context->countForFetchRequest({"History", {{"type", foundation::Value("fuzz")}}, {}, 0});
        if (after && *after == 0) std::abort();  // saved, yet not found
    }
    return 0;
}
