// Opens arbitrary bytes as an invoice PDF and checks it with the embedded XML read as the
// invoice data tree; a valid one hands its XML out again. Any engine error or check result is an
// acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/einvoice/einvoice_document.h"

using namespace TQ;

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
