#pragma once
// A font part of an XPS package: its program as stored, or restored where the package keeps it
// obfuscated (the first 32 bytes combined with a key taken from the part's GUID name), and the
// family, weight, stretch and style read from that program once.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xps/xps_font.h"

namespace TQ {
class IFontFile;
namespace OPC {
class Part;
}

namespace XPS {

inline constexpr char kFontContentType[] = "application/vnd.ms-opentype";
inline constexpr char kObfuscatedFontContentType[] = "application/vnd.ms-package.obfuscated-opentype";

// The 16 bytes of the GUID that names an obfuscated font part ("…/{GUID}.odttf": the text after
// the last "/" or "\" and before the last "."), in the order of the text. Leading blanks and
// every "-" are skipped; the parse ends at any other character that is no hexadecimal digit. A
// broken pair or a count other than 16 raises ErrorInvalidFormat.
void ParseFontGuid(const char* partName, uint8_t (&guid)[16]);

class CFontPart final : public CRefCounter<CXPSFont> {
 public:
  // `key` is the registry's cache key (the part name, with "#" and the face index when not 0);
  // `contentType` the package's content type for the part.
  CFontPart(OPC::Part* part, AString key, AString contentType, uint32_t faceIndex);

  int32_t GetType() const override { return kKind; }
  const char16_t* GetFontUri() override { return m_uri.c_str(); }
  void GetData(ISmartPtr<IStream>& stream) override { stream = GetStream(); }

  // The font program, restored when the part is obfuscated; made once. An obfuscated part whose
  // name gives no GUID, or whose data is 32 bytes or shorter, raises ErrorInvalidFormat.
  ISmartPtr<IStream> GetStream();
  // From the program (read once); a program that does not read gives an empty name, 400, 5 and
  // false.
  WString GetFamilyName();
  uint16_t GetWeight();
  uint16_t GetStretch();
  bool IsItalic();
  const char* GetName() const { return m_key.c_str(); }
  OPC::Part* GetPart() const { return m_part.Get(); }

 private:
  ~CFontPart() override;
  IFontFile* GetProgram();

  ISmartPtr<IFontFile> m_program;
  bool m_programRead = false;
  ISmartPtr<IStream> m_stream;
  ISmartPtr<OPC::Part> m_part;
  AString m_key;
  AString m_contentType;
  WString m_uri;
  uint32_t m_faceIndex;
};

}  // namespace XPS
}  // namespace TQ
