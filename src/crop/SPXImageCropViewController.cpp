/*
 * Shows a photo under an adjustable rectangle, cuts the photo to that rectangle and hands the
 * result to a delegate. The frame of cropLayer_, in points of the fitted image view, is the
 * selection itself: the mask, the border, the touch areas and the final cut follow from it. A
 * touch first marks the handle or area it hit, and the pan that follows reads those marks to
 * resize or move the rectangle. Meanwhile the full-resolution photo loads in the background into
 * AssetState, and the result flows wait for it or fall back to the screen-size photo. The cut
 * scales the rectangle to the pixels of whichever photo it gets, so both give the same section.
 */
#include "crop/SPXImageCropViewController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/AppDelegate.h"
#include "crop/SPXSkinManager+Crop.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXAlbumManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/SPXUtility+AssetImage.h"
#include "foundation/UINavigationSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/photos/Asset.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Event.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"

using platform::dispatch::DispatchQueue;
using platform::dispatch::DispatchSemaphore;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using namespace platform::ui;

namespace {

constexpr const char* kArea = "cmr_crp";
constexpr double kAssetLookupTimeout = 10;
constexpr double kFullResolutionTimeout = 30;

Size portraitScreen() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size; }

// Popup rows 0..5 and their ratio codes, icons and clicks.
constexpr int kRowCodes[] = {0, 1, 2, 5, 4, 7};
// The clicks are listed by popup row, like the codes above: row 3 stands for code 5 and row 5 for
// code 7. The null entry makes tapCropRatioPopupRow report no click for that row.
const char* const kRowClicks[] = {"ratio11button", "ratio34button", "ratio43button", "rationfreebutton",
                                  "rationfullbutton", nullptr};

// Icon numbers follow the popup row plus one, not the code. Code 7 sits in row 5 and has icon 6;
// code 5 sits in row 3 and gets icon 4 from the default branch.
std::string ratioIcon(int code) {
    switch (code) {
        case 0: return "album_icon_ratio1";
        case 1: return "album_icon_ratio2";
        case 2: return "album_icon_ratio3";
        case 4: return "album_icon_ratio5";
        case 7: return "album_icon_ratio6";
        default: return "album_icon_ratio4";
    }
}

// Null actions switch off the implicit layer animations, so the mask and the border keep up with
// the finger during a pan.
Layer::Actions followsTheFinger() {
    Layer::Actions off;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform"})
        off[key] = nullptr;
    return off;
}

// r(W, H): the short side over the long one, 0 for a square.
float shortOverLong(float w, float h) {
    // A 1600 by 900 frame gives 0.5625 in either orientation. The zero for a square is a marker
    // that callers test before they compare with a limit.
    if (w > h) return h / w;
    if (w < h) return w / h;
    return 0;
}

}  // namespace

// What the background loads share with the page: the asset and its full-resolution photo.
struct SPXImageCropViewController::AssetState {
    // Guards the fields below once the background load can run. The struct is held by a shared
    // pointer that the loading block also captures, so a load that outlasts the page still has
    // somewhere to write.
    std::mutex mutex;
    std::shared_ptr<platform::photos::AssetsLibraryAsset> asset;
    // Filled by the load and moved out by takePhotoToCut, so a second cut needs a second load.
    std::shared_ptr<Image> imageFromAsset;
    std::unique_ptr<DispatchSemaphore> loaded;  // signalled once per load
    // Set from the moment a load is queued until its result is stored, which keeps a second one
    // from starting meanwhile.
    bool loading = false;
};

// ---- Creation ----

std::shared_ptr<SPXImageCropViewController> SPXImageCropViewController::create() {
    return std::make_shared<SPXImageCropViewController>();
}

SPXImageCropViewController::SPXImageCropViewController() : assetState_(std::make_shared<AssetState>()) {
    const Size screen = portraitScreen();
    // The screen ratio is width over height, about 0.56 for 375 by 667. It serves as ratio code 4
    // and is compared with the photo when the starting ratio is chosen.
    screenSizeRatio_ = screen.height > 0 ? screen.width / screen.height : 1;
}

SPXImageCropViewController::~SPXImageCropViewController() = default;

void SPXImageCropViewController::setOriginalImage(const ImagePtr& image) {
    if (image == originalImage()) return;
    if (!image) {
        originalImage_ = nullptr;
        return;
    }
    // Mirrored orientations are mirrored and turned too: a sideways photo must not be cut
    // against swapped sizes.
    auto upright = UIImageSPXAdditions::fixOrientation(image);
    // The upright bitmap is wrapped again with its scale but without an orientation, so pixel
    // sizes and displayed sizes agree. If no upright copy can be made, the given image is used as
    // it is.
    if (upright && upright != image) upright = Image::imageWithCGImage(upright->CGImage(), image->scale());
    originalImage_ = upright ? upright : image;
}

// Null acts as a release: both image views let go of the photo. A view passed in is not taken
// over.
void SPXImageCropViewController::setFitImageView(const std::shared_ptr<View>& view) {
    if (!view) {
        if (fitImageView_) fitImageView_->setImage(nullptr);
        if (brightImageView_) brightImageView_->setImage(nullptr);
    }
}

bool SPXImageCropViewController::hasImageFromAsset() const {
    std::lock_guard lock(assetState_->mutex);
    return assetState_->imageFromAsset != nullptr;
}

// ---- Asset ----

void SPXImageCropViewController::lookUpAsset() {
    auto object = asset();
    if (!object) return;
    if (auto direct = std::dynamic_pointer_cast<platform::photos::AssetsLibraryAsset>(object)) {
        // An asset of the library's own type needs no lookup and is stored at once; the other kind
        // is searched by its URL below.
        assetState_->asset = direct;
        return;
    }
    auto photo = std::dynamic_pointer_cast<platform::photos::Asset>(object);
    if (!photo) {
        platform::foundation::log("asset load fail");
        return;
    }
    // The library answers off the main thread; the wait is bounded.
    auto library = std::make_shared<platform::photos::AssetsLibrary>();
    // The semaphore, the result and its mutex are shared pointers because the callbacks may arrive
    // after the wait has run out and this method has returned.
    auto done = std::make_shared<DispatchSemaphore>(0);
    auto found = std::make_shared<std::shared_ptr<platform::photos::AssetsLibraryAsset>>();
    auto foundMutex = std::make_shared<std::mutex>();
    library->assetForURL_resultBlock_failureBlock(
        platform::photos::AssetsLibrary::assetURLForRecord(photo->record()),
        [done, found, foundMutex](const std::shared_ptr<platform::photos::AssetsLibraryAsset>& result) {
            {
                std::lock_guard lock(*foundMutex);
                *found = result;
            }
            // Signalled after the lock is released, so the waiting side can take the mutex
            // straight away.
            done->signal();
        },
        [done](const platform::foundation::Error&) { done->signal(); });
    const bool answered = done->wait(kAssetLookupTimeout);
    std::lock_guard lock(*foundMutex);
    // A timeout, an error and an empty answer end the same way: no asset is stored, and the cut
    // later uses the screen-size photo.
    if (!answered || !*found) {
        platform::foundation::log("asset load fail");
        return;
    }
    assetState_->asset = *found;
}

void SPXImageCropViewController::startFullResolutionLoad() {
    auto state = assetState_;
    {
        std::lock_guard lock(state->mutex);
        // Nothing starts without an asset, with a photo already waiting or with a load under way.
        // After takePhotoToCut has emptied the state, a new call loads again.
        if (!state->asset || state->imageFromAsset || state->loading) return;
        state->loading = true;
        // The semaphore is created before the block is queued, so that takePhotoToCut can find it
        // and wait as soon as a load is under way.
        state->loaded = std::make_unique<DispatchSemaphore>(0);
    }
    // The block captures the shared state and not the page, so a running load does not keep the
    // page alive.
    DispatchQueue::global()->async([state] {
        std::shared_ptr<platform::photos::AssetsLibraryAsset> asset;
        {
            std::lock_guard lock(state->mutex);
            // The pointer is copied under the lock and the slow loading runs outside it, so the
            // mutex is not held while a large photo is decoded.
            asset = state->asset;
        }
        // The photo is cut at its full resolution, so a small cut of a large photo keeps its
        // pixels; only a photo with saved edits comes capped (at the device's crop limit).
        // Either way it is turned upright first: the rectangle is framed on the upright photo,
        // and a phone stores a photo taken upright turned on its side (EXIF orientation 6).
        std::shared_ptr<Image> image;
        if (auto adjusted = asset ? SPXUtility::imageFromAssetWithAdjustmentXMP(asset) : nullptr) {
            image = UIImageSPXAdditions::fixOrientation(UIImageSPXAdditions::resizeWithMaxLength(
                adjusted, SPXUtility::isAvailableCropImage2560Size() ? 2560 : 1280));
        } else if (auto representation = asset ? asset->defaultRepresentation() : nullptr) {
            if (auto bitmap = representation->fullResolutionImage())
                image = UIImageSPXAdditions::fixOrientation(
                    Image::imageWithCGImage(bitmap, 1, representation->orientation()));
        }
        std::lock_guard lock(state->mutex);
        // A failed load stores null and still signals, so the waiting side goes on to its fallback
        // at once and does not sit out the timeout.
        state->imageFromAsset = image;
        state->loading = false;
        state->loaded->signal();
    });
}

// Hands over the photo to cut and empties the loaded state. It can block while a load runs, which
// is why the edit and background flows call it from a background queue.
SPXImageCropViewController::ImagePtr SPXImageCropViewController::takePhotoToCut(bool dropOriginal) {
    auto state = assetState_;
    DispatchSemaphore* loaded = nullptr;
    {
        std::lock_guard lock(state->mutex);
        if (state->asset && !state->imageFromAsset && !state->loading) {
            // Not started yet (the page never appeared): load now.
        }
        loaded = state->loaded.get();
    }
    // No semaphore means that no load was started or that its result was already taken. A load is
    // started now and then waited for like any other.
    if (state->asset && !loaded) {
        startFullResolutionLoad();
        std::lock_guard lock(state->mutex);
        loaded = state->loaded.get();
    }
    ImagePtr photo;
    if (loaded) {
        // If the load finished earlier, its signal is still stored in the semaphore and the wait
        // returns at once.
        if (!loaded->wait(kFullResolutionTimeout))
            platform::foundation::log("SPXImageCropViewController: the full photo did not load in time; "
                                      "the screen-size photo is cut");
        std::lock_guard lock(state->mutex);
        // Moving the photo out leaves the caller as its holder, so the large bitmap goes away when
        // the caller has cut it.
        photo = std::move(state->imageFromAsset);
        state->imageFromAsset = nullptr;
        // The semaphore carries one signal, already used by the wait, so the next call must find
        // none here and start a new load.
        state->loaded.reset();
    }
    // Reached when there is no asset, when the load gave nothing or when it took too long.
    if (!photo) photo = originalImage();
    // The screen-size photo is let go only if another photo took its place. tapShareButton passes
    // false and keeps it.
    if (dropOriginal && photo != originalImage()) originalImage_ = nullptr;
    return photo;
}

// ---- Loading ----

void SPXImageCropViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto app = AppDelegate::shared();
    if (app && app->pasteboardURL()) setShouldHideShareButton(true);
    const Size screen = portraitScreen();
    view()->setFrame(Rect(0, 0, screen.width, screen.height));
    // This is the space below the 44-point navigation bar. The 53-point menu bar is still part of
    // it, so the users of viewSize_ subtract 53 for the image area.
    viewSize_ = Size(screen.width, screen.height - 44);
    cameraStartType_ = static_cast<int>(SPXSettings::getCameraStartType());

    if (asset()) {
        lookUpAsset();
        // With an asset, the full-screen image replaces the original image. Without one, further
        // down, it is used just when no original image is set.
        if (fullScreenImage()) {
            setOriginalImage(fullScreenImage());
            setFullScreenImage(nullptr);
        }
        originalImageSize_ = Size();
        if (auto representation = assetState_->asset ? assetState_->asset->defaultRepresentation() : nullptr) {
            // The source photo's metadata goes with a later save.
            const platform::foundation::Dictionary metadata = representation->metadata();
            if (auto album = SPXAlbumManager::getSharedInstance()) {
                album->initializeImageMetadata();
                album->extractImageMetadataFromMetadata(metadata);
            }
            const auto number = [&metadata](const char* key) {
                // A missing or non-numeric entry counts as 0, which leads to the fallback size
                // below when both sides are missing.
                const auto found = metadata.find(key);
                return found != metadata.end() && found->second.isNumber() ? found->second.doubleValue() : 0.0;
            };
            if (metadata.count("AdjustmentXMP")) {
                // For a photo with saved edits the size comes from the representation and not from
                // the pixel entries of the metadata.
                originalImageSize_ = representation->dimensions();
            } else {
                const auto width = static_cast<float>(number(platform::graphics::kImagePropertyPixelWidth));
                const auto height = static_cast<float>(number(platform::graphics::kImagePropertyPixelHeight));
                const double orientation = number(platform::graphics::kImagePropertyOrientation);
                // EXIF orientations 5 to 8 are turned by a quarter, so stored width and height are
                // swapped: 4032 by 3024 with orientation 6 counts as 3024 by 4032.
                const bool sideways = orientation >= 5 && orientation <= 8;
                originalImageSize_ = sideways ? Size(height, width) : Size(width, height);
            }
        }
        // With no size from the asset, the shown photo's pixels are taken, points times scale: 375
        // by 500 at scale 2 gives 750 by 1000.
        if (originalImageSize_.width == 0 && originalImageSize_.height == 0 && originalImage())
            originalImageSize_ = Size(originalImage()->size().width * originalImage()->scale(),
                                      originalImage()->size().height * originalImage()->scale());
    } else {
        if (fullScreenImage() && !originalImage()) {
            setOriginalImage(fullScreenImage());
            setFullScreenImage(nullptr);
        }
        if (originalImage())
            originalImageSize_ = Size(originalImage()->size().width * originalImage()->scale(),
                                      originalImage()->size().height * originalImage()->scale());
    }
    // The order matters. setupBars picks the ratio and makes the ratio button, setupImageArea sets
    // the fitted frame, setupCropArea needs both the ratio and the frame, and setupRatioPopup
    // places itself by the button.
    setupBars();
    setupImageArea();
    setupCropArea();
    setupRatioPopup();
}

void SPXImageCropViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    // tapCancelButton sets this mode back to 0.
    if (cameraStartType_ == 5) TapsyTracker::updateEditMode(1);
    Application::sharedApplication().setStatusBarHidden(true);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden_animated(true, false);
    if (naviBar_) naviBar_->setHidden(false);
    const Size screen = portraitScreen();
    view()->setFrame(Rect(0, 0, screen.width, screen.height));
    SPXSkinManager::setCommonImageCropBackgroundImageArea(view());
    updateMenuText();
}

void SPXImageCropViewController::viewDidAppear(bool animated) {
    SPXBaseViewController::viewDidAppear(animated);
    // One short side is enough: a photo of 199 by 3000 pixels is refused. The page returns before
    // the full photo is loaded, and the button of the message leads back to the root page.
    if (originalImageSize_.width < 200 || originalImageSize_.height < 200) {
        // The alert holds the page weakly, so an open message does not keep the page alive.
        std::weak_ptr<SPXImageCropViewController> weak =
            std::static_pointer_cast<SPXImageCropViewController>(shared_from_this());
        SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
            SPXLocalizedString("Less than 200px in width or height"), SPXLocalizedString("OK"),
            [weak] {
                auto page = weak.lock();
                if (auto navigation = page ? page->navigationController() : nullptr)
                    navigation->popToRootViewControllerAnimated(true);
            },
            true);
        return;
    }
    startFullResolutionLoad();
}

void SPXImageCropViewController::setupBars() {
    // Reads the view's bounds, so viewDidLoad has to set the frame first.
    const CGFloat width = view()->bounds().size.width;
    const CGFloat height = view()->bounds().size.height;
    auto self = std::static_pointer_cast<SPXImageCropViewController>(shared_from_this());
    // The buttons belong to the page's own views. A strong capture in their actions would form a
    // cycle and keep the page from being freed.
    std::weak_ptr<SPXImageCropViewController> weak = self;
    auto makeButton = [&](const std::shared_ptr<View>& parent, const Rect& frame, const char* selector,
                          void (SPXImageCropViewController::*action)()) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(frame);
        // Exclusive touch keeps two of these buttons from being pressed at the same time.
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            self, selector,
            [weak, action](Control&, Event*) {
                if (auto page = weak.lock()) ((*page).*action)();
            },
            kControlEventTouchUpInside);
        parent->addSubview(button);
        return button;
    };
    // A text button: a label inset 12 points each side, shrinking to fit.
    auto label = [](const std::shared_ptr<Button>& button, const std::string& text) {
        auto l = std::make_shared<Label>(Rect(12, 0, button->frame().size.width - 24, button->frame().size.height));
        l->setBackgroundColor(Color::clear());
        l->setTextAlignment(platform::graphics::TextAlignment::Center);
        l->setAdjustsFontSizeToFitWidth(true);
        l->setText(text);
        button->addSubview(l);
        return l;
    };

    // The 44-point height returns in the touch code, which subtracts it to get from view to image
    // area coordinates.
    naviBar_ = std::make_shared<ImageView>(Rect(0, 0, width, 44));
    naviBar_->setUserInteractionEnabled(true);
    SPXSkinManager::setCommonImageCropBackgroundNavigation(naviBar_);
    view()->addSubview(naviBar_);
    auto back = makeButton(naviBar_, Rect(5, 0, 44, 44), "tapCancelButton", &SPXImageCropViewController::tapCancelButton);
    SPXSkinManager::setCommonNavigationButtonBack(back);
    titleLabel_ = std::make_shared<Label>(Rect(54, 0, width - 108, 44));
    titleLabel_->setText(SPXLocalizedString("crop_title"));
    SPXSkinManager::setCommonNavigationTitleLabel(titleLabel_);
    naviBar_->addSubview(titleLabel_);

    // The menu bar covers the lowest 53 points, the same height that setupImageArea leaves free.
    menuBar_ = std::make_shared<ImageView>(Rect(0, height - 53, viewSize_.width, 53));
    menuBar_->setUserInteractionEnabled(true);
    SPXSkinManager::setCommonImageCropBackgroundBottomMenu(menuBar_);
    view()->addSubview(menuBar_);
    auto separator = std::make_shared<View>(Rect(0, 0, portraitScreen().width, 0.5f));
    separator->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
    menuBar_->addSubview(separator);

    if (fromBackground()) {
        const std::string done = SPXLocalizedString("Done");
        const CGFloat t = NSStringSPXAdditions::compatibleSizeWithFont(done, SPXSkinManager::fontFromFontKey(17)).width + 42;
        const CGFloat A = width - 62;
        // The width is the text plus 42, at least 73 and at most A. On a 375-point view A is 313,
        // so a 20-point text gives 73 and a 300-point text gives 313.
        const CGFloat w = t > A ? A : std::max(t, 73.0f);
        doneButton_ = makeButton(menuBar_, Rect(width - 7 - w, 7, w, 40), "tapHomeSettingBackgroundButton",
                                 &SPXImageCropViewController::tapHomeSettingBackgroundButton);
        SPXSkinManager::setCommonImageCropButtonDone(doneButton_);
        doneLabel_ = label(doneButton_, done);
        SPXSkinManager::setCommonImageCropLabelDone(doneLabel_);
        // In this mode there is no ratio button, so setupRatioPopup builds nothing and
        // currentRatio_ keeps the value it had.
        return;
    }
    // Must be set before setupCropArea, which sizes the first rectangle by it.
    currentRatio_ = startingRatioForSize(originalImageSize_, screenSizeRatio_);
    cropRatioButton_ = makeButton(menuBar_, Rect(7, 4.5f, 44, 44), "tapCropRatioButton:",
                                  &SPXImageCropViewController::tapCropRatioButton);
    SPXSkinManager::setCommonImageCropButtonRatio_withImageName(cropRatioButton_, ratioIcon(currentRatio_));
    const CGFloat A = width - 7 - (44 + 4) - 7;
    // The two text buttons share what the ratio button, the margins and the share button leave. At
    // width 375, A is 313: with the share button each is 131.5 wide, without it 154.5, ending 7
    // points from the edge.
    const CGFloat w = shouldHideShareButton() ? (A - 4) / 2 : (A - 46 - 4) / 2;
    beautyButton_ = makeButton(menuBar_, Rect(44 + 11, 7, w, 40), "tapBeautyButton",
                               &SPXImageCropViewController::tapBeautyButton);
    SPXSkinManager::setCommonImageCropButtonBeautyDesign(beautyButton_);
    beautyButtonLabel_ = label(beautyButton_, SPXLocalizedString("btn_beauty"));
    SPXSkinManager::setCommonImageCropLabelBeauty(beautyButtonLabel_);
    designButton_ = makeButton(menuBar_, Rect(44 + 11 + w + 4, 7, w, 40), "tapDesignButton",
                               &SPXImageCropViewController::tapDesignButton);
    SPXSkinManager::setCommonImageCropButtonBeautyDesign(designButton_);
    designButtonLabel_ = label(designButton_, SPXLocalizedString("Design!"));
    SPXSkinManager::setCommonImageCropLabelDesign(designButtonLabel_);
    if (!shouldHideShareButton()) {
        shareButton_ = makeButton(menuBar_, Rect(width - 49, 7, 42, 40), "tapShareButton",
                                  &SPXImageCropViewController::tapShareButton);
        SPXSkinManager::setCommonImageCropButtonShare(shareButton_);
    }
}

void SPXImageCropViewController::updateMenuText() {
    if (titleLabel_) titleLabel_->setText(SPXLocalizedString("crop_title"));
    if (doneLabel_) doneLabel_->setText(SPXLocalizedString("Done"));
    if (beautyButtonLabel_) beautyButtonLabel_->setText(SPXLocalizedString("btn_beauty"));
    if (designButtonLabel_) designButtonLabel_->setText(SPXLocalizedString("Design!"));
}

void SPXImageCropViewController::setupImageArea() {
    // The area lies between the two bars. On a 667-point screen it is 667 - 44 - 53 = 570 high,
    // and the touch areas are placed in its coordinates.
    const Rect area(0, 44, viewSize_.width, viewSize_.height - 53);
    imageView_ = std::make_shared<View>(area);
    imageView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(66));
    view()->insertSubview_atIndex(imageView_, 0);
    const CGFloat ratio =
        originalImageSize_.height > 0 ? originalImageSize_.width / originalImageSize_.height : 1;
    const Size fitted = SPXMath::maxSizeInSize_innerRatio(area.size, ratio);
    // Centres the fitted photo in the area: 375 by 500 in 375 by 570 starts at (0, 35). Rectangles
    // inside the photo need this origin added to reach area coordinates.
    fitImageFrame_ = Rect((area.size.width - fitted.width) / 2, (area.size.height - fitted.height) / 2, fitted.width,
                          fitted.height);
    fitImageView_ = std::make_shared<ImageView>(fitImageFrame_);
    fitImageView_->setImage(originalImage());
    fitImageView_->setContentMode(ContentMode::ScaleToFill);
    imageView_->addSubview(fitImageView_);
    // Three things are stacked: the photo, a veil of the background colour at 0.8, and a second
    // copy of the photo on top. The second copy is masked to the rectangle, so the part outside
    // shows through the veil.
    auto dim = std::make_shared<View>(Rect(0, 0, fitted.width, fitted.height));
    if (auto colour = SPXSkinManager::colorFromColorKey(66)) dim->setBackgroundColor(colour->withAlpha(0.8f));
    fitImageView_->addSubview(dim);
    brightImageView_ = std::make_shared<ImageView>(Rect(0, 0, fitted.width, fitted.height));
    brightImageView_->setImage(originalImage());
    brightImageView_->setContentMode(ContentMode::ScaleToFill);
    fitImageView_->addSubview(brightImageView_);
}

void SPXImageCropViewController::setupCropArea() {
    cropLayer_ = Layer::layer();
    cropLayer_->setActions(followsTheFinger());
    // A mask works by its alpha, so any opaque colour would do; the layer's frame decides what
    // stays bright.
    cropLayer_->setBackgroundColor(Color::whiteColor());
    brightImageView_->layer()->setMask(cropLayer_);
    frameLayer_ = Layer::layer();
    frameLayer_->setActions(followsTheFinger());
    frameLayer_->setBorderWidth(2);
    frameLayer_->setBorderColor(SPXSkinManager::colorFromColorKey(10));
    // The border is a sublayer of the masked view and has the same frame as the mask. A layer
    // draws its border inwards, so the mask does not cut it off.
    brightImageView_->layer()->addSublayer(frameLayer_);
    // Sets cropLayerSize_, which updateCropTouchArea reads below.
    updateCropLayerSize();

    auto self = std::static_pointer_cast<SPXImageCropViewController>(shared_from_this());
    for (int i = 0; i < HandleCount; ++i) {
        auto area = std::make_shared<ImageView>(Rect(0, 0, 40, 40));
        area->setBackgroundColor(Color::clear());
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(Rect(0, 0, 40, 40));
        // The button just draws the handle. With interaction off, touches pass it by and the page
        // finds the handle itself from touchAreas_.
        button->setUserInteractionEnabled(false);
        switch (i) {
            case LeftTop:
            case RightBottom: SPXSkinManager::setCommonImageCropButtonHandlerBackslash(button); break;
            case RightTop:
            case LeftBottom: SPXSkinManager::setCommonImageCropButtonHandlerSlash(button); break;
            case Top:
            case Bottom: SPXSkinManager::setCommonImageCropButtonHandlerVertical(button); break;
            default: SPXSkinManager::setCommonImageCropButtonHandlerHorizontal(button); break;
        }
        area->addSubview(button);
        imageView_->addSubview(area);
        touchAreas_[i] = area;
        handleButtons_[i] = button;
    }
    updateCropTouchArea();
    // Puts the border on the mask's frame for the first time; later changes of the rectangle call
    // it as well.
    updateDimmedArea();

    std::weak_ptr<SPXImageCropViewController> weak = self;
    auto pan = std::make_shared<PanGestureRecognizer>();
    // The page is the recognizer's delegate, held weakly like the action's capture below, so the
    // recognizer does not own the page.
    pan->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
    pan->addTarget_action(self, "handlePanGesture:", [weak](GestureRecognizer& recognizer) {
        if (auto page = weak.lock()) page->handlePanGesture(recognizer);
    });
    view()->addGestureRecognizer(pan);
}

void SPXImageCropViewController::setupRatioPopup() {
    // Without a ratio button, as in the background mode, there is nothing to choose and no popup.
    if (!cropRatioButton_) return;
    const Size screen = portraitScreen();
    const CGFloat x = cropRatioButton_->frame().midX() - 27.5f;
    // The height is 6 rows of 42 plus a 12-point arrow, 264 in all. On a 667-point screen the
    // popup runs from 357 to 621 and so overlaps the menu bar, which starts at 614, by 7 points.
    cropRatioPopupView_ = std::make_shared<View>(Rect(x, screen.height - 53 + 7 - 264, 55, 264));
    cropRatioPopupView_->setHidden(true);
    auto self = std::static_pointer_cast<SPXImageCropViewController>(shared_from_this());
    std::weak_ptr<SPXImageCropViewController> weak = self;
    for (int row = 0; row < 6; ++row) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(Rect(0, 42.0f * row, 55, 42));
        button->setTag(row);
        // The first and last rows have background images of their own; the four between share one.
        SPXSkinManager::setImageCropRatioPopupRow_icon(button, row == 0 ? "album_option_mid01"
                                                               : row == 5 ? "album_option_mid03"
                                                                          : "album_option_mid02",
                                                       "album_icon_ratio" + std::to_string(row + 1));
        button->addTarget_action_forControlEvents(
            self, "tapCropRatioPopupButton:",
            [weak, row](Control&, Event*) {
                if (auto page = weak.lock()) page->tapCropRatioPopupRow(row);
            },
            kControlEventTouchUpInside);
        cropRatioPopupView_->addSubview(button);
    }
    auto arrow = std::make_shared<ImageView>(Rect(0, 252, 55, 12));
    SPXSkinManager::setImageCropRatioPopupArrow(arrow);
    cropRatioPopupView_->addSubview(arrow);
    view()->addSubview(cropRatioPopupView_);
}

// ---- The rectangle ----

int SPXImageCropViewController::startingRatioForSize(Size size, CGFloat screenRatio) {
    // A size without height has no ratio and starts free, code 5.
    if (!(size.height > 0)) return 5;
    const float r = size.width / size.height;
    // The screen's ratio is tested first, so on a 0.75 screen a 3:4 photo starts with code 4 and
    // not 1.
    if (std::fabs(r - screenRatio) < 0.004f) return 4;
    if (r == 1) return 0;
    // The bands allow for sizes that miss the ratio by a few pixels: 4032 by 3024 gives 1.333 and
    // code 2, 3024 by 4032 gives 0.75 and code 1. A ratio of 1.5 fits no band and ends as code 5.
    if (r >= 1.325f && r < 1.34f) return 2;
    if (r >= 0.745f && r < 0.76f) return 1;
    if (r >= 1.228f && r < 1.232f) return 7;
    return 5;
}

// Gives width over height for a ratio code. Code 5 has no fixed ratio, and its value here serves
// for the first rectangle.
SPXImageCropViewController::CGFloat SPXImageCropViewController::ratioFactor(int code) const {
    const Size screen = portraitScreen();
    const CGFloat fitW = fitImageFrame_.size.width, fitH = fitImageFrame_.size.height;
    switch (code) {
        case 0: return 1;
        case 1: return 0.75f;
        case 2: return 4.0f / 3;
        case 4: return screenSizeRatio_;
        case 6: return screen.width / (screen.height - 20);
        case 7: return 16.0f / 13;
        case 5: {
            if (!(fitH > 0)) return 1;
            const float a = shortOverLong(fitW, fitH);
            // The free rectangle starts as the whole photo if that is square or no longer than
            // 16:9. A photo fitted at 400 by 100 has 0.25, below 0.5625, and starts with a 16:9
            // rectangle instead.
            if (a == 0 || a >= 0.5625f) return fitW / fitH;
            return fitW < fitH ? 0.5625f : 16.0f / 9;
        }
        default: return 1;
    }
}

SPXImageCropViewController::CGFloat SPXImageCropViewController::minimumLength() const {
    // Converts 150 photo pixels to points on screen: a photo 3000 pixels wide shown 375 points
    // wide gives 18.75. With an unknown width the result is 0, which means no minimum.
    return originalImageSize_.width > 0 ? 150 * fitImageFrame_.size.width / originalImageSize_.width : 0;
}

void SPXImageCropViewController::updateCropLayerSize() {
    // Starts over with a centred rectangle, so earlier moves and resizes are lost. Handles and
    // border are not touched; callers update them afterwards.
    cropLayerSize_ = SPXMath::maxSizeInSize_innerRatio(fitImageFrame_.size, ratioFactor(currentRatio_));
    cropLayer_->setPosition(Point(fitImageFrame_.size.width / 2, fitImageFrame_.size.height / 2));
    cropLayer_->setBounds(Rect(0, 0, cropLayerSize_.width, cropLayerSize_.height));
}

SPXImageCropViewController::Rect SPXImageCropViewController::cropFrame() const {
    return cropLayer_ ? cropLayer_->frame() : Rect();
}

void SPXImageCropViewController::setCropFrame(const Rect& frame) {
    // The layer's frame goes first, because the handle placement reads the size from the layer and
    // the border copies its frame.
    cropLayer_->setFrame(frame);
    updateHandlerPositionWithCropLayerOrigin(frame.origin);
    updateDimmedArea();
}

void SPXImageCropViewController::updateDimmedArea() {
    if (frameLayer_ && cropLayer_) frameLayer_->setFrame(cropLayer_->frame());
}

bool SPXImageCropViewController::isHandleLive(Handle handle) const {
    // The corner handles come before Top in the enum. A free ratio is changed by the edges, a
    // fixed one by the corners, so the two groups are not live together.
    const bool edge = handle >= Top;
    return currentRatio_ == 5 ? edge : !edge;
}

void SPXImageCropViewController::updateCropTouchArea() {
    // Places the handles for a centred rectangle of cropLayerSize_, so it is right just after
    // updateCropLayerSize. Once the rectangle has moved, updateHandlerPositionWithCropLayerOrigin
    // does this job.
    const CGFloat W = viewSize_.width, H = viewSize_.height - 53;
    const CGFloat cw = cropLayerSize_.width, ch = cropLayerSize_.height;
    const Point lt((W - cw) / 2 - 15, (H - ch) / 2 - 15);
    // lt.x + 15 is the left edge, so the right-hand areas begin 25 points inside the right edge
    // and reach 15 beyond it, mirroring the left ones.
    const Point rt(lt.x + 15 + cw - 25, lt.y);
    const Point lb(lt.x, lt.y + 15 + ch - 25);
    const Point origins[HandleCount] = {lt,
                                        rt,
                                        lb,
                                        Point(rt.x, lb.y),
                                        Point(W / 2 - 20, H / 2 - ch / 2 - 20),
                                        Point(W / 2 - 20, H / 2 + ch / 2 - 20),
                                        Point(W / 2 - cw / 2 - 20, H / 2 - 20),
                                        Point(W / 2 + cw / 2 - 20, H / 2 - 20)};
    for (int i = 0; i < HandleCount; ++i) {
        touchAreas_[i]->setFrame(Rect(origins[i].x, origins[i].y, 40, 40));
        // Visibility is set here and not in the placement during a drag, so a change of ratio has
        // to come through this method.
        touchAreas_[i]->setHidden(!isHandleLive(Handle(i)));
    }
}

void SPXImageCropViewController::updateHandlerPositionWithCropLayerOrigin(Point o) {
    const CGFloat cw = cropLayer_->bounds().size.width, ch = cropLayer_->bounds().size.height;
    // The given origin is measured inside the photo. Adding the fitted frame's origin turns it
    // into area coordinates, where the touch areas live.
    const CGFloat fx = fitImageFrame_.origin.x, fy = fitImageFrame_.origin.y;
    const Point lt(o.x + fx - 15, o.y + fy - 15);
    const Point rt(lt.x + 15 + cw - 25, lt.y);
    const Point lb(lt.x, lt.y + 15 + ch - 25);
    const Point c(o.x + fx + cw / 2, o.y + fy + ch / 2);
    const Point origins[HandleCount] = {lt,
                                        rt,
                                        lb,
                                        Point(rt.x, lb.y),
                                        Point(c.x - 20, c.y - ch / 2 - 20),
                                        Point(c.x - 20, c.y + ch / 2 - 20),
                                        Point(c.x - cw / 2 - 20, c.y - 20),
                                        Point(c.x + cw / 2 - 20, c.y - 20)};
    for (int i = 0; i < HandleCount; ++i) touchAreas_[i]->setFrame(Rect(origins[i].x, origins[i].y, 40, 40));
}

bool SPXImageCropViewController::isPointInResizingTouchArea(Point p) const {
    // Expects area coordinates, that is a view point with 44 taken off its y. Handles that are not
    // live for the present ratio do not count.
    for (int i = 0; i < HandleCount; ++i)
        if (isHandleLive(Handle(i)) && touchAreas_[i]->frame().contains(p)) return true;
    return false;
}

bool SPXImageCropViewController::isPointInMovingTouchArea(Point p) const {
    Rect inside = cropFrame();
    inside.origin.x += fitImageFrame_.origin.x;
    inside.origin.y += fitImageFrame_.origin.y;
    // Where a handle lies over the rectangle the handle wins, so a touch starts either a resize or
    // a move.
    return inside.contains(p) && !isPointInResizingTouchArea(p);
}

bool SPXImageCropViewController::isImageCropRectChanged() const {
    const Rect frame = cropFrame();
    // Comparing the size is enough: a rectangle as large as the photo has no room to be anywhere
    // else. Differences under one point count as unchanged.
    return !(std::fabs(frame.size.width - fitImageFrame_.size.width) < 1 &&
             std::fabs(frame.size.height - fitImageFrame_.size.height) < 1);
}

SPXImageCropViewController::Rect SPXImageCropViewController::getSelectedFrameInScreen() const {
    // Before the view is built there is no selection on screen, and the answer is an empty
    // rectangle.
    if (!fitImageView_ || !isViewLoaded()) return Rect();
    return fitImageView_->convertRect_toView(cropFrame(), const_cast<SPXImageCropViewController*>(this)->view().get());
}

void SPXImageCropViewController::setHighlightedLive(bool highlighted) {
    for (int i = 0; i < HandleCount; ++i)
        if (isHandleLive(Handle(i))) handleButtons_[i]->setHighlighted(highlighted);
}

// ---- Touches ----

void SPXImageCropViewController::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    SPXBaseViewController::touchesBegan_withEvent(touches, event);
    // A touch that reaches the page closes an open popup.
    if (cropRatioPopupView_) cropRatioPopupView_->setHidden(true);
    if (touches.empty()) return;
    Point p = touches.front()->locationInView(view().get());
    p.y -= 44;
    if (isPointInResizingTouchArea(p)) {
        TapsyTracker::didClickWithAreaId_action(kArea, "cropareamove");
        // In free mode one edge is marked and lit. On a small rectangle the areas can overlap, and
        // then the first in the order top, bottom, left, right is taken.
        if (currentRatio_ == 5) {
            for (Handle h : {Top, Bottom, Left, Right})
                if (touchAreas_[h]->frame().contains(p)) {
                    handleButtons_[h]->setHighlighted(true);
                    touched_[h] = true;
                    break;
                }
        } else {
            // With a fixed ratio the rectangle changes on all sides at once, so the four corners
            // light up together although one is marked as touched.
            setHighlightedLive(true);
            for (Handle h : {LeftTop, RightTop, LeftBottom, RightBottom})
                if (touchAreas_[h]->frame().contains(p)) {
                    touched_[h] = true;
                    break;
                }
        }
    }
    // Remembered for the pan, which begins after this touch. endPan clears this mark and the
    // handle marks.
    if (isPointInMovingTouchArea(p)) isMovingAreaTouched_ = true;
}

void SPXImageCropViewController::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    SPXBaseViewController::touchesEnded_withEvent(touches, event);
    if (touches.empty()) return;
    Point p = touches.front()->locationInView(view().get());
    p.y -= 44;
    // Takes the highlight off after a press on a handle that did not turn into a pan; a pan does
    // so in endPan.
    if (isPointInResizingTouchArea(p)) setHighlightedLive(false);
}

void SPXImageCropViewController::handlePanGesture(GestureRecognizer& recognizer) {
    // This point is in view coordinates. The pan code works mostly with differences between
    // points, and calculateMovement takes off the 44 points where it compares with touch areas.
    const Point p = recognizer.locationInView(view().get());
    switch (recognizer.state()) {
        case GestureRecognizerState::Began: beginPan(p); break;
        case GestureRecognizerState::Changed: changePan(p); break;
        case GestureRecognizerState::Ended:
        // A cancelled pan ends like a finished one, and the rectangle stays where it was last put.
        case GestureRecognizerState::Cancelled: endPan(); break;
        default: break;
    }
}

void SPXImageCropViewController::beginPan(Point p) {
    isMoving_ = isResizing_ = false;
    // The previous point equals the first one, so the first call below sees no movement and the
    // rectangle does not jump when the pan starts.
    previousTouchPoint_ = p;
    const bool handle = std::any_of(touched_.begin(), touched_.end(), [](bool t) { return t; });
    if (handle) {
        isMoving_ = false;
        isResizing_ = true;
        // Lets checkFreeRatioLimit_withCurrentFrame_newFrame count this pan once, however many
        // steps of it break the limit.
        isNewPanGesture_ = true;
        resizeCropArea(p);
        previousTouchPoint_ = p;
    } else if (isMovingAreaTouched_) {
        isMoving_ = true;
        isNewPanGesture_ = false;
        moveCropArea(p);
    }
}

void SPXImageCropViewController::changePan(Point p) {
    const bool handle = std::any_of(touched_.begin(), touched_.end(), [](bool t) { return t; });
    // A pan keeps its kind: one that resizes goes on resizing, and one that moves does not switch
    // to a resize halfway.
    if (handle && (isResizing_ || !isMoving_)) {
        isMoving_ = false;
        isResizing_ = true;
        resizeCropArea(p);
        previousTouchPoint_ = p;
    } else if (!isResizing_ && isMovingAreaTouched_) {
        isMoving_ = true;
        moveCropArea(p);
    }
}

void SPXImageCropViewController::endPan() {
    isMoving_ = isResizing_ = false;
    previousTouchPoint_ = Point();
    setHighlightedLive(false);
    // The marks would otherwise carry over and make the next pan act on the old handle.
    touched_.fill(false);
    isMovingAreaTouched_ = false;
}

SPXImageCropViewController::CGFloat SPXImageCropViewController::calculateMovement(Point p) {
    const CGFloat dx = p.x - previousTouchPoint_.x, dy = p.y - previousTouchPoint_.y;
    // The larger axis gives the size of the step, and the direction goes separately into
    // isExpansion_. With the top edge held, dx 3 and dy -8 give a step of 8 that grows the
    // rectangle.
    const CGFloat m = std::max(std::fabs(dx), std::fabs(dy));
    if (m == 0) return 0;
    if (currentRatio_ == 5) {
        // For the free ratio, growing means that the held edge goes outwards: up for the top, down
        // for the bottom, and likewise for the sides.
        isExpansion_ = (touched_[Top] && dy < 0) || (touched_[Bottom] && dy > 0) || (touched_[Left] && dx < 0) ||
                       (touched_[Right] && dx > 0);
        return m;
    }
    const Point area(p.x, p.y - 44);
    // A corner matches if the finger is over it or if it was marked at touch down, so the finger
    // may leave the small area during the drag.
    auto matches = [&](Handle h) { return touchAreas_[h]->frame().contains(area) || touched_[h]; };
    // One axis going outwards is enough to count as growing; shrinking needs both to stay or go
    // inwards.
    if (matches(LeftTop)) isExpansion_ = dx < 0 || dy < 0;
    else if (matches(RightTop)) isExpansion_ = dx > 0 || dy < 0;
    else if (matches(LeftBottom)) isExpansion_ = dx < 0 || dy > 0;
    else if (matches(RightBottom)) isExpansion_ = dx > 0 || dy > 0;
    else isExpansion_ = false;
    return m;
}

// Proposes the next frame from the step and the direction, then lets the matching expand or reduce
// method hold it to the photo, the minimum or the 16:9 limit.
SPXImageCropViewController::Rect SPXImageCropViewController::calculateNewFrameWithMovement_touchPoint(CGFloat m,
                                                                                                    Point) {
    const Rect f = cropFrame();
    CGFloat x = f.origin.x, y = f.origin.y, w = f.size.width, h = f.size.height;
    const CGFloat fitW = fitImageFrame_.size.width, fitH = fitImageFrame_.size.height;
    if (currentRatio_ != 5) {
        // The step applies to the height and Z is its counterpart in width. At 4:3 a step of 6
        // gives Z = 8, so 400 by 300 grows to 416 by 312 around the same centre and keeps its
        // ratio.
        const CGFloat Z = m * ratioFactor(currentRatio_);
        if (isExpansion_) {
            x -= Z, y -= m, w += 2 * Z, h += 2 * m;
            return expandFrame(Rect(x, y, w, h));
        }
        x += Z, y += m, w -= 2 * Z, h -= 2 * m;
        return reduceFrame(Rect(x, y, w, h));
    }
    if (isExpansion_) {
        if (touched_[Top]) {
            // The held edge stops at the photo's edge and the opposite one stays put: y 3, height
            // 100 and step 5 give y 0 and height 103.
            if (y - m < 0) h = y + h, y = 0;
            else y -= m, h += m;
        } else if (touched_[Bottom]) {
            if (y + h + m > fitH) h = fitH - y;
            else h += m;
        } else if (touched_[Left]) {
            if (x - m < 0) w = x + w, x = 0;
            else x -= m, w += m;
        } else if (touched_[Right]) {
            if (x + w + m > fitW) w = fitW - x;
            else w += m;
        }
        return expandFreeRatioFrame(Rect(x, y, w, h));
    }
    // Shrinking changes one side and leaves the opposite edge in place. The minimum is applied
    // afterwards by reduceFreeRatioFrame.
    if (touched_[Top]) y += m, h -= m;
    else if (touched_[Bottom]) h -= m;
    else if (touched_[Left]) x += m, w -= m;
    else if (touched_[Right]) w -= m;
    return reduceFreeRatioFrame(Rect(x, y, w, h));
}

SPXImageCropViewController::Rect SPXImageCropViewController::expandFrame(const Rect& p) const {
    const Rect c = cropFrame();
    const CGFloat fitW = fitImageFrame_.size.width, fitH = fitImageFrame_.size.height;
    const CGFloat k = ratioFactor(currentRatio_);
    CGFloat X = std::max(0.0f, p.origin.x), Y = std::max(0.0f, p.origin.y), W = p.size.width, H = p.size.height;
    // Over the right edge, the frame is pushed back in. If it is as wide as the photo, it takes
    // the full width and a matching height around the current centre: in a 300 by 400 photo, a
    // square of 280 at (10, 50) with step 15 ends as 300 by 300 at (0, 40).
    if (X + W >= fitW) {
        X = std::max(0.0f, fitW - W);
        if (W >= fitW) {
            W = fitW;
            H = fitW / k;
            X = 0;
            Y = c.origin.y - (H - c.size.height) / 2;
            if (Y < 0) Y = std::max(0.0f, p.origin.y);
        }
    }
    // The same for the bottom edge, working on the result of the width step, with the width now
    // following from the height.
    if (Y + H >= fitH) {
        Y = std::max(0.0f, fitH - H);
        if (H >= fitH) {
            H = fitH;
            W = fitH * k;
            Y = 0;
            X = c.origin.x - (W - c.size.width) / 2;
            if (X < 0) X = 0;
            else if (X + W >= fitW) X = fitW - W;
        }
    }
    return Rect(X, Y, W, H);
}

SPXImageCropViewController::Rect SPXImageCropViewController::reduceFrame(const Rect& p) const {
    const CGFloat MIN = minimumLength();
    const Size screen = portraitScreen();
    CGFloat W = p.size.width, H = p.size.height;
    bool snapped = false;
    switch (currentRatio_) {
        // A proposal at or below the minimum is replaced by the smallest frame of its ratio. For
        // codes 1 and 2 the minimum goes to the longer side and the other side is 0.75 of it.
        case 0: if (p.size.width <= MIN) W = MIN, H = MIN, snapped = true; break;
        case 2: if (p.size.width <= MIN) W = MIN, H = 0.75f * MIN, snapped = true; break;
        case 1: if (p.size.height <= MIN) W = 0.75f * MIN, H = MIN, snapped = true; break;
        case 4: if (p.size.height <= MIN) W = MIN * screenSizeRatio_, H = MIN, snapped = true; break;
        case 6: if (p.size.height <= MIN) W = MIN * screen.width / (screen.height - 20), H = MIN, snapped = true; break;
        case 7: if (p.size.height <= MIN) W = MIN, H = MIN * 13 / 16, snapped = true; break;
        default: break;
    }
    if (!snapped) return p;
    // The smallest frame is centred on the proposal. With code 1 and a minimum of 40, a proposal
    // of 27 by 36 at (100, 100) becomes 30 by 40 at (98.5, 98).
    return Rect(p.origin.x - (W - p.size.width) / 2, p.origin.y - (H - p.size.height) / 2, W, H);
}

SPXImageCropViewController::Rect SPXImageCropViewController::expandFreeRatioFrame(const Rect& p) {
    // Growing cannot break the minimum, so the same frame serves as the current and the new one.
    return checkFreeRatioLimit_withCurrentFrame_newFrame(shortOverLong(p.size.width, p.size.height), p, p);
}

SPXImageCropViewController::Rect SPXImageCropViewController::reduceFreeRatioFrame(const Rect& p) {
    const CGFloat MIN = minimumLength();
    Rect r = p;
    if (p.size.width < MIN) {
        // The edge opposite the held one must not move. With a minimum of 19, a left drag that
        // gives x 100 and width 10 becomes x 91 and width 19, and the right edge stays at 110.
        if (touched_[Left]) r = Rect(p.origin.x + p.size.width - MIN, p.origin.y, MIN, p.size.height);
        else if (touched_[Right]) r = Rect(p.origin.x, p.origin.y, MIN, p.size.height);
    } else if (p.size.height < MIN) {
        if (touched_[Top]) r = Rect(p.origin.x, p.origin.y + p.size.height - MIN, p.size.width, MIN);
        else if (touched_[Bottom]) r = Rect(p.origin.x, p.origin.y, p.size.width, MIN);
    }
    // A nearly square frame is far from the 16:9 limit, so the check is skipped.
    if (std::fabs(r.size.width - r.size.height) < 0.1f) return r;
    return checkFreeRatioLimit_withCurrentFrame_newFrame(shortOverLong(r.size.width, r.size.height), p, r);
}

SPXImageCropViewController::Rect SPXImageCropViewController::checkFreeRatioLimit_withCurrentFrame_newFrame(
    CGFloat ratio, const Rect& c, const Rect& n) {
    // Zero stands for a square, and a value above 0.5625, which is 9/16, is within the limit.
    // Other frames are brought back to 16:9 or 9:16 below.
    if (ratio == 0 || ratio > 0.5625f) return n;
    CGFloat X = n.origin.x, Y = n.origin.y, W = n.size.width, H = n.size.height;
    const CGFloat fitW = fitImageFrame_.size.width, fitH = fitImageFrame_.size.height;
    bool onEdge = false;
    if (touched_[Top] || touched_[Bottom]) {
        // The width stays and the height is set to the limit: a frame 320 wide and 100 high
        // becomes 180 high, and one 90 wide and 200 high becomes 160 high.
        H = c.size.width > c.size.height ? c.size.width * 9 / 16 : c.size.width * 16 / 9;
        if (touched_[Top]) {
            // Keeps the bottom edge: with y 200 and height 100, a corrected height of 180 puts the
            // top at 120.
            Y = c.origin.y + c.size.height - H;
            onEdge = Y == 0;
        } else {
            onEdge = n.origin.y + H == fitH;
        }
    } else if (touched_[Left] || touched_[Right]) {
        // For a side edge the height stays and the width follows: 200 by 90 becomes 160 by 90,
        // with the edge opposite the held one kept in place.
        W = c.size.width > c.size.height ? c.size.height * 16 / 9 : c.size.height * 9 / 16;
        if (touched_[Left]) {
            X = c.origin.x + c.size.width - W;
            onEdge = X == 0;
        } else {
            onEdge = n.origin.x + W == fitW;
        }
    }
    // Growing right up to the photo's edge is not counted as a violation, so no message comes of
    // it.
    if (isExpansion_ && onEdge) return Rect(X, Y, W, H);
    if (isNewPanGesture_) {
        ++ratioLimitViolationCount_;
        isNewPanGesture_ = false;
        // The message appears at the second pan that breaks the limit and not again until the
        // count is reset by choosing the free ratio in the popup.
        if (ratioLimitViolationCount_ == 2) {
            auto window = Application::sharedApplication().keyWindow();
            bool shown = false;
            // An alert already in the window keeps a second one from being stacked on top.
            if (window)
                for (const auto& subview : window->subviews())
                    if (std::dynamic_pointer_cast<SPXCustomAlertView>(subview)) shown = true;
            if (shown) return Rect(X, Y, W, H);
            SPXCustomAlertView::init()->showMessage_animated(
                SPXLocalizedString(W > H ? "Resolutions larger than 16:9 are not supported."
                                         : "Resolutions larger than 9:16 are not supported."),
                true);
        }
    }
    return Rect(X, Y, W, H);
}

void SPXImageCropViewController::resizeCropArea(Point p) {
    const CGFloat m = calculateMovement(p);
    // Without movement the direction is not worked out anew, so the frame is left as it is.
    if (m == 0) return;
    setCropFrame(calculateNewFrameWithMovement_touchPoint(m, p));
    isMoving_ = false;
    isResizing_ = true;
}

void SPXImageCropViewController::moveCropArea(Point p) {
    const Rect f = cropFrame();
    const CGFloat fitW = fitImageFrame_.size.width, fitH = fitImageFrame_.size.height;
    auto axis = [](CGFloat start, CGFloat delta, CGFloat length, CGFloat limit) {
        // Clamps the shifted start to the photo: start 10, step 50, length 300 and limit 320 give
        // 20. If the length is beyond the limit, the step shrinks by halves and the axis stays at
        // its start, as it does for a step under 0.5.
        while (std::fabs(delta) >= 0.5f) {
            CGFloat v = std::max(0.0f, start + delta);
            if (v + length > limit) v = limit - length;
            if (v >= 0) return v;
            delta += delta > 0 ? -0.5f : 0.5f;
        }
        return start;
    };
    const CGFloat X = axis(f.origin.x, p.x - previousTouchPoint_.x, f.size.width, fitW);
    const CGFloat Y = axis(f.origin.y, p.y - previousTouchPoint_.y, f.size.height, fitH);
    // The position is the layer's centre, hence the half sizes. Setting it leaves the size alone,
    // so a move cannot change the ratio.
    cropLayer_->setPosition(Point(X + f.size.width / 2, Y + f.size.height / 2));
    previousTouchPoint_ = p;
    updateHandlerPositionWithCropLayerOrigin(Point(X, Y));
    updateDimmedArea();
}

// ---- Ratio popup ----

bool SPXImageCropViewController::isRatioPopupShown() const {
    return cropRatioPopupView_ && !cropRatioPopupView_->isHidden();
}

void SPXImageCropViewController::tapCropRatioButton() {
    if (cropRatioPopupView_) cropRatioPopupView_->setHidden(!cropRatioPopupView_->isHidden());
}

void SPXImageCropViewController::tapCropRatioPopupRow(int row) {
    // The row indexes both tables, which have 6 entries.
    if (row < 0 || row > 5) return;
    if (kRowClicks[row]) TapsyTracker::didClickWithAreaId_action(kArea, kRowClicks[row]);
    currentRatio_ = kRowCodes[row];
    // Choosing the free ratio gives the user a fresh count before the limit message.
    if (currentRatio_ == 5) ratioLimitViolationCount_ = 0;
    if (cropRatioButton_) SPXSkinManager::setCommonImageCropButtonRatio_withImageName(cropRatioButton_, ratioIcon(currentRatio_));
    // The new size comes first, since the touch areas and the border are derived from it. The
    // rectangle goes back to the centre.
    updateCropLayerSize();
    updateCropTouchArea();
    updateDimmedArea();
    if (cropRatioPopupView_) cropRatioPopupView_->setHidden(true);
}

// ---- Cutting and sizes ----

SPXImageCropViewController::ImagePtr SPXImageCropViewController::cropOriginalImage(const ImagePtr& photo) const {
    // Without a fitted frame there is no scale from points to pixels, so there is nothing to cut.
    if (!photo || !photo->CGImage() || !(fitImageFrame_.size.width > 0)) return nullptr;
    const CGFloat PW = float(photo->CGImage()->width()), PH = float(photo->CGImage()->height());
    const Rect f = cropFrame();
    // The scale is taken from the photo passed in, so the full photo and the screen-size one are
    // cut at the same place. With 3000 pixels over 375 points it is 8, and x 10.3 becomes pixel
    // 82.
    const CGFloat sx = PW / fitImageFrame_.size.width, sy = PH / fitImageFrame_.size.height;
    // Whole pixels inside the photo; for 3:4 and 4:3 the short side is 0.75 of the long one.
    CGFloat x = std::round(f.origin.x * sx), y = std::round(f.origin.y * sy);
    CGFloat w = std::round(f.size.width * sx), h = std::round(f.size.height * sy);
    if (currentRatio_ == 1 || currentRatio_ == 2) {
        // Rounding each side by itself can miss the ratio by a pixel, so the short side is derived
        // again: a height of 1001 gives a width of 751.
        if (w < h) w = std::round(h * 0.75f);
        else if (w > h) h = std::round(w * 0.75f);
    }
    // The corner is clamped first, because the room left for width and height depends on it. At
    // least one pixel remains each way.
    x = std::clamp(x, 0.0f, PW - 1);
    y = std::clamp(y, 0.0f, PH - 1);
    w = std::clamp(w, 1.0f, PW - x);
    h = std::clamp(h, 1.0f, PH - y);
    auto cut = Image::imageWithCGImage(photo->CGImage()->croppedToRect(Rect(x, y, w, h)), photo->scale(),
                                       photo->imageOrientation());
    if (!cut) return nullptr;
    const Size size = cut->size();
    const Size adjusted = adjustImageSize(size);
    // Rounding and clamping can leave a size slightly off the rectangle's ratio; the cut is
    // resized just when that happened.
    if (adjusted != size) cut = UIImageSPXAdditions::resize(cut, adjusted);
    return cut;
}

SPXImageCropViewController::Size SPXImageCropViewController::adjustImageSize(Size s) const {
    const Rect f = cropFrame();
    if (!(f.size.height > 0) || !(s.height > 0)) return s;
    // The longer side is kept and the other follows from the rectangle: 1000 by 751 under a 4:3
    // frame becomes 1000 by 750. A square is left as it is.
    const CGFloat k = f.size.width / f.size.height;
    if (s.width / s.height == k || s.width == s.height) return s;
    if (s.width > s.height) return Size(s.width, s.width / k);
    return Size(s.height * k, s.height);
}

SPXImageCropViewController::Size SPXImageCropViewController::previewSizeForCut(Size c) const {
    const Size screen = portraitScreen();
    // A bounds the longer side and B is the screen width. On a 375 by 667 screen A is 507, so code
    // 1 gives 380.25 by 507.
    const CGFloat A = screen.height - 160, B = screen.width;
    switch (currentRatio_) {
        case 0: return Size(B, B);
        case 2: return Size(A, 0.75f * A);
        case 1: return Size(0.75f * A, A);
        case 4: return Size(A * screenSizeRatio_, A);
        case 6: return Size(screen.width, screen.height - 20);
        case 7: return Size(A, 13 * A / 16);
        default: break;
    }
    if (c.width == c.height) return Size(B, B);
    if (c.width > c.height) {
        // A wide free cut gets width A, unless its height would pass the screen width. On that
        // screen 1600 by 900 gives about 507 by 285, while 1000 by 900 would be 456 high and
        // becomes about 417 by 375.
        const Size s(A, A * c.height / c.width);
        return s.height > screen.width ? Size(screen.width * c.width / c.height, screen.width) : s;
    }
    const Size s(A * c.width / c.height, A);
    return s.width > screen.width ? Size(screen.width, screen.width * c.height / c.width) : s;
}

SPXImageCropViewController::ImagePtr SPXImageCropViewController::resizeCroppedImage(const ImagePtr& cut) const {
    if (!cut) return nullptr;
    const CGFloat scale = Screen::mainScreen()->scale();
    Size size = previewSizeForCut(cut->size());
    // The limit of 1280 is meant in pixels, so the size is multiplied by the screen scale for it
    // and divided again afterwards.
    size = SPXUtility::getSize_withMaxLength(Size(size.width * scale, size.height * scale), 1280);
    size = Size(size.width / scale, size.height / scale);
    auto context = platform::graphics::BitmapContext::createImageContext(size, false, scale);
    if (!context) return nullptr;
    cut->drawInRect(*context, Rect(0, 0, size.width, size.height));
    return Image::imageWithCGImage(context->makeImage(), scale);
}

SPXImageCropViewController::ImagePtr SPXImageCropViewController::resizeCroppedResolutionImage(const ImagePtr& cut) const {
    if (!cut) return nullptr;
    const Size screen = portraitScreen();
    CGFloat w = cut->size().width, h = cut->size().height;
    // Expresses 1280 pixels in the cut's own points: at scale 2 this is 640.
    const CGFloat L = 1280 / cut->scale();
    switch (currentRatio_) {
        case 1: if (h > L) w = 0.75f * L, h = L; break;
        case 2: if (w > L) w = L, h = 0.75f * L; break;
        case 4: if (h > L) w = L * screenSizeRatio_, h = L; break;
        case 6: if (h > L) w = L * screen.width / (screen.height - 20), h = L; break;
        case 7: if (w > L) w = L, h = 0.8125f * L; break;
        default:
            // In the free case the short side is worked out before the long one is overwritten,
            // since it needs the old value. At scale 1, 4000 by 3000 becomes 1280 by 960.
            if (currentRatio_ == 0 || w == h) w = std::min(w, L), h = std::min(h, L);
            else if (w > h) { if (w > L) h = L * h / w, w = L; }
            else if (h > L) w = L * w / h, h = L;
            break;
    }
    // Small cuts are enlarged until the longer side is 640: 500 by 400 becomes 640 by 512.
    if (w > h && w < 640) h = 640 * h / w, w = 640;
    else if (h > w && h < 640) w = 640 * w / h, h = 640;
    else if (w == h && w < 640) w = h = 640;
    const Size adjusted = adjustImageSize(Size(w, h));
    // The ratio is restored first and the sides are then cut down to whole numbers.
    return UIImageSPXAdditions::resize(cut, Size(std::floor(adjusted.width), std::floor(adjusted.height)));
}

SPXImageCropViewController::CGFloat SPXImageCropViewController::previewHeightForPick() const {
    switch (currentRatio_) {
        case 0: return viewSize_.width;
        case 2: return 0.75f * viewSize_.width;
        case 1: return viewSize_.height - 160;
        // The remaining ratios have no height of their own here, and tapShareButton passes the 0
        // on.
        default: return 0;
    }
}

SPXImageCropViewController::ImagePtr SPXImageCropViewController::createPhotoButtonThumbnailImage(
    const ImagePtr& preview) const {
    if (!preview) return nullptr;
    const Size screen = portraitScreen();
    const CGFloat scale = Screen::mainScreen()->scale();
    const CGFloat b = currentRatio_ == 6 ? 37 : 35, c = currentRatio_ == 6 ? 35 : 33;
    // The preview is drawn into a narrow box with the proportions of the screen less 20 points. On
    // a 375 by 667 screen this is 35 by about 60.4.
    const Size box(b, b * (screen.height - 20) / screen.width);
    auto context = platform::graphics::BitmapContext::createImageContext(box, false, scale);
    if (!context) return nullptr;
    preview->drawInRect(*context, Rect(0, 0, box.width, box.height));
    auto drawn = context->makeImage();
    // Cuts a band from the middle of that box. The band is in pixels because it is applied to the
    // bitmap: at scale 2 it starts at row 27 and measures 70 by 66.
    const Rect band(0, std::round((box.height - c) / 2 * scale), b * scale, c * scale);
    return Image::imageWithCGImage(drawn->croppedToRect(band), scale);
}

// ---- Result flows ----

void SPXImageCropViewController::tapBeautyButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "beautybutton");
    moveToEditStageForBeauty(true);
}

void SPXImageCropViewController::tapDesignButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "designbutton");
    moveToEditStageForBeauty(false);
}

void SPXImageCropViewController::moveToEditStageForBeauty(bool beauty) {
    if (!fitImageView_) return;
    // Paired with the end call in the main-queue block below. The pair has to stay balanced, or
    // the app would go on ignoring touches.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    SPXActivityHUD::showInCenter(view());
    // A strong capture keeps the page alive until cutting and reporting are done, even if it
    // leaves the screen meanwhile.
    auto self = std::static_pointer_cast<SPXImageCropViewController>(shared_from_this());
    DispatchQueue::global()->async([self, beauty] {
        ImagePtr preview, cut;
        {
            // The inner scope lets go of the full photo as soon as it is cut, before the preview
            // is drawn, so the two large bitmaps are held no longer than needed.
            auto photo = self->takePhotoToCut(true);
            cut = self->cropOriginalImage(photo);
        }
        preview = self->resizeCroppedImage(cut);
        DispatchQueue::main()->async([self, beauty, preview, cut] {
            auto delegate = self->delegate();
            // With a delegate the activity display is left standing here; without one it is
            // dismissed on the spot.
            if (delegate)
                delegate->imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
                    self.get(), preview, nullptr, beauty);
            else
                SPXActivityHUD::dismiss();
            // The larger image is prepared after the delegate has the preview, so the first
            // callback comes without waiting for it. The second callback runs on the background
            // queue.
            DispatchQueue::global()->async([self, cut] {
                auto resolution = self->resizeCroppedResolutionImage(cut);
                if (auto d = self->delegate()) d->imageCropViewController_didFinishResolutionImage(self.get(), resolution);
            });
            Application::sharedApplication().endIgnoringInteractionEvents();
        });
    });
}

void SPXImageCropViewController::tapShareButton() {
    if (cropRatioPopupView_) cropRatioPopupView_->setHidden(true);
    TapsyTracker::didClickWithAreaId_action(kArea, "sharebutton");
    if (naviBar_) naviBar_->setHidden(true);
    view()->setBackgroundColor(Color::black());
    // The photo is cut on the calling thread, so this can wait for a load still running. Passing
    // false keeps the screen-size photo, as the page may be used further.
    auto cut = cropOriginalImage(takePhotoToCut(false));
    if (auto delegate = this->delegate())
        delegate->imageCropViewController_shareImageWithoutEditing_resolutionImage_previewHeight(this, cut, nullptr,
                                                                                                previewHeightForPick());
}

void SPXImageCropViewController::tapHomeSettingBackgroundButton() {
    // Without a receiver there is no use for a cut, and returning here leaves touches enabled.
    if (!delegate()) return;
    Application::sharedApplication().beginIgnoringInteractionEvents();
    SPXActivityHUD::showInCenter(view());
    auto self = std::static_pointer_cast<SPXImageCropViewController>(shared_from_this());
    DispatchQueue::global()->async([self] {
        ImagePtr cut;
        {
            auto photo = self->takePhotoToCut(true);
            cut = self->cropOriginalImage(photo);
        }
        auto preview = self->resizeCroppedImage(cut);
        // The thumbnail is made from the preview and not from the cut, which saves reading the
        // large image twice.
        auto thumbnail = self->createPhotoButtonThumbnailImage(preview);
        DispatchQueue::main()->async([self, preview, thumbnail] {
            if (auto delegate = self->delegate())
                delegate->imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
                    self.get(), thumbnail, preview, false);
            else
                SPXActivityHUD::dismiss();
            Application::sharedApplication().endIgnoringInteractionEvents();
        });
    });
}

void SPXImageCropViewController::tapCancelButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "cancelbutton");
    auto app = AppDelegate::shared();
    auto navigation = navigationController();
    // For these two start types the status bar, hidden in viewWillAppear, is shown again on the
    // way out.
    const bool album = cameraStartType_ == 3 || cameraStartType_ == 5;
    if (app && app->pasteboardURL()) {
        // With a pasteboard URL the app is told to go back to the one that called it, and the page
        // is popped without animation. Otherwise the navigation bar's image is cleared and the
        // page slides out.
        app->cancelAndBackToFamilyApp();
        if (album) Application::sharedApplication().setStatusBarHidden(false);
        if (navigation) {
            navigation->setNavigationBarHidden_animated(true, false);
            navigation->popViewControllerAnimated(false);
        }
    } else {
        if (album) Application::sharedApplication().setStatusBarHidden(false);
        if (auto bar = navigation ? navigation->navigationBar() : nullptr) UINavigationBarSPXAdditions::setImage(*bar, nullptr);
        if (navigation) navigation->popViewControllerAnimated(true);
    }
    // Ends the edit mode that viewWillAppear may have set, on both ways out.
    TapsyTracker::updateEditMode(0);
}
