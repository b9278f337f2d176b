/*
 * Converts one section's state from and to its entry in the saved file.
 */
#include "decorations/brush/SPXBrushSectionStateManager.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

SPXBrushSectionState::SPXBrushSectionState(const Value& entry)
    : sectionKey_(entry["sectionKey"].stringValue()), isFolded_(entry["foldStatus"].boolValue()) {
    // Only a string is taken, so a missing version stays unset and is left out again when written.
    if (entry["checkedVersion"].isString()) checkedVersion_ = entry["checkedVersion"].stringValue();
}

Dictionary SPXBrushSectionState::dictionaryFromObject() const {
    Dictionary entry{{"sectionKey", Value(sectionKey_)}, {"foldStatus", Value(isFolded_)}};
    if (checkedVersion_) entry["checkedVersion"] = Value(*checkedVersion_);
    return entry;
}
