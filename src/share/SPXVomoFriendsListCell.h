// SPXVomoFriendsListCell: the 50-point row of the messenger friends list. It shows one record
// (the user's profile, a recent target, a friend or a group): its picture (loaded from the
// record's thumbnail address), its name with the search text marked, a group mark for groups,
// and at the right edge the send button (Send, Sent, Retry, or the profile texts), a turning
// spinner while sending, or the chat button after a send. Taps go to the delegate; the row
// sets the record's "sending" status itself when the login is valid.
// Main thread only. Tests: tests/share/SPXVomoFriendsListCellTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"
#include "share/SPXVomoClient.h"

namespace platform::net {
class HTTPRequestOperation;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class TableView;
}  // namespace platform::ui
class SPXIconButton;
class SPXVomoItem;
class SPXVomoSendButtonDelegate;

class SPXVomoFriendsListCell : public platform::ui::TableViewCell {
public:
    using CGFloat = platform::graphics::CGFloat;

    static constexpr CGFloat kRowHeight = 50;
    static constexpr CGFloat kNameWidth = 139;
    static constexpr CGFloat kGroupNameMaxWidth = 124;
    static constexpr std::uint32_t kSendColor = 0x31B422;
    static constexpr std::uint32_t kSendHighlightedColor = 0x85DA82;
    static constexpr std::uint32_t kSentColor = 0x4C596C;
    static constexpr std::uint32_t kRetryColor = 0xFF4545;
    static constexpr std::uint32_t kRetryHighlightedColor = 0xE63535;
    static constexpr std::uint32_t kDisabledColor = 0x999999;
    static constexpr const char* kRotationAnimationKey = "SPXImageRotationAnimation";

    // A row of the table with the reuse identifier "__SPXVomoFriendsListCellId<type>__",
    // dequeued or made, its itemType set.
    static std::shared_ptr<SPXVomoFriendsListCell> getViewCell_itemType(platform::ui::TableView& tableView, std::int32_t itemType);

    // A row with its subviews (initWithStyle:reuseIdentifier:).
    static std::shared_ptr<SPXVomoFriendsListCell> make(std::string reuseIdentifier);
    explicit SPXVomoFriendsListCell(std::string reuseIdentifier);
    ~SPXVomoFriendsListCell() override;
    std::string className() const override { return "SPXVomoFriendsListCell"; }

    void updateWithItem(const std::shared_ptr<SPXVomoItem>& item);
    // keyWord: the search text; nullopt or "" shows the plain name.
    void updateWithItem_keyWord(const std::shared_ptr<SPXVomoItem>& item, const std::optional<std::string>& keyWord);
    void prepareForReuse() override;
    // Target of the send and chat buttons.
    void sendButtonAction();
    // Sets the record's status and reports it, when the delegate takes that call.
    void changeSendStatus_item(std::int32_t status, const std::shared_ptr<SPXVomoItem>& item);
    void setButtonStatus(std::int32_t itemType);
    void setProfileImageStatus(std::int32_t sendStatus);
    void startRolling();
    void startFailRolling();

    std::int32_t itemType() const { return itemType_; }
    void setItemType(std::int32_t type) { itemType_ = type; }
    std::shared_ptr<SPXVomoSendButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXVomoSendButtonDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<SPXVomoItem>& item() const { return item_; }
    const std::optional<platform::ui::IndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(const platform::ui::IndexPath& indexPath) { indexPath_ = indexPath; }
    // The messenger session a send is made under: the one the list hands in, else the shared
    // session (nullptr when the messenger kit is not configured).
    std::shared_ptr<SPXVomoClient> vomoClient() const { return vomoClient_ ? vomoClient_ : SPXVomoClient::sharedVomoClient(); }
    void setVomoClient(std::shared_ptr<SPXVomoClient> client) { vomoClient_ = std::move(client); }

    const std::shared_ptr<platform::ui::ImageView>& profileImageView() const { return profileImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& rollingImageView() const { return rollingImageView_; }
    const std::shared_ptr<platform::ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& groupIconView() const { return groupIconView_; }
    const std::shared_ptr<SPXIconButton>& chatButton() const { return chatButton_; }
    const std::shared_ptr<platform::ui::Button>& sendButton() const { return sendButton_; }

private:
    void build();
    void loadThumbnail(const std::string& address);

    std::shared_ptr<platform::ui::ImageView> profileImageView_;
    std::shared_ptr<platform::ui::ImageView> rollingImageView_;
    std::shared_ptr<platform::ui::Label> nameLabel_;
    std::shared_ptr<platform::ui::ImageView> groupIconView_;
    std::shared_ptr<SPXIconButton> chatButton_;
    std::shared_ptr<platform::ui::Button> sendButton_;
    std::int32_t itemType_ = 0;
    std::weak_ptr<SPXVomoSendButtonDelegate> delegate_;
    std::shared_ptr<SPXVomoItem> item_;
    std::optional<platform::ui::IndexPath> indexPath_;
    // The pending thumbnail load; a new load cancels it.
    std::shared_ptr<platform::net::HTTPRequestOperation> thumbnailLoad_;
    std::shared_ptr<SPXVomoClient> vomoClient_;
};
