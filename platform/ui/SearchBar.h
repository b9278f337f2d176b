// platform::ui::SearchBar: stands in for the phone's search bar (UISearchBar) as screens use it:
// a stretched background image, the search icon at the left, the text field (reachable, so a
// screen can resize it), and the clear button at the right while there is text. Typing reports
// searchBar_textDidChange; the keyboard's search key searchBarSearchButtonClicked; the clear
// button empties the text and reports the change. The text can be shifted to the right
// (searchTextPositionAdjustment).
// Left out: scope bars, the bookmark and results buttons, prompts, bar tint.
// Main thread only. Tests: tests/platform/ui/SearchBarTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"

namespace platform::ui {

class Button;
class ImageView;
class SearchBar;
class TextField;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBar_textDidChange(SearchBar& searchBar, const std::string& text) { (void)searchBar, (void)text; }
    virtual void searchBarSearchButtonClicked(SearchBar& searchBar) { (void)searchBar; }
};

// The icons a search bar shows (UISearchBarIcon).
enum class SearchBarIcon { Search = 0, Clear = 1 };

class SearchBar : public View, public TextFieldDelegate {
public:
    static constexpr CGFloat kIconSize = 14;
    static constexpr CGFloat kClearSize = 20;

    // The parts are built by make(); a bar made with std::make_shared alone has none until then.
    static std::shared_ptr<SearchBar> make(const Rect& frame);
    explicit SearchBar(const Rect& frame) : View(frame) {}
    std::string className() const override { return "SearchBar"; }

    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::string& text() const;
    // Sets the text without reporting a change (as the phone's property does).
    void setText(std::string text);
    void setPlaceholder(std::string placeholder);
    void setBackgroundImage(std::shared_ptr<graphics::Image> image);
    void setImage_forSearchBarIcon(std::shared_ptr<graphics::Image> image, SearchBarIcon icon);
    // Moves the text (and the placeholder) right by x points.
    void setSearchTextPositionAdjustment(CGFloat x);

    const std::shared_ptr<TextField>& textField() const { return textField_; }
    const std::shared_ptr<ImageView>& searchIconView() const { return searchIcon_; }
    const std::shared_ptr<Button>& clearButton() const { return clearButton_; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;
    void layoutSubviews() override;
    // The clear button's action.
    void clearText();

    bool textFieldShouldReturn(TextField& textField) override;

private:
    void build();
    void textChanged();

    std::weak_ptr<SearchBarDelegate> delegate_;
    std::shared_ptr<ImageView> background_;
    std::shared_ptr<ImageView> searchIcon_;
    std::shared_ptr<TextField> textField_;
    std::shared_ptr<Button> clearButton_;
    CGFloat textAdjustment_ = 0;
};

}  // namespace platform::ui
