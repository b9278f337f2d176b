// platform::dispatch::FileDescriptorSource: wakes a run loop when a file descriptor has something to
// read, so that the loop sleeps until input comes instead of looking for it on a timer (the
// desktop window's display connection).
//
// A thread of its own waits for the descriptor to become readable, then posts the handler to the
// run loop and waits until the handler has run before it watches again: the handler reads what is
// waiting (a handler that leaves it there is posted again at once). The source itself never reads
// the descriptor. A hang-up or an error on the descriptor is told to the handler once, and then the
// source stops watching. cancel() (and the destructor) stops the thread and waits for it; a handler
// posted but not yet run is then dropped, and one that is running finishes. The descriptor stays
// open: it belongs to the caller, who closes it only after cancel().
// Any thread may make and cancel a source; the handler runs on the loop's thread, never on two
// threads at once, and may cancel its own source.
// Tests: tests/platform/dispatch/FileDescriptorSourceTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::dispatch {

class RunLoop;

class FileDescriptorSource {
public:
    // Watches descriptor for the loop; nullptr (and the reason in one line) when the descriptor is
    // not open or the thread cannot be started.
    static std::unique_ptr<FileDescriptorSource> create(int descriptor, RunLoop& loop, std::function<void()> handler,
                                                        std::string* error = nullptr);
    ~FileDescriptorSource();
    FileDescriptorSource(const FileDescriptorSource&) = delete;
    FileDescriptorSource& operator=(const FileDescriptorSource&) = delete;

    void cancel();
    // Whether the source still watches (not cancelled, no hang-up seen).
    bool isWatching() const;
    // How many times the handler has run.
    std::uint64_t handledCount() const;

    struct State;

private:
    explicit FileDescriptorSource(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
