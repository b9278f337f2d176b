// TQNoticeUIManager: the older notice module's popup sequence. It shows the display list one
// notice at a time as system alerts (buttons by type, link and display interval, texts of
// TQNoticeResource in the notice's language) or, for an event-link notice, the event page half a
// second later; a press opens the link, marks the notice read or postponed, or ends the process
// (maintenance), and the next notice follows 0.1 s later.
// Main thread. Tests: tests/notice/TQNoticeManagerTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "notice/legacy/TQNoticeItem.h"
#include "platform/foundation/Object.h"
#include "platform/ui/AlertViewDelegate.h"

namespace platform::ui {
class AlertView;
class ViewController;
}  // namespace platform::ui

class TQNoticeUIManager : public platform::foundation::Object, public platform::ui::AlertViewDelegate {
public:
    static std::shared_ptr<TQNoticeUIManager> sharedNoticeUIManager();
    static void resetForTesting();
    std::string className() const override { return "TQNoticeUIManager"; }

    const std::vector<std::shared_ptr<TQNoticeItem>>& noticeList() const { return noticeList_; }
    void setNoticeList(std::vector<std::shared_ptr<TQNoticeItem>> list) { noticeList_ = std::move(list); }
    std::shared_ptr<platform::ui::ViewController> eventViewController() const { return eventViewController_; }
    void setEventViewController(std::shared_ptr<platform::ui::ViewController> controller) {
        eventViewController_ = std::move(controller);
    }

    void showNextNotice();
    void clear();
    void showAlertView();
    void showEventPageWithNoticeInfo(const std::shared_ptr<TQNoticeItem>& notice);
    void alertView_clickedButtonAtIndex(platform::ui::AlertView& alertView, int buttonIndex) override;
    void mergedNoticeReadUpdate();
    void mergedNoticeIntervalUpdate();

    std::shared_ptr<TQNoticeItem> currentNoticeItem() const { return current_; }
    std::shared_ptr<platform::ui::AlertView> currentAlertView() const { return alertView_; }

private:
    void showAlert(const std::string& cancel, const std::vector<std::string>& others);
    std::string text(const char* key) const;
    void openLink();
    void next();

    std::shared_ptr<platform::ui::AlertView> alertView_;
    std::shared_ptr<TQNoticeItem> current_;
    std::shared_ptr<platform::ui::ViewController> eventViewController_;
    std::vector<std::shared_ptr<TQNoticeItem>> noticeList_;
};
