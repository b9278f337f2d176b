/*
 * Builds immutable event documents through two factories, which differ in the simple flag they
 * set; a null type or id is kept as nullopt.
 */
#include "stats/TalloDocument.h"

std::shared_ptr<TalloDocument> TalloDocument::initWithDocumentType_documentID_rank(
    std::optional<std::string> documentType, std::optional<std::string> documentID, std::int64_t rank) {
    return std::make_shared<TalloDocument>(std::move(documentType), std::move(documentID), rank, false);
}

std::shared_ptr<TalloDocument> TalloDocument::initWithDocumentID(std::optional<std::string> documentID) {
    return std::make_shared<TalloDocument>(std::nullopt, std::move(documentID), 0, true);
}
