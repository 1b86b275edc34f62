#include "engine/pdf/forms/formdata/export_as.h"

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

void CExportAs::ExportField(IFormField*) {}
void CExportAs::ExportAnnotation(IDictionary*, uint32_t, uint32_t) {}

namespace {

bool IsPushButtonField(IFormField* field) {
  if (field->GetFieldType() != FieldKindButton) return false;
  auto* button = dynamic_cast<IFieldButton*>(field);
  return button && button->GetButtonKind() == ButtonPush;
}

}  // namespace

void ExportFields(CExportAs& exporter, const tq_vector<IDictionary*>& fields, IFieldsListEx* list,
                  uint32_t flags) {
  exporter.SetFlags(flags);
  if (!list || list->FieldsListIsAllFields()) {
    for (size_t i = fields.size(); i-- > 0;) {
      IFormField* field = CreateFieldObject(fields[i]);
      if (field && !IsPushButtonField(field)) exporter.ExportField(field);
    }
    return;
  }
  if (flags & FormDataExclude) {
    for (size_t i = fields.size(); i-- > 0;) {
      IFormField* field = CreateFieldObject(fields[i]);
      if (field && !list->FieldsListContains(field)) exporter.ExportField(field);
    }
    return;
  }
  for (uint32_t i = list->FieldsListGetCount(); i-- > 0;) {
    ISmartPtr<IFormNode> node = list->FieldsListGetAt(i);
    if (node) ExportNode(exporter, node.Get());
  }
}

void ExportNode(CExportAs& exporter, IFormNode* node, uint32_t depth) {
  if (depth > kMaxFieldDepth) ThrowEngineError(ErrorInvalidFormat);
  if (node->IsTerminal()) {
    auto* field = dynamic_cast<IFormField*>(node);
    if (!field || !field->IsExported()) return;
    IDictionary* dictionary = GetFormNodeDictionary(node);
    const bool empty = IsFieldValueEmpty(dictionary);
    if (empty && field->IsRequired()) ThrowEngineError(ErrorInvalidUse);
    if (empty && !(exporter.GetFlags() & FormDataIncludeEmpty)) return;
    exporter.ExportField(field);
    return;
  }
  auto* group = dynamic_cast<IFormGroupNode*>(node);
  if (!group) return;
  for (uint32_t i = group->GetKidCount(); i-- > 0;) {
    ISmartPtr<IFormNode> kid = group->GetKid(i);
    if (kid) ExportNode(exporter, kid.Get(), depth + 1);
  }
}

bool IsFieldValueEmpty(IDictionary* field) {
  IObject* value = field ? field->GetResolved("V") : nullptr;
  if (!value) return true;
  switch (value->GetType()) {
    case ObjectName:
      return static_cast<IName*>(value)->GetValue().empty();
    case ObjectString:
      return static_cast<IString*>(value)->GetValue().empty();
    case ObjectDictionary:
    case ObjectStream:
      return static_cast<IDictionary*>(value)->GetCount() == 0;
    case ObjectArray:
      return static_cast<IArray*>(value)->GetCount() == 0;
    default:
      return true;
  }
}

void ExportAnnotations(CExportAs& exporter, IPagesEx* pages, uint32_t flags, const char16_t* author,
                       uint32_t mask) {
  if (!pages) return;
  const tq_vector<IDictionary*>& dictionaries = pages->GetPageDictionaries();
  for (uint32_t page = 0; page < dictionaries.size(); ++page) {
    IArray* annots = dictionaries[page]->GetArray("Annots");
    if (!annots) continue;
    for (uint32_t i = annots->GetCount(); i-- > 0;) {
      IDictionary* annotation = annots->GetDictionaryAt(i);
      if (!annotation || !(AnnotSubtypeCode(annotation) & mask)) continue;
      if (flags & FormDataByAuthor) {
        IString* title = annotation->GetString("T");
        if (!title || !author) continue;
        ISmartPtr<IStr> text = title->GetText();
        if (std::u16string_view(text->GetText()) != std::u16string_view(author)) continue;
      }
      exporter.ExportAnnotation(annotation, page, flags);
    }
  }
}

CAnnotCloner::CAnnotCloner(IObjectFactory* target, std::initializer_list<std::string_view> refused)
    : CTreeCloner(target, References::Copy, refused) {}

FormDataKind DetectFormDataKind(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  char head[1024];
  stream->Rewind();
  uint32_t size = 0;
  while (size < sizeof(head)) {
    const uint32_t n = stream->Read(head + size, static_cast<uint32_t>(sizeof(head)) - size);
    if (n == 0) break;
    size += n;
  }
  stream->Rewind();
  const std::string_view text(head, size);
  if (text.find("%FDF-") != std::string_view::npos || text.find("%PDF-") != std::string_view::npos)
    return FormDataKind::FDF;
  return FormDataKind::XFDF;
}

}  // namespace PDF
}  // namespace TQ
