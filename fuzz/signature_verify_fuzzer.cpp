// Signature verification over arbitrary signatures: the input becomes the ByteRange text, the
// raw Contents text and a CMS message (hexadecimal after it) of a signature field in a small
// document, with a sub-filter picked by the first byte; every signature field is verified and
// its results read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/signatures/signature.h"
#include "fuzz/dom_input.h"
#include "fuzz/fuzz_step.h"
#include "tests/common/make_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

// Wraps the input in a six-object document, loads it and reads the signature of each signature
// field through the form. Document does the splitting and the wrapping, and the entry point does
// the walk. Both fields refer to the same signature object, so one value is reached by two routes.
// Each field is read in a step of its own, so an engine error in one does not keep the walk from
// the next.
const char* const kSubFilters[] = {"adbe.x509.rsa_sha1", "adbe.pkcs7.sha1", "adbe.pkcs7.detached",
                                   "ETSI.CAdES.detached", "ETSI.RFC3161"};

// The layout is a selector byte, the range, FF, the contents, FF and the message. For example, 03
// "0 9" FF "30" FF 82 gives ETSI.CAdES.detached, /ByteRange [0 9], /Contents <3082> and /Cert
// <82>.
std::string Document(std::string_view input) {
  const uint8_t pick = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
  if (!input.empty()) input.remove_prefix(1);
  // Without a separator the whole rest is the range and the other parts are empty. Only the first
  // two FF bytes split, so later ones belong to the message.
  const size_t a = input.find('\xFF');
  const std::string_view range = input.substr(0, a);
  std::string_view rest = a == std::string_view::npos ? std::string_view() : input.substr(a + 1);
  const size_t b = rest.find('\xFF');
  const std::string_view contents = rest.substr(0, b);
  const std::string_view cms = b == std::string_view::npos ? std::string_view() : rest.substr(b + 1);
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : cms) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    hex += kHex[static_cast<uint8_t>(c) >> 4];
    hex += kHex[static_cast<uint8_t>(c) & 15];
  }
  // References such as 5 0 R count on the position in this list. Range and contents go in
  // unescaped, so a > or ] in the input can close its value early and add entries of its own.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] /SigFlags 3 >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [4 0 R 6 0 R] >>",
      "<< /FT /Sig /T (A) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /V 5 0 R >>",
      std::string("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /") + kSubFilters[pick % 5] +
          " /M (D:20200101000000Z) /Contents <" + std::string(contents) + hex + "> /ByteRange [" +
          std::string(range) + "] /Cert <" + hex + "> >>",
      "<< /FT /Sig /T (B) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /V 5 0 R >>"};
  return Testing::MakePdf(objects);
}

using Fuzz::Step;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string bytes = Document(std::string_view(reinterpret_cast<const char*>(data), size));
  // Declared before the dom, so it is destroyed after it.
  ISmartPtr<IStream> input;
  CDom dom;
  if (!Fuzz::LoadDom(dom, input, bytes)) return 0;
  CFormFields* form = nullptr;
  Step([&] { form = dom.GetDocProps()->GetFormFields(); });
  if (!form) return 0;
  for (ISmartPtr<IFormField> field = form->GetFirstSignatureField(); field;
       field = form->GetNextSignatureField(field.Get())) {
    auto* signature = dynamic_cast<IFieldSignature*>(field.Get());
    if (!signature) continue;
    // The calls share one step, so when one throws, the later ones are skipped for this field.
    Step([&] {
      ISmartPtr<CSignature> value = signature->GetSignature(false);
      if (!value) return;
      value->GetStatus();
      value->GetDigest();
      value->GetTimestampState();
      ISmartPtr<CCryptoCert> cert = value->GetCertificate();
      // A step of its own, so that an unreadable subject name does not cost the date and the
      // signer name below.
      if (cert) Step([&] { cert->GetSubjectName(); });
      DateRecord date{};
      value->GetSigningTime(date);
      value->GetSignerName();
    });
  }
  return 0;
}
