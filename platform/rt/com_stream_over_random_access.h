#pragma once
// A platform random-access stream seen as a COM stream, so that the engine can read and write it
// in place. Every read and write waits for the platform's operation, which a dispatcher thread
// must not do: there they fail.

#include "platform/com/com_object_stream.h"
#include "platform/com/random_access_stream.h"

namespace TQ::Platform {

// A new COM stream holding one reference to `stream`; kInvalidPointer for null arguments,
// kOutOfMemory when it cannot be made.
HResult CreateComStreamOverRandomAccessStream(IRandomAccessStream* stream, IComObjectStream** result);

}  // namespace TQ::Platform
