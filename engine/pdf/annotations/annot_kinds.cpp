/*
 * Translates annotation dictionaries into kind bits, and kind bits into the Subtype name to write.
 * Reading looks at "IRT" first and falls back to the letters of the Subtype name, with length
 * checks ahead of each deeper letter. The two directions are not inverse: a reply is written as
 * "Text" and reads back as a reply only once "IRT" is a dictionary, while a widget is recognised
 * but has no name to write. No state is kept between calls.
 */
#include "engine/pdf/annotations/annot_kinds.h"

#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// Decided by single letters, never by comparing whole names: files in the wild carry
// misspelt subtypes ("Polyline") that viewers show like the standard ones.
uint32_t KindOfName(const AString& s) {
  const size_t n = s.size();
  // Two letters cover every read of s[1] below; the cases that read s[2] or s[3] test the length
  // again first.
  if (n < 2) return AnnotKindUnknown;
  switch (s[0]) {
    case '3':
      return AnnotKind3D;
    case 'C':
      // The last choice of a letter pair takes every other name, so any "C" name without a
      // lower-case 'i' second is a caret.
      return s[1] == 'i' ? AnnotKindCircle : AnnotKindCaret;
    case 'F':
      return s[1] == 'r' ? AnnotKindFreeText : AnnotKindFileAttachment;
    case 'H':
      return AnnotKindHighlight;
    case 'I':
      return AnnotKindInk;
    case 'M':
      return AnnotKindMovie;
    case 'U':
      return AnnotKindUnderline;
    case 'L':
      if (n <= 3) return AnnotKindUnknown;
      return s[3] == 'k' ? AnnotKindLink : AnnotKindLine;
    case 'P':
      if (n <= 2) return AnnotKindUnknown;
      if (s[1] == 'o') {
        if (s[2] == 'p') return AnnotKindPopup;
        // "Polygon" has 7 letters and "PolyLine" 8, so "Polyline" also lands on the polyline
        // whatever the case of its 'l'.
        return n <= 7 ? AnnotKindPolygon : AnnotKindPolyLine;
      }
      return s[2] == 'i' ? AnnotKindPrinterMark : AnnotKindProjection;
    case 'R':
      return s[1] == 'e' ? AnnotKindRedact : AnnotKindRichMedia;
    case 'S':
      switch (s[1]) {
        case 'c':
          return AnnotKindScreen;
        case 'o':
          return AnnotKindSound;
        case 'q':
          if (n <= 3) return AnnotKindUnknown;
          // The first three letters agree; "Square" has 'a' fourth and "Squiggly" has 'i'.
          return s[3] == 'a' ? AnnotKindSquare : AnnotKindSquiggly;
        case 't':
          if (n <= 2) return AnnotKindUnknown;
          return s[2] == 'r' ? AnnotKindStrikeOut : AnnotKindStamp;
        default:
          return AnnotKindUnknown;
      }
    case 'T':
      return s[1] == 'e' ? AnnotKindText : AnnotKindTrapNet;
    case 'W':
      return s[1] == 'i' ? AnnotKindWidget : AnnotKindWatermark;
    default:
      return AnnotKindUnknown;
  }
}

}  // namespace

uint32_t AnnotSubtypeCode(IDictionary* dictionary) {
  if (!dictionary) return AnnotKindUnknown;
  // Tested before the name, since a reply usually carries an ordinary Subtype such as "Text" that
  // would hide it.
  if (dictionary->GetDictionary("IRT")) return AnnotKindReply;
  IName* subtype = dictionary->GetName("Subtype");
  return subtype ? KindOfName(subtype->GetValue()) : AnnotKindUnknown;
}

const char* AnnotKindSubtypeName(uint32_t kind) {
  switch (kind) {
    case AnnotKindText:
    case AnnotKindReply:
      return "Text";
    case AnnotKindLink:
      return "Link";
    case AnnotKindFreeText:
      return "FreeText";
    case AnnotKindLine:
      return "Line";
    case AnnotKindSquare:
      return "Square";
    case AnnotKindCircle:
      return "Circle";
    case AnnotKindPolygon:
      return "Polygon";
    case AnnotKindPolyLine:
      return "PolyLine";
    case AnnotKindHighlight:
      return "Highlight";
    case AnnotKindUnderline:
      return "Underline";
    case AnnotKindSquiggly:
      return "Squiggly";
    case AnnotKindStrikeOut:
      return "StrikeOut";
    case AnnotKindCaret:
      return "Caret";
    case AnnotKindStamp:
      return "Stamp";
    case AnnotKindInk:
      return "Ink";
    case AnnotKindPopup:
      return "Popup";
    case AnnotKindFileAttachment:
      return "FileAttachment";
    case AnnotKindSound:
      return "Sound";
    case AnnotKindMovie:
      return "Movie";
    case AnnotKindScreen:
      return "Screen";
    case AnnotKindPrinterMark:
      return "PrinterMark";
    case AnnotKindTrapNet:
      return "TrapNet";
    case AnnotKindWatermark:
      return "Watermark";
    case AnnotKind3D:
      return "3D";
    case AnnotKindRedact:
      return "Redact";
    case AnnotKindProjection:
      return "Projection";
    case AnnotKindRichMedia:
      return "RichMedia";
    // Widgets, 0 and combined bits end here, so a caller must check for null before writing the
    // name.
    default:
      return nullptr;
  }
}

}  // namespace PDF
}  // namespace TQ
