/*
 * Collects the parameters that are set as "key=value" parts and joins them into a query without a
 * leading "?"; with nothing set the result is empty.
 */
#include "net/SPXListParam.h"

#include <vector>

std::string SPXListParam::queryString() const {
    std::vector<std::string> parts;
    if (query) parts.push_back("query=" + *query);
    // A score of 0 counts as unset, whereas a listSize of 0 is still written.
    if (score != 0) parts.push_back("score=" + std::to_string(score));
    if (listSize) parts.push_back("listSize=" + std::to_string(*listSize));
    if (direction) parts.push_back("direction=" + *direction);
    if (listType == ListTypeImage) parts.push_back("listViewType=IMAGE");
    if (isRandom) parts.push_back("random=true");
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty()) joined += "&";
        joined += part;
    }
    return joined;
}
