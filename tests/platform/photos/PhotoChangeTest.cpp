// Change details of fetch results: after random edits of the library folder (and the library's
// own writes), applying each change's details to the list a caller keeps must give the list a
// fresh fetch gives, for every kind of fetch the gallery makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>


#include "PhotoFixtures.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/photos/Asset.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/CollectionList.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/AlertView.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::photos;
using namespace snapora::testing::photos;
using platform::foundation::DeviceProfile;

// Collects the changes told to an observer until a test takes them. The callbacks are expected on
// the library's queue while the tests read from their own thread, so both sides go through the
// mutex.
class Recorder : public PhotoLibraryChangeObserver {
public:
    void photoLibraryDidChange(const PhotoLibraryChange& change) override {
        std::lock_guard lock(mutex_);
        changes_.push_back(change);
        // Once false this stays false: a single callback off the library's queue is still seen at
        // the end of a long test.
        onLibraryQueue_ = onLibraryQueue_ && PhotoLibrary::sharedPhotoLibrary()->queue()->isCurrent();
    }
    std::vector<PhotoLibraryChange> take() {
        std::lock_guard lock(mutex_);
        // Leaves an empty list behind, so a change is handed out once. Tests also call this after
        // their set-up, just to drop the changes the set-up caused.
        return std::exchange(changes_, {});
    }
    bool allOnLibraryQueue() {
        std::lock_guard lock(mutex_);
        return onLibraryQueue_;
    }

private:
    std::mutex mutex_;
    std::vector<PhotoLibraryChange> changes_;
    bool onLibraryQueue_ = true;
};

template <class T>
std::vector<std::string> idsOf(const FetchResult<T>& result) {
    // The order of the result is kept, so comparing two of these lists compares the order of the
    // objects as well.
    std::vector<std::string> ids;
    for (const auto& o : result) ids.push_back(o->localIdentifier());
    return ids;
}

// A list a caller keeps up to date from change details alone, the way the gallery's data
// controllers keep theirs.
template <class T>
struct Followed {
    std::string name;
    // The result the next change is measured against. It moves forward together with the list, and
    // after a completed step both describe the same objects in the same order.
    std::shared_ptr<FetchResult<T>> result;
    std::vector<std::shared_ptr<T>> list;
    int incrementalSteps = 0;  // details applied index by index
    int wholeSteps = 0;        // details that only gave the new result

    // Brings the list from the old result to the new one. The order is fixed: removals in the old
    // numbering, then insertions and replacements in the new one. A failed ASSERT leaves only this
    // function, with the old result still in place, so the calling test has to look for fatal
    // failures itself.
    void follow(const PhotoLibraryChange& change) {
        auto details = change.changeDetailsForFetchResult(result);
        // No details means the change did not touch this fetch, so the list and the result both
        // stay.
        if (!details) return;
        // The conditional picks one of the two counters itself, not a copy of its value, so the
        // increment reaches the member.
        ++(details->hasIncrementalChanges() ? incrementalSteps : wholeSteps);
        // Compares pointers: the details must start from the very result object that was passed
        // in.
        ASSERT_EQ(details->fetchResultBeforeChanges(), result) << name;
        if (!details->hasIncrementalChanges()) {
            list = details->fetchResultAfterChanges()->objects();
        } else {
            auto removed = details->removedIndexes();
            // Removed indexes count in the old list, so they are erased from the back. With {1,
            // 4}, erasing 1 first would move old item 4 to position 3, and the next erase would
            // hit its neighbour.
            for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
                ASSERT_LT(*it, list.size()) << name;
                list.erase(list.begin() + static_cast<long>(*it));
            }
            const auto& after = *details->fetchResultAfterChanges();
            // Inserted indexes count in the new list and are taken front to back, so the items
            // before each one are already in place. An index equal to the size is allowed and
            // appends.
            for (std::size_t i : details->insertedIndexes()) {
                ASSERT_LE(i, list.size()) << name;
                list.insert(list.begin() + static_cast<long>(i), after.objectAtIndex(i));
            }
            // Changed indexes use the new numbering too, so they fit only after the removals and
            // insertions. The identifier check makes sure that a changed entry is the same object
            // with new content, not another one that took its place.
            for (std::size_t i : details->changedIndexes()) {
                ASSERT_LT(i, list.size()) << name;
                ASSERT_EQ(list[i]->localIdentifier(), after.objectAtIndex(i)->localIdentifier()) << name;
                list[i] = after.objectAtIndex(i);
            }
            // Objects not reported changed must be unchanged.
            for (std::size_t i = 0; i < list.size() && i < after.count(); ++i) {
                EXPECT_TRUE(list[i]->hasSameContent(*after.objectAtIndex(i))) << name << " at " << i;
            }
        }
        // The next change is asked for its details against this result. Keeping the old one would
        // apply the same steps twice.
        result = details->fetchResultAfterChanges();
    }

    // Compares content as well as identifiers, since a list with the right objects in the right
    // order could still hold outdated versions of them.
    void expectEqualTo(const FetchResult<T>& fresh) const {
        ASSERT_EQ(list.size(), fresh.count()) << name;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->localIdentifier(), fresh.objectAtIndex(i)->localIdentifier()) << name << " at " << i;
            EXPECT_TRUE(list[i]->hasSameContent(*fresh.objectAtIndex(i))) << name << " at " << i;
        }
    }
};

class PhotoChangeTest : public ::testing::Test {
protected:
    // Declared ahead of the recorder, so it is destroyed after it.
    EmptyPhotoLibrary emptyLibrary_;
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();

    void SetUp() override {
        DeviceProfile::resetForTesting();
        fs::create_directories(root());
        PhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(recorder_);
    }
    void TearDown() override { PhotoLibrary::sharedPhotoLibrary()->unregisterChangeObserver(recorder_.get()); }

    static fs::path root() { return PhotoLibrary::sharedPhotoLibrary()->store()->root(); }
    // Every change of the folder so far has been told to the observers.
    static void settle() {
        auto store = PhotoLibrary::sharedPhotoLibrary()->store();
        store->refresh();
        // The empty block waits its turn behind the work already on the store's queue, so once
        // this returns the notifications queued there have been delivered.
        store->queue()->sync([] {});
    }
    static FetchOptions stillsOnly() {
        FetchOptions options;
        options.predicate = [](const Asset& a) { return a.mediaType() == MediaType::Image; };
        return options;
    }
};

// Gives an EXIF date in June 2015 from a day and the minutes since midnight: 650 becomes 10:50:00.
// Minutes must stay below 1440, or the hour runs past 23.
std::string exifDate(int day, int minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "2015:06:%02d %02d:%02d:00", day, minutes / 60, minutes % 60);
    return text;
}

TEST_F(PhotoChangeTest, RandomFolderEditsAreFollowedExactlyByEveryFetch) {
    // The fixed seed gives the same sequence of numbers in each run, so a failing step can be met
    // again.
    std::mt19937 random(20150601);
    // Draws from 0 to n - 1, so n must be at least 1. The edit loop therefore checks for an empty
    // file list before it draws a file.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::vector<std::string> folders{"", "Trips/", "Pets/", "Pets/old/"};
    std::vector<fs::path> files;
    // Counts up and never back, so a new photo cannot take the name of one that was removed.
    int serial = 0;
    // Writes a new photo or overwrites an old one. Dates fall on only three days, so photos often
    // land near each other and moments grow, split and vanish. About one photo in three also gets
    // coordinates, with latitudes from 35.68 to 35.72.
    auto writePhoto = [&](const fs::path& path) {
        int day = 1 + pick(3);
        int minutes = pick(24 * 60);
        Dictionary props = pick(3) == 0 ? shotProperties(exifDate(day, minutes), 35.68 + pick(5) * 0.01, 139.69)
                                        : Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate(day, minutes)}}}};
        writeBytes(path, makeJpeg(8 + pick(8), 8 + pick(8), props));
    };
    for (int i = 0; i < 10; ++i) {
        files.push_back(root() / (folders[pick(4)] + "P" + std::to_string(serial++) + ".jpg"));
        writePhoto(files.back());
    }
    // Kept out of the file list, so no step removes or rewrites it. It belongs to the fetch of all
    // assets and must stay out of those limited to stills.
    writeBytes(root() / "clip.mov", Data{0, 0, 0, 20});
    settle();
    // Drops the changes caused by the set-up. The fetches below already include those files, so
    // their details do not belong to the followed lists.
    recorder_->take();

    const FetchOptions stills = stillsOnly();
    std::vector<Followed<Asset>> assetLists;
    std::vector<Followed<AssetCollection>> collectionLists;
    std::vector<Followed<CollectionList>> momentLists;
    // The list starts with the objects of the first fetch. From here on only change details may
    // alter it.
    auto followAssets = [&](std::string name, std::shared_ptr<FetchResult<Asset>> result) {
        assetLists.push_back({std::move(name), result, result->objects()});
    };
    auto followCollections = [&](std::string name, std::shared_ptr<FetchResult<AssetCollection>> result) {
        collectionLists.push_back({std::move(name), result, result->objects()});
    };
    followAssets("all", Asset::fetchAssetsWithOptions(nullptr));
    followAssets("stills newest first", [&] {
        FetchOptions o = stills;
        o.sortByCreationDateAscending = false;
        return Asset::fetchAssetsWithOptions(&o);
    }());
    followCollections("smart albums",
                      AssetCollection::fetchAssetCollectionsWithType_subtype_options(AssetCollectionType::SmartAlbum,
                                                                                     kAssetCollectionSubtypeAny, nullptr));
    followCollections("albums", AssetCollection::fetchAssetCollectionsWithType_subtype_options(
                                    AssetCollectionType::Album, kAssetCollectionSubtypeAny, nullptr));
    followCollections("moments", AssetCollection::fetchMomentsWithOptions(nullptr));
    auto clusters = CollectionList::fetchMomentListsWithSubtype_options(kCollectionListSubtypeMomentListCluster, nullptr);
    momentLists.push_back({"clusters", clusters, clusters->objects()});
    // The photos of every album and every moment, as the gallery's lists hold them; lists of
    // moments that appear later are followed from then on.
    std::set<std::string> followedCollections;
    auto followNewCollections = [&] {
        auto add = [&](const std::shared_ptr<FetchResult<AssetCollection>>& collections) {
            for (const auto& c : *collections) {
                // The insertion reports true only for an identifier not seen before, so a
                // collection is followed once however often this runs. One that vanishes stays
                // followed, and its list must go on matching what its query gives.
                if (followedCollections.insert(c->localIdentifier()).second) {
                    followAssets("photos of " + c->localIdentifier(), Asset::fetchAssetsInAssetCollection_options(*c, &stills));
                }
            }
        };
        add(AssetCollection::fetchAssetCollectionsWithType_subtype_options(AssetCollectionType::Album,
                                                                           kAssetCollectionSubtypeAny, nullptr));
        add(AssetCollection::fetchMomentsWithOptions(nullptr));
    };
    followNewCollections();

    for (int step = 0; step < 30; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // One to three edits are made before the library is told to look, so a single change can
        // mix removals, insertions and rewrites.
        for (int n = 1 + pick(3); n > 0; --n) {
            // Values 0 and 1 both add a photo, so about half the edits add and a quarter remove,
            // and the library tends to grow.
            int what = files.empty() ? 0 : pick(4);
            if (what <= 1) {  // a new photo
                files.push_back(root() / (folders[pick(4)] + "P" + std::to_string(serial++) + ".jpg"));
                writePhoto(files.back());
            } else if (what == 2) {  // a photo goes
                std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(files.size())));
                fs::remove(files[at]);
                // Keeps the list in step with the folder, so a later rewrite or removal picks a
                // file that exists.
                files.erase(files.begin() + static_cast<long>(at));
            } else {  // a photo is rewritten (new pixels, maybe a new date)
                writePhoto(files[static_cast<std::size_t>(pick(static_cast<int>(files.size())))]);
            }
        }
        settle();
        // Changes are applied in the order they were told, because the details of each one start
        // from the result the one before it left.
        for (const auto& change : recorder_->take()) {
            for (auto& f : assetLists) f.follow(change);
            for (auto& f : collectionLists) f.follow(change);
            for (auto& f : momentLists) f.follow(change);
        }
        for (auto& f : assetLists) {
            // Runs the fetch's own query again on the store's current snapshot. That gives the
            // expected list without any use of change details.
            f.expectEqualTo(*std::make_shared<FetchResult<Asset>>(f.result->query()(*PhotoLibrary::sharedPhotoLibrary()->store()->snapshot())));
        }
        for (auto& f : collectionLists) {
            f.expectEqualTo(FetchResult<AssetCollection>(f.result->query()(*PhotoLibrary::sharedPhotoLibrary()->store()->snapshot())));
        }
        for (auto& f : momentLists) {
            f.expectEqualTo(FetchResult<CollectionList>(f.result->query()(*PhotoLibrary::sharedPhotoLibrary()->store()->snapshot())));
        }
        // Fatal failures inside follow and expectEqualTo end only those functions. Without this
        // check the walk would go on with lists that are already wrong.
        if (HasFatalFailure()) return;
        // Comes after the comparison, when this step's changes are used up. A list fetched before
        // they were applied would already contain them and be given them a second time.
        followNewCollections();
    }
    // The walk moved photos both ways: index by index and, where a new date reordered them, whole.
    int incremental = 0, whole = 0;
    // The comma joins both additions into one loop body.
    for (const auto& f : assetLists) incremental += f.incrementalSteps, whole += f.wholeSteps;
    for (const auto& f : collectionLists) incremental += f.incrementalSteps, whole += f.wholeSteps;
    EXPECT_GT(incremental, 30);
    // At least one change must have come as a whole new result, or that branch of follow was never
    // tried.
    EXPECT_GT(whole, 0);
    // The followed lists are what the public fetches answer too.
    EXPECT_EQ(idsOf(*assetLists[0].result), idsOf(*Asset::fetchAssetsWithOptions(nullptr)));
    // Index 2 is the list of moments because it was the third to be followed, after smart albums
    // and albums. Changing the order of those calls breaks this line.
    EXPECT_EQ(idsOf(*collectionLists[2].result), idsOf(*AssetCollection::fetchMomentsWithOptions(nullptr)));
    EXPECT_TRUE(recorder_->allOnLibraryQueue());
}

TEST_F(PhotoChangeTest, ChangeDetailsNameWhatMovedInTheOldAndNewNumbering) {
    // Six photos ten minutes apart, from 00:00 to 00:50, so the number in a name is also the
    // photo's index in the first fetch.
    for (int i = 0; i < 6; ++i) writeBytes(root() / ("P" + std::to_string(i) + ".jpg"), makeJpeg(8, 8, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate(1, 10 * i)}}}}));
    settle();
    recorder_->take();
    auto before = Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(before->count(), 6u);

    // Photos 1 and 4 go, one arrives between 2 and 3, photo 5 is rewritten.
    fs::remove(root() / "P1.jpg");
    fs::remove(root() / "P4.jpg");
    // 00:25 lies between photo 2 at 00:20 and photo 3 at 00:30.
    writeBytes(root() / "N.jpg", makeJpeg(8, 8, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate(1, 25)}}}}));
    // The date stays 00:50, so the photo keeps its place in the order, and the width of 12 shows
    // which version the details carry.
    writeBytes(root() / "P5.jpg", makeJpeg(12, 8, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate(1, 50)}}}}));
    settle();
    auto changes = recorder_->take();
    ASSERT_FALSE(changes.empty());
    auto details = changes.back().changeDetailsForFetchResult(before);
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->hasIncrementalChanges());
    // Old numbering: P0 P1 P2 P3 P4 P5 loses items 1 and 4, which leaves P0 P2 P3 P5.
    EXPECT_EQ(details->removedIndexes(), (IndexSet{1, 4}));
    // New numbering: N goes in at 2, which gives P0 P2 N P3 P5.
    EXPECT_EQ(details->insertedIndexes(), (IndexSet{2}));
    // Index 4 is P5 in the new list. The 4 among the removed indexes was P4 in the old one, so the
    // two numbers name different photos.
    EXPECT_EQ(details->changedIndexes(), (IndexSet{4}));
    EXPECT_EQ(details->changedObjects().front()->pixelWidth(), 12);

    // A fetch the change did not touch has no details; a rewritten date that reorders the
    // photos is not incremental.
    auto pets = Asset::fetchAssetsWithLocalIdentifiers_options({before->objectAtIndex(0)->localIdentifier()}, nullptr);
    // This fetch holds photo 0 alone, which none of the four edits touched.
    EXPECT_FALSE(changes.back().changeDetailsForFetchResult(pets));
    auto now = Asset::fetchAssetsWithOptions(nullptr);
    // Photo 0 moves from the first place to the last, since the other photos are all dated the day
    // before.
    writeBytes(root() / "P0.jpg", makeJpeg(8, 8, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate(2, 0)}}}}));
    settle();
    auto reorder = recorder_->take().back().changeDetailsForFetchResult(now);
    ASSERT_TRUE(reorder);
    EXPECT_FALSE(reorder->hasIncrementalChanges());
    EXPECT_EQ(idsOf(*reorder->fetchResultAfterChanges()), idsOf(*Asset::fetchAssetsWithOptions(nullptr)));
}

TEST_F(PhotoChangeTest, FilesChangedByHandAreNoticedByTheFolderWatch) {
    auto store = PhotoLibrary::sharedPhotoLibrary()->store();
    // Without a running watch the wait below could only end in a time-out, so this stops the test
    // early with a clear cause.
    ASSERT_TRUE(store->isWatchingFolder());
    auto before = Asset::fetchAssetsWithOptions(nullptr);
    // settle() must not be called after this write: its refresh would find the file, and the test
    // would no longer show that the watch did.
    writeBytes(root() / "Trips" / "hand.jpg", makeJpeg(8, 8));
    // No read of the library: only the watch can tell.
    std::vector<PhotoLibraryChange> changes;
    platform::dispatch::RunLoop::main().runUntil(
        [&] {
            auto more = recorder_->take();
            // Taking empties the recorder, so the changes of earlier rounds are gathered here.
            changes.insert(changes.end(), more.begin(), more.end());
            // A change that leaves the fetch of all photos untouched does not end the wait.
            return !changes.empty() && changes.back().changeDetailsForFetchResult(before) != nullptr;
        },
        snapora::testing::kHangLimit);
    ASSERT_FALSE(changes.empty());
    auto details = changes.back().changeDetailsForFetchResult(before);
    ASSERT_TRUE(details);
    // The library held no photos before, so the new one can only be at index 0.
    EXPECT_EQ(details->insertedIndexes(), (IndexSet{0}));
}

TEST_F(PhotoChangeTest, MomentsSplitWhereMoreThanAnHourPassesAndNameTheirPlace) {
    // Day 1: 10:00, 10:50, 11:45 (gaps under an hour) with a photo in Kyoto; 13:00 alone;
    // day 3: 09:00 with a place far from any city; and a video at 13:30.
    writeBytes(root() / "a.jpg", makeJpeg(8, 8, shotProperties(exifDate(1, 600), 35.0116, 135.7681)));
    writeBytes(root() / "b.jpg", makeJpeg(8, 8, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate(1, 650)}}}}));
    writeBytes(root() / "c.jpg", makeJpeg(8, 8, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate(1, 705)}}}}));
    // 13:00 comes 75 minutes after the photo of 11:45, which is more than an hour, so it starts a
    // moment of its own.
    writeBytes(root() / "d.jpg", makeJpeg(8, 8, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate(1, 780)}}}}));
    writeBytes(root() / "e.jpg", makeJpeg(8, 8, shotProperties(exifDate(3, 540), -50.0, -140.0)));
    // Nothing is settled first: the fetch itself has to take in the files just written.
    auto moments = AssetCollection::fetchMomentsWithOptions(nullptr);
    ASSERT_EQ(moments->count(), 3u);
    std::vector<std::size_t> sizes;
    for (const auto& m : *moments) {
        EXPECT_EQ(m->className(), "PHMoment");
        sizes.push_back(Asset::fetchAssetsInAssetCollection_options(*m, nullptr)->count());
    }
    // Without options the moments come oldest first: the three photos of the morning, the one at
    // 13:00, then the one of day 3.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 1, 1}));
    auto first = moments->firstObject();
    ASSERT_FALSE(first->localizedLocationNames().empty());
    EXPECT_EQ(first->localizedLocationNames().front(), "Kyoto");
    EXPECT_EQ(first->localizedTitle(), "Kyoto");
    // From 10:00 to 11:45 is 105 minutes, and the interval is in seconds.
    EXPECT_EQ(first->endDate()->timeIntervalSinceDate(*first->startDate()), 105 * 60);
    // Coordinates alone do not give a name: the photo of day 3 has a position but no city near it.
    EXPECT_TRUE(moments->lastObject()->localizedLocationNames().empty());

    // Newest first by start date; clusters split where more than a day passes.
    FetchOptions newest;
    newest.sortByStartDateAscending = false;
    EXPECT_EQ(AssetCollection::fetchMomentsWithOptions(&newest)->firstObject()->localIdentifier(),
              moments->lastObject()->localIdentifier());
    auto clusters = CollectionList::fetchMomentListsWithSubtype_options(kCollectionListSubtypeMomentListCluster, nullptr);
    // From 13:00 on day 1 to 09:00 on day 3 is 44 hours, more than a day, so the two moments of
    // day 1 form one cluster and day 3 the other.
    ASSERT_EQ(clusters->count(), 2u);
    EXPECT_EQ(AssetCollection::fetchMomentsInMomentList_options(*clusters->firstObject(), nullptr)->count(), 2u);
    EXPECT_EQ(CollectionList::fetchMomentListsWithSubtype_options(kCollectionListSubtypeMomentListYear, nullptr)->count(), 1u);

    // A moment keeps its identifier when photos join or leave it.
    const std::string id = first->localIdentifier();
    fs::remove(root() / "a.jpg");
    // With a.jpg gone the moment starts at 10:50 instead of 10:00, and the new photo at 12:00
    // joins it fifteen minutes after 11:45. An identifier built from the first photo or the exact
    // start time would change here.
    writeBytes(root() / "f.jpg", makeJpeg(8, 8, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate(1, 720)}}}}));
    EXPECT_EQ(AssetCollection::fetchMomentsWithOptions(nullptr)->firstObject()->localIdentifier(), id);
}

}  // namespace

namespace {

struct DeletionOutcome {
    bool success = false;
    std::optional<platform::foundation::Error> error;
};

// Sends the deletion through the library's change request, confirmation included, and waits for
// the completion handler to report.
DeletionOutcome deleteAsset(const std::shared_ptr<Asset>& asset) {
    std::promise<DeletionOutcome> done;
    auto future = done.get_future();
    PhotoLibrary::sharedPhotoLibrary()->performChanges_completionHandler(
        [asset] { AssetChangeRequest::deleteAssets({asset}); },
        [&done](bool success, const std::optional<platform::foundation::Error>& error) {
            done.set_value({success, error});
        });
    // A time-out gives failure without an error, which differs from a refused deletion, where an
    // error is expected.
    return waitFor(future).value_or(DeletionOutcome{false, std::nullopt});
}

TEST_F(PhotoChangeTest, DeletionsFollowTheUsersAnswer) {
    // The code is compared only when an error was reported, so the 0 of the confirmed case is not
    // checked against anything.
    struct Case {
        const char* name;
        DeletionConfirmation answer;
        bool deleted;
        std::int64_t code;
    };
    const Case cases[] = {
        {"confirmed", DeletionConfirmation::Confirm, true, 0},
        {"refused", DeletionConfirmation::Refuse, false, kPhotosErrorUserCancelled},
        {"failed", DeletionConfirmation::Fail, false, kPhotosErrorChangeNotSupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(root() / "keep.jpg", makeJpeg(8, 8));
        writeBytes(root() / "Pets" / "cat.jpg", makeJpeg(8, 8));
        settle();
        recorder_->take();
        auto before = Asset::fetchAssetsWithOptions(nullptr);
        ASSERT_EQ(before->count(), 2u);
        // Found by its path, so the test does not depend on how the two undated photos are
        // ordered. The iterator points into the first fetch, which must stay alive while it is
        // used.
        auto cat = std::find_if(before->begin(), before->end(), [](const auto& a) {
            return a->record().relativePath == "Pets/cat.jpg";
        });
        std::size_t asked = 0;
        // The handler refers to locals of this round by reference. The next round installs its
        // own, and the loop is followed by a reset before anything else is deleted.
        PhotoLibrary::setDeletionConfirmationHandler([&](std::size_t count, auto answer) {
            asked = count;
            answer(c.answer);
        });

        DeletionOutcome outcome = deleteAsset(*cat);
        EXPECT_EQ(asked, 1u);
        EXPECT_EQ(outcome.success, c.deleted);
        EXPECT_EQ(fs::exists(root() / "Pets" / "cat.jpg"), !c.deleted);
        EXPECT_TRUE(fs::exists(root() / "keep.jpg"));
        EXPECT_EQ(outcome.error.has_value(), !c.deleted);
        if (outcome.error) { EXPECT_EQ(outcome.error->code, c.code); }
        settle();
        auto changes = recorder_->take();
        if (c.deleted) {
            // The deletion must reach observers as one change, not as one from the library and
            // another when the folder is read again.
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0].removedIdentifiers(), (std::vector<std::string>{(*cat)->localIdentifier()}));
            auto details = changes[0].changeDetailsForFetchResult(before);
            ASSERT_TRUE(details);
            // The distance from the start of the old fetch is the photo's index in the old
            // numbering, which removed indexes use.
            EXPECT_EQ(details->removedIndexes(), (IndexSet{static_cast<std::size_t>(cat - before->begin())}));
            EXPECT_TRUE(details->insertedIndexes().empty());
        } else {
            // A refused or failed deletion must not be announced at all.
            EXPECT_TRUE(changes.empty());
        }
        // Both files go, whichever answer was given, so the next round again finds exactly two
        // photos. The changes this causes are dropped by that round's own settle and take.
        fs::remove_all(root() / "Pets");
        fs::remove(root() / "keep.jpg");
    }
    // Without a handler the policy answers; SNAPORA_PHOTO_DELETE sets it for the app.
    PhotoLibrary::setDeletionConfirmationHandler(nullptr);
    PhotoLibrary::setDeletionConfirmation(DeletionConfirmation::Refuse);
    writeBytes(root() / "last.jpg", makeJpeg(8, 8));
    EXPECT_FALSE(deleteAsset(Asset::fetchAssetsWithOptions(nullptr)->firstObject()).success);
    EXPECT_TRUE(fs::exists(root() / "last.jpg"));
}

// In a window the question is the system's dialog, answered on the main thread while the
// library's queue goes on: Cancel changes nothing, Delete deletes. An answer set in
// SNAPORA_PHOTO_DELETE keeps the dialog away.
TEST_F(PhotoChangeTest, InAWindowTheUserAnswersTheSystemsDialog) {
    auto& loop = platform::dispatch::RunLoop::main();
    // The handler and the overlay are shared by the whole process. A destructor resets them even
    // when a failed ASSERT leaves the test early, so later tests do not meet them.
    struct Restore {
        ~Restore() {
            PhotoLibrary::setDeletionConfirmationHandler(nullptr);
            platform::ui::AlertOverlayWindow::resetForTesting();
        }
    } restore;
    PhotoLibrary::askInDialog();
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Delete" : "Cancel");
        writeBytes(root() / "cat.jpg", makeJpeg(8, 8));
        settle();
        auto cat = Asset::fetchAssetsWithOptions(nullptr)->firstObject();
        std::promise<bool> done;
        auto future = done.get_future();
        // Requested directly and not through deleteAsset, which would wait for the outcome before
        // the test had a chance to find the dialog and answer it.
        PhotoLibrary::sharedPhotoLibrary()->performChanges_completionHandler(
            [cat] { AssetChangeRequest::deleteAssets({cat}); },
            [&done](bool success, const auto&) { done.set_value(success); });
        std::shared_ptr<platform::ui::AlertView> dialog;
        // Runs the main loop until the topmost view of the overlay is an alert. For any other view
        // the cast gives null and the wait goes on.
        ASSERT_TRUE(loop.runUntil([&] {
            auto overlay = platform::ui::AlertOverlayWindow::current();
            if (overlay && !overlay->subviews().empty())
                dialog = std::dynamic_pointer_cast<platform::ui::AlertView>(overlay->subviews().back());
            return dialog != nullptr;
        }, snapora::testing::kHangLimit));
        EXPECT_TRUE(dialog->isSystemDialog());
        EXPECT_EQ(dialog->title(), "Delete this photo?");
        EXPECT_EQ(dialog->buttonTitleAtIndex(dialog->cancelButtonIndex()), "Cancel");
        EXPECT_EQ(dialog->buttonTitleAtIndex(dialog->firstOtherButtonIndex()), "Delete");
        // This passes through the store's queue, so it would hang if the library held that queue
        // while the question is open.
        settle();  // the library's queue is free while the user thinks
        EXPECT_TRUE(fs::exists(root() / "cat.jpg"));

        dialog->dismissWithClickedButtonIndex_animated(
            confirm ? dialog->firstOtherButtonIndex() : dialog->cancelButtonIndex(), false);
        // The wait gives an empty optional on a time-out, which equals neither expected value, so
        // a missing completion fails in the Cancel round too.
        EXPECT_EQ(waitFor(future), std::optional<bool>(confirm));
        EXPECT_EQ(fs::exists(root() / "cat.jpg"), !confirm);
        // Needed after Cancel. After Delete the file is already gone, and removing a missing file
        // does nothing.
        fs::remove(root() / "cat.jpg");
        // Takes the old dialog away, or the wait of the next round could find it and answer the
        // wrong question.
        platform::ui::AlertOverlayWindow::resetForTesting();
    }
    // Drops the handler of the dialog rounds, so the result below depends on the variable and not
    // on what they left.
    PhotoLibrary::setDeletionConfirmationHandler(nullptr);

    ::setenv("SNAPORA_PHOTO_DELETE", "refuse", 1);
    PhotoLibrary::askInDialog();
    writeBytes(root() / "dog.jpg", makeJpeg(8, 8));
    settle();
    // The variable stays set until the deletion has ended. Waiting inside deleteAsset works here
    // because no dialog needs an answer.
    EXPECT_FALSE(deleteAsset(Asset::fetchAssetsWithOptions(nullptr)->firstObject()).success);
    ::unsetenv("SNAPORA_PHOTO_DELETE");
    EXPECT_EQ(platform::ui::AlertOverlayWindow::current(), nullptr);
    EXPECT_TRUE(fs::exists(root() / "dog.jpg"));
    fs::remove(root() / "dog.jpg");
}

TEST_F(PhotoChangeTest, ADeletionThatCannotMoveEveryFileRemovesNone) {
    writeBytes(root() / "a.jpg", makeJpeg(8, 8));
    writeBytes(root() / "Locked" / "b.jpg", makeJpeg(8, 8));
    writeBytes(root() / "c.jpg", makeJpeg(8, 8));
    settle();
    recorder_->take();
    auto assets = Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(assets->count(), 3u);
    std::vector<std::string> ids;
    // Kept as the list to delete and, further down, as the order the library must still show after
    // the failure.
    for (const auto& a : *assets) ids.push_back(a->localIdentifier());

    // The second file cannot be moved: the first is put back, the third never goes.
    PhotoStore::failDeletionMoveForTesting(1);
    snapora::testing::LogCapture log;
    // Calls the store directly, so no confirmation is asked. The result is an error when the
    // deletion failed and empty when it went through.
    auto error = PhotoLibrary::sharedPhotoLibrary()->store()->deleteAssets(ids);
    // Turned off at once, since the setting is static and would also hit the second deletion at
    // the end of the test.
    PhotoStore::failDeletionMoveForTesting(-1);
    ASSERT_TRUE(error);
    EXPECT_TRUE(log.contains("cannot delete"));
    for (const char* name : {"a.jpg", "Locked/b.jpg", "c.jpg"}) EXPECT_TRUE(fs::exists(root() / name)) << name;
    EXPECT_EQ(idsOf(*Asset::fetchAssetsWithOptions(nullptr)), ids);
    settle();
    // Files that were moved away and put back must not appear to observers as removed or added.
    EXPECT_TRUE(recorder_->take().empty());
    // Nothing is left in the staging folder.
    for (const auto& f : filesBelow(root())) EXPECT_EQ(f.rfind(".staging/", 0), std::string::npos) << f;

    // The same identifiers now delete without an error, so the failed attempt left nothing behind
    // that blocks a later one.
    EXPECT_FALSE(PhotoLibrary::sharedPhotoLibrary()->store()->deleteAssets(ids));
    EXPECT_EQ(Asset::fetchAssetsWithOptions(nullptr)->count(), 0u);
}

}  // namespace
