#pragma once
// The engine's side of the invoice benchmarks: invoice texts copied into memory streams once, then
// each loaded into a new invoice stream and validated with a handler that takes every finding.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/zugferd/invoice_stream.h"

namespace TQ {
namespace Bench {

inline std::vector<ISmartPtr<CMemoryStream>> InvoiceStreams(const std::vector<std::string>& texts) {
  std::vector<ISmartPtr<CMemoryStream>> streams;
  for (const std::string& text : texts) {
    streams.push_back(CMemoryStream::Create());
    streams.back()->Write(text.data(), static_cast<uint32_t>(text.size()));
  }
  return streams;
}

// The number of invoices that validate with `flags`.
inline int64_t ValidateInvoices(const std::vector<ISmartPtr<CMemoryStream>>& streams, uint32_t flags) {
  struct Accept final : ZUGFeRD::IValidationStatus {
    bool OnValidationMessage(ZUGFeRD::IValidationMessage*) override { return true; }
  } accept;
  int64_t valid = 0;
  for (const auto& stream : streams) {
    ISmartPtr<ZUGFeRD::IInvoiceStream> invoice = ZUGFeRD::CreateInvoiceStream();
    invoice->Load(stream.Get());
    valid += invoice->GetInvoice()->Validate(flags, &accept);
  }
  return valid;
}

}  // namespace Bench
}  // namespace TQ
