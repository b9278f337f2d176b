// The home screen's campaign banner: the archived and fresh lists, the lottery, the picture,
// the title, the display and tap logs and the tap by link type.
#include <cinttypes>
#include <cstdio>

#include "app/SPXNavigationController.h"
#include "foundation/SPXSettings.h"
#include "home/SPXHomeViewController.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQURLImage.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OutlinedLabel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXAlphaHighlightedButton.h"
#include "ui/SPXWebViewController.h"

namespace {

constexpr const char* kCampaignScope = "campaigns";

std::string idText(std::int64_t id) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(id));
    return text;
}

bool reachable() {
    auto monitor = SPXReachability::sharedSPXReachability();
    return monitor && monitor->m_connect();
}

// YES when the campaign's picture is already in the campaigns cache scope.
bool isCached(const SPXCampaign& campaign) {
    auto url = campaign.imageURL();
    if (!url) return false;
    auto image = TQURLImage::imageWithURL_scope(url, std::string(kCampaignScope));
    return image && image->image();
}

}  // namespace

void SPXHomeViewController::loadCampaignData() {
    std::weak_ptr<SPXHomeViewController> weak = std::dynamic_pointer_cast<SPXHomeViewController>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->campaignList_ = SPXCampaignList::loadCampaignListCache();
        // A list the server still holds current is answered with no list at all (a 304 for the
        // same language and region reports nothing), so waiting for the answer would leave the
        // tile hidden for the whole run after every relaunch. The archived list is drawn from at
        // once among the campaigns whose pictures are cached (no download races the server's
        // answer); a new list from the server draws again.
        const auto& list = self->campaignList_;
        if (!list || list->empty() || !self->campaignButton_ || !self->campaignButton_->isHidden()) return;
        const int cached = list->randomIndex([&list](int i) {
            const SPXCampaign* c = list->campaignAtIndex(i);
            return c && c->rate > 0 && isCached(*c);
        });
        if (cached >= 0) self->updateCampaignButton(cached);
    });
}

std::shared_ptr<SPXClientOperation> SPXHomeViewController::requestCampaignData() {
    if (!reachable()) {
        updateCampaignButton();
        return nullptr;
    }
    return SPXClient::sharedClient()->getCameraCampaignListWithDelegate(shared_from_this());
}

void SPXHomeViewController::client_didGetCameraCampaignList_error(SPXClient&, const std::shared_ptr<SPXCampaignList>& list,
                                                                  const std::optional<platform::foundation::Error>& error) {
    client_didGetCameraCampaignList_error(list, error);
}

void SPXHomeViewController::client_didGetCameraCampaignList_error(const std::shared_ptr<SPXCampaignList>& list,
                                                                  const std::optional<platform::foundation::Error>& error) {
    if (error) {
        updateCampaignButton();
        return;
    }
    if (!delegate()) return;
    campaignList_ = list;
    updateCampaignButton();
}

int SPXHomeViewController::getCampainRandomIndex() const {
    if (!campaignList_) return -1;
    return campaignList_->randomIndex();
}

bool SPXHomeViewController::isAvailableCampainImage() const {
    if (!campaignList_) return false;
    for (const SPXCampaign& campaign : campaignList_->list())
        if (isCached(campaign)) return true;
    return false;
}

void SPXHomeViewController::updateCampaignButton(int index) {
    if (!campaignList_ || campaignList_->empty()) {
        campaignButton_->setHidden(true);
        return;
    }
    if (index == -1) index = getCampainRandomIndex();
    currentCampainIndex_ = index;
    if (index == -1) {
        campaignButton_->setHidden(true);
        return;
    }
    const SPXCampaign* campaign = campaignList_->campaignAtIndex(index);

    std::weak_ptr<SPXHomeViewController> weak = std::dynamic_pointer_cast<SPXHomeViewController>(shared_from_this());
    if (campaignURLImage_) campaignURLImage_->removeObserver(std::dynamic_pointer_cast<TQURLImageObserving>(shared_from_this()));
    campaignURLImage_ = TQURLImage::imageWithURL_retry_completion_scope(
        campaign ? campaign->imageURL() : std::nullopt, 0,
        [weak, index](const std::shared_ptr<TQURLImage>& image, int status) {
            auto self = weak.lock();
            if (self && image && image->image() && status == TQURLImage::kStatusDownloaded)
                self->updateCampaignButton(index);
        },
        std::string(kCampaignScope));
    if (campaignURLImage_) {
        campaignURLImage_->keepConnection();
        campaignURLImage_->addObserver(std::dynamic_pointer_cast<TQURLImageObserving>(shared_from_this()));
    }

    const bool hasImage = campaignURLImage_ && campaignURLImage_->image();
    if (!hasImage) {
        if (reachable()) return;
        // Offline: draw again, weighted, among the campaigns whose picture is cached.
        const int cached = campaignList_->randomIndex([this](int i) {
            const SPXCampaign* c = campaignList_->campaignAtIndex(i);
            return c && c->rate > 0 && isCached(*c);
        });
        if (cached < 0) return;
        currentCampainIndex_ = cached;
        campaign = campaignList_->campaignAtIndex(cached);
        if (campaignURLImage_) campaignURLImage_->removeObserver(std::dynamic_pointer_cast<TQURLImageObserving>(shared_from_this()));
        campaignURLImage_ = TQURLImage::imageWithURL_scope(campaign->imageURL(), std::string(kCampaignScope));
        if (campaignURLImage_) {
            campaignURLImage_->keepConnection();
            campaignURLImage_->addObserver(std::dynamic_pointer_cast<TQURLImageObserving>(shared_from_this()));
        }
    }
    if (!campaign || !campaignURLImage_ || !campaignURLImage_->image()) return;

    if (campaignButton_->isHidden()) {
        // The first campaign: the tile comes up from nothing. A transition fades an old picture
        // out over the new content, and a hidden tile has none: the campaign would stand fully
        // shown from the first frame. So the tile fades in as a whole.
        auto fade = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
        fade->setFromValue(0.0);
        fade->setToValue(1.0);
        fade->setDuration(0.5);
        campaignButton_->layer()->addAnimation_forKey(fade, "transition");
        campaignButton_->setHidden(false);
    } else {
        // A cross-fade: the previous campaign, taken before the change, fades out over the new one.
        auto fade = platform::ui::Transition::animation();
        fade->setType(platform::ui::kTransitionFade);
        fade->setDuration(0.5);
        campaignButton_->layer()->addAnimation_forKey(fade, "transition");
    }
    campaignButton_->setImage_forState(campaignURLImage_->image(), platform::ui::kControlStateNormal);
    updateCampaignText(*campaign);
    SPXClient::sharedClient()->sendCampaignShowEvent(idText(campaign->campaignId));
}

void SPXHomeViewController::updateCampaignText(const SPXCampaign& campaign) {
    if (!campaignList_ || campaignList_->empty()) return;
    const std::string language = SPXSettings::getQBLanguageCode();
    if (language.empty()) return;
    campaignButtonLabel_->setText(campaign.titleForLanguage(language).value_or(""));
}

void SPXHomeViewController::handleCampaignButton() {
    if (!campaignList_ || campaignList_->empty()) return;
    stopNewmarkAnimation(false);
    const SPXCampaign* campaign = campaignList_->campaignAtIndex(currentCampainIndex_);
    if (!campaign) return;
    SPXClient::sharedClient()->sendCampaignClickEvent(idText(campaign->campaignId));
    TapsyTracker::didClickWithAreaId_action_documentId(kAreaId, "campaign", idText(campaign->campaignId));
    if (!campaign->linkUrl) return;
    auto url = platform::foundation::URL::URLWithString(*campaign->linkUrl);
    if (!url) return;
    auto& application = platform::ui::Application::sharedApplication();
    switch (campaign->linkType) {
        case SPXCampaignLinkTypeStore:
        case SPXCampaignLinkTypeExternal:
            application.openURL(*url);
            return;
        case SPXCampaignLinkTypeAppOrStore: {
            auto scheme = campaign->appScheme ? platform::foundation::URL::URLWithString(*campaign->appScheme)
                                              : std::nullopt;
            application.openURL(scheme && application.canOpenURL(*scheme) ? *scheme : *url);
            return;
        }
        default:
            break;
    }
    auto router = std::dynamic_pointer_cast<SPXNavigationController>(navigationController());
    if (router && router->handlePresentViewController(*url)) return;
    presentViewController_animated_completion(SPXWebViewController::initWithURL(*url), true);
}
