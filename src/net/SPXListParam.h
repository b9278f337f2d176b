#pragma once

#include <cstdint>
#include <optional>
#include <string>

// SPXListParam: the query of one page of a paged list (see SPXListContainer), rendered as a URL
// query. Nothing in the system makes one yet.
// Tests: tests/net/SPXModelTest.cpp
struct SPXListParam {
    // The list kinds; only the image list adds "listViewType=IMAGE".
    enum ListType : int { ListTypeDefault = 0, ListTypeImage = 1 };

    std::optional<std::string> query;
    long score = 0;
    bool isRandom = false;
    std::optional<std::string> compareID;
    std::optional<std::string> compareIDKey;
    std::optional<std::int64_t> listSize;
    std::optional<std::string> direction;
    int listType = ListTypeDefault;
    std::optional<std::string> etag;

    // "query=%@", "score=%ld", "listSize=%@", "direction=%@", "listViewType=IMAGE",
    // "random=true", in this order, joined by "&": each only when set (a score other than 0,
    // the image list, a random list). The values are written as they are (callers escape).
    std::string queryString() const;
};
