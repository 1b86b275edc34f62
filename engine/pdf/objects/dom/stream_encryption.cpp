/*
 * Decides whether a stream is saved as it stands or passed to the writer for encryption.
 * EncryptStreamForWriting reads the stream's dictionary and the writer's security handler, and
 * uses GetOwnCryptFilterName to see whether the stream picks its own filter. The cases are tried
 * in a fixed order, and the first that asks for clear data hands back the caller's raw pointer.
 */
#include "engine/pdf/objects/dom/stream_encryption.h"

#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/save/stream_writer.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/standard_security_handler.h"

namespace TQ {
namespace PDF {

namespace {

bool HasType(IDictionary* dictionary, const char* type) {
  IName* name = dictionary->GetName("Type");
  return name && name->GetValue() == type;
}

}  // namespace

bool GetOwnCryptFilterName(IDictionary* stream, AString& name) {
  IObject* filter = stream->GetResolved("Filter");
  IObject* params = stream->GetResolved("DecodeParms");
  IName* first = nullptr;
  if (filter && filter->GetType() == ObjectName) {
    first = static_cast<IName*>(filter);
  } else if (filter && filter->GetType() == ObjectArray) {
    auto* chain = static_cast<IArray*>(filter);
    // An empty filter array leaves first null, so the stream counts as having no Crypt filter.
    if (chain->GetCount() > 0) first = chain->GetNameAt(0);
    params =
        params && params->GetType() == ObjectArray ? static_cast<IArray*>(params)->GetResolvedAt(0) : nullptr;
  }
  // Only the first filter counts: [Crypt FlateDecode] is accepted, [FlateDecode Crypt] is not.
  if (!first || first->GetValue() != "Crypt") return false;
  IName* named = nullptr;
  if (params && (params->GetType() == ObjectDictionary || params->GetType() == ObjectStream))
    named = static_cast<IDictionary*>(params)->GetName("Name");
  name = named ? named->GetValue() : AString("Identity");
  return true;
}

void EncryptStreamForWriting(IStreamWriter* writer, IDictionary* stream, const ISmartPtr<IStream>& raw,
                             ISmartPtr<IStream>& out) {
  const bool embedded = (stream->GetFlags() & FlagEmbeddedFile) || HasType(stream, "EmbeddedFile");
  if (ISecurityHandler* handler = writer->GetSecurity()) {
    // Tested before any filter lookup, so a cross-reference stream stays in clear whatever filters
    // it names.
    if (HasType(stream, "XRef")) {
      out = raw;
      return;
    }
    AString own;
    if (GetOwnCryptFilterName(stream, own)) {
      // The named filter of the handler written with the file; a name it does not know is
      // taken as its stream filter, the one filter the engine's own handlers write.
      ICryptoFilter* named = handler->GetCryptFilterByName(own);
      // The name is compared as well as the filter, since the lookup may return null for Identity.
      if (own == "Identity" || (named && named->IsIdentity())) {
        out = raw;
        return;
      }
    } else if (HasType(stream, "Metadata")) {
      ICryptoFilter* metadata = handler->GetCryptFilter(CryptDataMetadata);
      if (!metadata || metadata->IsIdentity()) {
        out = raw;
        return;
      }
    }
  }
  // Also reached without a handler, when none of the tests above has run.
  writer->EncryptStream(out, raw, embedded);
}

}  // namespace PDF
}  // namespace TQ
