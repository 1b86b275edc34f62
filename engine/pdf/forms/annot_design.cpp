#include "engine/pdf/forms/annot_design.h"

#include <initializer_list>
#include <string_view>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/document/doc_collections.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// The operators of DA bytes, in a content stream of their own.
ISmartPtr<Content::CContentStream> ParseDA(const AString& bytes) {
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  if (!bytes.empty()) data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  data->Rewind();
  ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(2u);
  content->ParseData(data.Get(), nullptr);
  return content;
}

ColorRecord FloatColour(uint8_t tag, std::initializer_list<float> components) {
  ColorRecord colour{};
  colour.tag = tag;
  int i = 0;
  for (float component : components) colour.SetFloat(i++, component);
  return colour;
}

IString* InheritedDA(IDictionary* dictionary) {
  return static_cast<IString*>(FindInheritedEntry(dictionary, "DA", ObjectString));
}

}  // namespace

void ParseDefaultAppearance(IDictionary* dictionary, AString& fontName, double& size, ColorRecord& colour,
                            bool checkBox) {
  fontName = checkBox ? "ZaDb" : "Helv";
  size = 0;
  colour = FloatColour(ColorTagGrayFloat, {0});
  IString* da = InheritedDA(dictionary);
  if (!da) return;
  ISmartPtr<Content::CContentStream> content = ParseDA(da->GetValue());
  for (Content::IOperator* op : *content->GetOperators()) {
    switch (op->GetType()) {
      case Content::OpId_Tf: {
        const auto* tf = static_cast<const Content::Operator_Tf*>(op);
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

IDictionary* CAnnotDesign::GetForm() {
  IDOMService* dom = m_annotation ? m_annotation->GetDOM() : nullptr;
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  IDictionary* catalog = collections ? collections->GetCatalog() : nullptr;
  return catalog ? catalog->GetDictionary("AcroForm") : nullptr;
}

IString* CAnnotDesign::FindDefaultAppearance(IDictionary* form) {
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
    if (!fonts || !tf->font.bytes) return nullptr;
    return fonts->GetDictionary(std::string_view(tf->font.bytes, tf->font.length));
  }
  return nullptr;
}

}  // namespace PDF
}  // namespace TQ
