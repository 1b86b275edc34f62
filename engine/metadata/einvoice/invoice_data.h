#pragma once
// The version-independent reader of CII invoice XML: it checks the envelope of a ZUGFeRD 1.0
// CrossIndustryDocument or of a CrossIndustryInvoice (ZUGFeRD 2, Factur-X, XRechnung) and reads
// the document context far enough to know the invoice's profile. It does not model the business
// content. Invoices come from outside: a document type declaration is refused, nothing is
// loaded from elsewhere and texts over kMaxInvoiceXml are refused.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
class IStream;
class CMemoryStream;
namespace XML {
class Document;
class Node;
}  // namespace XML

namespace EInvoice {

class CInvoice;

// Invoice versions and profiles shared with the e-invoice documents.
enum InvoiceVersion : int32_t {
  VersionNone = 0,
  VersionZUGFeRD1 = 1,
  VersionZUGFeRD2 = 2,
  VersionFacturX = 3,
  VersionXRechnung = 4,
};
enum InvoiceProfile : int32_t {
  ProfileUnknown = 0,
  ProfileMinimum = 1,
  ProfileBasicWL = 2,
  ProfileBasic = 3,
  ProfileEN16931 = 4,
  ProfileExtended = 5,
};
// Results of CInvRoot::Read.
enum ReadResult : int32_t {
  ReadDone = 100,
  ReadNoNamespaces = 11,
  ReadWrongRoot = 12,
  ReadUnknownProfile = 13,
};
// Codes of the invoice messages.
enum MessageCode : uint32_t {
  MessageNotInProfile = 0,
  MessageUnexpectedAttribute = 3,
  MessageMissing = 4,
  MessageUnexpectedElement = 6,
};

inline constexpr uint64_t kMaxInvoiceXml = uint64_t{64} << 20;

// Writes one invoice message at log level 4.
void LogInvoiceMessage(uint32_t code, const char16_t* item, const char16_t* path);

enum NodeKind : int32_t {
  KindObject = 0,
  KindString = 1,
  KindRoot = 8,
  KindContext = 9,
  KindHeader = 10,
  KindTransaction = 11,
  KindTestIndicator = 12,
  KindBusinessProcess = 13,
  KindGuideline = 14,
};

// One node of the tree over the invoice's elements; a parent owns its children.
class CInvObj {
 public:
  CInvObj(XML::Node* element, CInvoice* owner) : m_element(element), m_owner(owner) {}
  virtual ~CInvObj();
  CInvObj(const CInvObj&) = delete;
  CInvObj& operator=(const CInvObj&) = delete;

  virtual int32_t GetKind() const { return KindObject; }
  virtual bool Read() { return false; }
  virtual bool Validate();
  virtual bool ValidateSelf() { return true; }

  XML::Node* GetElement() const { return m_element; }
  CInvObj* GetNext() const { return m_next; }
  CInvObj* GetFirstChild() const { return m_firstChild; }
  // The n-th child of a kind, counted from 0, or null.
  CInvObj* FindChild(int32_t kind, uint32_t n) const;
  // The text of a node whose first child is a text leaf, else empty.
  WString GetText() const;
  // Whether `element`'s name is the namespace's prefix followed by `localName`.
  bool MatchName(const XML::Node* element, const char16_t* localName, int ns) const;
  // Reads the container's single text child of that name; false (message 4) when it is not first.
  bool ReadStringChild(const char16_t* localName, int ns);
  void ReportMissing(uint32_t code, const char16_t* item) const;
  static void ReportAttributes(const XML::Node* element);
  // Message 6 for `from` and every following sibling element.
  static void ReportExtraElements(const XML::Node* from);

 protected:
  // Takes ownership of `child`, appended at the end.
  CInvObj* Append(CInvObj* child);

  XML::Node* m_element;
  CInvoice* m_owner;
  CInvObj* m_next = nullptr;
  CInvObj* m_firstChild = nullptr;
};

class CInvString final : public CInvObj {
 public:
  using CInvObj::CInvObj;
  int32_t GetKind() const override { return KindString; }
  bool Read() override;
  bool Validate() override { return true; }
};

class CInvDesc final : public CInvObj {
 public:
  using CInvObj::CInvObj;
  int32_t GetKind() const override { return KindHeader; }
  bool Read() override { return true; }
};

class CInvTrans final : public CInvObj {
 public:
  using CInvObj::CInvObj;
  int32_t GetKind() const override { return KindTransaction; }
  bool Read() override { return true; }
};

// The part that every container of one text element shares.
class CInvTObj {
 public:
  explicit CInvTObj(int32_t kind) : m_kind(kind) {}

 protected:
  int32_t m_kind;
};

class CInvCont final : public CInvTObj, public CInvObj {
 public:
  CInvCont(XML::Node* element, CInvoice* owner, int32_t kind) : CInvTObj(kind), CInvObj(element, owner) {}
  int32_t GetKind() const override { return m_kind; }
  bool Read() override { return false; }
  bool Validate() override;
};

class CInvCtx final : public CInvObj {
 public:
  using CInvObj::CInvObj;
  int32_t GetKind() const override { return KindContext; }
  bool Read() override;
  int32_t GetProfile() const { return m_profile; }

 private:
  int32_t m_profile = ProfileUnknown;
};

class CInvRoot final : public CInvObj {
 public:
  using CInvObj::CInvObj;
  int32_t GetKind() const override { return KindRoot; }
  // Loads `stream` into `data` as invoice XML of `version` and builds the tree; a ReadResult.
  // XML without a root element or with a document type raises ErrorInvalidFormat.
  static int32_t Read(CInvoice* data, IStream* stream, int32_t version);
  bool ReadChildren();
  CInvCtx* GetContext() const { return static_cast<CInvCtx*>(FindChild(KindContext, 0)); }
};

class IInvoiceData : public IRefObject {
 protected:
  ~IInvoiceData() = default;
};

class CInvoice final : public CRefCounter<IInvoiceData> {
 public:
  CInvoice();
  int32_t GetType() const override { return 1; }

  int32_t GetVersion() const { return m_version; }
  int32_t GetProfile() const { return m_profile; }
  const WString& GetPrefix(int ns) const { return m_prefixes[ns]; }
  CInvRoot* GetRoot() const { return m_root.get(); }

 private:
  friend class CInvRoot;
  friend class CInvCtx;
  ~CInvoice() override;
  void Clear();

  int32_t m_version = VersionNone;
  int32_t m_profile = ProfileUnknown;
  ISmartPtr<CMemoryStream> m_xml;
  std::unique_ptr<XML::Document> m_document;
  WString m_prefixes[4];
  std::unique_ptr<CInvRoot> m_root;
};

// Reads the whole of `stream` from its start; more than `limit` bytes raise ErrorInvalidFormat.
ISmartPtr<CMemoryStream> CopyLimited(IStream* stream, uint64_t limit);

}  // namespace EInvoice
}  // namespace TQ
