// StageLogWatch: the log lines that fail the tour stage they are written in. Each rule is a piece
// of text; while the watch lives it is the log's hook: every line still goes to standard error as
// the log writes it, and the lines that hold a rule's text are kept for the stage's verdict.
// A stage that installs a hook of its own hands its lines to current() and puts the watch back
// with reinstall() when done. One watch at a time. Header-only, so that the tool tests can use it.
// Lines may come from any thread: they are kept under a lock.
#pragma once

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Log.h"

namespace snapora::tour {

class StageLogWatch {
public:
    explicit StageLogWatch(std::vector<std::string> failingTexts) : texts_(std::move(failingTexts)) {
        slot() = this;
        reinstall();
    }
    ~StageLogWatch() {
        platform::foundation::setLogSinkForTesting(nullptr);
        slot() = nullptr;
    }
    StageLogWatch(const StageLogWatch&) = delete;
    StageLogWatch& operator=(const StageLogWatch&) = delete;

    // The watch in force, or nullptr.
    static StageLogWatch* current() { return slot(); }
    // Makes the watch the log's hook again (after a stage's own hook).
    void reinstall() {
        platform::foundation::setLogSinkForTesting([this](std::string_view line) { take(line); });
    }
    // Writes the line to standard error as the log does and keeps it when it fails the stage.
    void take(std::string_view line) {
        std::time_t now = std::time(nullptr);
        char stamp[32];
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        std::fprintf(stderr, "%s snapora: %.*s\n", stamp, static_cast<int>(line.size()), line.data());
        const bool failing = std::any_of(texts_.begin(), texts_.end(),
                                         [&](const std::string& text) { return line.find(text) != std::string_view::npos; });
        if (!failing) return;
        std::lock_guard lock(mutex_);
        if (std::find(failures_.begin(), failures_.end(), line) == failures_.end()) failures_.emplace_back(line);
    }

    // The lines that hold a rule's text, each once, in the order first written.
    std::vector<std::string> failures() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }
    // The failures joined for a stage's message: "why: line; line".
    std::string message(const std::string& why) const {
        const auto lines = failures();
        std::string text = why + ": ";
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "; " : "") + lines[i];
        return text;
    }

private:
    static StageLogWatch*& slot() {
        static StageLogWatch* watch = nullptr;
        return watch;
    }

    std::vector<std::string> texts_;
    mutable std::mutex mutex_;
    std::vector<std::string> failures_;
};

}  // namespace snapora::tour
