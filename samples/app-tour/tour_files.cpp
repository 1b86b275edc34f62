// The files the PDF tours make, read and write: PDFs from PostScript by ps2pdf, the files of the
// test scripts, and the bytes of a saved stream written out for the peers to read.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "samples/app-tour/tours.h"

namespace AppTour {

bool MakePdf(const std::string& name, const char* label, int pages) {
  const std::string ps = TourFile(name + ".ps");
  FILE* f = std::fopen(ps.c_str(), "wb");
  if (!f) return false;
  std::fputs("%!PS\n/Helvetica findfont 20 scalefont setfont\n", f);
  for (int i = 1; i <= pages; ++i) std::fprintf(f, "72 700 moveto (%s %d) show showpage\n", label, i);
  std::fclose(f);
  return RunTool({"ps2pdf", ps, TourFile(name)});
}

std::vector<uint8_t> BytesOf(TQ::UWP::SequentialStream* stream) {
  std::vector<uint8_t> bytes(static_cast<size_t>(stream->GetSize()));
  stream->Reset();
  stream->Read(TQ::Platform::FillArray<uint8_t>(bytes.data(), static_cast<uint32_t>(bytes.size())));
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::string RuntimeFile(const std::string& name) { return std::string(TQ_TOUR_RUNTIME_FILES) + "/" + name; }
std::string FormFile(const std::string& name) { return std::string(TQ_TOUR_FORM_FILES) + "/" + name; }
std::string PkiFile(const std::string& name) { return std::string(TQ_TOUR_PKI_FILES) + "/" + name; }
}  // namespace AppTour
