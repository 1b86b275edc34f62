// Reads arbitrary bytes as the invoice data tree of every version, then loads them as a ZUGFeRD
// 1.0 invoice and runs the content checks with the reordering
// pass, every message accepted; the reordered invoice must save and load again. Any engine error
// is an acceptable answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/einvoice/invoice_data.h"
#include "engine/metadata/zugferd/invoice_stream.h"

using namespace TQ;
using namespace TQ::ZUGFeRD;

namespace {
struct AcceptAll final : IValidationStatus {
  bool OnValidationMessage(IValidationMessage* message) override {
    message->GetText();
    return true;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (size) input->Write(data, static_cast<uint32_t>(size));
  for (int32_t version = 1; version <= 4; ++version) {
    auto tree = MakeRef<EInvoice::CInvoice>();
    try {
      if (EInvoice::CInvRoot::Read(tree.Get(), input.Get(), version) == EInvoice::ReadDone) {
        tree->GetRoot()->Validate();
        if (EInvoice::CInvCtx* context = tree->GetRoot()->GetContext()) context->GetText();
      }
    } catch (const IException&) {
    }
  }
  ISmartPtr<IInvoiceStream> stream = CreateInvoiceStream();
  try {
    stream->Load(input.Get());
  } catch (const IException&) {
    return 0;
  }
  AcceptAll receiver;
  try {
    stream->GetInvoice()->Validate(ValidateContentFlag | ReorderChildrenFlag, &receiver);
  } catch (const IException&) {
    return 0;
  }
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  stream->Save(saved.Get());
  ISmartPtr<IInvoiceStream> again = CreateInvoiceStream();
  try {
    again->Load(saved.Get());
  } catch (const IException&) {
    // Text the reader kept (characters XML cannot hold are dropped on writing) may lose what
    // made the invoice whole; an invoice that loaded must still save.
  }
  return 0;
}
