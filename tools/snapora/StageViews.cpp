// Tour stage "views": a small two-screen app in a navigation controller, tapped through with the
// event injector on a manual clock. A list of styles (a scrolling table under a bar with a
// button) is flicked and glides; once it is at rest a tap on a row pushes its detail screen
// (labels, buttons, the back button); a button there shows an alert whose OK is tapped; the back
// button pops. A last flick is stopped by a tap on a row, which chooses nothing. Each step is
// saved as a 640 x 1136 screenshot.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Tour.h"
#include "TourSupport.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngCodec.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;
using platform::ui::IndexPath;
using platform::ui::TableView;
using namespace platform::ui;

namespace {

// A name's position here is its table row, so the row count, the cell texts, the recorded
// selection and the detail screen all follow this order. Twenty names at 56 points a row make 1120
// points of content in a table 504 points high, which leaves a flick room to scroll.
const std::vector<std::string> kStyles = {"Natural", "Vivid",  "Film",   "Mono",  "Sepia",  "Pastel", "Neon",
                                          "Sunset",  "Ocean",  "Forest", "Noir",  "Bloom",  "Retro",  "Frost",
                                          "Amber",   "Candy",  "Dusk",   "Ember", "Glow",   "Haze"};

// One instance is shared by the list, the detail screens and the stage, so what a callback writes
// can be polled from outside. The value -1 means nothing was chosen yet; 0 could not serve, as it
// is a valid row and a valid button index.
struct Progress {
    int selectedRow = -1;
    int alertButton = -1;
    int aboutTaps = 0;
};

// An instance must be owned by a shared_ptr, because both viewDidLoad and showAlert call
// shared_from_this. It acts as the delegate of its own alert, which is how the chosen button
// reaches the shared Progress.
class DetailController : public ViewController, public AlertViewDelegate {
public:
    DetailController(std::string style, std::shared_ptr<Progress> progress)
        : style_(std::move(style)), progress_(std::move(progress)) {
        setTitle(style_);
    }

    // The button stays null until this has run, so code outside waits for the screen to be visible
    // before it reads it.
    void viewDidLoad() override {
        auto root = view();
        root->setBackgroundColor(Color::white(0.95));
        auto swatch = std::make_shared<View>(Rect{20, 24, 280, 160});
        // The hue comes from the length of the name: "Vivid" has 5 letters, giving 5 / 7, about
        // 0.71, and "Natural" has 7, giving 0. The cast follows the remainder but precedes the
        // division, which would otherwise always yield 0. Names of equal length share a colour.
        swatch->setBackgroundColor(Color::hsb(static_cast<double>(style_.size() % 7) / 7.0, 0.55, 0.9));
        swatch->layer()->setCornerRadius(12);
        root->addSubview(swatch);
        addLabel(Rect{20, 200, 280, 30}, style_ + " style", Font::boldSystemFontOfSize(22), Color::black());
        addLabel(Rect{20, 235, 280, 44}, "Tap the button to try it on the current photo.", Font::systemFontOfSize(15),
                 Color::white(0.35))
            ->setNumberOfLines(2);
        button = std::make_shared<Button>();
        button->setFrame(Rect{60, 300, 200, 44});
        button->setBackgroundColor(Color::rgb(0, 0.478, 1));
        button->layer()->setCornerRadius(8);
        button->setTitle_forState("Apply style", kControlStateNormal);
        button->setTitleColor_forState(Color::white(1), kControlStateNormal);
        button->setTitleColor_forState(Color::white(1, 0.5), kControlStateHighlighted);
        // The controller holds the button and the button holds this handler, so a strong pointer
        // in the capture would keep all of them alive in a cycle. A tap after the controller is
        // gone finds an empty lock and does nothing.
        std::weak_ptr<DetailController> weakSelf = std::static_pointer_cast<DetailController>(shared_from_this());
        button->addTarget_action_forControlEvents(
            {}, "applyTapped",
            [weakSelf](Control&, Event*) {
                if (auto self = weakSelf.lock()) self->showAlert();
            },
            kControlEventTouchUpInside);
        root->addSubview(button);
    }

    void showAlert() {
        auto alert = std::make_shared<AlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            "Apply " + style_ + "?", "The style replaces the one on your photo.",
            std::static_pointer_cast<DetailController>(shared_from_this()), "Cancel", {"OK"});
        alert->show();
        // Kept so that the stage can wait for the alert and find its buttons. A later alert
        // replaces the pointer.
        alert_ = alert;
    }

    // Cancel is 0 and OK is 1, the value the stage expects. Writing either one ends the stage's
    // wait for something other than -1.
    void alertView_clickedButtonAtIndex(AlertView&, int buttonIndex) override { progress_->alertButton = buttonIndex; }

    std::shared_ptr<Button> button;
    std::shared_ptr<AlertView> alert_;

private:
    // Adds the label to the view before returning it, so a caller uses the result only for further
    // settings, such as the two-line limit of the hint.
    std::shared_ptr<Label> addLabel(const Rect& frame, const std::string& text, std::shared_ptr<Font> font, Color color) {
        auto label = std::make_shared<Label>(frame);
        label->setText(text);
        label->setFont(std::move(font));
        label->setTextColor(color);
        view()->addSubview(label);
        return label;
    }

    std::string style_;
    std::shared_ptr<Progress> progress_;
};

class ListController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit ListController(std::shared_ptr<Progress> progress) : progress_(std::move(progress)) { setTitle("Styles"); }

    // The table itself is the controller's view, with no container around it. It has to be created
    // here, since viewDidLoad uses it straight away.
    void loadView() override {
        table = std::make_shared<TableView>(Rect{0, 0, 320, 504});
        table->setRowHeight(56);
        setView(table);
    }

    void viewDidLoad() override {
        // Done here and not in the constructor, where no shared_ptr owns the object yet and
        // shared_from_this would throw.
        auto self = std::static_pointer_cast<ListController>(shared_from_this());
        table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
        // The handler captures the counter's owner and not the controller, so the bar button does
        // not keep the list alive.
        auto progress = progress_;
        navigationItem()->setRightBarButtonItem(BarButtonItem::itemWithTitle(
            "About", BarButtonItemStyle::Plain, [progress](BarButtonItem&) { ++progress->aboutTaps; }));
    }

    std::int64_t tableView_numberOfRowsInSection(TableView&, std::int64_t) override {
        return static_cast<std::int64_t>(kStyles.size());
    }

    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                   const IndexPath& indexPath) override {
        // A reused cell still carries the texts of the row it showed before, so everything that
        // differs by row is set again below, for new and reused cells alike.
        auto cell = tableView.dequeueReusableCellWithIdentifier("StyleCell");
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "StyleCell");
        const auto& name = kStyles[static_cast<std::size_t>(indexPath.row())];
        cell->textLabel()->setText(name);
        cell->detailTextLabel()->setText("Style " + std::to_string(indexPath.row() + 1) + " of " +
                                         std::to_string(kStyles.size()));
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }

    // The new controller is stored in detail before the push, and the same pointer is pushed; the
    // stage compares the two to recognise the screen. Each selection builds a fresh controller,
    // replacing the last one held here.
    void tableView_didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        tableView.deselectRowAtIndexPath_animated(indexPath, true);
        progress_->selectedRow = static_cast<int>(indexPath.row());
        detail = std::make_shared<DetailController>(kStyles[static_cast<std::size_t>(indexPath.row())], progress_);
        navigationController()->pushViewController_animated(detail, true);
    }

    std::shared_ptr<TableView> table;
    std::shared_ptr<DetailController> detail;

private:
    std::shared_ptr<Progress> progress_;
};

// The list of styles in a navigation controller (its bar opaque), the root of a key window.
struct StylesScreen {
    std::shared_ptr<Progress> progress;
    std::shared_ptr<Window> window;
    std::shared_ptr<ListController> list;
    std::shared_ptr<NavigationController> navigation;
};

StylesScreen showStylesScreen() {
    auto progress = std::make_shared<Progress>();
    auto window = std::make_shared<Window>();
    window->setBackgroundColor(Color::white(1));
    auto list = std::make_shared<ListController>(progress);
    auto navigation = NavigationController::initWithRootViewController(list);
    navigation->navigationBar()->setTranslucent(false);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    return {progress, window, list, navigation};
}

}  // namespace

ViewsScreen showViewsScreen() {
    auto [progress, window, list, navigation] = showStylesScreen();
    std::weak_ptr<NavigationController> weakNavigation = navigation;
    // Looks the view up at each call instead of keeping it, and answers null once the navigation
    // controller is gone or the bar has no right item, so callers must check the result.
    auto about = [weakNavigation]() -> std::shared_ptr<View> {
        auto navigation = weakNavigation.lock();
        auto items = navigation ? navigation->navigationBar()->rightItemViews() : std::vector<std::shared_ptr<View>>{};
        return items.empty() ? nullptr : items.front();
    };
    // This pointer addresses only the counter but shares ownership of the whole Progress, so the
    // count stays readable for as long as the caller holds it.
    return {window, about, std::shared_ptr<int>(progress, &progress->aboutTaps), navigation};
}

// A screenshot that cannot be saved, or too few visible rows, ends the stage at once. Wrong
// behaviour of the screen does not: results are gathered along the way and judged together at the
// end, so one run reports all that went wrong.
bool stageViews(const fs::path& outDir, StageReport& report) {
    // Set before the screen is built, so that its timing runs on the manual clock from the start.
    ClockScope clockScope(std::make_shared<ManualClock>(2000.0));
    RunLoop& loop = RunLoop::main();
    auto [progress, window, list, navigation] = showStylesScreen();
    loop.runFor(0.1);

    const ScreenShooter shoot(outDir, report);
    if (!shoot("views-list.png")) return false;

    // The bar's button, then a flick up the list. The list glides on after the finger lifts, and
    // a tap that lands while it moves only stops it: the row is tapped once the list is at rest.
    auto table = list->table;
    auto atRest = [&] { return !table->isTracking() && !table->isDragging() && !table->isDecelerating(); };
    auto about = navigation->navigationBar()->rightItemViews().at(0);
    EventInjector::tap(centreInWindow(about), window);
    // The finger travels 200 points up in 0.3 s, about 667 points a second, and lifts while
    // moving. The glide is read directly afterwards, before the wait for rest lets it run out.
    EventInjector::drag(Point{160, 450}, Point{160, 250}, 0.3, window);
    const bool glidedAfterFlick = table->isDecelerating();
    const bool cameToRest = waitFor(atRest);
    const double scrolled = table->contentOffset().y;
    if (!shoot("views-list-scrolled.png")) return false;

    // A tap on the first fully visible row pushes its detail screen.
    const auto visible = table->indexPathsForVisibleRows();
    if (visible.size() < 2) {
        report.message = "no rows visible";
        return false;
    }
    // The first visible row may be partly cut off at the top, so the second is taken. At an offset
    // of 300, row 5 spans 280 to 336 and is cut, while row 6 starts at 336 and shows whole.
    const IndexPath target = visible[1];
    // The row's rectangle is in the table's scrolled content; converting it to window coordinates
    // takes the offset into account, as the injected tap needs.
    const Rect rowRect = table->convertRect_toView(table->rectForRowAtIndexPath(target), nullptr);
    tapWhenTouchable(Point{rowRect.origin.x + 100, rowRect.origin.y + rowRect.size.height / 2}, window);
    auto pushedDetail = [&] {
        auto detail = list->detail;
        return detail && navigation->topViewController() == detail && detail->isVisible();
    };
    const bool pushed = waitFor(pushedDetail);
    loop.runFor(0.6);  // the push's slide, ended before the screenshot
    // Null when the tap selected nothing. The steps below check for that and carry on, leaving the
    // failure to the final list.
    auto detail = list->detail;
    if (!shoot("views-detail.png")) return false;

    // The detail's button shows an alert; OK closes it.
    if (detail) tapWhenTouchable(centreInWindow(detail->button), window);
    waitFor([&] { return detail && detail->alert_ && detail->alert_->isVisible(); });
    loop.runFor(0.5);  // the alert's appearance, ended before the screenshot and the tap on OK
    if (!shoot("views-alert.png")) return false;
    auto alert = detail ? detail->alert_ : nullptr;
    // The buttons count from Cancel at 0, so index 1 is OK.
    if (alert && alert->buttonAtIndex(1)) tapWhenTouchable(centreInWindow(alert->buttonAtIndex(1)), nullptr);
    waitFor([&] { return progress->alertButton != -1; });
    loop.runFor(0.5);  // the alert's fade

    // Back to the list.
    if (auto back = navigation->navigationBar()->backButton()) tapWhenTouchable(centreInWindow(back), window);
    // This also holds at once if no detail screen was ever pushed; that case is caught by pushed,
    // not here.
    const bool poppedBack = waitFor([&] { return navigation->topViewController() == list && list->isVisible(); });
    loop.runFor(0.6);  // the pop's slide
    if (!shoot("views-back.png")) return false;

    // A flick back down, and a tap on a row while the list still glides: the list stops where it
    // is, and no row is chosen.
    const int rowBefore = progress->selectedRow;
    waitUntilTouchable();
    EventInjector::drag(Point{160, 250}, Point{160, 450}, 0.3, window);
    const bool glidedBeforeTap = table->isDecelerating();
    EventInjector::tap(Point{160, 300}, window);
    // No wait stands between the tap and this check, so the list is not given time to glide to its
    // own end first.
    const bool tapStoppedGlide = atRest();
    // The row number alone would miss a tap that chose the same row again; the top controller
    // reveals that, since any selection pushes a screen.
    const bool tapWhileGlidingChoseNothing = progress->selectedRow == rowBefore && navigation->topViewController() == list;

    // Filled in before the verdict, so the figures are there for a failed run too.
    report.figures = {{"aboutTaps", progress->aboutTaps},
                      {"listGlidedAfterFlick", glidedAfterFlick},
                      {"listOffsetAtRest", scrolled},
                      {"selectedRow", progress->selectedRow},
                      {"pushed", pushed},
                      {"alertButton", progress->alertButton},
                      {"poppedBack", poppedBack},
                      {"listGlidedBeforeTap", glidedBeforeTap},
                      {"tapWhileGlidingStoppedList", tapStoppedGlide},
                      {"tapWhileGlidingChoseNothing", tapWhileGlidingChoseNothing}};
    std::vector<std::string> missed;
    if (progress->aboutTaps != 1) missed.push_back("the About button took " + std::to_string(progress->aboutTaps) + " taps, not 1");
    if (!glidedAfterFlick || !glidedBeforeTap) missed.push_back("a flick did not leave the list gliding");
    if (!cameToRest) missed.push_back("the list did not come to rest");
    if (scrolled <= 50) missed.push_back("the flick scrolled the list " + std::to_string(scrolled) + " points");
    if (progress->selectedRow != target.row() || !pushed) missed.push_back("the tap on a row at rest pushed no detail screen");
    if (progress->alertButton != 1) missed.push_back("the alert's OK was not taken");
    if (!poppedBack) missed.push_back("the back button did not return to the list");
    // Judged only if the list was gliding. On a list already at rest the tap may rightly choose a
    // row, and the missing glide is reported above.
    if (glidedBeforeTap && !tapStoppedGlide) missed.push_back("a tap while the list glided did not stop it");
    if (glidedBeforeTap && !tapWhileGlidingChoseNothing) missed.push_back("a tap while the list glided chose a row");
    const bool ok = missed.empty();
    // The separator goes in only once the message has text, so two misses read "first; second".
    for (const auto& what : missed) report.message += (report.message.empty() ? "" : "; ") + what;
    window->setHidden(true);
    return ok;
}

}  // namespace snapora::tour
