#pragma once

#include <string>

#include "platform/ui/TableView.h"

// SPXCustomSelectionTableView: a table view that knows whether a touch sequence is under way on
// it (thumbnail tables whose cells draw their own selection). inTouchSequence turns YES when
// touches begin and NO when they end or are cancelled (a drag that scrolls cancels them), each
// before the platform's own handling, so the rows' highlight code already sees the new value.
// Touches reach the table from its cells through the responder chain. Main thread only.
// Tests: tests/ui/widgets/SPXSmallWidgetsTest.cpp
class SPXCustomSelectionTableView : public platform::ui::TableView {
public:
    using platform::ui::TableView::TableView;
    std::string className() const override { return "SPXCustomSelectionTableView"; }

    bool inTouchSequence() const { return inTouchSequence_; }
    void setInTouchSequence(bool inSequence) { inTouchSequence_ = inSequence; }

    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    bool inTouchSequence_ = false;
};
