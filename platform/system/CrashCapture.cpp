/*
 * Turns a fatal signal or an uncaught C++ exception into a packed protobuf report on disk, which a
 * later run can count, load and purge. One process-wide State joins the two halves. Normal-context
 * methods change it under its mutex, while the signal handler takes no lock and reads atomics and
 * memory laid out beforehand. Enabling must therefore come first: it opens the folder, collects
 * facts, allocates the buffers and installs the handlers last. At a crash, control runs from
 * handleSignal through buildReport to storeReport, then to the crash-time file and the callback,
 * and ends with the previous handlers back in place.
 */
#include "platform/system/CrashCapture.h"

#include <cxxabi.h>
#include <dirent.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/system/CrashReport.pb-c.h"

// Everything reached from the signal handler below is async-signal-safe: plain system calls,
// reads and writes of memory prepared beforehand, protobuf-c packing (pure computation into a
// caller's buffer), and glibc's backtrace(), whose one allocation (loading the unwinder) is
// made when capture is enabled.

namespace platform::system {
namespace {

constexpr const char* kErrorDomain = "CrashCaptureErrorDomain";
constexpr std::uint32_t kFormatVersion = 1;
// The order matters: State::previous holds the replaced action of each signal at the same index.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr std::size_t kSignalCount = std::size(kSignals);

// The handler cannot allocate, so these limits size arrays that exist before the crash. What
// exceeds them is dropped, not reported as an error: a process with 600 mapped images lists the
// first 512.
constexpr std::size_t kMaxThreads = 256;
constexpr std::size_t kMaxFrames = 128;
// Room for the larger of the two register sets filled below: 34 entries on AArch64, 21 on x86-64.
constexpr std::size_t kMaxRegisters = 40;
constexpr std::size_t kMaxImages = 512;
constexpr std::size_t kTextSize = 512;
constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kStringPoolSize = 512 * 1024;
constexpr std::size_t kPackedSize = 2 * 1024 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;
// Stack for the handler itself, so that a crash caused by an exhausted stack still leaves room to
// build the report.
constexpr std::size_t kAlternateStackSize = 256 * 1024;

// Text helpers that never allocate ----------------------------------------------------------

struct Text {
    // The caller owns the buffer and must give a capacity of at least 1, because append writes a
    // terminator even when no character fits.
    char* buffer;
    std::size_t capacity;
    std::size_t length = 0;

    // Text that does not fit is cut without notice, and one place stays free for the terminator:
    // with capacity 4, "abcdef" becomes "abc". A null text adds nothing but still terminates the
    // buffer.
    void append(const char* text) {
        while (text && *text && length + 1 < capacity) buffer[length++] = *text++;
        buffer[length] = '\0';
    }
    // Digits come out lowest first, so they are collected and then appended backwards. Zeros fill
    // up to the width: 42 with width 9 gives "000000042". A value longer than the width is written
    // whole, and 0 gives "0" because the loop runs at least once. The 24 places cover the 20
    // digits of the largest 64-bit value.
    void appendDecimal(std::uint64_t value, int width = 0) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value);
        for (int pad = width - count; pad > 0; --pad) append("0");
        while (count) {
            const char digit[2] = {digits[--count], '\0'};
            append(digit);
        }
    }
    // The high half comes first, so 0xaf gives "af" and 0x05 gives "05". Both digits are written
    // even for small values, which keeps a byte string at two characters per byte.
    void appendHexByte(std::uint8_t byte) {
        static const char hex[] = "0123456789abcdef";
        const char pair[3] = {hex[byte >> 4], hex[byte & 15], '\0'};
        append(pair);
    }
};

// The target is left terminated in each case: a long source is cut to capacity - 1 characters and
// a null source gives an empty text.
void copyText(char* target, std::size_t capacity, const char* source) {
    Text text{target, capacity};
    text.append(source);
}

// Returns literals, so the report can point at the name without a copy and the handler can call
// this freely.
const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        case SIGSYS: return "SIGSYS";
        default: return "SIGUNKNOWN";
    }
}

// The general codes are tested first because they mean the same for each signal. The others need
// the signal as well, since the numbers are reused: SEGV_MAPERR and BUS_ADRALN are both 1.
const char* signalCodeName(int signal, int code) {
    switch (code) {
        case SI_USER: return "SI_USER";
        case SI_QUEUE: return "SI_QUEUE";
        case SI_TKILL: return "SI_TKILL";
        case SI_KERNEL: return "SI_KERNEL";
        default: break;
    }
    switch (signal) {
        case SIGSEGV:
            if (code == SEGV_MAPERR) return "SEGV_MAPERR";
            if (code == SEGV_ACCERR) return "SEGV_ACCERR";
            break;
        case SIGBUS:
            if (code == BUS_ADRALN) return "BUS_ADRALN";
            if (code == BUS_ADRERR) return "BUS_ADRERR";
            if (code == BUS_OBJERR) return "BUS_OBJERR";
            break;
        case SIGILL:
            if (code == ILL_ILLOPC) return "ILL_ILLOPC";
            if (code == ILL_ILLOPN) return "ILL_ILLOPN";
            if (code == ILL_ILLADR) return "ILL_ILLADR";
            if (code == ILL_ILLTRP) return "ILL_ILLTRP";
            if (code == ILL_PRVOPC) return "ILL_PRVOPC";
            if (code == ILL_PRVREG) return "ILL_PRVREG";
            if (code == ILL_COPROC) return "ILL_COPROC";
            if (code == ILL_BADSTK) return "ILL_BADSTK";
            break;
        case SIGFPE:
            if (code == FPE_INTDIV) return "FPE_INTDIV";
            if (code == FPE_INTOVF) return "FPE_INTOVF";
            if (code == FPE_FLTDIV) return "FPE_FLTDIV";
            if (code == FPE_FLTOVF) return "FPE_FLTOVF";
            if (code == FPE_FLTUND) return "FPE_FLTUND";
            if (code == FPE_FLTRES) return "FPE_FLTRES";
            if (code == FPE_FLTINV) return "FPE_FLTINV";
            if (code == FPE_FLTSUB) return "FPE_FLTSUB";
            break;
        case SIGTRAP:
            if (code == TRAP_BRKPT) return "TRAP_BRKPT";
            if (code == TRAP_TRACE) return "TRAP_TRACE";
            break;
        default: break;
    }
    // Null tells buildReport to write the code as a number instead.
    return nullptr;
}

// Reads memory of this process without faulting on unmapped addresses.
bool readOwnMemory(std::uint64_t address, void* target, std::size_t size) {
    // The kernel does the copy, so an unmapped address gives an error or a short count instead of
    // a second fault inside the handler. A short count is a failure too, though part of the target
    // may have been written by then.
    iovec local{target, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// where the last call stopped. A result of 0 ends it as a failure, since repeating it could spin
// forever. A size of 0 succeeds without a call.
bool writeWhole(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Facts read when capture is enabled -----------------------------------------------------------

struct Prepared {
    // A non-empty folder also marks these facts as filled; generateLiveReportAndReturnError tests
    // it to decide whether prepareFacts must run.
    char folder[kPathSize] = {};
    std::uint32_t operatingSystem = 3;
    std::uint32_t architecture = 6;
    char operatingSystemVersion[kTextSize] = {};
    char operatingSystemBuild[kTextSize] = {};
    // Keeps an unknown model apart from a known one: when false, the report gets a null model and
    // the field is left out.
    bool hasModel = false;
    char model[kTextSize] = {};
    std::uint64_t cpuType = 0;
    std::uint64_t cpuSubtype = 0;
    char processName[kTextSize] = {};
    char processPath[kPathSize] = {};
    char applicationIdentifier[kTextSize] = {};
    char applicationVersion[kTextSize] = {};
};

// The uncaught exception recorded by the terminate handler, read by the signal handler.
struct RecordedException {
    // Set last by handleTerminate, after the texts and frames below are complete, so a handler
    // that reads true finds a whole record.
    std::atomic<bool> present{false};
    char name[kTextSize] = {};
    char reason[4096] = {};
    void* frames[kMaxFrames] = {};
    int frameCount = 0;
};

// The bytes to write at a crash, and where: the folder opened when the bytes were set (the
// handler writes relative to it through a fresh temporary, never through a name it finds).
struct CrashTimeFile {
    // An open descriptor owned by this block; freeCrashTimeFile closes it together with freeing
    // the memory.
    int folder;
    char name[kPathSize];
    std::size_t size;
    // The contents run on past the end of the struct. setCrashTimeFile allocates header and bytes
    // as one block, so a single pointer swap publishes both and a single free releases both.
    std::uint8_t bytes[1];
};

// The records the handler fills; allocated once, when capture is enabled.
struct Storage {
    // The report is a tree of pointers into this same struct and into State, so it stays valid
    // until the next buildReport overwrites it.
    Snapora__Crash__Report report;
    Snapora__Crash__SystemInfo system;
    Snapora__Crash__MachineInfo machine;
    Snapora__Crash__ProcessorInfo machineProcessor;
    Snapora__Crash__ProcessInfo process;
    Snapora__Crash__ApplicationInfo application;
    Snapora__Crash__SignalInfo signal;
    Snapora__Crash__ExceptionInfo exception;
    Snapora__Crash__StackFrame exceptionFrames[kMaxFrames];
    // protobuf-c wants a repeated field as an array of pointers to messages, hence an array of
    // records with a matching array of pointers here and for the other lists below.
    Snapora__Crash__StackFrame* exceptionFramePointers[kMaxFrames];
    Snapora__Crash__ThreadInfo threads[kMaxThreads];
    Snapora__Crash__ThreadInfo* threadPointers[kMaxThreads];
    // One set of frames and registers is enough, because buildReport fills them for the crashed
    // thread alone.
    Snapora__Crash__StackFrame frames[kMaxFrames];
    Snapora__Crash__StackFrame* framePointers[kMaxFrames];
    Snapora__Crash__Register registers[kMaxRegisters];
    Snapora__Crash__Register* registerPointers[kMaxRegisters];
    Snapora__Crash__BinaryImage images[kMaxImages];
    Snapora__Crash__BinaryImage* imagePointers[kMaxImages];
    Snapora__Crash__ProcessorInfo imageCodeTypes[kMaxImages];
    pid_t threadIDs[kMaxThreads];
    void* backtraceFrames[kMaxFrames];
    char parentName[kTextSize];
    // A pool that only grows while a report is built: keep appends to it and buildReport empties
    // it by setting stringsUsed back to 0. Single strings are never freed.
    char strings[kStringPoolSize];
    std::size_t stringsUsed;
    char readBuffer[kReadChunk];
    // Holds one line of /proc/self/maps: a path of up to kPathSize and 256 characters for the
    // fields before it.
    char line[kPathSize + 256];
    std::uint8_t packed[kPackedSize];
    char reportName[kPathSize];

    // A copy of the text in the pool; "" when the pool is full.
    char* keep(const char* text, std::size_t length) {
        // The extra 1 is for the terminator. The cast is harmless because the packer only reads
        // the strings.
        if (stringsUsed + length + 1 > kStringPoolSize) return const_cast<char*>("");
        char* copy = strings + stringsUsed;
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        stringsUsed += length + 1;
        return copy;
    }
    char* keep(const char* text) { return keep(text, std::strlen(text)); }
};

struct State {
    // Guards the plain fields here. Whatever the handler may read while another thread changes it
    // is an atomic instead.
    std::mutex mutex;  // normal-context operations; the handler takes no lock
    bool enabled = false;
    bool crashedLastLaunch = false;
    std::string folder;
    // The reports' folder, opened when capture is enabled; the handler writes relative to it.
    int folderDescriptor = -1;
    Prepared prepared;
    // Kept for the life of the process once allocated, also through resetForTesting, so that
    // enabling again needs no new memory.
    Storage* storage = nullptr;
    std::atomic<CrashTimeFile*> crashTimeFile{nullptr};
    // Files replaced by a newer one or cleared. They wait here instead of being freed at once,
    // because a handler may have loaded the pointer just before the swap.
    std::vector<CrashTimeFile*> retiredFiles;
    CrashCallbacks callbacks;
    std::atomic<CrashCallback> callback{nullptr};
    std::atomic<void*> callbackContext{nullptr};
    // Filled when capture is enabled and parallel to kSignals; restorePreviousHandlers puts these
    // back.
    struct sigaction previous[kSignalCount] = {};
    std::terminate_handler previousTerminate = nullptr;
    void* alternateStack = nullptr;
    RecordedException exception;
    // Set by the first crash and left set, so one thread alone writes the shared Storage from the
    // handler.
    std::atomic<bool> reporting{false};
};

State& state() {
    // Never deleted, so it outlives static destructors. The first call allocates, but enabling
    // makes that call long before a handler can run.
    static auto* instance = new State;  // the handler may run during exit
    return *instance;
}

// The report -----------------------------------------------------------------------------------

void fillProcessorInfo(Snapora__Crash__ProcessorInfo& info, std::uint64_t cpuType, std::uint64_t cpuSubtype) {
    snapora__crash__processor_info__init(&info);
    info.type_encoding = 1;
    info.cpu_type = cpuType;
    info.cpu_subtype = cpuSubtype;
}

// The Mach-O CPU type of an ELF machine; false for machines the report does not name.
bool cpuTypeOfMachine(std::uint16_t machine, std::uint64_t& cpuType, std::uint64_t& cpuSubtype) {
    switch (machine) {
        // Each 64-bit type is its 32-bit relative plus 0x1000000: 7 becomes 0x1000007 for x86-64,
        // and 12 (0xc) becomes 0x100000c for AArch64. For an unnamed machine both outputs keep the
        // values the caller gave them.
        case EM_X86_64: cpuType = 0x1000007, cpuSubtype = 3; return true;
        case EM_AARCH64: cpuType = 0x100000c, cpuSubtype = 0; return true;
        case EM_386: cpuType = 7, cpuSubtype = 3; return true;
        case EM_ARM: cpuType = 12, cpuSubtype = 9; return true;
        case EM_PPC: cpuType = 18, cpuSubtype = 0; return true;
        default: return false;
    }
}

// Reads the parent's name from /proc/<ppid>/comm.
bool readParentName(Storage& storage, pid_t parent) {
    char path[64];
    Text text{path, sizeof path};
    text.append("/proc/");
    // For parent 1234 the path becomes "/proc/1234/comm".
    text.appendDecimal(static_cast<std::uint64_t>(parent));
    text.append("/comm");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // One byte is held back for the terminator, which read does not add.
    const ssize_t count = ::read(fd, storage.parentName, kTextSize - 1);
    ::close(fd);
    if (count <= 0) return false;
    // The kernel ends the name with a newline; it is stripped so the report carries the bare name.
    // If nothing is left the result is false and the caller leaves the parent's name out.
    std::size_t length = static_cast<std::size_t>(count);
    while (length > 0 && (storage.parentName[length - 1] == '\n' || storage.parentName[length - 1] == '\0')) --length;
    storage.parentName[length] = '\0';
    return length > 0;
}

// The thread ids of the process, ascending (the main thread, whose id is the pid, first).
std::size_t listThreads(Storage& storage) {
    // The directory is read with the raw system call because opendir allocates memory, which the
    // handler must not do.
    const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t count = 0;
    for (;;) {
        // Each call fills the buffer with as many whole records as fit. 0 means the end and a
        // negative value an error; both stop the loop and keep the ids found so far.
        const long read = ::syscall(SYS_getdents64, fd, storage.readBuffer, kReadChunk);
        if (read <= 0) break;
        for (long offset = 0; offset < read;) {
            const auto* entry = reinterpret_cast<const dirent64*>(storage.readBuffer + offset);
            // Records differ in length, so the step comes from the record itself. It is taken
            // before the test below, or a skipped entry would be read again without end.
            offset += entry->d_reclen;
            // Drops "." and "..", and also ids for which there is no room left.
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || count >= kMaxThreads) continue;
            pid_t id = 0;
            for (const char* c = entry->d_name; *c >= '0' && *c <= '9'; ++c) id = id * 10 + (*c - '0');
            storage.threadIDs[count++] = id;
        }
    }
    ::close(fd);
    // Sorts in place without allocating. The position in this order becomes the thread's number in
    // the report.
    std::sort(storage.threadIDs, storage.threadIDs + count);
    return count;
}

// Keeps the name's pointer, not a copy, so the name must outlive the report; the callers pass
// literals. A register beyond kMaxRegisters is ignored.
void addRegister(Storage& storage, std::size_t& count, const char* name, std::uint64_t value) {
    if (count >= kMaxRegisters) return;
    Snapora__Crash__Register& entry = storage.registers[count];
    snapora__crash__register__init(&entry);
    entry.name = const_cast<char*>(name);
    entry.value = value;
    storage.registerPointers[count] = &entry;
    ++count;
}

// The registers of the interrupted context and its instruction pointer.
std::size_t fillRegisters(Storage& storage, const ucontext_t* context, std::uint64_t& instructionPointer) {
    // Without a context, or on an architecture with no branch below, the result is no registers
    // and an instruction pointer of 0, which fillFrames takes as unknown.
    std::size_t count = 0;
    instructionPointer = 0;
    if (!context) return 0;
#if defined(__x86_64__)
    const greg_t* gregs = context->uc_mcontext.gregs;
    static const std::pair<const char*, int> named[] = {
        {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rdi", REG_RDI}, {"rsi", REG_RSI},
        {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11},
        {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14}, {"r15", REG_R15}, {"rip", REG_RIP}, {"rflags", REG_EFL},
    };
    for (const auto& [name, index] : named) addRegister(storage, count, name, static_cast<std::uint64_t>(gregs[index]));
    // Linux packs the segment registers into one slot, 16 bits each, in the order cs, gs, fs from
    // the low end. The value 0x0000000100020033 therefore gives cs 0x33, gs 2 and fs 1.
    const auto segments = static_cast<std::uint64_t>(gregs[REG_CSGSFS]);
    addRegister(storage, count, "cs", segments & 0xffff);
    addRegister(storage, count, "fs", (segments >> 32) & 0xffff);
    addRegister(storage, count, "gs", (segments >> 16) & 0xffff);
    instructionPointer = static_cast<std::uint64_t>(gregs[REG_RIP]);
#elif defined(__aarch64__)
    static const char* const names[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",  "x9",
                                        "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17", "x18", "x19",
                                        "x20", "x21", "x22", "x23", "x24", "x25", "x26", "x27", "x28", "fp", "lr"};
    for (int i = 0; i < 31; ++i) addRegister(storage, count, names[i], context->uc_mcontext.regs[i]);
    addRegister(storage, count, "sp", context->uc_mcontext.sp);
    addRegister(storage, count, "pc", context->uc_mcontext.pc);
    addRegister(storage, count, "cpsr", context->uc_mcontext.pstate);
    instructionPointer = context->uc_mcontext.pc;
#endif
    return count;
}

// The crashed thread's frames: the interrupted instruction, then its callers.
std::size_t fillFrames(Storage& storage, std::uint64_t instructionPointer) {
    // The walk starts here, inside the handler, and passes through the signal frame into the
    // interrupted code.
    const int found = ::backtrace(storage.backtraceFrames, static_cast<int>(kMaxFrames));
    // Skip the handler's own frames: the unwinder reports the interrupted instruction exactly.
    int first = -1;
    // Looks for the exact interrupted address. With the walk H1, H2, P, C1 and the instruction
    // pointer P, first becomes 2 and the report gets P, C1.
    for (int i = 0; i < found && first < 0; ++i) {
        if (reinterpret_cast<std::uint64_t>(storage.backtraceFrames[i]) == instructionPointer) first = i;
    }
    std::size_t count = 0;
    // Frames past kMaxFrames are dropped, which loses the outermost callers and keeps those
    // nearest the crash.
    const auto add = [&](std::uint64_t address) {
        if (count >= kMaxFrames) return;
        Snapora__Crash__StackFrame& frame = storage.frames[count];
        snapora__crash__stack_frame__init(&frame);
        frame.instruction_pointer = address;
        storage.framePointers[count++] = &frame;
    };
    // When the walk does not contain the address, it is put in front and the whole walk follows,
    // handler frames included: P, H1, H2 and so on. The crash location is thus still the first
    // frame.
    if (first < 0 && instructionPointer != 0) add(instructionPointer);
    for (int i = std::max(first, 0); i < found; ++i) add(reinterpret_cast<std::uint64_t>(storage.backtraceFrames[i]));
    return count;
}

// The build id of the ELF image at `base` as hexadecimal text, and its machine.
bool readImageFacts(Storage& storage, std::uint64_t base, Snapora__Crash__BinaryImage& image, std::size_t index) {
    Elf64_Ehdr header;
    // A mapped file need not be an ELF image. Anything else, a 32-bit image too, fails here and
    // stays in the list with just its address, size and path.
    if (!readOwnMemory(base, &header, sizeof header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
    std::uint64_t cpuType = 0, cpuSubtype = 0;
    if (cpuTypeOfMachine(header.e_machine, cpuType, cpuSubtype)) {
        fillProcessorInfo(storage.imageCodeTypes[index], cpuType, cpuSubtype);
        image.code_type = &storage.imageCodeTypes[index];
    }
    // The headers are read into a fixed array of 64 entries of the native size, so a table that
    // does not match is not read. The result is still true: the code type is known, only the build
    // id is missing.
    if (header.e_phnum == 0 || header.e_phnum > 64 || header.e_phentsize != sizeof(Elf64_Phdr)) return true;
    Elf64_Phdr headers[64];
    if (!readOwnMemory(base + header.e_phoff, headers, header.e_phnum * sizeof(Elf64_Phdr))) return true;
    std::int64_t bias = 0;
    bool haveBias = false;
    for (int i = 0; i < header.e_phnum && !haveBias; ++i) {
        if (headers[i].p_type == PT_LOAD) {
            // `base` is where file offset 0 is mapped, and p_vaddr - p_offset is the address the
            // file gives that same offset; the difference is how far the image was moved. A
            // library linked at 0 and mapped at 0x7f0000000000 has that as its bias, while a
            // program linked and mapped at 0x400000 has 0.
            bias = static_cast<std::int64_t>(base) - static_cast<std::int64_t>(headers[i].p_vaddr - headers[i].p_offset);
            haveBias = true;
        }
    }
    if (!haveBias) return true;
    for (int i = 0; i < header.e_phnum; ++i) {
        if (headers[i].p_type != PT_NOTE) continue;
        std::uint8_t notes[1024];
        // At most the first 1024 bytes of a segment are searched. A note that runs past them is
        // skipped by the bounds test below.
        const std::size_t size = std::min<std::size_t>(headers[i].p_filesz, sizeof notes);
        if (!readOwnMemory(static_cast<std::uint64_t>(bias + static_cast<std::int64_t>(headers[i].p_vaddr)), notes, size)) {
            continue;
        }
        for (std::size_t offset = 0; offset + sizeof(Elf64_Nhdr) <= size;) {
            Elf64_Nhdr note;
            std::memcpy(&note, notes + offset, sizeof note);
            const std::size_t nameStart = offset + sizeof note;
            // Name and description are each padded to 4 bytes. For a build id at offset 0 with a
            // 4-byte name and 20 bytes of id, the 12-byte header puts the name at 12, the id at 16
            // and the next note at 36.
            const std::size_t descriptionStart = nameStart + ((note.n_namesz + 3) & ~3u);
            const std::size_t next = descriptionStart + ((note.n_descsz + 3) & ~3u);
            if (next > size) break;
            // Note types have meaning only together with the owner's name. The length 4 counts the
            // terminator, which memcmp compares as well.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(notes + nameStart, "GNU", 4) == 0) {
                // Two digits for each of at most 64 bytes, and the terminator. A 20-byte id gives
                // 40 digits.
                char hex[2 * 64 + 1];
                Text text{hex, sizeof hex};
                for (std::size_t b = 0; b < note.n_descsz && b < 64; ++b) text.appendHexByte(notes[descriptionStart + b]);
                // The text is on this function's stack, so it must be copied into the pool to last
                // until the report is packed.
                image.uuid = storage.keep(hex, text.length);
                return true;
            }
            offset = next;
        }
    }
    return true;
}

// The loaded images from /proc/self/maps: one per file mapped from offset 0, up to the end of
// its last mapping.
std::size_t fillImages(Storage& storage) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t count = 0;
    // Characters of the unfinished line. It lives outside the read loop because a line may be
    // split between two chunks.
    std::size_t lineLength = 0;
    // The image listed last, which later mappings of the same file may extend.
    Snapora__Crash__BinaryImage* current = nullptr;
    const auto handleLine = [&](char* line) {
        // start-end perms offset dev inode path
        char* cursor = line;
        // Reads lower-case digits, as the kernel writes them, and leaves the cursor on the first
        // other character: "1f-" gives 31 and stops at the hyphen.
        const auto hex = [&]() {
            std::uint64_t value = 0;
            for (;; ++cursor) {
                const char c = *cursor;
                if (c >= '0' && c <= '9') value = value * 16 + static_cast<std::uint64_t>(c - '0');
                else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
                else break;
            }
            return value;
        };
        const auto skipField = [&] {
            while (*cursor && *cursor != ' ') ++cursor;
            while (*cursor == ' ') ++cursor;
        };
        const std::uint64_t start = hex();
        if (*cursor++ != '-') return;
        const std::uint64_t end = hex();
        while (*cursor == ' ') ++cursor;
        skipField();  // permissions
        const std::uint64_t offset = hex();
        while (*cursor == ' ') ++cursor;
        skipField();  // device
        skipField();  // inode
        // Everything left on the line is the path, so a name with spaces stays whole.
        const char* path = cursor;
        // Anonymous memory and entries such as [stack] have no file behind them and are no images.
        if (path[0] != '/') return;
        // A later part of the same file only widens the image. If the base is 0x1000 and the first
        // part ends at 0x2000, a part from 0x3000 to 0x5000 makes the size 0x4000, with the gap
        // between them counted in.
        if (current && std::strcmp(current->path, path) == 0 && offset != 0) {
            if (end > current->base_address + current->size) current->size = end - current->base_address;
            return;
        }
        // A new entry begins only where the start of a file is mapped, since that is where the ELF
        // header can be read. The same file mapped again from offset 0 gets an entry of its own.
        if (offset != 0 || count >= kMaxImages) return;
        Snapora__Crash__BinaryImage& image = storage.images[count];
        snapora__crash__binary_image__init(&image);
        image.base_address = start;
        image.size = end - start;
        // The line buffer is reused for the next mapping, so the path must be copied. The
        // comparison above then reads this copy.
        image.path = storage.keep(path);
        // The result is not needed: an image without readable facts is listed all the same.
        readImageFacts(storage, start, image, count);
        storage.imagePointers[count] = &image;
        current = &image;
        ++count;
    };
    for (;;) {
        const ssize_t read = ::read(fd, storage.readBuffer, kReadChunk);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        for (ssize_t i = 0; i < read; ++i) {
            const char c = storage.readBuffer[i];
            if (c == '\n') {
                storage.line[lineLength] = '\0';
                handleLine(storage.line);
                lineLength = 0;
            } else if (lineLength + 1 < sizeof storage.line) {
                // An overlong line loses its tail but is still handled at its newline, and the
                // test above keeps a place for the terminator.
                storage.line[lineLength++] = c;
            }
        }
    }
    ::close(fd);
    return count;
}

// Fills the storage's report for the signal; answers the packed size (0 when it cannot be packed).
std::size_t buildReport(State& s, int signal, const siginfo_t* info, const ucontext_t* context) {
    Storage& storage = *s.storage;
    const Prepared& prepared = s.prepared;
    // Empties the string pool, which makes the strings of an earlier report invalid. That report
    // must be packed and taken before this is called again.
    storage.stringsUsed = 0;

    Snapora__Crash__Report& report = storage.report;
    snapora__crash__report__init(&report);
    report.format_version = kFormatVersion;

    snapora__crash__system_info__init(&storage.system);
    storage.system.operating_system = prepared.operatingSystem;
    storage.system.architecture = prepared.architecture;
    storage.system.os_version = const_cast<char*>(prepared.operatingSystemVersion);
    // A null pointer leaves an optional field out of the packed message, whereas an empty text
    // would be written as a value.
    storage.system.os_build = prepared.operatingSystemBuild[0] ? const_cast<char*>(prepared.operatingSystemBuild) : nullptr;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Seconds with a fraction: 100 s and 250000000 ns give 100.25.
    storage.system.timestamp = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    report.system = &storage.system;

    snapora__crash__machine_info__init(&storage.machine);
    storage.machine.model = prepared.hasModel ? const_cast<char*>(prepared.model) : nullptr;
    fillProcessorInfo(storage.machineProcessor, prepared.cpuType, prepared.cpuSubtype);
    storage.machine.processor = &storage.machineProcessor;
    report.machine = &storage.machine;

    snapora__crash__process_info__init(&storage.process);
    storage.process.name = prepared.processName[0] ? const_cast<char*>(prepared.processName) : nullptr;
    storage.process.pid = static_cast<std::uint32_t>(::getpid());
    storage.process.path = prepared.processPath[0] ? const_cast<char*>(prepared.processPath) : nullptr;
    const pid_t parent = ::getppid();
    storage.process.parent_pid = static_cast<std::uint32_t>(parent);
    storage.process.parent_name = readParentName(storage, parent) ? storage.parentName : nullptr;
    report.process = &storage.process;

    snapora__crash__application_info__init(&storage.application);
    storage.application.identifier = const_cast<char*>(prepared.applicationIdentifier);
    storage.application.version = const_cast<char*>(prepared.applicationVersion);
    report.application = &storage.application;

    snapora__crash__signal_info__init(&storage.signal);
    storage.signal.name = const_cast<char*>(signalName(signal));
    const int code = info ? info->si_code : 0;
    if (const char* name = signalCodeName(signal, code)) {
        storage.signal.code = const_cast<char*>(name);
    } else {
        // A code without a name is written as "#" and its number, for example "#99" or "#-60".
        char number[32];
        Text text{number, sizeof number};
        text.append("#");
        if (code < 0) text.append("-");
        // Widened to 64 bits before the sign is turned, because the lowest int has no positive
        // counterpart in 32 bits.
        text.appendDecimal(static_cast<std::uint64_t>(code < 0 ? -static_cast<std::int64_t>(code) : code));
        // The local array ends with this block, so the report needs the pooled copy.
        storage.signal.code = storage.keep(number, text.length);
    }
    // si_addr shares its storage with other siginfo fields, so it is read for these four signals
    // only; an abort reports address 0.
    const bool faultHasAddress = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
    storage.signal.address = info && faultHasAddress ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
    report.signal = &storage.signal;

    RecordedException& recorded = s.exception;
    // True when handleTerminate led to this abort. Name and reason are used where they lie in
    // State, without a copy.
    if (recorded.present.load()) {
        snapora__crash__exception_info__init(&storage.exception);
        storage.exception.name = recorded.name;
        storage.exception.reason = recorded.reason;
        std::size_t frames = 0;
        for (int i = 0; i < recorded.frameCount && frames < kMaxFrames; ++i) {
            Snapora__Crash__StackFrame& frame = storage.exceptionFrames[frames];
            snapora__crash__stack_frame__init(&frame);
            frame.instruction_pointer = reinterpret_cast<std::uint64_t>(recorded.frames[i]);
            storage.exceptionFramePointers[frames++] = &frame;
        }
        storage.exception.n_frames = frames;
        storage.exception.frames = storage.exceptionFramePointers;
        report.exception = &storage.exception;
    }

    const pid_t crashed = static_cast<pid_t>(::syscall(SYS_gettid));
    std::size_t threads = listThreads(storage);
    // If /proc cannot be read, the report still holds one thread, the crashed one.
    if (threads == 0) storage.threadIDs[threads++] = crashed;
    for (std::size_t i = 0; i < threads; ++i) {
        Snapora__Crash__ThreadInfo& thread = storage.threads[i];
        snapora__crash__thread_info__init(&thread);
        // This is the position in the sorted list, not the system's thread id.
        thread.number = static_cast<std::int64_t>(i);
        if (storage.threadIDs[i] == crashed) {
            std::uint64_t instructionPointer = 0;
            thread.crashed = 1;
            // Must come before fillFrames, which needs the instruction pointer that this call
            // sets.
            thread.n_registers = fillRegisters(storage, context, instructionPointer);
            thread.registers = storage.registerPointers;
            thread.n_frames = fillFrames(storage, instructionPointer);
            thread.frames = storage.framePointers;
        }
        storage.threadPointers[i] = &thread;
    }
    report.n_threads = threads;
    report.threads = storage.threadPointers;

    report.n_images = fillImages(storage);
    report.images = storage.imagePointers;

    // Too large for the buffer: leave out images until it fits.
    std::size_t size = snapora__crash__report__get_packed_size(&report);
    // Each round keeps the first half of the list: 300 images become 150, then 75. Since maps is
    // ordered by address, the images at the lowest addresses stay. The halving reaches 0, so the
    // loop ends.
    while (size > kPackedSize && report.n_images > 0) {
        report.n_images /= 2;
        size = snapora__crash__report__get_packed_size(&report);
    }
    // The packer writes without a limit of its own, so it may run only once the size is known to
    // fit.
    if (size > kPackedSize) return 0;
    return snapora__crash__report__pack(&report, storage.packed);
}

// Writes "<seconds>-<nanoseconds>-<pid>.crash" in the reports' folder, through a fresh temporary
// made in the folder's descriptor (nothing at a name it finds is ever written through).
void storeReport(State& s, std::size_t size) {
    Storage& storage = *s.storage;
    if (s.folderDescriptor < 0) return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Text name{storage.reportName, kPathSize};
    // Padding makes the order of the names the order in time, which pendingNames relies on when it
    // sorts. 12 s, 5 ns and pid 321 give "00000000000000000012-000000005-321.crash".
    name.appendDecimal(static_cast<std::uint64_t>(now.tv_sec), 20);
    name.append("-");
    name.appendDecimal(static_cast<std::uint64_t>(now.tv_nsec), 9);
    name.append("-");
    name.appendDecimal(static_cast<std::uint64_t>(::getpid()));
    name.append(".crash");
    foundation::writeFileAt(s.folderDescriptor, storage.reportName, storage.packed, size, 0600, true);
}

void storeCrashTimeFile(State& s) {
    // The pointer is loaded once, so the name, size and bytes used below belong to the same file
    // even if another is set meanwhile.
    const CrashTimeFile* file = s.crashTimeFile.load();
    if (file && file->size > 0) foundation::writeFileAt(file->folder, file->name, file->bytes, file->size, 0600, true);
}

void freeCrashTimeFile(CrashTimeFile* file) {
    if (!file) return;
    ::close(file->folder);
    std::free(file);
}

void restorePreviousHandlers(State& s) {
    // Meaningful only after enabling has filled `previous`.
    for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &s.previous[i], nullptr);
}

// One line on standard error, where the log goes, from inside the signal handler (write only):
// a crash that the previous handler does not report (an abort, an illegal instruction under the
// sanitizers, which leave those alone) still says how the process ended.
void sayCrash(int signal) {
    // Built in a local array and written by length, so neither a terminator nor an allocation is
    // needed.
    char line[96] = "CrashCapture: the process crashed on ";
    std::size_t length = std::strlen(line);
    for (const char* c = signalName(signal); *c && length + 1 < sizeof line; ++c) line[length++] = *c;
    for (const char* c = "; a report is kept\n"; *c && length < sizeof line; ++c) line[length++] = *c;
    const ssize_t written = ::write(STDERR_FILENO, line, length);
    (void)written;
}

// The report is stored before the app's file and callback run, so trouble in the callback cannot
// cost the report. Returning is part of the work: it hands the signal back to whoever handled it
// before.
void handleSignal(int signal, siginfo_t* info, void* context) {
    State& s = state();
    // exchange answers the old value, so exactly one thread sees false and goes on.
    if (s.reporting.exchange(true)) {
        // Another thread is reporting its crash; the process ends with it.
        for (;;) ::pause();
    }
    // The steps below change errno. It is put back at the end because the interrupted code, or the
    // handler that ran before this one was installed, may still read it.
    const int savedErrno = errno;
    sayCrash(signal);
    if (s.storage) {
        // A size of 0 means the report could not be packed; nothing is stored, and the steps after
        // it still run.
        if (const std::size_t size = buildReport(s, signal, info, static_cast<const ucontext_t*>(context))) {
            storeReport(s, size);
        }
    }
    storeCrashTimeFile(s);
    if (const CrashCallback callback = s.callback.load()) {
        callback(info, static_cast<ucontext_t*>(context), s.callbackContext.load());
    }
    // Must precede both ways out. With this handler still installed, the repeated signal would
    // come back here, find `reporting` set and wait forever.
    restorePreviousHandlers(s);
    // The signal stays blocked while its handler runs, so one raised below is delivered after the
    // return, to the restored handler.
    errno = savedErrno;
    // A signal that was sent (abort, kill) is sent again to take its previous course; a fault
    // happens again when the instruction is retried.
    if (!info || info->si_code <= 0) ::raise(signal);
}

// Uncaught C++ exceptions: keep the type and what(), then abort (reported as SIGABRT).
[[noreturn]] void handleTerminate() {
    State& s = state();
    RecordedException& recorded = s.exception;
    // terminate can also be called with no exception in flight. Then nothing is recorded and the
    // abort is reported as a plain SIGABRT.
    if (std::exception_ptr current = std::current_exception()) {
        // The type can be null for an exception that does not come from C++; its name is then
        // "unknown".
        const std::type_info* type = abi::__cxa_current_exception_type();
        int status = 0;
        // This allocates, which is allowed here: terminate runs in normal context, not inside the
        // signal handler. Where demangling fails, the mangled name is used.
        char* demangled = type ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr;
        copyText(recorded.name, sizeof recorded.name, demangled ? demangled : (type ? type->name() : "unknown"));
        std::free(demangled);
        try {
            // Throwing it again is how the object behind the exception_ptr is reached. A thrown
            // value that is no std::exception, such as an int, leaves an empty reason.
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            copyText(recorded.reason, sizeof recorded.reason, exception.what());
        } catch (...) {
            copyText(recorded.reason, sizeof recorded.reason, "");
        }
        // Taken here because the backtrace made later in the handler describes the abort; the
        // report carries both.
        recorded.frameCount = ::backtrace(recorded.frames, static_cast<int>(kMaxFrames));
        // Comes after the fields it announces, so the handler never reads a half-written record.
        recorded.present.store(true);
        // The C++ library's own handler would have printed this; the log keeps it.
        foundation::log(std::string("CrashCapture: an uncaught exception ends the process: ") + recorded.name +
                        (recorded.reason[0] ? std::string(": ") + recorded.reason : std::string()));
    }
    // Raises SIGABRT, which enters handleSignal on this thread, where buildReport picks up the
    // record.
    std::abort();
}

// What the report says of this machine and process.
void prepareFacts(Prepared& prepared, const std::string& folder) {
    copyText(prepared.folder, sizeof prepared.folder, folder.c_str());
    const auto profile = foundation::DeviceProfile::current();
    // Any name other than these two gives 3, the same as the default.
    prepared.operatingSystem = profile.systemName == "iPhone OS" ? 1 : profile.systemName == "Mac OS X" ? 0 : 3;
    copyText(prepared.operatingSystemVersion, sizeof prepared.operatingSystemVersion, profile.systemVersion.c_str());
    utsname names{};
    // The kernel's release text serves as the build. If uname fails it stays empty and the report
    // leaves the field out.
    if (::uname(&names) == 0) copyText(prepared.operatingSystemBuild, sizeof prepared.operatingSystemBuild, names.release);
    prepared.hasModel = !profile.hardwareModel.empty();
    copyText(prepared.model, sizeof prepared.model, profile.hardwareModel.c_str());
#if defined(__x86_64__)
    prepared.architecture = 1;
    cpuTypeOfMachine(EM_X86_64, prepared.cpuType, prepared.cpuSubtype);
#elif defined(__aarch64__)
    prepared.architecture = 6;
    cpuTypeOfMachine(EM_AARCH64, prepared.cpuType, prepared.cpuSubtype);
#elif defined(__i386__)
    prepared.architecture = 0;
    cpuTypeOfMachine(EM_386, prepared.cpuType, prepared.cpuSubtype);
#elif defined(__arm__)
    prepared.architecture = 5;
    cpuTypeOfMachine(EM_ARM, prepared.cpuType, prepared.cpuSubtype);
#endif
    char path[kPathSize] = {};
    // readlink adds no terminator, so one byte is held back for it. If the link cannot be read,
    // name and path stay empty and the report omits them.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        copyText(prepared.processPath, sizeof prepared.processPath, path);
        const char* slash = std::strrchr(path, '/');
        // The part after the last slash: "/opt/app/tool" gives "tool".
        copyText(prepared.processName, sizeof prepared.processName, slash ? slash + 1 : path);
    }
    const auto bundle = foundation::Bundle::mainBundle();
    const auto identifier = bundle ? foundation::optionalString(bundle->objectForInfoDictionaryKey("CFBundleIdentifier")) : std::nullopt;
    const auto version =
        bundle ? foundation::optionalString(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString")) : std::nullopt;
    copyText(prepared.applicationIdentifier, sizeof prepared.applicationIdentifier, identifier.value_or("???").c_str());
    copyText(prepared.applicationVersion, sizeof prepared.applicationVersion, version.value_or("???").c_str());
}

std::string defaultFolder() { return foundation::Sandbox::current().applicationSupport() + "/CrashCapture"; }

// Worked out at the first use and kept until resetForTesting clears it. The caller must hold the
// mutex, since this may write the field.
const std::string& folderOf(State& s) {
    if (s.folder.empty()) s.folder = defaultFolder();
    return s.folder;
}

// The pending reports' file names, oldest first.
std::vector<std::string> pendingNames(State& s) {
    std::vector<std::string> names;
    const auto entries = foundation::FileManager::defaultManager().contentsOfDirectoryAtPath(folderOf(s));
    if (!entries) return names;
    for (const auto& name : *entries) {
        // Hidden files are passed over, and ".crash" is itself 6 characters, so a longer name is
        // required.
        if (name.empty() || name[0] == '.' || name.size() <= 6 || !name.ends_with(".crash")) continue;
        // Only a report the handler wrote: a regular file with one name. A folder, link or FIFO
        // named as a report is none; it is neither read nor removed with what it holds.
        struct stat st{};
        // lstat looks at the entry itself and does not follow a link.
        if (::lstat((folderOf(s) + "/" + name).c_str(), &st) != 0 || !foundation::isOwnRegularFile(st)) continue;
        names.push_back(name);
    }
    // Works as a sort by time because storeReport pads the numbers in the names with zeros.
    std::sort(names.begin(), names.end());
    return names;
}

foundation::Error captureError(std::string description) {
    return foundation::Error(kErrorDomain, 2, {{foundation::kLocalizedDescriptionKey, std::move(description)}});
}

}  // namespace

// The object carries nothing used here; its methods work on the process-wide State.
CrashCapture& CrashCapture::sharedReporter() {
    static CrashCapture reporter;
    return reporter;
}

// May be called before or after enabling, since the handler reads the atomics at crash time. The
// context is stored first, so a handler that sees the new function also sees its context.
void CrashCapture::setCrashCallbacks(const CrashCallbacks& callbacks) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.callbacks = callbacks;
    s.callbackContext.store(callbacks.context);
    s.callback.store(callbacks.handleSignal);
}

// The handlers are installed near the end because they may run at once and need the folder, facts
// and storage. Calling this again while enabled answers true and changes nothing. After a failure
// it can be tried again: descriptor, storage and stack already obtained are kept and reused.
bool CrashCapture::enableCrashReporterAndReturnError(foundation::Error* error) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.enabled) return true;
    const std::string& folder = folderOf(s);
    foundation::Error folderError;
    if (!foundation::FileManager::defaultManager().createDirectoryAtPath(folder, true, &folderError)) {
        if (error) *error = folderError;
        return false;
    }
    // Keep at most the newest kMaxPendingReports reports of earlier runs.
    auto names = pendingNames(s);
    while (names.size() > kMaxPendingReports) {
        foundation::removeOwnFile(folder + "/" + names.front());
        // Dropped from the list even if the file could not be removed, so the loop ends.
        names.erase(names.begin());
    }
    // True if any report was pending at this point, whichever earlier run wrote it. Purging later
    // does not change it.
    s.crashedLastLaunch = !names.empty();
    // The folder the handler writes into is opened now, under the folder rule: a link at its name
    // or on the way was set aside above and fails this open, never leads the reports elsewhere.
    if (s.folderDescriptor < 0) s.folderDescriptor = foundation::openAppFolderForWriting(folder, &folderError);
    if (s.folderDescriptor < 0) {
        if (error) *error = folderError;
        return false;
    }

    prepareFacts(s.prepared, folder);
    // Several megabytes, so it belongs on the heap. The nothrow form turns a lack of memory into
    // an error for the caller instead of an exception.
    if (!s.storage) s.storage = new (std::nothrow) Storage();
    if (!s.storage) {
        if (error) *error = captureError("There is no memory for crash reports.");
        return false;
    }
    void* warm[4];
    ::backtrace(warm, 4);  // loads the unwinder now, not inside the handler

    // Failure is tolerated: capture still works, with the handler on the stack of the crashing
    // thread.
    if (!s.alternateStack) s.alternateStack = std::malloc(kAlternateStackSize);
    if (s.alternateStack) {
        // sigaltstack applies to the calling thread alone; on a thread without an alternate stack
        // the handler runs on the ordinary one.
        stack_t stack{};
        stack.ss_sp = s.alternateStack;
        stack.ss_size = kAlternateStackSize;
        ::sigaltstack(&stack, nullptr);
    }
    struct sigaction action{};
    action.sa_sigaction = handleSignal;
    // SA_SIGINFO selects the handler form with three arguments, which brings the fault address and
    // registers. SA_ONSTACK uses the alternate stack where the thread has one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &s.previous[i]) != 0) {
            // All or nothing: if the third signal fails, the first two get their previous actions
            // back and capture stays disabled.
            for (std::size_t j = 0; j < i; ++j) ::sigaction(kSignals[j], &s.previous[j], nullptr);
            if (error) *error = captureError(std::string("The handler of ") + signalName(kSignals[i]) + " cannot be installed.");
            return false;
        }
    }
    s.previousTerminate = std::set_terminate(handleTerminate);
    s.enabled = true;
    return true;
}

bool CrashCapture::isEnabled() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.enabled;
}

bool CrashCapture::hasPendingCrashReport() const { return pendingCrashReportCount() > 0; }

// Counts the files in the folder at each call, so the answer follows what loading and purging see.
std::size_t CrashCapture::pendingCrashReportCount() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return pendingNames(s).size();
}

// Reads the oldest report and leaves it in place. To go through them all, call this and
// purgePendingCrashReport in turn, since both take the first name in the sorted list.
std::optional<foundation::Data> CrashCapture::loadPendingCrashReportDataAndReturnError(foundation::Error* error) const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto names = pendingNames(s);
    if (names.empty()) {
        if (error) *error = captureError("There is no pending crash report.");
        return std::nullopt;
    }
    const std::string path = folderOf(s) + "/" + names.front();
    auto data = foundation::FileManager::defaultManager().contentsAtPath(path);
    if (!data && error) *error = captureError("The pending crash report cannot be read: " + path);
    return data;
}

// False means either that nothing was pending or that the file could not be removed.
bool CrashCapture::purgePendingCrashReport() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto names = pendingNames(s);
    if (names.empty()) return false;
    return foundation::removeOwnFile(folderOf(s) + "/" + names.front());
}

bool CrashCapture::crashedLastLaunch() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.crashedLastLaunch;
}

// The reference stays usable after the lock is released because State is never destroyed, but
// resetForTesting empties the text behind it.
const std::string& CrashCapture::pendingReportsFolder() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return folderOf(s);
}

void CrashCapture::setCrashTimeFile(const std::string& path, const foundation::Data& bytes) {
    std::string name;
    // The folder is opened now: at a crash the handler writes relative to it, and only through a
    // fresh temporary of its own (a link at the file's name is replaced, never written through).
    const int folder = foundation::openFolderForWriting(path, name);
    if (folder < 0) return;
    // A name too long for the field is refused, not cut, because a cut name would send the bytes
    // to another file. Each early return must close the folder opened above.
    if (name.size() + 1 > kPathSize) {
        ::close(folder);
        return;
    }
    auto* file = static_cast<CrashTimeFile*>(std::malloc(sizeof(CrashTimeFile) + bytes.size()));
    if (!file) {
        ::close(folder);
        return;
    }
    // From here the block owns the descriptor.
    file->folder = folder;
    copyText(file->name, sizeof file->name, name.c_str());
    file->size = bytes.size();
    if (!bytes.empty()) std::memcpy(file->bytes, bytes.data(), bytes.size());
    // The block is complete before the exchange below publishes it, so the handler sees either the
    // old file or the new one, whole.
    State& s = state();
    std::lock_guard lock(s.mutex);
    // A handler may be reading the file being replaced: keep the last few alive.
    if (CrashTimeFile* old = s.crashTimeFile.exchange(file)) s.retiredFiles.push_back(old);
    // After six files set in a row, the sixth is active and five are retired; the first is then
    // freed and its folder closed, which leaves four.
    while (s.retiredFiles.size() > 4) {
        freeCrashTimeFile(s.retiredFiles.front());
        s.retiredFiles.erase(s.retiredFiles.begin());
    }
}

// From the exchange on, the handler loads null and writes no file. A file already written is left
// alone.
void CrashCapture::clearCrashTimeFile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (CrashTimeFile* old = s.crashTimeFile.exchange(nullptr)) s.retiredFiles.push_back(old);
    // Each keeps a folder open: no more than the last few are kept, as when bytes are set.
    while (s.retiredFiles.size() > 4) {
        freeCrashTimeFile(s.retiredFiles.front());
        s.retiredFiles.erase(s.retiredFiles.begin());
    }
}

std::optional<foundation::Data> CrashCapture::generateLiveReportAndReturnError(foundation::Error* error) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Lets a live report be made before capture is enabled.
    if (s.prepared.folder[0] == '\0') prepareFacts(s.prepared, folderOf(s));
    if (!s.storage) s.storage = new (std::nothrow) Storage();
    if (!s.storage) {
        if (error) *error = captureError("There is no memory for crash reports.");
        return std::nullopt;
    }
    // The saved address lies just after the getcontext call. As the backtrace does not normally
    // contain it, fillFrames puts it ahead of the whole walk.
    ucontext_t context;
    ::getcontext(&context);
    // A made-up signal, so the same builder can be used: the report reads SIGTRAP with TRAP_BRKPT
    // and address 0. Nothing is stored in the folder, so a live report never counts as pending.
    siginfo_t info{};
    info.si_signo = SIGTRAP;
    info.si_code = TRAP_BRKPT;
    const std::size_t size = buildReport(s, SIGTRAP, &info, &context);
    if (size == 0) {
        if (error) *error = captureError("The report is too large.");
        return std::nullopt;
    }
    return foundation::Data(s.storage->packed, s.storage->packed + size);
}

// Neither allocates nor locks, so it can also be called from the crash callback. Null writes
// nothing, not even the newline.
void CrashCapture::writeCrashLogLine(const char* text) {
    if (!text) return;
    writeWhole(STDERR_FILENO, text, std::strlen(text));
    writeWhole(STDERR_FILENO, "\n", 1);
}

void CrashCapture::resetForTesting() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // `previous` and `previousTerminate` hold what was replaced only if enabling succeeded, so
    // they are put back only then.
    if (s.enabled) {
        restorePreviousHandlers(s);
        std::set_terminate(s.previousTerminate);
    }
    s.enabled = false;
    s.crashedLastLaunch = false;
    s.folder.clear();
    if (s.folderDescriptor >= 0) ::close(s.folderDescriptor);
    s.folderDescriptor = -1;
    // Also empties the folder in the facts, so the next live report gathers them anew. The storage
    // and the alternate stack are kept; the stack is still registered with the system and must not
    // be freed.
    s.prepared = Prepared();
    s.callbacks = {};
    s.callback.store(nullptr);
    s.callbackContext.store(nullptr);
    // Retired, not freed, for the same reason as in setCrashTimeFile.
    if (CrashTimeFile* old = s.crashTimeFile.exchange(nullptr)) s.retiredFiles.push_back(old);
    s.exception.present.store(false);
    // Without this, a crash after enabling again would find the flag set and wait forever instead
    // of reporting.
    s.reporting.store(false);
}

}  // namespace platform::system
