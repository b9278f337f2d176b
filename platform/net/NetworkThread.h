#pragma once

#include <functional>

namespace platform::net {

// platform::net::NetworkThread: the one thread on which every transfer of the process runs, on
// libcurl's multi interface. Loads (URLLoader) hand it their easy handles; it drives them, calls
// the handles' own callbacks on this thread, and tells each load when its handle is done. Posted
// tasks and the loads' periodic checks (time-outs) also run here. Nothing else runs here: user
// code (delegates, completion handlers) is always handed to other threads, so work on this
// thread never waits for it.
// The thread starts on first use and lives for the whole process.
// Tests: through tests/platform/net/URLConnectionAsyncTest.cpp
class NetworkThread {
public:
    using Task = std::function<void()>;
    // Told the transfer's CURLcode once its handle is done; the handle is already out of the
    // multi handle then, and belongs to the caller again.
    using Completion = std::function<void(int curlCode)>;

    static NetworkThread& shared();

    // Runs task on the network thread, after the tasks posted before it. Thread-safe.
    void post(Task task);
    bool isCurrent() const;

    // Network thread only. `handle` is a CURL easy handle; `tick` runs about every 20 ms while
    // the transfer is in, and may remove it (time-outs).
    void addTransfer(void* handle, Completion completion, Task tick);
    // Network thread only: takes the handle out without telling its completion.
    void removeTransfer(void* handle);

    struct Impl;

private:
    NetworkThread();
    Impl* impl_;
};

}  // namespace platform::net
