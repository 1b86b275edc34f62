#pragma once
// The container of a media file opened for reading, shared by the reader and the decoder.

#include "platform/com/com_object_stream.h"

struct AVFormatContext;

namespace TQ::Platform {

class IRandomAccessStream;

// The container over `stream`, header read, with the reader's guards (accepted containers only,
// no protocols or nested files, streams and frame sizes bounded); none when the bytes are no
// accepted media (the reason in `result`). Close it with CloseMediaFormat.
AVFormatContext* OpenMediaFormat(IRandomAccessStream* stream, HResult* result);
// Closes the container and the byte I/O under it; none does nothing.
void CloseMediaFormat(AVFormatContext*& format);

}  // namespace TQ::Platform
