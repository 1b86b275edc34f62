#pragma once
// What the form-data formats share: the exporter base with its two operations, the walk that
// picks the exported fields and their order, the walk that picks the exported annotations, the
// cloner that copies annotations between documents, and the test that tells FDF from XFDF.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/content/resources/tree_cloner.h"

namespace TQ {
class IStream;
namespace PDF {

class IDictionary;
class IFormField;
class IFormNode;
class IFieldsListEx;
class IPagesEx;

// The flags word of an export.
enum FormDataFlags : uint32_t {
  FormDataExclude = 0x1,
  FormDataIncludeEmpty = 0x2,
  FormDataHtmlGet = 0x4,
  FormDataAnnotations = 0x20,
  FormDataByAuthor = 0x40,
  FormDataNoFileName = 0x80,
  FormDataStampAppearance = 0x10000,
  FormDataSoundData = 0x20000,
};
// The flag of an import: every imported annotation gets a new unique name.
constexpr uint32_t kImportNewNames = 0x1;

// The annotation kinds each format carries.
constexpr uint32_t kFdfAnnotMask = 0x6017FFD;
constexpr uint32_t kXfdfAnnotMask = 0x6037FFD;

// Nesting the field walks accept; the form's own tree is far shallower.
constexpr uint32_t kMaxFieldDepth = 256;

class CExportAs {
 public:
  virtual ~CExportAs() = default;
  virtual void ExportField(IFormField* field);
  // `annotation` is the annotation dictionary; `page` the zero-based page index.
  virtual void ExportAnnotation(IDictionary* annotation, uint32_t page, uint32_t flags);

  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }

 private:
  uint32_t m_flags = 0;
};

// Calls ExportField for each selected field, from the last to the first.
void ExportFields(CExportAs& exporter, const tq_vector<IDictionary*>& fields, IFieldsListEx* list,
                  uint32_t flags);
void ExportNode(CExportAs& exporter, IFormNode* node, uint32_t depth = 0);
bool IsFieldValueEmpty(IDictionary* field);
// Calls ExportAnnotation for each annotation of the pages whose kind is in `mask` (and, with
// FormDataByAuthor, whose title is `author`).
void ExportAnnotations(CExportAs& exporter, IPagesEx* pages, uint32_t flags, const char16_t* author,
                       uint32_t mask);

// A tree cloner that leaves out the given keys wherever it copies a dictionary.
class CAnnotCloner final : public CTreeCloner {
 public:
  CAnnotCloner(IObjectFactory* target, std::initializer_list<std::string_view> refused);
};

enum class FormDataKind { FDF, XFDF };
// FDF (or PDF) when "%FDF-" or "%PDF-" shows in the first 1,024 bytes, else XFDF. The stream
// is read from its start and left at its start.
FormDataKind DetectFormDataKind(IStream* stream);

}  // namespace PDF
}  // namespace TQ
