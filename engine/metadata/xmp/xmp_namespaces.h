/*
 * Gives the namespace URIs that the document and its schemes look names up by, and the numeric ids
 * that choose a scheme, a value kind or an array kind. CDocument looks the URIs up as whole
 * strings, so a trailing '#' or '/' is part of them.
 */
#pragma once
// The namespace URIs of the XMP schemas and structure types the engine knows, as their
// publishers give them.

#include <cstdint>

namespace TQ::XMP {

inline constexpr char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";
// The texts that CDocument supplies itself, the wrapper and the empty packet, spell this URI out
// as bytes. All have to stay equal, or Parse would refuse the wrapped text.
inline constexpr char16_t kMetaNamespace[] = u"adobe:ns:meta/";
inline constexpr char16_t kRdfNamespace[] = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr char16_t kDublinCoreNamespace[] = u"http://purl.org/dc/elements/1.1/";
inline constexpr char16_t kXmpBasicNamespace[] = u"http://ns.adobe.com/xap/1.0/";
inline constexpr char16_t kXmpMMNamespace[] = u"http://ns.adobe.com/xap/1.0/mm/";
inline constexpr char16_t kAdobePdfNamespace[] = u"http://ns.adobe.com/pdf/1.3/";
inline constexpr char16_t kPdfExtNamespace[] = u"http://ns.adobe.com/pdfx/1.3/";
inline constexpr char16_t kPdfaIdNamespace[] = u"http://www.aiim.org/pdfa/ns/id/";
inline constexpr char16_t kPdfaExtensionNamespace[] = u"http://www.aiim.org/pdfa/ns/extension/";
inline constexpr char16_t kPdfaSchemaNamespace[] = u"http://www.aiim.org/pdfa/ns/schema#";
inline constexpr char16_t kPdfaPropertyNamespace[] = u"http://www.aiim.org/pdfa/ns/property#";
inline constexpr char16_t kPdfaFieldNamespace[] = u"http://www.aiim.org/pdfa/ns/field#";
inline constexpr char16_t kPdfaTypeNamespace[] = u"http://www.aiim.org/pdfa/ns/type#";
inline constexpr char16_t kPhotoshopNamespace[] = u"http://ns.adobe.com/photoshop/1.0/";
inline constexpr char16_t kXmpRightsNamespace[] = u"http://ns.adobe.com/xap/1.0/rights/";
inline constexpr char16_t kResourceEventNamespace[] = u"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
inline constexpr char16_t kZugferdNamespace[] = u"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#";
inline constexpr char16_t kZugferd2Namespace[] = u"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#";
inline constexpr char16_t kFacturXNamespace[] = u"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";

// Scheme ids of XMP::CDocument::GetScheme.
enum SchemeId : int32_t {
  // Not an id that GetScheme accepts: it gives null. Custom schemes pass it as the value kind of
  // plain text.
  SchemeCustom = 0,
  SchemeDublinCore = 1,
  SchemeXmpBasic = 2,
  SchemeXmpMM = 3,
  SchemeAdobePdf = 10,
  SchemePdfExt = 12,
  SchemePdfaId = 20,
  SchemePdfaExtension = 21,
  SchemeZugferd = 30,
  SchemeZugferd2 = 31,
  SchemeFacturX = 32,
};

// Value kinds of structure items.
enum StructureId : int32_t {
  // The lowest structure kind: CSchemeCore::GetText takes kinds from 100 up as structures and
  // returns no array text for them, so further structure kinds have to stay at 100 or above.
  StructureCustom = 100,
  StructurePdfaProperty = 101,
  StructurePdfaSchema = 102,
  StructurePdfaType = 103,
  StructurePdfaField = 104,
  StructureResourceEvent = 105,
};

// Kinds of RDF arrays.
enum ContainerKind : int32_t { ContainerNone = 0, ContainerBag = 1, ContainerSeq = 2, ContainerAlt = 3 };

}  // namespace TQ::XMP
