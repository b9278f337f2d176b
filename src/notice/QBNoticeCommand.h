// QBNoticeCommand: what a screen that showed a tapped link does next (load a page, close, open the
// system browser, open a board, or nothing). Made by the link processor; carried out by the
// notice display and the board screens. Equality: same exact class and type, then by type the
// URL texts (load, browser), the category and document id (board), or nothing more.
// Tests: tests/notice/QBNoticeCommandTest.cpp
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"

enum QBNoticeCommandType : int {
    QBNoticeCommandTypeLoad = 1,
    QBNoticeCommandTypeClose = 2,
    QBNoticeCommandTypeOpenSafari = 3,
    QBNoticeCommandTypeOpenBoard = 4,
    QBNoticeCommandTypeNone = 99,
};

class QBNoticeCommand : public platform::foundation::Object {
public:
    QBNoticeCommand(int type, std::optional<std::string> url, std::optional<std::string> category,
                    std::optional<std::string> documentId);
    std::string className() const override { return "QBNoticeCommand"; }

    static std::shared_ptr<QBNoticeCommand> loadCommandWithURL(std::optional<std::string> url);
    static std::shared_ptr<QBNoticeCommand> openSafriCommandWithURL(std::optional<std::string> url);
    static std::shared_ptr<QBNoticeCommand> openBoardCommandWithCategory(std::optional<std::string> category);
    static std::shared_ptr<QBNoticeCommand> openBoardCommandWithCategory_documentId(std::optional<std::string> category,
                                                                                   std::optional<std::string> documentId);
    static std::shared_ptr<QBNoticeCommand> closeCommand();
    static std::shared_ptr<QBNoticeCommand> noneCommand();

    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url) { url_ = std::move(url); }
    const std::optional<std::string>& category() const { return category_; }
    void setCategory(std::optional<std::string> category) { category_ = std::move(category); }
    const std::optional<std::string>& documentId() const { return documentId_; }
    void setDocumentId(std::optional<std::string> documentId) { documentId_ = std::move(documentId); }

    bool isLoadCommand() const { return type_ == QBNoticeCommandTypeLoad; }
    bool isCloseCommand() const { return type_ == QBNoticeCommandTypeClose; }
    bool isOpenSafariCommand() const { return type_ == QBNoticeCommandTypeOpenSafari; }
    bool isOpenBoardCommand() const { return type_ == QBNoticeCommandTypeOpenBoard; }
    bool isNoneCommand() const { return type_ == QBNoticeCommandTypeNone; }

    std::size_t hash() const { return static_cast<std::size_t>(type_); }
    // `other` may be any object: only a QBNoticeCommand itself (no subclass) can be equal.
    bool isEqual(const platform::foundation::Object* other) const;

private:
    int type_;
    std::optional<std::string> url_;
    std::optional<std::string> category_;
    std::optional<std::string> documentId_;
};
