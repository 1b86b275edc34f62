/*
 * Reads an image file into memory, lets the WIC library describe it, and prints the result as one
 * JSON line. Errors go to stderr with status 1, so stdout holds nothing but that line.
 */
#include "samples/imageinfo_command.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/wic_library.h"

namespace TQ {
namespace Sample {

int RunImageInfo(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stream's write takes a 32-bit length; a larger file would be cut by the cast below.
  if (bytes.size() > UINT32_MAX) {
    std::fprintf(stderr, "orvane: %s is too large\n", argv[2]);
    return 1;
  }
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  Graphics::CWICLibrary library;
  // The out-parameters stay untouched when the file is not an image the library reads.
  uint32_t width = 0, height = 0, format = UINT32_MAX;
  double dpi[2] = {0, 0};
  library.GetImageInfo(stream.Get(), width, height, format, dpi);
  // UINT32_MAX marks "not set". Zero could not serve, as it is a valid answer for an image whose
  // format has no code.
  if (format == UINT32_MAX) {
    std::fprintf(stderr, "orvane: %s is not an image file that can be read\n", argv[2]);
    return 1;
  }
  std::printf("{\"width\": %u, \"height\": %u, \"format\": %u, \"dpi\": [%.8g, %.8g]}\n", width, height,
              format, dpi[0], dpi[1]);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
