// Opens arbitrary bytes as an invoice PDF and checks it with the embedded XML read as the
// invoice data tree; a valid one hands its XML out again. Any engine error or check result is an
// acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/einvoice/einvoice_document.h"
#include "engine/metadata/xmp/xmp_document.h"

using namespace TQ;

// One validation at each level before the inputs: it opens the resource package and compiles the
// schema folders, which stay for the process, so that no input pays for them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static constexpr char kPacket[] =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>";
  for (const int32_t level : {int32_t{XMP::ValidatePdfA1}, int32_t{XMP::ValidatePdfA3}, int32_t{12}}) {
    try {
      ISmartPtr<CMemoryStream> packet = CMemoryStream::Create();
      packet->Write(kPacket, sizeof kPacket - 1);
      MakeRef<XMP::CDocument>()->Load(packet.Get(), level);
    } catch (const IException&) {
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (size) input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  ISmartPtr<EInvoice::IInvoiceDocument> document = EInvoice::CreateInvoiceDocument();
  try {
    if (document->Open(input.Get(), EInvoice::OptionCheckXml) == EInvoice::CheckValid) {
      ISmartPtr<CMemoryStream> xml = CMemoryStream::Create();
      document->SaveInvoiceXML(xml.Get());
      document->GetTitle();
    }
  } catch (const IException&) {
  }
  return 0;
}
