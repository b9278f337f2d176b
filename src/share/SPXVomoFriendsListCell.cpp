/*
 * Shows one messenger friend, group or profile as a table row with a picture, a name and a send,
 * chat or progress control at the right. A cell comes from getViewCell_itemType, which builds its
 * views once, and updateWithItem_keyWord then fills them from the record. The record is the shared
 * state: its sendStatusType drives the picture's dimming and the animation, its buttonStatusType
 * picks the control. A tap goes to the delegate and then, with a login held, marks the record as
 * sending. Pictures load asynchronously, and thumbnailLoad_ names the one load whose result may
 * still be shown.
 */
#include "share/SPXVomoFriendsListCell.h"

#include <cmath>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Transform3D.h"
#include "share/SPXIconButton.h"
#include "share/SPXVomoItem.h"
#include "share/SPXVomoSendButtonDelegate.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Font;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::ImageView;
using platform::ui::Label;

namespace {

Color rgb(std::uint32_t value) { return UIColorSPXAdditions::colorWithRGB(value); }

// UTF-16 length of UTF-8 text, as string ranges count.
std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes the character takes, and only four-byte characters
        // need two UTF-16 units. "a", "é" and an emoji are 1 + 2 + 4 = 7 bytes but 1 + 1 + 2 = 4
        // units.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

std::string asciiLower(std::string text) {
    // Works byte by byte and keeps the length, so an offset found in the lowered copy also fits
    // the original text. The cast is needed because std::tolower is undefined for negative values,
    // which bytes of non-ASCII text can be where char is signed.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

platform::graphics::CGFloat screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

}  // namespace

std::shared_ptr<SPXVomoFriendsListCell> SPXVomoFriendsListCell::getViewCell_itemType(platform::ui::TableView& tableView,
                                                                                     std::int32_t itemType) {
    // Each item type has its own reuse pool: type 3 gives "__SPXVomoFriendsListCellId3__".
    const std::string identifier = "__SPXVomoFriendsListCellId" + std::to_string(itemType) + "__";
    auto cell = std::dynamic_pointer_cast<SPXVomoFriendsListCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    // The cast gives null both when the pool is empty and when the cell is of another class;
    // either way a new one is made.
    if (!cell) cell = make(identifier);
    cell->setItemType(itemType);
    return cell;
}

// Cells must be created here and not by the constructor alone: build calls shared_from_this, which
// throws until a shared_ptr owns the object, and without build the view members stay null.
std::shared_ptr<SPXVomoFriendsListCell> SPXVomoFriendsListCell::make(std::string reuseIdentifier) {
    auto cell = std::make_shared<SPXVomoFriendsListCell>(std::move(reuseIdentifier));
    cell->build();
    return cell;
}

SPXVomoFriendsListCell::SPXVomoFriendsListCell(std::string reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

SPXVomoFriendsListCell::~SPXVomoFriendsListCell() {
    // The load's handlers hold the cell weakly, so this only ends work whose result nobody would
    // see.
    if (thumbnailLoad_) thumbnailLoad_->cancel();
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
}

void SPXVomoFriendsListCell::build() {
    const CGFloat w = screenWidth();
    setFrame(Rect(0, 0, w, kRowHeight));
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::clear());
    auto content = contentView();

    auto background = std::make_shared<ImageView>(Rect(0, 0, w, kRowHeight));
    // The insets keep one point at the left and right edges from being stretched. Without the
    // image the row simply has no background picture.
    if (auto image = SPXSkinManager::classicImageWithName("share_vomo_list_bg"))
        background->setImage(image->resizableImageWithCapInsets(EdgeInsets{0, 1, 0, 1}));
    content->addSubview(background);

    profileImageView_ = std::make_shared<ImageView>(Rect(0, 0, 50, 50));
    profileImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    profileImageView_->setClipsToBounds(true);
    content->addSubview(profileImageView_);

    rollingImageView_ = std::make_shared<ImageView>(Rect(0, 0, 24, 24));
    rollingImageView_->setImage(SPXSkinManager::classicImageWithName("share_vomo_sending_progress02"));
    rollingImageView_->setHidden(true);
    content->addSubview(rollingImageView_);

    nameLabel_ = std::make_shared<Label>(Rect(profileImageView_->frame().maxX() + 10, 0, kNameWidth, kRowHeight));
    nameLabel_->setFont(Font::boldSystemFontOfSize(15));
    nameLabel_->setTextColor(rgb(0x000000));
    nameLabel_->setBackgroundColor(Color::clear());
    nameLabel_->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    content->addSubview(nameLabel_);

    // Only a starting place: updateWithItem_keyWord moves the icon behind the measured name of a
    // group.
    groupIconView_ = std::make_shared<ImageView>(Rect(nameLabel_->frame().maxX() - 10, 19, 15, 12));
    groupIconView_->setImage(SPXSkinManager::classicImageWithName("share_vomo_group_icon"));
    groupIconView_->setHidden(true);
    content->addSubview(groupIconView_);

    // The cell owns the buttons that keep this handler, so capturing the cell strongly would let
    // it keep itself alive.
    std::weak_ptr<SPXVomoFriendsListCell> weak = std::static_pointer_cast<SPXVomoFriendsListCell>(shared_from_this());
    const auto tapped = [weak](platform::ui::Control&, platform::ui::Event*) {
        if (auto cell = weak.lock()) cell->sendButtonAction();
    };

    sendButton_ = Button::buttonWithType(ButtonType::Custom);
    // Ends 10 points before the right edge: on a 320-point screen the button spans 214 to 310.
    sendButton_->setFrame(Rect(w - 96 - 10, 0, 96, kRowHeight));
    sendButton_->setBackgroundColor(Color::clear());
    sendButton_->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Right);
    sendButton_->titleLabel()->setFont(Font::systemFontOfSize(15));
    sendButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    sendButton_->setTitle_forState(SPXLocalizedString("Send"), platform::ui::kControlStateNormal);
    sendButton_->setTitleColor_forState(rgb(kSendColor), platform::ui::kControlStateNormal);
    sendButton_->setTitleColor_forState(rgb(kSendHighlightedColor), platform::ui::kControlStateHighlighted);
    sendButton_->addTarget_action_forControlEvents(shared_from_this(), "sendButtonAction", tapped,
                                                   platform::ui::kControlEventTouchUpInside);
    content->addSubview(sendButton_);

    chatButton_ = std::make_shared<SPXIconButton>(Rect(0, 0, 24, 24));
    chatButton_->setImage_forState(SPXSkinManager::classicImageWithName("share_vomo_chat_btn_normal"), platform::ui::kControlStateNormal);
    chatButton_->setImage_forState(SPXSkinManager::classicImageWithName("share_vomo_chat_btn_pressed"),
                                   platform::ui::kControlStateHighlighted);
    // Both buttons share one action; sendButtonAction tells them apart by the record's
    // buttonStatusType, where 4 means chat.
    chatButton_->addTarget_action_forControlEvents(shared_from_this(), "sendButtonAction", tapped,
                                                   platform::ui::kControlEventTouchUpInside);
    chatButton_->setHidden(true);
    content->addSubview(chatButton_);
}

void SPXVomoFriendsListCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    item_.reset();
    nameLabel_->setText("");
    // Clearing the picture matters for the next record: updateWithItem_keyWord sets the loading
    // placeholder only when no picture is there, so the old row's face would otherwise stay until
    // the new one arrives.
    profileImageView_->setImage(nullptr);
    if (thumbnailLoad_) thumbnailLoad_->cancel();
    // With the pointer reset, a late answer of the old load no longer matches and is ignored.
    thumbnailLoad_.reset();
}

void SPXVomoFriendsListCell::updateWithItem(const std::shared_ptr<SPXVomoItem>& item) { updateWithItem_keyWord(item, std::nullopt); }

void SPXVomoFriendsListCell::updateWithItem_keyWord(const std::shared_ptr<SPXVomoItem>& item,
                                                    const std::optional<std::string>& keyWord) {
    // Must come first, since setButtonStatus and loadThumbnail read item_ and not a parameter. A
    // null item is stored too, but the views are then left as they are.
    item_ = item;
    if (!item_) return;
    sendButton_->setEnabled(item_->buttonEnable);
    setProfileImageStatus(item_->sendStatusType);
    setButtonStatus(item_->itemType);

    const bool group = item_->itemType == SPXVomoItem::kGroup;
    if (item_->thumbUrl) {
        // A picture already shown stays during the reload, so refreshing a visible row doesn't
        // flash the placeholder.
        if (!profileImageView_->image()) profileImageView_->setImage(SPXSkinManager::imgForSkinWithName("share_vomo_profile04_img"));
        loadThumbnail(*item_->thumbUrl);
    } else {
        // A load still running for an earlier address would otherwise replace the placeholder set
        // below.
        if (thumbnailLoad_) thumbnailLoad_->cancel();
        thumbnailLoad_.reset();
        profileImageView_->setImage(SPXSkinManager::imgForSkinWithName(group ? "share_vomo_profile03_img" : "share_vomo_profile02_img"));
    }

    const std::string name = item_->name.value_or("");
    // An empty keyword is ruled out because find would match it at 0 and give a run of no length.
    const std::size_t at = keyWord && !keyWord->empty() ? asciiLower(name).find(asciiLower(*keyWord)) : std::string::npos;
    if (at == std::string::npos) {
        nameLabel_->setText(name);
    } else {
        platform::graphics::TextColorRun run;
        // The match is counted in bytes, the run in UTF-16 units. For "Zoé Kim" and the keyword
        // "kim" the byte offset is 5, as "é" takes two, but the location is 4 and the length 3.
        run.location = utf16Length(std::string_view(name).substr(0, at));
        run.length = utf16Length(std::string_view(name).substr(at, keyWord->size()));
        run.color = rgb(kSendColor);
        nameLabel_->setAttributedText(name, {run});
    }

    Rect labelFrame = nameLabel_->frame();
    if (group) {
        // A group's label shrinks to its text so that the icon can follow it; rounding up keeps a
        // fraction of a point from truncating the name. A text 71.3 wide gives 72, so the label
        // runs from 60 to 132 and the icon starts at 137.
        labelFrame.size.width = std::ceil(NSStringSPXAdditions::compatibleSizeWithFont_forWidth_lineBreakMode(
                                              name, nameLabel_->font(), kGroupNameMaxWidth,
                                              platform::graphics::LineBreakMode::TruncatingTail)
                                              .width);
        nameLabel_->setFrame(labelFrame);
        Rect mark = groupIconView_->frame();
        mark.origin.x = labelFrame.maxX() + 5;
        groupIconView_->setFrame(mark);
        groupIconView_->setHidden(false);
    } else {
        // The label may still have the measured width of a group shown before.
        labelFrame.size.width = kNameWidth;
        nameLabel_->setFrame(labelFrame);
        groupIconView_->setHidden(true);
    }

    const CGFloat w = screenWidth();
    // Lines the right edge up with the send button's: on a 320-point screen the 24-point button is
    // centred at 298 and ends at 310. The 25 is the middle of the 50-point picture.
    chatButton_->setCenter(Point(w - 10 - chatButton_->bounds().size.width / 2, 25));
    rollingImageView_->setCenter(Point(w - 10 - rollingImageView_->bounds().size.width / 2, 25));
    // Exactly one of the three controls shows: chat for 4, progress for 1, the send button for the
    // rest. This has to follow setProfileImageStatus, which may unhide the progress image on the
    // strength of sendStatusType.
    chatButton_->setHidden(item_->buttonStatusType != 4);
    rollingImageView_->setHidden(item_->buttonStatusType != 1);
    sendButton_->setHidden(item_->buttonStatusType == 4 || item_->buttonStatusType == 1);
}

void SPXVomoFriendsListCell::setButtonStatus(std::int32_t itemType) {
    const bool profile = itemType == SPXVomoItem::kProfile;
    std::string title;
    std::uint32_t normal = kSendColor, highlighted = kSendHighlightedColor;
    // Without a record the status counts as 0 and the button gets its plain send title.
    switch (item_ ? item_->buttonStatusType : 0) {
        case 1:
        // The title stays empty, as updateWithItem_keyWord hides the send button for these two.
        case 4: break;
        case 2:
            title = SPXLocalizedString(profile ? "btn_profile_updated" : "Sent");
            // One colour for both states, so pressing a sent row's button shows no change.
            normal = highlighted = kSentColor;
            break;
        case 3:
            title = SPXLocalizedString("Retry");
            normal = kRetryColor;
            highlighted = kRetryHighlightedColor;
            break;
        default: title = SPXLocalizedString(profile ? "btn_profile_update" : "Send"); break;
    }
    sendButton_->setTitle_forState(title, platform::ui::kControlStateNormal);
    sendButton_->setTitle_forState(title, platform::ui::kControlStateDisabled);
    sendButton_->setTitleColor_forState(rgb(normal), platform::ui::kControlStateNormal);
    sendButton_->setTitleColor_forState(rgb(highlighted), platform::ui::kControlStateHighlighted);
    // Runs after the colours above because it overrides the normal one; done earlier, it would be
    // overwritten.
    if (item_ && !item_->buttonEnable) {
        sendButton_->setTitleColor_forState(rgb(kDisabledColor), platform::ui::kControlStateNormal);
        sendButton_->setTitleColor_forState(rgb(kDisabledColor), platform::ui::kControlStateDisabled);
    }
}

// Status 2 is sending and 5 is failed; any other value ends the animation and restores full
// opacity. It doesn't hide the progress image, which updateWithItem_keyWord does afterwards.
void SPXVomoFriendsListCell::setProfileImageStatus(std::int32_t sendStatus) {
    if (sendStatus == 2) {
        startRolling();
    } else if (sendStatus == 5) {
        startFailRolling();
    } else {
        profileImageView_->layer()->setOpacity(1.0f);
        rollingImageView_->layer()->removeAnimationForKey(kRotationAnimationKey);
    }
}

void SPXVomoFriendsListCell::startRolling() {
    profileImageView_->layer()->setOpacity(0.5f);
    rollingImageView_->setImage(SPXSkinManager::classicImageWithName("share_vomo_sending_progress02"));
    auto rotation = platform::ui::BasicAnimation::animationWithKeyPath("transform");
    rotation->setFromValue(platform::ui::Transform3D::makeRotation(-M_PI / 2, 0, 0, 1));
    rotation->setToValue(platform::ui::Transform3D::makeRotation(3 * M_PI / 2, 0, 0, 1));
    rotation->setDuration(2.0);
    // Repeats without end; setProfileImageStatus stops it by removing the animation under the same
    // key.
    rotation->setRepeatCount(HUGE_VALF);
    rollingImageView_->layer()->addAnimation_forKey(rotation, kRotationAnimationKey);
    rollingImageView_->setHidden(false);
}

void SPXVomoFriendsListCell::startFailRolling() {
    profileImageView_->layer()->setOpacity(0.5f);
    rollingImageView_->setImage(SPXSkinManager::classicImageWithName("share_vomo_sending_progress03"));
    rollingImageView_->setHidden(false);
}

// Starts a load in place of the one before. An address that gives no URL or no request ends here,
// leaving the picture or placeholder the caller has set.
void SPXVomoFriendsListCell::loadThumbnail(const std::string& address) {
    if (thumbnailLoad_) thumbnailLoad_->cancel();
    thumbnailLoad_.reset();
    const auto url = platform::foundation::URL::URLWithString(address);
    if (!url) return;
    platform::net::HTTPClient client(*url);
    client.setDefaultHeader("Accept", "image/*");
    auto request = client.requestWithMethod_URLString_parameters_error("GET", address, std::nullopt, nullptr);
    if (!request) return;
    std::weak_ptr<SPXVomoFriendsListCell> weak = std::static_pointer_cast<SPXVomoFriendsListCell>(shared_from_this());
    // Read when the load starts, so the fallback picture doesn't depend on what item_ holds when
    // it ends.
    const bool group = item_ && item_->itemType == SPXVomoItem::kGroup;
    // A failed load shows the application's own placeholder, not the skin's.
    auto fallback = [weak, group] {
        auto cell = weak.lock();
        if (!cell) return;
        const char* name = group ? "share_vomo_profile03_img" : "share_vomo_profile02_img";
        auto image = Image::imageNamed(name);
        cell->profileImageView_->setImage(image ? image : SPXSkinManager::imgForSkinWithName(name));
    };
    auto operation = client.HTTPRequestOperationWithRequest_success_failure(
        *request,
        [weak, fallback](platform::net::HTTPRequestOperation& operation, const std::optional<platform::foundation::Value>&) {
            auto cell = weak.lock();
            // Only the current load may touch the picture. After a reuse or a newer load
            // thumbnailLoad_ is null or another operation, and the late answer is dropped.
            if (!cell || cell->thumbnailLoad_.get() != &operation) return;
            cell->thumbnailLoad_.reset();
            const auto data = operation.responseData();
            // An answer without data, or with data that is no image, is treated like a failed
            // load.
            auto image = data ? Image::imageWithData(*data) : nullptr;
            if (image)
                cell->profileImageView_->setImage(image);
            else
                fallback();
        },
        [weak, fallback](platform::net::HTTPRequestOperation* operation, const platform::foundation::Error&) {
            auto cell = weak.lock();
            if (!cell || cell->thumbnailLoad_.get() != operation) return;
            cell->thumbnailLoad_.reset();
            fallback();
        });
    // Stored before the load is queued, since both handlers compare against it and would discard a
    // result that came first.
    thumbnailLoad_ = operation;
    client.enqueue(operation);
}

void SPXVomoFriendsListCell::sendButtonAction() {
    auto receiver = delegate_.lock();
    // The delegate is told whether or not a login is held; the checks below only decide whether
    // the row changes to sending.
    if (receiver && receiver->answersSendToVomo() && indexPath_) receiver->sendToVomo_item(*indexPath_, item_);
    auto session = vomoClient();
    if (!session || !session->isAuthorized() || !item_) return;
    // The chat button's taps end here, so opening a chat doesn't mark the record as sending.
    if (item_->buttonStatusType == 4) return;
    sendButton_->setTitleColor_forState(rgb(kDisabledColor), platform::ui::kControlStateNormal);
    // Changes the view only: the next updateWithItem_keyWord sets the enabled state from the
    // record's buttonEnable again.
    sendButton_->setEnabled(false);
    // The title is copied so that the text stays the same when the button turns disabled.
    sendButton_->setTitle_forState(sendButton_->titleForState(platform::ui::kControlStateNormal), platform::ui::kControlStateDisabled);
    // Status 2 is the value for which setProfileImageStatus starts the animation when the row is
    // next updated.
    changeSendStatus_item(2, item_);
}

void SPXVomoFriendsListCell::changeSendStatus_item(std::int32_t status, const std::shared_ptr<SPXVomoItem>& item) {
    auto receiver = delegate_.lock();
    // Without a delegate that answers this call the record keeps its old status too, so the record
    // never changes without the delegate hearing of it.
    if (!receiver || !receiver->answersChangeSendStatus() || !item) return;
    // Written before the call, so the delegate already sees the new status in the record.
    item->sendStatusType = status;
    receiver->changeSendStatusWithItem(item);
}
