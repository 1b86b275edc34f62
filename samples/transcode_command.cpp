/*
 * Decodes an image file into a chain of frames, prints one JSON line per frame, optionally
 * converts the frames to another pixel format, and encodes the result into the output file. The
 * input, the ICC profile and the encoded output pass through memory streams, and each is rewound
 * between being filled and being read. Frames hang together through their attachments, so the
 * first bitmap stands for the whole image. Unreadable or unwritable files return 1 here, while
 * engine errors are thrown on to the caller. The frame lines go out before conversion and
 * encoding, so they stay on stdout even when a later step fails.
 */
#include "samples/transcode_command.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/os/system_tools.h"
#include "samples/arguments.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsage = 2;

// The match is exact and case-sensitive: `--type PNG` finds nothing, while an extension is lowered
// before it gets here.
std::optional<int32_t> TypeByName(const std::string& name) {
  static const struct {
    const char* name;
    int32_t type;
  } kTypes[] = {{"bmp", OS::ImageFileBMP}, {"jpeg", OS::ImageFileJPEG},  {"jpg", OS::ImageFileJPEG},
                {"png", OS::ImageFilePNG}, {"tiff", OS::ImageFileTIFF},  {"tif", OS::ImageFileTIFF},
                {"gif", OS::ImageFileGIF}, {"jxr", OS::ImageFileJPEGXR}, {"wdp", OS::ImageFileJPEGXR}};
  for (const auto& t : kTypes)
    if (name == t.name) return t.type;
  return std::nullopt;
}

// The type an output file's extension names.
std::optional<int32_t> TypeOfPath(const std::string& path) {
  // The last dot counts: "scan.v2.TIF" gives "TIF", then "tif", which is TIFF. A dot that is only
  // in a folder name leaves text such as "b/out", which matches no type.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return TypeByName(extension);
}

// A memory stream with the file's bytes, or null when it cannot be read.
ISmartPtr<CMemoryStream> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The limit keeps the cast to a 32-bit length below from cutting the size.
  if (bytes.size() > 0x7FFFFFFFu) return nullptr;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

}  // namespace

int RunTranscode(int argc, char** argv) {
  if (argc < 4) return kUsage;
  const char* input = argv[2];
  const std::string output = argv[3];
  // The extension gives only a default; a later --type replaces it.
  std::optional<int32_t> type = TypeOfPath(output);
  int32_t quality = 90;
  std::optional<uint32_t> format;
  const char* profilePath = nullptr;
  bool alpha = false;
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    // An option that needs a value but comes last matches no branch below and ends as wrong usage.
    const bool hasValue = i + 1 < argc;
    if (option == "--alpha") {
      alpha = true;
    } else if (option == "--type" && hasValue) {
      type = TypeByName(argv[++i]);
      if (!type) return kUsage;
    } else if (option == "--quality" && hasValue) {
      // Any integer goes to the library, which refuses what is out of range.
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || value < -1000 || value > 1000) return kUsage;
      quality = static_cast<int32_t>(value);
    } else if (option == "--format" && hasValue) {
      char* end = nullptr;
      // Base 0 takes decimal, hex and octal: "0x1F" is 31 and "010" is 8. A negative number wraps
      // to a huge one and fails the range test.
      const unsigned long value = std::strtoul(argv[++i], &end, 0);
      if (!end || *end != '\0' || value > 0xFFFF) return kUsage;
      format = static_cast<uint32_t>(value);
    } else if (option == "--profile" && hasValue) {
      profilePath = argv[++i];
    } else {
      return kUsage;
    }
  }
  // EncodeAlphaPNG takes no type, so only the other encoder needs one; this test is what makes
  // `*type` valid further down.
  if (!type && !alpha) return kUsage;
  ISmartPtr<CMemoryStream> in = ReadFile(input);
  if (!in) {
    std::fprintf(stderr, "orvane: cannot read %s\n", input);
    return 1;
  }
  ISmartPtr<CMemoryStream> profile;
  if (profilePath) {
    profile = ReadFile(profilePath);
    if (!profile) {
      std::fprintf(stderr, "orvane: cannot read %s\n", profilePath);
      return 1;
    }
  }
  Graphics::CWICLibrary* library = OS::CSystemTools::Instance()->GetWICLibrary();
  if (!library) ThrowEngineError(ErrorNotImplemented);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = library->DecodeStream(in.Get(), profile.Get());
  if (!bitmap) ThrowEngineError(ErrorInvalidFormat);
  uint32_t frame = 0;
  // `frame` ends as the number of frames walked, since the increment also runs after the last one;
  // the conversion loop below uses it as its bound.
  for (ISmartPtr<IRefObject> at = bitmap; at; ++frame) {
    auto* page = dynamic_cast<Graphics::IBitmapDataEx*>(at.Get());
    if (!page) break;
    const double dpi = page->GetResolution();
    std::printf("{\"frame\": %u, \"width\": %u, \"height\": %u, \"format\": %u, \"dpi\": [%.2f, %.2f]}\n",
                frame, page->GetWidth(), page->GetHeight(), page->GetFormat(), dpi, dpi);
    // Bounds the walk, so a chain that loops back on itself still ends.
    if (frame >= 10000) break;
    at = page->GetAttachment();
  }
  if (format) {
    // Each frame converted, the chain kept.
    ISmartPtr<Graphics::IBitmapDataEx> first = bitmap->ConvertTo(*format);
    ISmartPtr<Graphics::IBitmapDataEx> last = first;
    ISmartPtr<IRefObject> next = bitmap->GetAttachment();
    // The first frame is already converted, so n starts at 1: with three frames, n takes 1 and 2.
    // `next` follows the source chain while `last` is the tail of the new one.
    for (uint32_t n = 1; next && n < frame; ++n) {
      auto* page = dynamic_cast<Graphics::IBitmapDataEx*>(next.Get());
      if (!page) break;
      ISmartPtr<Graphics::IBitmapDataEx> converted = page->ConvertTo(*format);
      last->SetAttachment(converted.Get());
      last = converted;
      next = page->GetAttachment();
    }
    bitmap = first;
  }
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  const uint64_t bytes = alpha ? library->EncodeAlphaPNG(bitmap.Get(), out.Get())
                               : library->EncodeBitmap(bitmap.Get(), out.Get(), *type, quality);
  // Opened only once encoding is done, so an engine error before this point leaves an existing
  // output file as it was.
  FILE* file = std::fopen(output.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "orvane: cannot write %s\n", output.c_str());
    return 1;
  }
  out->Rewind();
  char buffer[65536];
  bool ok = true;
  for (uint32_t n; (n = out->Read(buffer, sizeof buffer)) != 0;)
    ok = ok && std::fwrite(buffer, 1, n, file) == n;
  // fclose stands first so that the file is closed even after a failed write; its result also
  // tells of buffered bytes that could not be written out.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "orvane: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("{\"bytes\": %llu}\n", static_cast<unsigned long long>(bytes));
  return 0;
}

}  // namespace Sample
}  // namespace TQ
