// Barcodes: QR encodes of the lines of the file named by TQ_BENCH_QR_LINES (barcode_compare.sh
// writes 10,000 and times `zint --batch` over the same file beside this), and decodes of the PNG
// pictures in the folder named by TQ_BENCH_BARCODE_DIR (the script times ZXingReader over them).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/media/barcode/barcode.h"
#include "engine/os/system_tools.h"

namespace {

using namespace TQ;

std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

// One iteration encodes every line, each into a bitmap of two pixels per module.
void BM_QREncodeLines(benchmark::State& state) {
  const char* path = std::getenv("TQ_BENCH_QR_LINES");
  const std::string bytes = path ? ReadAll(path) : std::string();
  std::vector<WString> lines;
  for (size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
    if (end > start)
      lines.push_back(GetRefStringText(
          CRefString::CreateFromNarrow(bytes.substr(start, end - start).c_str(), 65001).Get()));
  if (lines.empty()) {
    state.SkipWithError("TQ_BENCH_QR_LINES names no file of lines");
    return;
  }
  ISmartPtr<Barcode::CBarcode> barcode = MakeRef<Barcode::CBarcode>(Barcode::BarcodeKindQRcode);
  Barcode::IEncodeOptions* options = barcode->GetEncodeOptions();
  options->SetBitmapWidth(90);
  options->SetBitmapHeight(90);
  options->SetSizeMode(Barcode::SizeModeFixed);
  options->SetModuleWidth(2);
  options->SetModuleHeight(2);
  for (auto _ : state) {
    for (const WString& line : lines) {
      ISmartPtr<Graphics::IBitmapData> bitmap = barcode->Encode(line.c_str());
      benchmark::DoNotOptimize(bitmap.Get());
    }
  }
  state.counters["encodes"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_QREncodeLines)->Unit(benchmark::kMillisecond);

// One iteration reads every picture from its file bytes and decodes it, as the reader program
// does for each file it is given.
void BM_QRDecodeFiles(benchmark::State& state) {
  const char* dir = std::getenv("TQ_BENCH_BARCODE_DIR");
  std::vector<std::string> files;
  std::error_code error;
  if (dir)
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
      if (entry.path().extension() == ".png") files.push_back(ReadAll(entry.path().string()));
  if (files.empty()) {
    state.SkipWithError("TQ_BENCH_BARCODE_DIR names no folder of PNG files");
    return;
  }
  ISmartPtr<Barcode::CBarcode> barcode = MakeRef<Barcode::CBarcode>(Barcode::BarcodeKindQRcode);
  Graphics::CWICLibrary* wic = OS::CSystemTools::Instance()->GetWICLibrary();
  for (auto _ : state) {
    for (const std::string& bytes : files) {
      ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
      stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
      stream->Rewind();
      ISmartPtr<Graphics::IBitmapDataEx> bitmap = wic->DecodeStream(stream.Get(), nullptr);
      ISmartPtr<IStr> text = bitmap ? barcode->Decode(bitmap.Get()) : nullptr;
      if (!text) {
        state.SkipWithError("a picture did not decode");
        return;
      }
    }
  }
  state.counters["decodes"] = static_cast<double>(files.size());
}
BENCHMARK(BM_QRDecodeFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
