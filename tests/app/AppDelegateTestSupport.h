// A recording application delegate and doubles of the services that start-up reaches.
#pragma once

#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXPostTextHistory.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "notice/QBNoticeManager.h"
#include "platform/graphics/Image.h"

namespace apptest {

// ---- Services start-up reaches: recording doubles ----
// The notice service start-up configures, recording instead of asking the server.
class Notices : public QBNoticeManager {
public:
    // Takes a copy of the shared journal handle, as the other recorders do, so that the lines of
    // all of them land in one list in the order of the calls.
    explicit Notices(Journal journal) : journal_(std::move(journal)) {}
    void setLanguage(const std::optional<std::string>& language) override { note("setLanguage " + language.value_or("")); }
    void setAppId(const std::optional<std::string>& appId) override { note("setAppId " + appId.value_or("")); }
    void setPresentViewController(std::shared_ptr<platform::ui::ViewController> controller) override {
        note(std::string("setPresentViewController ") + (controller ? controller->className() : "nil"));
    }
    // The weak pointer is locked just to note whether its target is alive at this moment; no
    // reference is kept.
    void setNoticeDelegate(std::weak_ptr<QBNoticeDelegate> delegate) override {
        note(std::string("setNoticeDelegate ") + (delegate.lock() ? "set" : "nil"));
    }
    // Notes whether an id was given, not the id itself, so the expected line does not depend on
    // the device.
    void setUserId(const std::optional<std::string>& userId) override {
        note(userId.value_or("").empty() ? "setUserId empty" : "setUserId device");
    }
    void setDomainType(std::int32_t type) override { note("setDomainType " + std::to_string(type)); }
    void setPhase(std::int32_t phase) override { note("setPhase " + std::to_string(phase)); }
    // Neither callback is kept or run, so start-up code that waits for the notice to finish hears
    // nothing in these tests.
    void showNoticeExtensionWithRemote_completion_exception(bool remote, NoticeCompletion, Exception) override {
        note(std::string("show remote ") + (remote ? "1" : "0"));
    }

private:
    // The prefix keeps this service's lines apart, as in "notices setPhase 1".
    void note(const std::string& line) { journal_->push_back("notices " + line); }
    Journal journal_;
};

class GalleryLocale : public SPXGalleryLocaleManager {
public:
    explicit GalleryLocale(Journal journal) : journal_(std::move(journal)) {}
    void changeLanguageCode(const std::string& code) override { journal_->push_back("gallery language " + code); }

private:
    Journal journal_;
};

// Replaces the delegate's hooks in two ways: outgoing calls become journal lines, and service
// getters hand out the doubles. The rest is the real delegate, so tests run its launch and
// migration code unchanged.
class RecordingAppDelegate : public AppDelegate {
public:
    // The router it makes is the fixture's test router.
    RecordingAppDelegate(Journal journal, RouterTest& test)
        : journal_(journal), test_(test), notices_(std::make_shared<Notices>(journal)), galleryLocale_(std::make_shared<GalleryLocale>(journal)) {}
    // Holds launch and click reports without the "report " prefix, apart from the journal, so a
    // test can compare the complete list instead of searching for a line.
    std::vector<std::string> reports;
    // What the messenger kit answers for a URL (YES: it handled it).
    bool messengerAnswer = false;
    // These slots are null until recordingDelegate fills them, which has to happen before a
    // launch, because the getters below return them as they are.
    std::shared_ptr<SPXPostStampHistory> stamps;
    std::shared_ptr<SPXPostBrushHistory> brushes;
    std::shared_ptr<SPXPostFrameHistory> frames;
    std::shared_ptr<SPXPostTextHistory> texts;
    std::shared_ptr<SPXSectionStateManager> stampSections;
    std::shared_ptr<SPXTextSectionStateManager> textSections;
    std::shared_ptr<SPXBrushSectionStateManager> brushSections;
    std::shared_ptr<SPXFontStateManager> fonts;

protected:
    std::shared_ptr<SPXNavigationController> newNavigationController() override { return test_.makeRouter(); }
    // Writes to both lists: area bas and action update give "launch bas.update" in reports and
    // "report launch bas.update" in the journal.
    void reportLaunch(const std::string& area, const std::string& action) override {
        reports.push_back("launch " + area + "." + action);
        journal_->push_back("report launch " + area + "." + action);
    }
    void reportClick(const std::string& area, const std::string& action,
                     const std::optional<std::string>& documentId) override {
        std::string line = "click " + area + "." + action + (documentId ? " " + *documentId : "");
        // This action gets a fixed line in place of the built one, so its area and document id
        // never appear in either list.
        if (action == "launchlog") line = "click exe.launchlog";
        reports.push_back(line);
        journal_->push_back("report " + line);
    }
    // The fourth argument has no name and leaves no trace, and the user id is noted only as
    // present or not.
    void startLogClient(const std::string& host, std::int32_t port, const std::string& project, const std::string&,
                        const std::string& userId) override {
        journal_->push_back("log client " + host + ":" + std::to_string(port) + " " + project +
                            (userId.empty() ? " no user" : " user"));
    }
    void pushScreenView(const std::string& name) override { journal_->push_back("screen view " + name); }
    void sendBCookieEvent(const std::string& cookie) override { journal_->push_back("cookie " + cookie); }
    bool openExternalURL(const URL& url) override {
        journal_->push_back("open " + url.absoluteString());
        return true;
    }
    void startAdAttribution(bool existingUser) override {
        journal_->push_back(std::string("ad attribution start") + (existingUser ? " existing" : ""));
    }
    void measureAdAttributionSession() override {}
    std::shared_ptr<QBNoticeManager> noticeManager() override { return notices_; }
    void handleMessengerLaunchOptions(const platform::foundation::Dictionary&) override {
        journal_->push_back("vomo handleLaunchOptions");
    }
    // Notes the URL whatever the answer; messengerAnswer decides whether the delegate is told that
    // the messenger has handled it.
    bool handleMessengerOpenURL(const URL& url) override {
        journal_->push_back("vomo handleOpenURL " + url.absoluteString());
        return messengerAnswer;
    }
    std::shared_ptr<SPXGalleryLocaleManager> galleryLocaleManager() override { return galleryLocale_; }
    // The getters return the same object at each call, so state a test sets on a double, such as
    // count, is what the delegate sees.
    std::shared_ptr<SPXPostStampHistory> stampHistory() override { return stamps; }
    std::shared_ptr<SPXPostBrushHistory> brushHistory() override { return brushes; }
    std::shared_ptr<SPXPostFrameHistory> frameHistory() override { return frames; }
    std::shared_ptr<SPXPostTextHistory> textHistory() override { return texts; }
    std::shared_ptr<SPXSectionStateManager> stampSectionStates() override { return stampSections; }
    std::shared_ptr<SPXTextSectionStateManager> textSectionStates() override { return textSections; }
    std::shared_ptr<SPXBrushSectionStateManager> brushSectionStates() override { return brushSections; }
    std::shared_ptr<SPXFontStateManager> fontStates() override { return fonts; }

private:
    Journal journal_;
    // A reference, not an owner: the fixture has to outlive the delegate, and its teardown drops
    // the delegate first.
    RouterTest& test_;
    std::shared_ptr<Notices> notices_;
    std::shared_ptr<GalleryLocale> galleryLocale_;
};

// The stamp history: records what the launch and the URL roads ask of it.
class StampHistory : public SPXPostStampHistory {
public:
    StampHistory(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    void setUserHash(const std::string& hash) override { journal_->push_back(name_ + " setUserHash " + hash); }
    std::size_t photoStampHistoryListCount() const override { return count; }
    std::int64_t addExternalStampImage_withSectionTitle_withBundleId(const std::shared_ptr<platform::graphics::Image>& image,
                                                                     const std::optional<std::string>& title,
                                                                     const std::string& bundleId) override {
        lastImage = image;
        // A missing title gets a marker of its own, which keeps it distinct from an empty one.
        journal_->push_back(name_ + " addExternalStamp " + title.value_or("<none>") + " " + bundleId);
        return -100;
    }
    // Set by a test before the launch or migration reads it; the default 0 means an empty history.
    std::size_t count = 0;
    std::shared_ptr<platform::graphics::Image> lastImage;

private:
    std::string name_;
    Journal journal_;
};

// The brush history: records the launch's call and answers a stamp count.
class BrushHistory : public SPXPostBrushHistory {
public:
    BrushHistory(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    void setUserHash(const std::string& hash) override { journal_->push_back(name_ + " setUserHash " + hash); }
    std::size_t stampListCount() const override { return count; }
    std::size_t count = 0;

private:
    std::string name_;
    Journal journal_;
};

// The text or frame history: records the launch's call.
template <class Base>
class History : public Base {
public:
    History(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    // The override keyword makes the compiler check that Base has this virtual method, so the
    // template fits just the history classes that declare it.
    void setUserHash(const std::string& hash) override { journal_->push_back(name_ + " setUserHash " + hash); }

private:
    std::string name_;
    Journal journal_;
};

// The section and font states: record the new marks and the saves.
class StampSectionSaver : public SPXSectionStateManager {
public:
    StampSectionSaver(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    // The date is ignored, so the line depends on the section alone, as in "stamp sections newMark
    // -2".
    void sectionStateInfo_setSectionNewMarkDate(std::int64_t id, const platform::foundation::Date&) override {
        journal_->push_back(name_ + " newMark " + std::to_string(id));
    }
    void saveStampSectionState() override { journal_->push_back(name_ + " save"); }

private:
    std::string name_;
    Journal journal_;
};

// Serves the text and brush sections, whose save method has the same name. Stamp sections and
// fonts save through differently named methods and so have classes of their own.
template <class Base>
class SectionSaver : public Base {
public:
    SectionSaver(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    void saveSectionState() override { journal_->push_back(name_ + " save"); }

private:
    std::string name_;
    Journal journal_;
};

class StateSaver : public SPXFontStateManager {
public:
    StateSaver(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    void saveFontState() override { journal_->push_back(name_ + " save"); }

private:
    std::string name_;
    Journal journal_;
};

// The router fixture plus the application delegate and every service slot filled.
class AppDelegateTest : public RouterTest {
protected:
    // Order matters: the base fixture comes first, then the doubles, and the delegate after them,
    // because recordingDelegate copies the pointers as they stand and would otherwise take nulls.
    void SetUp() override {
        RouterTest::SetUp();
        stampHistory = std::make_shared<StampHistory>("stamp", journal);
        brushHistory = std::make_shared<BrushHistory>("brush", journal);
        stampSections = std::make_shared<StampSectionSaver>("stamp sections", journal);
        textSections = std::make_shared<SectionSaver<SPXTextSectionStateManager>>("text sections", journal);
        brushSections = std::make_shared<SectionSaver<SPXBrushSectionStateManager>>("brush sections", journal);
        fontStates = std::make_shared<StateSaver>("fonts", journal);
        textHistory = std::make_shared<History<SPXPostTextHistory>>("text", journal);
        frameHistory = std::make_shared<History<SPXPostFrameHistory>>("frame", journal);
        delegate = recordingDelegate();
        platform::ui::Application::sharedApplication().setDelegate(delegate);
    }
    void TearDown() override {
        // Dropped before the base teardown because the delegate holds a reference to the fixture,
        // whose router it uses.
        delegate.reset();
        RouterTest::TearDown();
    }

    // Launches through the platform (launch, then the first activation) and lets the loop run.
    void launch(const platform::foundation::Dictionary& options = {}) {
        platform::ui::Application::sharedApplication().launchWithOptions(options);
        // The loop gets half a second to work through what the launch has queued, so tests can
        // look at the journal right after this call.
        run(0.5);
    }

    std::shared_ptr<RecordingAppDelegate> delegate;
    // This and the brush history are kept by their concrete types, unlike the slots after them, so
    // tests can set count and read lastImage.
    std::shared_ptr<StampHistory> stampHistory;
    std::shared_ptr<BrushHistory> brushHistory;
    std::shared_ptr<SPXPostTextHistory> textHistory;
    std::shared_ptr<SPXPostFrameHistory> frameHistory;
    std::shared_ptr<SPXSectionStateManager> stampSections;
    std::shared_ptr<SPXTextSectionStateManager> textSections;
    std::shared_ptr<SPXBrushSectionStateManager> brushSections;
    std::shared_ptr<SPXFontStateManager> fontStates;
    // A delegate over the fixture's histories.
    std::shared_ptr<RecordingAppDelegate> recordingDelegate() {
        auto made = std::make_shared<RecordingAppDelegate>(journal, *this);
        made->stamps = stampHistory;
        made->brushes = brushHistory;
        made->texts = textHistory;
        made->frames = frameHistory;
        made->stampSections = stampSections;
        made->textSections = textSections;
        made->brushSections = brushSections;
        made->fonts = fontStates;
        return made;
    }
};

}  // namespace apptest
