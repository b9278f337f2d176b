/*
 * Builds a board's settings from a dictionary of the service's values. The category comes from the
 * caller and is not looked up in the dictionary.
 */
#include "notice/QBBoardConfig.h"

QBBoardConfig QBBoardConfig::initWithDic_category(const platform::foundation::Value& dictionary,
                                                  std::optional<std::string> category) {
    return QBBoardConfig(std::move(category), static_cast<std::int32_t>(dictionary["listSize"].integerValue()),
                         dictionary["includeBody"].boolValue(), static_cast<std::int32_t>(dictionary["newTerm"].integerValue()),
                         dictionary["pcView"].boolValue());
}
