/*
 * Offers package metadata through an abstract interface and a class that implements it over an XML
 * part. Each accessor only picks an element name, and for dates whether a type attribute is
 * written; the work is done by the private text and date helpers. They search the tree held by
 * m_part on each call, so a value that was set is seen by the next get.
 */
#pragma once
// The core-properties part of an XPS package: title, creator, dates and the other package
// metadata, read from and written into the part's XML tree (nothing is cached).

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"

namespace TQ {
namespace OPC {
class XmlPart;
}
namespace XML {
class Node;
}

namespace XPS {

// Lets callers work with the properties without knowing that they are stored in an XML part.
class ICoreProperties {
 public:
  virtual ~ICoreProperties() = default;

  // Texts belong to the part's tree and stay valid while the part is held; null when absent.
  virtual const char16_t* GetCategory() = 0;
  // In the implementation below, null or empty text empties the element but does not remove it;
  // this holds for the other text setters too.
  virtual void SetCategory(const char16_t* value) = 0;
  virtual const char16_t* GetContentStatus() = 0;
  virtual void SetContentStatus(const char16_t* value) = 0;
  virtual const char16_t* GetContentType() = 0;
  virtual void SetContentType(const char16_t* value) = 0;
  virtual const char16_t* GetCreator() = 0;
  virtual void SetCreator(const char16_t* value) = 0;
  virtual const char16_t* GetDescription() = 0;
  virtual void SetDescription(const char16_t* value) = 0;
  virtual const char16_t* GetIdentifier() = 0;
  virtual void SetIdentifier(const char16_t* value) = 0;
  virtual const char16_t* GetKeywords() = 0;
  virtual void SetKeywords(const char16_t* value) = 0;
  virtual const char16_t* GetLanguage() = 0;
  virtual void SetLanguage(const char16_t* value) = 0;
  virtual const char16_t* GetLastModifiedBy() = 0;
  virtual void SetLastModifiedBy(const char16_t* value) = 0;
  // The revision is handled as plain text here; nothing checks that it is a number or counts it
  // up.
  virtual const char16_t* GetRevision() = 0;
  virtual void SetRevision(const char16_t* value) = 0;
  virtual const char16_t* GetSubject() = 0;
  virtual void SetSubject(const char16_t* value) = 0;
  virtual const char16_t* GetTitle() = 0;
  virtual void SetTitle(const char16_t* value) = 0;
  virtual const char16_t* GetVersion() = 0;
  virtual void SetVersion(const char16_t* value) = 0;
  // False with a zero record when absent; dates are in the application's zone.
  virtual bool GetCreated(DateRecord& date) = 0;
  virtual void SetCreated(const DateRecord& date) = 0;
  virtual bool GetModified(DateRecord& date) = 0;
  virtual void SetModified(const DateRecord& date) = 0;
  virtual bool GetLastPrinted(DateRecord& date) = 0;
  virtual void SetLastPrinted(const DateRecord& date) = 0;
};

// Binds each property to its element name. The names passed here are matched literally, prefix
// included, so they rely on the usual prefixes ("dc", "dcterms") and not on the namespaces these
// are bound to.
class CCoreProps final : public ICoreProperties {
 public:
  // A part without a root gets "cp:coreProperties" with its namespace declarations; a part
  // that has one is left as it is.
  explicit CCoreProps(OPC::XmlPart* part);
  ~CCoreProps() override;

  // A name without a prefix also finds the element written with "cp:", so "category" reads
  // "cp:category" when no bare one exists.
  const char16_t* GetCategory() override { return GetText(u"category"); }
  void SetCategory(const char16_t* value) override { SetText(u"category", value); }
  const char16_t* GetContentStatus() override { return GetText(u"contentStatus"); }
  void SetContentStatus(const char16_t* value) override { SetText(u"contentStatus", value); }
  const char16_t* GetContentType() override { return GetText(u"contentType"); }
  void SetContentType(const char16_t* value) override { SetText(u"contentType", value); }
  // A name that already has a prefix has no such fallback: only an element called exactly
  // "dc:creator" is found.
  const char16_t* GetCreator() override { return GetText(u"dc:creator"); }
  void SetCreator(const char16_t* value) override { SetText(u"dc:creator", value); }
  const char16_t* GetDescription() override { return GetText(u"dc:description"); }
  void SetDescription(const char16_t* value) override { SetText(u"dc:description", value); }
  const char16_t* GetIdentifier() override { return GetText(u"dc:identifier"); }
  void SetIdentifier(const char16_t* value) override { SetText(u"dc:identifier", value); }
  const char16_t* GetKeywords() override { return GetText(u"keywords"); }
  void SetKeywords(const char16_t* value) override { SetText(u"keywords", value); }
  const char16_t* GetLanguage() override { return GetText(u"dc:language"); }
  void SetLanguage(const char16_t* value) override { SetText(u"dc:language", value); }
  const char16_t* GetLastModifiedBy() override { return GetText(u"lastModifiedBy"); }
  void SetLastModifiedBy(const char16_t* value) override { SetText(u"lastModifiedBy", value); }
  const char16_t* GetRevision() override { return GetText(u"revision"); }
  void SetRevision(const char16_t* value) override { SetText(u"revision", value); }
  const char16_t* GetSubject() override { return GetText(u"dc:subject"); }
  void SetSubject(const char16_t* value) override { SetText(u"dc:subject", value); }
  const char16_t* GetTitle() override { return GetText(u"dc:title"); }
  void SetTitle(const char16_t* value) override { SetText(u"dc:title", value); }
  const char16_t* GetVersion() override { return GetText(u"version"); }
  void SetVersion(const char16_t* value) override { SetText(u"version", value); }
  bool GetCreated(DateRecord& date) override { return GetDate(u"dcterms:created", date); }
  // The last argument asks for the xsi:type attribute "dcterms:W3CDTF", which the package format
  // requires on the created and modified dates.
  void SetCreated(const DateRecord& date) override { SetDate(u"dcterms:created", date, true); }
  bool GetModified(DateRecord& date) override { return GetDate(u"dcterms:modified", date); }
  void SetModified(const DateRecord& date) override { SetDate(u"dcterms:modified", date, true); }
  bool GetLastPrinted(DateRecord& date) override { return GetDate(u"lastPrinted", date); }
  // Written without a type attribute, as this property does not belong to the dcterms vocabulary.
  void SetLastPrinted(const DateRecord& date) override { SetDate(u"lastPrinted", date, false); }

  // The pointer is borrowed; a caller that keeps it longer than this object needs its own
  // reference.
  OPC::XmlPart* GetPart() const { return m_part.Get(); }

 private:
  // Fetched from the part on each call and tested for null by the helpers that use it.
  XML::Node* Root();
  // Null when no child element matches; a lookup never creates one.
  XML::Node* FindElement(const char16_t* name);
  const char16_t* GetText(const char16_t* name);
  // Creates the element if needed, replaces its whole content and marks the document modified.
  // Without a root it throws ErrorInvalidUse.
  void SetText(const char16_t* name, const char16_t* value);
  bool GetDate(const char16_t* name, DateRecord& date);
  // `typed` adds the type attribute; false does not remove one that is already there.
  void SetDate(const char16_t* name, const DateRecord& date, bool typed);

  // This reference keeps the part, and with it the tree that returned texts point into, alive as
  // long as the object.
  ISmartPtr<OPC::XmlPart> m_part;
};

}  // namespace XPS
}  // namespace TQ
