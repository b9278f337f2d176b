/*
 * Builds a table row from stacked parts (backgrounds, content view, accessory, reorder grip,
 * separator) and lays them out. The constructor only creates the fixed parts; ensureParts inserts
 * them once a shared_ptr owns the cell, and the accessors, the move to a superview and layout each
 * trigger it. Setters record state and request layout, and layoutSubviews then derives the frames
 * from that state, ending with the labels inside the content view. Selection and highlight share
 * one path, updateSelectionLook, which shows or hides the selected background and highlights the
 * labels and image. Touches on the grip are passed to the table, which holds the state of the
 * drag.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

// Used left of the content, between image and text, and right of the text.
constexpr CGFloat kSideMargin = 15;
// Full strip taken from the content for a built-in mark: 20 points for the mark and 10 left free
// at the right edge.
constexpr CGFloat kAccessoryWidth = 30;

// The grip at the right edge of a movable row in editing mode: three grey bars. A touch that
// starts on it drags the row; the table runs the drag.
class ReorderControl final : public View {
public:
    // The back pointer is raw because the cell holds this control by shared_ptr; an owning pointer
    // back would form a cycle and keep both alive.
    explicit ReorderControl(TableViewCell* cell) : cell_(cell) {}

    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override {
        (void)event;
        // The table is looked up on each event, so a cell outside a table ignores the touch. Only
        // the first touch of the set is used.
        if (auto table = cell_->tableView(); table && !touches.empty()) table->reorderTouchBegan(*cell_, *touches.front());
    }
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override {
        (void)event;
        if (auto table = cell_->tableView(); table && !touches.empty()) table->reorderTouchMoved(*touches.front());
    }
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override {
        (void)touches;
        (void)event;
        // No touch is passed on: the table finishes with the position it has from the earlier
        // calls. False means the drop counts, true (on cancel) that it does not.
        if (auto table = cell_->tableView()) table->reorderTouchEnded(false);
    }
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override {
        (void)touches;
        (void)event;
        if (auto table = cell_->tableView()) table->reorderTouchEnded(true);
    }
    void drawRect(const Rect& rect) override {
        auto context = graphics::getCurrentContext();
        if (!context) return;
        context->setFillColor(Color::white(0.7f));
        const CGFloat middle = rect.midY();
        // With i at -1, 0 and 1 the bars start 6 above, 1 above and 4 below the middle; each is 18
        // wide and 2 high, so the group is centred.
        for (int i = -1; i <= 1; ++i) context->fillRect({rect.midX() - 9, middle + i * 5.0f - 1, 18, 2});
    }

private:
    TableViewCell* cell_;  // owns this control
};

// The mark of an accessory type: a chevron, a tick, or an "i" in a circle, drawn in grey or blue.
class AccessoryMark final : public View {
public:
    explicit AccessoryMark(TableViewCellAccessoryType type) : type_(type) {
        setBackgroundColor(std::nullopt);
        // The mark takes no touches itself, so a tap on it is left to the views behind it.
        setUserInteractionEnabled(false);
    }
    void drawRect(const Rect& rect) override {
        auto context = graphics::getCurrentContext();
        if (!context) return;
        const Point c{rect.midX(), rect.midY()};
        context->setLineWidth(2);
        switch (type_) {
        case TableViewCellAccessoryType::DisclosureIndicator:
            context->setStrokeColor(Color::white(0.78f));
            context->moveToPoint(c.x - 3, c.y - 6);
            context->addLineToPoint(c.x + 3, c.y);
            context->addLineToPoint(c.x - 3, c.y + 6);
            context->strokePath();
            break;
        case TableViewCellAccessoryType::Checkmark:
            context->setStrokeColor(Color::rgb(0, 0.48f, 1));
            context->moveToPoint(c.x - 6, c.y);
            context->addLineToPoint(c.x - 2, c.y + 4);
            context->addLineToPoint(c.x + 6, c.y - 5);
            context->strokePath();
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton:
            context->setStrokeColor(Color::rgb(0, 0.48f, 1));
            context->moveToPoint(c.x, c.y - 2);
            context->addLineToPoint(c.x, c.y + 5);
            context->strokePath();
            context->fillRect({c.x - 1, c.y - 6, 2, 2});
            break;
        case TableViewCellAccessoryType::None:
            break;
        }
    }

private:
    TableViewCellAccessoryType type_;
};

}  // namespace

TableViewCell::TableViewCell() : TableViewCell(TableViewCellStyle::Default, std::string()) {}

TableViewCell::TableViewCell(const Rect& frame) : TableViewCell() { setFrame(frame); }

// Parts are only created here, not inserted: weak_from_this is still empty during construction, so
// ensureParts could not run yet. Until then setters just store views, and ensureParts picks up
// whatever is set by that time.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, TableView::kDefaultRowHeight)), reuseIdentifier_(std::move(reuseIdentifier)), style_(style) {
    setBackgroundColor(Color::whiteColor());
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setBackgroundColor(std::nullopt);
    contentView_->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    separatorView_ = std::make_shared<View>();
    separatorView_->setUserInteractionEnabled(false);
    // Stays hidden until setSeparator gives a style other than None.
    separatorView_->setHidden(true);
    reorderControl_ = std::make_shared<ReorderControl>(this);
    reorderControl_->setBackgroundColor(std::nullopt);
    reorderControl_->setHidden(true);
}

TableViewCell::~TableViewCell() = default;

// ---- Parts ----

void TableViewCell::ensureParts() {
    // Runs its work once. A cell not yet owned by a shared_ptr returns without setting the flag,
    // so a later call tries again.
    if (partsInPlace_ || weak_from_this().expired()) return;
    // Set before the inserts, so a nested call returns at once.
    partsInPlace_ = true;
    // Bottom to top: backgrounds, content, accessory, grip, separator; views added by callers
    // stay above them.
    std::size_t index = 0;
    // The index advances only for parts that exist, so the order has no gaps: without backgrounds
    // the content view lands at 0, the next part at 1.
    for (const auto& part : {backgroundView_, selectedBackgroundView_, contentView_}) {
        if (part) insertSubview_atIndex(part, index++);
    }
    // An accessory view wins over the built-in mark; only one of the two is ever in the cell.
    for (const auto& part : {accessoryView_ ? accessoryView_ : accessoryMark_, reorderControl_, separatorView_}) {
        if (part) insertSubview_atIndex(part, index++);
    }
    updateSelectionLook();
    setNeedsLayout();
}

// Covers cells whose accessors were never called: their parts are in place before the cell joins
// its new superview.
void TableViewCell::willMoveToSuperview(const std::shared_ptr<View>& newSuperview) {
    ensureParts();
    View::willMoveToSuperview(newSuperview);
}

std::shared_ptr<View> TableViewCell::contentView() {
    ensureParts();
    return contentView_;
}

// Made on first use, so a cell that shows no text carries no label. The frame comes only from
// layoutLabels, hence the layout request.
std::shared_ptr<Label> TableViewCell::textLabel() {
    ensureParts();
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(graphics::Font::systemFontOfSize(style_ == TableViewCellStyle::Subtitle ? 18 : 17));
        textLabel_->setBackgroundColor(std::nullopt);
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    // The default style has no second label, so callers must expect null here.
    if (style_ == TableViewCellStyle::Default) return nullptr;
    ensureParts();
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setFont(graphics::Font::systemFontOfSize(style_ == TableViewCellStyle::Subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(style_ == TableViewCellStyle::Subtitle ? Color::black() : Color::white(0.56f));
        detailTextLabel_->setBackgroundColor(std::nullopt);
        if (style_ == TableViewCellStyle::Value1) detailTextLabel_->setTextAlignment(TextAlignment::Right);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    ensureParts();
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setContentMode(ContentMode::Center);
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 keeps it beneath everything, including the selected background. Before the parts are
    // in place the view is only stored.
    if (backgroundView_ && partsInPlace_) insertSubview_atIndex(backgroundView_, 0);
    setNeedsLayout();
}

// Creates the grey default on first request, so even a plain read can add a view to the cell.
std::shared_ptr<View> TableViewCell::selectedBackgroundView() {
    if (!selectedBackgroundView_) {
        auto view = std::make_shared<View>(bounds());
        view->setBackgroundColor(Color::white(0.85f));
        setSelectedBackgroundView(view);
    }
    return selectedBackgroundView_;
}

// Passing null while the cell is marked does not leave it bare: updateSelectionLook finds no view
// and creates the default one again.
void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_ && partsInPlace_) insertSubview_belowSubview(selectedBackgroundView_, contentView_);
    updateSelectionLook();
    setNeedsLayout();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    if (accessoryMark_) accessoryMark_->removeFromSuperview();
    accessoryMark_.reset();
    if (type != TableViewCellAccessoryType::None) {
        accessoryMark_ = std::make_shared<AccessoryMark>(type);
        // With an accessory view set, the mark is kept but not inserted; setAccessoryView puts it
        // in once that view is removed.
        if (partsInPlace_ && !accessoryView_) insertSubview_aboveSubview(accessoryMark_, contentView_);
    }
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (partsInPlace_) {
        if (accessoryView_) {
            // The mark leaves the cell but stays in accessoryMark_, ready to return when the view
            // is cleared.
            if (accessoryMark_) accessoryMark_->removeFromSuperview();
            insertSubview_aboveSubview(accessoryView_, contentView_);
        } else if (accessoryMark_) {
            insertSubview_aboveSubview(accessoryMark_, contentView_);
        }
    }
    setNeedsLayout();
}

// ---- States ----

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    updateSelectionLook();
}

void TableViewCell::setSelected_animated(bool selected, bool animated) {
    (void)animated;
    selected_ = selected;
    updateSelectionLook();
}

void TableViewCell::setHighlighted_animated(bool highlighted, bool animated) {
    (void)animated;
    highlighted_ = highlighted;
    updateSelectionLook();
}

// The selected and highlighted flags are kept even with selection style None; only their look is
// suppressed.
void TableViewCell::updateSelectionLook() {
    const bool marked = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    // The getter calls back into this method through setSelectedBackgroundView. The recursion
    // stops after one level because the view is stored before that call.
    if (marked && !selectedBackgroundView_) selectedBackgroundView();
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!marked);
    if (textLabel_) textLabel_->setHighlighted(marked);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(marked);
    if (imageView_) imageView_->setHighlighted(marked);
}

void TableViewCell::setEditing_animated(bool editing, bool animated) {
    (void)animated;
    editing_ = editing;
    // The grip needs both flags; setReorderable applies the same test, so the two may be set in
    // either order.
    reorderControl_->setHidden(!(editing_ && reorderable_));
    // The content moves aside now (the phone animates this layout), so the grip takes touches at once.
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::setEditingStyle(TableViewCellEditingStyle style) {
    editingStyle_ = style;
    setNeedsLayout();
}

void TableViewCell::setReorderable(bool reorderable) {
    reorderable_ = reorderable;
    reorderControl_->setHidden(!(editing_ && reorderable_));
    setNeedsLayout();
}

bool TableViewCell::isReorderControl(const View* view) const {
    return view && (view == reorderControl_.get() || view->isDescendantOfView(reorderControl_.get()));
}

void TableViewCell::setSeparator(TableViewCellSeparatorStyle style, std::optional<Color> color) {
    separatorStyle_ = style;
    separatorView_->setBackgroundColor(color);
    separatorView_->setHidden(style == TableViewCellSeparatorStyle::None);
    setNeedsLayout();
}

void TableViewCell::setSeparatorInset(const EdgeInsets& inset) {
    separatorInset_ = inset;
    setNeedsLayout();
}

// Clears only selection and highlight. Text, image, accessory and editing state survive, so
// whoever reuses the cell must set them again.
void TableViewCell::prepareForReuse() {
    selected_ = false;
    highlighted_ = false;
    updateSelectionLook();
}

// ---- Layout ----

void TableViewCell::layoutSubviews() {
    ensureParts();
    View::layoutSubviews();
    const Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    // Editing moves the content right and makes room for the grip on the right.
    CGFloat left = 0;
    CGFloat right = b.width();
    // The indent needs editing mode, an editing style and shouldIndentWhileEditing_ together; the
    // grip does not depend on it.
    if (editing_ && editingStyle_ != TableViewCellEditingStyle::None && shouldIndentWhileEditing_) left = kEditingIndent;
    const bool gripShows = editing_ && reorderable_;
    if (gripShows) {
        right -= kReorderControlWidth;
        reorderControl_->setFrame({right, 0, kReorderControlWidth, b.height()});
    }
    auto accessory = accessoryView_ ? accessoryView_ : accessoryMark_;
    // Accessories show only outside editing. For a built-in mark in a 320 by 44 cell, right
    // becomes 320 - 30 = 290, the mark takes 290 to 310, and the content is 290 wide.
    if (accessory && !editing_) {
        // A caller's view keeps its own size and is centred vertically: one 24 high in a 44 high
        // cell sits at y = 10.
        Size size = accessoryView_ ? accessoryView_->frame().size : Size{kAccessoryWidth - 10, b.height()};
        right -= size.width + 10;
        accessory->setFrame({right, (b.height() - size.height) / 2, size.width, size.height});
        accessory->setHidden(false);
    } else if (accessory) {
        accessory->setHidden(true);
    }
    // Clamped so that a cell narrower than its indent, grip and accessory gets an empty content
    // view, not a negative width.
    contentView_->setFrame({left, 0, std::max<CGFloat>(right - left, 0), b.height()});
    // One device pixel: at scale 2 the line is 0.5 points high. The lower bound of 1 prevents
    // division by zero.
    const CGFloat hairline = 1.0f / std::max<CGFloat>(contentScaleFactor(), 1);
    separatorView_->setFrame({separatorInset_.left, b.height() - hairline,
                              std::max<CGFloat>(b.width() - separatorInset_.left - separatorInset_.right, 0), hairline});
    layoutLabels(contentView_->bounds());
}

void TableViewCell::layoutLabels(const Rect& content) {
    CGFloat x = kSideMargin;
    // An image view without an image takes no room, so the text starts at the side margin.
    if (imageView_ && imageView_->image()) {
        const Size size = imageView_->image()->size();
        imageView_->setFrame({x, (content.height() - size.height) / 2, size.width, size.height});
        x += size.width + kSideMargin;
    }
    // In a content view 290 wide the text gets 290 - 15 - 15 = 260; with an image 30 wide x is 60
    // and 215 remain.
    const CGFloat width = std::max<CGFloat>(content.width() - x - kSideMargin, 0);
    const CGFloat height = content.height();
    switch (style_) {
    case TableViewCellStyle::Default:
        if (textLabel_) textLabel_->setFrame({x, 0, width, height});
        break;
    case TableViewCellStyle::Subtitle:
        // At height 44 the title spans 0 to 26.4 and the detail 24.2 to 41.8; the frames overlap
        // slightly.
        if (textLabel_) textLabel_->setFrame({x, 0, width, height * 0.6f});
        if (detailTextLabel_) detailTextLabel_->setFrame({x, height * 0.55f, width, height * 0.4f});
        break;
    case TableViewCellStyle::Value1:
    case TableViewCellStyle::Value2:
        // Each label gets half of the width: of 260 points, the text takes 15 to 145 and the
        // detail 145 to 275.
        if (textLabel_) textLabel_->setFrame({x, 0, width / 2, height});
        if (detailTextLabel_) detailTextLabel_->setFrame({x + width / 2, 0, width / 2, height});
        break;
    }
}

}  // namespace platform::ui
