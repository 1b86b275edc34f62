// Verifies arbitrary bytes as the signature part of a small signed package: the status with every
// reference, the certificates named by the part's relationships or its KeyInfo, the signer, the
// times and the trust check. Any engine error is an acceptable answer; a crash, hang, sanitizer
// report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/signature.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::XPS;

namespace {

using Fuzz::Step;

ISmartPtr<CPackage> Load(CMemoryStream* bytes) {
  bytes->Rewind();
  auto package = MakeRef<CPackage>();
  package->OpenStream(bytes);
  return package;
}

// A package of two pages signed once, and the name of its signature part.
struct Template {
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  AString signatureName;

  Template() {
    auto package = MakeRef<CPackage>();
    CDocument* document = package->OpenDocumentSequence()->AddDocument();
    document->AppendPage();
    document->AppendPage();
    ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
    cert->Create(u"CN=Fuzz Signer", DateRecord{2020, 1, 0, 1, 0, 0, 0, 0},
                 DateRecord{2090, 1, 0, 1, 0, 0, 0, 0}, Encoders::KeyUsageDigitalSignature, false, nullptr);
    ISmartPtr<CSignature> signature = package->GetSignatures()->AddSignature(u"fuzz");
    signature->Prepare(AlgorithmSha256, AlgorithmSha256, 0, nullptr);
    signature->Sign(cert.Get(), nullptr);
    signatureName = signature->GetPart()->GetName();
    package->SaveStream(bytes.Get());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Template made;
  ISmartPtr<CMemoryStream> changed = CMemoryStream::Create();
  Step([&] {
    ISmartPtr<CPackage> package = Load(made.bytes.Get());
    OPC::Package* opc = package->GetOPCPackage();
    opc->DeletePart(made.signatureName.c_str());
    ISmartPtr<CMemoryStream> part = CMemoryStream::Create();
    if (size) part->Write(data, static_cast<uint32_t>(size));
    part->Rewind();
    opc->AddPart(made.signatureName.c_str(), part.Get(), true);
    package->SaveStream(changed.Get());
  });
  if (!changed->GetSize()) return 0;
  ISmartPtr<CPackage> package;
  Step([&] { package = Load(changed.Get()); });
  if (!package) return 0;
  CSignatures* signatures = package->GetSignatures();
  Step([&] {
    for (ISmartPtr<CSignature> s = signatures->GetFirstSignature(); s;
         s = signatures->GetNextSignature(s.Get())) {
      Step([&] { s->GetStatus(); });
      Step([&] { s->GetId(); });
      Step([&] { s->GetSignerName(); });
      Step([&] { s->GetDigestMethod(); });
      Step([&] { s->GetSignatureMethod(); });
      Step([&] { s->GetSignatureTimeFormat(); });
      Step([&] {
        DateRecord time{};
        s->GetSignatureTime(time);
      });
      Step([&] { s->CheckTrust({}); });
    }
  });
  return 0;
}
