// platform::ui::WebEngine: the process's one WebKit thread, shared by every WebView.
// WPE WebKit runs headless on it: the thread owns a GMainContext and runs its GMainLoop; the app's
// main run loop never iterates GLib. Everything that touches WebKit objects runs there, posted
// with invoke(); results go back to the main run loop by posting to it. A task on the WebKit
// thread never waits for the main thread.
// The web context (ephemeral: no profile, no disk cache) is made when the first view opens and
// dropped with the last one and the last cookie operation, so the web processes and the network
// process end with them.
// The web processes inherit XDG_CACHE_HOME and MESA_SHADER_CACHE_DIR pointing into the sandbox's
// Library/Caches, so nothing they write lands outside the sandbox, and NO_AT_BRIDGE. These
// variables are the process's for its whole life: they are set when the engine starts, checked
// again before every view opens, and written only when one differs (a change of the environment
// races with the threads that read it), never removed.
// At exit the thread's loop is stopped and joined; the web processes end with their connection.
// WebKit's libraries are opened with the engine (WebKitLibraries), not linked.
// Tests: tests/platform/web/WebViewTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitCookieManager WebKitCookieManager;

namespace platform::ui {

class WebEngine {
public:
    // Started on first use (from the main thread); opens WebKit's libraries first.
    static WebEngine& shared();
    // True once WebKit's libraries are open: the first web page opens them, not the start.
    static bool librariesLoaded();

    // Runs task on the WebKit thread, after the tasks posted before it. Thread-safe.
    void invoke(std::function<void()> task);
    // True on the WebKit thread.
    bool isCurrent() const;

    // Points the web processes' cache folders into the current sandbox and sets the engine's
    // other variables, each only where its value differs. Main thread, before a view opens.
    void prepareEnvironment();
    // The variables prepareEnvironment() sets, kept for the process's whole life.
    static const std::vector<std::string>& environmentVariables();

    // ---- WebKit thread only ----
    // The shared context, made on the first acquire; the last release drops it.
    WebKitWebContext* acquireWebContext();
    void releaseWebContext();
    // The same release, once the task running now on the WebKit thread and what it lets go of
    // are over.
    void releaseWebContextLater();
    // A cookie operation of the shared context (an add or a read of its cookie manager) is
    // begun: the context is kept until endCookieOperation(), called from the operation's
    // callback, and its dispatch are over. WebKit's cookie manager does not keep its website data
    // manager alive: one still held by an unfinished operation when the context went would, as
    // the operation let go of it, reach the freed data manager.
    WebKitCookieManager* beginCookieOperation();
    void endCookieOperation() { releaseWebContextLater(); }
    // Users of the context: views open and cookie operations under way.
    int contextUserCount() const { return contextUsers_; }

    struct Impl;

private:
    WebEngine();
    std::unique_ptr<Impl> impl_;
    int contextUsers_ = 0;
};

}  // namespace platform::ui
