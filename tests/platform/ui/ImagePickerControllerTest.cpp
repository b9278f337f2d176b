// The system image picker over the folder library: a grid of still photos, a tapped photo
// answered with its image and reference URL, unreadable photos not pickable, Cancel.
#include "platform/ui/ImagePickerController.h"

#include <gtest/gtest.h>

#include "../photos/PhotoFixtures.h"
#include "ViewTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"

namespace {

using namespace platform::ui;
using namespace snapora::testing::photos;
namespace fs = std::filesystem;

// Records what the picker reports: each info dictionary in the order it arrived and a count of
// cancels, so a test can also assert that no callback came.
class Delegate : public ImagePickerControllerDelegate {
public:
    void imagePickerController_didFinishPickingMediaWithInfo(ImagePickerController&, const Dictionary& info) override {
        picks.push_back(info);
    }
    void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancels; }
    std::vector<Dictionary> picks;
    int cancels = 0;
};

class ImagePickerControllerTest : public viewtest::UITest {
protected:
    // A member, so it lives through the whole test body. The count of two listed assets holds only
    // if the library starts with no photos.
    EmptyPhotoLibrary emptyLibrary_;
};

TEST_F(ImagePickerControllerTest, ATappedPhotoIsAnsweredWithItsImageAndReferenceURL) {
    const fs::path root = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->root();
    // Wider than 2560 pixels, so the size checks at the end see a reduced image and not the file's
    // own size.
    writeBytes(root / "a.jpg", makeJpeg(3000, 2000, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", "2015:06:01 10:00:00"}}}}));
    // A photo cut off after its header: listed, but its pixels cannot be read.
    Data cut = makeJpeg(300, 200);
    cut.resize(cut.size() / 2);
    writeBytes(root / "b.jpg", cut);
    writeBytes(root / "c.jpg", Data{1, 2, 3});  // no image at all: not listed
    writeBytes(root / "clip.mov", Data{0, 0, 0, 20});

    auto picker = std::make_shared<ImagePickerController>();
    auto delegate = std::make_shared<Delegate>();
    picker->setPickerDelegate(delegate);
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType::Camera));
    // Setting the unavailable camera does not take: the source stays the photo library, which the
    // rest of the test browses.
    picker->setSourceType(ImagePickerControllerSourceType::Camera);
    EXPECT_EQ(picker->sourceType(), ImagePickerControllerSourceType::PhotoLibrary);
    window->setRootViewController(picker);
    run(0.1);

    // An assertion that ends the test, because the cell and asset lookups below index into this
    // list. The two entries are a.jpg and b.jpg.
    ASSERT_EQ(picker->listedAssets().size(), 2u);  // the video is not listed
    auto photo = picker->cellAtIndex(0);
    auto broken = picker->cellAtIndex(1);
    ASSERT_TRUE(photo && broken);
    // Taps are given in window coordinates: the middle of the cell's own bounds is converted with
    // a null target view, which stands for the window.
    auto centre = [&](const std::shared_ptr<View>& v) {
        return v->convertPoint_toView(Point(v->bounds().size.width / 2, v->bounds().size.height / 2), nullptr);
    };
    // The unreadable photo is tapped first, while no pick is recorded, so an empty list afterwards
    // shows that this tap gave no answer.
    EventInjector::tap(centre(broken), window);
    run(0.1);
    EXPECT_TRUE(delegate->picks.empty());

    EventInjector::tap(centre(photo), window);
    run(0.1);
    ASSERT_EQ(delegate->picks.size(), 1u);
    const platform::foundation::Value info(delegate->picks[0]);
    EXPECT_EQ(info[kImagePickerControllerMediaType].stringValue(), "public.image");
    const std::string url = info[kImagePickerControllerReferenceURL].stringValue();
    const std::string shortId = picker->listedAssets()[0]->record().shortIdentifier();
    // The id comes from the listed asset's record, and the extension is in capitals although the
    // file is named a.jpg.
    EXPECT_EQ(url, "assets-library://asset/asset.JPG?id=" + shortId + "&ext=JPG");
    auto image = std::dynamic_pointer_cast<platform::graphics::Image>(info[kImagePickerControllerOriginalImage].asObject());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 2560);  // at most 2560 pixels
    // 3000 x 2000 scaled by 2560 / 3000 gives a height of about 1706.7; the tolerance of 1 accepts
    // rounding either way.
    EXPECT_NEAR(image->size().height, 2560.0 * 2 / 3, 1);

    picker->cancelButton()->sendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(delegate->cancels, 1);
}

}  // namespace
