/*
 * Converts one section's fold state to and from a dictionary entry, with the same two keys in both
 * directions.
 */
#include "decorations/text/SPXTextSectionStateManager.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

SPXTextSectionState::SPXTextSectionState(const Value& entry)
    : sectionKey_(entry["sectionKey"].stringValue()), isFolded_(entry["foldStatus"].boolValue()) {}

Dictionary SPXTextSectionState::dictionaryFromObject() const {
    return Dictionary{{"sectionKey", Value(sectionKey_)}, {"foldStatus", Value(isFolded_)}};
}
