#pragma once
// The host's barcode command: "barcode encode" draws a text as a PDF417, QR code or Data Matrix
// symbol into a PBM file, "barcode decode" reads the text of a symbol in a PBM, PGM or PNG file.

namespace TQ {
namespace Sample {

// barcode encode --kind pdf417|qr|datamatrix [--variant N] [--ecc N] [--columns N] [--size N]
//   [--square] [--mode N] [--module-width N] [--module-height N] --width W --height H TEXT -o OUT.pbm
// barcode decode --kind K IN: one JSON line {"text": ...} (null when no symbol is found).
// Returns the exit status (2 for wrong usage).
int RunBarcode(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
