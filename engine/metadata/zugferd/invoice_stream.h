#pragma once
// A ZUGFeRD 1.0 invoice as an XML document: made from the skeleton or loaded, saved, viewed
// through element objects and validated against our schema files and the class tables.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_schema_set.h"
#include "engine/metadata/zugferd/invoice_element.h"

namespace TQ {
class IStream;
namespace XML {
class Document;
}

namespace ZUGFeRD {

class IInvoice {
 public:
  virtual bool GetTestIndicator() = 0;
  virtual void SetTestIndicator(bool value) = 0;
  virtual CElement* GetProfileElement(bool create) = 0;
  virtual CElement* GetHeader(bool create) = 0;
  virtual CElement* GetTransaction(bool create) = 0;
  // Flags as ValidationFlag; the receiver may be null (then the first error raises
  // ErrorNonConform).
  virtual bool Validate(uint32_t flags, IValidationStatus* receiver) = 0;

 protected:
  ~IInvoice() = default;
};

class IInvoiceStream : public IRefObject {
 public:
  virtual IInvoice* GetInvoice() = 0;
  virtual bool Load(IStream* stream) = 0;
  virtual void Save(IStream* stream) = 0;
  virtual void CreateNew() = 0;
};

// The largest invoice text Load takes.
inline constexpr uint64_t kMaxInvoiceSize = uint64_t{64} << 20;

class CInvoiceStream final : public CRefCounter<IInvoiceStream>,
                             public IInvoice,
                             public XML::IXmlCallback,
                             public XML::INotifyMod,
                             public IValidationStatus {
 public:
  CInvoiceStream();
  ~CInvoiceStream() override;

  IInvoice* GetInvoice() override;
  bool Load(IStream* stream) override;
  void Save(IStream* stream) override;
  void CreateNew() override;

  bool GetTestIndicator() override;
  void SetTestIndicator(bool value) override;
  CElement* GetProfileElement(bool create) override;
  CElement* GetHeader(bool create) override;
  CElement* GetTransaction(bool create) override;
  bool Validate(uint32_t flags, IValidationStatus* receiver) override;

  void OnError(XML::IXmlError* error) override;
  void ResolveSchema(ISmartPtr<IStream>& stream, const char16_t* systemId) override;
  // The document was changed, or written out unchanged again: a change lets go of the loaded text.
  void OnModified(bool modified) override;
  bool OnValidationMessage(IValidationMessage* message) override;

  // For the element objects.
  int32_t GetProfile() const { return m_profile; }
  void SetProfileLevel(int32_t level) { m_profile = level; }
  WString QualifiedName(const char16_t* localName, Namespace ns) const;
  // The first element from `from` on (itself included) among its siblings with the name; null
  // when none.
  XML::Node* FindSibling(XML::Node* from, const char16_t* localName, Namespace ns);
  XML::Node* FindChild(XML::Node* parent, const char16_t* localName, Namespace ns, bool create,
                       uint32_t index);
  // The cached object of a node, made with `cls` on first use.
  CElement* ElementOf(XML::Node* node, const ElementClass* cls);
  // The child check: the first child of the name, or null; reports 3, 5, 6, 7 and 10.
  XML::Node* CheckChild(XML::Node* parent, const ChildRow& row, uint8_t variant, uint32_t flags);
  void CheckRow(XML::Node* parent, const ChildRow& row, uint8_t variant, uint32_t flags);
  // Moves the children named `localName` from `start` on into one run at `start`'s place; the
  // first sibling after the run.
  XML::Node* GatherChildren(XML::Node* parent, XML::Node* start, const char16_t* localName, Namespace ns);
  static XML::Node* FirstChildToSort(XML::Node* node);
  void Report(bool error, int32_t code, const char16_t* text);

 private:
  void ReplaceDocument();
  bool CheckStructure();
  void ValidateSchema();
  XML::Node* Root() const;
  void RequireDocument() const;

  std::unique_ptr<XML::Document> m_document;
  // The text the document was loaded from, while the document is as it was read: the schema
  // check reads it instead of writing the document out again. Gone on the first change.
  std::vector<uint8_t> m_loadedText;
  // Looked up for every child of every check: hashed.
  std::unordered_map<const XML::Node*, CElement*> m_cache;
  // Objects of replaced documents: kept, so that a caller's pointer raises instead of dangling.
  std::vector<CElement*> m_orphans;
  WString m_prefixes[5];
  bool m_schemaValid = false;
  int32_t m_profile = 0;
  IValidationStatus* m_receiver = nullptr;
};

// The factory's operation.
ISmartPtr<IInvoiceStream> CreateInvoiceStream();

}  // namespace ZUGFeRD
}  // namespace TQ
