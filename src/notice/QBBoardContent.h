// QBBoardContent: one document of a notice board; QBBoardListResult: one page of a board's
// document list. Their parsers read the "result" of the board answers; missing keys give empty
// fields.
// Tests: tests/notice/QBSettingsTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

struct QBBoardContent {
    QBBoardContent() = default;
    explicit QBBoardContent(const platform::foundation::Value& dictionary);

    std::optional<std::string> documentId;
    std::int64_t revision = 0;
    std::int64_t registered = 0;  // milliseconds since 1970
    std::int64_t updated = 0;
    bool newBadge = false;
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<std::string> fmtRegistered;
    std::optional<platform::foundation::Dictionary> extras;

    bool isNewBadge() const { return newBadge; }
    std::string description() const;
};

class QBBoardContentParser {
public:
    QBBoardContent parseWithDictionary(const std::optional<platform::foundation::Value>& result);
};

struct QBBoardListResult {
    QBBoardListResult() = default;
    explicit QBBoardListResult(const platform::foundation::Value& dictionary);

    std::int64_t nextSeq = 0;
    std::vector<QBBoardContent> documents;
    std::size_t count() const { return documents.size(); }
};

class QBBoardListParser {
public:
    QBBoardListResult parseWithDictionary(const std::optional<platform::foundation::Value>& result);
};
