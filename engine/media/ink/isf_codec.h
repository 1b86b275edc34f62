#pragma once
// Ink Serialized Format: ink images read from and written to streams. Tags, multi-byte integers
// and drawing-attribute properties are the format's; what is read, written, skipped and refused
// is stated at each reader in isf_codec.cpp.

namespace TQ {

class CStreamIterator;
class IStream;

namespace ISF {

class CInkImage;
struct CDecodeContext;

// Decodes the ink that fills the rest of `stream` into `image`, one stroke per stroke item.
// ErrorInvalidUse when the image has strokes already; ErrorInvalidFormat for data that breaks
// the format (strokes read before stay in the image); ErrorOutOfRange for data cut short.
void ISFDecode(IStream* stream, CInkImage* image);
// Writes `image` at the stream's current position.
void ISFEncode(IStream* stream, CInkImage* image);

}  // namespace ISF
}  // namespace TQ
