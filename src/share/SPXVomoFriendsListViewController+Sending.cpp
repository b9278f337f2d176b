// The friends list's sends: the row button, the flying photo, the invitation rule, the one upload
// to the object store, the send, the row states and the profile picture update.
#include <cmath>

#include "foundation/SPXDataManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIImageSPXAdditions.h"
#include "net/SPXClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Transform3D.h"
#include "share/SPXVomoClient.h"
#include "share/SPXVomoError.h"
#include "share/SPXVomoErrorHandler.h"
#include "share/SPXVomoFriendListContainer.h"
#include "share/SPXVomoFriendsListViewController.h"
#include "share/SPXVomoItem.h"
#include "share/SPXVomoNetworkManager.h"
#include "stats/TapsyTracker.h"

using platform::dispatch::RunLoop;
using platform::foundation::Error;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {

constexpr const char* kVomoScheme = "vomo";
constexpr double kFlightSeconds = 0.5;
constexpr double kAlertDelay = 2.0;
constexpr double kJustSentSeconds = 3.0;
constexpr double kJustFailedSeconds = 2.0;

void track(const char* action) { TapsyTracker::didClickWithAreaId_action(std::string("shr_vom"), std::string(action)); }

// Names a row's timer by type, mid and the record's address, so that two records with the same
// mid, or with none, get separate names. The timer's block holds the record, so its address can't
// be taken by another record while the timer is pending.
std::string rowKey(const SPXVomoItem& item) {
    return std::to_string(item.itemType) + ":" + item.mid.value_or("") + ":" +
           std::to_string(reinterpret_cast<std::uintptr_t>(&item));
}

}  // namespace

void SPXVomoFriendsListViewController::sendToVomo_item(const IndexPath& indexPath, const ItemPtr& item) {
    if (!item) return;
    closeSearchBarIfSearchTextIsBlank();
    auto session = vomoClient();
    // Drops the delegate left from an earlier login before this screen may hand itself in as the
    // new one.
    if (session) session->clearDelegate();
    isSending_ = true;
    if (!session || !session->isAuthorized()) {
        // Without a valid login the tap leads to the login and this send is not taken up again
        // afterwards: vomoClientDidLogin reloads the list and the user taps once more. Both login
        // callbacks clear isSending_, which holds back readyIfEndedOfDownload until then.
        if (session) session->authorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate>(selfPtr()));
        return;
    }
    const bool profile = item->itemType == kItemProfile;
    // Button status 4 is what changeSendStatusWithItem gives a row some seconds after a successful
    // send. A tap on it opens the messenger, at the profile settings for the profile row and at
    // the chats for the others, and sends nothing.
    if (item->buttonStatusType == 4) {
        track(profile ? "gotovomoprofile" : "gotovomochat");
        const std::string url = std::string(kVomoScheme) + (profile ? "://nv/settings/profile/" : "://chat");
        std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
        RunLoop::main().performAfterDelay(this, "goToVomo:", [weak, url] {
            if (auto screen = weak.lock()) screen->goToVomo(url);
        }, 0.1);
        return;
    }
    if (!profile) {
        track("sendbutton");
        sendStickerToFriend_item(indexPath, item);
    } else {
        track("profileupdate");
        updateProfileImage_item(indexPath, item);
    }
}

void SPXVomoFriendsListViewController::sendStickerToFriend_item(const IndexPath& indexPath, const ItemPtr& item) {
    startSendAnimation(indexPath);
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    // The request waits for the length of the flight, so it starts as the photo lands on the row.
    // The timer belongs to this screen and holds it weakly: the destructor cancels it, and a send
    // that has not started by then is dropped.
    RunLoop::main().performAfterDelay(this, "excuteSendSticker:", [weak, item] {
        if (auto screen = weak.lock()) screen->excuteSendSticker(item);
    }, kFlightSeconds);
}

// The profile's counterpart of sendStickerToFriend_item: the same flight and the same wait, but
// the photo becomes the user's picture instead of being sent to someone.
void SPXVomoFriendsListViewController::updateProfileImage_item(const IndexPath& indexPath, const ItemPtr& item) {
    startSendAnimation(indexPath);
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    RunLoop::main().performAfterDelay(this, "excuteUpdateProfile:", [weak, item] {
        if (auto screen = weak.lock()) screen->excuteUpdateProfile(item);
    }, kFlightSeconds);
}

void SPXVomoFriendsListViewController::goToVomo(const std::string& url) {
    // An address that can't be parsed is ignored.
    if (auto address = platform::foundation::URL::URLWithString(url)) platform::ui::Application::sharedApplication().openURL(*address);
}

void SPXVomoFriendsListViewController::startSendAnimation(const IndexPath& indexPath) {
    if (!stickerImageView_ || !tableView_) return;
    // The row's frame is turned into the coordinates of the table's superview, where the photo
    // also lies, so that both ends of the flight are measured in one system and the scroll
    // position is taken into account.
    const Rect row = tableView_->convertRect_toView(tableView_->rectForRowAtIndexPath(indexPath), tableView_->superview().get());
    const Point start = stickerImageView_->center();
    // The photo lands near the row's left edge, 27 points below its top, which is about the middle
    // of a 50-point row.
    const Point end(31, row.origin.y + 27);
    // The control point sits above the target at the photo's own height, so the photo first moves
    // sideways and then drops.
    const Point control(31, start.y);
    // The quadratic curve, sampled finely enough that the flight looks smooth.
    std::vector<platform::ui::AnimationValue> points;
    constexpr int kSteps = 16;
    for (int i = 0; i <= kSteps; ++i) {
        const float t = static_cast<float>(i) / kSteps, u = 1 - t;
        // Each point is u²·start + 2ut·control + t²·end with u = 1 - t. From (160, 92) to (31,
        // 300) the point at t = 0.5 is x = 40 + 15.5 + 7.75 = 63.25 and y = 23 + 46 + 75 = 144.
        // The loop gives 17 points, both ends included.
        points.emplace_back(Point(u * u * start.x + 2 * u * t * control.x + t * t * end.x,
                                  u * u * start.y + 2 * u * t * control.y + t * t * end.y));
    }
    auto position = platform::ui::KeyframeAnimation::animationWithKeyPath("position");
    position->setValues(std::move(points));
    auto scale = platform::ui::BasicAnimation::animationWithKeyPath("transform");
    scale->setFromValue(platform::ui::Transform3D::identity());
    scale->setToValue(platform::ui::Transform3D::makeScale(0.2f, 0.2f, 1));
    auto opacity = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
    opacity->setFromValue(1.0);
    opacity->setToValue(0.6);
    auto group = platform::ui::AnimationGroup::animation();
    group->setAnimations({position, scale, opacity});
    group->setDuration(kFlightSeconds);
    // The animation is removed when it ends and the layer's own values were not changed, so the
    // photo is back at its place and full size for the next send.
    group->setRemovedOnCompletion(true);
    group->setDelegate(std::weak_ptr<platform::ui::AnimationDelegate>(selfPtr()));
    // The tag lets animationDidStop_finished recognise this flight among other animations that
    // report to the screen.
    group->setValue_forKey(platform::foundation::Value(kSendAnimationType), "animationType");
    // Touches are blocked for the length of the flight. The early return above comes before this
    // line, so a flight that can't start leaves no block behind.
    beginInputBlock(kSendAnimationType);
    stickerImageView_->layer()->addAnimation_forKey(group, kSendAnimationType);
}

void SPXVomoFriendsListViewController::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool) {
    // The finished flag is ignored on purpose of the block's release: a flight that was cut short
    // must lift the touch block as well.
    if (animation && animation->valueForKey("animationType").stringValue() == kSendAnimationType) endInputBlock(kSendAnimationType);
}

// Decides whether an invitation goes along with a send. An interval of 0 means yes for everybody;
// -1 means no for everybody, and a recipient with usedType set is not invited either. Otherwise
// the interval counts days since the last invitation to this mid.
bool SPXVomoFriendsListViewController::shouldInvite(const SPXVomoItem& item) const {
    if (invitationInterval_ == 0) return true;
    if (invitationInterval_ == -1 || item.usedType) return false;
    // A mid without an entry counts as invited at time 0, so the first invitation is due at once.
    double last = 0;
    if (item.mid)
        if (const auto found = invitationMessageSentMids_.find(*item.mid); found != invitationMessageSentMids_.end()) last = found->second;
    const double now = platform::foundation::Date::now().timeIntervalSince1970();
    // With an interval of 7 the wait is 7 × 86400 = 604800 seconds: an invitation noted at 1000000
    // is due again after 1604800. The comparison is strict, so exactly at that second the answer
    // is still no.
    return now > last + static_cast<double>(invitationInterval_) * 86400.0;
}

void SPXVomoFriendsListViewController::excuteSendSticker(const ItemPtr& item) {
    const bool invite = shouldInvite(*item);
    // The photo is uploaded once. The id from that upload is kept in oid_, and later sends to
    // other rows reuse it and go straight to the message.
    if (oid_ && !oid_->empty())
        sendStickerToVomoWithOid_targetItem_invitation(*oid_, item, invite);
    else
        sendToOBSWithitem_invitation(item, invite);
}

void SPXVomoFriendsListViewController::sendToOBSWithitem_invitation(const ItemPtr& item, bool invitation) {
    // Without a photo there is nothing to upload, so the row goes through the normal failure
    // states and can be used again.
    if (!shareImage_) {
        failRow(item);
        return;
    }
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    auto strong = selfPtr();
    SPXVomoNetworkManager::sharedManager()->sendToOBS(
        *shareImage_,
        [weak, item, invitation](const std::string& oid) {
            auto screen = weak.lock();
            if (!screen) return;
            // The id is stored before the send, so the next recipient skips the upload. The
            // invitation decision made before the upload is passed on unchanged.
            screen->oid_ = oid;
            screen->sendStickerToVomoWithOid_targetItem_invitation(oid, item, invitation);
        },
        [strong, item](const Error& error) {
            if (SPXVomoErrorHandler::isAuthorizeFail(error)) {
                strong->loginLostWhileSending(item);
                return;
            }
            auto handle = [strong, item, error] {
                SPXVomoErrorHandler handler;
                handler.delegate = std::weak_ptr<SPXVomoClientDelegate>(strong);
                std::weak_ptr<SPXVomoFriendsListViewController> weak = strong;
                // The handler turns the error into a text. Without a text no alert is shown, but
                // the row is still marked as failed below.
                handler.handleError(error, [weak](bool, std::optional<std::string> message) {
                    if (auto screen = weak.lock(); screen && message) screen->showAlertLater(*message);
                });
                strong->failRow(item);
            };
            // An unexpected answer may hide an expired login: the token is tested first.
            auto client = strong->vomoClient();
            // With no session there is no token to test, so the error is handled as it came.
            if (!client) {
                handle();
                return;
            }
            client->checkTokenAvailabilityWithResultBlock(
                [strong, item, handle](const auto&, const std::optional<Error>& check) {
                    // A failed token test that says the login is gone leads to the login alert. A
                    // valid token, or a test that failed for some other reason, leads back to the
                    // upload's own error.
                    if (check && SPXVomoErrorHandler::isAuthorizeFail(*check))
                        strong->loginLostWhileSending(item);
                    else
                        handle();
                });
        });
}

// Sends the uploaded photo to one recipient and moves the row to its sent or failed state. A
// success is also remembered on disk: the recipient for the recent list, and the time of an
// invitation for shouldInvite.
void SPXVomoFriendsListViewController::sendStickerToVomoWithOid_targetItem_invitation(const std::string& oid, const ItemPtr& item,
                                                                                     bool invitation) {
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    auto strong = selfPtr();
    SPXVomoNetworkManager::sharedManager()->sendStickerToVomoWithOid_targetMid_vomoItemType_invitation(
        oid, item->mid.value_or(""), item->itemType, invitation,
        [weak, item](const platform::foundation::Value&, bool invited) {
            auto screen = weak.lock();
            if (!screen) return;
            // Status 3 is the short sent phase; changeSendStatusWithItem starts the timer that
            // turns it into status 1 after 3 seconds.
            item->sendStatusType = 3;
            screen->changeSendStatusWithItem(item);
            if (item->mid) {
                screen->addRecentlySentMid(*item->mid);
                // The answer's own flag is used and not the one that was asked for, so the waiting
                // time restarts just when the answer reports an invitation.
                if (invited) screen->addInvitationMessageSentMid(*item->mid);
            }
        },
        [strong, item, invitation](const Error& error) {
            if (SPXVomoErrorHandler::isAuthorizeFail(error)) {
                strong->loginLostWhileSending(item);
                return;
            }
            // This case must be tested before the general failure below. The new upload overwrites
            // oid_, so later sends use the new id as well, and the row keeps its present state
            // meanwhile.
            if (error.domain == SPXVomoError::kServerDomain && error.code == kImageSendFailureCode) {
                // The stored photo has gone from the object store: upload it again, silently.
                strong->sendToOBSWithitem_invitation(item, invitation);
                return;
            }
            SPXVomoErrorHandler handler;
            std::weak_ptr<SPXVomoFriendsListViewController> weak = strong;
            handler.handleError(error, [weak](bool, std::optional<std::string> message) {
                if (auto screen = weak.lock(); screen && message) screen->showAlertLater(*message);
            });
            strong->failRow(item);
        });
}

void SPXVomoFriendsListViewController::excuteUpdateProfile(const ItemPtr& item) {
    auto client = vomoClient();
    // The profile picture is cropped to a ratio of 1, a square. A missing photo, a failed crop or
    // a missing session all end in a failed row.
    auto square = shareImage_ ? UIImageSPXAdditions::cropWithRatio(shareImage_, 1.0f) : nullptr;
    if (!client || !square) {
        failRow(item);
        return;
    }
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    auto strong = selfPtr();
    client->updateProfileImage_success_failure(
        *square,
        [weak, item] {
            auto screen = weak.lock();
            if (!screen) return;
            // The count starts anew for each update, and the first look at the profile comes half
            // a second later to give the server time to publish the new picture. The row is not
            // marked as sent until refreshProfileData has looked.
            screen->profileRetryCount_ = 0;
            RunLoop::main().performAfterDelay(screen.get(), "refreshProfileData", [weak] {
                if (auto again = weak.lock()) again->refreshProfileData();
            }, 0.5);
            if (auto content = SPXClient::sharedClient()) content->sendVomoProfileUpdateEvent(item->mid.value_or(""));
        },
        [strong, item](const Error& error) {
            if (SPXVomoErrorHandler::isAuthorizeFail(error)) {
                strong->loginLostWhileSending(item);
                return;
            }
            if (error.domain != SPXVomoError::kServerDomain) {
                SPXVomoErrorHandler handler;
                std::weak_ptr<SPXVomoFriendsListViewController> weak = strong;
                handler.handleError(error, [weak](bool fromServer, std::optional<std::string> message) {
                    // A text that came from the server is not shown here, and errors of the server
                    // domain skip the handler altogether; the row's failed state is then the only
                    // sign.
                    if (auto screen = weak.lock(); screen && !fromServer && message) screen->showAlertLater(*message);
                });
            }
            strong->failRow(item);
        });
}

// Asks for the profile until its picture address differs from the one on the row, which shows that
// the new picture has arrived. It calls itself every half second up to kProfileRetryLimit times;
// after that the row is marked as sent even if the address is still the same.
void SPXVomoFriendsListViewController::refreshProfileData() {
    const auto noted = profileItem_ ? profileItem_->imageUrl : std::nullopt;
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    SPXVomoNetworkManager::sharedManager()->requestProfileWithSuccess_failure(
        [weak, noted](std::shared_ptr<SPXVomoItem> item) {
            auto screen = weak.lock();
            if (!screen) return;
            // A null answer means the profile is unchanged since the stored copy, so that copy is
            // used, and after it the record already on the row.
            if (!item) item = std::dynamic_pointer_cast<SPXVomoItem>(SPXDataManager::sharedManager()->loadProfile());
            if (!item) item = screen->profileItem_;
            if (!item) return;
            if (screen->profileRetryCount_ < kProfileRetryLimit && item->imageUrl == noted) {
                screen->profileRetryCount_ += 1;
                RunLoop::main().performAfterDelay(screen.get(), "refreshProfileData", [weak] {
                    if (auto again = weak.lock()) again->refreshProfileData();
                }, 0.5);
                return;
            }
            item->sendStatusType = 3;
            screen->changeSendStatusWithItem(item);
        },
        [weak](const Error& error) {
            auto screen = weak.lock();
            if (!screen) return;
            // The failure falls back on the same two records as the success, so that the row
            // leaves its waiting state even though the server gave no profile.
            auto archived = std::dynamic_pointer_cast<SPXVomoItem>(SPXDataManager::sharedManager()->loadProfile());
            if (!archived) archived = screen->profileItem_;
            if (archived) {
                archived->sendStatusType = 5;
                screen->changeSendStatusToFail(archived);
            }
            if (SPXVomoErrorHandler::isAuthorizeFail(error))
                if (auto session = screen->vomoClient()) session->unAuthorizeWithDelegate(screen);
            screen->showAlertLater(SPXLocalizedString("alert_send_image_fail"));
        });
}

// The one place where a record's send status becomes a button state. It then puts the record back
// into the lists, reloads the table and starts the timer for the two passing states. A good send
// goes 3, then after 3 seconds 1; a failed one goes 5, then after 2 seconds 4.
void SPXVomoFriendsListViewController::changeSendStatusWithItem(const ItemPtr& item) {
    if (!item) return;
    switch (item->sendStatusType) {
        case 0: item->buttonStatusType = 0, item->buttonEnable = true; break;
        case 1: item->buttonStatusType = 4, item->buttonEnable = true; break;
        case 2: item->buttonStatusType = 1, item->buttonEnable = false; break;
        case 3: item->buttonStatusType = 2, item->buttonEnable = false; break;
        case 4: item->buttonStatusType = 3, item->buttonEnable = true; break;
        // The failed phase keeps the button status the row already has and just disables it;
        // status 4 brings the enabled button status 3 two seconds later.
        case 5: item->buttonEnable = false; break;
        default: item->buttonStatusType = 0, item->buttonEnable = true; break;
    }
    if (listContainer_ && item->indexPath && item->mid) {
        // The list may have been loaded again while the request ran, so that it now holds another
        // record for this recipient. The record with the new state is put in its place, but only
        // if the row still exists and carries the same mid. Recent and profile records have no
        // list here.
        auto* list = item->itemType == kItemFriend ? &listContainer_->friendList
                     : item->itemType == kItemGroup ? &listContainer_->groupList
                                                    : nullptr;
        const auto row = item->indexPath->row();
        if (list && row >= 0 && row < static_cast<std::int64_t>(list->size()) && (*list)[row] && (*list)[row]->mid == item->mid)
            (*list)[row] = item;
    }
    // refreshProfileData may pass a newly loaded record, which becomes the row's record at this
    // point.
    if (item->itemType == kItemProfile) profileItem_ = item;
    if (tableView_) tableView_->reloadData();

    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    if (item->sendStatusType == 5)
        RunLoop::main().performAfterDelay(this, "changeSendStatusToFail:" + rowKey(*item), [weak, item] {
            if (auto screen = weak.lock()) screen->changeSendStatusToFail(item);
        }, kJustFailedSeconds);
    else if (item->sendStatusType == 3)
        RunLoop::main().performAfterDelay(this, "changeSendStatusToSuccess:" + rowKey(*item), [weak, item] {
            if (auto screen = weak.lock()) screen->changeSendStatusToSuccess(item);
        }, kJustSentSeconds);
}

void SPXVomoFriendsListViewController::changeSendStatusToSuccess(const ItemPtr& item) {
    // Status 1 gives button status 4, the one that opens the messenger in sendToVomo_item.
    item->sendStatusType = 1;
    changeSendStatusWithItem(item);
}

void SPXVomoFriendsListViewController::changeSendStatusToFail(const ItemPtr& item) {
    item->sendStatusType = 4;
    changeSendStatusWithItem(item);
}

// The common end of failed sends: status 5 now, and the timer in changeSendStatusWithItem makes
// the row ready for another try.
void SPXVomoFriendsListViewController::failRow(const ItemPtr& item) {
    item->sendStatusType = 5;
    changeSendStatusWithItem(item);
}

void SPXVomoFriendsListViewController::loginLostWhileSending(const ItemPtr& item) {
    // The session is cleared before the alert, which then offers a new login. The alert is asked
    // not to close the screen, and this screen is the login delegate, so a successful login
    // reloads the list here.
    if (auto session = vomoClient()) session->unAuthorizeWithDelegate(selfPtr());
    authorizeRetryAlertWithClose_delegate(false, selfPtr());
    failRow(item);
}

void SPXVomoFriendsListViewController::showAlertLater(const std::string& text) {
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    // The wait of 2 seconds is as long as the failed phase of a row, so the text appears about
    // when the row offers its button again.
    RunLoop::main().performAfterDelay(this, "showAlert:", [weak, text] {
        if (auto screen = weak.lock()) screen->showAlert(text);
    }, kAlertDelay);
}
