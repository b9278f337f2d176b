/*
 * Runs the screen where a skin and a home background are chosen and tried on two small previews.
 * setupHomeSettingInfo copies the stored choice into fields; the panels, the gallery and the crop
 * page change those fields and have updateSkinSampleView redraw the previews. The first menu's
 * back button then stores the skin, the background record and the picture files between two
 * delegate calls. The functions at the top read that record back and judge whether a colour or a
 * view counts as dark. Panels slide through showMenuView_hideMenuView, with the first menu to the
 * left of the other two.
 */
#include "home/SPXSkinSettingViewController.h"

#include <cmath>

#include "filters/SPXImageFilterHelper.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility+TempImage.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "gallery/SPXGalleryHelper.h"
#include "home/SPXHomeBackgroundImageModel.h"
#include "home/SPXHomeThemeModel.h"
#include "home/SPXSkinSampleCameraView.h"
#include "home/SPXSkinSampleHomeView.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "settings/SettingsPageViewController.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/SPXSkinStyleModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"

namespace {

using platform::graphics::Color;

// The record's integer under key, or nullopt when the record or the key is missing.
std::optional<std::int64_t> recordValue(const char* key) {
    auto record = SPXSettings::getHomeSettingBackgroundDictionary();
    if (!record) return std::nullopt;
    auto found = record->find(key);
    if (found == record->end() || !found->second.isNumber()) return std::nullopt;
    return found->second.integerValue();
}

Color skinColor(std::uint32_t key) { return SPXSkinManager::colorFromColorKey(key).value_or(Color::black()); }

}  // namespace

// Gives -3 when no index is stored. isHomeSettingInfoChanged compares with this same value, so a
// screen opened before the first save does not count as changed.
std::int64_t SPXSkinSettingViewController::getSkinSettingHomeBackgroundIndex() {
    return recordValue(QBHomeSettingBgIndexKey).value_or(-3);
}

std::int64_t SPXSkinSettingViewController::getSkinSettingHomeBackgroundBlurIndex() {
    return recordValue(QBHomeSettingBgBlurKey).value_or(0);
}

std::int64_t SPXSkinSettingViewController::getSkinSettingHomeBackgroundBrightnessIndex() {
    return recordValue(QBHomeSettingBgBrightnessKey).value_or(0);
}

// Gives -1 when there is no record at all, 0 when the record lacks the key, and otherwise the
// stored number, which the back button writes as 1 for dark and 0 for light. It is no plain bool,
// as -1 would read as true.
std::int64_t SPXSkinSettingViewController::getSkinSettingHomeBackgroundIsDark() {
    if (!SPXSettings::getHomeSettingBackgroundDictionary()) return -1;
    return recordValue(QBHomeSettingBgIsDarkKey).value_or(0);
}

// Draws the view into a picture, takes mostColor of it and passes that to isColorDark. A null
// view, one under a point in width or height, or a failed picture counts as not dark.
bool SPXSkinSettingViewController::isViewDark(const std::shared_ptr<platform::ui::View>& view) {
    if (!view) return false;
    const auto size = view->bounds().size;
    // The negated >= test also turns away a NaN size, which a plain < test would let through.
    if (!(size.width >= 1 && size.height >= 1)) return false;
    platform::graphics::ImageContextScope scope(size, false, 1.0f);
    view->layer()->renderInContext(*scope.context());
    auto picture = scope.image();
    if (!picture) return false;
    return isColorDark(UIImageSPXAdditions::mostColor(picture));
}

bool SPXSkinSettingViewController::isColorDark(const Color& color) {
    const double b = UIColorSPXAdditions::brightness(color);
    const double b30 = UIColorSPXAdditions::brightness(skinColor(30));
    const double b57 = UIColorSPXAdditions::brightness(skinColor(57));
    if (std::fabs(b - b30) <= std::fabs(b - b57)) return b57 > b30;
    return b30 > b57;
}

// A dark background gets the lighter of colours 30 and 57, a light one the darker. Which key is
// the lighter is worked out on each call; when both are equally bright, 30 counts as the lighter.
platform::graphics::Color SPXSkinSettingViewController::getSkinTextColorWithBackgroundDark(bool isDark) {
    const Color c30 = skinColor(30);
    const Color c57 = skinColor(57);
    const bool thirtyLighter = UIColorSPXAdditions::brightness(c30) >= UIColorSPXAdditions::brightness(c57);
    const Color& lighter = thirtyLighter ? c30 : c57;
    const Color& darker = thirtyLighter ? c57 : c30;
    return isDark ? lighter : darker;
}

// ---- The screen -------------------------------------------------------------------------------

using platform::graphics::CGFloat;
using platform::graphics::Rect;

SPXSkinSettingViewController::SPXSkinSettingViewController() = default;
SPXSkinSettingViewController::~SPXSkinSettingViewController() = default;

// The order matters: the stored choice comes first, then sizes, previews, shadows and panels, as
// later steps use values set by earlier ones. The object must be owned by a shared_ptr, because
// shared_from_this is used.
void SPXSkinSettingViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const CGFloat W = screen.size.width, H = screen.size.height;
    // Made before setupHomeSettingInfo, which hands it the background picture;
    // updateBackgroundImageWithImageId skips that step while this is null.
    filterHelper_ = std::make_shared<SPXImageFilterHelper>();
    UIViewSkin::applySkin(view(), SPXSkinModel::skinModel()->color(52));
    view()->setBackgroundColor(SPXSkinManager::colorFromColorKey(52));
    std::weak_ptr<SPXSkinSettingViewController> weak =
        std::static_pointer_cast<SPXSkinSettingViewController>(shared_from_this());
    statusBarObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kUIApplicationWillChangeStatusBarFrameNotification, nullptr,
        [weak](const platform::foundation::Notification&) {
            if (auto self = weak.lock()) self->statusBarFrameWillChange();
        });
    setupHomeSettingInfo();

    // The 40 points are a 15-point margin on both sides and 10 between the previews. On a 320 x
    // 568 screen the room for one preview is 140 x 243.
    sampleViewAvailableSize_ = {(W - 40) / 2, H - 325};
    settingMenuView_ = std::make_shared<platform::ui::View>();
    UIViewSkin::applySkin(settingMenuView_, SPXSkinModel::skinModelWithColorKey(51));
    view()->addSubview(settingMenuView_);

    // Previews: full-screen sized, scaled uniformly to fit their room.
    skinSampleCameraView_ = std::make_shared<SPXSkinSampleCameraView>(Rect{0, 0, W, H});
    skinSampleHomeView_ = std::make_shared<SPXSkinSampleHomeView>(Rect{0, 0, W, H});
    const auto fitted = SPXMath::maxSizeInSize_innerRatio(sampleViewAvailableSize_, W / H);
    const CGFloat scale = fitted.width / W;
    for (const auto& preview : std::initializer_list<std::shared_ptr<platform::ui::View>>{skinSampleCameraView_, skinSampleHomeView_}) {
        view()->addSubview(preview);
        preview->setTransform(platform::graphics::AffineTransform::makeScale(scale, scale));
    }
    // Leaves 15 points above and below the previews and gives the rest to the menu, but at least
    // 295. At 320 x 568 the height is the limit: the preview is 243 high, and 568 - 30 - 243 =
    // 295. At 375 x 812 the width is the limit: the preview is 167.5 / 375 of full size, about 363
    // high, and the menu gets about 419.
    menuHeight_ = std::max<CGFloat>(295, H - 30 - H * scale);
    statusBarFrameWillChange();
    const CGFloat centreY = (H - menuHeight_) / 2;
    skinSampleCameraView_->setCenter({15 + sampleViewAvailableSize_.width / 2, centreY});
    skinSampleHomeView_->setCenter({W - 15 - sampleViewAvailableSize_.width / 2, centreY});
    // Runs after the scale and centres are set, since the shadows copy the previews' frames.
    setupSkinSampleShadowView();

    skinSettingMenuView_ = std::make_shared<SPXSkinSettingMenuView>();
    skinSettingMenuView_->initWithFrame({0, 0, W, menuHeight_});
    skinSettingMenuView_->initView();
    skinSettingMenuView_->setDelegate(std::dynamic_pointer_cast<SPXSkinSettingMenuViewDelegate>(shared_from_this()));
    settingMenuView_->addSubview(skinSettingMenuView_);

    skinSelectView_ = std::make_shared<SPXSkinSettingSkinSelectView>();
    skinSelectView_->initWithFrame({W, 0, W, menuHeight_});
    skinSelectView_->setDelegate(std::dynamic_pointer_cast<SPXSkinSelectViewDelegate>(shared_from_this()));
    skinSelectView_->setHidden(true);
    skinSelectView_->setDisplaySkinType(displaySkinType_);
    settingMenuView_->addSubview(skinSelectView_);

    homeBackgroundSettingView_ = std::make_shared<SPXHomeBackgroundSettingView>();
    homeBackgroundSettingView_->initWithFrame_withCurrentBackgroundImageId({W, 0, W, menuHeight_}, backgroundImageId_);
    homeBackgroundSettingView_->setDelegate(
        std::dynamic_pointer_cast<SPXHomeBackgroundSettingViewDelegate>(shared_from_this()));
    homeBackgroundSettingView_->setHidden(true);
    homeBackgroundSettingView_->updateSlidersWithBlur_brightness(backgroundBlur_, backgroundBrightness_);
    settingMenuView_->addSubview(homeBackgroundSettingView_);

    // New skins open the skin list at once, unless the screen came from the settings page. Both
    // panels are put where showMenuView_hideMenuView would have left them, so the way back slides
    // as usual.
    if (!isCreatorSettingsPage() && !skinSelectView_->newlyAddedSkinArray().empty()) {
        skinSelectView_->setFrame(skinSettingMenuView_->frame());
        skinSelectView_->setHidden(false);
        skinSettingMenuView_->setFrame({-W, 0, W, menuHeight_});
        skinSettingMenuView_->setHidden(true);
    }
    SPXTooltipManager::setDisableSmartTooltipHomeSetting();

    // The previews are built on the next turn of the main queue, so that the screen comes in
    // without waiting for them.
    platform::dispatch::DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) {
            // Has to come first, as updateSkinSampleView returns early while the home preview has
            // no background view.
            self->setSkinSampleView();
            self->updateSkinSampleView();
            self->reloadSubMenuData();
        }
    });
}

void SPXSkinSettingViewController::setSkinSampleView() {
    skinSampleHomeView_->initView();
    skinSampleCameraView_->initViewWithBackgroundImage(
        SPXSkinManager::noCacheClassicImageWithName(std::string("home_setting_skincolor_img.jpg")));
}

bool SPXSkinSettingViewController::isCreatorSettingsPage() const {
    return dynamic_cast<SettingsPageViewController*>(delegate().get()) != nullptr;
}

void SPXSkinSettingViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden_animated(true, true);
}

void SPXSkinSettingViewController::viewDidAppear(bool animated) {
    SPXBaseViewController::viewDidAppear(animated);
    platform::ui::Application::sharedApplication().setStatusBarHidden_withAnimation(
        true, platform::ui::StatusBarAnimation::Fade);
    if (!isCreatorSettingsPage()) scrollToTopMostNewlyAddedSkinCell();
}

// Finds the new skin that comes first in display order, since the list itself need not be in that
// order. With indexes 12, 4 and 30 the table scrolls to row 4; an empty list leaves it where it
// is.
void SPXSkinSettingViewController::scrollToTopMostNewlyAddedSkinCell() {
    if (!skinSelectView_) return;
    std::optional<std::int64_t> top;
    for (auto type : skinSelectView_->newlyAddedSkinArray()) {
        const auto index = SPXSkinStyleModel::skinIndexWithSkinType(type);
        if (!top || index < *top) top = index;
    }
    if (!top) return;
    skinSelectView_->tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(
        platform::ui::IndexPath(0, *top), platform::ui::TableViewScrollPosition::Top, true);
}

// Slides one panel in to x = 0 while the other leaves, the first menu to the left and the others
// to the right. Touches are ignored during the slide, so a second tap cannot start another one
// halfway.
void SPXSkinSettingViewController::showMenuView_hideMenuView(const std::shared_ptr<platform::ui::View>& show,
                                                             const std::shared_ptr<platform::ui::View>& hide) {
    // Checked before touches are turned off, so the early return cannot leave the app ignoring
    // them.
    if (!show || !hide) return;
    const CGFloat W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const bool hideIsFirstMenu = hide == skinSettingMenuView_;
    auto& application = platform::ui::Application::sharedApplication();
    application.beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.3, 0, 0x100,
        [show, hide, W, hideIsFirstMenu] {
            show->setHidden(false);
            auto shown = show->frame();
            shown.origin.x = 0;
            show->setFrame(shown);
            auto hidden = hide->frame();
            hidden.origin.x = hideIsFirstMenu ? -W : W;
            hide->setFrame(hidden);
        },
        [hide](bool) {
            // The panel is hidden only now, so that it can be seen sliding out. The end call below
            // pairs with the begin call above; without it the app would go on ignoring touches.
            hide->setHidden(true);
            platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

void SPXSkinSettingViewController::statusBarFrameWillChange() { layoutMenu(); }

// The shadow reaches 1 point past the preview at the left, top and right and 2 points at the
// bottom: a 100 x 200 preview at (10, 20) gets a 102 x 203 shadow at (9, 19).
void SPXSkinSettingViewController::setupSkinSampleShadowView() {
    auto shadowBehind = [this](const std::shared_ptr<platform::ui::View>& preview) {
        const Rect f = preview->frame();
        auto shadow = std::make_shared<platform::ui::ImageView>(
            Rect{f.origin.x - 1, f.origin.y - 1, f.size.width + 2, f.size.height + 3});
        UIViewSkin::applySkin(shadow, SPXSkinModel::skinModelWithImageName(std::string("home_setting_shadow_img"))->color(56));
        view()->addSubview(shadow);
        // The shadow was added last and would cover the preview, so the preview is raised again.
        view()->bringSubviewToFront(preview);
        return shadow;
    };
    skinSampleCameraShadowView_ = shadowBehind(skinSampleCameraView_);
    skinSampleHomeShadowView_ = shadowBehind(skinSampleHomeView_);
}

void SPXSkinSettingViewController::layoutMenu() {
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    settingMenuView_->setFrame({0, screen.size.height - menuHeight_, screen.size.width, menuHeight_});
}

// Loads the working copy that isHomeSettingInfoChanged later compares with the store. The photo is
// read before updateBackgroundImageWithImageId, which takes it from backgroundPhotoImage_ when the
// photo is the background.
void SPXSkinSettingViewController::setupHomeSettingInfo() {
    displaySkinType_ = static_cast<std::uint32_t>(SPXSettings::getSkinColorSetting());
    backgroundImageId_ = getSkinSettingHomeBackgroundIndex();
    backgroundBlur_ = static_cast<int>(getSkinSettingHomeBackgroundBlurIndex());
    backgroundBrightness_ = static_cast<int>(getSkinSettingHomeBackgroundBrightnessIndex());
    backgroundPhotoImage_ = platform::graphics::Image::imageWithContentsOfFile(SPXUtility::homeBackgroundImageFullPath());
    updateBackgroundImageWithImageId(backgroundImageId_);
    // The saved filtered picture replaces the plain one for show, while the filter helper was
    // given the plain one. Later slider changes thus start from the plain picture and do not stack
    // on an earlier blur.
    if (auto filtered = platform::graphics::Image::imageWithContentsOfFile(SPXUtility::homeBackgroundFilteredImageFullPath()))
        backgroundFilteredImage_ = filtered;
    backgroundPhotoSubImage_ = platform::graphics::Image::imageWithContentsOfFile(SPXUtility::homeBackgroundThumbnailImageFullPath());
}

// Picks the unfiltered picture for an id and gives it to both the preview field and the filter
// helper. For the skin id there is no picture, so the field is emptied. Blur and brightness are
// not applied here; the methods that switch to a new background set both to 0 themselves.
void SPXSkinSettingViewController::updateBackgroundImageWithImageId(std::int64_t imageId) {
    if (imageId == SPXHomeBackgroundIdSkin) {
        backgroundFilteredImage_.reset();
        return;
    }
    const auto size = SPXHomeBackgroundImageModel::backgroundSize();
    ImagePtr picture;
    if (imageId == SPXHomeBackgroundIdPhoto) picture = backgroundPhotoImage_;
    else if (imageId == SPXHomeBackgroundIdSimple) picture = SPXHomeBackgroundImageModel::backgroundOriginalImageForSimple(size);
    else picture = SPXHomeBackgroundImageModel::backgroundOriginalImageWithImageId(imageId, size);
    backgroundFilteredImage_ = picture;
    if (picture && filterHelper_) filterHelper_->setOriginalImage(picture);
}

// Does nothing while the home preview has no background view. Changes made that early stay in the
// fields, and the block queued by viewDidLoad draws them.
void SPXSkinSettingViewController::updateSkinSampleView() {
    if (!skinSampleHomeView_ || !skinSampleHomeView_->backgroundImageView()) return;
    // The previews change inside one 0.3 s animation; the previewed skin is switched on only for
    // the time it takes to draw them.
    platform::ui::View::animateWithDuration_animations(0.3, [this] {
        SPXSkinManager::changeSkin(displaySkinType_);
        skinSampleHomeView_->setBackgroundImage(backgroundImageId_ == SPXHomeBackgroundIdSkin ? nullptr
                                                                                            : backgroundFilteredImage_);
        auto model = SPXHomeThemeModel::homeThemeModel();
        skinSampleHomeView_->updateViewsWithHomeSkinModel(model);
        // The background has to be in place by now, because its darkness decides the text and
        // sub-menu colours, which the next call puts on the preview.
        model->updateMenuTextColorAndSubMenuWithBackgroundIsDark(isViewDark(skinSampleHomeView_->backgroundImageView()));
        skinSampleHomeView_->updateTextAndSubMenuWithHomeSkinModel(model);
        skinSampleCameraView_->updateViews();
        // Puts back the stored skin, so a skin that is only being tried does not leak into the
        // rest of the app.
        SPXSkinManager::changeSkin(static_cast<std::uint32_t>(SPXSettings::getSkinColorSetting()));
    });
}

// Refreshes both rows of the first menu from the working copy. The photo shows its own thumbnail,
// a listed background the picture of its model, and an id that is not in the list the skin
// pattern.
void SPXSkinSettingViewController::reloadSubMenuData() {
    if (!skinSettingMenuView_) return;
    skinSettingMenuView_->setSkinSelectSubImagesWithSkinType(displaySkinType_);
    if (backgroundImageId_ == SPXHomeBackgroundIdPhoto) {
        skinSettingMenuView_->setHomeBackgroundSettingButtonSubImageWithPhoto(backgroundPhotoSubImage_);
        return;
    }
    for (const auto& model : SPXHomeBackgroundImageModel::modelList())
        if (model->imageId == backgroundImageId_) {
            skinSettingMenuView_->setHomeBackgroundSettingButtonSubImage(
                SPXSkinManager::noCacheClassicImageWithName(model->imagePath));
            return;
        }
    skinSettingMenuView_->setHomeBackgroundSettingButtonSubImage(
        SPXSkinManager::imgWithName(std::string("camera_home_pattern_skin")));
}

void SPXSkinSettingViewController::skinSelectView_didSelectSkin(SPXSkinSettingSkinSelectView&, std::uint32_t skinType) {
    skinSelectView_didSelectSkin(skinType);
}

void SPXSkinSettingViewController::skinSelectView_didTapBackButton(SPXSkinSettingSkinSelectView&) {
    // Done before the slide, so the first menu comes in already showing the new choice.
    reloadSubMenuData();
    showMenuView_hideMenuView(skinSettingMenuView_, skinSelectView_);
}

void SPXSkinSettingViewController::homeBackgroundSettingViewDismissCurrentPage(SPXHomeBackgroundSettingView&) {
    reloadSubMenuData();
    showMenuView_hideMenuView(skinSettingMenuView_, homeBackgroundSettingView_);
}

void SPXSkinSettingViewController::homeBackgroundSettingView_didSelectImageId(SPXHomeBackgroundSettingView&,
                                                                             std::int64_t imageId) {
    homeBackgroundSettingView_didSelectImageId(imageId);
}

// Goes back to the photo already held in backgroundPhotoImage_. isBackgroundPhotoImageChanged_ is
// left alone, since no new photo came in.
void SPXSkinSettingViewController::homeBackgroundSettingViewDidUpdatePhotoBackground(SPXHomeBackgroundSettingView&) {
    backgroundImageId_ = SPXHomeBackgroundIdPhoto;
    backgroundBlur_ = 0;
    backgroundBrightness_ = 0;
    if (homeBackgroundSettingView_) homeBackgroundSettingView_->updateSlidersWithBlur_brightness(0, 0);
    updateBackgroundImageWithImageId(SPXHomeBackgroundIdPhoto);
    updateSkinSampleView();
}

void SPXSkinSettingViewController::homeBackgroundSettingView_didApplyBlur_brightness(SPXHomeBackgroundSettingView&,
                                                                                    int blur, int brightness) {
    homeBackgroundSettingView_didApplyBlur_brightness(blur, brightness);
}

std::shared_ptr<SPXGalleryController> SPXSkinSettingViewController::newGalleryController(
    std::weak_ptr<SPXGalleryControllerDelegate> delegate) {
    return SPXGalleryController::initWithDelegate(std::move(delegate));
}

void SPXSkinSettingViewController::homeBackgroundSettingViewTapAlbumButton(SPXHomeBackgroundSettingView&) {
    auto self = std::dynamic_pointer_cast<SPXSkinSettingViewController>(shared_from_this());
    auto gallery = newGalleryController(self);
    // Held in a field so that the gallery lives on after this method; cancelling or finishing the
    // crop lets it go.
    galleryController_ = gallery;
    gallery->launchGalleryWithConfig(
        SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(self, self, false));
    platform::dispatch::DispatchQueue::main()->after(0.25, [] {
        UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
            false, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(Color::black()));
    });
}

// Opens the crop page for a gallery item, with its asset, or for a bare picture when media is
// null. The page is pushed on the given picker, or else on a navigation controller this screen has
// presented; with neither it is presented on its own.
void SPXSkinSettingViewController::openCropPage(const std::shared_ptr<platform::ui::NavigationController>& picker,
                                                const std::shared_ptr<SPXGalleryMediaInfo>& media,
                                                const ImagePtr& image) {
    auto crop = SPXImageCropViewController::create();
    if (media) {
        crop->setAsset(media->asset());
        crop->setFullScreenImage(image);
    } else {
        crop->setOriginalImage(image);
    }
    crop->setDelegate(std::dynamic_pointer_cast<SPXImageCropViewControllerDelegate>(shared_from_this()));
    crop->setCropRatioCode(6);
    crop->setFromBackground(true);
    crop->setShouldHideShareButton(true);
    SPXActivityHUD::dismiss();
    auto navigation = picker;
    if (!navigation) navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(presentedViewController());
    if (navigation) navigation->pushViewController_animated(crop, true);
    else presentViewController_animated_completion(crop, true, nullptr);
}

// Uses the first item alone and needs it to have an asset. The work waits for the next turn of the
// main queue, with a weak pointer in case the screen closes first; the picker is held strongly so
// the crop page can be pushed on it. A picture that fails the size check opens nothing.
void SPXSkinSettingViewController::galleryController_didFinishPickingMediaWithInfos(
    SPXGalleryController* gallery, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
    if (infos.empty() || !infos.front() || !infos.front()->hasAsset()) return;
    auto info = infos.front();
    auto picker = gallery ? gallery->imagePickerController() : nullptr;
    std::weak_ptr<SPXSkinSettingViewController> weak =
        std::dynamic_pointer_cast<SPXSkinSettingViewController>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->async([weak, info, picker] {
        auto self = weak.lock();
        if (!self) return;
        auto image = info->fullScreenImage();
        if (SPXGalleryHelper::checkSizeOfImage(image)) self->openCropPage(picker, info, image);
    });
}

// Prefers the library asset behind the picked picture and falls back to plainPath when there is no
// usable reference URL, when the lookup fails or finds no asset, and when the asset's metadata has
// AdjustmentXMP.
void SPXSkinSettingViewController::imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                                                      const SPXImagePickerInfo& info) {
    (void)picker;
    if (SPXUtility::isProgressBarShowDevice()) SPXActivityHUD::showInCenter(view());
    std::weak_ptr<SPXSkinSettingViewController> weak =
        std::dynamic_pointer_cast<SPXSkinSettingViewController>(shared_from_this());
    auto plainPath = [weak, original = info.originalImage] {
        auto self = weak.lock();
        if (!self) return;
        auto image = UIImageSPXAdditions::resizeImageMaximum2560(original);
        // openCropPage takes the progress sign down itself; a rejected picture never gets there,
        // so the sign is taken down here.
        if (SPXGalleryHelper::checkSizeOfImage(image)) self->openCropPage(nullptr, nullptr, image);
        else SPXActivityHUD::dismiss();
    };
    auto reference = info.referenceURL ? platform::foundation::URL::URLWithString(*info.referenceURL) : std::nullopt;
    if (!reference) {
        plainPath();
        return;
    }
    auto library = std::make_shared<platform::photos::AssetsLibrary>();
    library->assetForURL_resultBlock_failureBlock(
        *reference,
        [weak, plainPath](std::shared_ptr<platform::photos::AssetsLibraryAsset> asset) {
            auto self = weak.lock();
            if (!self) return;
            auto representation = asset ? asset->defaultRepresentation() : nullptr;
            const auto metadata = representation ? representation->metadata() : platform::foundation::Dictionary{};
            if (!asset || metadata.count("AdjustmentXMP")) {
                plainPath();
                return;
            }
            auto media = SPXGalleryMediaInfo::initWithALAsset(asset);
            auto screenImage = media ? media->fullScreenImage() : nullptr;
            if (media && SPXGalleryHelper::checkSizeOfImage(screenImage)) self->openCropPage(nullptr, media, screenImage);
            else SPXActivityHUD::dismiss();
        },
        [plainPath](const platform::foundation::Error&) { plainPath(); });
}

void SPXSkinSettingViewController::galleryControllerDidCancel(SPXGalleryController*) {
    platform::ui::Application::sharedApplication().setStatusBarHidden(false);
    dismissViewControllerAnimated_completion(true);
    galleryController_ = nullptr;
}

void SPXSkinSettingViewController::imagePickerControllerDidCancel(platform::ui::ViewController*) {
    dismissViewControllerAnimated_completion(true);
}

void SPXSkinSettingViewController::imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
    SPXImageCropViewController* page, const ImagePtr& cropImage, const ImagePtr& resolutionImage, bool) {
    platform::ui::Application::sharedApplication().setStatusBarHidden(false);
    imageCropViewController_didFinishCropImage_withResolutionImage(cropImage, resolutionImage);
    if (!page) return;
    page->setFitImageView(nullptr);
    // A page inside a navigation controller goes away with that controller; a page presented by
    // itself is dismissed from this screen.
    if (auto navigation = page->navigationController()) navigation->dismissViewControllerAnimated_completion(true);
    else dismissViewControllerAnimated_completion(true);
    galleryController_ = nullptr;
}

void SPXSkinSettingViewController::skinSelectView_didSelectSkin(std::uint32_t skinType) {
    TapsyTracker::didClickWithAreaId_action_documentId("set_skn", "color", SPXSkinStyleModel::tapsyTitleWithSkinType(skinType));
    displaySkinType_ = skinType;
    updateSkinSampleView();
}

void SPXSkinSettingViewController::homeBackgroundSettingView_didSelectImageId(std::int64_t imageId) {
    // Picking the same background again keeps its blur and brightness, which the lines below would
    // reset.
    if (imageId == backgroundImageId_) return;
    backgroundImageId_ = imageId;
    backgroundBlur_ = 0;
    backgroundBrightness_ = 0;
    if (homeBackgroundSettingView_) homeBackgroundSettingView_->updateSlidersWithBlur_brightness(0, 0);
    updateBackgroundImageWithImageId(imageId);
    updateSkinSampleView();
}

// The values are kept at once, but the picture changes when the filter calls back. A null result
// leaves the last picture on show.
void SPXSkinSettingViewController::homeBackgroundSettingView_didApplyBlur_brightness(int blur, int brightness) {
    backgroundBlur_ = blur;
    backgroundBrightness_ = brightness;
    std::weak_ptr<SPXSkinSettingViewController> weak =
        std::dynamic_pointer_cast<SPXSkinSettingViewController>(shared_from_this());
    filterHelper_->applyFilterWithBlur_brightness_completion(blur, brightness, [weak](const ImagePtr& image) {
        auto self = weak.lock();
        if (!self || !image) return;
        self->backgroundFilteredImage_ = image;
        self->updateSkinSampleView();
    });
}

// cropImage becomes the menu thumbnail and resolutionImage the background itself. The photo has to
// be in its field before updateBackgroundImageWithImageId runs, which reads it from there.
void SPXSkinSettingViewController::imageCropViewController_didFinishCropImage_withResolutionImage(
    const ImagePtr& cropImage, const ImagePtr& resolutionImage) {
    // Needed because the photo may have been the background before; without the flag a new photo
    // would pass as no change.
    isBackgroundPhotoImageChanged_ = true;
    backgroundImageId_ = SPXHomeBackgroundIdPhoto;
    backgroundBlur_ = 0;
    backgroundBrightness_ = 0;
    backgroundPhotoImage_ = resolutionImage;
    backgroundPhotoSubImage_ = cropImage;
    updateBackgroundImageWithImageId(SPXHomeBackgroundIdPhoto);
    if (homeBackgroundSettingView_) {
        homeBackgroundSettingView_->enableSliders(true);
        homeBackgroundSettingView_->updateSlidersWithBlur_brightness(0, 0);
        homeBackgroundSettingView_->updatePhotoThumb(cropImage);
    }
    updateSkinSampleView();
}

// Compares the working copy with the store, so it has to be asked before the back button writes. A
// new photo counts only while the photo is the chosen background.
bool SPXSkinSettingViewController::isHomeSettingInfoChanged() const {
    if (displaySkinType_ != static_cast<std::uint32_t>(SPXSettings::getSkinColorSetting())) return true;
    if (backgroundImageId_ != getSkinSettingHomeBackgroundIndex()) return true;
    if (backgroundBlur_ != getSkinSettingHomeBackgroundBlurIndex()) return true;
    if (backgroundBrightness_ != getSkinSettingHomeBackgroundBrightnessIndex()) return true;
    return backgroundImageId_ == SPXHomeBackgroundIdPhoto && isBackgroundPhotoImageChanged_;
}

// A skin titled "red" gives "red,B:NONE" with the skin background and "red,B:7" with background 7.
std::string SPXSkinSettingViewController::saveDocumentId() const {
    return SPXSkinStyleModel::tapsyTitleWithSkinType(displaySkinType_) +
           (backgroundImageId_ == SPXHomeBackgroundIdSkin ? std::string(",B:NONE")
                                                          : ",B:" + std::to_string(backgroundImageId_));
}

void SPXSkinSettingViewController::skinSettingMenuView_didTapSkinSelectButton(SPXSkinSettingMenuView&) {
    showMenuView_hideMenuView(skinSelectView_, skinSettingMenuView_);
}

void SPXSkinSettingViewController::skinSettingMenuView_didTapHomeBackgroundButton(SPXSkinSettingMenuView&) {
    if (homeBackgroundSettingView_) {
        homeBackgroundSettingView_->updateSlidersWithBlur_brightness(backgroundBlur_, backgroundBrightness_);
        homeBackgroundSettingView_->updateBGSelectionViewWithImageId(backgroundImageId_);
    }
    showMenuView_hideMenuView(homeBackgroundSettingView_, skinSettingMenuView_);
}

void SPXSkinSettingViewController::skinSettingMenuView_didTapBackButton(SPXSkinSettingMenuView&) {
    TapsyTracker::didClickWithAreaId_action("set_hom", "backbutton");
    // Worked out before the settings are written, since afterwards the working copy and the store
    // would agree.
    const bool changed = isHomeSettingInfoChanged();
    if (changed) TapsyTracker::didClickWithAreaId_action_documentId("set_hom", "save", saveDocumentId());
    if (auto d = delegate()) d->skinSettingViewController_willCloseMenuView(this, changed);
    if (auto cache = TQDiskCache::sharedDiskCache()) cache->emptyScope(std::string("Skin"));
    SPXSettings::setSkinColorSetting_isSync(displaySkinType_, false);
    // The new skin goes in force before isViewDark, which measures against colours 30 and 57 of
    // the current skin.
    SPXSkinManager::changeSkin(displaySkinType_);
    const bool dark = skinSampleHomeView_ && isViewDark(skinSampleHomeView_->backgroundImageView());
    // Written even when nothing changed, so after the first close
    // getSkinSettingHomeBackgroundIsDark finds a record and no longer gives -1.
    platform::foundation::Dictionary record;
    record[QBHomeSettingBgIndexKey] = backgroundImageId_;
    record[QBHomeSettingBgBlurKey] = backgroundBlur_;
    record[QBHomeSettingBgBrightnessKey] = backgroundBrightness_;
    record[QBHomeSettingBgIsDarkKey] = dark ? 1 : 0;
    SPXSettings::setHomeSettingBackgroundDictionary_isSync(record, false);
    SPXUtility::createHomeBackgroundFilteredImage(backgroundFilteredImage_);
    // The photo files are rewritten only for the photo background, so choosing another one leaves
    // the last saved photo for setupHomeSettingInfo to load next time.
    if (backgroundImageId_ == SPXHomeBackgroundIdPhoto) {
        SPXUtility::createHomeBackgroundThumbnailImage(backgroundPhotoSubImage_);
        SPXUtility::createHomeBackgroundImage(backgroundPhotoImage_);
    }
    // Comes after the writes above, so the delegate can read the new settings here, while the
    // earlier call found the old ones.
    if (auto d = delegate()) d->skinSettingViewController_didCloseMenuView(this, changed);
}
