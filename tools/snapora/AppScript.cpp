/*
 * Turns script text into a list of typed commands, stopping at the first bad line. The file reader
 * passes its bytes to the text parser, which trims and numbers each line, skips blank and '#'
 * lines and hands the rest to a line parser that fills one command or answers a reason. Reasons
 * carry no position; the text parser adds the script's name and line number. Nothing is carried
 * out here, so a path that does not exist still parses.
 */
#include "AppScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/URL.h"

namespace snapora::app {

namespace {

using Kind = ScriptCommand::Kind;

// Stripping '\r' lets files with CRLF line ends parse. Blank text returns early because substr
// from npos would throw.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Splits off the first word; rest receives what follows it, trimmed.
std::string firstWord(const std::string& text, std::string& rest) {
    // Expects trimmed text: a leading blank would make the first word empty.
    const auto space = text.find_first_of(" \t");
    if (space == std::string::npos) {
        rest.clear();
        return text;
    }
    rest = trim(text.substr(space));
    return text.substr(0, space);
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Parses one non-empty line; answers the reason when it is bad.
std::optional<std::string> parseLine(const std::string& line, ScriptCommand& command) {
    std::string rest;
    const std::string name = firstWord(line, rest);
    // rest keeps inner blanks for paths and JSON, while args splits at them: "screenshot my
    // shot.png" has the rest "my shot.png" but two args.
    const auto args = words(rest);
    auto noArguments = [&](Kind kind) -> std::optional<std::string> {
        if (!args.empty()) return "\"" + name + "\" takes no arguments";
        command.kind = kind;
        return std::nullopt;
    };
    if (name == "frame") return noArguments(Kind::Frame);
    if (name == "background") return noArguments(Kind::Background);
    if (name == "foreground") return noArguments(Kind::Foreground);
    if (name == "quit") return noArguments(Kind::Quit);
    if (name == "screenshot") {
        if (rest.empty()) return "\"screenshot\" needs a PATH";
        command.kind = Kind::Screenshot;
        command.words = {rest};
        return std::nullopt;
    }
    if (name == "until-file") {
        if (rest.empty()) return "\"until-file\" needs a PATH";
        command.kind = Kind::UntilFile;
        command.words = {rest};
        return std::nullopt;
    }
    if (name == "open-url") {
        if (args.empty() || args.size() > 2) return "\"open-url\" takes a URL and an optional APP";
        auto url = platform::foundation::URL::URLWithString(args[0]);
        // Text that parses as a URL but has no scheme is refused as well.
        if (!url || !url->scheme() || url->scheme()->empty()) return "\"" + args[0] + "\" is not a URL";
        command.kind = Kind::OpenURL;
        command.words = args;
        return std::nullopt;
    }
    if (name == "pasteboard") {
        if (args.size() != 2) return "\"pasteboard\" takes a NAME and an IMAGE file";
        command.kind = Kind::Pasteboard;
        command.words = args;
        return std::nullopt;
    }
    if (name == "push") {
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(rest);
        if (!value || !value->isDictionary()) return "\"push\" needs a JSON object";
        command.kind = Kind::Push;
        command.words = {rest};
        command.payload = *value->asDictionary();
        return std::nullopt;
    }
    if (name == "wait") {
        if (args.size() != 1) return "\"wait\" takes a number of SECONDS";
        // strtod sets errno on overflow but never clears it, so an older error would otherwise
        // refuse a good number.
        errno = 0;
        char* end = nullptr;
        const double seconds = std::strtod(args[0].c_str(), &end);
        // Each test catches a different input: errno an overflow such as "1e999", end trailing
        // text such as "2s" or no number at all, isfinite the "inf" and "nan" that strtod accepts.
        // args[0] is never empty, so reaching its end means a number was read.
        if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds < 0)
            return "\"" + args[0] + "\" is not a number of seconds";
        command.kind = Kind::Wait;
        command.seconds = seconds;
        return std::nullopt;
    }
    return "unknown command \"" + name + "\"";
}

}  // namespace

std::optional<AppScript> AppScript::parse(const std::string& text, const std::string& name, std::string& error) {
    AppScript script;
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        // Counted before the skip below, so reported numbers match the file's own lines.
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        ScriptCommand command;
        command.line = number;
        // One bad line drops the commands gathered so far, so a script is never half accepted.
        // error is written only on this path; a script of comments alone succeeds with no
        // commands.
        if (auto reason = parseLine(line, command)) {
            error = name + " line " + std::to_string(number) + ": " + *reason;
            return std::nullopt;
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

std::optional<AppScript> AppScript::parseFile(const std::string& path, std::string& error) {
    // A folder, FIFO or device is refused without waiting on it, and so is a file far larger
    // than any script.
    platform::foundation::Error failure;
    const auto bytes = platform::foundation::FileManager::defaultManager().contentsOfRegularFileAtPath(path, kMaxFileBytes, &failure);
    if (!bytes) {
        error = path + ": cannot be read: " + failure.localizedDescription();
        return std::nullopt;
    }
    // The path doubles as the script's name in line errors.
    return parse(std::string(bytes->begin(), bytes->end()), path, error);
}

}  // namespace snapora::app
