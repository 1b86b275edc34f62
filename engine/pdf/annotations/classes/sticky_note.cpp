/*
 * Translates between the "Name" entry of sticky notes and file attachments and small icon codes,
 * and turns a code into an appearance. Both classes use the same templates and differ in the
 * table, the default code and the tint they pass. Drawing goes from the stored name through
 * StoredCode to a code and through Form to a stock form; ResetAppearance then writes it into
 * "Rect" and "AP", while GetAppearanceDict hands it to AnnotOps together with the cache. The icon
 * is kept nowhere but in the dictionary, so a regenerated appearance follows the name stored at
 * that moment.
 */
#include "engine/pdf/annotations/classes/sticky_note.h"

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_appearance.h"
#include "engine/pdf/annotations/classes/stock_icon.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// A code is the position in a table plus one, so inserting or reordering entries changes the codes
// callers use. stockId is a separate numbering: "Help" has code 4 but stock form 6.
struct IconEntry {
  const char* name;
  int32_t stockId;
};

// Codes 1 to 15.
constexpr IconEntry kNoteIcons[] = {
    {"Comment", 4},    {"Key", 8},         {"Note", 10},    {"Help", 6},         {"NewParagraph", 9},
    {"Paragraph", 11}, {"Insert", 7},      {"Check", 2},    {"Circle", 3},       {"Cross", 5},
    {"Star", 14},      {"RightArrow", 12}, {"UpArrow", 15}, {"UpLeftArrow", 16}, {"RightPointer", 13},
};
// Codes 1 to 4.
constexpr IconEntry kAttachmentIcons[] = {{"Graph", 17}, {"PushPin", 18}, {"Paperclip", 19}, {"Tag", 20}};
// Must stay the one-based position of "Paperclip" in kAttachmentIcons; it picks the icon whose
// stroke colour is tinted instead of its fill.
constexpr int32_t kPaperclip = 3;
constexpr int32_t kReportFlagsChanged = 0x2017;

// The search is exact and case-sensitive: "Key" is found at index 1 and gives 2. Null means no
// name and gives the fallback, while an unlisted or empty name gives 0.
template <size_t N>
int32_t CodeOf(const IconEntry (&table)[N], const char* name, int32_t fallback) {
  if (!name) return fallback;
  for (size_t i = 0; i < N; ++i)
    if (std::strcmp(table[i].name, name) == 0) return static_cast<int32_t>(i + 1);
  return 0;
}

template <size_t N>
int32_t StoredCode(IDictionary* annot, const IconEntry (&table)[N], int32_t fallback) {
  IName* name = annot->GetName("Name");
  if (!name) return fallback;
  const std::string bytes(name->GetValue().data(), name->GetValue().size());
  // A name with a zero byte inside matches no icon.
  if (bytes.find('\0') != std::string::npos) return 0;
  return CodeOf(table, bytes.c_str(), fallback);
}

template <size_t N>
void WriteCode(IDictionary* annot, const IconEntry (&table)[N], int32_t code) {
  // Checked before the subtraction below, since code 0 would index the table at -1.
  if (code < 1 || code > static_cast<int32_t>(N)) ThrowEngineError(ErrorInvalidParam);
  StockIconOps::SetName(annot, "Name", table[code - 1].name);
}

// The stock form of the icon, tinted for the annotation; null for code 0 or a missing form.
template <size_t N>
IStreamObject* Form(IDictionary* annot, const IconEntry (&table)[N], int32_t code, bool stroke) {
  // StoredCode gives 0 for an unlisted name. Null leaves the reaction to the caller: Reset raises
  // an error, Regenerate passes the null on.
  if (code < 1 || code > static_cast<int32_t>(N)) return nullptr;
  return StockIconOps::IconForm(annot, table[code - 1].stockId, stroke);
}

void Reset(IAnnot* annot, IDictionary* dictionary, IStreamObject* form) {
  // Raised before anything is written, so an unknown icon leaves "Rect" and "AP" as they were.
  if (!form) ThrowEngineError(ErrorInvalidUse);
  // A form without "BBox" leaves the size alone and still becomes the appearance.
  if (IArray* box = form->GetArray("BBox")) {
    tq_rect rect;
    ArrayToRect(box, rect);
    SetAnnotRectSize(annot, rect.width, rect.height);
  }
  StockIconOps::StoreNormal(dictionary, form);
}

IDictionary* Regenerate(IDictionary* annot, IDictionary*& cache, IStreamObject* form) {
  if (!form) return nullptr;
  return AnnotOps::StoreNormalAppearance(annot, cache, form);
}

}  // namespace

// The default 3 has to agree with the one in CStickyNote::GetIcon, and the 2 below with
// CAttachment::GetIcon.
int32_t StickyNoteIconCode(const char* name) { return CodeOf(kNoteIcons, name, 3); }
int32_t AttachmentIconCode(const char* name) { return CodeOf(kAttachmentIcons, name, 2); }

int32_t CStickyNote::GetIcon() { return StoredCode(Dict(), kNoteIcons, 3); }
void CStickyNote::SetIcon(int32_t code) { WriteCode(Dict(), kNoteIcons, code); }
ISmartPtr<IStr> CStickyNote::GetIconName() { return StockIconOps::GetNameText(Dict(), "Name"); }
void CStickyNote::SetIconName(const char16_t* name) { StockIconOps::SetNameText(Dict(), "Name", name); }

void CStickyNote::ResetAppearance() { Reset(this, Dict(), Form(Dict(), kNoteIcons, GetIcon(), false)); }

IDictionary* CStickyNote::GetAppearanceDict(bool regenerate) {
  if (!regenerate) return CAnnot::GetAppearanceDict(false);
  return Regenerate(Dict(), AppearanceCache(), Form(Dict(), kNoteIcons, GetIcon(), false));
}

void CStickyNote::ConvertToPDFA(CConvert2PDFAContext* context) {
  // The base runs first, so the flags read below include whatever it changed.
  CAnnot::ConvertToPDFA(context);
  // A note keeps its size and orientation on the page, as viewers show it.
  const uint32_t flags = GetFlags();
  if (flags & (AnnotFlagNoZoom | AnnotFlagNoRotate)) return;
  SetFlags(flags | AnnotFlagNoZoom | AnnotFlagNoRotate);
  if (context) context->Report(kReportFlagsChanged);
}

int32_t CAttachment::GetIcon() { return StoredCode(Dict(), kAttachmentIcons, 2); }
void CAttachment::SetIcon(int32_t code) { WriteCode(Dict(), kAttachmentIcons, code); }
ISmartPtr<IStr> CAttachment::GetIconName() { return StockIconOps::GetNameText(Dict(), "Name"); }
void CAttachment::SetIconName(const char16_t* name) { StockIconOps::SetNameText(Dict(), "Name", name); }

ISmartPtr<IFileRef> CAttachment::GetFile() {
  ISmartPtr<CFileRef> file = ReadFileSpec(Dict(), "FS");
  return file ? ISmartPtr<IFileRef>(file.Get()) : nullptr;
}

void CAttachment::SetFile(IFileRef* file) {
  // The cast gives null for a null file and for another implementation of IFileRef alike; both end
  // in the error below.
  auto* object = dynamic_cast<CFileRef*>(file);
  IDictionary* spec = object ? object->GetDictionary() : nullptr;
  if (!spec || spec->GetDOM() != Dict()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  // A reference has meaning only inside its own document, hence the comparison of the DOMs above.
  Dict()->Set("FS", Dict()->GetObjectFactory()->CreateReference(spec));
}

void CAttachment::ResetAppearance() {
  // Read once, so that the form and the choice of the stroke tint rest on the same code.
  const int32_t code = GetIcon();
  Reset(this, Dict(), Form(Dict(), kAttachmentIcons, code, code == kPaperclip));
}

IDictionary* CAttachment::GetAppearanceDict(bool regenerate) {
  if (!regenerate) return CAnnot::GetAppearanceDict(false);
  const int32_t code = GetIcon();
  return Regenerate(Dict(), AppearanceCache(), Form(Dict(), kAttachmentIcons, code, code == kPaperclip));
}

}  // namespace PDF
}  // namespace TQ
