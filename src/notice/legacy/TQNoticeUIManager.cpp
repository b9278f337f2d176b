/*
 * Runs a queue of notices as a chain of popups. showNextNotice() moves one notice from the list
 * into current_, showAlertView() chooses its buttons by type, and the press comes back to
 * alertView_clickedButtonAtIndex(), which records or opens something and schedules the next round
 * on the main queue. The handler recognises most buttons by their title, so the titles shown and
 * the titles compared must come from the same keys and the same current_. Delayed blocks hold the
 * manager weakly and do nothing once it is gone.
 */
#include "notice/legacy/TQNoticeUIManager.h"

#include <mutex>

#include "notice/legacy/TQBasicEventViewController.h"
#include "notice/legacy/TQNoticeResource.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace {

// Guards only the gShared pointer, not the members of the manager it points to.
std::mutex gSharedMutex;
std::shared_ptr<TQNoticeUIManager> gShared;

}  // namespace

std::shared_ptr<TQNoticeUIManager> TQNoticeUIManager::sharedNoticeUIManager() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<TQNoticeUIManager>();
    return gShared;
}

void TQNoticeUIManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

// The language is that of current_, or English without one. The press handler compares titles
// through this method, so current_ must still be the notice whose alert is on screen.
std::string TQNoticeUIManager::text(const char* key) const {
    return TQNoticeResource::localizedStringInfo_withLanguage(key, current_ ? current_->language : "en").value_or("");
}

// The delegate is removed before the dismissal so that closing the alert from code can't come back
// as a button press and start the next notice. Moving alertView_ out first leaves the member null
// during the call.
void TQNoticeUIManager::clear() {
    if (alertView_) {
        auto alert = std::move(alertView_);
        alert->setDelegate({});
        alert->dismissWithClickedButtonIndex_animated(-1, false);
    }
    current_.reset();
    noticeList_.clear();
}

void TQNoticeUIManager::showNextNotice() {
    if (alertView_) {
        auto alert = std::move(alertView_);
        alert->setDelegate({});
        alert->dismissWithClickedButtonIndex_animated(-1, false);
    }
    current_.reset();
    // Update notices whose isUpdate() is false are passed over but stay in the list, where the
    // merged...Update() methods find them later. With such an update first and a normal notice
    // second, the normal one is shown and the update remains. If nothing qualifies, current_ stays
    // null and the sequence stops.
    for (auto it = noticeList_.begin(); it != noticeList_.end(); ++it) {
        if ((*it)->type != TQNoticeTypeUpdate || (*it)->isUpdate()) {
            current_ = *it;
            // Erasing invalidates the iterator, so the notice is copied into current_ beforehand
            // and the loop is left straight after.
            noticeList_.erase(it);
            showAlertView();
            return;
        }
    }
}

// The cancel slot does not mean "dismiss": it often carries the main action, such as opening the
// link. Needs current_ set and the manager owned by a shared_ptr, since shared_from_this()
// supplies the delegate.
void TQNoticeUIManager::showAlert(const std::string& cancel, const std::vector<std::string>& others) {
    auto alert = platform::ui::AlertView::alertViewWithClassName("UIAlertView");
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        current_->title, current_->message, std::static_pointer_cast<TQNoticeUIManager>(shared_from_this()), cancel, others);
    alertView_ = alert;
    alert->show();
}

// Requires a non-null current_. For maintenance and normal notices the handler goes by the cancel
// position, so with a link the button that opens it must stay in the cancel slot. Event and update
// buttons are told apart by title.
void TQNoticeUIManager::showAlertView() {
    const auto& notice = *current_;
    const bool link = notice.linkUrl.has_value();
    const bool interval = notice.displayInterval != 0;
    switch (notice.type) {
        case TQNoticeTypeMaintenance:
            if (link) showAlert(text("popup_notice_alert_msg_display"), {text("popup_notice_alert_msg_terminate")});
            else showAlert(text("popup_notice_alert_msg_terminate"), {});
            return;
        case TQNoticeTypeNormal:
            if (link) showAlert(text("popup_notice_alert_msg_nowgo"), {text("popup_notice_alert_msg_close")});
            else showAlert(text("popup_notice_alert_msg_ok"), {});
            return;
        case TQNoticeTypeEvent:
            if (interval && link) {
                // With both an interval and a link, an English event notice gets "Don't show
                // again." as cancel, then "Go event page." and "Later".
                showAlert(text("popup_notice_event_page_msg_later"),
                          {text("popup_notice_alert_msg_event"), text("popup_notice_alert_msg_later")});
            } else if (interval) {
                showAlert(text("popup_notice_alert_msg_later"), {text("popup_notice_event_page_msg_later")});
            } else if (link) {
                showAlert(text("popup_notice_alert_msg_event"), {text("popup_notice_alert_msg_close")});
            } else {
                showAlert(text("popup_notice_alert_msg_close"), {});
            }
            return;
        case TQNoticeTypeUpdate:
            // A forced update offers a single button, with no way to postpone or silence it.
            if (notice.isForceUpdate()) showAlert(text("popup_notice_alert_msg_update"), {});
            else if (interval) {
                showAlert(text("popup_notice_event_page_msg_later"),
                          {text("popup_notice_alert_msg_update"), text("popup_notice_alert_msg_later")});
            } else {
                showAlert(text("popup_notice_alert_msg_update"), {text("popup_notice_alert_msg_close")});
            }
            return;
        // No alert is shown and next() is not called, so the sequence rests until showNextNotice()
        // is called again. The block holds its own reference to the notice and doesn't depend on
        // current_ half a second later.
        case TQNoticeTypeEventLink: {
            std::weak_ptr<TQNoticeUIManager> weak = std::static_pointer_cast<TQNoticeUIManager>(shared_from_this());
            auto notice = current_;
            platform::dispatch::DispatchQueue::main()->after(0.5, [weak, notice] {
                if (auto self = weak.lock()) self->showEventPageWithNoticeInfo(notice);
            });
            return;
        }
        // A type without a popup is dropped, and the sequence moves on.
        default:
            current_.reset();
            next();
            return;
    }
}

void TQNoticeUIManager::showEventPageWithNoticeInfo(const std::shared_ptr<TQNoticeItem>& notice) {
    if (!eventViewController_) return;
    eventViewController_->presentViewController_animated_completion(std::make_shared<TQBasicEventViewController>(notice), true,
                                                                    nullptr);
}

void TQNoticeUIManager::openLink() {
    if (!current_ || !current_->linkUrl) return;
    // The URL is copied because the block runs later, when showNextNotice() may already have
    // replaced current_.
    const auto url = *current_->linkUrl;
    platform::dispatch::DispatchQueue::main()->after(0.1, [url] { platform::ui::Application::sharedApplication().openURL(url); });
}

void TQNoticeUIManager::next() {
    std::weak_ptr<TQNoticeUIManager> weak = std::static_pointer_cast<TQNoticeUIManager>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(0.1, [weak] {
        if (auto self = weak.lock()) self->showNextNotice();
    });
}

void TQNoticeUIManager::alertView_clickedButtonAtIndex(platform::ui::AlertView& alertView, int buttonIndex) {
    // A press that arrives after clear() has no notice to act on.
    if (!current_) return;
    const auto& notice = *current_;
    const std::string pressed = alertView.buttonTitleAtIndex(buttonIndex).value_or("");
    const bool cancel = buttonIndex == alertView.cancelButtonIndex();
    const bool link = notice.linkUrl.has_value();
    switch (notice.type) {
        // With a link, cancel is the display button, which opens the page and continues. Without
        // one, the sole button is terminate, also in the cancel slot, so both conditions are
        // needed to tell them apart. Ending the process keeps control from running on into the
        // normal case.
        case TQNoticeTypeMaintenance:
            if (cancel && link) {
                openLink();
                next();
                return;
            }
            platform::ui::Application::exitWithStatus(0, "maintenance notice");
        case TQNoticeTypeNormal:
            notice.markAsRead();
            if (cancel && link) openLink();
            next();
            return;
        case TQNoticeTypeEvent:
            if (pressed == text("popup_notice_event_page_msg_later")) {
                notice.markAsRead();
            } else {
                // Any button other than "don't show again" postpones the notice, including a plain
                // close on a notice without an interval.
                notice.markAsInterval();
                if (link && pressed == text("popup_notice_alert_msg_event")) openLink();
            }
            next();
            return;
        case TQNoticeTypeUpdate:
            // A forced update is neither marked read nor postponed; the press just opens the link.
            if (notice.isForceUpdate()) {
                openLink();
            } else if (pressed == text("popup_notice_event_page_msg_later")) {
                notice.markAsRead();
                mergedNoticeReadUpdate();
            } else {
                notice.markAsInterval();
                mergedNoticeIntervalUpdate();
                if (pressed == text("popup_notice_alert_msg_update")) openLink();
            }
            next();
            return;
        default:
            current_.reset();
            next();
            return;
    }
}

// Gives the update notices that showNextNotice() passed over the same read mark as the one just
// answered, so one press settles them together.
void TQNoticeUIManager::mergedNoticeReadUpdate() {
    for (const auto& notice : noticeList_) {
        if (notice->type == TQNoticeTypeUpdate && !notice->isUpdate()) notice->markAsRead();
    }
}

// The same for postponing: the passed-over updates get the interval mark.
void TQNoticeUIManager::mergedNoticeIntervalUpdate() {
    for (const auto& notice : noticeList_) {
        if (notice->type == TQNoticeTypeUpdate && !notice->isUpdate()) notice->markAsInterval();
    }
}
