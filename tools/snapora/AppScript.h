#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace snapora::app {

// One command of a --script file.
struct ScriptCommand {
    enum class Kind { Frame, Screenshot, OpenURL, Pasteboard, Push, Background, Foreground, Wait, UntilFile, Quit };
    Kind kind = Kind::Frame;
    int line = 0;                   // 1-based line in the file
    std::vector<std::string> words;  // the arguments as written (a push's JSON is one)
    platform::foundation::Dictionary payload;  // push
    double seconds = 0;                        // wait
};

// A script: one command a line; blank lines and lines starting with '#' are skipped.
//   frame                  until the screen shows every change made so far
//   screenshot PATH        the screen as shown, as a PNG file (PATH is the rest of the line)
//   open-url URL [APP]     another app (APP, a bundle id) opens URL
//   pasteboard NAME IMAGE  the image file's bytes on the named pasteboard ("general": the
//                          general one)
//   push JSON              a push with that payload (a JSON object) is tapped or arrives
//   background, foreground the user leaves the app and comes back
//   wait SECONDS           the main loop runs for that long
//   until-file PATH        the main loop runs until the file exists (whoever drives the app from
//                          outside says when: a link that arrives while a screen it chose shows)
//   quit                   the app is closed
struct AppScript {
    static constexpr std::size_t kMaxFileBytes = 16u << 20;
    std::vector<ScriptCommand> commands;

    // Reads the file. On failure answers nothing and sets error to one line naming the file
    // and, for a bad line, its number.
    static std::optional<AppScript> parseFile(const std::string& path, std::string& error);
    static std::optional<AppScript> parse(const std::string& text, const std::string& name, std::string& error);
};

}  // namespace snapora::app
