#pragma once
// The kinds of annotations (one bit each), the flag bits of their "F" entry and the rule that
// tells the kind of a dictionary from its "Subtype" name.

#include <cstdint>

namespace TQ {
namespace PDF {

class IDictionary;

enum AnnotKind : uint32_t {
  AnnotKindUnknown = 0,
  AnnotKindText = 0x1,
  AnnotKindLink = 0x2,
  AnnotKindFreeText = 0x4,
  AnnotKindLine = 0x8,
  AnnotKindSquare = 0x10,
  AnnotKindCircle = 0x20,
  AnnotKindPolygon = 0x40,
  AnnotKindPolyLine = 0x80,
  AnnotKindHighlight = 0x100,
  AnnotKindUnderline = 0x200,
  AnnotKindSquiggly = 0x400,
  AnnotKindStrikeOut = 0x800,
  AnnotKindCaret = 0x1000,
  AnnotKindStamp = 0x2000,
  AnnotKindInk = 0x4000,
  AnnotKindPopup = 0x8000,
  AnnotKindFileAttachment = 0x10000,
  AnnotKindSound = 0x20000,
  AnnotKindMovie = 0x40000,
  AnnotKindScreen = 0x80000,
  AnnotKindWidget = 0x100000,
  AnnotKindPrinterMark = 0x200000,
  AnnotKindTrapNet = 0x400000,
  AnnotKindWatermark = 0x800000,
  AnnotKind3D = 0x1000000,
  AnnotKindRedact = 0x2000000,
  AnnotKindProjection = 0x4000000,
  AnnotKindRichMedia = 0x8000000,
  // Any annotation whose "IRT" is a dictionary, whatever its Subtype.
  AnnotKindReply = 0x10000000,
};

// The kinds that carry the markup entries (T, Popup, RC, CreationDate, Subj ...). A reply is
// outside the mask, although its object answers the markup operations.
constexpr uint32_t kAnnotMarkupMask = 0x6037FFD;

enum AnnotFlag : uint32_t {
  AnnotFlagInvisible = 0x1,
  AnnotFlagHidden = 0x2,
  AnnotFlagPrint = 0x4,
  AnnotFlagNoZoom = 0x8,
  AnnotFlagNoRotate = 0x10,
  AnnotFlagNoView = 0x20,
  AnnotFlagReadOnly = 0x40,
  AnnotFlagLocked = 0x80,
  AnnotFlagToggleNoView = 0x100,
  AnnotFlagLockedContents = 0x200,
};

// Which entry of "AP" draws the annotation.
enum AppearanceMode : int32_t { AppearanceNormal = 0, AppearanceDown = 1, AppearanceRollover = 2 };

// The kind of an annotation dictionary: a reply when "IRT" is a dictionary, else decided by
// single letters of the "Subtype" name (so that misspelt names classify like the standard
// name); 0 for a null dictionary, a Subtype that is no name or a name the letters do not place.
uint32_t AnnotSubtypeCode(IDictionary* dictionary);

// The Subtype name written into a new dictionary of the kind; null for kinds that are never
// written (0, widgets, combined bits).
const char* AnnotKindSubtypeName(uint32_t kind);

}  // namespace PDF
}  // namespace TQ
