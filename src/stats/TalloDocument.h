#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"

// TalloDocument: the document a statistics event is about. Made either with a type, an id and
// a rank, or from an id alone (a "simple" document: no type, rank 0). Immutable.
// Tests: tests/stats/TalloAdditionsTest.cpp
class TalloDocument final : public platform::foundation::Object {
public:
    static std::shared_ptr<TalloDocument> initWithDocumentType_documentID_rank(std::optional<std::string> documentType,
                                                                               std::optional<std::string> documentID,
                                                                               std::int64_t rank);
    static std::shared_ptr<TalloDocument> initWithDocumentID(std::optional<std::string> documentID);

    const std::optional<std::string>& documentType() const { return documentType_; }
    const std::optional<std::string>& documentID() const { return documentID_; }
    std::int64_t rank() const { return rank_; }
    bool isSimple() const { return isSimple_; }

    TalloDocument(std::optional<std::string> documentType, std::optional<std::string> documentID, std::int64_t rank,
                  bool isSimple)
        : documentType_(std::move(documentType)), documentID_(std::move(documentID)), rank_(rank), isSimple_(isSimple) {}

private:
    std::optional<std::string> documentType_;
    std::optional<std::string> documentID_;
    std::int64_t rank_ = 0;
    bool isSimple_ = false;
};
