/*
 * Pairs each scheme's abstract interface with a final class that binds it to a namespace, a prefix
 * and a kind through the CScheme template. Plain text accessors come from macros; the part number
 * and the extension-schema bag need conversion or lookup and are declared by hand. The three
 * invoice schemes share one list of rows, which keeps their interface and implementations in step.
 */
#pragma once
// The PDF/A identification scheme, the PDF/A extension-schema container and the three invoice
// schemes that e-invoice PDF files carry.

#include "engine/metadata/xmp/xmp_namespaces.h"
#include "engine/metadata/xmp/xmp_scheme.h"

namespace TQ::XMP {

class IPDFASchemaScheme;

class IPDFAIdentScheme : public IScheme {
 public:
  virtual const char16_t* GetAmd() = 0;
  virtual void SetAmd(const char16_t* value) = 0;
  virtual const char16_t* GetConformance() = 0;
  virtual void SetConformance(const char16_t* value) = 0;
  // The leading decimal number of "part"; 0 when absent or not a number.
  virtual int32_t GetPart() = 0;
  virtual void SetPart(int32_t part) = 0;

 protected:
  // Protected and not virtual, so a caller cannot delete a scheme through this interface.
  ~IPDFAIdentScheme() = default;
};

class IPDFAExtScheme : public IScheme {
 public:
  // The "schemas" bag of pdfaSchema descriptions; with `create` a new or emptied one.
  virtual IRdfContainer* GetSchemas(bool create) = 0;
  // The description of a namespace (exact match), borrowed; null when none.
  virtual IPDFASchemaScheme* FindSchema(const char16_t* uri) = 0;

 protected:
  ~IPDFAExtScheme() = default;
};

// Each row gives the accessor name, the property name in the XML and the container kind. The list
// is expanded with the declaring macro in the base interface and with the implementing macro in
// each of the three invoice classes, so a new row reaches all of them.
#define TQ_XMP_INVOICE_ROWS(TEXT)                           \
  TEXT(DocumentType, "DocumentType", ContainerNone)         \
  TEXT(DocumentFileName, "DocumentFileName", ContainerNone) \
  TEXT(Version, "Version", ContainerNone)                   \
  TEXT(ConformanceLevel, "ConformanceLevel", ContainerNone)

class IZUGFeRDScheme : public IScheme {
 public:
  TQ_XMP_INVOICE_ROWS(TQ_XMP_DECLARE_TEXT)

 protected:
  ~IZUGFeRDScheme() = default;
};
// Adds no members: a separate type for the second namespace, usable wherever the first interface
// is expected.
class IZUGFeRD2Scheme : public IZUGFeRDScheme {
 protected:
  ~IZUGFeRD2Scheme() = default;
};
class IFacturXScheme : public IZUGFeRDScheme {
 protected:
  ~IFacturXScheme() = default;
};

class CPDFAIdentScheme final : public CScheme<IPDFAIdentScheme, SchemePdfaId> {
 public:
  // The kind that GetPart and SetPart hand to m_core.
  static constexpr int32_t kValueKind = SchemePdfaId;
  // SetPart uses the prefix for a newly added element; an existing one is found by namespace,
  // whatever its prefix.
  explicit CPDFAIdentScheme(XML::Node* rdf) : CScheme(rdf, kPdfaIdNamespace, u"pdfaid") {}
  TQ_XMP_IMPLEMENT_TEXT(Amd, "amd", ContainerNone)
  TQ_XMP_IMPLEMENT_TEXT(Conformance, "conformance", ContainerNone)
  int32_t GetPart() override;
  void SetPart(int32_t part) override;
};

class CPDFAExtScheme final : public CScheme<IPDFAExtScheme, SchemePdfaExtension> {
 public:
  static constexpr int32_t kValueKind = SchemePdfaExtension;
  explicit CPDFAExtScheme(XML::Node* rdf) : CScheme(rdf, kPdfaExtensionNamespace, u"pdfaExtension") {}
  IRdfContainer* GetSchemas(bool create) override;
  IPDFASchemaScheme* FindSchema(const char16_t* uri) override;
};

class CZUGFeRDScheme final : public CScheme<IZUGFeRDScheme, SchemeZugferd> {
 public:
  static constexpr int32_t kValueKind = SchemeZugferd;
  explicit CZUGFeRDScheme(XML::Node* rdf) : CScheme(rdf, kZugferdNamespace, u"zf") {}
  TQ_XMP_INVOICE_ROWS(TQ_XMP_IMPLEMENT_TEXT)
};

class CZUGFeRD2Scheme final : public CScheme<IZUGFeRD2Scheme, SchemeZugferd2> {
 public:
  static constexpr int32_t kValueKind = SchemeZugferd2;
  // Shares the zf prefix with CZUGFeRDScheme; in the packet the namespace tells them apart.
  explicit CZUGFeRD2Scheme(XML::Node* rdf) : CScheme(rdf, kZugferd2Namespace, u"zf") {}
  TQ_XMP_INVOICE_ROWS(TQ_XMP_IMPLEMENT_TEXT)
};

class CFacturXScheme final : public CScheme<IFacturXScheme, SchemeFacturX> {
 public:
  static constexpr int32_t kValueKind = SchemeFacturX;
  explicit CFacturXScheme(XML::Node* rdf) : CScheme(rdf, kFacturXNamespace, u"fx") {}
  TQ_XMP_INVOICE_ROWS(TQ_XMP_IMPLEMENT_TEXT)
};

}  // namespace TQ::XMP
