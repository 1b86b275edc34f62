#pragma once
// The host's e-invoice commands.

namespace TQ {
namespace Sample {

// invoice check FILE [--xml] [--pdfa] [--extract OUT]: opens an invoice PDF and checks it (with
// --xml also the embedded XML's profile, with --pdfa the PDF/A conformance); prints
// {"result", "version", "profile"} and exits 1 unless the file is valid; --extract writes the
// embedded XML of a valid file to OUT.
// invoice make XML PDF -o OUT [--zugferd2|--facturx] [--pdfa-b] [--attach FILE MIME]: makes an
// invoice PDF of the XML over the PDF (ZUGFeRD 1.0 unless told otherwise, PDF/A-3a unless
// --pdfa-b) with further attachments.
int RunInvoice(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
