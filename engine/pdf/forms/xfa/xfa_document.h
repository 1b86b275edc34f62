#pragma once
// The XFA description of a form as one XML tree: the root element holds the packets
// ("template", "xfa:datasets", "localeSet" and the others) as children. The document finds, for
// an AcroForm field's full name, the template node and the data node and makes the field object
// that binds them. It also knows whether anything was written into the tree since it was loaded
// or last saved, so that the form rewrites its packets only then.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/forms/xfa/xfa_node_paths.h"

namespace TQ {
namespace OS {
class ILocale;
}
namespace PDFXFA {

class IField;

class IDocument : public IRefObject {
 public:
  // The localeSet packet's locale, or the system locale without one; kept by the document.
  virtual ISmartPtr<OS::ILocale> GetLocale() = 0;
  // The field object bound to the field of that full name; null when the template has no such
  // field, its kind is unknown, or there is no data to bind it to.
  virtual ISmartPtr<IField> FindField(const char16_t* fullName) = 0;

 protected:
  ~IDocument() = default;
};

class CDocument final : public CRefCounter<IDocument>, public XML::Document {
 public:
  static ISmartPtr<CDocument> Create();

  ISmartPtr<OS::ILocale> GetLocale() override;
  ISmartPtr<IField> FindField(const char16_t* fullName) override;

  // The root's children "template" and "xfa:datasets"; null when missing.
  XML::Node* GetTemplateNode();
  XML::Node* GetDatasetsNode();

  // Reads the packets, one after another in one stream, with whitespace, comments and CDATA
  // kept, so that what is written back differs from what was read only where a setter wrote.
  // False when they do not make one well-formed tree: such a tree is never written back.
  bool LoadWhole(IStream* stream);

  // A setter wrote into the tree: the packets are to be written back. Elements that binding
  // creates below the data root are no change of their own.
  void NoteChange();
  bool HasChanges() const { return m_changed; }
  void ClearChanges() { m_changed = false; }
  CNodeIndex& GetIndex() { return m_index; }

 private:
  CDocument();
  ~CDocument() override;

  XML::Node* m_template = nullptr;
  XML::Node* m_datasets = nullptr;
  bool m_templateLooked = false;
  bool m_datasetsLooked = false;
  bool m_changed = false;
  ISmartPtr<OS::ILocale> m_locale;
  CNodeIndex m_index;
};

}  // namespace PDFXFA
}  // namespace TQ
