#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/SPXModel.h"
#include "platform/foundation/Codable.h"
#include "platform/foundation/Value.h"

// SPXListContainer: one page of a paged list from a server answer: the counts, whether pages
// come before and after it, its items (as they came), the sequence ids of the neighbouring pages
// and the ETag of the answer. Read from the dictionary keys "totalCount", "listCount",
// "hasNext", "hasPrevious", "list", "nextSequenceId", "prevSequenceId", "etag", and archived
// under the same keys (class name "SPXListContainer"). Nothing in the system makes one yet.
// Tests: tests/net/SPXModelTest.cpp
class SPXListContainer : public SPXModel, public platform::foundation::Codable {
public:
    explicit SPXListContainer(const platform::foundation::Value& dictionary = {});

    std::int64_t totalCount = 0;
    std::int64_t listCount = 0;
    bool hasNext = false;
    bool hasPrevious = false;
    platform::foundation::Array list;
    std::optional<std::string> nextSequenceId;
    std::optional<std::string> prevSequenceId;
    std::optional<std::string> etag;

    std::string archiveClassName() const override;
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Registers the class with the keyed unarchiver (idempotent).
    static void registerClass();
};
