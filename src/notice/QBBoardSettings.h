// QBBoardSettings: the board format, the board new count's cache period and the per-category
// board configurations (a category without one gets the default: "default", 20, off, 3, off).
// Thread-safe. Tests: tests/notice/QBSettingsTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "notice/QBBoardConfig.h"

class QBBoardSettings {
public:
    static std::optional<std::string> fmt();
    static void setFmt(std::optional<std::string> fmt);
    static std::optional<std::string> documentId();
    static void setDocumentId(std::optional<std::string> documentId);
    static std::uint32_t documentNewCountCacheInterval();
    // 0 is stored as 1.
    static void setDocumentNewCountCacheInterval(std::uint32_t minutes);
    static void setBoardConfig_forCategory(const QBBoardConfig& config, const std::string& category);
    static QBBoardConfig boardConfigForCategory(const std::optional<std::string>& category);

    static void resetForTesting();
};
