/*
 * Loads one XMP packet, taken from a PDF's metadata or from a bare file, and reports what the
 * parsed document holds. The file's first five bytes choose the route, and both routes end in one
 * load result that is printed first. Only after a complete load does it go on to the known
 * schemes, the extension schemas and the custom schemes. Known and custom schemes take only their
 * presence or namespace from the scheme objects; their property values are read straight from the
 * RDF nodes by Properties.
 */
#include "samples/xmp_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/rdf_values.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/xmp/xmp_namespaces.h"
#include "engine/metadata/xmp/xmp_structures.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::string Text(const char16_t* text) { return text ? JsonText(text) : "null"; }

// Joins the two keys of one scheme: the id finds the scheme object in the document, the uri
// matches its nodes in the RDF tree.
struct KnownScheme {
  int32_t id;
  const char16_t* uri;
};

// The order of the rows is the order of the printed lines.
constexpr KnownScheme kSchemes[] = {
    {XMP::SchemeDublinCore, XMP::kDublinCoreNamespace},
    {XMP::SchemeXmpBasic, XMP::kXmpBasicNamespace},
    {XMP::SchemeXmpMM, XMP::kXmpMMNamespace},
    {XMP::SchemeAdobePdf, XMP::kAdobePdfNamespace},
    {XMP::SchemePdfExt, XMP::kPdfExtNamespace},
    {XMP::SchemePdfaId, XMP::kPdfaIdNamespace},
    {XMP::SchemePdfaExtension, XMP::kPdfaExtensionNamespace},
    {XMP::SchemeZugferd, XMP::kZugferdNamespace},
    {XMP::SchemeZugferd2, XMP::kZugferd2Namespace},
    {XMP::SchemeFacturX, XMP::kFacturXNamespace},
};

// The properties of a namespace in every description: simple ones as "properties", arrays of
// text items as "arrays" (structure items by their first text).
std::string Properties(XML::Node* rdf, const char16_t* uri, std::string& prefix) {
  // Both lists hold the bare members without braces; the return statement wraps them.
  std::string simple;
  std::string arrays;
  auto add = [](std::string& list, const std::string& name, const std::string& value) {
    if (!list.empty()) list += ",";
    list += name + ":" + value;
  };
  for (XML::Node* description = rdf->GetFirstChild(); description;
       description = description->GetNextSibling()) {
    if (!XML::XmlIsElement(description)) continue;
    for (XML::Attribute* a = description->GetFirstAttribute(); a; a = a->GetNext()) {
      // RDF lets a simple property stand as an attribute of the description, so attributes of the
      // namespace count like child elements with text.
      if (!XMP::XmlNodeHasName(description, a, nullptr, uri)) continue;
      WString p;
      // The first node that carries a prefix sets it, and later ones leave it alone. It is stored
      // already quoted as JSON, so callers print it unchanged and take an empty string as "no
      // prefix found".
      if (prefix.empty() && a->GetPrefix(p)) prefix = JsonText(p);
      add(simple, JsonText(a->GetLocalName()), Text(a->GetValue()));
    }
    for (XML::Node* child = description->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!XML::XmlIsElement(child) || !child->IsNamed(uri, nullptr)) continue;
      WString p;
      if (prefix.empty() && child->GetPrefix(p)) prefix = JsonText(p);
      const std::string name = JsonText(child->GetLocalName());
      // The first child alone decides the form: text makes a simple value, an RDF container makes
      // an array, and anything else is listed with the value null so that the name still shows.
      XML::Node* first = child->GetFirstChild();
      if (XMP::IsTextNode(first)) {
        add(simple, name, Text(first->GetText()));
      } else if (XML::XmlIsElement(first) && XMP::ContainerKindOf(first)) {
        XMP::CRdfContainer array(first, 0);
        std::string items;
        for (int32_t i = 0; i < array.GetCount(); ++i) {
          XMP::IRdfProperty* item = array.GetItem(i);
          // An item that is not there is dropped without leaving a gap in the list.
          if (!item) continue;
          if (!items.empty()) items += ",";
          items += Text(item->GetValue());
        }
        add(arrays, name, "[" + items + "]");
      } else {
        add(simple, name, "null");
      }
    }
  }
  return "\"properties\":{" + simple + "},\"arrays\":{" + arrays + "}";
}

// Serves both lists of an extension schema: type picks value type names, otherwise property names.
// An entry whose structure is of another class stays in the list as null, and a null array gives
// "[]".
std::string Names(XMP::IRdfContainer* array, bool type) {
  std::string names;
  for (int32_t i = 0; array && i < array->GetCount(); ++i) {
    XMP::IRdfProperty* item = array->GetItem(i);
    XMP::IScheme* structure = item ? item->GetStructure() : nullptr;
    const char16_t* name = nullptr;
    if (type) {
      if (auto* t = dynamic_cast<XMP::IPDFAValTypeScheme*>(structure)) name = t->GetTypeName();
    } else if (auto* p = dynamic_cast<XMP::IPDFAPropScheme*>(structure)) {
      name = p->GetName();
    }
    if (!names.empty()) names += ",";
    names += Text(name);
  }
  return "[" + names + "]";
}

}  // namespace

int RunXmp(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  int32_t level = XMP::ValidateNone;
  for (int i = 3; i < argc; ++i) {
    // A "--level" with nothing after it fails the second test and ends as wrong usage.
    if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
      char* end = nullptr;
      level = static_cast<int32_t>(std::strtol(argv[++i], &end, 10));
      // The parse must reach the end of the argument: "11" passes, while "11b" stops at the "b"
      // and is refused.
      if (!end || *end) return kUsageError;
    } else {
      return kUsageError;
    }
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) ThrowEngineError(ErrorPathNotFound);
  char head[5] = {};
  in.read(head, 5);
  // The bytes read are counted as well as compared, so a shorter file never passes for a PDF.
  const bool pdf = in.gcount() == 5 && std::memcmp(head, "%PDF-", 5) == 0;
  ISmartPtr<XMP::CDocument> document = MakeRef<XMP::CDocument>();
  int32_t result = 0;
  if (pdf) {
    // The PDF is opened again by its path below, so this handle is given up first.
    in.close();
    ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
    ISmartPtr<IStr> packet = doc->GetDom().GetDocProps()->GetMetadata();
    // A PDF without metadata reports result 0 and exit status 1, and no load is tried.
    if (!packet) {
      std::printf("{\"result\":0}\n");
      return 1;
    }
    result = document->LoadString(packet->GetText(), level);
  } else {
    in.seekg(0, std::ios::end);
    // On a failed stream tellg gives -1, which the size test turns into ErrorInvalidFormat.
    const std::streamoff size = in.tellg();
    // A packet over the limit is refused by the document; nothing more is read for it.
    if (size < 0 || static_cast<uint64_t>(size) > XMP::CDocument::kMaxPacketSize)
      ThrowEngineError(ErrorInvalidFormat);
    in.seekg(0);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position at the end; the load has to start at the first byte.
    stream->Rewind();
    result = document->Load(stream.Get(), level);
  }
  std::printf("{\"result\":%d}\n", result);
  // The result line is already out, so a packet that did not load fully still leaves that one
  // line.
  if (result != XMP::LoadDone) return 1;

  XML::Node* rdf = document->GetRdf();
  for (const KnownScheme& known : kSchemes) {
    ISmartPtr<XMP::IScheme> scheme = document->GetScheme(known.id);
    if (!scheme || !scheme->Exists()) continue;
    // Needs a fresh string for each scheme, because Properties fills only an empty one and would
    // otherwise keep the prefix of the scheme before.
    std::string prefix;
    // Has to run ahead of the printf, since it is this call that sets the prefix.
    const std::string properties = Properties(rdf, known.uri, prefix);
    std::printf("{\"scheme\":%d,\"uri\":%s,\"prefix\":%s,%s}\n", known.id, JsonText(known.uri).c_str(),
                prefix.empty() ? "null" : prefix.c_str(), properties.c_str());
  }
  auto* extension = static_cast<XMP::IPDFAExtScheme*>(document->GetSchemeBorrowed(XMP::SchemePdfaExtension));
  // May be null when there are no extension schemas; the loop condition tests for that.
  XMP::IRdfContainer* schemas = extension->GetSchemas(false);
  for (int32_t i = 0; schemas && i < schemas->GetCount(); ++i) {
    XMP::IRdfProperty* item = schemas->GetItem(i);
    auto* schema = item ? dynamic_cast<XMP::IPDFASchemaScheme*>(item->GetStructure()) : nullptr;
    if (!schema) continue;
    std::printf("{\"extension\":%s,\"prefix\":%s,\"schema\":%s,\"properties\":%s,\"valueTypes\":%s}\n",
                Text(schema->GetNamespaceURI()).c_str(), Text(schema->GetPrefix()).c_str(),
                Text(schema->GetSchema()).c_str(), Names(schema->GetPropertyArray(false), false).c_str(),
                Names(schema->GetValueTypeArray(false), true).c_str());
  }
  // Passing null starts the walk, passing the current scheme moves it on, and a null result ends
  // it.
  for (XMP::ICustomScheme* custom = document->NextCustomScheme(nullptr); custom;
       custom = document->NextCustomScheme(custom)) {
    std::string prefix;
    custom->Exists();
    const std::string properties = Properties(rdf, custom->GetNamespaceURI(), prefix);
    std::printf("{\"custom\":%s,\"prefix\":%s,%s}\n", Text(custom->GetNamespaceURI()).c_str(),
                prefix.empty() ? "null" : prefix.c_str(), properties.c_str());
  }
  return 0;
}

}  // namespace Sample
}  // namespace TQ
