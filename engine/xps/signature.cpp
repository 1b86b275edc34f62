/*
 * Makes, reads and checks the XML digital signatures of an XPS package. CSignatures reaches the
 * signature parts through relationships, from the package root to an origin part and from there to
 * each signature. A new CSignature goes through Prepare, which lays out empty markup, then Sign,
 * which fills it from the inside out: part digests, time, digest of the package object, RSA value
 * over SignedInfo. GetStatus verifies a signature read from the package. Both directions share
 * ReadTransforms and TransformRelationships, so a change there alters what is written as well as
 * what is accepted.
 */
#include "engine/xps/signature.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/app/trusted_identities.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/os/system_tools.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/crypto/encoder_sha.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "platform/xml_text_reader.h"

namespace TQ::XPS {

namespace {

constexpr char16_t kDsigNamespace[] = u"http://www.w3.org/2000/09/xmldsig#";
constexpr char kDsigNamespaceNarrow[] = "http://www.w3.org/2000/09/xmldsig#";
constexpr char16_t kCanonicalXml[] = u"http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr char16_t kObjectType[] = u"http://www.w3.org/2000/09/xmldsig#Object";
// Prepare writes this Id on the object and refers to it as "#idPackageObject"; PackageObject finds
// the object by it. Sign repeats it as a narrow literal in its object key, and the two must stay
// equal.
constexpr char16_t kPackageObjectId[] = u"idPackageObject";
constexpr char16_t kRelationshipTransform[] =
    u"http://schemas.openxmlformats.org/package/2006/RelationshipTransform";
constexpr char16_t kOpcSignatureNamespace[] =
    u"http://schemas.openxmlformats.org/package/2006/digital-signature";
constexpr char16_t kOriginType[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin";
constexpr char16_t kSignatureType[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/signature";
constexpr char16_t kCertificateType[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/certificate";
constexpr char16_t kThumbnailType[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";
// Packages carry the core properties under either of these types.
constexpr const char16_t* kCorePropertiesTypes[] = {
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
    u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties"};
constexpr char kContentTypeQuery[] = "?ContentType=";
// This name and the two patterns below have no leading "/"; the code that writes a relationship
// target puts it in front.
constexpr char kOriginName[] = "package/services/digital-signature/origin.psdsor";
constexpr char kSignaturePattern[] = "package/services/digital-signature/xml-signature/sign#.psdsxs";
constexpr char kCertificatePattern[] = "package/services/digital-signature/certificate/cert#.cer";
constexpr char kOriginContentType[] = "application/vnd.openxmlformats-package.digital-signature-origin";
constexpr char kSignatureContentType[] =
    "application/vnd.openxmlformats-package.digital-signature-xmlsignature+xml";
constexpr char kCertificateContentType[] =
    "application/vnd.openxmlformats-package.digital-signature-certificate";
constexpr char16_t kDefaultTimeFormat[] = u"YYYY-MM-DDThh:mm:ssTZD";
// Links from one certificate to the next that a signature may store.
constexpr uint32_t kMaxChainLength = 10;

void LogSignature(const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
    LogLine(log) << "TQ: XPS signature: " << what << "\n";
}

// Two nulls do not compare equal, so a missing attribute matches nothing and the result of
// GetAttribute can be passed in unchecked.
bool Equal(const char16_t* a, const char16_t* b) { return a && b && std::u16string_view(a) == b; }
bool IsEmpty(const char16_t* text) { return !text || !*text; }

bool EndsWith(std::u16string_view text, std::u16string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The prefixes are not uniform: SHA-256 and SHA-512 belong to xmlenc, SHA-384 to xmldsig-more. An
// unknown code raises, so no caller gets a null URI.
const char16_t* DigestUri(int32_t code) {
  switch (code) {
    case AlgorithmSha1:
      return u"http://www.w3.org/2000/09/xmldsig#sha1";
    case AlgorithmSha256:
      return u"http://www.w3.org/2001/04/xmlenc#sha256";
    case AlgorithmSha384:
      return u"http://www.w3.org/2001/04/xmldsig-more#sha384";
    case AlgorithmSha512:
      return u"http://www.w3.org/2001/04/xmlenc#sha512";
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

// The same four codes name the RSA methods. These URIs end in the same letters as the digest URIs,
// which is what lets AlgorithmCodeOfUri read both kinds back.
const char16_t* SignatureUri(int32_t code) {
  switch (code) {
    case AlgorithmSha1:
      return u"http://www.w3.org/2000/09/xmldsig#rsa-sha1";
    case AlgorithmSha256:
      return u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
    case AlgorithmSha384:
      return u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha384";
    case AlgorithmSha512:
      return u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

// The toolkit's digest code for a method code.
int32_t ToolkitDigest(int32_t code) {
  // CEncoderSHA takes the method code itself while the RSA calls take the toolkit's own code, so
  // Sign and Verify pass both forms in one call.
  switch (code) {
    case AlgorithmSha1:
      return Encoders::DigestSha1;
    case AlgorithmSha256:
      return Encoders::DigestSha256;
    case AlgorithmSha384:
      return Encoders::DigestSha384;
    case AlgorithmSha512:
      return Encoders::DigestSha512;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

ByteBuffer Digest(const void* data, size_t size, int32_t code) {
  Encoders::CEncoderSHA sha(code);
  sha.Init();
  // Empty input still yields a digest, that of zero bytes; skipping Update means `data` may be
  // null when `size` is 0.
  if (size) sha.Update(data, size);
  ByteBuffer out;
  sha.Final(out);
  return out;
}

// The bytes of a part as the package stores them, digested a piece at a time.
ByteBuffer DigestPart(OPC::Part* part, int32_t code) {
  Encoders::CEncoderSHA sha(code);
  sha.Init();
  ISmartPtr<IStream> stream;
  part->GetStream(stream, false);
  if (stream) {
    uint8_t piece[1 << 16];
    // Reading in 64 KB pieces keeps memory use flat however large an image or font part is. A read
    // of 0 bytes ends the loop.
    for (uint32_t read; (read = stream->Read(piece, sizeof piece)) != 0;) sha.Update(piece, read);
  }
  ByteBuffer out;
  sha.Final(out);
  return out;
}

AString ReadPartBytes(OPC::Part* part) {
  AString bytes;
  ISmartPtr<IStream> stream;
  part->GetStream(stream, false);
  // A part without a stream reads as empty text, which callers cannot tell from a part that is
  // really empty.
  if (!stream) return bytes;
  char piece[1 << 16];
  for (uint32_t read; (read = stream->Read(piece, sizeof piece)) != 0;) bytes.append(piece, read);
  return bytes;
}

AString WriteCompact(XML::Document& document, XML::Node* node) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  document.SaveNode(stream.Get(), node, false);
  AString text(static_cast<size_t>(stream->GetSize()), '\0');
  // Saving leaves the stream at its end, so it has to go back to the start before the text can be
  // read out.
  stream->Rewind();
  if (!text.empty()) stream->Read(text.data(), static_cast<uint32_t>(text.size()));
  return text;
}

// Canonical XML 1.0 of the text, or of the element of it that the key picks. Text that does
// not canonicalise is refused: nothing is digested in another form.
std::string Canonical(const AString& text, const Platform::XmlElementKey* key) {
  std::string out;
  // In Verify this raise ends as a plain false. In Sign it reaches the caller and leaves the
  // status at SignatureInvalid.
  if (!Platform::CanonicalizeXml(reinterpret_cast<const uint8_t*>(text.data()), text.size(), key, out))
    ThrowEngineError(ErrorInvalidFormat);
  return out;
}

AString Narrow(const char16_t* text) { return OPC::OpcNarrow(text ? text : u""); }
WString Wide(const char* text) { return OPC::OpcWide(text ? text : ""); }

// A null node gives empty text, so a missing element and an empty one look the same to the caller.
WString InnerText(const XML::Node* node) {
  WString text;
  if (node) XML::XmlNodeInnerText(text, node, nullptr);
  return text;
}

ByteBuffer DecodeBase64(const WString& text) {
  const AString narrow = Narrow(text.c_str());
  ISmartPtr<CMemoryStream> stream = Base64DecodeToMemoryStream(narrow.data(), narrow.size());
  ByteBuffer bytes;
  bytes.Resize(static_cast<uint32_t>(stream->GetSize()));
  stream->Rewind();
  if (bytes.Size()) stream->Read(bytes.Data(), bytes.Size());
  return bytes;
}

WString EncodeBase64(const ByteBuffer& bytes) {
  return Wide(Base64Encode(bytes.Data(), bytes.Size()).c_str());
}

bool SameBytes(const ByteBuffer& a, const ByteBuffer& b) {
  // Sizes are compared first, so memcmp cannot run past the shorter buffer; two empty buffers are
  // equal without their pointers being looked at.
  return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

// A null parent gives null, so calls can be nested into a path and tested once at the end: for
// SignedInfo/SignatureMethod the result is null whichever of the two elements is missing.
XML::Node* Child(XML::Node* parent, const char16_t* local, const char16_t* uri = kDsigNamespace) {
  return parent ? XML::XmlFindChildElement(parent, local, uri, false, 0) : nullptr;
}

XML::Node* AppendElement(XML::Node* parent, const char16_t* name) {
  return parent->AppendChild(name, XML::XmlElement);
}

bool IsLocal(const XML::Node* node, const char16_t* local) {
  return node && node->GetType() == XML::XmlElement && Equal(node->GetLocalName(), local);
}

// A part name as a key: no leading "/", escapes decoded, ASCII case folded (the archive
// compares names without case).
AString NameKey(const char* name) {
  // Example: "/Documents/1/Page%31.fpage" becomes "documents/1/page1.fpage". Everything stored in
  // or looked up from the coverage and the writer's set must pass through here, or two spellings
  // of one part would count as two.
  std::string_view text(name ? name : "");
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  AString normalized;
  // The grammar refuses relationships parts, so their names take this fallback and are keyed from
  // the text as given, with case folded. That works because the writing and the asking side build
  // the key in the same way.
  if (!NormalizePartName(AString(text).c_str(), normalized)) normalized = AString(text);
  while (!normalized.empty() && normalized.front() == '/') normalized.erase(normalized.begin());
  for (char& c : normalized)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return normalized;
}

// The part a reference names: a part of the packaging grammar, or the relationships part of one
// ("folder/_rels/name.rels", "_rels/.rels" for the package). Null for any other name and for a
// missing part.
ISmartPtr<OPC::Part> OpenReferencedPart(CPackage* package, const AString& uri) {
  std::string_view name(uri);
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  // For "a/_rels/b.rels" `rels` is 2, the folder part is "a/" and the rest without ".rels" is "b",
  // so the source is "a/b". "_rels/.rels" gives an empty source, the package itself. The test of
  // the character before keeps a folder such as "x_rels" from matching.
  const size_t rels = name.rfind("_rels/");
  constexpr std::string_view kExtension = ".rels";
  if (rels != std::string_view::npos && (rels == 0 || name[rels - 1] == '/') &&
      name.find('/', rels + 6) == std::string_view::npos && name.size() >= rels + 6 + kExtension.size() &&
      name.substr(name.size() - kExtension.size()) == kExtension) {
    const AString source = AString(name.substr(0, rels)) +
                           AString(name.substr(rels + 6, name.size() - rels - 6 - kExtension.size()));
    AString normalized;
    // The source is what gets held to the grammar, since the relationships name itself would be
    // refused; RelsPartNameFor then builds the name anew from the checked source.
    if (!source.empty() && !NormalizePartName(source.c_str(), normalized)) return nullptr;
    return package->GetOPCPackage()->OpenPart(OPC::Package::RelsPartNameFor(normalized.c_str()).c_str());
  }
  AString normalized;
  if (!NormalizePartName(AString(name).c_str(), normalized)) return nullptr;
  return package->GetOPCPackage()->OpenPart(normalized.c_str());
}

bool IsExternal(const XML::Node* relationship) {
  // A missing TargetMode compares unequal and so means internal, which is the default of the
  // packaging format.
  return Equal(relationship->GetAttribute(u"TargetMode"), u"External");
}

// What the Transforms of a relationships reference ask for.
struct RelationshipTransform {
  bool relationships = false;
  bool canonical = false;
  // The SourceType and SourceId values listed in the transform; a relationship that matches either
  // list is kept.
  tq_vector<WString> types;
  tq_vector<WString> ids;

  // Whether the transformed part keeps this relationship.
  bool Keeps(const char16_t* type, const char16_t* id) const {
    // Without a selection everything is kept. AddRelationships called with an empty type list
    // writes such a transform, as Sign does for the sequence when no print tickets are signed, and
    // the digest then covers all relationships of that source.
    if (!relationships || (types.empty() && ids.empty())) return true;
    for (const WString& t : types)
      if (Equal(type, t.c_str())) return true;
    for (const WString& i : ids)
      if (Equal(id, i.c_str())) return true;
    return false;
  }
};

// Only two algorithms set anything here, and their order in the markup is not recorded:
// TransformRelationships filters first and canonicalises last in any case.
RelationshipTransform ReadTransforms(XML::Node* transforms) {
  RelationshipTransform result;
  for (XML::Node* transform = transforms ? transforms->GetFirstChild() : nullptr; transform;
       transform = transform->GetNextSibling()) {
    if (!IsLocal(transform, u"Transform")) continue;
    const char16_t* algorithm = transform->GetAttribute(u"Algorithm");
    if (Equal(algorithm, kCanonicalXml)) {
      result.canonical = true;
    } else if (Equal(algorithm, kRelationshipTransform)) {
      result.relationships = true;
      for (XML::Node* group = transform->GetFirstChild(); group; group = group->GetNextSibling()) {
        if (group->GetType() != XML::XmlElement) continue;
        // SourceType is looked at first, so an element carrying both attributes selects by type
        // and its SourceId is not used.
        const char16_t* type = group->GetAttribute(u"SourceType");
        if (!IsEmpty(type)) {
          result.types.emplace_back(type);
        } else if (const char16_t* id = group->GetAttribute(u"SourceId")) {
          result.ids.emplace_back(id);
        }
      }
    }
  }
  return result;
}

// The bytes a relationships reference digests: the relationships element (an empty one for a
// missing part) with the relationships the transform drops removed, every internal one marked
// so, sorted by Id, in Canonical XML when asked. A transform kept by selection keeps both the
// relationships it names by type and the ones it names by Id.
AString TransformRelationships(XML::Node* source, const RelationshipTransform& transform) {
  if (!transform.relationships && !transform.canonical) return AString();
  XML::Document document;
  XML::Node* root = document.CreateRoot(u"Relationships");
  if (source) {
    root->CopyFrom(source, false);
    // Cleared whatever the copy brought along, because only the chosen children may follow.
    root->ClearChildren();
  } else {
    // A source without a relationships part is digested as an empty element in the relationships
    // namespace. Signing and checking both come through here, so "has no relationships" can itself
    // be signed.
    root->SetAttribute(u"xmlns", OPC::kRelationshipsNamespace);
  }
  tq_vector<XML::Node*> kept;
  for (XML::Node* child = source ? source->GetFirstChild() : nullptr; child;
       child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    if (transform.relationships) {
      // Under the relationships transform other elements are dropped. With Canonical XML alone
      // every child element stays, in document order and unchanged.
      if (!IsLocal(child, u"Relationship")) continue;
      const char16_t* type = child->GetAttribute(u"Type");
      const char16_t* id = child->GetAttribute(u"Id");
      // A relationship without a type, or without an Id under a choice by Id, has nothing to be
      // left out by.
      const bool keep = IsEmpty(type) || (IsEmpty(id) && !transform.ids.empty()) || transform.Keeps(type, id);
      if (!keep) continue;
    }
    kept.push_back(child);
  }
  if (transform.relationships) {
    // Sorting makes the digest independent of the order in the file. The comparison is by code
    // unit, not by number, so "rId10" comes before "rId2"; a missing Id sorts as empty text, and
    // the stable sort keeps equal Ids in file order.
    std::stable_sort(kept.begin(), kept.end(), [](XML::Node* a, XML::Node* b) {
      const char16_t* x = a->GetAttribute(u"Id");
      const char16_t* y = b->GetAttribute(u"Id");
      return std::u16string_view(x ? x : u"") < std::u16string_view(y ? y : u"");
    });
  }
  for (XML::Node* child : kept) {
    XML::Node* copy = AppendElement(root, child->GetName());
    copy->CopyFrom(child, true);
    // The default is written out so that a relationship with no TargetMode and one that says
    // "Internal" give the same bytes.
    if (transform.relationships && !copy->GetAttribute(u"TargetMode"))
      copy->SetAttribute(u"TargetMode", u"Internal");
  }
  const AString text = WriteCompact(document, root);
  if (!transform.canonical) return text;
  const std::string canonical = Canonical(text, nullptr);
  return AString(canonical.data(), canonical.size());
}

// The relationships of a part (or of the package, for an empty name), held while they are read.
struct CRelationships {
  ISmartPtr<OPC::RelsPart> part;
  // Points into the document of `part`; the struct has to stay alive for as long as nodes reached
  // through it are used.
  XML::Node* root = nullptr;

  XML::Node* First() const { return root ? root->GetFirstChild() : nullptr; }
};

CRelationships ReadRelationships(CPackage* package, const char* sourceName) {
  CRelationships result;
  // A source without relationships gives a result with a null root rather than an error, so loops
  // that start at First() simply do not run.
  result.part = package->GetRelsPart(sourceName, false);
  XML::Document* document = result.part ? result.part->GetDocument() : nullptr;
  result.root = document ? document->GetRoot() : nullptr;
  return result;
}

bool HasRelationshipOfType(CPackage* package, const char* sourceName, const char16_t* type) {
  const CRelationships rels = ReadRelationships(package, sourceName);
  for (XML::Node* child = rels.First(); child; child = child->GetNextSibling())
    if (IsLocal(child, u"Relationship") && Equal(child->GetAttribute(u"Type"), type)) return true;
  return false;
}

// The part an internal relationship names; null for external or schemed targets, names outside
// the grammar and missing parts.
ISmartPtr<OPC::Part> TargetPart(CPackage* package, const char* sourceName, XML::Node* relationship) {
  if (IsExternal(relationship)) return nullptr;
  // Targets are relative to the folder of the source part. For the package itself the name is
  // empty, GetFolderName gives "/" and the target resolves from the root.
  return package->OpenRelatedPart(GetFolderName(sourceName).c_str(), relationship->GetAttribute(u"Target"));
}

// Fills the manifest of a signature being made.
class CManifestWriter {
 public:
  CManifestWriter(CPackage* package, XML::Node* manifest, int32_t digestCode)
      : m_package(package), m_manifest(manifest), m_digest(digestCode), m_digestUri(DigestUri(digestCode)) {}

  void AddPart(OPC::Part* part) {
    if (!part || !part->GetName()) return;
    // A font shared by many pages is reached once for each page but digested and listed once.
    // Relationships references do not go through this set.
    if (!m_referenced.insert(NameKey(part->GetName())).second) return;
    XML::Node* reference = AppendElement(m_manifest, u"Reference");
    const AString uri =
        AString("/") + part->GetName() + kContentTypeQuery + m_package->GetContentType(part->GetName());
    // The URI has the form "/Documents/1/Pages/1.fpage?ContentType=type"; CheckReference cuts it
    // apart at the query. No Transforms element follows, which is how the checking side knows that
    // the stored bytes were digested.
    reference->SetAttribute(u"URI", Wide(uri.c_str()).c_str());
    AddDigest(reference, DigestPart(part, m_digest));
  }

  // AddPart ignores null, so a name that opens no part adds no reference.
  void AddPartNamed(const char* name) { AddPart(m_package->OpenPart(name).Get()); }

  void AddRelationships(const char* sourceName, const tq_vector<const char16_t*>& types) {
    const AString relsName = OPC::Package::RelsPartNameFor(sourceName);
    // The reference is written even when the source has no relationships; it then holds the digest
    // of an empty element, and a relationship of a selected type added later breaks the signature.
    XML::Node* reference = AppendElement(m_manifest, u"Reference");
    const AString uri = AString("/") + relsName + kContentTypeQuery + OPC::kRelationshipsContentType;
    reference->SetAttribute(u"URI", Wide(uri.c_str()).c_str());
    XML::Node* transforms = AppendElement(reference, u"Transforms");
    XML::Node* select = AppendElement(transforms, u"Transform");
    select->SetAttribute(u"Algorithm", kRelationshipTransform);
    for (const char16_t* type : types) {
      XML::Node* group = AppendElement(select, u"pds:RelationshipsGroupReference");
      // The prefix is declared on the element that uses it, so the group does not depend on a
      // declaration further up.
      group->SetAttribute(u"xmlns:pds", kOpcSignatureNamespace);
      group->SetAttribute(u"SourceType", type);
    }
    // Listed second because transforms apply in document order: selection first, canonical form
    // last.
    AppendElement(transforms, u"Transform")->SetAttribute(u"Algorithm", kCanonicalXml);
    const CRelationships rels = ReadRelationships(m_package, sourceName);
    // The transforms just written are read back and run through the code that checks them, so the
    // digest is taken over the very bytes CheckReference will compute.
    const AString bytes = TransformRelationships(rels.root, ReadTransforms(transforms));
    AddDigest(reference, Digest(bytes.data(), bytes.size(), m_digest));
  }

  // Adds the parts that relationships of the given types lead to. External targets and missing
  // parts come back null from TargetPart and AddPart drops them; an empty type list adds nothing,
  // since none_of is then true for each relationship.
  void AddTargets(const char* sourceName, const tq_vector<const char16_t*>& types) {
    const CRelationships rels = ReadRelationships(m_package, sourceName);
    for (XML::Node* child = rels.First(); child; child = child->GetNextSibling()) {
      if (!IsLocal(child, u"Relationship")) continue;
      const char16_t* type = child->GetAttribute(u"Type");
      if (std::none_of(types.begin(), types.end(), [&](const char16_t* t) { return Equal(type, t); }))
        continue;
      AddPart(TargetPart(m_package, sourceName, child).Get());
    }
  }

 private:
  void AddDigest(XML::Node* reference, const ByteBuffer& digest) {
    // The signature schema fixes the order Transforms, DigestMethod, DigestValue, so a caller that
    // needs Transforms must append them before calling this.
    AppendElement(reference, u"DigestMethod")->SetAttribute(u"Algorithm", m_digestUri);
    AppendElement(reference, u"DigestValue")->AppendText(EncodeBase64(digest).c_str());
  }

  CPackage* m_package;
  XML::Node* m_manifest;
  int32_t m_digest;
  const char16_t* m_digestUri;
  tq_set<AString> m_referenced;
};

// What the references of a signature were found to cover, by part-name key.
struct Coverage {
  // Parts whose stored bytes matched the digest of a reference without transforms.
  tq_set<AString> parts;
  // Parts checked under transforms, each with the transform used: only the relationships it keeps
  // were digested and may count as signed.
  tq_map<AString, RelationshipTransform> relationships;
};

}  // namespace

int32_t AlgorithmCodeOfUri(const char16_t* uri) {
  if (!uri) return 0;
  const std::u16string_view text(uri);
  // Only the tail of the URI is read, so "xmlenc#sha256" and "xmldsig-more#rsa-sha256" both give
  // AlgorithmSha256. "sha1" is tested first because it is shorter than the six characters needed
  // below.
  if (EndsWith(text, u"sha1")) return AlgorithmSha1;
  // The length check must come first: size() - 6 would wrap around for a shorter text and substr
  // would throw. The result 0 stands for an unknown method.
  if (text.size() < 6 || text.substr(text.size() - 6, 3) != u"sha") return 0;
  const std::u16string_view bits = text.substr(text.size() - 3);
  if (bits == u"256") return AlgorithmSha256;
  if (bits == u"384") return AlgorithmSha384;
  if (bits == u"512") return AlgorithmSha512;
  return 0;
}

// --- CSignature ---

CSignature::CSignature(CPackage* package, OPC::XmlPart* part, bool isNew)
    : m_package(package), m_part(part), m_status(isNew ? SignatureNew : SignatureUnverified) {
  // What is signed is the part's text as written: no indentation may be added to it later.
  if (m_part) m_part->SetCompact(true);
}

CSignature::~CSignature() = default;

namespace {

XML::Node* RootOf(OPC::XmlPart* part) {
  // Null at any step stays null, and the element lookups below accept a null root.
  XML::Document* document = part ? part->GetDocument() : nullptr;
  return document ? document->GetRoot() : nullptr;
}

XML::Node* PackageObject(XML::Node* root) {
  for (XML::Node* child = root ? root->GetFirstChild() : nullptr; child; child = child->GetNextSibling())
    if (XML::XmlIsElementNamed(child, u"Object", kDsigNamespace, XML::XmlElement) &&
        Equal(child->GetAttribute(u"Id"), kPackageObjectId))
      return child;
  return nullptr;
}

XML::Node* SignatureTime(XML::Node* root) {
  // The path changes namespace on the way: the properties belong to the XML signature,
  // SignatureTime and what is in it to the packaging format.
  XML::Node* property = Child(Child(PackageObject(root), u"SignatureProperties"), u"SignatureProperty");
  return Child(property, u"SignatureTime", kOpcSignatureNamespace);
}

ISmartPtr<IStr> TextOrNull(const char16_t* text) { return text ? CRefString::Create(text) : nullptr; }

}  // namespace

ISmartPtr<IStr> CSignature::GetId() {
  // A signature with no package reads the document of its part directly. Without a root or an Id
  // attribute the result is null.
  XML::Node* root = RootOf(m_package ? m_package->ReadMarkup(m_part.Get()) : m_part.Get());
  return TextOrNull(root ? root->GetAttribute(u"Id") : nullptr);
}

int32_t CSignature::GetSignatureMethod() {
  XML::Node* method = Child(Child(RootOf(m_part.Get()), u"SignedInfo"), u"SignatureMethod");
  return method ? AlgorithmCodeOfUri(method->GetAttribute(u"Algorithm")) : 0;
}

int32_t CSignature::GetDigestMethod() {
  // Taken from the first Reference of SignedInfo. The references of the manifest carry digest
  // methods of their own, which are not looked at here.
  XML::Node* method = Child(Child(Child(RootOf(m_part.Get()), u"SignedInfo"), u"Reference"), u"DigestMethod");
  return method ? AlgorithmCodeOfUri(method->GetAttribute(u"Algorithm")) : 0;
}

ISmartPtr<IStr> CSignature::GetSignatureTimeFormat() {
  XML::Node* format = Child(SignatureTime(RootOf(m_part.Get())), u"Format", kOpcSignatureNamespace);
  return format ? CRefString::CreateFromWide(InnerText(format)) : nullptr;
}

bool CSignature::GetSignatureTime(DateRecord& date) {
  XML::Node* value = Child(SignatureTime(RootOf(m_part.Get())), u"Value", kOpcSignatureNamespace);
  const WString text = InnerText(value);
  // Prepare leaves Value empty and Sign fills it, so a signature that is prepared but not signed
  // has no time yet.
  if (text.empty()) return false;
  return ParseW3CDTF(text.c_str(), date);
}

void CSignature::Prepare(int32_t signatureCode, int32_t digestCode, uint32_t flags, const char16_t* format) {
  if (m_status != SignatureNew) ThrowEngineError(ErrorInvalidUse);
  // Both codes become URIs before the markup is touched, so an unknown code raises and leaves the
  // signature as it was.
  const char16_t* signatureUri = SignatureUri(signatureCode);
  const char16_t* digestUri = DigestUri(digestCode);
  XML::Node* root = RootOf(m_part.Get());
  if (!root) ThrowEngineError(ErrorInvalidUse);
  XML::Node* info = AppendElement(root, u"SignedInfo");
  AppendElement(info, u"CanonicalizationMethod")->SetAttribute(u"Algorithm", kCanonicalXml);
  AppendElement(info, u"SignatureMethod")->SetAttribute(u"Algorithm", signatureUri);
  // SignedInfo gets this one reference, to the package object. The parts are covered through the
  // manifest inside that object, so one RSA value protects them all.
  XML::Node* reference = AppendElement(info, u"Reference");
  reference->SetAttribute(u"URI", (WString(u"#") + kPackageObjectId).c_str());
  reference->SetAttribute(u"Type", kObjectType);
  AppendElement(AppendElement(reference, u"Transforms"), u"Transform")
      ->SetAttribute(u"Algorithm", kCanonicalXml);
  AppendElement(reference, u"DigestMethod")->SetAttribute(u"Algorithm", digestUri);
  // This value, SignatureValue, the manifest and the time are left empty here; Sign needs the
  // elements in place and refuses to work when one it looks for is missing.
  AppendElement(reference, u"DigestValue");
  AppendElement(root, u"SignatureValue");
  XML::Node* object = AppendElement(root, u"Object");
  object->SetAttribute(u"Id", kPackageObjectId);
  AppendElement(object, u"Manifest");
  XML::Node* property = AppendElement(AppendElement(object, u"SignatureProperties"), u"SignatureProperty");
  property->SetAttribute(u"Id", u"idSignatureTime");
  property->SetAttribute(u"Target", u"");
  XML::Node* time = AppendElement(property, u"SignatureTime");
  // The declaration puts SignatureTime, Format and Value into the packaging namespace, which is
  // where SignatureTime() and the time getters search for them.
  time->SetAttribute(u"xmlns", kOpcSignatureNamespace);
  AppendElement(time, u"Format")->AppendText(format ? format : kDefaultTimeFormat);
  AppendElement(time, u"Value");
  // Kept until Sign, which drops the flags for things the package does not have.
  m_flags = flags;
}

void CSignature::Sign(ICryptoCert* certificate, ICryptoKey* key) {
  if (m_status != SignatureNew || !m_package) ThrowEngineError(ErrorInvalidUse);
  auto* cert = dynamic_cast<CCryptoCert*>(certificate);
  if (!cert) ThrowEngineError(ErrorInvalidParam);
  // A key passed in wins over the certificate's own. A null key, or one of another class, makes
  // the cast null and the private key of the certificate is tried; with neither, signing is
  // refused.
  ISmartPtr<CCryptoKey> signingKey(dynamic_cast<CCryptoKey*>(key));
  if (!signingKey) signingKey = ISmartPtr<CCryptoKey>(dynamic_cast<CCryptoKey*>(cert->GetPrivateKey().Get()));
  if (!signingKey) ThrowEngineError(ErrorInvalidUse);
  XML::Node* root = RootOf(m_part.Get());
  XML::Node* object = PackageObject(root);
  XML::Node* manifest = Child(object, u"Manifest");
  XML::Node* objectReference = Child(Child(root, u"SignedInfo"), u"Reference");
  XML::Node* signatureValue = Child(root, u"SignatureValue");
  XML::Node* timeValue = Child(SignatureTime(root), u"Value", kOpcSignatureNamespace);
  // A signature that was never prepared has nothing to fill.
  if (!manifest || !objectReference || !signatureValue || !timeValue) ThrowEngineError(ErrorInvalidUse);
  // The methods are read back from the markup Prepare wrote, so what is used for signing is what
  // the signature states.
  const int32_t signatureCode = GetSignatureMethod();
  const int32_t digestCode =
      AlgorithmCodeOfUri(Child(objectReference, u"DigestMethod")->GetAttribute(u"Algorithm"));
  // Set before anything is written: a raise from here on leaves the signature invalid, and as Sign
  // asks for SignatureNew, half-filled markup cannot be signed a second time.
  m_status = SignatureInvalid;

  CPackage* package = m_package;
  OPC::Package* opc = package->GetOPCPackage();
  CDocuments* sequence = package->OpenDocumentSequence();
  const int32_t format = package->GetFormat();
  // Every part is digested as the package will store it.
  sequence->FlushPages();

  // The certificate and its chain, each a part of its own.
  opc->AddContentType("cer", kCertificateContentType, true);
  ISmartPtr<OPC::RelsPart> signatureRels = package->GetRelsPart(m_part->GetName(), true);
  uint32_t stored = 0;
  // Starts with the signer's certificate and climbs from issuer to issuer. It ends at a
  // certificate without an issuer or after kMaxChainLength certificates, so a long or circular
  // chain cannot run on.
  for (ISmartPtr<ICryptoCert> at(cert); at && stored < kMaxChainLength;
       at = at->GetIssuerCertificate(), ++stored) {
    auto* link = dynamic_cast<CCryptoCert*>(at.Get());
    if (!link) break;
    ByteBuffer der;
    link->CopyEncoded(der);
    AString name;
    // The name has to be unique because the certificates of other signatures in the package are
    // stored under the same pattern.
    if (!opc->MakeUniquePartName(kCertificatePattern, name)) ThrowEngineError(ErrorInvalidUse);
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(der.Data(), der.Size());
    data->Rewind();
    opc->AddPart(name.c_str(), data.Get(), false);
    signatureRels->AddRelationship(Wide(("/" + name).c_str()).c_str(), kCertificateType);
    // A chain that leads back to itself is stored once round.
    if (at->GetIssuerCertificate().Get() == cert) break;
  }
  signatureRels->Commit(true);
  opc->FlushContentTypes();

  // The flags say what the caller wants signed. Those for which the package holds no relationship
  // are cleared, so that nothing is selected that does not exist.
  uint32_t flags = m_flags;
  if (!HasRelationshipOfType(package, "", kCorePropertiesTypes[0]) &&
      !HasRelationshipOfType(package, "", kCorePropertiesTypes[1]))
    flags &= ~SignCoreProperties;
  if (!HasRelationshipOfType(package, "", GetFormatName(NameDiscardControl, format)))
    flags &= ~SignDiscardControl;
  const char16_t* printTicket = GetFormatName(NamePrintTicket, format);
  // The search goes from the sequence to the documents to the pages and stops at the first ticket.
  // One ticket at any level keeps the flag for all levels.
  bool anyTicket = HasRelationshipOfType(package, sequence->GetPartName(), printTicket);
  for (uint32_t d = 0; d < sequence->GetCount() && !anyTicket; ++d) {
    ISmartPtr<CDocument> document = sequence->GetAt(d);
    anyTicket = HasRelationshipOfType(package, document->GetPartName(), printTicket);
    for (uint32_t p = 0; p < document->GetPageCount() && !anyTicket; ++p)
      anyTicket = HasRelationshipOfType(package, document->GetPage(p)->GetPartName(), printTicket);
  }
  if (!anyTicket) flags &= ~SignPrintTickets;
  const bool tickets = (flags & SignPrintTickets) != 0;

  CManifestWriter writer(package, manifest, digestCode);
  // `rootTypes` chooses which relationships are digested, `rootTargets` which parts behind them
  // are. The fixed representation is in the first list only, because the sequence it leads to is
  // added by name further down.
  tq_vector<const char16_t*> rootTypes{kThumbnailType, GetFormatName(NameFixedRepresentation, format)};
  tq_vector<const char16_t*> rootTargets{kThumbnailType};
  if (flags & SignDiscardControl) rootTypes.push_back(GetFormatName(NameDiscardControl, format));
  if (flags & SignCoreProperties)
    for (const char16_t* type : kCorePropertiesTypes)
      if (HasRelationshipOfType(package, "", type)) {
        rootTypes.push_back(type);
        rootTargets.push_back(type);
      }
  if (flags & SignDiscardControl) rootTargets.push_back(GetFormatName(NameDiscardControl, format));
  writer.AddRelationships("", rootTypes);
  writer.AddTargets("", rootTargets);

  // Without tickets this list stays empty, and the two calls below read that differently:
  // AddRelationships then covers all relationships of the sequence, AddTargets adds no part.
  tq_vector<const char16_t*> ticketTypes;
  if (tickets) ticketTypes.push_back(printTicket);
  writer.AddPartNamed(sequence->GetPartName());
  writer.AddRelationships(sequence->GetPartName(), ticketTypes);
  writer.AddTargets(sequence->GetPartName(), ticketTypes);

  const char16_t* structure = GetFormatName(NameDocumentStructure, format);
  const char16_t* definitions = GetFormatName(NameSignatureDefinitions, format);
  // Restricted fonts appear among the types but not among the targets: the relationship is signed
  // here, while the font part is not added through it.
  tq_vector<const char16_t*> documentTypes{GetFormatName(NameRestrictedFont, format), definitions, structure};
  tq_vector<const char16_t*> documentTargets{structure, definitions};
  const char16_t* resource = GetFormatName(NameRequiredResource, format);
  const char16_t* fragments = GetFormatName(NameStoryFragments, format);
  tq_vector<const char16_t*> pageTypes{resource, fragments, kThumbnailType};
  tq_vector<const char16_t*> pageTargets{kThumbnailType, resource, fragments};
  if (tickets) {
    documentTypes.push_back(printTicket);
    documentTargets.push_back(printTicket);
    pageTypes.push_back(printTicket);
    pageTargets.push_back(printTicket);
  }
  for (uint32_t d = 0; d < sequence->GetCount(); ++d) {
    ISmartPtr<CDocument> document = sequence->GetAt(d);
    writer.AddPartNamed(document->GetPartName());
    writer.AddRelationships(document->GetPartName(), documentTypes);
    writer.AddTargets(document->GetPartName(), documentTargets);
    for (uint32_t p = 0; p < document->GetPageCount(); ++p) {
      ISmartPtr<CPage> page = document->GetPage(p);
      writer.AddPartNamed(page->GetPartName());
      writer.AddRelationships(page->GetPartName(), pageTypes);
      writer.AddTargets(page->GetPartName(), pageTargets);
    }
  }
  // Signing the origin's relationships fixes the set of signatures: a signature added or removed
  // later changes that list, and this signature no longer verifies.
  if (flags & SignOriginRelationships) {
    const WString origin = package->GetRelsPart("", false)->GetTargetByType(kOriginType);
    AString originName;
    if (TryResolvePartName("/", Narrow(origin.c_str()).c_str(), originName))
      writer.AddRelationships(originName.c_str(), {kSignatureType});
  }

  const DateRecord now = GetCurrentDate();
  const AString time = FormatW3CDTF(
      now, Narrow(InnerText(Child(SignatureTime(root), u"Format", kOpcSignatureNamespace)).c_str()).c_str());
  // The time lies inside the package object, so it must be written before that object is digested
  // below.
  timeValue->AppendText(Wide(time.c_str()).c_str());

  XML::Document* document = m_part->GetDocument();
  const Platform::XmlElementKey objectKey{kDsigNamespaceNarrow, "Object", "idPackageObject"};
  // The whole signature is written out and the key then picks the object from it. Canonical XML
  // gives the picked element the namespaces in scope on its ancestors, so writing the object alone
  // could yield other bytes than the check gets from the stored part.
  const std::string objectText = Canonical(WriteCompact(*document, root), &objectKey);
  Child(objectReference, u"DigestValue")
      ->AppendText(EncodeBase64(Digest(objectText.data(), objectText.size(), digestCode)).c_str());

  const Platform::XmlElementKey infoKey{kDsigNamespaceNarrow, "SignedInfo", nullptr};
  // SignedInfo comes last because it now contains the digest of the object. The text is written
  // afresh, since the copy used above still has that value empty.
  const std::string infoText = Canonical(WriteCompact(*document, root), &infoKey);
  ByteBuffer signature;
  // Two methods may be in play: the references use `digestCode`, SignedInfo the digest that
  // belongs to the signature method.
  Encoders::RsaSignDigest(signingKey->GetParsed(), Digest(infoText.data(), infoText.size(), signatureCode),
                          signature, false, ToolkitDigest(signatureCode));
  signatureValue->AppendText(EncodeBase64(signature).c_str());

  package->SavePart(m_part.Get());
  m_certificate = ISmartPtr<CCryptoCert>(cert);
  // Marks the certificate as known, so LoadCertificate does not read it back from the package.
  m_certificateLoaded = true;
  // GetStatus runs Verify only for SignatureUnverified, so a signature made here is reported valid
  // without being checked again.
  m_status = SignatureValid;
}

// --- certificates ---

void CSignature::LoadCertificate() {
  if (m_certificateLoaded) return;
  // Set before any work, so a failure is final as well: later calls return at once and
  // m_certificate stays null.
  m_certificateLoaded = true;
  if (!m_package) return;
  XML::Node* root = RootOf(m_package->ReadMarkup(m_part.Get()));
  // A KeyInfo element decides alone. When it holds no certificate, or one that does not parse, the
  // relationships are not tried.
  if (XML::Node* info = Child(root, u"KeyInfo")) {
    const WString text = InnerText(Child(Child(info, u"X509Data"), u"X509Certificate"));
    if (text.empty()) return;
    ISmartPtr<CCryptoCert> cert = CCryptoCert::CreateFromDer(DecodeBase64(text));
    try {
      // Parsing is forced here, where a failure can be caught, before the certificate is kept.
      cert->GetParsed();
    } catch (const IException&) {
      LogSignature("the certificate of KeyInfo does not parse");
      return;
    }
    m_certificate = cert;
    return;
  }
  const CRelationships rels = ReadRelationships(m_package, m_part->GetName());
  struct Held {
    ISmartPtr<CCryptoCert> cert;
    WString subject, issuer;
    bool used = false;
  };
  tq_vector<Held> held;
  uint32_t relationships = 0;
  bool onlyCertificates = true;
  for (XML::Node* child = rels.First(); child; child = child->GetNextSibling()) {
    if (!IsLocal(child, u"Relationship")) continue;
    ++relationships;
    if (!Equal(child->GetAttribute(u"Type"), kCertificateType)) {
      onlyCertificates = false;
      continue;
    }
    ISmartPtr<OPC::Part> part = TargetPart(m_package, m_part->GetName(), child);
    if (!part) continue;
    const AString bytes = ReadPartBytes(part.Get());
    ISmartPtr<CCryptoCert> cert =
        CCryptoCert::CreateFromDer(ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
    try {
      // Reading the names needs a certificate that parses. One that does not is left out, and the
      // others can still form a chain.
      held.push_back({cert, cert->GetSubjectName()->GetText(), cert->GetIssuerName()->GetText()});
    } catch (const IException&) {
      LogSignature("a certificate part does not parse");
    }
  }
  // With a single relationship there is no chain to sort out: it is the signer's certificate if it
  // has the right type and parses, otherwise there is none.
  if (relationships == 1) {
    if (onlyCertificates && held.size() == 1) m_certificate = held[0].cert;
    return;
  }
  if (held.empty()) return;
  // The root: the last self-issued certificate; else the certificates issued by a name no
  // certificate here has; else (the issuers go round in a loop) the first certificate.
  int64_t top = -1;
  for (size_t i = 0; i < held.size(); ++i)
    if (held[i].issuer.empty() || held[i].issuer == held[i].subject) top = static_cast<int64_t>(i);
  WString fromName;
  if (top < 0) {
    tq_vector<WString> outside;
    for (const Held& h : held)
      if (std::none_of(held.begin(), held.end(), [&](const Held& s) { return s.subject == h.issuer; }))
        outside.push_back(h.issuer);
    // Several chains may lack their root. Sorting the names makes the choice independent of the
    // order in which the certificates are listed.
    std::sort(outside.begin(), outside.end());
    if (!outside.empty()) fromName = outside.front();
  }
  // The walk goes from the root down, and the last certificate reached counts as the signer's.
  // With Root (self-issued), CA (issued by Root) and Signer (issued by CA), `name` starts as Root,
  // finds CA, then Signer, and Signer is kept.
  ISmartPtr<CCryptoCert> last;
  WString name;
  if (top >= 0) {
    held[static_cast<size_t>(top)].used = true;
    last = held[static_cast<size_t>(top)].cert;
    name = held[static_cast<size_t>(top)].subject;
  } else if (!fromName.empty()) {
    // The issuer is known by name alone, so `last` stays null and the first certificate found gets
    // no chain certificate.
    name = fromName;
  } else {
    LogSignature("the certificate issuers form a loop");
    held[0].used = true;
    last = held[0].cert;
    name = held[0].subject;
  }
  // Each step takes a certificate not used before, so a loop of issuers ends the walk.
  for (uint32_t steps = 0; steps < held.size(); ++steps) {
    // Self-issued certificates are excluded, as they can only start a chain. When one name issued
    // several, the first in the list is taken.
    auto next = std::find_if(held.begin(), held.end(), [&](const Held& h) {
      return !h.used && h.issuer == name && h.subject != h.issuer;
    });
    if (next == held.end()) break;
    next->used = true;
    // Ties each certificate to its issuer, so the signer's leads back up to the start of the walk.
    if (last) next->cert->SetChainCert(last.Get());
    last = next->cert;
    name = next->subject;
  }
  m_certificate = last;
}

ISmartPtr<ICryptoCert> CSignature::GetCertificate() {
  LoadCertificate();
  return ISmartPtr<ICryptoCert>(m_certificate.Get());
}

ISmartPtr<IStr> CSignature::GetSignerName() {
  LoadCertificate();
  if (!m_certificate) return nullptr;
  try {
    return m_certificate->GetSubjectName();
  } catch (const IException&) {
    return nullptr;
  }
}

// Judges the certificate alone; whether the signature matches the package is what GetStatus
// answers, so a caller needs both.
Encoders::SignerTrust CSignature::CheckTrust(const tq_vector<CCryptoCert*>& extra) {
  LoadCertificate();
  Encoders::SignerTrust result;
  if (!m_certificate) {
    result.reason = "no signer certificate";
    return result;
  }
  // Holds a reference to each anchor until the check is done, because `trusted` stores plain
  // pointers into their parsed forms.
  tq_vector<ISmartPtr<CCryptoCert>> anchors;
  if (CApp* app = CApp::Instance())
    if (ITrustedIdentities* store = app->GetSettings()->GetTrustedIdentities())
      for (int32_t i = 0, count = store->GetCount(); i < count; ++i) {
        ISmartPtr<CCryptoCert> stored;
        store->GetAt(stored, i);
        if (stored) anchors.push_back(stored);
      }
  for (CCryptoCert* anchor : extra)
    if (anchor) anchors.emplace_back(anchor);
  tq_vector<const Encoders::CX509*> trusted, untrusted;
  for (const ISmartPtr<CCryptoCert>& anchor : anchors) {
    // An anchor that does not parse is passed over, so one bad stored identity does not spoil the
    // others.
    try {
      trusted.push_back(&anchor->GetParsed());
    } catch (const IException&) {
    }
  }
  try {
    // The chain that came with the signature is handed over as untrusted, apart from the anchors,
    // which come from the application's store and the caller.
    m_certificate->GetParsedChain(untrusted);
    return Encoders::CheckSignerTrust(m_certificate->GetParsed(), trusted, untrusted, nullptr, nullptr);
  } catch (const IException&) {
    result.reason = "no signer certificate";
    return result;
  }
}

// --- verification ---

namespace {

// Checks the references of one signature and notes what they cover. The CheckReference calls have
// to come before CoversFixedPayload, which looks only at what they noted. The text is held by
// reference, so the caller's string must outlive this object.
class CVerifier {
 public:
  CVerifier(CPackage* package, XML::Node* root, const AString& text)
      : m_package(package), m_root(root), m_text(text) {}

  // Raises ErrorInvalidParam for a method outside the four codes; false for any other failure.
  bool CheckReference(XML::Node* reference, bool inManifest) {
    const char16_t* uri = reference->GetAttribute(u"URI");
    XML::Node* method = Child(reference, u"DigestMethod");
    XML::Node* value = Child(reference, u"DigestValue");
    if (!uri || !method || !value) return false;
    // An unknown method raises before any digest is computed, so it is not mistaken for a
    // mismatch.
    const int32_t code = KnownCode(method->GetAttribute(u"Algorithm"));
    const ByteBuffer expected = DecodeBase64(InnerText(value));
    if (Equal(reference->GetAttribute(u"Type"), kObjectType)) {
      // Objects hold manifests of parts, never further objects.
      if (inManifest || uri[0] != u'#') return false;
      const WString id(uri + 1);
      XML::Node* object = nullptr;
      XML::Node* identified = nullptr;
      for (XML::Node* child = m_root->GetFirstChild(); child && !object; child = child->GetNextSibling()) {
        if (!XML::XmlIsElementNamed(child, u"Object", kDsigNamespace, XML::XmlElement)) continue;
        XML::Node* first = child->GetFirstChild();
        if (Equal(child->GetAttribute(u"Id"), id.c_str())) {
          object = identified = child;
        } else if (first && first->GetType() == XML::XmlElement &&
                   Equal(first->GetAttribute(u"Id"), id.c_str())) {
          object = child;
          identified = first;
        }
      }
      XML::Node* manifest = Child(object, u"Manifest");
      if (!manifest) return false;
      // Each part listed in the manifest must match, and then the object itself below. Passing
      // true refuses object references inside a manifest, so the recursion goes one level deep.
      for (XML::Node* child = manifest->GetFirstChild(); child; child = child->GetNextSibling())
        if (IsLocal(child, u"Reference") && !CheckReference(child, true)) return false;
      const AString local = Narrow(identified->GetLocalName());
      const AString narrowId = Narrow(id.c_str());
      const Platform::XmlElementKey key{kDsigNamespaceNarrow, local.c_str(), narrowId.c_str()};
      // The text is the part as stored, not a tree written out again, so whitespace inside the
      // object counts towards the digest.
      const std::string canonical = Canonical(m_text, &key);
      return SameBytes(Digest(canonical.data(), canonical.size(), code), expected);
    }
    const std::u16string_view text(uri);
    const size_t query = text.find(u"?ContentType=");
    if (query == std::u16string_view::npos) return false;
    const AString name = Narrow(WString(text.substr(0, query)).c_str());
    // 13 is the length of "?ContentType=", so the rest of the URI is the content type.
    const AString contentType = Narrow(WString(text.substr(query + 13)).c_str());
    ISmartPtr<OPC::Part> part = OpenReferencedPart(m_package, name);
    XML::Node* transforms = Child(reference, u"Transforms");
    if (!transforms) {
      // Without transforms the stored bytes must match as they are, and a missing part cannot
      // match. Only this route enters a name in the covered parts.
      if (!part || !SameBytes(DigestPart(part.Get(), code), expected)) return false;
      m_coverage.parts.insert(NameKey(name.c_str()));
      return true;
    }
    const RelationshipTransform transform = ReadTransforms(transforms);
    XML::Node* source = nullptr;
    if (part) {
      OPC::XmlPart* xml = m_package->ReadMarkup(part.Get());
      source = xml->GetDocument()->GetRoot();
      if (!source) return false;
    } else if (contentType != OPC::kRelationshipsContentType) {
      // Only a relationships part may be missing. It is then digested as an empty element, the
      // same way AddRelationships signs a source without relationships.
      return false;
    }
    AString bytes;
    if (transform.relationships || !part) {
      bytes = TransformRelationships(source, transform);
    } else if (transform.canonical) {
      const std::string canonical = Canonical(ReadPartBytes(part.Get()), nullptr);
      bytes.assign(canonical.data(), canonical.size());
    }
    if (!SameBytes(Digest(bytes.data(), bytes.size(), code), expected)) return false;
    // The transform is kept with the name because a matching digest vouches only for the
    // relationships it let through; CoversRelationships asks it about each one.
    m_coverage.relationships[NameKey(name.c_str())] = transform;
    // Transforms of neither known kind leave the digested text empty, so such a reference covers
    // nothing and its entry is taken out again.
    if (!transform.relationships && !transform.canonical)
      m_coverage.relationships.erase(NameKey(name.c_str()));
    return true;
  }

  // Whether the checked references cover the sequence, every document, every page and every
  // page's required resources, with the relationships that lead to them.
  bool CoversFixedPayload() {
    // Matching digests show only that the listed parts are unchanged. This walk asks whether the
    // list was complete, so that a signature over a few pages does not pass as one over the whole
    // document.
    const int32_t format = m_package->GetFormat();
    if (!CoversRelationships("", GetFormatName(NameFixedRepresentation, format), true)) return false;
    CDocuments* sequence = m_package->OpenDocumentSequence();
    if (!Covers(sequence->GetPartName())) return false;
    const char16_t* resource = GetFormatName(NameRequiredResource, format);
    for (uint32_t d = 0; d < sequence->GetCount(); ++d) {
      ISmartPtr<CDocument> document = sequence->GetAt(d);
      if (!Covers(document->GetPartName())) return false;
      for (uint32_t p = 0; p < document->GetPageCount(); ++p) {
        ISmartPtr<CPage> page = document->GetPage(p);
        // A page without required resources needs no signed relationships, hence false here. The
        // root call above passes true, because a package must lead to its sequence through a
        // signed relationship.
        if (!Covers(page->GetPartName()) || !CoversRelationships(page->GetPartName(), resource, false))
          return false;
      }
    }
    return true;
  }

  // The code of a known method; a method outside the four raises ErrorInvalidParam.
  int32_t KnownCode(const char16_t* algorithm) {
    const int32_t code = AlgorithmCodeOfUri(algorithm);
    if (code == 0) {
      // Lets Verify tell this raise from the others: it passes this one on to its caller and turns
      // the rest into false.
      unknownAlgorithm = true;
      ThrowEngineError(ErrorInvalidParam);
    }
    return code;
  }

  bool unknownAlgorithm = false;

 private:
  bool Covers(const char* partName) const { return m_coverage.parts.count(NameKey(partName)) != 0; }

  // Every relationship of `type` from the source is kept by a checked reference of its
  // relationships part (`required`: there is one), and, unless it is the sequence's, the part it
  // names is covered too.
  bool CoversRelationships(const char* sourceName, const char16_t* type, bool required) {
    const AString relsKey = NameKey(OPC::Package::RelsPartNameFor(sourceName).c_str());
    const auto found = m_coverage.relationships.find(relsKey);
    if (required && found == m_coverage.relationships.end()) return false;
    const CRelationships rels = ReadRelationships(m_package, sourceName);
    for (XML::Node* child = rels.First(); child; child = child->GetNextSibling()) {
      if (!IsLocal(child, u"Relationship") || !Equal(child->GetAttribute(u"Type"), type)) continue;
      // Relationships are read as they are now and put to the signed transform. One the transform
      // leaves out, for instance by its type, was not part of the digest and so is not covered.
      if (found == m_coverage.relationships.end() || !found->second.Keeps(type, child->GetAttribute(u"Id")))
        return false;
      // With `required` the target is the sequence, whose part CoversFixedPayload checks by name
      // itself.
      if (required) continue;
      ISmartPtr<OPC::Part> target = TargetPart(m_package, sourceName, child);
      if (target && !Covers(target->GetName())) return false;
    }
    return true;
  }

  CPackage* m_package;
  XML::Node* m_root;
  const AString& m_text;
  Coverage m_coverage;
};

}  // namespace

bool CSignature::Verify() {
  if (!m_package) return false;
  XML::Node* root = nullptr;
  AString text;
  try {
    // Two views of one part are needed: the tree to find elements in, and the stored text to
    // canonicalise and digest.
    root = RootOf(m_package->ReadMarkup(m_part.Get()));
    text = ReadPartBytes(m_part.Get());
  } catch (const IException&) {
    LogSignature("the signature part does not read");
    return false;
  }
  XML::Node* info = Child(root, u"SignedInfo");
  if (!info) return false;
  CVerifier verifier(m_package, root, text);
  try {
    bool any = false;
    for (XML::Node* child = info->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!IsLocal(child, u"Reference")) continue;
      any = true;
      if (!verifier.CheckReference(child, false)) {
        LogSignature("a reference does not match");
        return false;
      }
    }
    // A SignedInfo without any reference signs nothing and is refused.
    if (!any) return false;
    LoadCertificate();
    if (!m_certificate) return false;
    XML::Node* method = Child(info, u"SignatureMethod");
    XML::Node* value = Child(root, u"SignatureValue");
    const char16_t* algorithm = method ? method->GetAttribute(u"Algorithm") : nullptr;
    if (!algorithm || !value) return false;
    const std::u16string_view name(algorithm);
    // "rsa-sha1" is eight characters long, "rsa-sha256" ten, so "rsa" is sought at both distances
    // from the end. Digest URIs and other key types, such as one ending in "ecdsa-sha256", would
    // pass AlgorithmCodeOfUri but fail here.
    const bool rsa = (name.size() >= 8 && name.substr(name.size() - 8, 3) == u"rsa") ||
                     (name.size() >= 10 && name.substr(name.size() - 10, 3) == u"rsa");
    if (!rsa) return false;
    // Can still raise after the RSA test: "rsa-sha224" passes that test, but 224 is not among the
    // known sizes.
    const int32_t code = verifier.KnownCode(algorithm);
    const ByteBuffer signature = DecodeBase64(InnerText(value));
    if (signature.IsEmpty()) return false;
    const Platform::XmlElementKey key{kDsigNamespaceNarrow, "SignedInfo", nullptr};
    const std::string canonical = Canonical(text, &key);
    ByteBuffer der;
    m_certificate->CopyEncoded(der);
    if (!Encoders::RsaVerifyDigest(der, signature, Digest(canonical.data(), canonical.size(), code), false,
                                   ToolkitDigest(code)))
      return false;
    // Asked last, once the references and the RSA value hold, because the coverage was noted while
    // the references were still being checked.
    if (!verifier.CoversFixedPayload()) {
      LogSignature("the signed parts leave some of the fixed payload out");
      return false;
    }
    return true;
  } catch (const IException&) {
    // An unknown method is no verdict on the signature, so it goes to the caller; other failures
    // count as not verified.
    if (verifier.unknownAlgorithm) throw;
    LogSignature("the signature does not verify");
    return false;
  }
}

int32_t CSignature::GetStatus() {
  // The verdict is kept, so later changes to the package are not noticed through this object. When
  // Verify raises, the assignment does not happen, the status stays SignatureUnverified and the
  // next call tries again.
  if (m_status == SignatureUnverified) m_status = Verify() ? SignatureValid : SignatureInvalid;
  return m_status;
}

// --- CSignatures ---

CSignatures::~CSignatures() {
  // Callers may still hold references to these signatures after the list is gone, so each one is
  // detached first.
  for (ISmartPtr<CSignature>& signature : m_list) signature->Detach();
}

AString CSignatures::OriginName() {
  const CRelationships rels = ReadRelationships(m_package, "");
  for (XML::Node* child = rels.First(); child; child = child->GetNextSibling()) {
    if (!IsLocal(child, u"Relationship") || !Equal(child->GetAttribute(u"Type"), kOriginType)) continue;
    ISmartPtr<OPC::Part> origin = TargetPart(m_package, "", child);
    // The first origin relationship decides: if its part cannot be opened the name is empty, even
    // when another such relationship follows.
    return origin ? AString(origin->GetName()) : AString();
  }
  return AString();
}

void CSignatures::Build(bool create) {
  // A finished list is reused. It is built again only when AddSignature finds it empty, because
  // the origin part may not exist yet or may have gone with the last signature.
  if (m_built && (!create || !m_list.empty())) return;
  for (ISmartPtr<CSignature>& signature : m_list) signature->Detach();
  m_list.clear();
  m_built = true;
  OPC::Package* opc = m_package->GetOPCPackage();
  const AString origin = OriginName();
  if (!origin.empty()) {
    const CRelationships rels = ReadRelationships(m_package, origin.c_str());
    for (XML::Node* child = rels.First(); child; child = child->GetNextSibling()) {
      if (!IsLocal(child, u"Relationship") || !Equal(child->GetAttribute(u"Type"), kSignatureType)) continue;
      ISmartPtr<OPC::Part> part = TargetPart(m_package, origin.c_str(), child);
      // A signature relationship that leads to no part, or to one that is not XML, is passed over
      // without an error.
      if (!part || !part->IsXml()) continue;
      m_list.push_back(MakeRef<CSignature>(m_package, dynamic_cast<OPC::XmlPart*>(part.Get()), false));
    }
    return;
  }
  if (!create) return;
  m_package->OpenDocumentSequence();
  // The origin part has no content; it exists to carry the relationships to the signatures.
  ISmartPtr<CMemoryStream> empty = CMemoryStream::Create();
  opc->AddPart(kOriginName, empty.Get(), false);
  m_package->GetRelsPart("", true)->AddRelationship(Wide((AString("/") + kOriginName).c_str()).c_str(),
                                                    kOriginType);
  m_package->GetRelsPart(kOriginName, true);
  opc->AddContentType("psdsor", kOriginContentType, true);
}

ISmartPtr<CSignature> CSignatures::GetFirstSignature() {
  Build(false);
  return m_list.empty() ? nullptr : m_list.front();
}

ISmartPtr<CSignature> CSignatures::GetNextSignature(CSignature* signature) {
  if (!signature) return nullptr;
  Build(false);
  // Written as i + 1 < size() because size() - 1 would wrap around for an empty list. The last
  // signature, and one that is not in the list, both give null.
  for (size_t i = 0; i + 1 < m_list.size(); ++i)
    if (m_list[i].Get() == signature) return m_list[i + 1];
  return nullptr;
}

ISmartPtr<CSignature> CSignatures::FindSignature(const char16_t* id) {
  // Signatures without an Id cannot be found this way, since an empty id is refused at once.
  if (IsEmpty(id)) return nullptr;
  Build(false);
  for (ISmartPtr<CSignature>& signature : m_list) {
    ISmartPtr<IStr> own = signature->GetId();
    if (own && Equal(own->GetText(), id)) return signature;
  }
  return nullptr;
}

ISmartPtr<CSignature> CSignatures::AddSignature(const char16_t* id) {
  Build(true);
  // Build has loaded the existing signatures by now, so a repeated Id is caught before any part is
  // created.
  if (!IsEmpty(id) && FindSignature(id)) ThrowEngineError(ErrorInvalidParam);
  OPC::Package* opc = m_package->GetOPCPackage();
  const AString origin = OriginName();
  if (origin.empty()) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<OPC::RelsPart> rels = m_package->GetRelsPart(origin.c_str(), true);
  // A new signature goes beside the first existing one: a target "/sig/a.psdsxs" gives the folder
  // "/sig/", and without its slash the pattern "sig/sign#.psdsxs". The default pattern serves when
  // there is none or its name does not resolve.
  AString pattern = kSignaturePattern;
  const WString first = rels->GetTargetByType(kSignatureType);
  AString existing;
  if (!first.empty() &&
      TryResolvePartName(GetFolderName(origin.c_str()).c_str(), Narrow(first.c_str()).c_str(), existing))
    pattern = GetFolderName(existing.c_str()).substr(1) + "sign#.psdsxs";
  AString name;
  if (!opc->MakeUniquePartName(pattern.c_str(), name)) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<OPC::XmlPart> part = opc->CreateXmlPart(name.c_str());
  // Part names are made without a leading "/", and the target gets one. RemoveSignature builds the
  // same text to find this relationship again, so the two must agree.
  rels->AddRelationship(Wide(("/" + name).c_str()).c_str(), kSignatureType);
  rels->Commit(true);
  XML::Node* root = part->GetDocument()->CreateRoot(u"Signature");
  root->SetAttribute(u"xmlns", kDsigNamespace);
  // Three cases: a null id gets a generated one, an empty id leaves the attribute out, and any
  // other is used as given.
  if (!id) {
    AString guid = OS::CSystemTools::Instance()->CreateGuidText();
    // An XML Id may not start with a digit but a GUID can, hence the letter in front. "1a2b-3c"
    // would become "S1A2B3C".
    AString hex = "S";
    for (char c : guid)
      if (c != '-') hex.push_back(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
    root->SetAttribute(u"Id", Wide(hex.c_str()).c_str());
  } else if (*id) {
    root->SetAttribute(u"Id", id);
  }
  opc->AddContentType("psdsxs", kSignatureContentType, true);
  // Passing true gives the status SignatureNew, the only one in which Prepare and Sign will work
  // on it.
  m_list.push_back(MakeRef<CSignature>(m_package, part.Get(), true));
  return m_list.back();
}

void CSignatures::RemoveSignature(CSignature* signature) {
  if (!signature) ThrowEngineError(ErrorInvalidParam);
  if (m_list.empty()) ThrowEngineError(ErrorInvalidUse);
  const auto at = std::find_if(m_list.begin(), m_list.end(),
                               [&](const ISmartPtr<CSignature>& s) { return s.Get() == signature; });
  if (at == m_list.end()) ThrowEngineError(ErrorInvalidParam);
  OPC::Package* opc = m_package->GetOPCPackage();
  // Copied because the name is needed to the end, after the list has let go of the signature.
  const AString name = signature->GetPart()->GetName();
  const CRelationships rels = ReadRelationships(m_package, name.c_str());
  // The names are gathered first and deleted afterwards, so the relationships are not being walked
  // while the package changes.
  tq_vector<AString> targets;
  for (XML::Node* child = rels.First(); child; child = child->GetNextSibling()) {
    if (!IsLocal(child, u"Relationship")) continue;
    if (ISmartPtr<OPC::Part> target = TargetPart(m_package, name.c_str(), child))
      targets.emplace_back(target->GetName());
  }
  for (const AString& target : targets) opc->DeletePart(target.c_str());
  const AString origin = OriginName();
  if (!origin.empty()) {
    ISmartPtr<OPC::RelsPart> originRels = m_package->GetRelsPart(origin.c_str(), false);
    if (originRels) {
      originRels->RemoveByTarget(Wide(("/" + name).c_str()).c_str());
      // With its last signature gone the origin leads nowhere, so the package's relationship to it
      // and the part itself go too. A later AddSignature creates them again.
      if (originRels->GetCount() == 0) {
        m_package->GetRelsPart("", false)->RemoveByTarget(Wide(("/" + origin).c_str()).c_str());
        opc->DeletePart(origin.c_str());
      }
    }
  }
  (*at)->Detach();
  // The list may hold the last reference, so neither `signature` nor `at` may be used after this
  // line.
  m_list.erase(at);
  opc->DeletePart(name.c_str());
}

}  // namespace TQ::XPS
