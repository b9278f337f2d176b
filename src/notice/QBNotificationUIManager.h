// QBNotificationUIManager: shows the notices handed over by the notice manager one after another:
// forced-update, maintenance, update and system notices as alerts of the configured alert class
// (looked up by name), page notices as a web page in a popup over the presenting screen, and it
// records the user's answers. Forced update and maintenance end the process with status 0.
// A type 1-3 notice whose format has no alert, and a page notice with no presenting screen, are
// taken out of the queue unconfirmed (they come again next run) and the next follows after 0.1 s.
// Main thread. Tests: tests/notice/QBNotificationUIManagerTest.cpp
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "notice/QBNoticeCommand.h"
#include "notice/QBNotificationInfo.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertViewDelegate.h"

class QBNoticeDelegate;
namespace platform::ui {
class AlertView;
class ViewController;
}  // namespace platform::ui

class QBNotificationUIManager : public platform::foundation::Object, public platform::ui::AlertViewDelegate {
public:
    static constexpr double kNextNoticeDelay = 0.1;

    static std::shared_ptr<QBNotificationUIManager> sharedManager();
    static void resetForTesting();
    std::string className() const override { return "QBNotificationUIManager"; }

    void setNoticesWithArray(const std::vector<std::shared_ptr<QBNotificationInfo>>& notices);
    bool hasDisplayNotices() const;
    std::vector<std::shared_ptr<QBNotificationInfo>> queue() const;
    void setNoticeDelegate(std::weak_ptr<QBNoticeDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::ui::ViewController> pageViewController() const { return pageViewController_.lock(); }
    void setPageViewController(const std::shared_ptr<platform::ui::ViewController>& controller) { pageViewController_ = controller; }

    void showNextNotice();
    void alertView_clickedButtonAtIndex(platform::ui::AlertView& alertView, int buttonIndex) override;
    void processMaintenanceAlertWithButtonIndex(int index);
    void processUpdateAlertWithButtonIndex(int index);
    void processSystemAlertWithButtonIndex(int index);
    void moveToAlertViewLink();
    void setNoticeConfirmed();
    void setNoticeMarked();
    void processCommand(const std::shared_ptr<QBNoticeCommand>& command);
    void moveToLinkInPageNoticeWithURL(const std::string& url);
    void moveToLinkInBannerNoticeWithURL(const std::string& url);
    void moveToBannerLinkWithUserInfo(const platform::foundation::Value& object);
    std::string getLinkButtonStringWithNotificationInfo(const std::shared_ptr<QBNotificationInfo>& notice);
    void removeNotificationInfo(const std::shared_ptr<QBNotificationInfo>& notice);

    std::shared_ptr<QBNotificationInfo> currentNoticeInfo() const { return current_; }
    std::shared_ptr<platform::ui::AlertView> currentAlertView() const { return alertView_; }

private:
    void scheduleNextNotice();
    std::vector<std::string> buttonTitlesFor(const QBNotificationInfo& notice) const;

    mutable std::recursive_mutex queueMutex_;
    std::vector<std::shared_ptr<QBNotificationInfo>> queue_;
    std::shared_ptr<QBNotificationInfo> current_;
    std::weak_ptr<QBNoticeDelegate> delegate_;
    std::shared_ptr<platform::ui::AlertView> alertView_;
    std::weak_ptr<platform::ui::ViewController> pageViewController_;
};
