/*
 * Follows shared URL images from request to report, using a local server and a fresh disk cache
 * for each test. A request returns an object from a registry; it loads from disk or from the
 * server, and then tells its completion and its observers on the main loop, which the tests turn
 * through waitFor. Observers matter beyond the report, because without them a download is neither
 * stored nor reported. Many tests watch lifetimes through weak pointers, as the registry does not
 * own its objects. The button and view tests check how widgets observe such an image and let it
 * go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/TQDiskCache.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "net/TQURLImageObserving.h"
#include "net/TQURLImageView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"
#include "support/ContentServer.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::URL;
using platform::graphics::Image;
using snapora::testing::TestContentServer;
using snapora::tools::ResponseMode;

namespace {

// The same width has to give the same bytes, since one test encodes a second picture and compares
// it with the cached file. The width is free so that a test can make a different picture.
Data pngOfWidth(int width) {
    return *platform::graphics::imagePNGRepresentation(
        *Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(width, 2, 0xFF00FF00)));
}

// Holds the delivered picture but not the URL image that sent it, so a surviving observer does not
// hide a lifetime mistake in the tests with weak pointers.
class Observer : public TQURLImageObserving {
public:
    void URLImage_didLoadImage_error(const std::shared_ptr<TQURLImage>&, const std::shared_ptr<Image>& image,
                                     const std::optional<platform::foundation::Error>& error) override {
        ++reports;
        lastImage = image;
        lastError = error;
    }
    int reports = 0;
    std::shared_ptr<Image> lastImage;
    std::optional<platform::foundation::Error> lastError;
};

class TQURLImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Image objects and cache are both process-wide; leftovers of either could answer a
        // request without a download.
        TQURLImage::resetForTesting();
        TQDiskCache::resetForTesting();
        const Data png = pngOfWidth(6);
        server_->setContent("/res/a.png", std::string(png.begin(), png.end()), "image/png");
        server_->setContent("/res/b.png", std::string(png.begin(), png.end()), "image/png");
    }
    void TearDown() override {
        TQURLImage::resetForTesting();
        TQDiskCache::resetForTesting();
    }

    URL url(const std::string& path) { return *URL::URLWithString(server_.url(path)); }
    // Turns the main loop until the condition holds and returns false when the limit passes.
    // Reports arrive on that loop, so a plain sleep would wait in vain.
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, snapora::testing::kHangLimit); }

    TestContentServer server_;
};

}  // namespace

TEST_F(TQURLImageTest, OneObjectPerURLSharedAcrossScopesAndCompletions) {
    int secondCalls = 0;
    // The first request decides the scope. The second one, for the same URL, gets the existing
    // object, and its own scope and completion are ignored.
    auto first = TQURLImage::imageWithURL_scope(url("/res/a.png"), std::string("campaigns"));
    auto second = TQURLImage::imageWithURL_retry_completion_scope(
        url("/res/a.png"), 0, [&](const auto&, int) { ++secondCalls; }, std::string("TQURLImage/Stamp"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->scope(), "campaigns");
    // A postprocessor makes another identity.
    auto processed = TQURLImage::imageWithURL_postprocessor_scope(
        url("/res/a.png"), TQURLImagePostprocessor{"grey", [](const Image& image) { return Image::imageWithCGImage(image.CGImage()); }},
        std::nullopt);
    // The postprocessor's name is part of the identity, so a changed picture does not replace the
    // plain one under the same URL.
    EXPECT_NE(processed, first);
    // A URL without a postprocessor has "_" in the place of the name, followed by a slash and the
    // full address.
    EXPECT_EQ(TQURLImage::identityKey(url("/res/a.png"), std::nullopt), "_/" + server_.url("/res/a.png"));

    auto observer = std::make_shared<Observer>();
    first->addObserver(observer);
    ASSERT_TRUE(waitFor([&] { return observer->reports > 0; }));
    EXPECT_TRUE(first->image());
    // The completion of the second request is not kept for later either, even though the download
    // has succeeded.
    EXPECT_EQ(secondCalls, 0);
    // Released by everyone: the next request makes a new object.
    first->removeObserver(observer);
    // A weak pointer, so that the check below does not itself keep the object alive.
    std::weak_ptr<TQURLImage> weak = first;
    first.reset();
    second.reset();
    EXPECT_TRUE(weak.expired()) << "the registry does not own its objects";
    auto third = TQURLImage::imageWithURL(url("/res/a.png"));
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->isDownloadingForTesting()) << "a new object, not the released one";
}

TEST_F(TQURLImageTest, DownloadIsStoredAndACachedImageCompletesInsideTheConstructor) {
    int status = -1;
    auto image = TQURLImage::imageWithURL_retry_completion_scope(url("/res/a.png"), 0,
                                                                 [&](const auto&, int value) { status = value; },
                                                                 std::nullopt);
    EXPECT_EQ(image->scope(), "TQURLImage");
    auto observer = std::make_shared<Observer>();
    // Added before the loop turns, because a download that ends without an observer is dropped.
    image->addObserver(observer);
    ASSERT_TRUE(waitFor([&] { return observer->reports == 1; }));
    EXPECT_EQ(status, TQURLImage::kStatusDownloaded);
    ASSERT_TRUE(observer->lastImage);
    EXPECT_FALSE(observer->lastError);
    // The picture is given a scale of 2, so its 6 pixels of width stand for 3 points.
    EXPECT_FLOAT_EQ(observer->lastImage->scale(), 2.0f);
    const Data png = pngOfWidth(6);
    // Compares the stored bytes with the sent ones; decoding and encoding the picture again before
    // storing could change them.
    EXPECT_EQ(TQDiskCache::sharedDiskCache()->dataForRemoteURL_scope(url("/res/a.png"), std::string("TQURLImage")), png)
        << "the downloaded bytes are stored unchanged";
    image->removeObserver(observer);
    // With the last holder gone the next request cannot reuse this object and has to go to the
    // disk cache.
    image.reset();

    // Empties the request log so that any request seen later belongs to the second load.
    server_->clearLog();
    int cachedStatus = -1;
    auto cached = TQURLImage::imageWithURL_retry_completion_scope(url("/res/a.png"), 0,
                                                                  [&](const auto&, int value) { cachedStatus = value; },
                                                                  std::nullopt);
    // Checked without turning the loop, so the completion has to have run inside the call that
    // made the object.
    EXPECT_EQ(cachedStatus, TQURLImage::kStatusCached);
    EXPECT_TRUE(cached->image());
    EXPECT_FALSE(cached->isDownloadingForTesting());
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(TQURLImageTest, FailedAnswersReachObserversAndStoreNothing) {
    struct Case {
        const char* name;
        ResponseMode mode;
        // 0 marks a row whose domain and code are not compared; the test then asks just that an
        // error exists.
        std::int64_t expectedCode;
    };
    const Case cases[] = {
        {"404 with a body", ResponseMode::NotFoundJSON, TQURLImage::kErrorNoData},
        {"body shorter than announced", ResponseMode::ShortBody, 0},
        {"body that is no image", ResponseMode::HTMLBody, TQURLImage::kErrorNotAnImage},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        server_->setMode("/res/b.png", row.mode);
        int status = -1;
        auto image = TQURLImage::imageWithURL_retry_completion_scope(url("/res/b.png"), 0,
                                                                     [&](const auto&, int value) { status = value; },
                                                                     std::nullopt);
        auto observer = std::make_shared<Observer>();
        image->addObserver(observer);
        // Waits for exactly one report, so a failure reported twice in the same turn would not
        // pass.
        ASSERT_TRUE(waitFor([&] { return observer->reports == 1; }));
        EXPECT_EQ(status, TQURLImage::kStatusFailed);
        EXPECT_FALSE(observer->lastImage);
        ASSERT_TRUE(image->error());
        // The two failures recognised by the image class itself carry its own domain. The short
        // body fails in the transfer, so its error is not pinned down here.
        if (row.expectedCode != 0) {
            EXPECT_EQ(image->error()->domain, kTQURLImageErrorDomain);
            EXPECT_EQ(image->error()->code, row.expectedCode);
        }
        // A failed answer must not be stored, or later requests would be served the bad bytes from
        // disk.
        EXPECT_FALSE(TQDiskCache::sharedDiskCache()->isCachedForRemoteURL_scope(url("/res/b.png"),
                                                                                std::string("TQURLImage")));
        // The failed object left the registry: asking again makes a new object that loads again,
        // while the failed one keeps its error.
        auto again = TQURLImage::imageWithURL(url("/res/b.png"));
        // The old object is still held here, so a registry that kept failed entries would return
        // it again.
        EXPECT_NE(again, image);
        EXPECT_TRUE(again->isDownloadingForTesting());
        EXPECT_TRUE(image->error());
        // Removes the observer before the next row starts the same URL again.
        image->removeObserver(observer);
    }
}

TEST_F(TQURLImageTest, WithoutObserversNothingIsStoredOrReported) {
    int calls = 0;
    // Counted before the download starts: its request may reach the server at once.
    const auto before = server_->requests().size();
    auto image = TQURLImage::imageWithURL_retry_completion_scope(url("/res/a.png"), 0,
                                                                 [&](const auto&, int) { ++calls; }, std::nullopt);
    // Proves that the download really started; without this the checks below could pass because
    // nothing had happened.
    ASSERT_TRUE(server_->waitForRequestCount(before + 1, snapora::testing::kHangLimit));
    ASSERT_TRUE(waitFor([&] { return !image->isDownloadingForTesting(); }));
    // The load ran to its end, but with nobody observing it the completion is skipped, no picture
    // is kept and nothing reaches the disk.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(image->image());
    EXPECT_FALSE(TQDiskCache::sharedDiskCache()->isCachedForRemoteURL_scope(url("/res/a.png"),
                                                                            std::string("TQURLImage")));
}

TEST_F(TQURLImageTest, NilURLAndURLWithoutScheme) {
    // No URL gives no object at all, so callers have to expect null.
    EXPECT_EQ(TQURLImage::imageWithURL(std::nullopt), nullptr);
    int status = -1;
    // The text parses but has no scheme, so an object is made and fails at once: the status is set
    // before the loop has turned.
    auto image = TQURLImage::imageWithURL_retry_completion_scope(URL::URLWithString("res/a.png"), 0,
                                                                 [&](const auto&, int value) { status = value; },
                                                                 std::nullopt);
    ASSERT_TRUE(image);
    EXPECT_EQ(status, TQURLImage::kStatusFailed);
    ASSERT_TRUE(image->error());
    EXPECT_EQ(image->error()->code, TQURLImage::kErrorNoScheme);
}

TEST_F(TQURLImageTest, AfterItsLastReportAnImageLivesOnlyAsLongAsItsHolders) {
    // A screen that goes away without removing itself as an observer must not leave the image
    // (and its decoded picture) alive for good once the download has reported.
    server_->setMode("/res/b.png", ResponseMode::NotFoundJSON);
    // One path succeeds and one fails, since the object has to be let go after either kind of
    // report.
    for (const char* path : {"/res/a.png", "/res/b.png"}) {
        SCOPED_TRACE(path);
        auto image = TQURLImage::imageWithURL(url(path));
        auto observer = std::make_shared<Observer>();
        image->addObserver(observer);
        ASSERT_TRUE(waitFor([&] { return observer->reports == 1; }));
        EXPECT_EQ(static_cast<bool>(observer->lastImage), std::string(path) == "/res/a.png");
        std::weak_ptr<TQURLImage> weak = image;
        // The observer goes without removeObserver, as the rule has to hold for holders that
        // forget it.
        observer.reset();
        image.reset();
        // Polled, because the loop may still hold a reference for the turn that delivered the
        // report.
        EXPECT_TRUE(waitFor([&] { return weak.expired(); }));
    }
    // Observed again after its report (a screen that shows it once more): nothing more is to
    // come, so the observer holds nothing either.
    const Data png = pngOfWidth(4);
    // A path that no earlier step of this test has loaded, with a picture of another width.
    server_->setContent("/res/c.png", std::string(png.begin(), png.end()), "image/png");
    auto image = TQURLImage::imageWithURL(url("/res/c.png"));
    auto observer = std::make_shared<Observer>();
    image->addObserver(observer);
    ASSERT_TRUE(waitFor([&] { return observer->reports == 1; }));
    auto late = std::make_shared<Observer>();
    // Observing normally keeps a loading image alive; after the report there is nothing left to
    // wait for, so this must add no such hold.
    image->addObserver(late);
    std::weak_ptr<TQURLImage> weak = image;
    image.reset();
    observer.reset();
    late.reset();
    // Checked at once, without a turn of the loop: nothing but the local pointer may own the image
    // by now.
    EXPECT_TRUE(weak.expired());
}

TEST_F(TQURLImageTest, LastObserverLeavingCancelsTheDownloadAndReleasesTheObject) {
    snapora::tools::ModeSettings slow;
    slow.mode = ResponseMode::Delay;
    // Three seconds, far longer than the test needs, so the download is still running when the
    // observer leaves.
    slow.delayMs = 3000;
    server_->setMode("/res/a.png", slow);
    int calls = 0;
    auto image = TQURLImage::imageWithURL_retry_completion_scope(url("/res/a.png"), 0,
                                                                 [&](const auto&, int) { ++calls; }, std::nullopt);
    std::weak_ptr<TQURLImage> weak = image;
    auto observer = std::make_shared<Observer>();
    image->addObserver(observer);
    image.reset();
    ASSERT_FALSE(weak.expired()) << "an observed image keeps itself alive";
    // lock makes a temporary owner that lives until the end of this statement. The object
    // therefore survives the call and is gone by the next line.
    weak.lock()->removeObserver(observer);
    EXPECT_TRUE(weak.expired());
    // Gives a cancellation wrongly passed on as a failure the time to show up in the counters.
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(observer->reports, 0);
}

TEST_F(TQURLImageTest, ButtonShowsPlaceholderThenTheImageOrTheErrorLook) {
    // A separate picture object, so the comparisons below tell by identity whether the placeholder
    // is still shown.
    const auto placeholder = Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(1, 1, 0xFFFFFFFF));
    const auto errorColor = platform::graphics::Color::rgb(1, 0, 0);
    server_->setMode("/res/b.png", ResponseMode::NotFoundJSON);
    struct Row {
        const char* path;
        bool fails;
    };
    for (const Row row : {Row{"/res/a.png", false}, Row{"/res/b.png", true}}) {
        SCOPED_TRACE(row.path);
        auto button = std::make_shared<TQURLImageButton>(platform::ui::Rect(0, 0, 40, 40));
        button->setErrorBackgroundColor(errorColor);
        button->setShowIndicator(true);
        auto urlImage = TQURLImage::imageWithURL(url(row.path));
        // The placeholder and the indicator appear inside this call, before any part of the
        // download can be reported.
        button->setURLImage_placeholderImage(urlImage, placeholder);
        EXPECT_EQ(button->imageForState(platform::ui::kControlStateNormal), placeholder);
        EXPECT_TRUE(button->indicator()->isAnimating());
        urlImage.reset();  // the button's observation keeps the URL image alive
        // The indicator stops on success and on failure alike, which makes it a usable signal for
        // both rows.
        ASSERT_TRUE(waitFor([&] { return !button->indicator()->isAnimating(); }));
        if (row.fails) {
            // On failure the placeholder stays, centred at its own size on the error colour.
            EXPECT_EQ(button->imageForState(platform::ui::kControlStateNormal), placeholder);
            EXPECT_EQ(button->backgroundColor(), errorColor);
            EXPECT_EQ(button->contentMode(), platform::ui::ContentMode::Center);
        } else {
            // The button still holds its URL image after success. The picture then fills the frame
            // and no background colour is set.
            ASSERT_TRUE(button->URLImage());
            EXPECT_EQ(button->imageForState(platform::ui::kControlStateNormal), button->URLImage()->image());
            EXPECT_FALSE(button->backgroundColor());
            EXPECT_EQ(button->contentMode(), platform::ui::ContentMode::ScaleToFill);
        }
    }
}

TEST_F(TQURLImageTest, ViewSetDirectlyToAnotherImageIgnoresItsFormerURLImage) {
    snapora::tools::ModeSettings slow;
    slow.mode = ResponseMode::Delay;
    // The answer is held back for 300 ms, so the direct assignment below happens before the
    // picture arrives.
    slow.delayMs = 300;
    server_->setMode("/res/a.png", slow);
    const auto own = Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(3, 3, 0xFF0000FF));
    auto view = std::make_shared<TQURLImageView>(platform::ui::Rect(0, 0, 40, 40));
    auto urlImage = TQURLImage::imageWithURL(url("/res/a.png"));
    auto observer = std::make_shared<Observer>();  // keeps the download going after the view leaves
    urlImage->addObserver(observer);
    view->setURLImage(urlImage);
    // Setting a picture directly ends the link to the URL image, so its later report must not
    // overwrite this one.
    view->setImage(own);
    EXPECT_FALSE(view->URLImage());
    ASSERT_TRUE(waitFor([&] { return observer->reports == 1; }));
    // Checked after the report has gone out, the moment at which a forgotten link would have
    // replaced the picture.
    EXPECT_EQ(view->image(), own);

    // Released while observing: the URL image is let go with it once its kept download ends.
    auto other = TQURLImage::imageWithURL(url("/res/b.png"));
    std::weak_ptr<TQURLImage> weakOther = other;
    view->setURLImage(other);
    other.reset();
    EXPECT_FALSE(weakOther.expired());
    // The view is released while the load is still running and without being told to stop
    // observing.
    view.reset();
    EXPECT_TRUE(waitFor([&] { return weakOther.expired(); }));
}

TEST_F(TQURLImageTest, FailedLoadWaitsForTheRetryTimerBeforeReporting) {
    snapora::tools::ModeSettings onceMissing;
    onceMissing.mode = ResponseMode::NotFoundJSON;
    // The first request alone is answered with 404; the next one gets the normal picture.
    onceMissing.times = 1;
    server_->setMode("/res/a.png", onceMissing);
    // Set before the image is created, so that its first failure already waits for the short
    // interval.
    TQURLImage::setRetryInterval(0.2);
    int status = -1;
    auto image = TQURLImage::imageWithURL_retry_completion_scope(url("/res/a.png"), 1,
                                                                 [&](const auto&, int value) { status = value; },
                                                                 std::nullopt);
    auto observer = std::make_shared<Observer>();
    image->addObserver(observer);
    // A single report covers both attempts: the observer hears nothing of the first failure.
    ASSERT_TRUE(waitFor([&] { return observer->reports == 1; }));
    EXPECT_EQ(server_->requestsForPath("/res/a.png").size(), 2u) << "the failure was retried, not reported";
    EXPECT_EQ(status, TQURLImage::kStatusDownloaded);
    EXPECT_TRUE(observer->lastImage);
    // The error of the failed attempt must not linger once the retry has succeeded.
    EXPECT_FALSE(image->error());
    image->removeObserver(observer);
}

// The button's own fade: when its layer's "animateOpacity" animation stops, the layer ends fully
// opaque and the animation is gone; any other animation is left alone.
TEST(TQURLImageButtonTest, TheOpacityAnimationEndsOpaqueAndIsRemoved) {
    auto button = std::make_shared<TQURLImageButton>(platform::ui::Rect{0, 0, 40, 40});
    const auto& layer = button->layer();
    // A value between 0 and 1 that the animation code would not leave by chance, so a change to 1
    // is easy to see.
    layer->setOpacity(0.25f);
    auto fade = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
    // Ten seconds is longer than the test runs, so neither animation ends by itself; the stop is
    // reported by hand below.
    fade->setDuration(10);
    // Uses the same key path as the fade, so the button cannot tell them apart by what they
    // animate.
    auto other = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
    other->setDuration(10);
    layer->addAnimation_forKey(fade, TQURLImageButton::kOpacityAnimationKey);
    layer->addAnimation_forKey(other, "blink");

    // Another animation's end must change neither the opacity nor the running fade.
    button->animationDidStop_finished(other, true);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.25f);
    EXPECT_EQ(layer->animationForKey(TQURLImageButton::kOpacityAnimationKey), fade);

    // For its own fade the button fixes the layer at full opacity and removes the animation;
    // without the fixed value the layer would drop back to 0.25.
    button->animationDidStop_finished(fade, true);
    EXPECT_FLOAT_EQ(layer->opacity(), 1.0f);
    EXPECT_EQ(layer->animationForKey(TQURLImageButton::kOpacityAnimationKey), nullptr);
    EXPECT_EQ(layer->animationForKey("blink"), other);
}
