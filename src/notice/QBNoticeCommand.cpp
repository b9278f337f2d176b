/*
 * Builds commands and compares them. The factories all go through the one constructor and fill
 * just the fields their type uses, leaving the others missing or at the document id "0". isEqual
 * then looks only at the fields that matter for the type, so leftovers in the others do not affect
 * the result.
 */
#include "notice/QBNoticeCommand.h"

#include <typeinfo>

namespace {

// Two texts are equal only when both are present and alike.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a && b && *a == *b; }

}  // namespace

QBNoticeCommand::QBNoticeCommand(int type, std::optional<std::string> url, std::optional<std::string> category,
                                 std::optional<std::string> documentId)
    : type_(type), url_(std::move(url)), category_(std::move(category)), documentId_(std::move(documentId)) {}

std::shared_ptr<QBNoticeCommand> QBNoticeCommand::loadCommandWithURL(std::optional<std::string> url) {
    return std::make_shared<QBNoticeCommand>(QBNoticeCommandTypeLoad, std::move(url), std::nullopt, "0");
}

std::shared_ptr<QBNoticeCommand> QBNoticeCommand::openSafriCommandWithURL(std::optional<std::string> url) {
    return std::make_shared<QBNoticeCommand>(QBNoticeCommandTypeOpenSafari, std::move(url), std::nullopt, "0");
}

std::shared_ptr<QBNoticeCommand> QBNoticeCommand::openBoardCommandWithCategory(std::optional<std::string> category) {
    // "0" stands for no particular document, so this command equals one made with the same
    // category and an explicit document id "0".
    return openBoardCommandWithCategory_documentId(std::move(category), "0");
}

std::shared_ptr<QBNoticeCommand> QBNoticeCommand::openBoardCommandWithCategory_documentId(
    std::optional<std::string> category, std::optional<std::string> documentId) {
    return std::make_shared<QBNoticeCommand>(QBNoticeCommandTypeOpenBoard, std::nullopt, std::move(category),
                                             std::move(documentId));
}

std::shared_ptr<QBNoticeCommand> QBNoticeCommand::closeCommand() {
    return std::make_shared<QBNoticeCommand>(QBNoticeCommandTypeClose, std::nullopt, std::nullopt, "0");
}

std::shared_ptr<QBNoticeCommand> QBNoticeCommand::noneCommand() {
    return std::make_shared<QBNoticeCommand>(QBNoticeCommandTypeNone, std::nullopt, std::nullopt, "0");
}

bool QBNoticeCommand::isEqual(const platform::foundation::Object* other) const {
    // The exact class check also makes the cast below valid; a null object ends here as well.
    if (!other || typeid(*other) != typeid(QBNoticeCommand)) return false;
    const auto& command = static_cast<const QBNoticeCommand&>(*other);
    if (command.type_ != type_) return false;
    switch (type_) {
        case QBNoticeCommandTypeLoad:
        case QBNoticeCommandTypeOpenSafari:
            // A missing URL matches nothing, so two load commands without a URL compare unequal.
            return sameText(url_, command.url_);
        case QBNoticeCommandTypeOpenBoard:
            return sameText(category_, command.category_) && sameText(documentId_, command.documentId_);
        default:
            // Close, none and unlisted type numbers compare by type alone, even if a setter gave
            // them a URL or category.
            return true;
    }
}
