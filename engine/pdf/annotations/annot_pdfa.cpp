// The PDF/A conversion every annotation object runs; the kind classes fix their own entries
// afterwards.

#include "engine/foundation/records/color_record.h"
#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/pdfa/convert_pdfa_actions.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

enum : int32_t {
  kReportOpacityRemoved = 0x2016,
  kReportFlagsChanged = 0x2017,
  kReportAppearanceReduced = 0x200A,
  kReportColourToRGB = 0x2037,
};

// The high hex digit of a level is the number in these names: 0x1B passes here, 0x2B passes the
// next test, and 0x1C passes neither.
bool IsLevel1(int32_t level) { return level == 0x1A || level == 0x1B; }
bool IsLevel2Or3(int32_t level) {
  return (level >= 0x2A && level <= 0x2C) || (level >= 0x3A && level <= 0x3C);
}

// 0x123 is Invisible, Hidden, NoView and ToggleNoView; 0x323 adds LockedContents. Print (0x4) must
// stay out of both masks, because the caller sets it before clearing these bits. Other levels
// forbid nothing.
uint32_t ForbiddenFlags(int32_t level) {
  if (IsLevel1(level)) return 0x323;
  if (IsLevel2Or3(level)) return 0x123;
  return 0;
}

void ConvertActions(IDictionary* owner, const char* key, CConvert2PDFAContext* context) {
  if (owner->Get(key)) ConvertActionsForPDFA(owner, key, context);
}

// The normal appearance the annotation can keep: "N" itself, the state "AS" selects, else one
// its class builds (popups and links are drawn without one). Null when there is none.
IStreamObject* KeptAppearance(IAnnot* annot, IDictionary* dictionary, IDictionary* ap) {
  IObject* normal = ap ? ap->GetResolved("N") : nullptr;
  if (normal && normal->GetType() == ObjectStream) return static_cast<IStreamObject*>(normal);
  if (normal && normal->GetType() == ObjectDictionary) {
    IName* state = dictionary->GetName("AS");
    // A missing state, or one that names no stream, falls through to the build below instead of
    // giving up.
    IStreamObject* chosen = state ? static_cast<IDictionary*>(normal)->GetStream(state->GetValue()) : nullptr;
    if (chosen) return chosen;
  }
  const uint32_t kind = annot->GetSubtype();
  if (kind == AnnotKindPopup || kind == AnnotKindLink) return nullptr;
  IDictionary* built = GetAnnotEx(annot)->GetAppearanceDict(true);
  return built ? built->GetStream("N") : nullptr;
}

// Leaves "AP" either holding nothing but an "N" stream or gone altogether. An "AP" that already
// has that form is neither changed nor reported.
void ConvertAppearance(IAnnot* annot, IDictionary* dictionary, CConvert2PDFAContext* context) {
  IDictionary* ap = dictionary->GetDictionary("AP");
  IObject* normal = ap ? ap->GetResolved("N") : nullptr;
  if (normal && normal->GetType() == ObjectStream) {
    if (ap->GetCount() > 1) {
      IObject* entry = ap->Get("N");
      ap->Clear();
      ap->Set("N", entry);
      context->Report(kReportAppearanceReduced);
    }
    return;
  }
  IStreamObject* kept = KeptAppearance(annot, dictionary, ap);
  IObjectFactory* factory = dictionary->GetObjectFactory();
  if (kept) {
    // A new dictionary takes the place of the old one, which drops the other entries and the
    // unselected states together. "N" is set as a reference to the kept stream, not as the stream
    // itself.
    IDictionary* reduced = factory->CreateDictionary(nullptr, false);
    reduced->Set("N", factory->CreateReference(kept));
    dictionary->Set("AP", reduced);
    context->Report(kReportAppearanceReduced);
  } else if (ap) {
    dictionary->Remove("AP");
    context->Report(kReportAppearanceReduced);
  }
}

}  // namespace

// Runs the steps shared by all kinds: opacity, flags, actions, appearance, then colour. Each
// change to the flags, opacity, appearance or colour is reported after it is made. A null argument
// raises ErrorInvalidParam before anything is touched.
void ConvertAnnotToPDFA(IAnnot* annot, CConvert2PDFAContext* context) {
  if (!annot || !context) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dictionary = dynamic_cast<IDocObject*>(annot)->GetDictionary();
  const int32_t level = context->GetLevel();
  if (IsLevel1(level) && dictionary->Get("CA")) {
    dictionary->Remove("CA");
    context->Report(kReportOpacityRemoved);
  }
  uint32_t flags = annot->GetFlags();
  const bool printWasClear = !(flags & AnnotFlagPrint);
  // Print is added to the local copy first, so either branch below stores it and at most one flags
  // report is made. At level 0x2B, flags 0x22 become 0x26, lose 0x22 and are stored as 0x4; flags
  // 0x4 are left alone.
  flags |= AnnotFlagPrint;
  const uint32_t forbidden = ForbiddenFlags(level);
  if (flags & forbidden) {
    annot->SetFlags(flags & ~forbidden);
    context->Report(kReportFlagsChanged);
  } else if (printWasClear) {
    annot->SetFlags(flags);
    context->Report(kReportFlagsChanged);
  }
  ConvertActions(dictionary, "A", context);
  if (IDictionary* aa = dictionary->GetDictionary("AA")) {
    for (const char* key : {"E", "X", "D", "U", "Fo", "Bl"}) ConvertActions(aa, key, context);
    for (const char* key : {"PO", "PC", "PV", "PI"}) {
      // The four page triggers are dropped at level 1 and converted at the others, unlike the
      // triggers above, which are converted at every level.
      if (IsLevel1(level))
        aa->Remove(key);
      else
        ConvertActions(aa, key, context);
    }
  }
  // Widgets stop here with flags and actions done; their appearance and colour are not touched by
  // this function.
  if (annot->GetSubtype() == AnnotKindWidget) return;
  ConvertAppearance(annot, dictionary, context);
  IMarkupOperations* markup = GetMarkupOperations(annot);
  const ColorRecord* colour = markup ? markup->GetColor() : nullptr;
  // Only CMYK is rewritten; grey, RGB and an absent colour stay as stored. The result goes into a
  // record of its own because the one from GetColor belongs to the annotation and lasts only until
  // SetColor.
  if (colour && colour->tag == ColorTagCMYKFloat) {
    ColorRecord rgb{};
    ColorToRGB(rgb, colour);
    markup->SetColor(rgb);
    context->Report(kReportColourToRGB);
  }
}

}  // namespace PDF
}  // namespace TQ
