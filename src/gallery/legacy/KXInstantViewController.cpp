/*
 * Shows the picks as a table of thumbnail rows built from a list taken once. The factory links the
 * drawer to its screen and bar, loads the view and then takes the snapshot, which the table
 * methods, the header and both tap handlers read from then on. Ticks are not part of that list:
 * they come from each asset's own state when a cell is filled. A tap finds its asset through a
 * button's tag, and a change of selection goes through the library before the screen below is told
 * to refresh.
 */
#include "gallery/legacy/KXInstantViewController.h"
#include "gallery/legacy/KXViewUtil.h"

#include <cmath>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetSection.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXMenuBarView.h"
#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/KXSelectedSectionDataSource.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/foundation/StringFormat.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

using platform::graphics::Rect;

namespace {
constexpr const char* kCellIdentifier = "AssetCell";
}

// The order matters. viewDidLoad copies closeDelegate_ into the handle's action, so the delegates
// are stored before the view loads, and the table must exist before it can be framed. The snapshot
// comes last, so a reload during loading finds no rows, and the closing reloadData brings in the
// real ones.
std::shared_ptr<KXInstantViewController> KXInstantViewController::initWithFrame_delegate_closeDelegate(
    const Rect& frame, const std::shared_ptr<KXBaseViewController>& screen, const std::shared_ptr<KXMenuBarView>& closeDelegate) {
    auto drawer = std::make_shared<KXInstantViewController>();
    drawer->delegate_ = screen;
    drawer->closeDelegate_ = closeDelegate;
    if (screen) {
        drawer->setPickerConfig(screen->pickerConfig());
        screen->addChildViewController(drawer);
    }
    drawer->loadViewIfNeeded();
    drawer->view()->setFrame(frame);
    // viewDidLoad sized the table from the bounds the view had then, so it is laid out again for
    // the final frame: a height of 400 leaves the table 343 points below the 57-point handle.
    drawer->tableView_->setFrame(Rect(0, kHandleHeight, frame.size.width, frame.size.height - kHandleHeight));
    drawer->snapshot_ = drawer->makeSelectedSectionDataSource(std::nullopt);
    drawer->tableView_->reloadData();
    return drawer;
}

// tableView_ is null if the view never loaded. Others can hold the table through tableView(), so
// it is detached before this object goes.
KXInstantViewController::~KXInstantViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void KXInstantViewController::viewDidLoad() {
    KXBaseViewController::viewDidLoad();
    // Keeps a repeated call from stacking a second handle and table on the view.
    if (tableView_) return;
    const auto bounds = view()->bounds();
    closeHandle_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeHandle_->setFrame(Rect(0, 0, bounds.size.width, kHandleHeight));
    closeHandle_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    closeHandle_->setBackgroundImage_forState(
        KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(imageWithRetinaNamed("select_top"), 94, 0),
        platform::ui::kControlStateNormal);
    closeHandle_->setBackgroundImage_forState(
        KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(imageWithRetinaNamed("select_top_tap"), 94, 0),
        platform::ui::kControlStateHighlighted);
    if (!imageWithRetinaNamed("select_top")) closeHandle_->setBackgroundColor(KXUtility::colorWithHex(0x2B2B2B));
    // The action holds the bar weakly, so the handle does not keep it alive and a tap after the
    // bar is gone does nothing.
    std::weak_ptr<KXMenuBarView> closer = closeDelegate_;
    closeHandle_->addTarget_action_forControlEvents(
        weak_from_this(), "closeInstantViewController",
        [closer](platform::ui::Control&, platform::ui::Event*) {
            if (auto bar = closer.lock()) bar->closeInstantViewController();
        },
        platform::ui::kControlEventTouchUpInside);
    view()->addSubview(closeHandle_);
    tableView_ = std::make_shared<platform::ui::TableView>(
        Rect(0, kHandleHeight, bounds.size.width, bounds.size.height - kHandleHeight), platform::ui::TableViewStyle::Plain);
    auto self = std::static_pointer_cast<KXInstantViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(platform::graphics::Color::white(1));
    view()->addSubview(tableView_);
}

void KXInstantViewController::viewWillAppear(bool animated) {
    KXBaseViewController::viewWillAppear(animated);
    // Refilling the cells shows ticks changed elsewhere, for example in the viewer. snapshot_ is
    // not taken again here.
    if (tableView_) tableView_->reloadData();
}

std::int64_t KXInstantViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    const double n = snapshot_ ? static_cast<double>(snapshot_->numberOfAssets()) : 0;
    // The count is a double so that the division keeps its fraction and a part-filled last row
    // still counts: with four to a cell, 9 assets give 2.25 and so 3 rows.
    return static_cast<std::int64_t>(std::ceil(n / KXAssetsCell::imageCountPerCell()));
}

std::shared_ptr<platform::ui::TableViewCell> KXInstantViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KXAssetsCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        auto config = pickerConfig();
        cell = std::make_shared<KXAssetsCell>(bundleName(), true, isImageSelection(), config && config->usingEdit(),
                                              kCellIdentifier);
    }
    static const std::vector<std::shared_ptr<KXAsset>> kNone;
    // The snapshot is a single section, hence section 0, and the layout is fixed to portrait
    // because the drawer does not autorotate.
    cell->setItems_section_row_orientation_delegate(
        snapshot_ ? snapshot_->selectedSection()->assets() : kNone, 0, indexPath.row(),
        platform::ui::InterfaceOrientation::Portrait, std::static_pointer_cast<KXInstantViewController>(shared_from_this()));
    // The snapshot's ticks follow the library (an item unticked here stays listed).
    if (auto library = assetsLibrary())
        for (const auto& button : cell->imageButtons()) {
            if (button->isHidden() || !snapshot_) continue;
            // The tag is used as a position in the whole snapshot, not as a column: with four to a
            // row, the third thumbnail of the second row needs tag 6.
            auto asset = snapshot_->assetWithSection_row(0, button->tag());
            auto check = std::dynamic_pointer_cast<platform::ui::Button>(button->viewWithTag(KXAssetsCell::kCheckButtonTag));
            if (asset && check) check->setSelected(asset->selected());
        }
    return cell;
}

std::optional<platform::graphics::CGFloat> KXInstantViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath&) {
    return KXAssetsCell::heightOfCell();
}

std::shared_ptr<platform::ui::View> KXInstantViewController::tableView_viewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                             std::int64_t) {
    const float width = tableView.frame().size.width;
    auto header = std::make_shared<platform::ui::View>(Rect(0, 0, width, kHeaderHeight));
    // Slightly see-through, so rows scrolling under the pinned header stay faintly visible.
    header->setBackgroundColor(platform::graphics::Color::white(1).withAlpha(0.9f));
    auto line = std::make_shared<platform::ui::View>(Rect(0, kHeaderHeight - 1, width, 1));
    line->setBackgroundColor(platform::graphics::Color::white(1));
    header->addSubview(line);
    const std::string name = snapshot_ ? snapshot_->selectedSection()->sectionName() : std::string();
    if (!name.empty()) {
        auto font = platform::graphics::Font::systemFontOfSize(17);
        auto title = std::make_shared<platform::ui::Label>(Rect(10, 0, 100, 0));
        title->setFont(font);
        title->setTextColor(platform::graphics::Color::rgb(33 / 255.0f, 33 / 255.0f, 33 / 255.0f));
        title->setBackgroundColor(platform::graphics::Color::clear());
        // Only the part before the first slash is shown, so "Trip/2" becomes "Trip". Without a
        // slash find gives npos and the whole name is kept.
        title->setText(name.substr(0, name.find('/')));
        title->sizeToFit();
        const float h = title->frame().size.height;
        // The fitted height places the text 4 points above the header's bottom edge: a height of
        // 20 gives a top of 12.
        title->setFrame(Rect(10, kHeaderHeight - h - 4, title->frame().size.width, h));
        header->addSubview(title);
    }
    // Counts the snapshot, not the live selection, so unticking an item leaves the number as it
    // was.
    const auto count = static_cast<std::int32_t>(snapshot_ ? snapshot_->numberOfAssets() : 0);
    const std::string format =
        pluralsStringForKey_number(isImageSelection() ? "gallery_photo_header_count_p" : "gallery_video_header_count_p", count);
    auto counter = std::make_shared<platform::ui::Label>(Rect(width - 110, 0, 100, 0));
    counter->setFont(platform::graphics::Font::systemFontOfSize(11));
    counter->setTextColor(platform::graphics::Color::rgb(80 / 255.0f, 88 / 255.0f, 95 / 255.0f));
    counter->setBackgroundColor(platform::graphics::Color::clear());
    counter->setTextAlignment(platform::graphics::TextAlignment::Right);
    // The number is passed as text, so each translated format must take one C string argument, not
    // an integer.
    counter->setText(platform::foundation::stringWithFormat(format.c_str(), KXUtility::stringFromNumber(count).c_str()));
    counter->sizeToFit();
    const float h = counter->frame().size.height;
    // sizeToFit is wanted for the height only. The width goes back to 100 so that right alignment
    // ends the text 10 points from the edge: 210 to 310 in a width of 320.
    counter->setFrame(Rect(width - 110, kHeaderHeight - h - 4, 100, h));
    header->addSubview(counter);
    return header;
}

void KXInstantViewController::didAssetSelected(platform::ui::Button& button) {
    auto screen = delegate_.lock();
    if (!screen || !snapshot_) return;
    if (!isImageSelection()) {
        // The screen below plays the movie, when it plays movies at all.
        screen->didClickWithAreaId_action(std::string("vic_sel"), std::string("vidcliptmb"));
        // The screen is held as its base class, so the cast finds out whether it also answers the
        // drawer's calls; if not, the tap is only reported.
        if (auto player = std::dynamic_pointer_cast<KXInstantViewDelegate>(screen))
            if (auto asset = snapshot_->assetWithSection_row(0, button.tag())) player->playVideo(asset);
        return;
    }
    screen->didClickWithAreaId_action(std::string("pli_sel"), std::string("phototmb"));
    // The viewer pages through the drawer's own snapshot, so the tag is a valid start row and
    // items unticked here can still be viewed.
    auto viewer = KXPhotoViewController::initWithSection_row_photoDataSource(0, button.tag(), snapshot_);
    viewer->setPickerConfig(pickerConfig());
    viewer->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
    screen->presentViewController_animated_completion(viewer, true, nullptr);
}

void KXInstantViewController::didAssetCheckBoxSelected(platform::ui::Button& checkButton) {
    auto screen = delegate_.lock();
    if (!screen || !snapshot_) return;
    const bool photo = isImageSelection();
    screen->didClickWithAreaId_action(std::string(photo ? "pli_sel" : "vic_sel"),
                                      std::string(photo ? "photocheck" : "vidclipcheck"));
    // The asset's position is on the enclosing thumbnail; the check button's own tag is the
    // constant used to find it inside that thumbnail.
    auto thumbnail = checkButton.superview();
    auto asset = thumbnail ? snapshot_->assetWithSection_row(0, thumbnail->tag()) : nullptr;
    auto library = assetsLibrary();
    if (!asset || !library) return;
    if (!canSelectAsset(*asset)) return;
    // A false result means the limit refused the tick, which is reported to the host. The
    // animation below still runs, with the asset's actual state, so a refused box ends unticked.
    if (!library->toggleAssetSelection(asset)) library->didReachMaxLimit(imagePickerController().get());
    KXViewUtil::animateCheckBox(std::static_pointer_cast<platform::ui::Button>(checkButton.shared_from_this()),
                                asset->selected());
    if (auto below = std::dynamic_pointer_cast<KXInstantViewDelegate>(screen)) below->refreshDataAnimated(false);
}
