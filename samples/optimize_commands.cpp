#include "samples/optimize_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/optimize/optimizer.h"
#include "engine/pdf/objects/dom/doc.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::u16string Utf16(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
  return out;
}

int LevelCode(const char* text) {
  static const struct {
    const char* name;
    int code;
  } kLevels[] = {{"1a", 0x1A}, {"1b", 0x1B}, {"2a", 0x2A}, {"2b", 0x2B},
                 {"2u", 0x2C}, {"3a", 0x3A}, {"3b", 0x3B}, {"3u", 0x3C}};
  for (const auto& level : kLevels) {
    if (std::strcmp(text, level.name) == 0) return level.code;
  }
  return 0;
}

class CFindingPrinter final : public PDF::IStatusPDFA {
 public:
  bool OnMessage(PDF::IMessagePDFA* message) override {
    const int32_t code = message->GetCode();
    const char* severity = (code & PDF::PDFAError)     ? "error"
                           : (code & PDF::PDFAWarning) ? "warning"
                                                       : "information";
    if (code & PDF::PDFAError) m_error = true;
    std::printf("{\"code\": \"0x%04X\", \"severity\": \"%s\", \"object\": %u}\n", static_cast<unsigned>(code),
                severity, static_cast<unsigned>(message->GetObjectNumber()));
    return true;
  }
  bool m_error = false;
};

}  // namespace

int RunOptimize(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  uint32_t clean = 0x0F;
  bool tree = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--clean") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 0);
      if (!end || *end || value > 0xFF) return kUsageError;
      clean = static_cast<uint32_t>(value);
    } else if (std::strcmp(argv[i], "--tree") == 0) {
      tree = true;
    } else {
      return kUsageError;
    }
  }
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  if (!doc) return 1;
  try {
    PDF::COptimizer* optimizer = doc->GetOptimizer();
    optimizer->CleanDocument(clean);
    if (tree) optimizer->OptimizePageTree(0x03);
    optimizer->CleanNamedDests(0x01);
    optimizer->CleanOutlines(0x01);
    optimizer->CleanLinks(0x01);
    optimizer->CleanFormFields(0x01);
    optimizer->CleanStructure(0x02);
    doc->SaveFile(Utf16(argv[3]).c_str());
  } catch (const CException& e) {
    std::fprintf(stderr, "orvane: optimize: %s\n", EngineErrorText(e.GetCode()));
    return 1;
  }
  return 0;
}

namespace {

bool ParseUnsigned(const char* text, unsigned long limit, uint32_t& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long parsed = std::strtoul(text, &end, 0);
  if (!*text || *text == '-' || !end || *end || errno || parsed > limit) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

}  // namespace

int RunShrink(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  bool downsample = false;
  uint32_t threshold = 0;
  double scale = 0;
  bool recompress = false;
  uint32_t code = 0;
  uint32_t streams = 0x3F;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--downsample") == 0 && i + 2 < argc) {
      if (!ParseUnsigned(argv[i + 1], 0xFFFFFFFFul, threshold)) return kUsageError;
      char* end = nullptr;
      scale = std::strtod(argv[i + 2], &end);
      if (!end || *end || end == argv[i + 2]) return kUsageError;
      downsample = true;
      i += 2;
    } else if (std::strcmp(argv[i], "--recompress") == 0 && i + 1 < argc) {
      if (!ParseUnsigned(argv[++i], 255, code)) return kUsageError;
      recompress = true;
    } else if (std::strcmp(argv[i], "--streams") == 0 && i + 1 < argc) {
      if (!ParseUnsigned(argv[++i], 0xFFF, streams)) return kUsageError;
    } else {
      return kUsageError;
    }
  }
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  if (!doc) return 1;
  try {
    PDF::COptimizer* optimizer = doc->GetOptimizer();
    for (int32_t imageClass : {PDF::ImageClassColor, PDF::ImageClassGray, PDF::ImageClassBitonal}) {
      auto* settings = static_cast<PDF::IImageOptimizer*>(optimizer->GetImageOptimizer(imageClass));
      if (downsample) {
        settings->SetPixelThreshold(threshold);
        settings->SetScale(scale);
      }
      // CCITT fax serves bitonal images only; the others keep their compression.
      if (recompress && (code != 6 || imageClass == PDF::ImageClassBitonal))
        settings->SetCompression(static_cast<int32_t>(code));
    }
    const uint32_t flags = (downsample ? 0x01u : 0u) | (recompress ? 0x02u : 0u);
    if (flags) optimizer->OptimizeImages(flags);
    if (streams) optimizer->RecompressStreams(streams);
    doc->SaveFile(Utf16(argv[3]).c_str());
  } catch (const CException& e) {
    std::fprintf(stderr, "orvane: shrink: %s\n", EngineErrorText(e.GetCode()));
    return 1;
  }
  return 0;
}

int RunPdfa(int argc, char** argv) {
  if (argc != 6 || std::strcmp(argv[4], "--level") != 0) return kUsageError;
  const int level = LevelCode(argv[5]);
  if (level == 0) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  if (!doc) return 1;
  CFindingPrinter printer;
  try {
    doc->ConvertToPDFA(level, 0, &printer);
  } catch (const CException& e) {
    std::fprintf(stderr, "orvane: pdfa: %s\n", EngineErrorText(e.GetCode()));
    return 1;
  }
  try {
    doc->SaveFile(Utf16(argv[3]).c_str());
  } catch (const CException& e) {
    std::fprintf(stderr, "orvane: pdfa: %s\n", EngineErrorText(e.GetCode()));
    return 1;
  }
  return printer.m_error ? 1 : 0;
}

}  // namespace Sample
}  // namespace TQ
