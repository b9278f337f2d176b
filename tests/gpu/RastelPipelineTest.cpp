// Filter pipelines from lists and configurations (the fixture property list builds the chain that
// code builds), the frame buffer's delays, the transform filter's geometry and the solid colour
// generator.
#include <gtest/gtest.h>

#include <cmath>

#include "GpuTestSupport.h"
#include "gpu/RastelBuffer.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFilterGroup.h"
#include "gpu/RastelFilterPipeline.h"
#include "gpu/RastelRawDataInput.h"
#include "gpu/RastelVignetteFilter.h"
#include "gpu/filters/RastelBrightnessFilter.h"
#include "gpu/filters/RastelFilterCatalogue.h"
#include "gpu/filters/RastelSepiaFilter.h"
#include "gpu/filters/RastelSolidColorGenerator.h"
#include "gpu/filters/RastelTransformFilter.h"
#include "support/TestSupport.h"

using namespace gputest;
using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::graphics::Size;

namespace rastel_pipeline_test {

// Skips its tests where GL is missing, since they render or build real filters.
class RastelPipelineTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

// Builds the smallest configuration: a "Filters" array with a single entry. The attributes map an
// operation's name, with its colon, to a string such as "float(0.5)" that spells type and value.
Dictionary oneFilter(const std::string& name, Dictionary attributes) {
    Dictionary entry;
    entry["FilterName"] = Value(name);
    entry["Attributes"] = Value(std::move(attributes));
    Dictionary configuration;
    configuration["Filters"] = Value(Array{Value(std::move(entry))});
    return configuration;
}

}  // namespace rastel_pipeline_test
using namespace rastel_pipeline_test;

TEST_F(RastelPipelineTest, TheFixtureConfigurationBuildsTheChainCodeBuilds) {
    auto input = makeTestCard(24, 16);
    auto source = RastelMake<TestImageSource>(input);
    auto sink = std::make_shared<RecordingTarget>();
    auto pipeline = RastelFilterPipeline::initWithConfigurationFile_input_output(
        snapora::testing::fixturePath("gpu/pipeline.plist").string(), source, sink);
    ASSERT_TRUE(pipeline);
    ASSERT_EQ(pipeline->filters().size(), 3u);
    // The list holds a more general filter type, while capturing needs a RastelFilter, so the last
    // entry has to be one.
    auto last = std::dynamic_pointer_cast<RastelFilter>(pipeline->filters().back());
    ASSERT_TRUE(last);
    auto fromConfiguration = captureFrame(*last, *source);
    // The sink behind the last filter received the frame too, so capturing does not take it away
    // from the chain's output.
    EXPECT_EQ(sink->calls.back(), "frame 0 1/30");

    // These settings mirror gpu/pipeline.plist; a change on one side only breaks the exact
    // comparison below.
    auto sepia = RastelMake<RastelSepiaFilter>();
    sepia->setIntensity(0.7f);
    auto brightness = RastelMake<RastelBrightnessFilter>();
    brightness->setBrightness(0.1f);
    auto vignette = RastelMake<RastelVignetteFilter>();
    vignette->setVignetteCenter({0.4f, 0.6f});
    vignette->setVignetteStart(0.2f);
    // A second source over the same card, because the first one is already wired to the chain from
    // the file.
    auto codeSource = RastelMake<TestImageSource>(input);
    // With no output given, the chain simply ends at the vignette, where the frame is captured.
    RastelFilterPipeline built({sepia, brightness, vignette}, codeSource, nullptr);
    auto fromCode = captureFrame(*vignette, *codeSource);
    ASSERT_TRUE(fromConfiguration && fromCode);
    EXPECT_EQ(maxDifference(*fromConfiguration, *fromCode), 0);
    // Two chains that did nothing would also be equal, so this makes sure that the filters had an
    // effect.
    EXPECT_GT(maxDifference(*fromConfiguration, *input), 10) << "the chain changed the picture";
}

TEST_F(RastelPipelineTest, ConfigurationsThatDoNotParseMakeNoPipeline) {
    const struct {
        const char* name;
        Dictionary configuration;
    } cases[] = {
        {"no Filters", Dictionary{}},
        {"unknown class", oneFilter("RastelNoSuchFilter", {})},
        {"operation the class lacks", oneFilter("RastelSepiaFilter", {{"setBrightness:", Value(std::string("float(1)"))}})},
        {"point with one number", oneFilter("RastelVignetteFilter", {{"setVignetteCenter:", Value(std::string("CGPoint(0.5)"))}})},
        {"unknown type word", oneFilter("RastelBrightnessFilter", {{"setBrightness:", Value(std::string("double(0.5)"))}})},
        {"a point where a float goes", oneFilter("RastelBrightnessFilter", {{"setBrightness:", Value(std::string("CGPoint(1, 2)"))}})},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so a message logged by an earlier row cannot satisfy this one.
        snapora::testing::LogCapture log;
        EXPECT_FALSE(RastelFilterPipeline::initWithConfiguration_input_output(c.configuration, nullptr, nullptr)) << c.name;
        EXPECT_TRUE(log.contains("Sorry, a parsing error occurred.")) << c.name;
    }
    // A file that cannot be read ends the same way as one that does not parse: no pipeline.
    EXPECT_FALSE(RastelFilterPipeline::initWithConfigurationFile_input_output("/no/such.plist", nullptr, nullptr));
}

TEST_F(RastelPipelineTest, ValuesAreReadUpToTheirFirstComma) {
    // "float(0,5)" passes 0: the value stops at the comma.
    auto parsed = RastelFilterPipeline::parseConfiguration(
        oneFilter("RastelBrightnessFilter", {{"setBrightness:", Value(std::string("float(0,5)"))}}));
    ASSERT_TRUE(parsed);
    // The cast relies on the configuration above having named this very class.
    EXPECT_EQ(std::static_pointer_cast<RastelBrightnessFilter>(parsed->front())->brightness(), 0.0f);
    // In a point the comma separates the two numbers, and the spaces after it are skipped: the
    // result is x 0.25 and y 0.75.
    auto point = RastelFilterPipeline::parseConfiguration(
        oneFilter("RastelVignetteFilter", {{"setVignetteCenter:", Value(std::string("CGPoint(0.25,   0.75)"))}}));
    ASSERT_TRUE(point);
    const auto center = std::static_pointer_cast<RastelVignetteFilter>(point->front())->vignetteCenter();
    EXPECT_FLOAT_EQ(center.x, 0.25f);
    EXPECT_FLOAT_EQ(center.y, 0.75f);
    // A key without ":" is called without reading its value.
    EXPECT_TRUE(RastelFilterPipeline::parseConfiguration(
        oneFilter("RastelSepiaFilter", {{"useNextFrameForImageCapture", Value(std::string("anything"))}})));
    // Guards against a catalogue that has lost a good part of its entries.
    EXPECT_GT(RastelFilterCatalogue::classNames().size(), 40u);
}

TEST_F(RastelPipelineTest, EditingTheListRewiresTheChain) {
    auto source = RastelMake<TestImageSource>(makeSolid(4, 4, 10, 20, 30));
    auto sink = std::make_shared<RecordingTarget>();
    auto a = RastelMake<RastelBrightnessFilter>();
    auto b = RastelMake<RastelSepiaFilter>();
    // The same filter stands in the list twice, to show that removal goes by identity and not by
    // position.
    RastelFilterPipeline pipeline({a, b, a}, source, sink);
    pipeline.removeFilter(a);  // both places
    ASSERT_EQ(pipeline.filters().size(), 1u);
    EXPECT_EQ(source->targets().size(), 1u);
    // The cast gives the filter the type that the target list holds, so both sides are compared as
    // RastelInput addresses.
    EXPECT_EQ(source->targets()[0].get(), static_cast<RastelInput*>(b.get()));
    pipeline.removeAllFilters();
    // Still a single target: the link to the removed filter was replaced, not kept next to the new
    // one.
    ASSERT_EQ(source->targets().size(), 1u);
    EXPECT_EQ(source->targets()[0], sink) << "producer straight to consumer";
    pipeline.addFilter(a);
    // Index 0 puts this filter ahead of the one already there, so the order becomes b, a and the
    // sink must hang on a, the last.
    pipeline.addFilter_atIndex(b, 0);
    EXPECT_EQ(pipeline.filters(), (std::vector<RastelFilterPipeline::Filter>{b, a}));
    EXPECT_EQ(a->targets()[0], sink);
}

TEST_F(RastelPipelineTest, TheBufferDelaysFramesByItsSize) {
    // Each frame a colour of its own; the sink reads what reached it through a capture filter.
    auto run = [](unsigned size, int frames, std::vector<int> shrinkAt = {}) {
        // The chain is input, buffer, then a plain filter whose only job is to make the buffer's
        // output readable.
        auto buffer = RastelMake<RastelBuffer>();
        buffer->setBufferSize(size);
        auto after = RastelMake<RastelFilter>();
        buffer->addTarget(after);
        std::vector<int> seen;
        std::vector<std::uint8_t> bytes(4 * 4, 0);
        auto input = RastelMake<RastelRawDataInput>(bytes.data(), Size(2, 2));
        input->addTarget(buffer);
        for (int n = 1; n <= frames; ++n) {
            // The optional pair holds a frame number and a new size, applied just before that
            // frame is sent. With size 3, frame 4 puts out 1 and leaves 2, 3 and 4 held; shrinking
            // to 1 before frame 5 drops 4 and 3, so 2 comes out next.
            if (!shrinkAt.empty() && shrinkAt[0] == n) buffer->setBufferSize(static_cast<unsigned>(shrinkAt[1]));
            // Red is the third byte of each pixel. Frame n is painted n * 10, so dividing by 10
            // below gives the frame number back; a byte has room for 25 frames.
            for (int i = 0; i < 4; ++i) bytes[i * 4 + 2] = static_cast<std::uint8_t>(n * 10);  // red
            input->updateDataFromBytes_size(bytes.data(), Size(2, 2));
            // Has to be asked for before each frame is processed, or there is nothing to fetch
            // afterwards.
            after->useNextFrameForImageCapture();
            input->processDataForTimestamp(MediaTime::make(n, 30));
            auto frame = after->newCGImageFromCurrentlyProcessedOutput();
            // The -1 marks a step that gave no image, so a gap shows up in the list instead of
            // shortening it.
            seen.push_back(frame ? pixelOf(*frame, 0, 0).r / 10 : -1);
        }
        return seen;
    };
    // While the buffer fills, frames pass straight through. With size 1, frame 1 passes, then
    // frame 2 puts out 1 and frame 3 puts out 2. With size 2, frames 1 and 2 pass, then 3 and 4
    // put out 1 and 2.
    EXPECT_EQ(run(1, 3), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(run(2, 4), (std::vector<int>{1, 2, 1, 2}));
    // Shrinking from 3 to 1 before frame 5 drops the newest: the oldest kept one comes next.
    EXPECT_EQ(run(3, 5, {5, 1}), (std::vector<int>{1, 2, 3, 1, 2}));
    // From 3 to 1 while only two are held: both (3 - 1) go, so frame 3 passes through at once.
    EXPECT_EQ(run(3, 4, {3, 1}), (std::vector<int>{1, 2, 3, 3}));
    auto buffer = RastelMake<RastelBuffer>();
    // A size of 0 is raised to 1, so the buffer has room for at least one frame.
    buffer->setBufferSize(0);
    EXPECT_EQ(buffer->bufferSize(), 1u);
}

TEST_F(RastelPipelineTest, TransformGeometry) {
    auto transform = RastelMake<RastelTransformFilter>();
    // The ortho matrix of the anchored, aspect-ignoring case: k 4 and translations -1.
    transform->setIgnoreAspectRatio(true);
    transform->setAnchorTopLeft(true);
    const GPUMatrix4x4 m = transform->orthographicMatrix();
    // A scale of 2 with an offset of -1 takes 0 to -1 and 1 to 2 - 1 = 1, so the range 0 to 1
    // fills the whole of clip space.
    EXPECT_FLOAT_EQ(m.one.one, 2.0f);
    EXPECT_FLOAT_EQ(m.one.four, -1.0f);
    EXPECT_FLOAT_EQ(m.two.two, 2.0f);
    EXPECT_FLOAT_EQ(m.two.four, -1.0f);
    // Six different values, so that two entries swapped on the way to the 3D matrix and back would
    // be noticed.
    const platform::graphics::AffineTransform affine{0.5f, 0.2f, -0.3f, 0.8f, 0.1f, -0.4f};
    transform->setAffineTransform(affine);
    const auto back = transform->affineTransform();
    // Compared exactly, since storing and reading back does no arithmetic that could round. The
    // extra parentheses keep the macro from splitting its arguments at the inner commas.
    EXPECT_EQ((std::array<float, 6>{back.a, back.b, back.c, back.d, back.tx, back.ty}),
              (std::array<float, 6>{affine.a, affine.b, affine.c, affine.d, affine.tx, affine.ty}));

    // 90 degrees on 640 x 480 with the defaults: the turned image keeps its proportions, 480 wide
    // and 640 high, centred: columns 80-559 covered, the sides left black.
    auto turn = RastelMake<RastelTransformFilter>();
    turn->setTransform3D(platform::ui::Transform3D::makeRotation(static_cast<float>(M_PI / 2)));
    auto source = RastelMake<TestImageSource>(makeSolid(640, 480, 200, 100, 50));
    source->addTarget(turn);
    auto output = captureFrame(*turn, *source);
    ASSERT_TRUE(output);
    // The picture starts at (640 - 480) / 2 = 80 and ends at 80 + 480 - 1 = 559. Columns 40 and
    // 600 lie outside; 82 and 557 lie two pixels inside, clear of any blending at the edge.
    EXPECT_EQ(pixelOf(*output, 40, 240).r, 0);
    EXPECT_EQ(pixelOf(*output, 600, 240).r, 0);
    EXPECT_EQ(pixelOf(*output, 82, 240).r, 200);
    EXPECT_EQ(pixelOf(*output, 557, 240).r, 200);
    // The turned image is 640 high in a frame of 480, so it overhangs and must cover the first and
    // the last row.
    EXPECT_EQ(pixelOf(*output, 320, 0).r, 200);
    EXPECT_EQ(pixelOf(*output, 320, 479).r, 200);

    // Anchored at the top left and halved: the image shrinks towards texture row 0, column 0.
    auto shrink = RastelMake<RastelTransformFilter>();
    shrink->setAnchorTopLeft(true);
    shrink->setTransform3D(platform::ui::Transform3D::makeScale(0.5f, 0.5f));
    auto card = RastelMake<TestImageSource>(makeSolid(64, 48, 200, 100, 50));
    card->addTarget(shrink);
    auto shrunk = captureFrame(*shrink, *card);
    ASSERT_TRUE(shrunk);
    // Half of 64 x 48 is 32 x 24, held at the top left. Pixel (10, 10) is inside, column 50 is
    // past the right edge and row 40 below the bottom. Shrinking about the centre would cover
    // columns 16 to 47 and miss the first pixel.
    EXPECT_EQ(pixelOf(*shrunk, 10, 10).r, 200);
    EXPECT_EQ(pixelOf(*shrunk, 50, 10).r, 0);
    EXPECT_EQ(pixelOf(*shrunk, 10, 40).r, 0);
}

TEST_F(RastelPipelineTest, SolidColourGeneratorRendersOnlyWithASize) {
    auto generator = RastelMake<RastelSolidColorGenerator>();
    auto early = std::make_shared<RecordingTarget>();
    generator->addTarget(early);
    generator->forceProcessingAtSize(Size::zero());
    // Waits for work still queued, so that a frame arriving late would be counted too.
    drainProcessingQueue();
    // The space in the prefix matters: without it, lines that start with "framebuffer" would be
    // counted as frames.
    EXPECT_EQ(std::count_if(early->calls.begin(), early->calls.end(), [](const std::string& c) { return c.starts_with("frame "); }), 0)
        << testing::PrintToString(early->calls);

    generator->setUseExistingAlpha(true);
    generator->setColorRed_green_blue_alpha(1.0f, 0.5f, 0.25f, 0.5f);
    // Lets the work started by the new colour finish before the capture is asked for, so that the
    // capture belongs to the sized run below.
    drainProcessingQueue();
    generator->useNextFrameForImageCapture();
    generator->forceProcessingAtSize(Size(8, 6));
    auto frame = generator->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 8);
    const Pixel p = pixelOf(*frame, 3, 3);
    // Channels are scaled to bytes: 0.5 * 255 = 127.5 and 0.25 * 255 = 63.75, hence 128 and 64,
    // with one step allowed for rounding. Green is not multiplied by the alpha of 0.5, which would
    // give about 64.
    EXPECT_NEAR(p.r, 255, 1);
    EXPECT_NEAR(p.g, 128, 1);
    EXPECT_NEAR(p.b, 64, 1);
    EXPECT_NEAR(p.a, 128, 1) << "the colour's alpha, whatever useExistingAlpha says";
    auto late = std::make_shared<RecordingTarget>();
    generator->addTarget(late);
    // Once a frame was rendered, a target added later is given it at once, with the indefinite
    // time that is logged as 0/0.
    EXPECT_EQ(late->calls.back(), "frame 0 0/0");
}

// Every class the catalogue names can be made and its program links (of a group: every member's),
// so a configuration may name any of them.
TEST_F(RastelPipelineTest, EveryCatalogueClassMakesAWorkingFilter) {
    auto input = makeTestCard(16, 16);
    for (const auto& name : RastelFilterCatalogue::classNames()) {
        // Made through the catalogue's own factory, the entry being looked up by the name a
        // configuration would use.
        auto filter = RastelFilterCatalogue::entryNamed(name)->make();
        // A class that cannot be made ends the test here, as the checks below need an object; a
        // missing program is only noted, and the loop goes on to the next name.
        ASSERT_TRUE(filter) << name;
        if (auto plain = std::dynamic_pointer_cast<RastelFilter>(filter)) {
            EXPECT_TRUE(plain->program()) << name << " has no linked program";
        } else if (auto group = std::dynamic_pointer_cast<RastelFilterGroup>(filter)) {
            // A group is checked through its members, each of which brings its own program; the
            // index in the message tells which one failed.
            for (unsigned i = 0; i < group->filterCount(); ++i) {
                if (auto member = std::dynamic_pointer_cast<RastelFilter>(group->filterAtIndex(i))) {
                    EXPECT_TRUE(member->program()) << name << " member " << i << " has no linked program";
                }
            }
        }
    }
}
