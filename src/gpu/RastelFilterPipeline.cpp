/*
 * Keeps an ordered filter list between a producer and a consumer and turns it into target links. A
 * configuration is parsed into ready filters first, and a pipeline is constructed only if the
 * whole of it parses. The list edits share one pattern: change filters_ under mutex_, release it,
 * then have refreshFilters relink the chain from a fresh copy. The release must come first,
 * because refreshFilters takes the same non-recursive mutex. The frame getters ask only the last
 * filter in the list.
 */
#include "gpu/RastelFilterPipeline.h"

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "gpu/RastelContext.h"
#include "gpu/filters/RastelFilterCatalogue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace {

using platform::foundation::Value;

// The platform's string-to-float reading: the leading number, 0 for none.
float floatOf(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// One "type(value[, value])" string; nullopt for no match or another type word.
std::optional<RastelCatalogueArgument> readArgument(const std::string& text) {
    // Group 1 is the type word, group 2 the first value and group 3 a later value, if there is
    // one. "CGPoint(0.5, 0.25)" gives "CGPoint", "0.5" and "0.25", while "float(2)" leaves group 3
    // unmatched. The search may match anywhere in the text, so characters around the match are
    // ignored. Being static, the pattern is compiled once.
    static const std::regex pattern(R"((float|CGPoint|NSString)\((.*?)(?:,\s*(.*?))*\))");
    std::smatch match;
    if (!std::regex_search(text, match, pattern)) return std::nullopt;
    RastelCatalogueArgument argument;
    const std::string type = match[1].str();
    if (type == "float") {
        argument.kind = RastelCatalogueArgumentKind::Float;
        argument.number = floatOf(match[2].str());
    } else if (type == "CGPoint") {
        // A point needs both numbers.
        if (!match[3].matched) return std::nullopt;
        argument.kind = RastelCatalogueArgumentKind::Point;
        argument.point = {floatOf(match[2].str()), floatOf(match[3].str())};
    } else {
        argument.kind = RastelCatalogueArgumentKind::String;
        argument.text = match[2].str();
    }
    return argument;
}

// A string gives one argument and an array gives a single Array argument holding its elements.
// Elements must themselves be strings, so nested arrays fail, and one unreadable element fails the
// whole value. An empty array is accepted with no elements.
std::optional<RastelCatalogueArgument> readValue(const Value& value) {
    if (value.isString()) return readArgument(value.stringValue());
    if (!value.isArray()) return std::nullopt;
    RastelCatalogueArgument array;
    array.kind = RastelCatalogueArgumentKind::Array;
    for (const Value& element : *value.asArray()) {
        if (!element.isString()) return std::nullopt;
        auto read = readArgument(element.stringValue());
        if (!read) return std::nullopt;
        array.elements.push_back(std::move(*read));
    }
    return array;
}

// Operations every stage answers, whatever its class.
const RastelCatalogueOperation* commonOperation(const std::string& selector) {
    // The map is static because callers keep a pointer into it; a local map would leave that
    // pointer dangling.
    static const std::map<std::string, RastelCatalogueOperation> common = {
        {"useNextFrameForImageCapture",
         {RastelCatalogueArgumentKind::None, [](RastelOutput& filter, const RastelCatalogueArgument&) {
              filter.useNextFrameForImageCapture();
          }}},
        {"forceProcessingAtSize:",
         {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) {
              filter.forceProcessingAtSize({argument.point.x, argument.point.y});
          }}},
    };
    auto found = common.find(selector);
    return found == common.end() ? nullptr : &found->second;
}

}  // namespace

RastelFilterPipeline::RastelFilterPipeline(std::vector<Filter> filters, std::shared_ptr<RastelOutput> input,
                                           std::shared_ptr<RastelInput> output)
    : filters_(std::move(filters)), input_(std::move(input)), output_(std::move(output)) {
    // Links are made at construction, so the producer loses its existing targets as soon as a
    // pipeline is built around it.
    refreshFilters();
}

std::optional<std::vector<RastelFilterPipeline::Filter>> RastelFilterPipeline::parseConfiguration(
    const platform::foundation::Dictionary& configuration) {
    auto filtersValue = configuration.find("Filters");
    if (filtersValue == configuration.end() || !filtersValue->second.isArray()) return std::nullopt;
    std::vector<Filter> made;
    for (const Value& entryValue : *filtersValue->second.asArray()) {
        const auto* entry = entryValue.asDictionary();
        if (!entry) return std::nullopt;
        auto name = entry->find("FilterName");
        if (name == entry->end() || !name->second.isString()) return std::nullopt;
        const RastelCatalogueEntry* known = RastelFilterCatalogue::entryNamed(name->second.stringValue());
        if (!known) return std::nullopt;
        // Each entry makes its own filter, so naming a class twice yields two separate stages.
        Filter filter = known->make();
        if (!filter) return std::nullopt;
        auto attributes = entry->find("Attributes");
        if (attributes != entry->end()) {
            const auto* calls = attributes->second.asDictionary();
            if (!calls) return std::nullopt;
            for (const auto& [selector, value] : *calls) {
                auto operation = known->operations.find(selector);
                // The catalogue entry's own operation wins over a common one with the same
                // selector.
                const RastelCatalogueOperation* call =
                    operation != known->operations.end() ? &operation->second : commonOperation(selector);
                if (!call) return std::nullopt;
                RastelCatalogueArgument argument;
                // The trailing colon decides whether the value is read, and the kind read must
                // equal the kind the operation takes. For the common "forceProcessingAtSize:",
                // "CGPoint(640, 480)" passes, while "float(640)" is read as Float and fails the
                // parse. A selector without a colon fails if its operation needs an argument.
                if (!selector.empty() && selector.back() == ':') {
                    auto read = readValue(value);
                    if (!read || read->kind != call->kind) return std::nullopt;
                    argument = std::move(*read);
                } else if (call->kind != RastelCatalogueArgumentKind::None) {
                    return std::nullopt;
                }
                // The operation runs during parsing, before the filter is linked to anything. If a
                // later entry fails, the filters made so far are released with the list.
                call->call(*filter, argument);
            }
        }
        made.push_back(std::move(filter));
    }
    return made;
}

std::shared_ptr<RastelFilterPipeline> RastelFilterPipeline::initWithConfiguration_input_output(
    const platform::foundation::Dictionary& configuration, std::shared_ptr<RastelOutput> input,
    std::shared_ptr<RastelInput> output) {
    auto filters = parseConfiguration(configuration);
    if (!filters) {
        platform::foundation::log("Sorry, a parsing error occurred.");
        return nullptr;
    }
    return std::make_shared<RastelFilterPipeline>(std::move(*filters), std::move(input), std::move(output));
}

std::shared_ptr<RastelFilterPipeline> RastelFilterPipeline::initWithConfigurationFile_input_output(
    const std::string& path, std::shared_ptr<RastelOutput> input, std::shared_ptr<RastelInput> output) {
    auto configuration = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(path);
    // A file that yields no dictionary becomes an empty configuration, which lacks "Filters", so
    // it takes the same path as a parse error: one log line and nullptr.
    return initWithConfiguration_input_output(configuration ? *configuration : platform::foundation::Dictionary{},
                                              std::move(input), std::move(output));
}

void RastelFilterPipeline::refreshFilters() {
    std::vector<Filter> chain;
    std::shared_ptr<RastelOutput> head;
    std::shared_ptr<RastelInput> tail;
    {
        // Only the copy is made under the lock. The relinking below calls into other objects,
        // which could call back into the pipeline and block on mutex_ if it were still held.
        std::lock_guard lock(mutex_);
        chain = filters_;
        head = input_;
        tail = output_;
    }
    // previous is the stage whose output is being linked. With producer P, filters A and B and
    // consumer V, the loop clears P and links P to A, then clears A and links A to B; the step
    // after the loop clears B and links B to V. With no filters, previous is still P, which gets V
    // directly. With no producer, linking starts at A.
    std::shared_ptr<RastelOutput> previous = head;
    for (const Filter& filter : chain) {
        auto consumer = std::dynamic_pointer_cast<RastelInput>(filter);
        if (previous) {
            previous->removeAllTargets();
            // A stage that is not a RastelInput cannot be fed, so the one before it is left
            // without targets, and the chain continues from that stage as a new source.
            if (consumer) previous->addTarget(consumer);
        }
        previous = filter;
    }
    if (previous) {
        // Clearing happens even when there is no consumer, so the last stage then feeds nothing.
        previous->removeAllTargets();
        if (tail) previous->addTarget(tail);
    }
}

void RastelFilterPipeline::addFilter(const Filter& filter) {
    {
        std::lock_guard lock(mutex_);
        filters_.push_back(filter);
    }
    refreshFilters();
}

void RastelFilterPipeline::addFilter_atIndex(const Filter& filter, std::size_t insertIndex) {
    {
        std::lock_guard lock(mutex_);
        // An index past the end is clamped to an append: with two filters, index 5 inserts at
        // position 2. The size is read under the same lock as the insertion, so the position stays
        // valid.
        filters_.insert(filters_.begin() + static_cast<std::ptrdiff_t>(std::min(insertIndex, filters_.size())), filter);
    }
    refreshFilters();
}

void RastelFilterPipeline::replaceFilterAtIndex_withFilter(std::size_t index, const Filter& filter) {
    {
        std::lock_guard lock(mutex_);
        // An index past the end leaves both the list and the existing links untouched, as the
        // return also skips the relinking.
        if (index >= filters_.size()) return;
        filters_[index] = filter;
    }
    refreshFilters();
}

void RastelFilterPipeline::removeFilter(const Filter& filter) {
    {
        std::lock_guard lock(mutex_);
        // Filters are compared by pointer, so another instance of the same class stays. The chain
        // is relinked even if nothing matched.
        filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
    }
    refreshFilters();
}

void RastelFilterPipeline::removeFilterAtIndex(std::size_t index) {
    {
        std::lock_guard lock(mutex_);
        // Erasing at or past the end would be undefined behaviour, so such an index is ignored.
        if (index >= filters_.size()) return;
        filters_.erase(filters_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    refreshFilters();
}

void RastelFilterPipeline::removeAllFilters() {
    {
        std::lock_guard lock(mutex_);
        filters_.clear();
    }
    // With the list empty, this links the producer straight to the consumer, so frames pass
    // unfiltered.
    refreshFilters();
}

void RastelFilterPipeline::replaceAllFilters(std::vector<Filter> newFilters) {
    {
        std::lock_guard lock(mutex_);
        filters_ = std::move(newFilters);
    }
    refreshFilters();
}

std::shared_ptr<platform::graphics::Image> RastelFilterPipeline::currentFilteredFrame() {
    // The copy keeps the last filter alive during the call even if another thread edits the list,
    // and the empty test must come before back(), which is undefined on an empty vector.
    auto all = filters();
    return all.empty() ? nullptr : all.back()->imageFromCurrentFramebuffer();
}

std::shared_ptr<platform::graphics::Image> RastelFilterPipeline::currentFilteredFrameWithOrientation(
    platform::graphics::ImageOrientation imageOrientation) {
    auto all = filters();
    return all.empty() ? nullptr : all.back()->imageFromCurrentFramebufferWithOrientation(imageOrientation);
}

std::shared_ptr<const platform::graphics::Bitmap> RastelFilterPipeline::newCGImageFromCurrentFilteredFrame() {
    auto all = filters();
    return all.empty() ? nullptr : all.back()->newCGImageFromCurrentlyProcessedOutput();
}

std::vector<RastelFilterPipeline::Filter> RastelFilterPipeline::filters() const {
    std::lock_guard lock(mutex_);
    return filters_;
}

std::shared_ptr<RastelOutput> RastelFilterPipeline::input() const {
    std::lock_guard lock(mutex_);
    return input_;
}

void RastelFilterPipeline::setInput(std::shared_ptr<RastelOutput> input) {
    std::lock_guard lock(mutex_);
    // Only the field changes here. The new producer is linked at the next list edit, when
    // refreshFilters runs.
    input_ = std::move(input);
}

std::shared_ptr<RastelInput> RastelFilterPipeline::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

void RastelFilterPipeline::setOutput(std::shared_ptr<RastelInput> output) {
    std::lock_guard lock(mutex_);
    // As with setInput, the last stage keeps its current target until the chain is next relinked.
    output_ = std::move(output);
}
