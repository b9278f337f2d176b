/*
 * Converts a crash report between its in-memory value and a packed protobuf-c message. Decoding
 * unpacks the bytes, checks the format version and then copies every text and list into the
 * result, so nothing in it points into the message, which is freed on return. Encoding goes the
 * other way without copying text: it builds a tree of C records that borrow the report's strings,
 * lets an arena own the records whose number varies, and packs the tree while both are still
 * alive. Both directions walk the same fields, so a field added to one needs its counterpart in
 * the other.
 */
#include "platform/system/CrashReport.h"

#include <memory>

#include "platform/system/CrashReport.pb-c.h"

namespace platform::system {
namespace {

// Encoding writes this number and decoding accepts no other, so raising it makes reports already
// stored under the old number unreadable.
constexpr std::uint32_t kFormatVersion = 1;
constexpr const char* kErrorDomain = "CrashCaptureErrorDomain";
constexpr std::int64_t kDecodeErrorCode = 1;

// Null means the field was absent and becomes nullopt; an empty string stays a present, empty
// value. The test must come first, since a std::string cannot be built from null.
std::optional<std::string> optionalText(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

CrashProcessorInfo processorFrom(const Snapora__Crash__ProcessorInfo& info) {
    return {info.type_encoding, info.cpu_type, info.cpu_subtype};
}

// Keeps the stored order. With a count of 0 the array is not touched, so it may be null.
std::vector<CrashStackFrame> framesFrom(std::size_t count, Snapora__Crash__StackFrame** frames) {
    std::vector<CrashStackFrame> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) result.push_back({frames[i]->instruction_pointer});
    return result;
}

// Owns the protobuf-c records made while encoding, so the packed message can point at them.
struct Arena {
    // Records are held through unique_ptr because the message keeps raw pointers to them: when a
    // vector grows, only the owning pointers move and each record stays at its address.
    std::vector<std::unique_ptr<Snapora__Crash__StackFrame>> frames;
    std::vector<std::unique_ptr<Snapora__Crash__Register>> registers;
    std::vector<std::unique_ptr<Snapora__Crash__ThreadInfo>> threads;
    std::vector<std::unique_ptr<Snapora__Crash__BinaryImage>> images;
    std::vector<std::unique_ptr<Snapora__Crash__ProcessorInfo>> processors;
    // One entry per repeated field: the pointer array that the field refers to. It has to live
    // until packing is done.
    std::vector<std::unique_ptr<std::vector<void*>>> pointerLists;

    // Turns a temporary list into an array that lasts as long as the arena. The items are copied
    // into void* slots so that one container can hold lists of every record type. The caller sets
    // the matching count itself; for an empty list that count is 0 and the returned pointer is not
    // to be read.
    template <class T>
    T** pointers(const std::vector<T*>& items) {
        auto list = std::make_unique<std::vector<void*>>(items.begin(), items.end());
        // Taken before the move below, which leaves `list` null; the move hands over ownership and
        // does not relocate the buffer.
        T** result = reinterpret_cast<T**>(list->data());
        pointerLists.push_back(std::move(list));
        return result;
    }
    Snapora__Crash__ProcessorInfo* processor(const CrashProcessorInfo& info) {
        auto record = std::make_unique<Snapora__Crash__ProcessorInfo>();
        // The init call sets the descriptor that protobuf-c needs for packing, so it has to
        // precede the field assignments.
        snapora__crash__processor_info__init(record.get());
        record->type_encoding = info.typeEncoding;
        record->cpu_type = info.cpuType;
        record->cpu_subtype = info.cpuSubtype;
        processors.push_back(std::move(record));
        return processors.back().get();
    }
    // Makes one record per frame and returns only the array; the caller must take its frame count
    // from the same `source`, or packing would read past the end or drop frames.
    Snapora__Crash__StackFrame** framePointers(const std::vector<CrashStackFrame>& source) {
        std::vector<Snapora__Crash__StackFrame*> items;
        for (const auto& frame : source) {
            auto record = std::make_unique<Snapora__Crash__StackFrame>();
            snapora__crash__stack_frame__init(record.get());
            record->instruction_pointer = frame.instructionPointer;
            items.push_back(record.get());
            frames.push_back(std::move(record));
        }
        return pointers(items);
    }
};

// protobuf-c declares text fields as plain char*, but packing only reads them, hence the
// const_cast. The pointer borrows the string's buffer, so the string must stay alive and unchanged
// until the message is packed; never pass a temporary.
char* text(const std::string& value) { return const_cast<char*>(value.c_str()); }
char* text(const std::optional<std::string>& value) { return value ? const_cast<char*>(value->c_str()) : nullptr; }

}  // namespace

const CrashBinaryImage* CrashReport::imageForAddress(std::uint64_t address) const {
    for (const auto& image : images) {
        // Subtracting instead of computing base + size avoids overflow near the top of the address
        // space, and the first test keeps the subtraction from wrapping. With base 0x1000 and size
        // 0x200, 0x11ff gives 0x1ff and matches, while 0x1200 gives 0x200 and does not. An image
        // of size 0 matches nothing; if ranges overlap, the first in the list wins.
        if (address >= image.imageBaseAddress && address - image.imageBaseAddress < image.imageSize) return &image;
    }
    return nullptr;
}

std::optional<CrashReport> CrashReport::reportWithData(std::span<const std::uint8_t> data, foundation::Error* error) {
    // Returns nullopt itself so that a check can end with `return fail(...)`. The caller's error
    // is written only here, so success leaves it untouched.
    const auto fail = [&](const char* reason) -> std::optional<CrashReport> {
        if (error) *error = foundation::Error(kErrorDomain, kDecodeErrorCode, {{foundation::kLocalizedDescriptionKey, reason}});
        return std::nullopt;
    };
    // The deleter releases the whole message tree on every return path. Its null allocator must
    // match the one given to unpack; both select protobuf-c's default.
    std::unique_ptr<Snapora__Crash__Report, void (*)(Snapora__Crash__Report*)> message(
        snapora__crash__report__unpack(nullptr, data.size(), data.data()),
        [](Snapora__Crash__Report* report) { snapora__crash__report__free_unpacked(report, nullptr); });
    if (!message) return fail("The crash report is damaged or not a crash report.");
    if (message->format_version != kFormatVersion) return fail("The crash report is of an unknown format version.");

    CrashReport report;
    const auto& system = *message->system;
    // Filled by position, so the order must follow the struct's declaration; swapping the two
    // leading integers there would still compile and mix them up.
    report.systemInfo = {system.operating_system, system.architecture, system.os_version, optionalText(system.os_build),
                         foundation::Date::withTimeIntervalSince1970(system.timestamp)};
    // An absent machine, process or exception record leaves its optional empty, which is what the
    // has...Info() queries report.
    if (message->machine) {
        report.machineInfo = CrashMachineInfo{optionalText(message->machine->model), processorFrom(*message->machine->processor)};
    }
    if (const auto* process = message->process) {
        report.processInfo = CrashProcessInfo{optionalText(process->name), process->pid, optionalText(process->path),
                                              optionalText(process->parent_name), process->parent_pid};
    }
    report.applicationInfo = {message->application->identifier, message->application->version};
    report.signalInfo = {message->signal->name, message->signal->code, message->signal->address};
    if (const auto* exception = message->exception) {
        report.exceptionInfo = CrashExceptionInfo{exception->name, exception->reason,
                                                  framesFrom(exception->n_frames, exception->frames)};
    }
    for (std::size_t i = 0; i < message->n_threads; ++i) {
        const auto& thread = *message->threads[i];
        CrashThreadInfo info;
        info.threadNumber = thread.number;
        info.crashed = thread.crashed;
        info.stackFrames = framesFrom(thread.n_frames, thread.frames);
        for (std::size_t r = 0; r < thread.n_registers; ++r) {
            info.registers.push_back({thread.registers[r]->name, thread.registers[r]->value});
        }
        report.threads.push_back(std::move(info));
    }
    for (std::size_t i = 0; i < message->n_images; ++i) {
        const auto& image = *message->images[i];
        CrashBinaryImage info;
        // Without a stored code type the field stays nullopt, which keeps "unknown" distinct from
        // a processor of all zeros.
        if (image.code_type) info.codeType = processorFrom(*image.code_type);
        info.imageBaseAddress = image.base_address;
        info.imageSize = image.size;
        info.imageName = image.path;
        info.imageUUID = optionalText(image.uuid);
        report.images.push_back(std::move(info));
    }
    return report;
}

foundation::Data CrashReport::encodedData() const {
    Arena arena;
    Snapora__Crash__Report message;
    snapora__crash__report__init(&message);
    message.format_version = kFormatVersion;

    Snapora__Crash__SystemInfo system;
    snapora__crash__system_info__init(&system);
    system.operating_system = systemInfo.operatingSystem;
    system.architecture = systemInfo.architecture;
    system.os_version = text(systemInfo.operatingSystemVersion);
    system.os_build = text(systemInfo.operatingSystemBuild);
    system.timestamp = systemInfo.timestamp.timeIntervalSince1970();
    message.system = &system;

    // Declared outside the `if` because the message keeps its address until packing. Without
    // machine info it stays uninitialised, which is harmless as message.machine then keeps the
    // null from init. The process and exception records follow the same pattern.
    Snapora__Crash__MachineInfo machine;
    if (machineInfo) {
        snapora__crash__machine_info__init(&machine);
        machine.model = text(machineInfo->modelName);
        machine.processor = arena.processor(machineInfo->processor);
        message.machine = &machine;
    }
    Snapora__Crash__ProcessInfo process;
    if (processInfo) {
        snapora__crash__process_info__init(&process);
        process.name = text(processInfo->processName);
        process.pid = processInfo->processID;
        process.path = text(processInfo->processPath);
        process.parent_name = text(processInfo->parentProcessName);
        process.parent_pid = processInfo->parentProcessID;
        message.process = &process;
    }
    Snapora__Crash__ApplicationInfo application;
    snapora__crash__application_info__init(&application);
    application.identifier = text(applicationInfo.applicationIdentifier);
    application.version = text(applicationInfo.applicationVersion);
    message.application = &application;

    Snapora__Crash__SignalInfo signal;
    snapora__crash__signal_info__init(&signal);
    signal.name = text(signalInfo.name);
    signal.code = text(signalInfo.code);
    signal.address = signalInfo.address;
    message.signal = &signal;

    Snapora__Crash__ExceptionInfo exception;
    if (exceptionInfo) {
        snapora__crash__exception_info__init(&exception);
        exception.name = text(exceptionInfo->exceptionName);
        exception.reason = text(exceptionInfo->exceptionReason);
        exception.n_frames = exceptionInfo->stackFrames.size();
        exception.frames = arena.framePointers(exceptionInfo->stackFrames);
        message.exception = &exception;
    }

    std::vector<Snapora__Crash__ThreadInfo*> threadRecords;
    for (const auto& thread : threads) {
        auto record = std::make_unique<Snapora__Crash__ThreadInfo>();
        snapora__crash__thread_info__init(record.get());
        record->number = thread.threadNumber;
        record->crashed = thread.crashed;
        record->n_frames = thread.stackFrames.size();
        record->frames = arena.framePointers(thread.stackFrames);
        // Scratch list for one thread; arena.pointers copies it, so it may go away at the end of
        // the iteration.
        std::vector<Snapora__Crash__Register*> registerRecords;
        for (const auto& registerInfo : thread.registers) {
            auto item = std::make_unique<Snapora__Crash__Register>();
            snapora__crash__register__init(item.get());
            item->name = text(registerInfo.name);
            item->value = registerInfo.value;
            registerRecords.push_back(item.get());
            arena.registers.push_back(std::move(item));
        }
        record->n_registers = registerRecords.size();
        record->registers = arena.pointers(registerRecords);
        // The raw pointer is noted before ownership moves to the arena, since `record` is null
        // afterwards.
        threadRecords.push_back(record.get());
        arena.threads.push_back(std::move(record));
    }
    message.n_threads = threadRecords.size();
    message.threads = arena.pointers(threadRecords);

    std::vector<Snapora__Crash__BinaryImage*> imageRecords;
    for (const auto& image : images) {
        auto record = std::make_unique<Snapora__Crash__BinaryImage>();
        snapora__crash__binary_image__init(record.get());
        if (image.codeType) record->code_type = arena.processor(*image.codeType);
        record->base_address = image.imageBaseAddress;
        record->size = image.imageSize;
        record->path = text(image.imageName);
        record->uuid = text(image.imageUUID);
        imageRecords.push_back(record.get());
        arena.images.push_back(std::move(record));
    }
    message.n_images = imageRecords.size();
    message.images = arena.pointers(imageRecords);

    // Packing does not check the buffer's length, so it is sized from the finished message, which
    // must not change between the two calls. The packed bytes hold copies of everything, so the
    // arena and the local records can be released on return.
    foundation::Data data(snapora__crash__report__get_packed_size(&message));
    snapora__crash__report__pack(&message, data.data());
    return data;
}

}  // namespace platform::system
