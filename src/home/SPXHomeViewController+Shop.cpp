// The home screen's shop tile: the new-goods check over the stamp and frame catalogues, the
// goods picture with its colours, and the new mark.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions+Layer.h"
#include "foundation/UIImageSPXAdditions.h"
#include "home/SPXHomeThemeModel.h"
#include "home/SPXHomeViewController.h"
#include "net/SPXClient.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXAlphaHighlightedButton.h"

namespace {

// Shared by every instance of the screen and never reset. The first updateShopButton call in the
// process finds it false and goes straight to the stamp picture; later calls choose by the stored
// results.
std::atomic<bool> gShopPictureEverUpdated{false};

constexpr const char* kStampScope = "TQURLImage/Stamp";
constexpr const char* kFrameScope = "TQURLImage/Frame";

// Animates only the layer and leaves the view's own alpha alone, so the view must already be at
// its final alpha when this is called.
void fadeOpacity(const std::shared_ptr<platform::ui::View>& view, double duration) {
    auto fade = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(1.0);
    fade->setDuration(duration);
    view->layer()->addAnimation_forKey(fade, "opacity");
}

}  // namespace

// Needs shopButton_ and pannelView_ to exist. The background goes in before the picture so that it
// lies beneath it, and both ignore touches so that taps reach the tile itself.
void SPXHomeViewController::setupShopButton() {
    using platform::graphics::Rect;
    shopButtonInnerBackgroundImageView_ = std::make_shared<platform::ui::ImageView>(Rect{0, 0, 100, 100});
    shopButtonInnerBackgroundImageView_->setUserInteractionEnabled(false);
    shopButton_->addSubview(shopButtonInnerBackgroundImageView_);
    shopButtonInnerImage_ = std::make_shared<TQURLImageButton>(Rect{0, 0, 100, 100});
    shopButtonInnerImage_->setUserInteractionEnabled(false);
    shopButtonInnerImage_->setBackgroundColor(platform::graphics::Color::clear());
    shopButtonInnerImage_->setContentMode(platform::ui::ContentMode::Center);
    shopButtonInnerImage_->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Center);
    shopButtonInnerImage_->setAdjustsImageWhenHighlighted(false);
    std::weak_ptr<SPXHomeViewController> weak = std::dynamic_pointer_cast<SPXHomeViewController>(shared_from_this());
    // Runs the whole choice again when the URL image reports an update, so that a picture which
    // has arrived goes through the scaling and background steps of showShopPicture and its
    // callers. The image is set and faded in only if shopImage_ can be encoded as JPEG.
    shopButtonInnerImage_->setUpdateCallback([weak](TQURLImageButton&, const ImagePtr&) {
        auto self = weak.lock();
        if (!self || !self->delegate()) return false;
        self->updateShopButton();
        if (self->shopImage_ && platform::graphics::imageJPEGRepresentation(*self->shopImage_, 1.0)) {
            self->shopButtonInnerImage_->setImage_forState(self->shopImage_, platform::ui::kControlStateNormal);
            fadeOpacity(self->shopButtonInnerImage_, 0.5);
        }
        return false;
    });
    shopButton_->addSubview(shopButtonInnerImage_);
    // The mark hangs over the tile's top left corner by 6 points. It is a child of the panel, not
    // of the tile, and the coordinates still match because the shop tile sits at the panel's
    // origin.
    shopNewmarkImageView_ = std::make_shared<platform::ui::ImageView>(Rect{-6, -6, 43, 43});
    UIViewSkin::applySkin(shopNewmarkImageView_, SPXSkinModel::skinModelWithImageName("camera_home_icon_5_shop_new"));
    shopNewmarkImageView_->setUserInteractionEnabled(false);
    shopNewmarkImageView_->setHidden(true);
    pannelView_->addSubview(shopNewmarkImageView_);
}

// Chains the two catalogue requests: the store overview is asked for after the stamp overview
// whether that succeeded or failed, as long as the screen still exists. Only success refreshes the
// mark and the picture at this point.
void SPXHomeViewController::requestStampData() {
    std::weak_ptr<SPXHomeViewController> weak = std::dynamic_pointer_cast<SPXHomeViewController>(shared_from_this());
    SPXClient::sharedClient()->requestStampOverviewWithSuccess_failure(
        [weak](const std::shared_ptr<SPXCamStampListV2>&) {
            auto self = weak.lock();
            if (!self) return;
            self->updateShopNewmark();
            self->updateShopButton();
            self->requestStoreData();
        },
        [weak](const platform::foundation::Error&) {
            if (auto self = weak.lock()) self->requestStoreData();
        });
}

void SPXHomeViewController::requestStoreData() { SPXClient::sharedClient()->getStoreOverviewWithDelegate(shared_from_this()); }

// On an error or a missing list the mark keeps its current state.
void SPXHomeViewController::client_didGetStoreOverview_error(SPXClient&, const std::shared_ptr<SPXCamStoreList>& list,
                                                             const std::optional<platform::foundation::Error>& error) {
    if (list && !error) updateShopNewmark();
}

// Starts a new round, so stampGoods goes back to true before the frame result can change it. Only
// a result of 1 settles the question alone; 0 and 2 both make the caller go on to storeFrame.
bool SPXHomeViewController::ShopNewmarkResults::storeStamp(int result) {
    stamp = result;
    stampGoods = true;
    return result == 1;
}

// Must follow storeStamp in the same round, since it reads stamp and relies on stampGoods having
// been reset. Stamp 2 with frame 1 gives frame goods and a due mark; stamp 2 with frame 2 is due
// but keeps the stamp goods; stamp 0 with frame 2 gives frame goods.
bool SPXHomeViewController::ShopNewmarkResults::storeFrame(int result) {
    frame = result;
    if (result == 1) {
        stampGoods = false;
        return true;
    }
    if (result == 2) {
        if (stamp == 0) stampGoods = false;
        return true;
    }
    // With no frame news, a stamp result of 2 is still enough for the mark: stamp 2 and frame 0
    // return true, stamp 0 and frame 0 return false.
    return stamp == 2;
}

// Runs the catalogue checks on a global queue and returns at once; the mark changes later, back on
// the main queue. The frame catalogue is neither loaded nor checked when the stamp result is 1,
// and the frame result of an earlier round then stays stored.
void SPXHomeViewController::updateShopNewmark() {
    std::weak_ptr<SPXHomeViewController> weak = std::dynamic_pointer_cast<SPXHomeViewController>(shared_from_this());
    // The block holds the results, not the screen: a screen must not end its life off the main thread.
    platform::dispatch::DispatchQueue::global()->async([weak, results = shopResults_] {
        bool due = results->storeStamp(SPXCamStampListV2::hasUpdatedStampWithDelegate(weak));
        if (!due) {
            // The frame catalogue is loaded first when needed.
            SPXPostDecoList::sharedObject()->loadFrameJSONV4();
            due = results->storeFrame(SPXCamFrameListV4::hasUpdatedFrameWithDelegate_checkAll(weak, false));
        }
        platform::dispatch::DispatchQueue::main()->async([weak, due] {
            if (auto self = weak.lock()) self->showShopNewmark(due);
        });
    });
}

// Applies the same rule as updateShopNewmark to results that are already known, without leaving
// the calling thread. It touches views, so it belongs on the main thread. frameResult is ignored
// when stampResult is 1.
void SPXHomeViewController::applyShopNewmarkResults(int stampResult, int frameResult) {
    bool due = shopResults_->storeStamp(stampResult);
    if (!due) due = shopResults_->storeFrame(frameResult);
    showShopNewmark(due);
}

// A due mark only becomes visible here, and the picture is left to the other methods. When nothing
// is due, the tile also returns to its default picture without a fade.
void SPXHomeViewController::showShopNewmark(bool due) {
    if (!delegate()) return;
    if (due) {
        shopNewmarkImageView_->setHidden(false);
    } else {
        shopNewmarkImageView_->setHidden(true);
        updateShopDefaultButton(false);
    }
}

// May be called from any queue, because the work runs on the main queue. currentStampUrl_ and
// backgroundColor_ are shared with the frame variant below, so the priority test decides which of
// the two may write them.
void SPXHomeViewController::updateNewmarkStamp_backgroundColor(const std::optional<std::string>& url,
                                                               std::uint32_t color) {
    std::weak_ptr<SPXHomeViewController> weak = std::dynamic_pointer_cast<SPXHomeViewController>(shared_from_this());
    auto apply = [weak, url, color] {
        auto self = weak.lock();
        if (!self) return;
        const int s = self->shopResults_->stamp, f = self->shopResults_->frame;
        if ((s == 2 && f == 1) || (s == 0 && f != 0)) return;  // the frame goods have priority
        // Losing a picture that was on show fades the default one in. The URL is cleared first, so
        // a second empty call does not repeat the fade.
        if (!url && self->currentStampUrl_) {
            self->shopImage_.reset();
            self->currentStampUrl_.reset();
            self->updateShopDefaultButton(true);
            return;
        }
        if (!url) {
            self->shopImage_.reset();
            self->updateShopDefaultButton(false);
        }
        // The same goods reported again change nothing, which avoids setting the picture anew
        // after each check.
        if (url == self->currentStampUrl_ && color == self->backgroundColor_) return;
        self->currentStampUrl_ = url;
        self->backgroundColor_ = color;
        self->updateShopButton();
    };
    // On the main queue the change is complete when the call returns; from elsewhere it is queued,
    // and it is dropped if the screen has gone by then.
    if (platform::dispatch::DispatchQueue::main()->isCurrent()) apply();
    else platform::dispatch::DispatchQueue::main()->async(apply);
}

void SPXHomeViewController::updateNewmarkFrame_backgroundColor_endBackgroundColor(const std::optional<std::string>& url,
                                                                                  std::uint32_t color,
                                                                                  std::uint32_t endColor) {
    std::weak_ptr<SPXHomeViewController> weak = std::dynamic_pointer_cast<SPXHomeViewController>(shared_from_this());
    auto apply = [weak, url, color, endColor] {
        auto self = weak.lock();
        if (!self) return;
        const int s = self->shopResults_->stamp, f = self->shopResults_->frame;
        // The counterpart of the test in the stamp variant. For stamp 2 and frame 1 the frame call
        // passes and the stamp call returns; for stamp 2 and frame 2 it is the other way round.
        if (s == 1 || (s == 2 && f != 1)) return;  // the stamp goods have priority
        if (!url && self->currentStampUrl_) {
            self->shopImage_.reset();
            self->currentStampUrl_.reset();
            self->updateShopDefaultButton(true);
            return;
        }
        if (!url) {
            self->shopImage_.reset();
            self->updateShopDefaultButton(false);
        }
        if (url == self->currentStampUrl_ && color == self->backgroundColor_ && endColor != 0) return;
        self->currentStampUrl_ = url;
        self->backgroundColor_ = color;
        self->endBackgroundColor_ = endColor;
        self->updateShopButton();
    };
    if (platform::dispatch::DispatchQueue::main()->isCurrent()) apply();
    else platform::dispatch::DispatchQueue::main()->async(apply);
}

// Chooses between the default, stamp and frame pictures from the last results and does nothing
// until the tile is built.
void SPXHomeViewController::updateShopButton() {
    if (!shopButton_) return;
    if (!gShopPictureEverUpdated.exchange(true)) {
        updateShopStampButton();
        return;
    }
    // The order of the tests carries the priority. Stamp 1 takes the stamp picture whatever the
    // frame result; stamp 2 takes it unless frame is 1; stamp 0 takes the frame picture for any
    // frame result but 0. This agrees with the goods that storeFrame selects for a tap.
    const int s = shopResults_->stamp, f = shopResults_->frame;
    if (s == 0 && f == 0) updateShopDefaultButton(false);
    else if (s != 1 && f == 1) updateShopFrameButton();
    else if (s != 0) updateShopStampButton();
    else updateShopFrameButton();
}

// The callers must have checked that the image is loaded. The picture is scaled so that its longer
// side equals longSide, keeping its proportions: 130 by 65 with a long side of 65 has a factor of
// 0.5 and becomes 65 by 32.5. Without enlarge, smaller pictures keep their size, and an empty
// picture skips the division.
void SPXHomeViewController::showShopPicture(const std::shared_ptr<TQURLImage>& urlImage, CGFloat longSide, bool enlarge) {
    const auto& picture = urlImage->image();
    const auto size = picture->size();
    const CGFloat longer = std::max(size.width, size.height);
    if (longer > 0 && (enlarge || longer > longSide)) {
        const CGFloat factor = longSide / longer;
        shopImage_ = UIImageSPXAdditions::resize(picture, {size.width * factor, size.height * factor});
    } else {
        shopImage_ = picture;
    }
    shopButtonInnerImage_->setImage_forState(shopImage_, platform::ui::kControlStateNormal);
}

// Shows the picture at once if it is already loaded. Otherwise the default goes up first and the
// URL image is handed to the inner button, whose update callback comes back through
// updateShopButton. A missing or unusable URL leaves the default.
void SPXHomeViewController::updateShopStampButton() {
    auto url = currentStampUrl_ ? platform::foundation::URL::URLWithString(*currentStampUrl_) : std::nullopt;
    auto urlImage = url ? TQURLImage::imageWithURL_scope(url, std::string(kStampScope)) : nullptr;
    if (urlImage && urlImage->image()) {
        showShopPicture(urlImage, 65, true);
        updateShopButtonFrame();
        return;
    }
    updateShopDefaultButton(true);
    if (urlImage) shopButtonInnerImage_->setURLImage_placeholderImage(urlImage, SPXHomeThemeModel::defaultShopButton());
}

// Follows the stamp path but looks the URL up under the frame scope, limits the longer side to 80
// without enlarging, and uses the two-colour background.
void SPXHomeViewController::updateShopFrameButton() {
    auto url = currentStampUrl_ ? platform::foundation::URL::URLWithString(*currentStampUrl_) : std::nullopt;
    auto urlImage = url ? TQURLImage::imageWithURL_scope(url, std::string(kFrameScope)) : nullptr;
    if (urlImage && urlImage->image()) {
        showShopPicture(urlImage, 80, false);
        updateShopButtonCleanFrame();
        return;
    }
    updateShopDefaultButton(true);
    if (urlImage) shopButtonInnerImage_->setURLImage_placeholderImage(urlImage, SPXHomeThemeModel::defaultShopButton());
}

// The theme model must prepare its shop background before shopButtonBackgroundNormal is read.
// Before the first theme is applied there is no model, and only the coloured background is set.
void SPXHomeViewController::updateShopButtonFrame() {
    if (currentThemeModel_) {
        currentThemeModel_->updateShopButtonBackgroundImage(false);
        shopButtonInnerBackgroundImageView_->setImage(currentThemeModel_->shopButtonBackgroundNormal);
    }
    shopButton_->setBackgroundImage_forState(
        UIImageSPXAdditions::homeShopStampBackgroundColorImage(UIColorSPXAdditions::colorWithRGB(backgroundColor_)),
        platform::ui::kControlStateNormal);
}

// Removes the inner background that the stamp and default looks put there, since it would
// otherwise cover the two-colour background of the tile.
void SPXHomeViewController::updateShopButtonCleanFrame() {
    shopButtonInnerBackgroundImageView_->setImage(nullptr);
    shopButton_->setBackgroundImage_forState(
        UIImageSPXAdditions::homeShopFrameBackgroundColorImage_endColor(UIColorSPXAdditions::colorWithRGB(backgroundColor_),
                                                                        UIColorSPXAdditions::colorWithRGB(endBackgroundColor_)),
        platform::ui::kControlStateNormal);
}

// The alpha drops to 0 before the image is swapped, so the animated case fades from nothing to the
// new picture; the other case restores it within the same call. Both must end at 1 or the tile's
// picture would stay invisible.
void SPXHomeViewController::updateShopDefaultButton(bool animated) {
    shopButtonInnerImage_->setAlpha(0);
    shopButtonInnerImage_->setImage_forState(SPXHomeThemeModel::defaultShopButton(), platform::ui::kControlStateNormal);
    if (currentThemeModel_) {
        currentThemeModel_->updateShopButtonBackgroundImage(true);
        shopButtonInnerBackgroundImageView_->setImage(currentThemeModel_->shopButtonBackgroundNormal);
    }
    // White stands in when the skin has no colour for this key.
    shopButton_->setBackgroundImage_forState(
        UIImageSPXAdditions::homeShopStampBackgroundColorImage(
            SPXSkinManager::colorFromColorKey(30).value_or(platform::graphics::Color::whiteColor())),
        platform::ui::kControlStateNormal);
    if (animated) {
        platform::ui::View::animateWithDuration_animations(0.5, [inner = shopButtonInnerImage_] { inner->setAlpha(1); });
    } else {
        shopButtonInnerImage_->setAlpha(1);
    }
}
