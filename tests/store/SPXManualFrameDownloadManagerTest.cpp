/*
 * Downloads a frame section's zip from a test content server, then checks the installed file, the
 * section state and the statuses posted along the way. The fixture registers the section in the
 * shared catalogue list, serves its package and records each status with its product tag. The test
 * runs the main loop until enough statuses have come in: 1 for a start or a due retry, 2 for
 * installed, 0 for a failure or a cancel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "store/SPXManualFrameDownloadManager.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/ZipFixtures.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using snapora::testing::ZipFixtureEntry;
using snapora::tools::ResponseMode;

namespace spx_manual_frame_download_manager_test {

// Also written out in kPath, so the two must change together.
constexpr std::int64_t kFrameSet = 3002;

class SPXManualFrameDownloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        TQDiskCache::resetForTesting();
        auto detail = std::make_shared<SPXCamFrameSectionDetail>();
        detail->sectionId = kFrameSet;
        detail->version = 2;
        detail->name = "Frames";
        // The package below carries the original of the first frame.
        for (const char* name : {"fr_1", "fr_2", "fr_3"}) detail->frameList.push_back(SPXCamFrameV4::withFrameName(name));
        // Has to follow the reset of the list above, because the test gets the download URL by
        // looking this section up by its id.
        SPXPostDecoList::sharedObject()->setFrameSectionDetailInfo(detail);
        const auto zip = snapora::testing::makeTempDir("frame") / "f.zip";
        ASSERT_TRUE(snapora::testing::writeZip(zip, {ZipFixtureEntry("fr_1_original.png", "frame-bytes")}));
        server->setContent(kPath, snapora::testing::readFile(zip), "application/zip");
        manager = SPXManualFrameDownloadManager::make();
        manager->setRetryDelayForTesting(0.3);
        token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            ZipChangeDownloadStatusNotification, nullptr, [this](const platform::foundation::Notification& note) {
                std::lock_guard lock(mutex);
                statuses.push_back(static_cast<int>(note.userInfo.at(kSPXStatusKey).integerValue()));
                // A status without a product tag is recorded as an empty string, so the closing
                // comparison with "Frame" fails for it instead of skipping it.
                products.push_back(note.userInfo.count(kSPXProductTypeKey) ? note.userInfo.at(kSPXProductTypeKey).stringValue() : "");
            });
    }
    void TearDown() override {
        // Waits for running operations before the manager is released and the shared objects they
        // may use are reset.
        EXPECT_TRUE(manager->downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        manager.reset();
        RunLoop::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
    }
    std::vector<int> seen() {
        std::lock_guard lock(mutex);
        return statuses;
    }
    bool waitFor(std::size_t count) {
        return RunLoop::main().runUntil([&] { return seen().size() >= count; }, snapora::testing::kHangLimit);
    }

    // Follows the section's id 3002 and version 2; the address from frameZIPURL() has to lead
    // here.
    static constexpr const char* kPath = "/res/frame/3002/3002_2.zip";
    snapora::testing::TestContentServer server;
    std::shared_ptr<SPXManualFrameDownloadManager> manager;
    std::mutex mutex;
    std::vector<int> statuses;
    std::vector<std::string> products;
    // Declared last and so destroyed first, while the mutex and vectors that its callback reaches
    // through this still exist.
    platform::foundation::ObserverToken token;
};

}  // namespace spx_manual_frame_download_manager_test
using namespace spx_manual_frame_download_manager_test;

TEST_F(SPXManualFrameDownloadManagerTest, InstallsIntoTheFrameScopeAndTagsEveryStatusAsFrame) {
    // Takes the URL from the catalogue entry rather than from kPath, so the test also covers how
    // that address is built.
    manager->startDownload_resId(SPXPostDecoList::sharedObject()->frameSectionDetailInfo(kFrameSet)->frameZIPURL(), kFrameSet);
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(seen(), (std::vector<int>{1, 2}));
    const auto installed = TQDiskCache::sharedDiskCache()->dataForRemoteURL_scope(
        SPXManualFrameDownloadManager::installURL(kFrameSet, "fr_1_original.png"), std::string("TQURLImage/Frame"));
    ASSERT_TRUE(installed);
    EXPECT_EQ(std::string(installed->begin(), installed->end()), "frame-bytes");
    const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(kFrameSet);
    EXPECT_EQ(state->downloadStatus, 2);
    // The count follows the three frames in the section's list, although the package carries a
    // file for just one of them.
    EXPECT_EQ(state->numberOfItemsInSection(), 3);

    // A failure retries once; a cancel while the retry is due stops it; all tagged "Frame".
    server->setMode(kPath, ResponseMode::ServerError);
    // The install above left the status at 2; it goes back to 0 before the section is downloaded
    // again.
    state->downloadStatus = 0;
    manager->startDownload_resId(SPXPostDecoList::sharedObject()->frameSectionDetailInfo(kFrameSet)->frameZIPURL(), kFrameSet);
    // Two entries from the install plus 1, 0 and 1 from the failed attempt: the fifth says that a
    // retry is due, which is the moment to cancel.
    ASSERT_TRUE(waitFor(5));
    manager->cancelDownload(kFrameSet);
    // Longer than twice the 0.3 retry delay, so a retry that was not dropped would show up as a
    // third request. The two counted are the install and the failed attempt.
    RunLoop::main().runFor(0.8);
    EXPECT_EQ(seen(), (std::vector<int>{1, 2, 1, 0, 1, 0}));
    EXPECT_EQ(server->requestsForPath(kPath).size(), 2u);
    std::lock_guard lock(mutex);
    for (const auto& product : products) EXPECT_EQ(product, "Frame");
}
