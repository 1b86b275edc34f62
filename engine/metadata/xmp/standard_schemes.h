/*
 * Defines the accessors of five metadata schemes, four of them from lists of rows. Such a list is
 * a macro that takes other macros as parameters and is expanded twice: in the abstract interface
 * with the declaring macros, and in the final class with the implementing ones. Each class hands
 * its namespace, prefix and kind to CScheme. The fifth scheme, for free-form properties, has names
 * known only at run time and declares its two accessors by hand.
 */
#pragma once
// The standard schemes: Dublin Core, XMP basic, XMP media management, Adobe PDF and the PDF
// extension scheme for free-form document properties.

#include "engine/metadata/xmp/xmp_namespaces.h"
#include "engine/metadata/xmp/xmp_scheme.h"

namespace TQ::XMP {

// A property stored as an array has two rows, TEXT and ARRAY, which must agree on the XML name and
// container kind; date is the exception, with a DATE row alone. DcType differs from its XML name,
// type, which has to stay as it appears in the packet. Row order sets the order of the
// declarations in the interface.
#define TQ_XMP_DUBLIN_CORE_ROWS(TEXT, DATE, ARRAY)                                                          \
  TEXT(Contributor, "contributor", ContainerBag)                                                            \
  ARRAY(Contributor, "contributor", ContainerBag, 1)                                                        \
  TEXT(Coverage, "coverage", ContainerNone) TEXT(Creator, "creator", ContainerSeq)                          \
      ARRAY(Creator, "creator", ContainerSeq, 1) DATE(Date, "date", ContainerSeq) TEXT(                     \
          Description, "description", ContainerAlt) ARRAY(Description, "description", ContainerAlt, 1)      \
          TEXT(Format, "format", ContainerNone) TEXT(Identifier, "identifier", ContainerNone)               \
              TEXT(Language, "language", ContainerBag) ARRAY(Language, "language", ContainerBag, 1) TEXT(   \
                  Publisher, "publisher", ContainerBag) ARRAY(Publisher, "publisher", ContainerBag, 1)      \
                  TEXT(Relation, "relation", ContainerBag) ARRAY(Relation, "relation", ContainerBag, 1)     \
                      TEXT(Rights, "rights", ContainerAlt) ARRAY(Rights, "rights", ContainerAlt, 1)         \
                          TEXT(Source, "source", ContainerNone) TEXT(Subject, "subject", ContainerBag)      \
                              ARRAY(Subject, "subject", ContainerBag, 1) TEXT(Title, "title", ContainerAlt) \
                                  ARRAY(Title, "title", ContainerAlt, 1) TEXT(DcType, "type", ContainerBag) \
                                      ARRAY(DcType, "type", ContainerBag, 1)

// REMOVAL rows carry no container kind and are the sole row of their property, so Advisory,
// Description and Title have no TEXT row here. XML names are matched by case: Identifier here and
// identifier in Dublin Core are different names.
#define TQ_XMP_XMP_BASIC_ROWS(TEXT, DATE, REMOVAL)  \
  REMOVAL(Advisory, "Advisory")                     \
  TEXT(BaseURL, "BaseURL", ContainerNone)           \
  DATE(CreateDate, "CreateDate", ContainerNone)     \
  TEXT(CreatorTool, "CreatorTool", ContainerNone)   \
  REMOVAL(Description, "Description")               \
  TEXT(Identifier, "Identifier", ContainerBag)      \
  TEXT(Label, "Label", ContainerNone)               \
  DATE(MetadataDate, "MetadataDate", ContainerNone) \
  DATE(ModifyDate, "ModifyDate", ContainerNone)     \
  TEXT(Nickname, "Nickname", ContainerNone)         \
  TEXT(Rating, "Rating", ContainerNone)             \
  REMOVAL(Title, "Title")

// History is the sole array row; its last argument makes the entries structures, so they are
// reached through GetStructure, and GetValue raises an error for them.
#define TQ_XMP_XMP_MM_ROWS(TEXT, ARRAY, REMOVAL)                  \
  TEXT(DocumentID, "DocumentID", ContainerNone)                   \
  ARRAY(History, "History", ContainerSeq, StructureResourceEvent) \
  TEXT(InstanceID, "InstanceID", ContainerNone)                   \
  REMOVAL(LastURL, "LastURL")                                     \
  TEXT(Manager, "Manager", ContainerNone)                         \
  TEXT(ManageTo, "ManageTo", ContainerNone)                       \
  TEXT(ManageUI, "ManageUI", ContainerNone)                       \
  TEXT(ManagerVariant, "ManagerVariant", ContainerNone)           \
  REMOVAL(Manifest, "Manifest")                                   \
  TEXT(OriginalDocumentID, "OriginalDocumentID", ContainerNone)   \
  TEXT(RenditionClass, "RenditionClass", ContainerNone)           \
  REMOVAL(RenditionOf, "RenditionOf")                             \
  TEXT(RenditionParams, "RenditionParams", ContainerNone)         \
  REMOVAL(SaveID, "SaveID")                                       \
  TEXT(VersionID, "VersionID", ContainerNone)

// Text rows only, so one parameter is enough.
#define TQ_XMP_ADOBE_PDF_ROWS(TEXT)             \
  TEXT(Keywords, "Keywords", ContainerNone)     \
  TEXT(PDFVersion, "PDFVersion", ContainerNone) \
  TEXT(Producer, "Producer", ContainerNone)     \
  TEXT(Trapped, "Trapped", ContainerNone)

class IDublinCoreScheme : public IScheme {
 public:
  // Macros are passed by position, and the three longer lists take different sets of them, so the
  // argument order has to follow each list's own parameters.
  TQ_XMP_DUBLIN_CORE_ROWS(TQ_XMP_DECLARE_TEXT, TQ_XMP_DECLARE_DATE, TQ_XMP_DECLARE_ARRAY)

 protected:
  // Protected and not virtual: callers cannot delete a scheme through the interface.
  ~IDublinCoreScheme() = default;
};

class IXMPBasicScheme : public IScheme {
 public:
  TQ_XMP_XMP_BASIC_ROWS(TQ_XMP_DECLARE_TEXT, TQ_XMP_DECLARE_DATE, TQ_XMP_DECLARE_REMOVAL)
  // Kept for the identifier row's array accessor, which gives no array.
  virtual IRdfContainer* GetIdentifierArray(bool create) = 0;

 protected:
  ~IXMPBasicScheme() = default;
};

class IXMPMMScheme : public IScheme {
 public:
  TQ_XMP_XMP_MM_ROWS(TQ_XMP_DECLARE_TEXT, TQ_XMP_DECLARE_ARRAY, TQ_XMP_DECLARE_REMOVAL)

 protected:
  ~IXMPMMScheme() = default;
};

class IAdobePDFScheme : public IScheme {
 public:
  TQ_XMP_ADOBE_PDF_ROWS(TQ_XMP_DECLARE_TEXT)

 protected:
  ~IAdobePDFScheme() = default;
};

// Unlike the other schemes this one takes the property name as an argument; null as a name raises
// ErrorInvalidParam, null as a value removes the property.
class IPDFExtScheme : public IScheme {
 public:
  virtual const char16_t* GetProperty(const char16_t* name) = 0;
  virtual void SetProperty(const char16_t* name, const char16_t* value) = 0;

 protected:
  ~IPDFExtScheme() = default;
};

// The second template argument and kValueKind name the same scheme and must stay equal.
// CRdfContainer compares its value kind with SchemeDublinCore to mark the first entry of a
// language alternative as x-default.
class CDublinCoreScheme final : public CScheme<IDublinCoreScheme, SchemeDublinCore> {
 public:
  static constexpr int32_t kValueKind = SchemeDublinCore;
  explicit CDublinCoreScheme(XML::Node* rdf) : CScheme(rdf, kDublinCoreNamespace, u"dc") {}
  TQ_XMP_DUBLIN_CORE_ROWS(TQ_XMP_IMPLEMENT_TEXT, TQ_XMP_IMPLEMENT_DATE, TQ_XMP_IMPLEMENT_ARRAY)
};

// Identifier has a TEXT row of kind ContainerBag but no ARRAY row, so its array accessor is
// written out by hand.
class CXMPBasicScheme final : public CScheme<IXMPBasicScheme, SchemeXmpBasic> {
 public:
  static constexpr int32_t kValueKind = SchemeXmpBasic;
  explicit CXMPBasicScheme(XML::Node* rdf) : CScheme(rdf, kXmpBasicNamespace, u"xmp") {}
  TQ_XMP_XMP_BASIC_ROWS(TQ_XMP_IMPLEMENT_TEXT, TQ_XMP_IMPLEMENT_DATE, TQ_XMP_IMPLEMENT_REMOVAL)
  IRdfContainer* GetIdentifierArray(bool) override { return nullptr; }
};

// No DATE macro is passed: this list has no date rows.
class CXMPMMScheme final : public CScheme<IXMPMMScheme, SchemeXmpMM> {
 public:
  static constexpr int32_t kValueKind = SchemeXmpMM;
  explicit CXMPMMScheme(XML::Node* rdf) : CScheme(rdf, kXmpMMNamespace, u"xmpMM") {}
  TQ_XMP_XMP_MM_ROWS(TQ_XMP_IMPLEMENT_TEXT, TQ_XMP_IMPLEMENT_ARRAY, TQ_XMP_IMPLEMENT_REMOVAL)
};

class CAdobePDFScheme final : public CScheme<IAdobePDFScheme, SchemeAdobePdf> {
 public:
  static constexpr int32_t kValueKind = SchemeAdobePdf;
  explicit CAdobePDFScheme(XML::Node* rdf) : CScheme(rdf, kAdobePdfNamespace, u"pdf") {}
  TQ_XMP_ADOBE_PDF_ROWS(TQ_XMP_IMPLEMENT_TEXT)
};

class CPDFExtScheme final : public CScheme<IPDFExtScheme, SchemePdfExt> {
 public:
  static constexpr int32_t kValueKind = SchemePdfExt;
  explicit CPDFExtScheme(XML::Node* rdf) : CScheme(rdf, kPdfExtNamespace, u"pdfx") {}
  // Names may hold spaces, which XML names cannot: each is written as U+2182 and "0020".
  const char16_t* GetProperty(const char16_t* name) override;
  void SetProperty(const char16_t* name, const char16_t* value) override;

  // Changes spaces alone, so Page Count and its encoded form lead to the same property.
  static WString EncodeName(const char16_t* name);
};

}  // namespace TQ::XMP
