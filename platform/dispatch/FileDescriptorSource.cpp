/*
 * Turns input on a descriptor into handler calls on a run loop. A watching thread sleeps in poll
 * on two descriptors, the caller's and an eventfd; on input it posts the handler, then blocks on a
 * condition variable until the loop has run it, and polls again. The source object, the thread and
 * each posted block share one State, whose mutex guards the cancelled and pending flags. cancel()
 * sets its flag first, then wakes both sleeps and joins the thread.
 */
#include "platform/dispatch/FileDescriptorSource.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/dispatch/RunLoop.h"

namespace platform::dispatch {

struct FileDescriptorSource::State {
    int descriptor = -1;
    int wake = -1;  // an eventfd that cancel() makes readable
    std::shared_ptr<RunLoop> loop;
    std::function<void()> handler;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable served;
    bool cancelled = false;
    bool pending = false;  // a handler is posted and has not finished
    std::atomic<bool> watching{true};
    std::atomic<std::uint64_t> handled{0};

    // Closes the eventfd only; the watched descriptor is the caller's. This runs once the source,
    // the thread and the last posted block have let go of the State.
    ~State() {
        if (wake >= 0) ::close(wake);
    }

    // Posts the handler and waits until it has run; false when the source was cancelled meanwhile.
    static bool tell(const std::shared_ptr<State>& state) {
        {
            std::lock_guard lock(state->mutex);
            if (state->cancelled) return false;
            // Set before the post: the loop may run the block at once, and a flag raised after the
            // block cleared it would leave the wait below without an end.
            state->pending = true;
        }
        state->loop->post([state] {
            {
                std::lock_guard lock(state->mutex);
                if (state->cancelled) {
                    state->pending = false;
                    state->served.notify_all();
                    return;
                }
            }
            // Called without the mutex, because the handler may call cancel(), which locks it.
            state->handler();
            state->handled.fetch_add(1);
            {
                std::lock_guard lock(state->mutex);
                state->pending = false;
            }
            state->served.notify_all();
        });
        std::unique_lock lock(state->mutex);
        // The cancelled test matters when the handler cancels its own source: cancel() then joins
        // this thread from inside the handler, so waiting for pending alone would dead-lock.
        state->served.wait(lock, [&] { return !state->pending || state->cancelled; });
        return !state->cancelled;
    }

    static void watch(const std::shared_ptr<State>& state) {
        for (;;) {
            pollfd fds[2] = {{state->descriptor, POLLIN, 0}, {state->wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents != 0) break;  // cancelled
            const short seen = fds[0].revents;
            if (seen & POLLNVAL) break;  // closed under the source: nothing more to tell
            // Input is tested before hang-up so that what is left can still be read. A pipe whose
            // writer closed with bytes waiting gives POLLIN with POLLHUP, and the loop goes on;
            // once it is drained only POLLHUP remains, which is told once and ends the watch.
            if (seen & POLLIN) {
                if (!tell(state)) break;
            } else if (seen & (POLLHUP | POLLERR)) {
                tell(state);
                break;
            }
        }
        state->watching = false;
    }
};

FileDescriptorSource::FileDescriptorSource(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<FileDescriptorSource> FileDescriptorSource::create(int descriptor, RunLoop& loop,
                                                                   std::function<void()> handler, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<FileDescriptorSource> {
        if (error) *error = reason;
        return nullptr;
    };
    if (descriptor < 0 || ::fcntl(descriptor, F_GETFD) < 0) return fail("the descriptor is not open");
    auto state = std::make_shared<State>();
    state->descriptor = descriptor;
    state->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wake < 0) return fail(std::string("no eventfd: ") + std::strerror(errno));
    state->loop = loop.shared_from_this();
    state->handler = std::move(handler);
    try {
        state->thread = std::thread([state] { State::watch(state); });
    } catch (const std::system_error& e) {
        return fail(std::string("the watching thread does not start: ") + e.what());
    }
    return std::unique_ptr<FileDescriptorSource>(new FileDescriptorSource(std::move(state)));
}

// The thread holds a reference to the State, so without this cancel() neither would ever end by
// itself.
FileDescriptorSource::~FileDescriptorSource() { cancel(); }

void FileDescriptorSource::cancel() {
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
    }
    state_->served.notify_all();
    const std::uint64_t one = 1;
    // Nobody reads the eventfd, so it stays readable: a thread that reaches poll only after this
    // write still returns at once.
    [[maybe_unused]] const auto written = ::write(state_->wake, &one, sizeof one);
    // A later cancel() finds the thread no longer joinable and skips the join.
    if (state_->thread.joinable() && state_->thread.get_id() != std::this_thread::get_id()) state_->thread.join();
    state_->watching = false;
}

bool FileDescriptorSource::isWatching() const { return state_->watching.load(); }

std::uint64_t FileDescriptorSource::handledCount() const { return state_->handled.load(); }

}  // namespace platform::dispatch
