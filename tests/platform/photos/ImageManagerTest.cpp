// Image requests beyond the single answer: degraded then final results, progress of a
// full-resolution request, cancelled and vanished photos, the content-editing input.
#include "platform/photos/ImageManager.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "PhotoFixtures.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/photos/Asset.h"
#include "platform/photos/ContentEditingInput.h"
#include "platform/photos/PhotoLibrary.h"
#include "support/Waits.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::photos;
using namespace snapora::testing::photos;
using platform::dispatch::RunLoop;

// One call of the result handler, reduced to what the tests check. The image may be null, and
// error says only that the info held the error key, not which error it was.
struct Answer {
    std::shared_ptr<platform::graphics::Image> image;
    bool degraded = false;
    bool cancelled = false;
    bool error = false;
};

class ImageManagerTest : public ::testing::Test {
protected:
    EmptyPhotoLibrary emptyLibrary_;

    static fs::path root() { return PhotoLibrary::sharedPhotoLibrary()->store()->root(); }
    // Takes the first asset of the whole library, so a test must have written exactly one photo
    // before it calls this.
    static std::shared_ptr<Asset> onlyAsset() { return Asset::fetchAssetsWithOptions(nullptr)->firstObject(); }

    // Asks and runs the main loop until the final answer (or a time-out).
    static std::vector<Answer> request(const Asset& asset, platform::graphics::Size target, ImageRequestOptions options,
                                       bool cancelAtOnce = false) {
        // The handler shares ownership of the list, so a call that comes after a time-out, when
        // this function has already returned, still writes to live memory.
        auto answers = std::make_shared<std::vector<Answer>>();
        auto id = ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
            asset, target, ImageContentMode::AspectFit, options, [answers](auto image, const Dictionary& info) {
                const platform::foundation::Value v(info);
                // A cancelled or failed answer carries no degraded flag and so counts as final,
                // which lets the wait below end on it.
                answers->push_back({image, v[kImageResultIsDegradedKey].boolValue(), v[kImageCancelledKey].boolValue(),
                                    !v[kImageErrorKey].isNull()});
            });
        // The main loop has not run since the request was made, so the cancellation comes ahead of
        // anything that loop would deliver.
        if (cancelAtOnce) ImageManager::defaultManager().cancelImageRequest(id);
        // After a time-out the list is returned as it stands, empty or ending in a degraded
        // answer, and the size checks of the callers fail.
        RunLoop::main().runUntil([&] { return !answers->empty() && !answers->back().degraded; }, snapora::testing::kHangLimit);
        // A surplus answer that arrives in this short extra run is added to the list and shows up
        // as a wrong size.
        RunLoop::main().runFor(0.05);  // nothing more may come
        return *answers;
    }
};

TEST_F(ImageManagerTest, OpportunisticRequestsAnswerADegradedImageThenTheFinalOne) {
    writeBytes(root() / "big.jpg", makeJpeg(800, 600));
    auto asset = onlyAsset();
    auto answers = request(*asset, {400, 400}, {});
    // Fatal, because the lines below index both answers.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].degraded);
    ASSERT_TRUE(answers[0].image);
    // The preview is at most an eighth of the 400 asked for, so a full-size image marked as
    // degraded would fail here.
    EXPECT_LE(answers[0].image->size().width, 50);
    EXPECT_FALSE(answers[1].degraded);
    ASSERT_TRUE(answers[1].image);
    // Fitting 800 x 600 into 400 x 400 scales by the smaller of 400/800 and 400/600, that is 0.5,
    // which gives 400 x 300.
    EXPECT_EQ(answers[1].image->size().width, 400);

    // The other modes answer once.
    for (auto mode : {ImageRequestOptionsDeliveryMode::HighQualityFormat, ImageRequestOptionsDeliveryMode::FastFormat}) {
        ImageRequestOptions options;
        options.deliveryMode = mode;
        auto once = request(*asset, {400, 400}, options);
        ASSERT_EQ(once.size(), 1u);
        EXPECT_FALSE(once[0].degraded);
    }

    // A cancelled request answers no image, only that it was cancelled.
    auto cancelled = request(*asset, {400, 400}, {}, true);
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_TRUE(cancelled[0].cancelled);
    EXPECT_FALSE(cancelled[0].image);
}

TEST_F(ImageManagerTest, FullResolutionRequestsReportTheirProgressAndMayBeStopped) {
    writeBytes(root() / "big.jpg", makeJpeg(1200, 900));
    auto asset = onlyAsset();
    std::vector<double> progress;
    ImageRequestOptions options;
    // A synchronous request has called its handlers by the time it returns, so they can capture
    // locals by reference and the image can be read without running the main loop.
    options.synchronous = true;
    options.progressHandler = [&](double p, const auto&, bool*, const Dictionary&) { progress.push_back(p); };
    std::shared_ptr<platform::graphics::Image> image;
    ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
        *asset, kImageManagerMaximumSize, ImageContentMode::AspectFit, options,
        [&](auto result, const Dictionary&) { image = result; });
    ASSERT_TRUE(image);
    // The maximum size asks for no scaling, so the width is that of the file written above.
    EXPECT_EQ(image->size().width, 1200);
    ASSERT_FALSE(progress.empty());
    // Equal neighbours pass as sorted: progress may repeat a value but must not fall back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // Stopping at the first report ends the request as cancelled, without an image.
    options.synchronous = false;
    // This also replaces the handler that wrote to the progress list above.
    options.progressHandler = [](double, const auto&, bool* stop, const Dictionary&) { *stop = true; };
    // A mode that answers once, so no degraded image can come ahead of the cancellation and upset
    // the count.
    options.deliveryMode = ImageRequestOptionsDeliveryMode::HighQualityFormat;
    auto stopped = request(*asset, kImageManagerMaximumSize, options);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_TRUE(stopped[0].cancelled);
    EXPECT_FALSE(stopped[0].image);
}

TEST_F(ImageManagerTest, AVanishedPhotoAnswersNoImageWithTheErrorAndNoEditingInput) {
    // The coordinates are written so that the editing input has a location to report.
    writeBytes(root() / "gone.jpg", makeJpeg(40, 30, shotProperties("2014:05:01 10:20:30", 35.0, 135.0)));
    auto asset = onlyAsset();

    std::promise<std::shared_ptr<ContentEditingInput>> present;
    asset->requestContentEditingInputWithOptions_completionHandler(
        {}, [&](auto input, const Dictionary&) { present.set_value(input); });
    auto f = present.get_future();
    auto input = waitFor(f);
    // Two checks in one: the wait did not time out, and the input it brought is not null.
    ASSERT_TRUE(input && *input);
    EXPECT_EQ((*input)->fullSizeImageURL().path(), (root() / "gone.jpg").string());
    EXPECT_EQ((*input)->uniformTypeIdentifier(), "public.jpeg");
    ASSERT_TRUE((*input)->location());

    // The asset object was fetched while the file was there and is kept, so the requests below
    // start from a record whose file is gone.
    fs::remove(root() / "gone.jpg");
    ImageRequestOptions options;
    options.deliveryMode = ImageRequestOptionsDeliveryMode::HighQualityFormat;
    auto answers = request(*asset, {100, 100}, options);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].image);
    EXPECT_TRUE(answers[0].error);

    std::promise<std::pair<bool, bool>> missing;  // input given, error key present
    asset->requestContentEditingInputWithOptions_completionHandler({}, [&](auto in, const Dictionary& info) {
        missing.set_value({in != nullptr, info.count(kContentEditingInputErrorKey) > 0});
    });
    auto m = missing.get_future();
    auto outcome = waitFor(m);
    // Tells a handler that was never called from one that reported a missing input.
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->first);
    EXPECT_TRUE(outcome->second);
}

}  // namespace
