// Saving a picture to the saved-photos album: a new JPEG asset with the picture's pixels, the
// completion on the main queue, and the failures.
#include "platform/photos/SavedPhotosAlbum.h"

#include <gtest/gtest.h>

#include "PhotoFixtures.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "support/Waits.h"

namespace {

using namespace platform::photos;
using platform::foundation::DeviceProfile;
using platform::foundation::Error;

// Saves pictures through the fixture and checks both what the completion reported and what the
// shared PhotoStore then holds. The fixture's save() turns the asynchronous call into a returned
// Outcome by running the main run loop until the completion has filled it in. The access status
// comes from a DeviceProfile override, shared state that TearDown resets after each test.
struct Outcome {
    bool called = false;
    bool onMain = false;
    std::optional<Error> error;
};

class SavedPhotosAlbumTest : public ::testing::Test {
protected:
    snapora::testing::photos::EmptyPhotoLibrary emptyLibrary_;
    void TearDown() override { DeviceProfile::resetForTesting(); }

    Outcome save(const std::shared_ptr<platform::graphics::Image>& image) {
        Outcome outcome;
        imageWriteToSavedPhotosAlbum(image, [&outcome](const std::optional<Error>& error) {
            outcome.called = true;
            outcome.onMain = platform::dispatch::DispatchQueue::main()->isCurrent();
            outcome.error = error;
        });
        // The completion is expected on the main queue, so this thread has to keep serving it
        // while it waits. If the limit passes first, called stays false, which is why the tests
        // assert it before anything else.
        platform::dispatch::RunLoop::main().runUntil([&] { return outcome.called; }, snapora::testing::kHangLimit);
        return outcome;
    }
};

std::shared_ptr<platform::graphics::Image> redPicture() {
    // At scale 1 the 40 by 30 size is also the pixel size the asset is checked against.
    platform::graphics::ImageContextScope scope({40, 30}, true, 1);
    scope.context()->setFillColor(platform::graphics::Color::rgb(1, 0, 0));
    scope.context()->fillRect({0, 0, 40, 30});
    return scope.image();
}

TEST_F(SavedPhotosAlbumTest, APictureBecomesANewJpegAsset) {
    const Outcome outcome = save(redPicture());
    ASSERT_TRUE(outcome.called);
    EXPECT_TRUE(outcome.onMain);
    EXPECT_FALSE(outcome.error);
    const auto assets = PhotoStore::shared()->assets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].pixelWidth(), 40);
    EXPECT_EQ(assets[0].pixelHeight(), 30);
    EXPECT_EQ(assets[0].urlExtension(), "JPG");
}

TEST_F(SavedPhotosAlbumTest, NoPictureOrNoAccessFails) {
    Outcome none = save(nullptr);
    // Stops the test here if there is no error, since the next line dereferences it.
    ASSERT_TRUE(none.called && none.error);
    EXPECT_EQ(none.error->code, kAssetsLibraryWriteInvalidDataError);

    DeviceProfile profile;
    profile.photoLibraryAuthorizationStatus = 2;
    // Set only after the null save, so that failure comes from the missing picture and not from
    // denied access.
    DeviceProfile::overrideForTesting(profile);
    Outcome denied = save(redPicture());
    ASSERT_TRUE(denied.called && denied.error);
    EXPECT_EQ(denied.error->code, kAssetsLibraryAccessUserDeniedError);
    // Covers both saves: neither failure may leave an asset behind.
    EXPECT_TRUE(PhotoStore::shared()->assets().empty());
}

}  // namespace
