// platform::ui::ImagePickerController: stands in for the system image picker
// (UIImagePickerController) with its photo-library source only: a plain grid of the folder
// library's still images (newest last, four across) under a navigation bar with a Cancel
// button.
// Reproduced: the source types (only the photo library is available: isSourceTypeAvailable),
//   the media types (still images, "public.image"), the delegate's two answers: a tapped photo
//   gives imagePickerController_didFinishPickingMediaWithInfo with
//   "UIImagePickerControllerMediaType" "public.image", "UIImagePickerControllerOriginalImage"
//   (the image upright, at most 2560 pixels) and "UIImagePickerControllerReferenceURL"
//   ("assets-library://asset/asset.JPG?id=...&ext=JPG"); Cancel gives
//   imagePickerControllerDidCancel. A file that cannot be read is shown as a grey cell and
//   cannot be picked. The delegate dismisses the picker.
// Main thread only. Tests: tests/platform/ui/ImagePickerControllerTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/NavigationController.h"

namespace platform::photos {
class Asset;
}

namespace platform::ui {

class ImagePickerController;
class ScrollView;
class Button;

inline constexpr const char* kImagePickerControllerMediaType = "UIImagePickerControllerMediaType";
inline constexpr const char* kImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";
inline constexpr const char* kImagePickerControllerReferenceURL = "UIImagePickerControllerReferenceURL";
inline constexpr const char* kUTTypeImage = "public.image";

enum class ImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerController_didFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                     const foundation::Dictionary& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

class ImagePickerController : public NavigationController {
public:
    static constexpr CGFloat kSpacing = 2;
    static constexpr int kColumns = 4;
    static constexpr int kMaximumImageSide = 2560;

    ImagePickerController();
    std::string className() const override { return "UIImagePickerController"; }

    static bool isSourceTypeAvailable(ImagePickerControllerSourceType sourceType);

    ImagePickerControllerSourceType sourceType() const { return sourceType_; }
    // Only the photo library (and saved photos) can be set; others are logged and ignored.
    void setSourceType(ImagePickerControllerSourceType sourceType);
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> mediaTypes) { mediaTypes_ = std::move(mediaTypes); }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }

    // Held weakly.
    void setPickerDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<ImagePickerControllerDelegate> pickerDelegate() const { return delegate_.lock(); }

    // The photos listed, in grid order, and the cell of each (for taps by tests and the tour).
    const std::vector<std::shared_ptr<photos::Asset>>& listedAssets() const { return assets_; }
    std::shared_ptr<View> cellAtIndex(std::size_t index) const;
    std::shared_ptr<Button> cancelButton() const { return cancel_; }
    // What a tap on a cell and on Cancel do.
    void pickAssetAtIndex(std::size_t index);
    void cancel();

    void viewDidLoad() override;

private:
    void reloadGrid();

    ImagePickerControllerSourceType sourceType_ = ImagePickerControllerSourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes_{kUTTypeImage};
    bool allowsEditing_ = false;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    std::vector<std::shared_ptr<photos::Asset>> assets_;
    std::vector<std::shared_ptr<View>> cells_;
    std::shared_ptr<ScrollView> grid_;
    std::shared_ptr<Button> cancel_;
};

}  // namespace platform::ui
