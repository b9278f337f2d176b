// TQNoticeManager: the older notice module's check. It fetches "/notice/list.kez" of the older
// notice service (platform::net::ServerConfiguration's legacyNoticeServer, one base for every
// phase; unset: nothing is fetched) on a new thread, keeps the notices due for this system,
// build and user, orders them (maintenance alone; at most one update notice) and hands the list
// to the popup sequence on the main thread.
// Tests: tests/notice/TQNoticeManagerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "notice/legacy/TQNoticeItem.h"
#include "platform/foundation/Object.h"

namespace platform::ui {
class ViewController;
}

class TQNoticeManager;

class TQNoticeManagerDelegate {
public:
    virtual ~TQNoticeManagerDelegate() = default;
    // Optional: the URL an event-link notice shall carry; nullopt keeps the link.
    virtual std::optional<platform::foundation::URL> noticeManager_willShowEventPageWithURL(
        TQNoticeManager& manager, const std::optional<platform::foundation::URL>& url) {
        (void)manager, (void)url;
        return std::nullopt;
    }
};

class TQNoticeManager : public platform::foundation::Object {
public:
    using List = std::vector<std::shared_ptr<TQNoticeItem>>;

    static std::shared_ptr<TQNoticeManager> sharedNoticeManager();
    static std::string version() { return "1.2.9.1"; }
    static void setTimeInterval(std::int32_t seconds);
    static std::int32_t timeInterval();
    static void resetForTesting();
    std::string className() const override { return "TQNoticeManager"; }

    std::weak_ptr<TQNoticeManagerDelegate> delegate;
    std::weak_ptr<platform::ui::ViewController> eventViewController;
    std::optional<std::string> appId;
    std::optional<std::string> language;
    std::int32_t phase = 0;
    std::int32_t device = 0;

    void checkNotice();
    void checkNoticeBackground();
    std::optional<platform::foundation::Value> requestNoticeData();
    std::optional<std::string> serverDomain() const;
    std::string supportDevice() const;
    std::string supportLanguage() const;
    std::optional<platform::foundation::URL> requestURL() const;
    static std::string filteringLanguage(const std::string& text);
    std::optional<List> didGetNoticeItemsResult(const std::optional<platform::foundation::Value>& result);
    static std::optional<List> displaySortList(const std::optional<List>& list);
    std::optional<platform::foundation::URL> didGetEventLinkURL(const std::optional<platform::foundation::URL>& url);
    void setNoticeList(std::optional<List> list);
    std::optional<List> noticeList() const;
    void displayNotice();
    // Logs the notice list, one notice a line.
    void debugPrint() const;

private:
    mutable std::mutex mutex_;
    std::optional<List> noticeList_;
};
