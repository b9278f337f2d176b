// platform::ui::TableViewCell: stands in for the phone's table cell (UITableViewCell): one row
// of a table view, reused by its reuse identifier.
//
// Reproduced:
// - the styles default, value 1, value 2 and subtitle: textLabel, detailTextLabel (nullptr in the
//   default style) and imageView, made on first use inside the contentView and laid out by the
//   cell (image on the left, text beside it; the subtitle under the title, the value on the
//   right);
// - contentView, backgroundView and selectedBackgroundView (a plain grey one by default, shown
//   while the cell is selected or highlighted unless the selection style is none), the accessory
//   view (accessory type none draws nothing; the other types draw a small mark);
// - selected and highlighted states through the virtual setSelected_animated and
//   setHighlighted_animated, which subclasses override (the labels follow the highlight);
// - editing: setEditing_animated indents the content by kEditingIndent when the row's editing
//   style is not none and it should indent, and shows the reorder control at the right edge
//   when the table lets the row move; a touch on that control drags the row (the table runs it);
// - prepareForReuse (the default clears the selection and highlight), the separator line the
//   table asks for.
// The cell's own subviews (content view, backgrounds, accessory, reorder control) are put in
// place on first use (any accessor, layout, joining a table), because a view cannot hand itself
// out while it is constructed; views a caller adds to the cell go above them.
// Main thread only. Tests: tests/platform/ui/TableViewTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class ImageView;
class Label;
class TableView;

// The phone's cell styles (UITableViewCellStyle).
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
// The phone's selection styles (UITableViewCellSelectionStyle).
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
// The phone's editing styles (UITableViewCellEditingStyle).
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };
// The phone's accessory types (UITableViewCellAccessoryType).
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
// The phone's separator styles (UITableViewCellSeparatorStyle).
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };

class TableViewCell : public View {
public:
    // How far the content moves right in editing mode, and the reorder control's width.
    static constexpr CGFloat kEditingIndent = 38;
    static constexpr CGFloat kReorderControlWidth = 38;

    // The default style without a reuse identifier (initWithFrame:).
    TableViewCell();
    explicit TableViewCell(const Rect& frame);
    // initWithStyle:reuseIdentifier:; an empty identifier: the cell is never reused.
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
    ~TableViewCell() override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle style() const { return style_; }

    // ---- Parts ----
    std::shared_ptr<View> contentView();
    std::shared_ptr<Label> textLabel();
    // nullptr in the default style.
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView();
    void setSelectedBackgroundView(std::shared_ptr<View> view);
    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // A custom accessory replaces the type's mark.
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);

    // ---- States ----
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected_animated(selected, false); }
    virtual void setSelected_animated(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted_animated(highlighted, false); }
    virtual void setHighlighted_animated(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing_animated(editing, false); }
    virtual void setEditing_animated(bool editing, bool animated);
    bool showsReorderControl() const { return showsReorderControl_; }
    void setShowsReorderControl(bool shows) { showsReorderControl_ = shows; }
    bool shouldIndentWhileEditing() const { return shouldIndentWhileEditing_; }
    void setShouldIndentWhileEditing(bool indent) { shouldIndentWhileEditing_ = indent; }
    // The style the table gave this row for editing.
    TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const EdgeInsets& inset);

    // Called before the table hands the cell out again; the default clears selection and
    // highlight. Subclasses that override it call the base.
    virtual void prepareForReuse();

    // ---- View ----
    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) override;

    // ---- Used by the table ----
    std::shared_ptr<TableView> tableView() const { return tableView_.lock(); }
    void setTableView(std::weak_ptr<TableView> table) { tableView_ = std::move(table); }
    void setEditingStyle(TableViewCellEditingStyle style);
    // Whether the reorder control shows while editing (the table decides per row).
    void setReorderable(bool reorderable);
    bool isReorderable() const { return reorderable_; }
    // True for the cell's reorder control (a drag that starts on it moves the row).
    bool isReorderControl(const View* view) const;
    void setSeparator(TableViewCellSeparatorStyle style, std::optional<Color> color);

private:
    void ensureParts();
    void updateSelectionLook();
    void layoutLabels(const Rect& content);

    std::string reuseIdentifier_;
    TableViewCellStyle style_ = TableViewCellStyle::Default;
    std::weak_ptr<TableView> tableView_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    std::shared_ptr<View> accessoryView_;
    std::shared_ptr<View> accessoryMark_;
    std::shared_ptr<View> reorderControl_;
    std::shared_ptr<View> separatorView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::Delete;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::None;
    EdgeInsets separatorInset_{0, 15, 0, 0};
    bool partsInPlace_ = false;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool showsReorderControl_ = false;
    bool shouldIndentWhileEditing_ = true;
    bool reorderable_ = false;
};

}  // namespace platform::ui
