/*
 * Converts board answers into plain value records: a single document, or a page that holds a list
 * of documents and the next sequence number. The parsers add the case of no result at all, which
 * gives a default record, and leave the reading of keys to the constructors. description() renders
 * a document as text, with times in the device's time zone.
 */
#include "notice/QBBoardContent.h"

#include <ctime>

using platform::foundation::Value;

namespace {

std::string textOrNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

std::string localDate(std::int64_t milliseconds) {
    // Integer division drops the fraction of a second: 90500 becomes 90, which prints as
    // 1970-01-01 00:01 in UTC.
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // A date with a four-digit year takes 16 characters and the terminator, well within the
    // buffer.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace

QBBoardContent::QBBoardContent(const Value& dictionary)
    : documentId(platform::foundation::optionalString(dictionary["id"])),
      revision(dictionary["revision"].integerValue()),
      registered(dictionary["registered"].integerValue()),
      updated(dictionary["updated"].integerValue()),
      newBadge(dictionary["newBadge"].boolValue()),
      title(platform::foundation::optionalString(dictionary["title"])),
      body(platform::foundation::optionalString(dictionary["body"])),
      fmtRegistered(platform::foundation::optionalString(dictionary["fmtRegistered"])) {
    if (const auto* extrasDictionary = dictionary["extras"].asDictionary()) extras = *extrasDictionary;
}

std::string QBBoardContent::description() const {
    // The revision is printed as unsigned, so -1 would appear as 18446744073709551615.
    return "{id=" + textOrNull(documentId) + ", revision=" + std::to_string(static_cast<unsigned long long>(revision)) +
           ", newBadge=" + (newBadge ? "YES" : "NO") + ", registered=" + localDate(registered) +
           ",  updated=" + localDate(updated) + ", \ntitle=" + textOrNull(title) + ",\nbody=" + textOrNull(body) +
           ",\nfmtRegistered=" + textOrNull(fmtRegistered) +
           ",\nextras=" + (extras ? Value(*extras).description() : std::string("(null)")) + "}";
}

QBBoardContent QBBoardContentParser::parseWithDictionary(const std::optional<Value>& result) {
    return result ? QBBoardContent(*result) : QBBoardContent();
}

QBBoardListResult::QBBoardListResult(const Value& dictionary) : nextSeq(dictionary["nextSeq"].integerValue()) {
    // When "documents" is missing or not an array, the list stays empty while nextSeq is still
    // read.
    if (const auto* list = dictionary["documents"].asArray()) {
        // Order and duplicates are kept, and an element without an "id" still becomes a document.
        for (const Value& document : *list) documents.emplace_back(document);
    }
}

QBBoardListResult QBBoardListParser::parseWithDictionary(const std::optional<Value>& result) {
    return result ? QBBoardListResult(*result) : QBBoardListResult();
}
