// RastelFilterPipeline: a linear chain from one producer through an ordered list of filters to
// one consumer, built from a list or from a configuration that names the filters and what to
// call on them; the links are rebuilt whenever the list changes.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gpu/RastelOutput.h"
#include "platform/foundation/Value.h"

// Configuration: {"Filters": [{"FilterName": class, "Attributes": {selector: argument}}]} where an
// argument is "float(x)", "CGPoint(x, y)", "NSString(text)" or an array of those (read with the
// pattern "(float|CGPoint|NSString)\((.*?)(?:,\s*(.*?))*\)": a value ends at its first comma). A
// selector without ":" is called without reading its value. Classes and their operations come
// from RastelFilterCatalogue. Without "Filters", with a class or an operation the catalogue does
// not know, a value of another kind than the operation takes, or a point without its second
// number, the parse fails: "Sorry, a parsing error occurred." is logged and no pipeline is made.
//
// Rewiring removes every target of each link (the producer's and each filter's other targets
// go too) and links producer -> filters in order -> consumer; an empty list links the producer to
// the consumer directly. Graph changes run on the processing queue (through the producers).
class RastelFilterPipeline : public platform::foundation::Object {
public:
    using Filter = std::shared_ptr<RastelOutput>;

    // initWithOrderedFilters:input:output:
    RastelFilterPipeline(std::vector<Filter> filters, std::shared_ptr<RastelOutput> input,
                         std::shared_ptr<RastelInput> output);
    // initWithConfiguration:input:output: nullptr when the configuration does not parse.
    static std::shared_ptr<RastelFilterPipeline> initWithConfiguration_input_output(
        const platform::foundation::Dictionary& configuration, std::shared_ptr<RastelOutput> input,
        std::shared_ptr<RastelInput> output);
    // initWithConfigurationFile:input:output: a property list holding the configuration.
    static std::shared_ptr<RastelFilterPipeline> initWithConfigurationFile_input_output(
        const std::string& path, std::shared_ptr<RastelOutput> input, std::shared_ptr<RastelInput> output);

    void addFilter(const Filter& filter);
    void addFilter_atIndex(const Filter& filter, std::size_t insertIndex);
    void replaceFilterAtIndex_withFilter(std::size_t index, const Filter& filter);
    // Removes every occurrence.
    void removeFilter(const Filter& filter);
    void removeFilterAtIndex(std::size_t index);
    void removeAllFilters();
    void replaceAllFilters(std::vector<Filter> newFilters);

    // The last filter's current frame; nullptr without filters.
    std::shared_ptr<platform::graphics::Image> currentFilteredFrame();
    std::shared_ptr<platform::graphics::Image> currentFilteredFrameWithOrientation(
        platform::graphics::ImageOrientation imageOrientation);
    std::shared_ptr<const platform::graphics::Bitmap> newCGImageFromCurrentFilteredFrame();

    std::vector<Filter> filters() const;
    std::shared_ptr<RastelOutput> input() const;
    void setInput(std::shared_ptr<RastelOutput> input);
    std::shared_ptr<RastelInput> output() const;
    void setOutput(std::shared_ptr<RastelInput> output);

    // Reads the configuration into filters (made and set up); nullopt when it does not parse.
    static std::optional<std::vector<Filter>> parseConfiguration(const platform::foundation::Dictionary& configuration);

private:
    void refreshFilters();

    mutable std::mutex mutex_;
    std::vector<Filter> filters_;
    std::shared_ptr<RastelOutput> input_;
    std::shared_ptr<RastelInput> output_;
};
