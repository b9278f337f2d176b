/*
 * Drives curl transfers from one detached thread around a single multi handle. Other threads come
 * in through post(), which queues a task and wakes the poll. Each pass runs the queued tasks, lets
 * curl move data, reports finished handles, runs the ticks and then waits. Only the task queue is
 * locked; the transfer map relies on being touched from this thread alone.
 */
#include "platform/net/NetworkThread.h"

#include <curl/curl.h>

#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::net {

struct NetworkThread::Impl {
    struct Entry {
        Completion completion;
        Task tick;
    };

    CURLM* multi = nullptr;
    std::thread thread;
    std::thread::id threadId;

    std::mutex mutex;  // guards posted
    std::deque<Task> posted;

    // Network thread only.
    std::map<CURL*, Entry> transfers;

    void run() {
        while (true) {
            runPosted();
            int running = 0;
            curl_multi_perform(multi, &running);
            collectFinished();
            runTicks();
            // Runs what completions and ticks have just queued, so the wait chosen below already
            // takes account of transfers those tasks add.
            runPosted();
            // Wake at least every 20 ms while transfers are in, for their time-out checks.
            const int waitMs = transfers.empty() ? 1000 : 20;
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
    }

    void runPosted() {
        while (true) {
            Task task;
            {
                // The lock covers only the pop, so a task may itself call post(); its new task
                // runs in this same drain.
                std::lock_guard lock(mutex);
                if (posted.empty()) return;
                task = std::move(posted.front());
                posted.pop_front();
            }
            task();
        }
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // Handle and result are copied out first, because removing the handle from the multi
            // handle invalidates the message.
            CURL* handle = message->easy_handle;
            const CURLcode result = message->data.result;
            auto found = transfers.find(handle);
            curl_multi_remove_handle(multi, handle);
            if (found == transfers.end()) continue;
            // The entry is gone before the completion runs, so the completion may add the same
            // handle again.
            Completion completion = std::move(found->second.completion);
            transfers.erase(found);
            if (completion) completion(result);
        }
    }

    void runTicks() {
        // Ticks may add or remove transfers, so the loop walks a snapshot of the handles instead
        // of the live map.
        std::vector<CURL*> handles;
        handles.reserve(transfers.size());
        for (const auto& [handle, entry] : transfers) handles.push_back(handle);
        for (CURL* handle : handles) {
            auto found = transfers.find(handle);  // an earlier tick may have removed it
            if (found == transfers.end() || !found->second.tick) continue;
            // A copy, because a tick that removes its own transfer destroys the stored function
            // while it is running.
            Task tick = found->second.tick;
            tick();
        }
    }
};

NetworkThread::NetworkThread() : impl_(new Impl()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    impl_->multi = curl_multi_init();
    impl_->thread = std::thread([impl = impl_] { impl->run(); });
    impl_->threadId = impl_->thread.get_id();
    impl_->thread.detach();
}

NetworkThread& NetworkThread::shared() {
    // Never destroyed: the thread runs until the process ends.
    static NetworkThread* thread = new NetworkThread();
    return *thread;
}

void NetworkThread::post(Task task) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->posted.push_back(std::move(task));
    }
    // Ends a poll in progress early; otherwise an idle thread could leave the task waiting for up
    // to a second.
    curl_multi_wakeup(impl_->multi);
}

bool NetworkThread::isCurrent() const { return std::this_thread::get_id() == impl_->threadId; }

void NetworkThread::addTransfer(void* handle, Completion completion, Task tick) {
    CURL* easy = static_cast<CURL*>(handle);
    impl_->transfers[easy] = Impl::Entry{std::move(completion), std::move(tick)};
    curl_multi_add_handle(impl_->multi, easy);
}

void NetworkThread::removeTransfer(void* handle) {
    CURL* easy = static_cast<CURL*>(handle);
    // Removing a handle that is no longer in the map does nothing, so calling this after
    // completion is harmless.
    if (impl_->transfers.erase(easy) > 0) curl_multi_remove_handle(impl_->multi, easy);
}

}  // namespace platform::net
