// QBBoardConfig: the per-category settings of a notice board that shape its requests (list size,
// bodies, the service's "new" period, the help board's pc page).
// Tests: tests/notice/QBSettingsTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

struct QBBoardConfig {
    QBBoardConfig() = default;
    QBBoardConfig(std::optional<std::string> category, std::int32_t listSize, bool includeBody, std::int32_t newTerm,
                  bool pcView = false)
        : category(std::move(category)), listSize(listSize), includeBody(includeBody), newTerm(newTerm), pcView(pcView) {}
    // "listSize" and "newTerm" by integer conversion, "includeBody" and "pcView" by Boolean one.
    static QBBoardConfig initWithDic_category(const platform::foundation::Value& dictionary, std::optional<std::string> category);

    std::optional<std::string> category;
    std::int32_t listSize = 0;
    bool includeBody = false;
    std::int32_t newTerm = 0;
    bool pcView = false;

    bool isIncludeBody() const { return includeBody; }
    bool isPcView() const { return pcView; }
    std::string includeBodyString() const { return includeBody ? "true" : "false"; }
    std::string pcViewString() const { return pcView ? "true" : "false"; }
};
