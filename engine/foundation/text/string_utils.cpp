#include "engine/foundation/text/string_utils.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/locale.h"
#include "engine/os/multi_language.h"
#include "engine/os/system_tools.h"

namespace TQ {

namespace {

bool IsWhite(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

bool IsTrimmed(char16_t c, const WString& extra) { return IsWhite(c) || extra.find(c) != WString::npos; }

// Reads up to `count` bytes, as many as the stream delivers.
size_t ReadFully(IStream* stream, char* target, size_t count) {
  size_t done = 0;
  while (done < count) {
    const size_t want = std::min<size_t>(count - done, 0x40000000);
    const uint32_t got = stream->Read(target + done, static_cast<uint32_t>(want));
    if (got == 0) break;
    done += got;
  }
  return done;
}

size_t SizeOf(IStream* stream) {
  const uint64_t size = stream->GetSize();
  if (size > SIZE_MAX / 2) ThrowEngineError(ErrorOutOfMemory);
  return static_cast<size_t>(size);
}

WString Trimmed(const WString& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsWhite(text[begin])) ++begin;
  while (end > begin && IsWhite(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

bool WStringEquals(const WString& a, const WString& b) { return a == b; }

WString WStringConcatCStr(const char16_t* text, const WString& string) {
  WString result = text ? WString(text) : WString();
  result += string;
  return result;
}

WString WStringToLower(const WString& text) {
  WString result(text);
  for (char16_t& c : result) {
    const wint_t mapped = std::towlower(c);
    if (mapped <= 0xFFFF) c = static_cast<char16_t>(mapped);
  }
  return result;
}

WString WStringToUpper(const WString& text) {
  WString result(text);
  for (char16_t& c : result) {
    const wint_t mapped = std::towupper(c);
    if (mapped <= 0xFFFF) c = static_cast<char16_t>(mapped);
  }
  return result;
}

WString TrimLeft(const WString& text, const WString& extra) {
  size_t begin = 0;
  while (begin < text.size() && IsTrimmed(text[begin], extra)) ++begin;
  return text.substr(begin);
}

WString TrimRight(const WString& text, const WString& extra) {
  size_t end = text.size();
  while (end > 0 && IsTrimmed(text[end - 1], extra)) --end;
  return text.substr(0, end);
}

WString StringToWString(const AString& text) {
  WString result(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    result[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(text[i])));
  return result;
}

AString WStringToNarrowTruncate(const WString& text) {
  AString result(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) result[i] = static_cast<char>(text[i] & 0xFF);
  return result;
}

bool IsTokenDelimiter(char16_t c) {
  static constexpr std::u16string_view kDelimiters = u"()*+,-./:;<=>?[\\]^{|}~";
  return c <= 0x21 || kDelimiters.find(c) != std::u16string_view::npos;
}

bool IsSentenceEnd(char16_t c) { return c == u'!' || c == u'.' || c == u'?'; }

int32_t CharBreakClass(OS::ILocale* locale, char16_t c) {
  if (c == u'>' || c == u']' || c == u'}' || c == u')') return 2;
  if (locale) {
    tq_array<uint16_t> types;
    if (locale->GetCharTypes(&c, 1, types) && types.Count() >= 1) {
      switch (types[0]) {
        case OS::CharLayoutEuropeanSeparator:
        case OS::CharLayoutCommonSeparator:
        case OS::CharLayoutSegmentSeparator:
          return 2;
        case OS::CharLayoutWhiteSpace:
          return 1;
        default:
          return 0;
      }
    }
  }
  return std::iswspace(c) ? 1 : 0;
}

uint32_t DetectBOMCodePage(const uint8_t* bytes, size_t count) {
  if (!bytes || count < 2) return 0;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) return 1201;
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) return 1200;
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return 65001;
  return 0;
}

const uint8_t* FindBytes(const uint8_t* data, size_t size, const char* pattern, bool after) {
  if (!data || !pattern || !*pattern) return nullptr;
  const size_t length = std::strlen(pattern);
  const uint8_t* end = data + size;
  const uint8_t* hit = std::search(data, end, pattern, pattern + length,
                                   [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
  if (hit == end) return nullptr;
  return after ? hit + length : hit;
}

AString ReadStreamAsString(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  const size_t size = SizeOf(stream);
  stream->Rewind();
  AString bytes;
  bytes.resize(size);
  bytes.resize(ReadFully(stream, bytes.data(), size));
  return bytes;
}

WString ReadStreamAsWString(IStream* stream, uint32_t codePage) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  const size_t size = SizeOf(stream);
  if (size == 0 || stream->GetPosition() >= size) ThrowEngineError(ErrorInvalidUse);

  AString copy;
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  uint64_t available = 0;
  if (uint8_t* own = stream->GetBuffer(available, 0); own && available >= size) {
    bytes = own;
    count = size;
  } else {
    // A stream may deliver less than its size (it was not at its start, or it ended early).
    copy.resize(size);
    copy.resize(ReadFully(stream, copy.data(), size));
    bytes = reinterpret_cast<const uint8_t*>(copy.data());
    count = copy.size();
  }
  if (count == 0) ThrowEngineError(ErrorInvalidUse);
  if (count > INT32_MAX) ThrowEngineError(ErrorOutOfRange);

  OS::ISystemTools* system = OS::CSystemTools::Instance();
  if (codePage == kDetectCodePage) {
    OS::IMultiLanguage* detector = system->GetMultiLanguage();
    codePage = detector ? detector->DetectCodePage(bytes, static_cast<int32_t>(count)) : 0;
  }
  size_t skip = 0;
  switch (DetectBOMCodePage(bytes, count)) {
    case 1200:
    case 1201:
      skip = 2;
      break;
    case 65001:
      skip = 3;
      break;
  }
  if (skip == count) return WString();
  return system->MultiByteToWide(bytes + skip, static_cast<int32_t>(count - skip), codePage);
}

bool MediaTypeInList(const WString& list, const WString& mediaType) {
  if (list.empty() || mediaType.empty()) return false;

  WString type = WStringToLower(mediaType);
  if (const size_t semicolon = type.find(u';'); semicolon != WString::npos) type.resize(semicolon);
  type = Trimmed(type);
  const size_t slash = type.find(u'/');
  if (slash == WString::npos) return false;
  const WString major = type.substr(0, slash);
  const WString minor = type.substr(slash + 1);

  const WString items = WStringToLower(list);
  size_t start = 0;
  while (start <= items.size()) {
    size_t comma = items.find(u',', start);
    if (comma == WString::npos) comma = items.size();
    const WString item = Trimmed(items.substr(start, comma - start));
    start = comma + 1;
    const size_t itemSlash = item.find(u'/');
    if (itemSlash == WString::npos) continue;
    const WString itemMajor = item.substr(0, itemSlash);
    const WString itemMinor = item.substr(itemSlash + 1);
    if ((itemMajor == u"*" || itemMajor == major) && (itemMinor == u"*" || itemMinor == minor)) return true;
  }
  return false;
}

AString StreamMD5(IStream* stream) {
  if (!stream) return AString();
  Encoders::CEncoderMD5 md5;
  const uint64_t size = stream->GetSize();
  uint64_t available = 0;
  if (uint8_t* own = stream->GetBuffer(available, 0); own && available >= size) {
    md5.Update(own, static_cast<size_t>(size));
  } else if (size) {
    const uint64_t budgetChunk = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 256;
    const size_t chunk =
        static_cast<size_t>(std::min<uint64_t>(size, std::max<uint64_t>(32768, budgetChunk)));
    tq_array<uint8_t> buffer;
    buffer.Resize(static_cast<uint32_t>(chunk), false);
    stream->Seek(0, SeekFromStart);
    uint64_t done = 0;
    while (done < size) {
      const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(size - done, chunk));
      const uint32_t got = stream->Read(buffer.Data(), want);
      if (got == 0) break;
      md5.Update(buffer.Data(), got);
      done += got;
    }
  }
  AString digest;
  md5.Finish(digest);
  return digest;
}

AString BytesMD5(const tq_array<uint8_t>& bytes) {
  Encoders::CEncoderMD5 md5;
  md5.UpdateBuffer(bytes);
  AString digest;
  md5.Finish(digest);
  return digest;
}

}  // namespace TQ
