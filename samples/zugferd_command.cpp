/*
 * Validates one invoice file and reports the outcome through the exit code. The XML is copied into
 * a memory stream and loaded as an invoice, and validation then calls back into Printer, which
 * writes each message as it arrives and remembers whether one was an error. That memory and the
 * result of the validation together decide between 0 and 1.
 */
#include "samples/zugferd_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/zugferd/invoice_stream.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

struct Printer final : ZUGFeRD::IValidationStatus {
  bool errors = false;
  bool OnValidationMessage(ZUGFeRD::IValidationMessage* m) override {
    errors |= m->GetSeverity() != 0;
    const char16_t* text = m->GetText();
    // Null text is replaced by an empty string, since a string_view cannot be built from a null
    // pointer.
    std::printf("{\"severity\": \"%s\", \"code\": %d, \"path\": %s}\n",
                m->GetSeverity() ? "error" : "warning", m->GetCode(),
                JsonText(std::u16string_view(text ? text : u"")).c_str());
    return true;
  }
};

}  // namespace

int RunZugferd(int argc, char** argv) {
  const char* file = nullptr;
  uint32_t flags = ZUGFeRD::ValidateSchemaFlag | ZUGFeRD::ValidateContentFlag;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 16);
      // Parsing must reach the end of the value: 3 and 0x3 both give 3, while 3g stops at the g
      // and is refused. The range is checked before the cast, which would drop higher bits.
      if (!end || *end || value > 0xFFFFFFFFul) return kUsageError;
      flags = static_cast<uint32_t>(value);
    } else if (!file && argv[i][0] != '-') {
      file = argv[i];
    } else {
      return kUsageError;
    }
  }
  if (!file) return kUsageError;
  std::FILE* in = std::fopen(file, "rb");
  if (!in) {
    std::fprintf(stderr, "orvane: cannot open %s\n", file);
    return 1;
  }
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  char buffer[65536];
  uint64_t total = 0;
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    total += n;
    // Past the invoice limit the stream refuses it anyway; there is no need to hold more.
    if (total > ZUGFeRD::kMaxInvoiceSize + 1) break;
    stream->Write(buffer, static_cast<uint32_t>(n));
  }
  std::fclose(in);
  Printer printer;
  try {
    ISmartPtr<ZUGFeRD::IInvoiceStream> invoice = ZUGFeRD::CreateInvoiceStream();
    invoice->Load(stream.Get());
    const bool passed = invoice->GetInvoice()->Validate(flags, &printer);
    // Warnings alone still give 0.
    return passed && !printer.errors ? 0 : 1;
  } catch (const IException& e) {
    // An engine error shares exit code 1 with a failed check; this line on standard error tells
    // them apart.
    std::fprintf(stderr, "orvane: %s: engine error 0x%X\n", file, static_cast<unsigned>(e.GetCode()));
    return 1;
  }
}

}  // namespace Sample
}  // namespace TQ
