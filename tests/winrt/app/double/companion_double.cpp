// A stand-in companion module for the loading tests: it exports the ABI version it was built
// with and one entry point.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) uint32_t TQCompanionAbiVersion() { return TQ_DOUBLE_ABI; }
extern "C" __attribute__((visibility("default"))) int32_t TQDoubleAnswer() { return 42; }
