/*
 * Appends runs of brushes to a section, with ids counting up from a start id and image numbers
 * counting up from 1.
 */
#include "decorations/brush/SPXCamBrushSection.h"

#include <cstdio>

#include "catalogue/SPXCamBrush.h"

void SPXCamBrushSection::addBrushGroup_withStartID_andCount(const std::string& format, std::int32_t startId, int count) {
    for (int i = 0; i < count; ++i) {
        char name[160];
        // A start id of 40 and a count of 2 give id 40 with number 1 and id 41 with number 2.
        // Names are cut at 159 characters.
        std::snprintf(name, sizeof name, format.c_str(), i + 1);
        brushList_.push_back(std::make_shared<SPXCamBrush>(startId + i, std::string(name)));
    }
}
