/*
 * Turns an ink file into JSON lines on stdout and, with -o, saves the loaded image again. RunInk
 * reads the file into memory, lets the engine parse it, and has StrokeLine format each segment.
 * All report text is gathered in one string and printed last, so a run that fails to read, parse
 * or save leaves stdout empty and explains itself on stderr.
 */
#include "samples/ink_command.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/ink/ink_image.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// An empty file still counts as read: it returns true with no bytes, and the engine is then given
// an empty stream.
bool ReadWhole(const char* path, std::string& bytes) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  std::fclose(file);
  return true;
}

// Seventeen significant digits let a double be read back exactly, so 0.1 prints as
// 0.10000000000000001. JSON has no token for infinities or NaN, hence null.
std::string Number(double v) {
  if (!std::isfinite(v)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string StrokeLine(uint32_t index, ISF::CInkSegment* stroke) {
  std::string line = "{\"stroke\": " + std::to_string(index) + ", \"points\": [";
  const tq_vector<tq_point>& points = *stroke->GetPoints();
  for (size_t i = 0; i < points.size(); ++i)
    line += (i ? ", [" : "[") + Number(points[i].x) + ", " + Number(points[i].y) + "]";
  const ColorRecord* colour = stroke->GetColor();
  line += "], \"rgba\": [";
  for (int k = 0; k < 4; ++k) {
    // Clamping to 0..1 before scaling keeps each result within 0..255: 0.5 gives 127.5, which
    // lround makes 128, and 1.7 gives 255. A NaN becomes 0, because fmax returns its other
    // operand.
    const double c = std::fmin(std::fmax(colour->GetFloat(k), 0.0f), 1.0f);
    line += (k ? ", " : "") + std::to_string(static_cast<int>(std::lround(c * 255)));
  }
  tq_matrix m;
  stroke->GetMatrix(m);
  line += "], \"width\": " + Number(stroke->GetWidth()) +
          ", \"flags\": " + std::to_string(stroke->GetFlags()) + ", \"matrix\": [" + Number(m.a) + ", " +
          Number(m.b) + ", " + Number(m.c) + ", " + Number(m.d) + ", " + Number(m.e) + ", " + Number(m.f) +
          "]}\n";
  return line;
}

}  // namespace

int RunInk(int argc, char** argv) {
  const char* output = nullptr;
  // The position of -o is fixed: it must follow the input, so any other order or count of
  // arguments is a usage error.
  if (argc == 5 && std::strcmp(argv[3], "-o") == 0)
    output = argv[4];
  else if (argc != 3)
    return kUsageError;
  std::string bytes;
  if (!ReadWhole(argv[2], bytes)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[2]);
    return 1;
  }
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (!bytes.empty()) input->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<ISF::CInkImage> image;
  try {
    image = ISF::CreateInkImage(input.Get());
  } catch (const IException& e) {
    std::fprintf(stderr, "orvane: %s is no readable ink (error %d)\n", argv[2], e.GetCode());
    return 1;
  }
  std::string text;
  const uint32_t count = image->GetSegmentCount();
  for (uint32_t i = 0; i < count; ++i) text += StrokeLine(i, image->GetSegment(i).Get());
  tq_rect box;
  const bool hasBox = image->GetBoundingBox(box);
  text += "{\"box\": " +
          (hasBox ? "[" + Number(box.x) + ", " + Number(box.y) + ", " + Number(box.width) + ", " +
                        Number(box.height) + "]"
                  : std::string("null")) +
          ", \"strokes\": " + std::to_string(count) + "}\n";
  if (output) {
    ISmartPtr<CMemoryStream> written = CMemoryStream::Create();
    try {
      image->Save(written.Get());
    } catch (const IException& e) {
      std::fprintf(stderr, "orvane: cannot write the ink (error %d)\n", e.GetCode());
      return 1;
    }
    uint64_t size = 0;
    const uint8_t* data = written->GetBuffer(size, 0);
    FILE* file = std::fopen(output, "wb");
    // An empty result skips fwrite and leaves an empty file. The result of fclose counts too,
    // since buffered bytes may fail to reach the disk only at that point.
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
      std::fprintf(stderr, "orvane: cannot write %s\n", output);
      return 1;
    }
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
