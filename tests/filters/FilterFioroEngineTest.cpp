// The live chain's shape and sizes through rebuilds and updates, and the factory's choices.
#include <gtest/gtest.h>

#include <optional>

#include "filters/FilterFioroChainBuilders.h"
#include "filters/FilterFioroScreenBlendFilter.h"
#include "gpu/RastelContrastFilter.h"
#include "gpu/RastelSaturationFilter.h"
#include "gpu/RastelToneCurveFilter.h"

#include <future>

#include "FilterTestSupport.h"
#include "filters/FilterFioro.h"
#include "filters/FilterFioroFactory.h"
#include "filters/FilterFioroMaskFilter.h"
#include "filters/FilterFioroRGBScatterFilter.h"
#include "filters/FilterFioroVignetteFilter.h"
#include "filters/FilterFioroColorTableFilter.h"
#include "filters/FilterFioroRectBlurFilter.h"
#include "filters/FilterFioroLookupFilter.h"
#include "gpu/RastelBilateralFilter.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelCropFilter.h"
#include "gpu/RastelExposureFilter.h"
#include "gpu/RastelGaussianSelectiveBlurFilter.h"
#include "gpu/RastelSmoothToonFilter.h"
#include "gpu/RastelToonFilter.h"
#include "support/Waits.h"

using namespace filtertest;
using CGRect = platform::graphics::Rect;
using CGSize = platform::graphics::Size;

namespace filter_fioro_engine_test {

// The engine works on the processing queue, so these tests start a rebuild or update from the test
// thread, then read the chain's stages inside RastelRunOnProcessingQueueSync. That way a check
// runs behind the queued work and never beside it. The factory tests need no engine: they link
// stages to a plain source and inspect its targets.
class FilterFioroEngineTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }

    // Rebuilds and waits for the completion.
    void build(FilterFioro& engine, int filterId, const _tFiterFioroParam& param) {
        // The promise lives on this stack frame and the completion refers to it, which is why
        // build waits here before returning. A promise takes its value once; a second set_value
        // throws, so the completion has to run exactly once per rebuild.
        std::promise<void> built;
        engine.setFioroFilter_filerParam_completion(filterId, &param,
                                                    [&](const FilterFioro::Stage&, const FilterFioro::Stage&) { built.set_value(); });
        // The wait has a limit so that a completion that never comes fails the test instead of
        // hanging the whole run.
        ASSERT_EQ(built.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
    }

    // Sets only the two sizes, so that everything else, such as zoom, focus and look strength,
    // keeps the record's defaults until a test changes it.
    static _tFiterFioroParam record(CGSize frame, CGSize screen) {
        _tFiterFioroParam param;
        param.frameBufferSize = frame;
        param.screenPixelSize = screen;
        return param;
    }

    // Tells whether one stage feeds another by comparing object identity. A stage can be both an
    // output and an input, and those base parts may have different addresses, so the destination
    // is cast to RastelInput before the pointers are compared. The source must not be null, since
    // its targets are read straight away.
    template <class T>
    static bool targets(const std::shared_ptr<RastelOutput>& from, const std::shared_ptr<T>& to) {
        for (const auto& target : from->targets()) {
            if (target.get() == dynamic_cast<RastelInput*>(to.get())) return true;
        }
        return false;
    }
};

}  // namespace filter_fioro_engine_test
using namespace filter_fioro_engine_test;

TEST_F(FilterFioroEngineTest, ProcessingSizesFollowTheScreenAndTheMangaLimits) {
    struct Case {
        const char* name;
        int filterId;
        CGSize frame, screen;
        int device;
        bool capture;
        CGSize processing, screenAfter;
        bool forced;
    };
    // The plain look keeps the frame's shape at the screen's width: 1280 x 640 / 720 = 1137.8,
    // hence 1138 and not the screen's 1136. Manga starts from the screen and caps the long side at
    // 1440: 2048 x 1440 / 2732 = 1079.5, hence 1079. On a middle device 1080 x 1920 first becomes
    // 720 x 1280, which is under the cap already; while capturing that reduction is left out and
    // the cap gives 810 x 1440.
    const Case cases[] = {
        {"reduced to the screen", 23, {720, 1280}, {640, 1136}, 2, false, {640, 1138}, {640, 1136}, true},
        {"frame equals screen", 23, {720, 1280}, {720, 1280}, 2, false, {720, 1280}, {720, 1280}, false},
        {"manga, middle device", 54, {2048, 2732}, {2048, 2732}, 1, false, {1079, 1440}, {1079, 1440}, true},
        {"manga, high device", 54, {2048, 2732}, {2048, 2732}, 2, false, {1079, 1440}, {1079, 1440}, true},
        {"manga, capturing", 54, {2048, 2732}, {2048, 2732}, 0, true, {1079, 1440}, {1079, 1440}, true},
        {"manga, 1242 x 2208 high", 54, {1242, 2208}, {1242, 2208}, 2, false, {810, 1440}, {810, 1440}, true},
        // Below the 1440 limit the preview of low and middle devices is a third smaller first.
        {"manga preview, low device", 54, {720, 1280}, {1080, 1920}, 0, false, {720, 1280}, {720, 1280}, true},
        {"manga preview, middle device", 54, {720, 1280}, {1080, 1920}, 1, false, {720, 1280}, {720, 1280}, true},
        {"manga preview, high device", 54, {720, 1280}, {1080, 1920}, 2, false, {810, 1440}, {810, 1440}, true},
        {"manga capture, middle device", 54, {720, 1280}, {1080, 1920}, 1, true, {810, 1440}, {810, 1440}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps one case's sizes out of the next.
        auto engine = std::make_shared<FilterFioro>();
        _tFiterFioroParam param = record(c.frame, c.screen);
        param.performanceDeviceType = c.device;
        param.isCaptureOn = c.capture;
        build(*engine, c.filterId, param);
        RastelRunOnProcessingQueueSync([&] {
            EXPECT_EQ(engine->processingSize(), c.processing);
            // Manga also writes its reduced size into the chain's record as the screen size, while
            // the plain look leaves the screen size as it was given. Both outcomes are covered by
            // screenAfter.
            EXPECT_EQ(engine->chainRecord()->screenPixelSize, c.screenAfter);
        });
    }
}

TEST_F(FilterFioroEngineTest, TheLiveChainHasItsShapeAndUpdatesChangeOnlyWhatTheyMay) {
    // Nothing is written to this folder, so look 42 finds no lookup image. The test depends on
    // that: with an image, the base filter would no longer be the vignette stage.
    ResourceFolder noResources;
    auto engine = std::make_shared<FilterFioro>();
    _tFiterFioroParam param = record({720, 1280}, {720, 1280});
    param.outFocusType = 1;
    param.zoomScale = 2.0f;
    build(*engine, 42, param);
    RastelRunOnProcessingQueueSync([&] {
        EXPECT_EQ(engine->startFilterPtr(), std::shared_ptr<RastelOutput>(engine->cropFilterPtr()));
        EXPECT_TRUE(targets(engine->cropFilterPtr(), engine->exposureFilter()));
        ASSERT_TRUE(std::dynamic_pointer_cast<FilterFioroRectBlurFilter>(engine->focusFilterPtr()));
        EXPECT_TRUE(targets(engine->exposureFilter(), engine->focusFilterPtr()));
        // The focus stage is a group with its own inner stages, so the link onward starts at its
        // terminal filter and not at the group itself.
        EXPECT_TRUE(targets(engine->focusFilterPtr()->terminalFilter(), engine->vignetFilterPtr()));
        // No lookup image here: the look is the vignette stage itself, then the scatter stage.
        EXPECT_EQ(engine->baseFilter(), std::shared_ptr<RastelOutput>(engine->vignetFilterPtr()));
        ASSERT_TRUE(engine->rgbScatterFilterPtr());
        EXPECT_TRUE(targets(engine->rgbScatterFilterPtr(), engine->maskFilterPtr()));
        EXPECT_EQ(engine->endFilterPtr(), std::shared_ptr<RastelOutput>(engine->maskFilterPtr()));
        // Zoom 2 shows half of each side, 1 / 2 = 0.5, centred by an offset of (1 - 0.5) / 2 =
        // 0.25.
        EXPECT_EQ(engine->cropFilterPtr()->cropRegion(), CGRect(0.25f, 0.25f, 0.5f, 0.5f));
    });

    // Zoom 1, focus off, a capture frame: updated in place.
    param.zoomScale = 1.0f;
    // Focus type -1 takes the focus stage out of the running chain. The exposure stage must then
    // be linked directly to the vignette, or the picture would stop at the gap.
    param.outFocusType = -1;
    param.vignetteRect = {0, 0.125f, 1, 0.75f};
    engine->updateFioroFilter_async_completion(&param, false);
    RastelRunOnProcessingQueueSync([&] {
        EXPECT_EQ(engine->cropFilterPtr()->cropRegion(), CGRect(0, 0, 1, 1));
        EXPECT_FALSE(engine->focusFilterPtr());
        EXPECT_TRUE(targets(engine->exposureFilter(), engine->vignetFilterPtr()));
        EXPECT_EQ(engine->vignetFilterPtr()->vignetteArea(), CGRect(0, 0.125f, 1, 0.75f));
        EXPECT_TRUE(engine->maskFilterPtr()->needMask());
        // The mask's vertices run from -1 to 1 while the frame is given in 0 to 1, so the frame's
        // top edge at 0.125 becomes 2 x 0.125 - 1 = -0.75.
        EXPECT_FLOAT_EQ(engine->maskFilterPtr()->firstMaskVertices()[5], -0.75f);
    });
    // Turning the focus on again needs a rebuild.
    param.outFocusType = 1;
    engine->updateFioroFilter_async_completion(&param, false);
    // An update can remove the focus stage but does not create one, so the pointer stays null
    // although the record asks for focus again.
    RastelRunOnProcessingQueueSync([&] { EXPECT_FALSE(engine->focusFilterPtr()); });

    engine->releaseFioroFilter();
    RastelRunOnProcessingQueueSync([&] {
        EXPECT_FALSE(engine->startFilterPtr());
        EXPECT_FALSE(engine->endFilterPtr());
    });
}

// The choice depends on the frame's size and not its position: the first frame is moved to 0.1,
// 0.2 but has full width and height, so it keeps the mask stage. The second has height 0.75 and
// ends in the crop. In both cases exactly one of the two stages exists.
TEST_F(FilterFioroEngineTest, CaptureEndsInTheCaptureCropOnlyWhenTheFrameIsSmaller) {
    struct Case {
        CGRect frame;
        bool captureCrop;
    };
    for (const Case& c : {Case{{0.1f, 0.2f, 1, 1}, false}, Case{{0, 0.125f, 1, 0.75f}, true}}) {
        auto engine = std::make_shared<FilterFioro>();
        _tFiterFioroParam param = record({640, 480}, {640, 480});
        param.isCaptureOn = true;
        param.vignetteRect = c.frame;
        build(*engine, 119, param);
        RastelRunOnProcessingQueueSync([&] {
            EXPECT_EQ(engine->captureCropFilterPtr() != nullptr, c.captureCrop);
            EXPECT_EQ(engine->maskFilterPtr() != nullptr, !c.captureCrop);
            if (c.captureCrop) { EXPECT_EQ(engine->captureCropFilterPtr()->cropRegion(), c.frame); }
        });
    }
}

TEST_F(FilterFioroEngineTest, AnUpdateQueuedBeforeARebuildReachesTheOldChain) {
    auto engine = std::make_shared<FilterFioro>();
    _tFiterFioroParam param = record({640, 480}, {640, 480});
    build(*engine, 119, param);
    // Both results are written on the processing queue through references. They may be read on the
    // test thread only after the promise below is fulfilled, which the later of the two steps
    // does.
    std::shared_ptr<RastelOutput> seenByUpdate, builtStart;
    std::promise<void> done;
    // Hold the queue so both steps are queued before either runs.
    std::promise<void> release;
    // The blocking step waits on a shared_future because that can be copied along with the lambda,
    // which a plain future does not allow.
    RastelRunOnProcessingQueueAsync([f = release.get_future().share()] { f.wait(); });
    engine->updateFioroFilter_completion(&param, [&] { seenByUpdate = engine->startFilterPtr(); });
    // Read while the queue is held, so neither queued step can have replaced the chain yet. This
    // is the chain that the update has to see.
    auto oldStart = engine->startFilterPtr();
    engine->setFioroFilter_filerParam_completion(119, &param, [&](const FilterFioro::Stage& start, const FilterFioro::Stage&) {
        builtStart = start;
        done.set_value();
    });
    release.set_value();
    ASSERT_EQ(done.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
    // If the rebuild swapped the chain when it was called and not when its turn came, the update
    // would see the new start stage here.
    EXPECT_EQ(seenByUpdate, oldStart);
    EXPECT_NE(builtStart, oldStart);
}

TEST_F(FilterFioroEngineTest, GeometryHelpers) {
    // The ratio is width over height. 640 / 1136 = 0.5634 is slightly wider than 720 / 1280 =
    // 0.5625, so the width is the limit and the height is 720 / 0.5634 = 1278. With ratio 1 in
    // 1280 x 720 the height is the limit.
    EXPECT_EQ(FilterFioro::maxSizeInSize_innerRatio({720, 1280}, 640.0f / 1136.0f).width, 720);
    EXPECT_NEAR(FilterFioro::maxSizeInSize_innerRatio({720, 1280}, 640.0f / 1136.0f).height, 1278, 0.01);
    EXPECT_EQ(FilterFioro::maxSizeInSize_innerRatio({1280, 720}, 1.0f), CGSize(720, 720));
    EXPECT_EQ(FilterFioro::cropRegionForZoom(2.0f), CGRect(0.25f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(FilterFioro::cropRegionForZoom(1.0f), CGRect(0, 0, 1, 1));
}

TEST_F(FilterFioroEngineTest, FactoryMakesEachKindOfLookAndFallsBack) {
    ResourceFolder resources;
    resources.writeImage("ObfuscateImages.bundle/lut/daylight.dat", *identityLookup(), true);
    resources.writeImage("ObfuscateImages.bundle/lut/apple3.dat", *identityLookup(), true);
    // Four bytes do not make an image, so this file is found but cannot be decoded. The result has
    // to be the same as for a file that is absent: the source is returned unchanged.
    resources.writeBytes("ObfuscateImages.bundle/lut/aqua.dat", {1, 2, 3, 4});

    struct Case {
        const char* name;
        int filterId;
        int device;
        int pattern;
        // Gets both ends, because some cases are judged by the type of the returned stage and
        // others by what the source was linked to.
        std::function<void(const std::shared_ptr<RastelOutput>& source, const std::shared_ptr<RastelOutput>& look)> check;
        // The lookup look says on the standard output that it found no image.
        bool saysNoImage = false;
    };
    auto isSource = [](const auto& source, const auto& look) { EXPECT_EQ(look, source); };
    const Case cases[] = {
        {"119 is the source", 119, 1, 0, isSource, true},
        {"an unknown id acts as 119", 300, 1, 0, isSource, true},
        {"a negative id acts as 119", -4, 1, 0, isSource, true},
        {"a missing lookup image gives the source", 11, 1, 0, isSource, true},
        {"a damaged lookup image gives the source", 27, 1, 0, isSource, true},
        {"a lookup look", 10, 1, 0,
         [](const auto& source, const auto& look) {
             EXPECT_TRUE(std::dynamic_pointer_cast<FilterFioroLookupFilter>(look));
             EXPECT_NE(look, source);
         }},
        {"apple reads the pattern's image", 37, 1, 2,
         [](const auto&, const auto& look) { EXPECT_TRUE(std::dynamic_pointer_cast<FilterFioroLookupFilter>(look)); }},
        {"cartoon, low device", 50, 0, 0,
         [](const auto&, const auto& look) { EXPECT_TRUE(std::dynamic_pointer_cast<RastelToonFilter>(look)); }},
        {"cartoon, middle device", 50, 1, 0,
         [](const auto&, const auto& look) {
             auto smooth = std::dynamic_pointer_cast<RastelSmoothToonFilter>(look);
             ASSERT_TRUE(smooth);
         }},
        {"stars, low device: one stage", 14, 0, 0,
         [](const auto& source, const auto& look) {
             EXPECT_TRUE(std::dynamic_pointer_cast<FilterFioroColorTableFilter>(look));
             ASSERT_EQ(source->targets().size(), 1u);
             EXPECT_EQ(source->targets()[0].get(), dynamic_cast<RastelInput*>(look.get()));
         }},
        {"stars, middle device: smoothing first", 14, 1, 0,
         [](const auto& source, const auto& look) {
             EXPECT_TRUE(std::dynamic_pointer_cast<FilterFioroColorTableFilter>(look));
             ASSERT_EQ(source->targets().size(), 1u);
             // The returned look is the last stage, so the smoothing stage shows only as the
             // source's single target.
             EXPECT_TRUE(dynamic_cast<RastelBilateralFilter*>(source->targets()[0].get()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = RastelMake<RastelFilter>();
        auto param = std::make_shared<_tFiterFioroParam>();
        param->performanceDeviceType = c.device;
        param->patternId = c.pattern;
        param->frameBufferSize = {720, 1280};
        ::testing::internal::CaptureStdout();
        auto look = FilterFioroCreateBaseFilter(source, c.filterId, 720, 1280, param);
        // Ends the capture started for this case; GoogleTest allows only one capture of standard
        // output at a time. The message is checked both ways, so a look that should find its image
        // fails if it prints the line.
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(said.find("lookup image is nil \n") != std::string::npos, c.saysNoImage) << said;
        ASSERT_TRUE(look);
        c.check(source, look);
    }
    // The smooth toon's radius is 0.2 x max(1, frame width / 216) pixels (0.667 at 720), which
    // the blur keeps in whole pixels.
    for (const auto& [width, radius] : {std::pair<float, float>{720, 1}, {3240, 3}, {5400, 5}}) {
        SCOPED_TRACE(width);
        auto source = RastelMake<RastelFilter>();
        auto param = std::make_shared<_tFiterFioroParam>();
        param->performanceDeviceType = 1;
        param->frameBufferSize = {width, 1000};
        auto smooth = std::dynamic_pointer_cast<RastelSmoothToonFilter>(FilterFioroCreateBaseFilter(source, 50, width, 1000, param));
        ASSERT_TRUE(smooth);
        EXPECT_FLOAT_EQ(smooth->blurRadiusInPixels(), radius);
    }
    EXPECT_EQ(FilterFioroLookupFilter::lookupFileName(2, 0), "ObfuscateImages.bundle/lut/fairy_tale.dat");
    EXPECT_EQ(FilterFioroLookupFilter::lookupFileName(37, 0), "ObfuscateImages.bundle/lut/apple1.dat");
    // Look 119 has no file name at all, which differs from a name whose file is absent.
    EXPECT_EQ(FilterFioroLookupFilter::lookupFileName(119, 0), std::nullopt);
}

TEST_F(FilterFioroEngineTest, StillContrastStretchesThreeTimesUpAndShrinksByAHundredAndTwentiethDown) {
    struct Case {
        float contrast;
        std::optional<float> factor;  // nothing: no contrast stage
    };
    // Upwards the factor is 1 + 3 x contrast / 100, so 50 gives 2.5. Downwards it is 1 + contrast
    // / 120, so -60 gives 0.5 and -100 still leaves 1 / 6 of the contrast instead of flat grey.
    const Case cases[] = {{100, 4.0f}, {50, 2.5f}, {-100, 1.0f / 6}, {-60, 0.5f}, {0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contrast);
        auto source = RastelMake<RastelFilter>();
        _tFiterFioroParam param;
        param.contrast = c.contrast;
        auto tail = FilterFioro::applyBCSFilter(source, param);
        if (!c.factor) {
            EXPECT_EQ(tail, source) << "no stage at all";
            continue;
        }
        auto contrast = std::dynamic_pointer_cast<RastelContrastFilter>(tail);
        ASSERT_TRUE(contrast);
        EXPECT_NEAR(contrast->contrast(), *c.factor, 1e-5);
    }
}

TEST_F(FilterFioroEngineTest, DreamyDesaturatesAlmostFullyBeforeItsScreenBlend) {
    for (const int device : {0, 1}) {
        SCOPED_TRACE(device);
        auto source = RastelMake<RastelFilter>();
        auto param = std::make_shared<_tFiterFioroParam>();
        param->performanceDeviceType = device;
        param->patternId = 3;
        auto look = FilterFioroBuildChain(22, source, param);
        ASSERT_TRUE(look);
        // The stages from the source along the chain.
        std::vector<RastelOutput*> stages;
        // Follows the first target of each stage and stops at one without targets, so it is right
        // only for a chain without branches.
        for (RastelOutput* at = source.get(); at && !at->targets().empty();) {
            at = dynamic_cast<RastelOutput*>(at->targets()[0].get());
            stages.push_back(at);
        }
        // Has to be a fatal check, since the code below indexes up to curve + 2, which is the last
        // entry in both cases.
        ASSERT_EQ(stages.size(), device == 0 ? 3u : 4u) << "smoothing first on a middle device";
        if (device == 1) { EXPECT_TRUE(dynamic_cast<RastelBilateralFilter*>(stages[0])); }
        const std::size_t curve = device == 0 ? 0 : 1;
        EXPECT_TRUE(dynamic_cast<RastelToneCurveFilter*>(stages[curve]));
        auto* saturation = dynamic_cast<RastelSaturationFilter*>(stages[curve + 1]);
        ASSERT_TRUE(saturation);
        EXPECT_FLOAT_EQ(saturation->saturation(), 0.134375f);
        EXPECT_TRUE(dynamic_cast<FilterFioroScreenBlendFilter*>(stages[curve + 2]));
        EXPECT_EQ(stages.back(), look.get());
    }
}

TEST_F(FilterFioroEngineTest, PatternCountsAndNames) {
    const std::pair<int, int> counts[] = {{22, 4}, {37, 3}, {39, 24}, {43, 24}, {44, 24}, {45, 24}, {49, 24},
                                          {46, 32}, {47, 32}, {48, 16}, {0, 0}, {54, 0}, {119, 0}};
    for (auto [id, count] : counts) EXPECT_EQ(FilterFioro::getFilterRandomCount(id), count) << id;
    EXPECT_STREQ(FilterFioroLookName(0), "Original");
    EXPECT_STREQ(FilterFioroLookName(26), "Retro");
    EXPECT_STREQ(FilterFioroLookName(54), "Manga");
    EXPECT_EQ(FilterFioroLookName(55), nullptr);
}

TEST_F(FilterFioroEngineTest, LookupLooksSmoothFirstOnlyWhereTheyShould) {
    ResourceFolder resources;
    resources.writeImage("ObfuscateImages.bundle/lut/original.dat", *identityLookup(), true);
    resources.writeImage("ObfuscateImages.bundle/lut/baby.dat", *identityLookup(), true);
    struct Case {
        int filterId, camera, device;
        bool smoothing;
    };
    // Look 0 smooths only with camera 1 and a device above the low class; look 3 smooths with
    // camera 0 too, but again not on a low device.
    const Case cases[] = {{0, 0, 1, false}, {0, 1, 1, true}, {0, 1, 0, false}, {3, 0, 0, false}, {3, 0, 2, true},
                          {2, 1, 2, false}};
    for (const Case& c : cases) {
        auto source = RastelMake<RastelFilter>();
        auto record = std::make_shared<_tFiterFioroParam>();
        record->cameraPosition = c.camera;
        record->performanceDeviceType = c.device;
        // The returned look is not needed: what was linked to the source tells whether smoothing
        // comes first.
        FilterFioroCreateBaseFilter(source, c.filterId, 8, 8, record);
        const auto linked = source->targets();
        const bool smoothing = linked.size() == 1 && dynamic_cast<RastelBilateralFilter*>(linked[0].get()) != nullptr;
        // Fairy_Tale has no image here: the source is left without any stage.
        if (c.filterId == 2) {
            EXPECT_TRUE(linked.empty());
        } else {
            EXPECT_EQ(smoothing, c.smoothing) << c.filterId << "/" << c.camera << "/" << c.device;
        }
    }
}
