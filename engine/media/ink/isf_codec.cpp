/*
 * Converts between an ink image and Ink Serialized Format, a header followed by tagged items.
 * Decoding walks the items in order: tables of pen attributes, descriptors and transforms fill
 * lists in CDecodeContext, index items choose the current entry of each list, and a stroke item
 * takes whatever is current. Definitions therefore have to come before the strokes that use them.
 * Encoding makes two passes over the strokes, first gathering the distinct attributes and
 * transforms, then writing the strokes with an index item where the choice changes. Coordinates
 * become whole units on writing, and transforms single precision.
 */
#include "engine/media/ink/isf_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_iterator.h"
#include "engine/media/ink/ink_image.h"
#include "engine/media/ink/isf_packets.h"

namespace TQ {
namespace ISF {

namespace {

// These numbers are stored in the stream, so changing one breaks existing data. The tag alone
// decides how the bytes after it are read, since some items carry a length and others do not.
enum Tag : uint32_t {
  kTagInkSpaceRect = 0,
  kTagAttributesTable = 2,
  kTagAttributesBlock = 3,
  kTagDescriptorTable = 4,
  kTagDescriptorBlock = 5,
  kTagAttributesIndex = 9,
  kTagStroke = 10,
  kTagDescriptorIndex = 13,
  kTagTransformTable = 15,
  kTagTransformGeneral = 16,
  kTagTransformIsotropic = 17,
  kTagTransformAnisotropic = 18,
  kTagTransformRotate = 19,
  kTagTransformTranslate = 20,
  kTagTransformScaleTranslate = 21,
  kTagTransformIndex = 23,
  kTagMetricIndex = 26,
  kTagPersistentFormat = 28,
  kTagTransformTableDouble = 31,
};

// Identifiers inside an attributes block, each followed by a value. They are stored too, and
// separate from the item tags, so the same number may mean something else there.
enum Property : uint32_t {
  kPropertyMantissa = 27,
  kPropertyColour = 68,
  kPropertyWidth = 69,
  kPropertyHeight = 70,
  kPropertyPenTip = 71,
  kPropertyDrawingFlags = 72,
  kPropertyTransparency = 80,
};

// Packet properties of a stroke descriptor that X and Y alone carry.
constexpr uint32_t kDescriptorNoX = 7;
constexpr uint32_t kDescriptorNoY = 8;
// These two identifiers leave the descriptor unchanged; whatever is not one of the four named here
// marks it as carrying extra data.
constexpr uint32_t kDescriptorIgnored1 = 6;
constexpr uint32_t kDescriptorIgnored2 = 11;

// Used when reading to drop a degenerate ink rectangle, and when writing to merge nearly equal
// transforms and choose the shortest form for each.
constexpr double kTolerance = 0.001;

// The defaults are part of the format as used here: the writer leaves out properties equal to them
// and the reader starts from them, so both sides must agree. The width of 1 is not the 8 that a
// new CInkSegment has.
struct DrawingAttributes {
  uint8_t rgba[4] = {0, 0, 0, 255};
  uint32_t flags = 0;
  double width = 1;
  double height = 1;

  // Widths are compared exactly, which works because the encoder passes each through the same
  // narrowing to float before searching for a match.
  bool operator==(const DrawingAttributes& o) const {
    return std::memcmp(rgba, o.rgba, 4) == 0 && flags == o.flags && width == o.width && height == o.height;
  }
};

// The flag for extra data is what ReadStroke consults: it allows bytes after the X and Y packets,
// which are then skipped.
struct StrokeDescriptor {
  bool extra = false;
  bool x = true;
  bool y = true;
};

// Coefficients in the order a to f, starting as the identity. Entries 0 and 3 scale, 4 and 5
// translate, and 1 and 2 are nonzero for rotation or shear.
struct Transform {
  double v[6] = {1, 0, 0, 1, 0, 0};
};

[[noreturn]] void Invalid() { ThrowEngineError(ErrorInvalidFormat); }

// IEEE values, little-endian; bytes past the end of the stream count as zero.
uint64_t ReadLittleEndian(CStreamIterator& input, uint32_t size) {
  uint64_t bits = 0;
  // The first byte is the lowest, so 00 00 80 3F gives 0x3F800000, which ReadFloat turns into 1.0.
  // The byte is widened to 64 bits before the shift because a double needs shifts up to 56.
  for (uint32_t i = 0; i < size && !input.AtEnd(); ++i) bits |= uint64_t{input.ReadByte()} << (8 * i);
  return bits;
}

double ReadFloat(CStreamIterator& input) {
  const auto bits = static_cast<uint32_t>(ReadLittleEndian(input, 4));
  float value;
  // Copying the bits reinterprets them without breaking the language's aliasing rules, as a
  // pointer cast would.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double ReadDouble(CStreamIterator& input) {
  const uint64_t bits = ReadLittleEndian(input, 8);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void WriteFloat(tq_array<uint8_t>& bytes, double value) {
  // Matrix coefficients are written in single precision, so a double keeps about seven significant
  // digits.
  const auto single = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &single, sizeof bits);
  for (int i = 0; i < 4; ++i) bytes.Append(static_cast<uint8_t>(bits >> (8 * i)));
}

// Toward zero, held to the range of the type (NaN gives 0).
int32_t TruncateSigned(double v) {
  // NaN has to be caught first: it fails both range tests below and would reach the cast, where
  // the result is undefined. Ordinary values lose their fraction, so -3.7 gives -3.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

uint32_t TruncateUnsigned(double v) {
  // Written as a negated comparison so that NaN gives 0 along with zero and negative values.
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

void Append(tq_array<uint8_t>& bytes, const tq_array<uint8_t>& more) {
  bytes.Append(more.Data(), more.Count());
}

}  // namespace

// State of one decoding run. The three lists grow as definitions are read, and the three positions
// name the entry the next stroke will use. The image is borrowed and must outlive the context. The
// end stays 0 until ISFDecode has checked the header, so SkipTo and Left are of use only after
// that.
struct CDecodeContext {
  CDecodeContext(IStream* stream, CInkImage* target) : input(stream), image(target) {}

  CStreamIterator input;
  CInkImage* image;
  uint64_t end = 0;
  tq_vector<Transform> transforms;
  tq_vector<DrawingAttributes> attributes;
  tq_vector<StrokeDescriptor> descriptors;
  // A signed 64-bit position holds every 32-bit index and leaves -1 to mean that nothing has been
  // defined yet; the stroke then keeps its own default.
  int64_t transform = -1;
  int64_t attribute = -1;
  int64_t descriptor = -1;

  // Gives 0 instead of wrapping round when the position is at or past the end.
  uint64_t Left() { return end > input.Tell() ? end - input.Tell() : 0; }
  // Whether an item that began at `start` with `length` bytes has more to read.
  bool Within(uint64_t start, uint32_t length) { return input.Tell() - start < length && !input.AtEnd(); }
  uint32_t ReadLength() {
    const uint32_t length = ReadUnsigned(input);
    // An empty block or table is refused as malformed. Unknown items read their length directly
    // and may be empty.
    if (length == 0) Invalid();
    return length;
  }
  void SkipTo(uint64_t position) {
    // The end itself is a valid target, for an item that closes the stream. Checking first keeps a
    // false length from moving the input beyond the data.
    if (position > end) ThrowEngineError(ErrorOutOfRange);
    input.Seek(position);
  }

  void ReadAttributesBlock();
  void ReadDescriptorBlock();
  void ReadTransform(uint32_t tag, bool doubles);
  void ReadTransformTable(bool doubles);
  void ReadStroke();
  void ReadItem(uint32_t tag);
};

// Reads pairs of property and value into a record that starts from the defaults, so what the block
// leaves out keeps its default. It serves both a lone block and each block of a table.
void CDecodeContext::ReadAttributesBlock() {
  const uint32_t length = ReadLength();
  const uint64_t start = input.Tell();
  DrawingAttributes record;
  while (Within(start, length)) {
    const uint32_t property = ReadUnsigned(input);
    const uint32_t value = ReadUnsigned(input);
    switch (property) {
      case kPropertyColour:
        // Red in the low byte.
        record.rgba[0] = static_cast<uint8_t>(value);
        record.rgba[1] = static_cast<uint8_t>(value >> 8);
        record.rgba[2] = static_cast<uint8_t>(value >> 16);
        break;
      case kPropertyWidth:
      case kPropertyHeight:
        // A width also sets the height, so a width of 53 alone makes a 53 by 53 pen. A height of
        // 20 after it makes 53 by 20, and ReadStroke then uses the smaller, 20. In the reverse
        // order the width would overwrite the height.
        if (property == kPropertyWidth) record.width = value;
        record.height = value;
        // A size may carry a mantissa: its byte count less one, then the bytes.
        if (Within(start, length)) {
          // The mantissa is optional, so the next identifier is read on trial. If it is something
          // else, the input goes back and the loop reads it as a normal property.
          const uint64_t at = input.Tell();
          if (ReadUnsigned(input) == kPropertyMantissa) {
            const uint32_t n = ReadUnsigned(input);
            // A stored count of 1 skips two bytes. The fraction itself is dropped, leaving the
            // whole-number size read above.
            SkipTo(input.Tell() + uint64_t{n} + 1);
          } else {
            input.Seek(at);
          }
        }
        break;
      case kPropertyPenTip:
        // Combined by OR, as the pen tip and the drawing flags share one word and may come in
        // either order.
        if (value != 0) record.flags |= kRectangularTip;
        break;
      case kPropertyDrawingFlags:
        record.flags |= value;
        break;
      case kPropertyTransparency:
        // 0 is opaque.
        record.rgba[3] = static_cast<uint8_t>(255 - (value & 0xFF));
        break;
      // The value has already been read, so an unknown property is passed over without losing the
      // place.
      default:
        break;
    }
  }
  attributes.push_back(record);
  // Selects the first record, not the one just added, so strokes with no index item before them
  // use entry 0. Descriptors and transforms do the same.
  attribute = 0;
}

// Unlike attributes, a descriptor is a plain run of identifiers without values.
void CDecodeContext::ReadDescriptorBlock() {
  const uint32_t length = ReadLength();
  const uint64_t start = input.Tell();
  StrokeDescriptor record;
  while (Within(start, length)) {
    const uint32_t value = ReadUnsigned(input);
    if (value == kDescriptorIgnored1 || value == kDescriptorIgnored2) continue;
    if (value == kDescriptorNoX)
      record.x = false;
    else if (value == kDescriptorNoY)
      record.y = false;
    else
      record.extra = true;
  }
  descriptors.push_back(record);
  descriptor = 0;
}

// Fills in just the coefficients that the tag carries and leaves the rest as the identity.
// Transforms have no length of their own, so the number of values read here must match the tag
// exactly or the items after it are misread.
void CDecodeContext::ReadTransform(uint32_t tag, bool doubles) {
  auto value = [&] { return doubles ? ReadDouble(input) : ReadFloat(input); };
  Transform t;
  double* v = t.v;
  switch (tag) {
    case kTagTransformGeneral:
      for (int i = 0; i < 6; ++i) v[i] = value();
      break;
    case kTagTransformIsotropic:
      v[0] = v[3] = value();
      break;
    case kTagTransformAnisotropic:
      // Each value is read in its own statement because the stored order matters, and the order of
      // evaluation within one expression would not be certain.
      v[0] = value();
      v[3] = value();
      break;
    case kTagTransformRotate: {
      // Hundredths of a degree, single precision in either table.
      tq_matrix rotation;
      // A stored 9000 is a turn of 90 degrees. The matrix class works out the coefficients, which
      // are then copied out in the a to f order.
      rotation.Rotate(ReadFloat(input) / 100, false);
      const double m[6] = {rotation.a, rotation.b, rotation.c, rotation.d, rotation.e, rotation.f};
      std::copy(m, m + 6, v);
      break;
    }
    case kTagTransformTranslate:
      v[4] = value();
      v[5] = value();
      break;
    case kTagTransformScaleTranslate:
      v[0] = value();
      v[3] = value();
      v[4] = value();
      v[5] = value();
      break;
    default:
      // An unknown transform cannot be skipped, because nothing says how long it is.
      Invalid();
  }
  transforms.push_back(t);
  transform = 0;
}

void CDecodeContext::ReadTransformTable(bool doubles) {
  const uint32_t length = ReadLength();
  const uint64_t start = input.Tell();
  while (Within(start, length)) ReadTransform(ReadUnsigned(input), doubles);
}

// The item holds the point count, then all X values as one packet, then all Y values as another.
// The whole item is read and checked before the image is touched, so a malformed stroke adds
// nothing, though strokes read earlier remain.
void CDecodeContext::ReadStroke() {
  const uint32_t length = ReadLength();
  const uint64_t start = input.Tell();
  const uint32_t count = ReadUnsigned(input);
  // Every value takes at least one bit: a count beyond the bits left is never met, so no more
  // is reserved than those bits could hold.
  const auto reserve = static_cast<uint32_t>(std::min<uint64_t>(count, Left() * 8));
  tq_array<int32_t> xs;
  tq_array<int32_t> ys;
  xs.Resize(reserve, false);
  // Both coordinate lists must yield exactly the announced count, since the points are later
  // paired by position.
  if (!ISFDecompressPackets(input, count, xs) || xs.Count() != count) Invalid();
  ys.Resize(reserve, false);
  if (!ISFDecompressPackets(input, count, ys) || ys.Count() != count) Invalid();
  // The length is measured from before the point count, so it covers the count and both packets.
  // The sum is in 64 bits and cannot wrap for a real stream position.
  const uint64_t next = start + length;
  // With extra data declared, the bytes after Y are skipped up to the announced end, and a stroke
  // that already ran past it is refused. Without it, the packets must end exactly there.
  if (descriptor >= 0 && descriptors[descriptor].extra) {
    if (next < input.Tell()) Invalid();
    SkipTo(next);
  } else if (input.Tell() != next) {
    Invalid();
  }

  // A stylus narrower than one unit is refused before the stroke is added.
  const double width =
      attribute >= 0 ? std::min(attributes[attribute].width, attributes[attribute].height) : 1;
  if (!(width >= 1)) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CInkSegment> stroke = image->InsertSegment(-1);
  tq_vector<tq_point>& points = *stroke->GetPoints();
  // All points are created at once and then assigned, pairing the X and Y of the same position.
  points.resize(count);
  for (uint32_t i = 0; i < count; ++i) points[i] = tq_point(xs[i], ys[i]);
  if (transform >= 0) stroke->SetMatrix(tq_matrix(transforms[transform].v));
  // With no attributes defined, the stroke keeps the constructor's opaque black and width of 8;
  // the local width of 1 then serves just to pass the check above.
  if (attribute >= 0) {
    const DrawingAttributes& record = attributes[attribute];
    ColorRecord colour{};
    colour.tag = ColorTagRGBA8;
    std::memcpy(colour.data, record.rgba, 4);
    // SetColor scales these bytes to the float form that the stroke stores.
    stroke->SetColor(colour);
    stroke->SetWidth(&width);
    stroke->SetFlags(record.flags);
  }
}

// Handles one item whose tag has just been read and must leave the input at the start of the next
// tag. Items without a length rely on their case reading the right number of values.
void CDecodeContext::ReadItem(uint32_t tag) {
  switch (tag) {
    case kTagInkSpaceRect: {
      const double left = ReadSigned(input);
      const double top = ReadSigned(input);
      const double right = ReadSigned(input);
      const double bottom = ReadSigned(input);
      // The rectangle is stored as edges: 10, 20, 110, 70 gives an origin of (10, 20) and a size
      // of 100 by 50.
      const tq_rect box(left, top, right - left, bottom - top);
      // Sizes are compared by magnitude, so a negative width is kept, while a nearly flat
      // rectangle leaves the image's box as it was.
      if (std::fabs(box.width) > kTolerance && std::fabs(box.height) > kTolerance) image->SetBoundingBox(box);
      break;
    }
    case kTagAttributesTable:
    case kTagDescriptorTable: {
      const uint32_t length = ReadLength();
      const uint64_t start = input.Tell();
      // A table is a run of blocks, each with its own length inside that of the table.
      while (Within(start, length)) {
        if (tag == kTagAttributesTable)
          ReadAttributesBlock();
        else
          ReadDescriptorBlock();
      }
      break;
    }
    case kTagAttributesBlock:
      ReadAttributesBlock();
      break;
    case kTagDescriptorBlock:
      ReadDescriptorBlock();
      break;
    case kTagAttributesIndex:
    case kTagDescriptorIndex:
    case kTagTransformIndex: {
      const uint32_t index = ReadUnsigned(input);
      // An index past the list is ignored and the current choice stays. It counts only the entries
      // read so far.
      if (tag == kTagAttributesIndex && index < attributes.size()) attribute = index;
      if (tag == kTagDescriptorIndex && index < descriptors.size()) descriptor = index;
      if (tag == kTagTransformIndex && index < transforms.size()) transform = index;
      break;
    }
    case kTagStroke:
      ReadStroke();
      break;
    case kTagTransformTable:
      ReadTransformTable(false);
      break;
    case kTagTransformTableDouble:
      ReadTransformTable(true);
      break;
    case kTagTransformGeneral:
    case kTagTransformIsotropic:
    case kTagTransformAnisotropic:
    case kTagTransformRotate:
    case kTagTransformTranslate:
    case kTagTransformScaleTranslate:
      // Outside a table the values are in single precision; doubles are found just in the table
      // with its own tag.
      ReadTransform(tag, false);
      break;
    case kTagMetricIndex:
      // Read to move past it and then dropped, as this decoder keeps no metrics.
      ReadUnsigned(input);
      break;
    case kTagPersistentFormat: {
      const uint32_t length = ReadLength();
      const uint64_t start = input.Tell();
      // Only format 0 is accepted, and its encoding must fill the announced length.
      if (ReadUnsigned(input) != 0 || input.Tell() - start != length) Invalid();
      break;
    }
    default: {
      // Unknown items are taken to carry a length, which lets the decoder step over kinds it does
      // not handle.
      const uint32_t length = ReadUnsigned(input);
      SkipTo(input.Tell() + length);
      break;
    }
  }
}

// Expects an empty image and a stream positioned at the start of the ink. If an item is malformed
// the call throws and leaves the image with what was read before it, so the caller should drop the
// image.
void ISFDecode(IStream* stream, CInkImage* image) {
  if (!stream || !image) ThrowEngineError(ErrorInvalidParam);
  if (image->GetSegmentCount() != 0) ThrowEngineError(ErrorInvalidUse);
  CDecodeContext context(stream, image);
  const uint64_t size = stream->GetSize();
  if (ReadUnsigned(context.input) != 0) Invalid();
  const uint32_t length = ReadUnsigned(context.input);
  const uint64_t at = context.input.Tell();
  // The ink must fill the stream exactly. With a header of 2 bytes and a stored length of 5, the
  // stream has to be 7 bytes; trailing data is refused as well as missing data. The first test
  // keeps the subtraction from wrapping.
  if (at > size || size - at != length) Invalid();
  // Must be set before the first item, because every skip is checked against it.
  context.end = size;
  while (!context.input.AtEnd()) context.ReadItem(ReadUnsigned(context.input));
}

namespace {

// Restores all six coefficients within the tolerance.
uint32_t TransformTag(const Transform& t) {
  // The tolerance is the one used for matching transforms in ISFEncode, so a coefficient dropped
  // here is off by less than 0.001.
  auto differs = [](double value, double from) { return std::fabs(value - from) >= kTolerance; };
  const double* v = t.v;
  const bool scaled = differs(v[0], 1) || differs(v[3], 1);
  const bool moved = differs(v[4], 0) || differs(v[5], 0);
  // The general form covers rotation and shear, and also the identity, for which there is no
  // shorter tag: a transform still has to be written so that the indices of the others stay right.
  if (differs(v[1], 0) || differs(v[2], 0) || (!scaled && !moved)) return kTagTransformGeneral;
  if (scaled && moved) return kTagTransformScaleTranslate;
  if (moved) return kTagTransformTranslate;
  // Compared exactly, unlike the tests above: scales of 2 and 2 share one value, while 2 and
  // 2.0005 are both written.
  if (v[0] == v[3]) return kTagTransformIsotropic;
  return kTagTransformAnisotropic;
}

// The values follow in the order that ReadTransform reads them for the same tag; the two must be
// changed together.
void WriteTransform(tq_array<uint8_t>& bytes, const Transform& t) {
  const uint32_t tag = TransformTag(t);
  WriteUnsigned(bytes, tag);
  const double* v = t.v;
  switch (tag) {
    case kTagTransformScaleTranslate:
      for (int i : {0, 3, 4, 5}) WriteFloat(bytes, v[i]);
      break;
    case kTagTransformTranslate:
      WriteFloat(bytes, v[4]);
      WriteFloat(bytes, v[5]);
      break;
    case kTagTransformIsotropic:
      WriteFloat(bytes, v[0]);
      break;
    case kTagTransformAnisotropic:
      WriteFloat(bytes, v[0]);
      WriteFloat(bytes, v[3]);
      break;
    default:
      for (int i = 0; i < 6; ++i) WriteFloat(bytes, v[i]);
      break;
  }
}

// A block of the properties that differ from the defaults. The default record itself is
// written with its width, so that the block is not empty and its strokes read back 1 wide.
void WriteAttributesBlock(tq_array<uint8_t>& bytes, const DrawingAttributes& record) {
  // Built apart because its length goes in front of it and is not known until the properties are
  // written.
  tq_array<uint8_t> block;
  const uint8_t* c = record.rgba;
  if (c[0] || c[1] || c[2]) {
    WriteUnsigned(block, kPropertyColour);
    // Red goes lowest: red 255, green 128 and blue 0 make 255 + 128 * 256 = 33023.
    WriteUnsigned(block, c[0] | (uint32_t{c[1]} << 8) | (uint32_t{c[2]} << 16));
  }
  if (c[3] != 255) {
    WriteUnsigned(block, kPropertyTransparency);
    // Stored as transparency, so an alpha of 200 is written as 55 and the reader takes it from 255
    // again.
    WriteUnsigned(block, 255u - c[3]);
  }
  if (record.flags & 0xFF) {
    WriteUnsigned(block, kPropertyDrawingFlags);
    // The low eight bits go here and the pen tip has its own property; other bits of the flags are
    // not written.
    WriteUnsigned(block, record.flags & 0xFF);
  }
  if (record.flags & kRectangularTip) {
    WriteUnsigned(block, kPropertyPenTip);
    WriteUnsigned(block, 1);
  }
  if (record.width != 1 || record.height != 1) {
    // The width must come before the height, since the reader sets both from a width. Fractions
    // are cut, so 52.9 is written as 52.
    WriteUnsigned(block, kPropertyWidth);
    WriteUnsigned(block, TruncateUnsigned(record.width));
    WriteUnsigned(block, kPropertyHeight);
    WriteUnsigned(block, TruncateUnsigned(record.height));
  } else if (block.Count() == 0) {
    WriteUnsigned(block, kPropertyWidth);
    WriteUnsigned(block, 1);
  }
  WriteUnsigned(bytes, block.Count());
  Append(bytes, block);
}

// Cuts toward zero, so 0.5 gives 127. Values above 1 are held at 255, and zero, negatives and NaN
// give 0.
uint8_t ColourByte(float component) {
  if (!(component > 0)) return 0;
  return static_cast<uint8_t>(std::min(component, 1.0f) * 255);
}

}  // namespace

// Writes the whole image into memory first and touches the stream at the very end, so an error
// while encoding leaves no partial ink. Records and transforms are numbered in order of first use,
// and those numbers are what the index items refer to.
void ISFEncode(IStream* stream, CInkImage* image) {
  if (!stream || !image) ThrowEngineError(ErrorInvalidParam);
  const uint32_t count = image->GetSegmentCount();
  tq_vector<DrawingAttributes> attributes;
  tq_vector<Transform> transforms;
  // For each stroke, the position of its record and of its transform in the lists above, filled by
  // the first loop and read by the second.
  tq_vector<uint32_t> attributeOf(count);
  tq_vector<uint32_t> transformOf(count);
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<CInkSegment> stroke = image->GetSegment(i);
    DrawingAttributes record;
    ColorRecord rgba{};
    rgba.tag = ColorTagRGBAFloat;
    ColorToRGBAFloat(rgba, stroke->GetColor());
    for (int k = 0; k < 4; ++k) record.rgba[k] = ColourByte(rgba.GetFloat(k));
    // A stroke has a single width, so the pen is written as wide as it is high. The cast to float
    // makes the exact comparison with earlier records dependable.
    record.width = record.height = static_cast<float>(stroke->GetWidth());
    record.flags = stroke->GetFlags();
    auto found = std::find(attributes.rbegin(), attributes.rend(), record);
    if (found == attributes.rend()) {
      attributes.push_back(record);
      attributeOf[i] = static_cast<uint32_t>(attributes.size() - 1);
    } else {
      // Turns a reverse position into a normal one: with three records, a match on the last gives
      // 3 - 0 - 1 = 2 and a match on the first gives 3 - 2 - 1 = 0.
      attributeOf[i] = static_cast<uint32_t>(attributes.rend() - found - 1);
    }

    tq_matrix m;
    stroke->GetMatrix(m);
    const Transform t{{m.a, m.b, m.c, m.d, m.e, m.f}};
    auto same = [&](const Transform& o) {
      for (int k = 0; k < 6; ++k)
        if (!(std::fabs(o.v[k] - t.v[k]) < kTolerance)) return false;
      return true;
    };
    auto match = std::find_if(transforms.rbegin(), transforms.rend(), same);
    if (match == transforms.rend()) {
      transforms.push_back(t);
      transformOf[i] = static_cast<uint32_t>(transforms.size() - 1);
    } else {
      transformOf[i] = static_cast<uint32_t>(transforms.rend() - match - 1);
    }
  }

  tq_array<uint8_t> body;
  tq_rect box;
  // An empty box is left out, and the decoder then keeps the new image's zero box.
  if (image->GetBoundingBox(box)) {
    WriteUnsigned(body, kTagInkSpaceRect);
    WriteSigned(body, TruncateSigned(box.x));
    WriteSigned(body, TruncateSigned(box.y));
    // Edges are cut after adding, not the size: x 1.6 with width 2.6 is written as 1 and 4, and
    // reads back as width 3.
    WriteSigned(body, TruncateSigned(box.x + box.width));
    WriteSigned(body, TruncateSigned(box.y + box.height));
  }
  // A single record is written as a bare block and several go in a table with a total length. The
  // reader ends up with the same list either way, so the indices below hold for both. Without
  // strokes nothing is written.
  if (attributes.size() == 1) {
    WriteUnsigned(body, kTagAttributesBlock);
    WriteAttributesBlock(body, attributes[0]);
  } else if (attributes.size() > 1) {
    tq_array<uint8_t> table;
    for (const DrawingAttributes& record : attributes) WriteAttributesBlock(table, record);
    WriteUnsigned(body, kTagAttributesTable);
    WriteUnsigned(body, table.Count());
    Append(body, table);
  }
  if (transforms.size() == 1) {
    WriteTransform(body, transforms[0]);
  } else if (transforms.size() > 1) {
    tq_array<uint8_t> table;
    for (const Transform& t : transforms) WriteTransform(table, t);
    // The single-precision table fits the floats that WriteTransform produces; the double table
    // would make the reader take twice the bytes.
    WriteUnsigned(body, kTagTransformTable);
    WriteUnsigned(body, table.Count());
    Append(body, table);
  }

  tq_array<int32_t> xs;
  tq_array<int32_t> ys;
  tq_array<uint8_t> data;
  for (uint32_t i = 0; i < count; ++i) {
    // The choice lasts until the next index item, so one is needed only on a change: records 0, 0,
    // 1 give index items before the first and third strokes. Testing for 0 first also keeps the
    // look back inside the list.
    if (i == 0 || attributeOf[i] != attributeOf[i - 1]) {
      WriteUnsigned(body, kTagAttributesIndex);
      WriteUnsigned(body, attributeOf[i]);
    }
    if (i == 0 || transformOf[i] != transformOf[i - 1]) {
      WriteUnsigned(body, kTagTransformIndex);
      WriteUnsigned(body, transformOf[i]);
    }
    ISmartPtr<CInkSegment> stroke = image->GetSegment(i);
    const tq_vector<tq_point>& points = *stroke->GetPoints();
    const auto n = static_cast<uint32_t>(points.size());
    // The three buffers are reused for all strokes and have to be emptied each time, or earlier
    // points would be written again.
    xs.SetCount(0);
    ys.SetCount(0);
    for (const tq_point& p : points) {
      // Points are cut to whole units toward zero: 10.9 gives 10 and -10.9 gives -10.
      xs.Append(TruncateSigned(p.x));
      ys.Append(TruncateSigned(p.y));
    }
    data.SetCount(0);
    // The count belongs to the measured data, because ReadStroke counts the length from before it.
    WriteUnsigned(data, n);
    ISFCompressPackets(xs.Data(), n, data);
    ISFCompressPackets(ys.Data(), n, data);
    WriteUnsigned(body, kTagStroke);
    WriteUnsigned(body, data.Count());
    Append(body, data);
  }

  tq_array<uint8_t> head;
  // The leading 0 is the value ISFDecode demands, and the body length must equal what follows to
  // the end of the stream. It can be written only now that the body is complete.
  WriteUnsigned(head, 0);
  WriteUnsigned(head, body.Count());
  if (stream->Write(head.Data(), head.Count()) != head.Count()) ThrowEngineError(ErrorOutOfSpace);
  // With no strokes and no box the body is empty, and the header alone is a valid image.
  if (body.Count() != 0 && stream->Write(body.Data(), body.Count()) != body.Count())
    ThrowEngineError(ErrorOutOfSpace);
}

}  // namespace ISF
}  // namespace TQ
