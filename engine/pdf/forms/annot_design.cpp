/*
 * Reads and writes the look of a form widget (font, colours, border, captions, icon, rotation,
 * layout) straight in its annotation dictionary, keeping no copy apart from the colour records the
 * colour getters return. Font, size and text colour share one DA string, so a setter for one of
 * them parses the whole string, replaces its part and writes everything back. The rest lives in
 * the MK, IF and BS sub-dictionaries, which getters leave absent and setters create on demand.
 * Getters turn missing or odd entries into defaults, and many setters compare with the getter's
 * answer first and return early when nothing would change. A setter that has changed the
 * dictionary ends with Refresh, so that state appearances are rebuilt after the new value is in
 * place.
 */
#include "engine/pdf/forms/annot_design.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// The operators of DA bytes, in a content stream of their own.
ISmartPtr<Content::CContentStream> ParseDA(const AString& bytes) {
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  if (!bytes.empty()) data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position behind the last byte, so the parser needs the stream back at its
  // start. An empty DA skips the write and parses as an empty stream.
  data->Rewind();
  ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(2u);
  content->ParseData(data.Get(), nullptr);
  return content;
}

// The components must match the tag in number and order, since each goes to the slot of its place
// in the list and nothing checks the count.
ColorRecord FloatColour(uint8_t tag, std::initializer_list<float> components) {
  ColorRecord colour{};
  colour.tag = tag;
  int i = 0;
  for (float component : components) colour.SetFloat(i++, component);
  return colour;
}

// Looks at the dictionary and what it inherits from, not at the form's own DA;
// FindDefaultAppearance adds that step. The cast relies on ObjectString being the type asked for.
IString* InheritedDA(IDictionary* dictionary) {
  return static_cast<IString*>(FindInheritedEntryOfType(dictionary, "DA", ObjectString));
}

// The components of a colour as floats (bytes as fractions of 255): 1, 3 or 4 of them.
int FloatComponents(const ColorRecord& colour, float (&out)[4]) {
  // At most one of the two counts becomes non-zero, so only one of the loops below fills `out`. An
  // RGBA colour gives 3 components, its alpha being dropped, and a byte of 51 becomes 0.2. Any
  // other tag returns 0 and leaves `out` unset, so callers must go by the count.
  int bytes = 0, floats = 0;
  switch (colour.tag) {
    case ColorTagGray8:
      bytes = 1;
      break;
    case ColorTagRGB8:
    case ColorTagRGBA8:
      bytes = 3;
      break;
    case ColorTagCMYK8:
      bytes = 4;
      break;
    case ColorTagGrayFloat:
      floats = 1;
      break;
    case ColorTagRGBFloat:
    case ColorTagRGBAFloat:
      floats = 3;
      break;
    case ColorTagCMYKFloat:
      floats = 4;
      break;
    default:
      break;
  }
  for (int i = 0; i < bytes; ++i) out[i] = colour.data[i] / 255.0f;
  for (int i = 0; i < floats; ++i) out[i] = colour.GetFloat(i);
  return bytes + floats;
}

// A tag without components counts as finite, because the loop then has nothing to test. Byte
// colours pass too, as their fractions lie between 0 and 1.
bool IsFiniteColour(const ColorRecord& colour) {
  float components[4];
  const int count = FloatComponents(colour, components);
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(components[i])) return false;
  }
  return true;
}

// A PDF name's first byte, 0 for a missing or empty name.
char FirstLetter(IDictionary* dictionary, const char* key) {
  IName* name = dictionary ? dictionary->GetName(key) : nullptr;
  return name && !name->GetValue().empty() ? name->GetValue()[0] : 0;
}

// The dictionary only supplies the object factory; the caller still has to store the name under a
// key.
IName* MakeName(IDictionary* dictionary, const char* name) {
  return dictionary->GetObjectFactory()->CreateName(name, true, false);
}

// Button widgets: FT Btn on the widget or its field.
bool IsButton(IDictionary* widget) {
  auto* type = static_cast<IName*>(FindInheritedEntryOfType(widget, "FT", ObjectName));
  return type && type->GetValue() == "Btn";
}

// Flags may sit on a parent field, hence the inherited lookup. A missing Ff reads as 0, which
// makes a button without flags no push button.
uint32_t FieldFlags(IDictionary* widget) {
  auto* flags = static_cast<INumeric*>(FindInheritedEntryOfType(widget, "Ff", ObjectNumeric));
  return flags ? flags->GetUInt() : 0;
}

bool IsPushButton(IDictionary* widget) {
  const uint32_t flags = FieldFlags(widget);
  // The second mask overrules the first: flags of 0x10000 give true, flags of 0x18000 give false.
  return IsButton(widget) && (flags & 0x10000) && !(flags & 0x8000);
}

// Null marks an unknown kind. Readers of captions answer it with an empty text, while SetCaption
// raises ErrorInvalidParam.
const char* CaptionKey(int32_t kind) {
  switch (kind) {
    case 0:
      return "CA";
    case 1:
      return "AC";
    case 2:
      return "RC";
    default:
      return nullptr;
  }
}

// Null marks an unknown state, which GetIcon answers with null and SetIcon with ErrorInvalidParam.
const char* IconKey(int32_t state) {
  switch (state) {
    case 0:
      return "I";
    case 1:
      return "IX";
    case 2:
      return "RI";
    default:
      return nullptr;
  }
}

}  // namespace

// Callers cast the result with static_cast to the interface that belongs to `type`, so the
// constant and the cast must be changed together.
IObject* FindInheritedEntryOfType(IDictionary* dictionary, std::string_view key, int32_t type) {
  return FindInheritedEntry(dictionary, key, type);
}

ColorRecord ReadColorArray(IDictionary* dictionary, std::string_view key) {
  // A null dictionary is allowed, because the colour getters pass on GetMK(false), which is null
  // for an annotation without MK.
  IArray* array = dictionary ? dictionary->GetArray(key) : nullptr;
  if (!array) return ColorRecord{};
  auto component = [&](uint32_t i, float missing) {
    // An entry that is no number takes the fallback: 1 for a single gray component, 0 in arrays of
    // three or four.
    INumeric* number = array->GetNumericAt(i);
    const double value = number ? number->GetReal() : missing;
    // Hostile values saturate at the float range, so that no conversion is undefined.
    if (std::isnan(value)) return 0.0f;
    return static_cast<float>(std::clamp(value, -3.4e38, 3.4e38));
  };
  // The length alone picks the colour space. Lengths such as 0 or 2 give an empty record, the same
  // as a missing array.
  switch (array->GetCount()) {
    case 1:
      return FloatColour(ColorTagGrayFloat, {component(0, 1)});
    case 3:
      return FloatColour(ColorTagRGBFloat, {component(0, 0), component(1, 0), component(2, 0)});
    case 4:
      return FloatColour(ColorTagCMYKFloat,
                         {component(0, 0), component(1, 0), component(2, 0), component(3, 0)});
    default:
      return ColorRecord{};
  }
}

void WriteColorArray(IDictionary* dictionary, std::string_view key, const ColorRecord& colour) {
  // A colour without a tag means "no colour" and is stored as the absence of the key, not as an
  // empty array.
  if (colour.tag == ColorTagNone) {
    dictionary->Remove(key);
    return;
  }
  // This check comes before the array is cleared, so a rejected colour leaves the old one whole.
  if (!IsFiniteColour(colour)) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = dictionary->GetObjectFactory();
  // An existing array is refilled instead of replaced, so the entry keeps the same array object.
  if (IArray* array = dictionary->GetArray(key)) {
    array->Clear();
    ColorToArray(factory, colour, array);
  } else {
    dictionary->Set(key, ColorToArray(factory, colour, nullptr));
  }
}

void SetDefaultAppearance(IDictionary* dictionary, std::string_view fontName, double size,
                          const ColorRecord& colour) {
  // An infinite or NaN size has no PDF number to stand for it, so it is refused before anything is
  // written.
  if (!std::isfinite(size)) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(1u);
  content->AddOp_Tf(fontName, size);
  float c[4];
  // The number of components picks the operator: one gives g, three rg, four k. A colour without
  // components adds none, and the string then holds the font and size alone.
  switch (FloatComponents(colour, c)) {
    case 1:
      content->AddOp_g(c[0]);
      break;
    case 3:
      content->AddOp_rg(c[0], c[1], c[2]);
      break;
    case 4:
      content->AddOp_k(c[0], c[1], c[2], c[3]);
      break;
    default:
      break;
  }
  ISmartPtr<IStream> written = CMemoryStream::Create();
  content->Write(written);
  // The size is taken before the rewind and fixes the length of the string, which is then read in
  // one go from the start of the stream.
  AString text(static_cast<size_t>(written->GetSize()), '\0');
  written->Rewind();
  if (!text.empty()) written->Read(text.data(), static_cast<uint32_t>(text.size()));
  std::replace(text.begin(), text.end(), '\n', ' ');
  // One blank ends the string, however the writer ended its last line.
  while (text.size() > 1 && text.back() == ' ' && text[text.size() - 2] == ' ') text.pop_back();
  dictionary->Set("DA", dictionary->GetObjectFactory()->CreateString(
                            std::string_view(text.data(), text.size()), true, false));
}

void ParseDefaultAppearance(IDictionary* dictionary, AString& fontName, double& size, ColorRecord& colour,
                            bool checkBox) {
  // These defaults stay for whatever the string does not set: a DA of "1 0 0 rg" gives red with
  // the default font and size 0. Without a DA all three are returned as they are here.
  fontName = checkBox ? "ZaDb" : "Helv";
  size = 0;
  colour = FloatColour(ColorTagGrayFloat, {0});
  IString* da = InheritedDA(dictionary);
  if (!da) return;
  ISmartPtr<Content::CContentStream> content = ParseDA(da->GetValue());
  // The loop runs to the end, so a later operator replaces an earlier one: "0 g 1 0 0 rg" ends
  // with red.
  for (Content::IOperator* op : *content->GetOperators()) {
    switch (op->GetType()) {
      case Content::OpId_Tf: {
        const auto* tf = static_cast<const Content::Operator_Tf*>(op);
        // A Tf without font bytes yields an empty name, not the default one; the empty literal
        // keeps a null pointer away from assign.
        fontName.assign(tf->font.bytes ? tf->font.bytes : "", tf->font.length);
        size = tf->size;
        break;
      }
      case Content::OpId_g:
        colour = FloatColour(ColorTagGrayFloat, {static_cast<const Content::Operator_g*>(op)->gray});
        break;
      case Content::OpId_rg: {
        const auto* rg = static_cast<const Content::Operator_rg*>(op);
        colour = FloatColour(ColorTagRGBFloat, {rg->r, rg->g, rg->b});
        break;
      }
      case Content::OpId_k: {
        const auto* k = static_cast<const Content::Operator_k*>(op);
        colour = FloatColour(ColorTagCMYKFloat, {k->c, k->m, k->y, k->k});
        break;
      }
      default:
        break;
    }
  }
}

// Each step of the way from annotation to catalog may be missing, and the result is then null,
// which callers take as a document without a form.
IDictionary* CAnnotDesign::GetForm() {
  IDOMService* dom = m_annotation ? m_annotation->GetDOM() : nullptr;
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  IDictionary* catalog = collections ? collections->GetCatalog() : nullptr;
  return catalog ? catalog->GetDictionary("AcroForm") : nullptr;
}

IString* CAnnotDesign::FindDefaultAppearance(IDictionary* form) {
  // The annotation or its field comes first; the form's DA applies only when neither has one.
  // `form` may be null.
  if (IString* da = InheritedDA(m_annotation)) return da;
  return form ? form->GetString("DA") : nullptr;
}

IDictionary* CAnnotDesign::GetFontDictionary() {
  if (!m_annotation) return nullptr;
  IDictionary* form = GetForm();
  IString* da = FindDefaultAppearance(form);
  if (!da) return nullptr;
  // Only the first Tf names the font; a DA without one draws with no font of its own.
  ISmartPtr<Content::CContentStream> content = ParseDA(da->GetValue());
  for (Content::IOperator* op : *content->GetOperators()) {
    if (op->GetType() != Content::OpId_Tf) continue;
    const auto* tf = static_cast<const Content::Operator_Tf*>(op);
    IDictionary* resources = form ? form->GetDictionary("DR") : nullptr;
    IDictionary* fonts = resources ? resources->GetDictionary("Font") : nullptr;
    // The first Tf decides: when its font cannot be looked up the search ends here, and later Tf
    // operators are not tried.
    if (!fonts || !tf->font.bytes) return nullptr;
    return fonts->GetDictionary(std::string_view(tf->font.bytes, tf->font.length));
  }
  return nullptr;
}

namespace {

// The form of the annotation's document; null when it has none.
CFormFields* FormOfAnnotation(IDictionary* annotation) {
  IDOMService* dom = annotation ? annotation->GetDOM() : nullptr;
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? collections->GetFormFields() : nullptr;
}

// The form's "ZaDb" font, in which check boxes and radio buttons keep their captions; made in
// the default resources when missing. A document without a form has none: ErrorInvalidUse.
ISmartPtr<CFont> CaptionFont(IDictionary* annotation) {
  CFormFields* form = FormOfAnnotation(annotation);
  ISmartPtr<CFont> font = form ? form->GetOrCreateResourceFont("ZaDb", nullptr, true, false) : nullptr;
  if (!font || !font->GetEncoding()) ThrowEngineError(ErrorInvalidUse);
  return font;
}

}  // namespace

void CAnnotDesign::Refresh() {
  // Check boxes and radio buttons rebuild their state appearances from what changed.
  if (AnnotSubtypeCode(m_annotation) == AnnotKindWidget) SetWidgetButtonFlag(m_annotation);
}

IDictionary* CAnnotDesign::GetMK(bool create) {
  IDictionary* mk = m_annotation->GetDictionary("MK");
  if (!mk && create) {
    // The new dictionary is attached at once, so a setter that fills it later changes the
    // annotation itself. With `create` false the result may be null and nothing is changed.
    mk = m_annotation->GetObjectFactory()->CreateDictionary(nullptr, false);
    m_annotation->Set("MK", mk);
  }
  return mk;
}

IDictionary* CAnnotDesign::GetIF(bool create) {
  // `create` is passed on, so MK exists whenever IF has to be made; that is why `mk` can be used
  // below without a test.
  IDictionary* mk = GetMK(create);
  IDictionary* fit = mk ? mk->GetDictionary("IF") : nullptr;
  if (!fit && create) {
    fit = m_annotation->GetObjectFactory()->CreateDictionary(nullptr, false);
    mk->Set("IF", fit);
  }
  return fit;
}

// Creating BS has an effect of its own: GetBorderWidth no longer looks at the Border array once a
// BS is there.
IDictionary* CAnnotDesign::GetBS(bool create) {
  IDictionary* bs = m_annotation->GetDictionary("BS");
  if (!bs && create) {
    bs = m_annotation->GetObjectFactory()->CreateDictionary(nullptr, false);
    m_annotation->Set("BS", bs);
  }
  return bs;
}

ISmartPtr<CFont> CAnnotDesign::GetFont() {
  if (IDictionary* font = GetFontDictionary()) return ISmartPtr<CFont>(CFont::FromDictionary(font));
  // "Cour" without a DR entry is made by the form's font service, which comes with the forms.
  IString* da = FindDefaultAppearance(GetForm());
  if (!da) return nullptr;
  AString name;
  double size = 0;
  ColorRecord colour{};
  // ParseDefaultAppearance takes a dictionary and does not consult the form, so the string found,
  // which may be the form's, is handed over in a temporary dictionary that is not attached to the
  // annotation. A string without Tf leaves the name at "Helv" and so ends in null below.
  IDictionary* scratch = m_annotation->GetObjectFactory()->CreateDictionary(nullptr, false);
  scratch->Set("DA", da);
  ParseDefaultAppearance(scratch, name, size, colour, false);
  // "Cour" names a standard font the form adds to its resources when they lack it.
  if (name != "Cour") return nullptr;
  CFormFields* form = FormOfAnnotation(m_annotation);
  return form ? form->GetOrCreateResourceFont("Cour", nullptr, false, false) : nullptr;
}

void CAnnotDesign::SetFont(CFont* font) {
  if (!font) ThrowEngineError(ErrorInvalidParam);
  // The font is registered in the form's default resources and the DA names it there.
  CFormFields* form = FormOfAnnotation(m_annotation);
  if (!form) ThrowEngineError(ErrorInvalidUse);
  // Registration comes first because it yields the resource name that the DA must use. The old
  // size and colour are then read back and kept; the old name is dropped.
  const AString name = form->AddResourceFont(font);
  AString old;
  double size = 0;
  ColorRecord colour{};
  ParseDefaultAppearance(m_annotation, old, size, colour, false);
  SetDefaultAppearance(m_annotation, std::string_view(name.data(), name.size()), size, colour);
  Refresh();
}

uint32_t CAnnotDesign::GetFontSize() {
  IString* da = FindDefaultAppearance(GetForm());
  if (!da) return 0;
  ISmartPtr<Content::CContentStream> content = ParseDA(da->GetValue());
  for (Content::IOperator* op : *content->GetOperators()) {
    if (op->GetType() != Content::OpId_Tf) continue;
    const float size = static_cast<const Content::Operator_Tf*>(op)->size;
    // Written as a negated test so that NaN, too, gives 0, along with zero and negative sizes.
    if (!(size > 0)) return 0;
    // The float constant rounds up to 2 to the power 32, the first value that does not fit;
    // casting it or anything larger would be undefined. Smaller sizes lose their fraction, 9.75
    // becoming 9.
    return size >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  }
  return 0;
}

void CAnnotDesign::SetFontSize(uint32_t size) {
  AString font;
  double old = 0;
  ColorRecord colour{};
  // Font name and colour are read only to be written back, since SetDefaultAppearance replaces the
  // whole string.
  ParseDefaultAppearance(m_annotation, font, old, colour, false);
  SetDefaultAppearance(m_annotation, std::string_view(font.data(), font.size()), size, colour);
  Refresh();
}

const ColorRecord* CAnnotDesign::GetTextColor() {
  // The returned pointer refers to this member, so the next call overwrites what an earlier caller
  // still points to. Black is the answer when the DA is missing or sets no colour.
  m_textColour = FloatColour(ColorTagGrayFloat, {0});
  IString* da = FindDefaultAppearance(GetForm());
  if (!da) return &m_textColour;
  ISmartPtr<Content::CContentStream> content = ParseDA(da->GetValue());
  // The first g, rg or k ends the search.
  for (Content::IOperator* op : *content->GetOperators()) {
    switch (op->GetType()) {
      case Content::OpId_g:
        m_textColour = FloatColour(ColorTagGrayFloat, {static_cast<const Content::Operator_g*>(op)->gray});
        return &m_textColour;
      case Content::OpId_rg: {
        const auto* rg = static_cast<const Content::Operator_rg*>(op);
        m_textColour = FloatColour(ColorTagRGBFloat, {rg->r, rg->g, rg->b});
        return &m_textColour;
      }
      case Content::OpId_k: {
        const auto* k = static_cast<const Content::Operator_k*>(op);
        m_textColour = FloatColour(ColorTagCMYKFloat, {k->c, k->m, k->y, k->k});
        return &m_textColour;
      }
      default:
        break;
    }
  }
  return &m_textColour;
}

void CAnnotDesign::SetTextColor(const ColorRecord& colour) {
  // Unlike the background and border colours, text cannot be set to "no colour"; an empty record
  // is an error here.
  if (colour.tag == ColorTagNone || !IsFiniteColour(colour)) ThrowEngineError(ErrorInvalidParam);
  AString font;
  double size = 0;
  ColorRecord old{};
  ParseDefaultAppearance(m_annotation, font, size, old, false);
  SetDefaultAppearance(m_annotation, std::string_view(font.data(), font.size()), size, colour);
  Refresh();
}

const ColorRecord* CAnnotDesign::GetBackgroundColor() {
  // GetMK(false) keeps a read from adding an MK. The record is a member, valid until the next call
  // refills it.
  m_backgroundColour = ReadColorArray(GetMK(false), "BG");
  return &m_backgroundColour;
}

void CAnnotDesign::SetBackgroundColor(const ColorRecord& colour) {
  WriteColorArray(GetMK(true), "BG", colour);
  Refresh();
}

const ColorRecord* CAnnotDesign::GetBorderColor() {
  m_borderColour = ReadColorArray(GetMK(false), "BC");
  return &m_borderColour;
}

void CAnnotDesign::SetBorderColor(const ColorRecord& colour) {
  // An empty record removes BC, though an MK made by GetMK(true) stays.
  WriteColorArray(GetMK(true), "BC", colour);
  Refresh();
}

double CAnnotDesign::GetBorderWidth() {
  double width = 1;
  // A BS hides the Border array completely: one without W gives the width 1, even if Border holds
  // another. Border is read only when BS is absent, its third entry being the width.
  if (IDictionary* bs = GetBS(false)) {
    INumeric* w = bs->GetNumeric("W");
    if (w) width = w->GetReal();
  } else if (IArray* border = m_annotation->GetArray("Border"); border && border->GetCount() >= 3) {
    if (INumeric* w = border->GetNumericAt(2)) width = w->GetReal();
  }
  // A negative width draws no border.
  return std::isnan(width) || width < 0 ? 0 : width;
}

void CAnnotDesign::SetBorderWidth(double width) {
  if (!std::isfinite(width)) ThrowEngineError(ErrorInvalidParam);
  IDictionary* bs = GetBS(true);
  INumeric* w = bs->GetNumeric("W");
  // The comparison is with the stored W, not with GetBorderWidth. With a Border of [0 0 3] and no
  // BS, setting 3 must still write W, because the BS just made hides the Border entry.
  if (w && w->GetReal() == width) return;
  bs->Set("W", m_annotation->GetObjectFactory()->CreateNumeric(width, true, false));
  Refresh();
}

int32_t CAnnotDesign::GetBorderStyle() {
  // Only the first letter counts. A missing or unknown style falls through to the Border array,
  // where an array as fourth entry means dashed.
  switch (FirstLetter(GetBS(false), "S")) {
    case 'S':
      return BorderSolid;
    case 'D':
      return BorderDashed;
    case 'B':
      return BorderBeveled;
    case 'I':
      return BorderInset;
    case 'U':
      return BorderUnderline;
    default:
      break;
  }
  IArray* border = m_annotation->GetArray("Border");
  return border && border->GetCount() >= 4 && border->GetArrayAt(3) ? BorderDashed : BorderSolid;
}

void CAnnotDesign::SetBorderStyle(int32_t style) {
  if (style == GetBorderStyle()) return;
  // Values other than the four tested here are stored as solid.
  const char* name = style == BorderDashed      ? "D"
                     : style == BorderBeveled   ? "B"
                     : style == BorderInset     ? "I"
                     : style == BorderUnderline ? "U"
                                                : "S";
  IDictionary* bs = GetBS(true);
  bs->Set("S", MakeName(m_annotation, name));
  Refresh();
}

tq_vector<float> CAnnotDesign::GetDashPattern() {
  tq_vector<float> dashes;
  // An empty result means the border is not dashed; a dashed one yields at least one entry.
  if (GetBorderStyle() != BorderDashed) return dashes;
  IDictionary* bs = GetBS(false);
  IArray* array = bs ? bs->GetArray("D") : nullptr;
  // The style and the pattern may come from different places: a BS that says dashed but has no D
  // array takes the dashes from Border.
  if (!array) {
    IArray* border = m_annotation->GetArray("Border");
    if (border && border->GetCount() > 3) array = border->GetArrayAt(3);
  }
  for (uint32_t i = 0; array && i < array->GetCount(); ++i) {
    INumeric* number = array->GetNumericAt(i);
    // Entries that are no numbers are left out, not counted as 0, so the later ones move up: [4 /X
    // 2] gives 4 and 2.
    if (!number) continue;
    const double value = number->GetReal();
    dashes.push_back(std::isfinite(value) ? static_cast<float>(std::clamp(value, -3.4e38, 3.4e38)) : 0.0f);
  }
  // A dashed border without usable entries gets a single dash length of 3.
  if (dashes.empty()) dashes.push_back(3);
  return dashes;
}

int32_t CAnnotDesign::GetRotation() {
  IDictionary* mk = GetMK(false);
  INumeric* r = mk ? mk->GetNumeric("R") : nullptr;
  if (!r) return 0;
  // GetUInt saturates: negative angles count 0, 1e30 the largest whole number.
  const uint32_t turned = r->GetReal() < 0 ? 0 : r->GetUInt();
  // Full turns are removed, then the rest is cut down to a quarter turn: 450 gives 90, 135 gives
  // 90, and 359 gives 270.
  return static_cast<int32_t>(turned % 360 / 90 * 90);
}

void CAnnotDesign::SetRotation(int32_t rotation) {
  // The test uses the rounded angle: with 100 stored, the getter says 90, so setting 90 leaves the
  // entry alone.
  if (rotation == GetRotation()) return;
  IDictionary* mk = GetMK(true);
  mk->Set("R", m_annotation->GetObjectFactory()->CreateNumeric(rotation, true, false));
  Refresh();
}

int32_t CAnnotDesign::GetHighlight() {
  switch (FirstLetter(m_annotation, "H")) {
    case 'N':
      return HighlightNone;
    case 'O':
      return HighlightOutline;
    case 'P':
    case 'T':
      return HighlightPush;
    default:
      return HighlightInvert;
  }
}

void CAnnotDesign::SetHighlight(int32_t mode) {
  // A mode outside these three removes H, and GetHighlight reads a missing H as HighlightInvert.
  const char* name = mode == HighlightNone      ? "N"
                     : mode == HighlightOutline ? "O"
                     : mode == HighlightPush    ? "P"
                                                : nullptr;
  if (name)
    m_annotation->Set("H", MakeName(m_annotation, name));
  else
    m_annotation->Remove("H");
  Refresh();
}

// Decodes the stored bytes as a PDF text string, the form in which SetCaption stores push button
// captions. Missing entries and unknown kinds give an empty text.
WString CAnnotDesign::GetCaption(int32_t kind) {
  const char* key = CaptionKey(kind);
  IDictionary* mk = GetMK(false);
  IString* caption = key && mk ? mk->GetString(key) : nullptr;
  return caption ? PdfTextToWide(caption->GetValue()) : WString();
}

ISmartPtr<IStr> CAnnotDesign::GetCaptionText(int32_t kind) {
  // Null says that the widget is no button; a button without a caption gives an empty string
  // instead.
  if (!IsButton(m_annotation)) return nullptr;
  if (IsPushButton(m_annotation)) return CRefString::CreateFromWide(GetCaption(kind));
  // Check boxes and radio buttons keep ZapfDingbats codes, decoded through the form's font.
  const char* key = CaptionKey(kind);
  IDictionary* mk = GetMK(false);
  IString* caption = key && mk ? mk->GetString(key) : nullptr;
  if (!caption) return CRefString::CreateFromWide(WString());
  ISmartPtr<CFont> font = CaptionFont(m_annotation);
  WString text;
  for (const char byte : caption->GetValue()) {
    WString one;
    // The cast matters where char is signed, as codes from 128 up would otherwise turn negative. A
    // code the encoding cannot map adds nothing to the text.
    if (font->GetEncoding()->GetUnicode(static_cast<uint8_t>(byte), one, false)) text += one;
  }
  return CRefString::CreateFromWide(text);
}

void CAnnotDesign::SetCaption(const char16_t* text, int32_t kind) {
  if (!IsButton(m_annotation)) ThrowEngineError(ErrorInvalidUse);
  const char* key = CaptionKey(kind);
  if (!key) ThrowEngineError(ErrorInvalidParam);
  // Null removes the entry, whereas an empty string is stored as an empty caption. Removal does
  // not create an MK.
  if (!text) {
    if (IDictionary* mk = GetMK(false)) mk->Remove(key);
    Refresh();
    return;
  }
  AString bytes;
  if (IsPushButton(m_annotation)) {
    bytes = WideToPdfText(WString(text), false);
  } else if (!CaptionFont(m_annotation)->GetEncoding()->EncodeText(std::u16string_view(text), bytes, false)) {
    // Check boxes and radio buttons store the codes of the form's ZapfDingbats font.
    ThrowEngineError(ErrorInvalidParam);
  }
  // MK is created only after the text has been encoded, so a text the font cannot express raises
  // its error without leaving an empty MK behind.
  IDictionary* mk = GetMK(true);
  IString* stored = mk->GetString(key);
  if (stored && stored->GetValue() == bytes) return;
  mk->Set(key, m_annotation->GetObjectFactory()->CreateString(std::string_view(bytes.data(), bytes.size()),
                                                              true, false));
  Refresh();
}

ISmartPtr<IRefObject> CAnnotDesign::GetIcon(int32_t state) {
  const char* key = IconKey(state);
  IDictionary* mk = GetMK(false);
  IStreamObject* icon = key && mk ? mk->GetStream(key) : nullptr;
  return icon ? ISmartPtr<IRefObject>(GetXObject(icon)) : nullptr;
}

void CAnnotDesign::SetIcon(IRefObject* xobject, int32_t state) {
  if (!IsPushButton(m_annotation)) ThrowEngineError(ErrorInvalidUse);
  const char* key = IconKey(state);
  if (!key) ThrowEngineError(ErrorInvalidParam);
  if (!xobject) {
    if (IDictionary* mk = GetMK(false)) mk->Remove(key);
    Refresh();
    return;
  }
  // The object must be a document object with a dictionary; anything else is refused before MK is
  // created. The entry then holds a reference to the stream, not the stream itself.
  auto* object = dynamic_cast<IDocObject*>(xobject);
  IDictionary* stream = object ? object->GetDictionary() : nullptr;
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  GetMK(true)->Set(key, m_annotation->GetObjectFactory()->CreateReference(stream));
  Refresh();
}

int32_t CAnnotDesign::GetQuadding() {
  auto* q = static_cast<INumeric*>(FindInheritedEntryOfType(m_annotation, "Q", ObjectNumeric));
  return q ? q->GetInt() : 0;
}

void CAnnotDesign::SetQuadding(int32_t quadding) {
  if (quadding == GetQuadding()) return;
  // The value goes on the annotation itself, where it takes precedence over an inherited Q and
  // leaves the field's other widgets alone.
  m_annotation->Set("Q", m_annotation->GetObjectFactory()->CreateNumeric(quadding, true, false));
  Refresh();
}

int32_t CAnnotDesign::GetTextPosition() {
  IDictionary* mk = GetMK(false);
  INumeric* tp = mk ? mk->GetNumeric("TP") : nullptr;
  const int32_t position = tp ? tp->GetInt() : 0;
  return position >= 0 && position <= 6 ? position : 0;
}

void CAnnotDesign::SetTextPosition(int32_t position) {
  // Out-of-range positions become 0, the same value GetTextPosition reports for them, so the
  // comparison below works on equal terms and the cast to unsigned cannot wrap.
  if (position < 1 || position > 6) position = 0;
  if (position == GetTextPosition()) return;
  GetMK(true)->Set("TP", m_annotation->GetObjectFactory()->CreateInteger(static_cast<uint32_t>(position)));
  Refresh();
}

int32_t CAnnotDesign::GetScaleWhen() {
  switch (FirstLetter(GetIF(false), "SW")) {
    case 'S':
      return ScaleWhenSmaller;
    case 'B':
      return ScaleWhenBigger;
    case 'N':
      return ScaleNever;
    default:
      return ScaleAlways;
  }
}

void CAnnotDesign::SetScaleWhen(int32_t when) {
  // Values outside this range are normalised before the comparison, so an unknown value on a
  // widget without SW counts as no change and creates no dictionaries.
  if (when < ScaleWhenBigger || when > ScaleNever) when = ScaleAlways;
  if (when == GetScaleWhen()) return;
  const char* name = when == ScaleWhenBigger    ? "B"
                     : when == ScaleWhenSmaller ? "S"
                     : when == ScaleNever       ? "N"
                                                : "A";
  GetIF(true)->Set("SW", MakeName(m_annotation, name));
  Refresh();
}

int32_t CAnnotDesign::GetScaleType() {
  IDictionary* fit = GetIF(false);
  IName* type = fit ? fit->GetName("S") : nullptr;
  // Only "A" turns proportional scaling off; a missing IF or S counts as proportional and reads as
  // 1.
  return type && type->GetValue() == "A" ? 0 : 1;
}

void CAnnotDesign::SetScaleType(bool proportional) {
  if ((GetScaleType() == 1) == proportional) return;
  GetIF(true)->Set("S", MakeName(m_annotation, proportional ? "P" : "A"));
  Refresh();
}

double CAnnotDesign::GetAlign(uint32_t index) {
  IDictionary* fit = GetIF(false);
  IArray* align = fit ? fit->GetArray("A") : nullptr;
  INumeric* value = align && align->GetCount() > index ? align->GetNumericAt(index) : nullptr;
  // A missing entry means centred, 0.5, and so does NaN below. Other values are held between 0 and
  // 1.
  if (!value) return 0.5;
  const double v = value->GetReal();
  return std::isnan(v) ? 0.5 : std::clamp(v, 0.0, 1.0);
}

void CAnnotDesign::SetAlign(uint32_t index, double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  if (value == GetAlign(index)) return;
  IObjectFactory* factory = m_annotation->GetObjectFactory();
  IDictionary* fit = GetIF(true);
  IArray* align = fit->GetArray("A");
  if (!align) {
    align = factory->CreateArray(false);
    fit->Set("A", align);
  }
  // Missing entries before `index` are filled with 0.5, the value GetAlign already reports for
  // them, so their meaning stays the same. Setting index 1 to 0.25 in an empty array gives [0.5
  // 0.25].
  if (align->GetCount() > index) {
    align->SetAt(index, factory->CreateNumeric(value, true, false));
  } else {
    while (align->GetCount() < index) align->Insert(factory->CreateNumeric(0.5, true, false), 0xFFFFFFFFu);
    align->Insert(factory->CreateNumeric(value, true, false), 0xFFFFFFFFu);
  }
  Refresh();
}

double CAnnotDesign::GetHorizontalAlign() { return GetAlign(0); }
void CAnnotDesign::SetHorizontalAlign(double value) { SetAlign(0, value); }
double CAnnotDesign::GetVerticalAlign() { return GetAlign(1); }
void CAnnotDesign::SetVerticalAlign(double value) { SetAlign(1, value); }

void CAnnotDesign::GetIconMatrix(tq_matrix& matrix, const tq_rect& b, const tq_rect& r) {
  bool scale = false;
  switch (GetScaleWhen()) {
    case ScaleAlways:
      scale = true;
      break;
    case ScaleWhenBigger:
      scale = b.width > r.width && b.height > r.height;
      break;
    case ScaleWhenSmaller:
      scale = b.width < r.width || b.height < r.height;
      break;
    default:
      break;
  }
  double fx = 1, fy = 1;
  if (scale) {
    // A box without width or height keeps the factor 1 on that side, which avoids a division by
    // zero.
    fx = b.width != 0 ? r.width / b.width : 1;
    fy = b.height != 0 ? r.height / b.height : 1;
    if (GetScaleType() == 1) {
      if (r.width > r.height)
        fx = fy;
      else
        fy = fx;
    }
  }
  // The corner of `b` goes to the origin first, so that scaling leaves it there; the last step
  // moves it to `r` plus a share of the spare room. With `b` 10 by 10 at the origin, `r` 40 by 20
  // at (5, 5), proportional scaling and both alignments 0.5, the factors 4 and 2 become 2 and 2.
  // The spare room is 20 and 0, so the corner lands at (15, 5).
  matrix.Translate(-b.x, -b.y, false);
  if (scale) matrix.Scale(fx, fy, true);
  matrix.Translate(r.x + (r.width - b.width * fx) * GetHorizontalAlign(),
                   r.y + (r.height - b.height * fy) * GetVerticalAlign(), true);
}

}  // namespace PDF
}  // namespace TQ
