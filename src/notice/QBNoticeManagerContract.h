// QBNoticeManagerContract: what start-up asks of the notice manager, behind one slot so that the
// start-up tests can record the calls; the app fills the slot with the real manager
// (QBNoticeManager::fillStartupSlot).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "notice/QBNoticeManager.h"
#include "platform/ui/ViewController.h"

// QBNoticeManager: the notice service that start-up and every return to the foreground start.
class QBNoticeManagerContract {
public:
    virtual ~QBNoticeManagerContract() = default;
    virtual void setLanguage(const std::string& language) = 0;
    virtual void setAppId(const std::string& appId) = 0;
    virtual void setPresentViewController(const std::shared_ptr<platform::ui::ViewController>& controller) = 0;
    virtual void setNoticeDelegate(const std::shared_ptr<QBNoticeDelegate>& delegate) = 0;
    virtual void setUserId(const std::string& userId) = 0;
    // 0: the host family for applications other than the messenger.
    virtual void setDomainType(int domainType) = 0;
    // 0 alpha, 1 beta, 2 real, 3 sandbox.
    virtual void setPhase(int phase) = 0;
    virtual void showNoticeExtensionWithRemote_completion_exception(bool remote, std::function<void()> completion,
                                                                    std::function<void()> exception) = 0;

    // sharedManager
    static std::shared_ptr<QBNoticeManagerContract>& instance() {
        static std::shared_ptr<QBNoticeManagerContract> slot;
        return slot;
    }
};
