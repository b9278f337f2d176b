/*
 * Works through a queue of notices, one on screen at a time. showNextNotice takes the first valid
 * notice as current_ and shows it; a tap on an alert comes back through
 * alertView_clickedButtonAtIndex, which removes the notice, runs the handler for its type and
 * schedules the next. The handlers know only button positions, so their indices and the title
 * lists in buttonTitlesFor must be changed together. queueMutex_ guards the queue alone; current_,
 * alertView_ and the weak references have no lock.
 */
#include "notice/QBNotificationUIManager.h"

#include "notice/QBBoardModalNavigationController.h"
#include "notice/QBNoticeLinkProcessor.h"
#include "notice/QBNoticeManager.h"
#include "notice/QBNoticeResource.h"
#include "notice/QBNoticeUtil.h"
#include "notice/QBNotificationPageViewController.h"
#include "notice/QBNotificationSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopupPresenter.h"

namespace {

// Guards both the first creation and the reset of gShared.
std::mutex gSharedMutex;
std::shared_ptr<QBNotificationUIManager> gShared;

std::string text(const char* key) { return QBNoticeResource::localizedStringInfo(key); }

void endProcess(const char* why) { platform::ui::Application::exitWithStatus(0, why); }

}  // namespace

// The instance is made as a shared_ptr because scheduleNextNotice and showNextNotice call
// shared_from_this.
std::shared_ptr<QBNotificationUIManager> QBNotificationUIManager::sharedManager() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<QBNotificationUIManager>();
    return gShared;
}

// Drops only this reference. Holders of the old manager keep it, while the next sharedManager call
// makes a new one with an empty queue.
void QBNotificationUIManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

// Replaces the whole queue rather than adding to it, and shows nothing by itself; showNextNotice
// has to be called to start.
void QBNotificationUIManager::setNoticesWithArray(const std::vector<std::shared_ptr<QBNotificationInfo>>& notices) {
    std::lock_guard lock(queueMutex_);
    queue_ = notices;
}

bool QBNotificationUIManager::hasDisplayNotices() const {
    std::lock_guard lock(queueMutex_);
    return !queue_.empty();
}

// Hands out a copy, so the caller can walk it without the lock. The notices themselves are shared
// with the queue.
std::vector<std::shared_ptr<QBNotificationInfo>> QBNotificationUIManager::queue() const {
    std::lock_guard lock(queueMutex_);
    return queue_;
}

// Going through the main queue lets the current tap or show call return first instead of nesting.
// The weak reference keeps a pending call from prolonging the manager's life.
void QBNotificationUIManager::scheduleNextNotice() {
    std::weak_ptr<QBNotificationUIManager> weak = std::static_pointer_cast<QBNotificationUIManager>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(kNextNoticeDelay, [weak] {
        if (auto self = weak.lock()) self->showNextNotice();
    });
}

// The position of a title is the button index the process methods receive, and the first title is
// passed to the alert as its cancel button. An empty list means there is no alert for this type
// and format, which makes showNextNotice skip the notice.
std::vector<std::string> QBNotificationUIManager::buttonTitlesFor(const QBNotificationInfo& notice) const {
    const bool internal = QBNoticeUtil::isInternal();
    switch (notice.type) {
        case QBNotificationTypeForceUpdate:
            return {text("notice.update")};
        case QBNotificationTypeMaintenance:
            if (notice.format == 2) {
                // The internal button comes last so that the indices before it stay the same. Its
                // own index, 2 here and 1 for format 1, is not handled by
                // processMaintenanceAlertWithButtonIndex, so the process goes on.
                if (internal) return {text("notice.show_contents"), text("notice.terminate"), "WhiteListUser"};
                return {text("notice.show_contents"), text("notice.terminate")};
            }
            if (notice.format == 1) {
                if (internal) return {text("notice.terminate"), "WhiteListUser"};
                return {text("notice.terminate")};
            }
            return {};
        case QBNotificationTypeUpdate:
            if (notice.format == 2) return {text("notice.update"), text("notice.later"), text("notice.do_not_show")};
            if (notice.format == 1) return {text("notice.update"), text("notice.close")};
            return {};
        case QBNotificationTypeSystem: {
            const std::string linkText = text("notice.go_link");
            switch (notice.format) {
                case 1: return {text("notice.ok")};
                case 2: return {linkText, text("notice.close")};
                case 3: return {text("notice.later"), text("notice.do_not_show")};
                case 4: return {linkText, text("notice.later"), text("notice.do_not_show")};
                default: return {};
            }
        }
        default:
            return {};
    }
}

void QBNotificationUIManager::showNextNotice() {
    // An alert still on screen is taken down first. Its delegate is cleared before the dismissal,
    // so that index -1 cannot come back as a button tap.
    if (alertView_) {
        auto alert = std::move(alertView_);
        alert->setDelegate({});
        alert->dismissWithClickedButtonIndex_animated(-1, false);
    }
    // With no current notice, a late tap is ignored by the check in
    // alertView_clickedButtonAtIndex.
    current_.reset();
    std::shared_ptr<QBNotificationInfo> found;
    {
        // The lock covers only the search, and found keeps the notice alive afterwards. Notices
        // that are not valid are passed over but stay queued, so hasDisplayNotices can still be
        // true when the delegate is told that showing has finished.
        std::lock_guard lock(queueMutex_);
        for (const auto& notice : queue_) {
            if (notice->isValid()) {
                found = notice;
                break;
            }
        }
    }
    if (!found) {
        if (auto delegate = delegate_.lock()) delegate->didFinishShowNotifications();
        return;
    }
    current_ = found;
    const std::string className = QBNotificationSettings::customAlertViewClassName();
    // Types above the page type have no presentation here; they leave the queue and the next
    // notice follows.
    if (found->type > QBNotificationTypePage) {
        removeNotificationInfo(found);
        scheduleNextNotice();
        return;
    }
    if (found->type == QBNotificationTypePage) {
        // The presenting screen is held weakly and may be gone by now.
        auto parent = pageViewController();
        if (!parent) {
            platform::foundation::log("QBNotificationUIManager: no screen to present page notice " +
                                      std::to_string(found->noticeId()) + " on; it comes again next run");
            removeNotificationInfo(found);
            scheduleNextNotice();
            return;
        }
        // This path neither removes the notice nor schedules the next one. While the notice is
        // queued and valid, a further showNextNotice call picks it again.
        auto page = std::make_shared<QBNotificationPageViewController>(parent, found);
        platform::ui::PopupPresenter::presentPopupViewController_over_animationType(page, parent, 0);
        return;
    }
    const auto titles = buttonTitlesFor(*found);
    // The class is looked up only when there are titles, so a null alert stands for either a
    // format without buttons or a class name that gave no alert. The log text tells the two apart.
    auto alert = titles.empty() ? nullptr : platform::ui::AlertView::alertViewWithClassName(className);
    if (!alert) {
        platform::foundation::log("QBNotificationUIManager: notice " + std::to_string(found->noticeId()) + " of type " +
                                  std::to_string(found->type) + " and format " + std::to_string(found->format) +
                                  " has no alert" + (titles.empty() ? "" : " class \"" + className + "\"") +
                                  "; it comes again next run");
        removeNotificationInfo(found);
        scheduleNextNotice();
        return;
    }
    // titles has at least one element here, which front() and begin() + 1 depend on.
    std::vector<std::string> others(titles.begin() + 1, titles.end());
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        found->title, found->content,
        std::static_pointer_cast<QBNotificationUIManager>(shared_from_this()), titles.front(), others);
    // Kept so that a later showNextNotice can dismiss this alert.
    alertView_ = alert;
    alert->show();
}

void QBNotificationUIManager::alertView_clickedButtonAtIndex(platform::ui::AlertView&, int buttonIndex) {
    auto notice = current_;
    if (!notice) return;
    // Removed before the answer is handled, so the notice is out of the queue even if the handler
    // ends the process. current_ stays set, because the handlers read the format, link and id from
    // it.
    removeNotificationInfo(notice);
    switch (notice->type) {
        case QBNotificationTypeForceUpdate:
            // The link has to be opened before the process ends. The button index does not matter,
            // as this alert has only one button.
            moveToAlertViewLink();
            endProcess("forced update");
            break;
        case QBNotificationTypeMaintenance:
            processMaintenanceAlertWithButtonIndex(buttonIndex);
            break;
        case QBNotificationTypeUpdate:
            processUpdateAlertWithButtonIndex(buttonIndex);
            break;
        case QBNotificationTypeSystem:
            processSystemAlertWithButtonIndex(buttonIndex);
            break;
        default:
            break;
    }
    scheduleNextNotice();
}

// Format 1 has terminate at index 0; format 2 has show contents at 0 and terminate at 1. No read
// result is recorded for maintenance.
void QBNotificationUIManager::processMaintenanceAlertWithButtonIndex(int index) {
    const int format = current_ ? current_->format : 0;
    if (format == 1) {
        if (index == 0) endProcess("maintenance");
        return;
    }
    if (format == 2) {
        if (index == 0) {
            moveToAlertViewLink();
            endProcess("maintenance");
        }
        if (index == 1) endProcess("maintenance");
    }
}

// Format 1 confirms the notice with either button. In format 2, update (0) and later (1) only mark
// it, and just do-not-show (2) confirms it.
void QBNotificationUIManager::processUpdateAlertWithButtonIndex(int index) {
    const int format = current_ ? current_->format : 0;
    if (format == 1) {
        if (index == 0) {
            setNoticeConfirmed();
            moveToAlertViewLink();
        } else if (index == 1) {
            setNoticeConfirmed();
        }
    } else if (format == 2) {
        if (index == 0) {
            setNoticeMarked();
            moveToAlertViewLink();
        } else if (index == 1) {
            setNoticeMarked();
        } else if (index == 2) {
            setNoticeConfirmed();
        }
    }
}

// Formats 1 and 2 confirm on each of their buttons. Formats 3 and 4 offer later and do-not-show:
// later marks, do-not-show confirms, and the link button of format 4 marks before it opens the
// link. An index outside the list records nothing.
void QBNotificationUIManager::processSystemAlertWithButtonIndex(int index) {
    const int format = current_ ? current_->format : 0;
    switch (format) {
        case 1:
            if (index == 0) setNoticeConfirmed();
            break;
        case 2:
            if (index == 0) {
                setNoticeConfirmed();
                moveToAlertViewLink();
            } else if (index == 1) {
                setNoticeConfirmed();
            }
            break;
        case 3:
            if (index == 0) setNoticeMarked();
            else if (index == 1) setNoticeConfirmed();
            break;
        case 4:
            if (index == 0) {
                setNoticeMarked();
                moveToAlertViewLink();
            } else if (index == 1) {
                setNoticeMarked();
            } else if (index == 2) {
                setNoticeConfirmed();
            }
            break;
        default:
            break;
    }
}

void QBNotificationUIManager::moveToAlertViewLink() {
    if (!current_ || !current_->hasLink()) return;
    // Types 0 to 3 are passed on as the link path of the same number; other types go as unknown.
    const int path = current_->type >= 0 && current_->type <= 3 ? current_->type : QBNoticeLinkPathUnknown;
    processCommand(QBNoticeManager::sharedManager()->processLinkWithURL_linkPath(*current_->link, path));
}

// Read result 0 stands for a confirmed notice, 1 for a marked one. Both setters do nothing without
// a current notice.
void QBNotificationUIManager::setNoticeConfirmed() {
    if (current_) QBNoticeManager::sharedManager()->onShowNotificationWithId_readResult(current_->noticeId(), 0);
}

void QBNotificationUIManager::setNoticeMarked() {
    if (current_) QBNoticeManager::sharedManager()->onShowNotificationWithId_readResult(current_->noticeId(), 1);
}

// A null command is ignored. A browser command whose URL is absent or cannot be parsed opens
// nothing, and a board command needs a living presenting screen.
void QBNotificationUIManager::processCommand(const std::shared_ptr<QBNoticeCommand>& command) {
    if (!command) return;
    if (command->isOpenSafariCommand()) {
        const auto url = command->url() ? platform::foundation::URL::URLWithString(*command->url()) : std::nullopt;
        if (url) platform::ui::Application::sharedApplication().openURL(*url);
        return;
    }
    if (command->isOpenBoardCommand()) {
        auto parent = pageViewController();
        if (!parent) return;
        auto board = QBBoardModalNavigationController::initWithCategory_documentId(command->category().value_or(""),
                                                                                  command->documentId().value_or("0"));
        parent->presentViewController_animated_completion(board, true, nullptr);
    }
}

void QBNotificationUIManager::moveToLinkInPageNoticeWithURL(const std::string& url) {
    processCommand(QBNoticeManager::sharedManager()->processLinkWithURL_linkPath(url, QBNoticeLinkPathPage));
}

void QBNotificationUIManager::moveToLinkInBannerNoticeWithURL(const std::string& url) {
    processCommand(QBNoticeManager::sharedManager()->processLinkWithURL_linkPath(url, QBNoticeLinkPathBanner));
}

// Unlike moveToLinkInBannerNoticeWithURL, this does not run the returned command; only what the
// notice manager does while processing the link takes effect.
void QBNotificationUIManager::moveToBannerLinkWithUserInfo(const platform::foundation::Value& object) {
    const auto link = platform::foundation::optionalString(object["userInfo"]["linkURL"]);
    if (link) (void)QBNoticeManager::sharedManager()->processLinkWithURL_linkPath(*link, QBNoticeLinkPathBanner);
}

std::string QBNotificationUIManager::getLinkButtonStringWithNotificationInfo(const std::shared_ptr<QBNotificationInfo>&) {
    return text("notice.go_link");  // the text, not its key: a button never shows a raw key
}

// Removes each entry equal to the notice, so duplicates go too. Pass a pointer held outside
// queue_, as the callers here do, because erasing shifts the elements while the notice is still
// being compared.
void QBNotificationUIManager::removeNotificationInfo(const std::shared_ptr<QBNotificationInfo>& notice) {
    if (!notice) return;
    std::lock_guard lock(queueMutex_);
    std::erase_if(queue_, [&](const auto& item) { return item->isEqual(*notice); });
}
