// Anchor of the snapora_core library; the system's code lives in the area folders.
namespace snapora {
const char* coreLibraryName() { return "snapora_core"; }
}  // namespace snapora
