// Tour stage "layers": a small layer tree as the editor's stage holds it (a photo, turned and
// mirrored stamps, a dashed selection border, a gradient band), saved as a 320 x 568 screenshot
// at scale 2, then a quarter-turn animation and an implicit move played to their ends on a
// manual clock (with a screenshot half-way), and the canvas composed at 2560 pixels.
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <memory>

#include "Tour.h"
#include "TourSupport.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transaction.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Animation;
using platform::ui::Layer;
using platform::ui::Transform3D;

namespace {

constexpr float kPi = 3.14159265358979f;

// A stamp picture of 80 x 80 points at scale 2: a shape filled with a colour, outlined in white.
std::shared_ptr<const Bitmap> stampPicture(const Path& shape, const Color& color) {
    // The false asks for a context that is not opaque, so the area around the shape stays
    // transparent. At scale 2 the 80 x 80 points make 160 x 160 pixels, which is why stampLayer
    // sets a contents scale of 2.
    auto context = BitmapContext::createImageContext({80, 80}, false, 2);
    if (!context) return nullptr;
    context->setFillColor(color);
    context->fillPath(shape, platform::graphics::FillRule::NonZero);
    context->setStrokeColor(Color::whiteColor());
    context->setLineWidth(3);
    // The fill comes first and the outline is drawn over its edge, half of the 3-point line
    // falling inside the shape. The path is started afresh here so that the stroke holds this
    // shape and nothing else.
    context->beginPath();
    context->addPath(shape);
    context->strokePath();
    return context->makeImage();
}

// A five-pointed star centred on (40, 40) in the 80 x 80 picture. Ten vertices lie 36 degrees
// apart and alternate between radius 36 (even i) and 16 (odd i). The angle starts at -90 degrees,
// so with y growing downwards vertex 0 is the top tip at (40, 4), and vertex 1 is an inner corner
// near (49.4, 27.1).
Path star() {
    Path path;
    for (int i = 0; i < 10; ++i) {
        float r = i % 2 ? 16.0f : 36.0f, a = -kPi / 2 + i * kPi / 5;
        Point p{40 + r * std::cos(a), 40 + r * std::sin(a)};
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    path.closePath();
    return path;
}

// A speech bubble with its tail on the left: a mirror shows at a glance.
Path bubble() {
    Path path;
    path.moveTo({20, 8});
    // Each arc call names the corner to be rounded and a point on the side that leaves it, and
    // draws the straight side up to the arc as well. This first one runs from (20, 8) to (62, 8),
    // then curves round the corner (72, 8) to (72, 18).
    path.addArcToPoint({72, 8}, {72, 54}, 10);
    path.addArcToPoint({72, 54}, {8, 54}, 10);
    path.lineTo({34, 54});
    path.lineTo({12, 74});
    path.lineTo({20, 54});
    path.addArcToPoint({8, 54}, {8, 8}, 10);
    path.addArcToPoint({8, 8}, {72, 8}, 10);
    path.closePath();
    return path;
}

// The photo of the stage: the tour's photo when there is one, else a generated gradient picture.
std::shared_ptr<const Bitmap> stagePhoto(bool& fromFile) {
    std::string file = tourResourcePath("coffee.png");
    if (auto image = platform::graphics::Image::imageWithContentsOfFile(file)) {
        fromFile = true;
        return image->CGImage();
    }
    // Both ways out set the flag, since the caller reports where the photo came from.
    fromFile = false;
    auto context = BitmapContext::createImageContext({300, 400}, true, 1);
    if (!context) return nullptr;
    // Tiles of 20 x 20 cover the picture, with the hue rising along the diagonal. The last tile,
    // at x = 280 and y = 380, gets 660 / 700 = 0.94, so the hue stays below 1 and does not wrap
    // back to the first colour.
    for (int y = 0; y < 400; y += 20)
        for (int x = 0; x < 300; x += 20) {
            context->setFillColor(Color::hsb((x + y) / 700.0f, 0.5f, 0.9f));
            context->fillRect(Rect(static_cast<float>(x), static_cast<float>(y), 20, 20));
        }
    return context->makeImage();
}

std::shared_ptr<Layer> stampLayer(std::shared_ptr<const Bitmap> picture, Point position, float sx, float sy,
                                  float angle, float opacity) {
    auto stamp = Layer::layer();
    // Null actions turn off the implicit animations of these three properties, so that setting
    // them takes effect at once instead of gliding to the new value.
    stamp->setActions({{"position", nullptr}, {"transform", nullptr}, {"contents", nullptr}});
    stamp->setBounds(Rect(0, 0, 80, 80));
    stamp->setPosition(position);
    stamp->setContents(std::move(picture));
    stamp->setContentsScale(2);
    // The scale is applied before the rotation. A negative sx therefore mirrors the picture along
    // its own x axis and the mirrored picture is then turned; in the other order the angle would
    // come out reversed.
    stamp->setTransform(Transform3D::makeScale(sx, sy).concat(Transform3D::makeRotation(angle)));
    stamp->setOpacity(opacity);
    stamp->setValue_forKey(platform::foundation::Value("Stamp"), "LayerType");
    return stamp;
}

// The dashed outline through a layer's four transformed corners, in its superlayer's space.
Path outline(const Layer& layer) {
    // The layer must already be in its superlayer when this is called, as the corners are
    // converted into that space. They are taken in order round the rectangle, so the sides do not
    // cross even when the layer is mirrored. The path is a copy of the moment and does not follow
    // later changes to the layer.
    const Rect b = layer.bounds();
    auto superlayer = layer.superlayer();
    auto corner = [&](float x, float y) { return layer.convertPoint_toLayer({x, y}, superlayer.get()); };
    Path path;
    path.moveTo(corner(b.minX(), b.minY()));
    path.lineTo(corner(b.maxX(), b.minY()));
    path.lineTo(corner(b.maxX(), b.maxY()));
    path.lineTo(corner(b.minX(), b.maxY()));
    path.closePath();
    return path;
}

// Notes when and how the turn ended, for the checks at the end of the stage. A stoppedAt of -1
// means the delegate was not called. The layer is held weakly, so the recorder does not keep it
// alive. wasCurrent compares pointers: the animation reported as stopped must be the very object
// the layer still holds under "rotate".
class StopRecorder : public platform::ui::AnimationDelegate {
public:
    double stoppedAt = -1;
    bool finished = false;
    bool wasCurrent = false;
    std::weak_ptr<Layer> layer;
    void animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool done) override {
        stoppedAt = Clock::now();
        finished = done;
        if (auto l = layer.lock()) wasCurrent = l->animationForKey("rotate") == animation;
    }
};

}  // namespace

bool stageLayers(const fs::path& outDir, StageReport& report) {
    // Animation times are read from this clock rather than the system's, so they can be compared
    // with their nominal durations to within a microsecond however slow the machine is. The start
    // value of 1000 drops out, because results are reported relative to start.
    auto clock = std::make_shared<ManualClock>(1000.0);
    ClockScope clockScope(clock);
    RunLoop& loop = RunLoop::main();

    // ---- The tree: window, photo, gradient band, canvas with stamps, selection border ----
    auto window = Layer::layer();
    window->setFrame(Rect(0, 0, 320, 568));
    window->setBackgroundColor(Color::rgb(0.12f, 0.12f, 0.14f));

    bool photoFromFile = false;
    auto photo = Layer::layer();
    photo->setFrame(Rect(0, 64, 320, 426));
    photo->setContents(stagePhoto(photoFromFile));
    photo->setContentsGravity(platform::ui::ContentsGravity::ResizeAspectFill);
    photo->setMasksToBounds(true);
    // The negative z position keeps the photo behind its siblings, whatever the order in which
    // they are added.
    photo->setZPosition(-100);
    window->addSublayer(photo);

    auto band = platform::ui::GradientLayer::layer();
    band->setFrame(Rect(0, 490, 320, 78));
    band->setColors({Color::rgb(0.95f, 0.45f, 0.3f), Color::rgb(0.3f, 0.2f, 0.6f)});
    // Start and end are in unit coordinates of the band, so the colours run from left to right at
    // mid height.
    band->setStartPoint({0, 0.5f});
    band->setEndPoint({1, 0.5f});
    window->addSublayer(band);

    auto canvas = Layer::layer();
    canvas->setFrame(Rect(0, 64, 320, 426));
    window->addSublayer(canvas);
    // Angles are in radians: this star is turned by 20 degrees, the bubble by -15 and the small
    // star by 90. The closing checks rely on this star's 20 degrees and on the bubble's negative x
    // scale.
    auto turned = stampLayer(stampPicture(star(), Color::rgb(1, 0.75f, 0.1f)), {90, 120}, 1.3f, 1.3f, kPi / 9, 1);
    auto mirrored = stampLayer(stampPicture(bubble(), Color::rgb(0.9f, 0.15f, 0.35f)), {210, 230}, -1.1f, 1.1f,
                               -kPi / 12, 0.75f);
    auto small = stampLayer(stampPicture(star(), Color::rgb(0.2f, 0.7f, 1)), {100, 330}, 0.6f, 0.6f, kPi / 2, 1);
    for (const auto& stamp : {turned, mirrored, small}) canvas->addSublayer(stamp);

    auto border = platform::ui::ShapeLayer::layer();
    border->setActions({{"path", nullptr}, {"strokeColor", nullptr}, {"lineWidth", nullptr}});
    // This has to follow the loop that adds the stamps to the canvas, since outline reads the
    // superlayer. The border then goes into the same canvas, so the converted corners can be used
    // as they are.
    border->setPath(outline(*mirrored));
    border->setFillColor(std::nullopt);
    border->setStrokeColor(Color::whiteColor());
    border->setLineWidth(2);
    border->setLineDashPattern({4, 4});
    border->setShadowColor(Color::rgb(32 / 255.0f, 0, 0, 0.3f));
    border->setShadowOffset({0, 0});
    border->setShadowRadius(0.5f);
    border->setShadowOpacity(1);
    canvas->addSublayer(border);
    // Commits the changes that built the tree, so that the still picture and the animations after
    // it start from a settled state.
    platform::ui::Transaction::flush();

    // ---- Screenshot of the still tree ----
    const auto layerCount = platform::ui::RenderSnapshot::capture(*window)->layerCount();
    if (!writeLayerScreenshot(*window, outDir, "layers.png", "screenshot", report)) return false;

    // ---- Animations on the manual clock: the stage's quarter turn, and an implicit move ----
    auto recorder = std::make_shared<StopRecorder>();
    recorder->layer = turned;
    auto rotate = platform::ui::BasicAnimation::animationWithKeyPath("transform");
    rotate->setFromValue(turned->transform());
    // Only the animation carries the new angle: it goes from 20 to -70 degrees while the layer's
    // own transform stays at 20, which the final check confirms.
    rotate->setToValue(turned->transform().rotated(-kPi / 2));
    rotate->setDuration(0.25);
    // Keeping the animation and filling forwards holds the presentation at -70 degrees after the
    // 0.25 seconds are over. Without this the reading at 0.625 seconds would be back at 20
    // degrees, and the delegate might no longer find the animation under its key.
    rotate->setRemovedOnCompletion(false);
    rotate->setFillMode(platform::ui::FillMode::Forwards);
    rotate->setDelegate(recorder);
    turned->addAnimation_forKey(rotate, "rotate");

    double movedAt = -1;
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setAnimationDuration(0.3);
    // The block captures a local by reference, so it must run before this function returns; the
    // loop below runs well past the 0.3 seconds of the fade.
    platform::ui::Transaction::setCompletionBlock([&] { movedAt = Clock::now(); });
    small->setOpacity(0.4f);  // "opacity" has no null action: it fades over the transaction
    platform::ui::Transaction::commit();

    const double start = Clock::now();
    // Stops half-way through the 0.25-second turn. The angle read here goes into the figures and
    // is not checked.
    loop.runFor(0.125);
    const double midRotation = turned->presentationLayer()->transform().rotationZ();
    if (!writeLayerScreenshot(*window, outDir, "layers-mid-animation.png", "mid-animation screenshot", report)) {
        return false;
    }
    // Brings the total to 0.625 seconds, beyond the end of both the turn (0.25) and the fade
    // (0.3).
    loop.runFor(0.5);
    const double endRotation = turned->presentationLayer()->transform().rotationZ();

    // ---- The canvas composed at 2560 pixels, as a saved photo would be ----
    const double k = 2560.0 / 426.0;
    auto compose = platform::graphics::BitmapContext::createImageContext(
        {static_cast<float>(std::ceil(320 * k)), 2560}, false, 1);
    if (!compose) {
        report.message = "could not make the 2560-pixel context";
        return false;
    }
    compose->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
    compose->scaleCTM(static_cast<float>(k), static_cast<float>(k));
    // The real clock is needed here, as the manual one does not advance while drawing.
    auto began = std::chrono::steady_clock::now();
    // Each layer is drawn in its own coordinate space, so the 64-point offset both have in the
    // window plays no part and they line up at the origin. The photo goes first because between
    // separate calls the order alone decides what lies on top. The window's background and the
    // gradient band are left out.
    photo->renderInContext(*compose);
    canvas->renderInContext(*compose);
    const double composeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    auto composed = platform::graphics::Image::imageWithCGImage(compose->makeImage(), 1);
    if (auto png = composed ? platform::graphics::imagePNGRepresentation(*composed) : std::nullopt) {
        if (FILE* file = std::fopen((outDir / "layers-2560.png").c_str(), "wb")) {
            std::fwrite(png->data(), 1, png->size(), file);
            std::fclose(file);
            report.files.push_back("layers-2560.png");
        }
    }

    // The assignment replaces the whole dictionary. It comes before the verdict, so a failed stage
    // still reports its readings; -1 stands for a callback that did not come.
    report.figures = Dictionary{
        {"layers", static_cast<std::int64_t>(layerCount)},
        {"photo", photoFromFile ? "tour/coffee.png" : "generated"},
        {"screenshotPixels", "640x1136"},
        {"mirroredStampScaleX", static_cast<double>(mirrored->transform().scaleX())},
        {"rotationHalfWay", midRotation},
        {"rotationAtEnd", endRotation},
        {"rotateStoppedAfter", recorder->stoppedAt < 0 ? -1.0 : recorder->stoppedAt - start},
        {"rotateFinished", recorder->finished},
        {"rotateWasCurrentAnimation", recorder->wasCurrent},
        {"transactionCompletedAfter", movedAt < 0 ? -1.0 : movedAt - start},
        {"composedPixels", std::to_string(compose->width()) + "x" + std::to_string(compose->height())},
        {"composeMilliseconds", composeMs},
    };

    // What must hold: the turn ended on time with its delegate told, the model never changed,
    // the implicit fade completed its transaction, and the mirror reads back as a mirror.
    const bool ok = recorder->finished && recorder->wasCurrent && std::fabs(recorder->stoppedAt - start - 0.25) < 1e-6 &&
                    std::fabs(movedAt - start - 0.3) < 1e-6 && std::fabs(endRotation - (kPi / 9 - kPi / 2)) < 1e-4 &&
                    std::fabs(turned->transform().rotationZ() - kPi / 9) < 1e-5 && mirrored->transform().scaleX() < 0 &&
                    composed != nullptr;
    if (!ok) report.message = "the animations or the layer readings did not come out as expected";
    // The turn was set to stay after completion, so it has to be taken off by hand. The verdict is
    // already settled by then.
    turned->removeAllAnimations();
    return ok;
}

}  // namespace snapora::tour
