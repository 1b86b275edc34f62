#include "engine/fonts/programs/type1_font.h"

#include <cmath>
#include <cstring>

#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/os/system_tools.h"

namespace TQ {

namespace {

constexpr uint32_t NotFound = UINT32_MAX;
constexpr uint32_t MaxGlyphs = 0xFFFF;

// The first occurrence of key in [from, to), or NotFound.
uint32_t Find(const uint8_t* d, uint32_t from, uint32_t to, const char* key) {
  const size_t size = std::strlen(key);
  if (from >= to || to - from < size) return NotFound;
  const void* hit = memmem(d + from, to - from, key, size);
  return hit ? static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - d) : NotFound;
}

bool IsWhite(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool IsNameEnd(uint8_t c) { return IsWhite(c) || std::strchr("%()/<>[]{}", c) != nullptr; }

uint32_t SkipWhite(const uint8_t* d, uint32_t pos, uint32_t end) {
  while (pos < end) {
    if (IsWhite(d[pos])) {
      ++pos;
    } else if (d[pos] == '%') {
      while (pos < end && d[pos] != '\n' && d[pos] != '\r') ++pos;
    } else {
      break;
    }
  }
  return pos;
}

// A number: optional sign, digits, a fraction and an exponent. False when no digit is found or
// the value is not finite.
bool ReadNumber(const uint8_t* d, uint32_t& pos, uint32_t end, double& value) {
  uint32_t p = SkipWhite(d, pos, end);
  bool negative = false;
  if (p < end && (d[p] == '-' || d[p] == '+')) negative = d[p++] == '-';
  double v = 0;
  bool digits = false;
  while (p < end && d[p] >= '0' && d[p] <= '9') v = v * 10 + (d[p++] - '0'), digits = true;
  if (p < end && d[p] == '.') {
    ++p;
    double scale = 1;
    while (p < end && d[p] >= '0' && d[p] <= '9') scale /= 10, v += (d[p++] - '0') * scale, digits = true;
  }
  if (!digits) return false;
  if (p < end && (d[p] == 'e' || d[p] == 'E')) {
    uint32_t q = p + 1;
    bool expNegative = false;
    if (q < end && (d[q] == '-' || d[q] == '+')) expNegative = d[q++] == '-';
    if (q < end && d[q] >= '0' && d[q] <= '9') {
      int32_t e = 0;
      while (q < end && d[q] >= '0' && d[q] <= '9') {
        if (e < 10000) e = e * 10 + (d[q] - '0');
        ++q;
      }
      if (v != 0) v *= std::pow(10.0, expNegative ? -e : e);
      p = q;
    }
  }
  if (!std::isfinite(v)) return false;
  value = negative ? -v : v;
  pos = p;
  return true;
}

AString ReadName(const uint8_t* d, uint32_t& pos, uint32_t end) {
  const uint32_t start = pos;
  while (pos < end && !IsNameEnd(d[pos])) ++pos;
  return AString(reinterpret_cast<const char*>(d + start), pos - start);
}

// A string from just after its "(" to the balancing ")".
AString ReadString(const uint8_t* d, uint32_t& pos, uint32_t end) {
  AString text;
  int depth = 1;
  while (pos < end) {
    const uint8_t c = d[pos++];
    if (c == '\\') {
      if (pos >= end) break;
      const uint8_t e = d[pos++];
      switch (e) {
        case '(':
        case ')':
        case '\\':
          text += static_cast<char>(e);
          break;
        case 'b':
          text += '\b';
          break;
        case 'f':
          text += '\f';
          break;
        case 'n':
          text += '\n';
          break;
        case 'r':
          text += '\r';
          break;
        case 't':
          text += '\t';
          break;
        default:
          break;
      }
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint16_t Decrypt(uint8_t* d, uint32_t length, uint16_t r) {
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t c = d[i];
    d[i] = static_cast<uint8_t>(c ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
  }
  return r;
}

constexpr uint16_t EexecKey = 55665;
constexpr uint16_t CharstringKey = 4330;

void MultiplyMatrix(const double* a, const double* b, double* out) {
  double r[6];
  r[0] = a[0] * b[0] + a[1] * b[2];
  r[1] = a[0] * b[1] + a[1] * b[3];
  r[2] = a[2] * b[0] + a[3] * b[2];
  r[3] = a[2] * b[1] + a[3] * b[3];
  r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
  r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
  std::memcpy(out, r, sizeof(r));
}

}  // namespace

CType1Font::CType1Font(IStream* stream, const char16_t* nameOverride, double mmWeight, double slantAngle)
    : CFontFile(stream, true, 0, 0), m_mmWeight(mmWeight), m_slantAngle(slantAngle) {
  if (nameOverride) {
    m_nameOverride = nameOverride;
    m_hasOverride = true;
  }
  if (!m_data || m_length == 0) return;
  JoinSegments();
  const uint32_t eexec = Find(m_data, 0, m_length, "eexec");
  if (eexec == NotFound) return;
  ReadClearText(eexec);
  uint32_t start = 0, end = 0;
  if (!LocateEncrypted(eexec + 5, start, end) || end - start <= 4) return;
  Decrypt(m_data + start, end - start, EexecKey);
  ReadPrivate(start + 4, end);
}

CType1Font::~CType1Font() = default;

void CType1Font::JoinSegments() {
  // Segments of a .pfb file: 0x80, a type (1 text, 2 binary, 3 end) and a 32-bit little-endian
  // length. Their contents are joined in place.
  uint8_t* d = m_data;
  const uint32_t n = m_length;
  if (n < 6 || d[0] != 0x80 || (d[1] != 1 && d[1] != 2)) return;
  uint32_t out = 0, pos = 0;
  while (pos + 2 <= n && d[pos] == 0x80 && d[pos + 1] != 3) {
    if (pos + 6 > n) break;
    uint32_t size = d[pos + 2] | (d[pos + 3] << 8) | (d[pos + 4] << 16) | (uint32_t(d[pos + 5]) << 24);
    pos += 6;
    if (size > n - pos) size = n - pos;
    std::memmove(d + out, d + pos, size);
    out += size;
    pos += size;
  }
  m_length = out;
}

void CType1Font::ReadClearText(uint32_t end) {
  const uint8_t* d = m_data;
  uint32_t pos = Find(d, 0, end, "/FontMatrix");
  if (pos != NotFound) {
    pos = SkipWhite(d, pos + 11, end);
    double v[6];
    if (pos < end && d[pos] == '[') {
      ++pos;
      int i = 0;
      while (i < 6 && ReadNumber(d, pos, end, v[i])) ++i;
      if (i == 6) std::memcpy(m_matrix, v, sizeof(v));
    }
  }
  pos = Find(d, 0, end, "/FontBBox");
  if (pos != NotFound) {
    pos = SkipWhite(d, pos + 9, end);
    double v[4];
    if (pos < end && (d[pos] == '[' || d[pos] == '{')) {
      ++pos;
      int i = 0;
      while (i < 4 && ReadNumber(d, pos, end, v[i])) ++i;
      if (i == 4) {
        const double a = m_matrix[0], dd = m_matrix[3];
        m_bbox = tq_rect(v[0] * a, v[1] * dd, (v[2] - v[0]) * a, (v[3] - v[1]) * dd);
      }
    }
  }
  pos = Find(d, 0, end, "/FontName");
  if (pos != NotFound) {
    pos = SkipWhite(d, pos + 9, end);
    if (pos < end && d[pos] == '(') {
      ++pos;
      m_fontName = ReadString(d, pos, end);
    } else if (pos < end && d[pos] == '/') {
      ++pos;
      m_fontName = ReadName(d, pos, end);
    }
  }
  pos = Find(d, 0, end, "/Encoding");
  if (pos != NotFound) {
    pos = SkipWhite(d, pos + 9, end);
    if (pos < end && d[pos] >= '0' && d[pos] <= '9') {
      m_customEncoding = true;
      for (AString& name : m_encoding) name = ".notdef";
      while ((pos = Find(d, pos, end, "dup")) != NotFound) {
        pos += 3;
        double code = 0;
        if (!ReadNumber(d, pos, end, code)) continue;
        pos = SkipWhite(d, pos, end);
        if (pos >= end || d[pos] != '/') continue;
        ++pos;
        AString name = ReadName(d, pos, end);
        // Only codes 0 to 255 exist; any other is ignored.
        if (code >= 0 && code <= 255) m_encoding[static_cast<int>(code)] = std::move(name);
      }
    }
  }
}

bool CType1Font::LocateEncrypted(uint32_t eexecEnd, uint32_t& start, uint32_t& end) {
  uint8_t* d = m_data;
  const uint32_t n = m_length;
  start = eexecEnd;
  end = Find(d, start, n, "cleartomark");
  if (end == NotFound) end = n;
  if (start >= end) return false;

  // A hexadecimal section: decoded in place, two digits to a byte, up to the first byte that is
  // neither a digit nor white space.
  uint32_t q = start;
  while (q < end && (d[q] == ' ' || d[q] == '\t' || d[q] == '\r' || d[q] == '\n')) ++q;
  if (end - q >= 4 && HexValue(d[q]) >= 0 && HexValue(d[q + 1]) >= 0 && HexValue(d[q + 2]) >= 0 &&
      HexValue(d[q + 3]) >= 0) {
    uint32_t out = q;
    int high = -1;
    for (uint32_t p = q; p < end; ++p) {
      const int v = HexValue(d[p]);
      if (v < 0) {
        if (IsWhite(d[p])) continue;
        break;
      }
      if (high < 0) {
        high = v;
      } else {
        d[out++] = static_cast<uint8_t>((high << 4) | v);
        high = -1;
      }
    }
    start = q;
    end = out;
    return true;
  }

  if (end - start > 12) {
    uint8_t scratch[256];
    for (uint32_t i = 0; i <= 9 && start + i + 4 <= end; ++i) {
      const uint32_t size = end - (start + i) < 256 ? end - (start + i) : 256;
      std::memcpy(scratch, d + start + i, size);
      Decrypt(scratch, size, EexecKey);
      if (size > 4 && memmem(scratch + 4, size - 4, "/Private", 8)) {
        start += i;
        return true;
      }
    }
  }
  start = eexecEnd + 1;
  if (start + 4 < end && d[start + 4] == 0) {
    uint32_t p = start + 4;
    while (p < end && d[p] == 0) ++p;
    start = p;
  }
  return start < end;
}

void CType1Font::StoreCharstring(uint32_t start, uint32_t length, uint32_t end, Charstring& charstring) {
  if (start > end) start = end;
  if (length > end - start) length = end - start;
  charstring.stored = Range{start, length};
}

void CType1Font::PlainText(Charstring& charstring, const uint8_t*& data, uint32_t& length) {
  const Range stored = charstring.stored;
  if (m_lenIV < 0) {
    data = m_data + stored.start;
    length = stored.length;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_plainLock);
    if (!charstring.decrypted) {
      tq_vector<uint8_t> plain(m_data + stored.start, m_data + stored.start + stored.length);
      if (!plain.empty()) Decrypt(plain.data(), static_cast<uint32_t>(plain.size()), CharstringKey);
      const uint32_t lead = static_cast<uint32_t>(m_lenIV);
      plain.erase(plain.begin(), plain.begin() + (lead < stored.length ? lead : stored.length));
      charstring.plain = std::move(plain);
      charstring.decrypted = true;
    }
  }
  // Written once, before the flag was set under the lock; read-only from then on.
  data = charstring.plain.data();
  length = static_cast<uint32_t>(charstring.plain.size());
}

void CType1Font::ReadPrivate(uint32_t ts, uint32_t te) {
  const uint8_t* d = m_data;
  uint32_t privateStart = Find(d, ts, te, "/Private");
  if (privateStart == NotFound) privateStart = ts;

  // The names of the procedures that read a charstring, define and store a value, from their
  // bodies; they are defined before the Subrs and CharStrings use them.
  uint32_t procEnd = te;
  const uint32_t subrsAt = Find(d, privateStart, te, "/Subrs");
  const uint32_t charStringsAt = Find(d, privateStart, te, "/CharStrings");
  if (subrsAt != NotFound) procEnd = subrsAt;
  if (charStringsAt != NotFound && charStringsAt < procEnd) procEnd = charStringsAt;
  bool knownRead = false, knownDefine = false, knownStore = false;
  uint32_t pos = privateStart;
  while (!(knownRead && knownDefine && knownStore)) {
    const uint32_t open = Find(d, pos, procEnd, "{");
    if (open == NotFound) break;
    const uint32_t close = Find(d, open, procEnd, "}");
    if (close == NotFound) break;
    pos = close + 1;
    const uint32_t from = open >= privateStart + 6 ? open - 6 : privateStart;
    const uint32_t slash = Find(d, from, open, "/");
    if (slash == NotFound) continue;
    uint32_t namePos = slash + 1;
    AString name = ReadName(d, namePos, open);
    if (name.empty()) continue;
    if (Find(d, open, close, "string") != NotFound) {
      if (!knownRead) m_readString = std::move(name), knownRead = true;
    } else if (Find(d, open, close, "def") != NotFound) {
      if (!knownDefine) m_define = std::move(name), knownDefine = true;
    } else if (Find(d, open, close, "put") != NotFound) {
      if (!knownStore) m_store = std::move(name), knownStore = true;
    }
  }

  pos = Find(d, ts, te, "/lenIV");
  if (pos != NotFound) {
    pos += 6;
    double lenIV = 0;
    if (ReadNumber(d, pos, te, lenIV)) m_lenIV = SaturateToInt32(lenIV);
  }

  pos = Find(d, ts, te, "/Subrs");
  if (pos != NotFound) {
    pos += 6;
    double count = 0;
    if (ReadNumber(d, pos, te, count)) {
      const uint32_t firstDup = Find(d, pos, te, "dup");
      const uint32_t charStrings = Find(d, pos, te, "/CharStrings");
      if (firstDup != NotFound && (charStrings == NotFound || charStrings > firstDup)) {
        for (double k = 0; k < count; ++k) {
          const uint32_t dup = Find(d, pos, te, "dup");
          if (dup == NotFound) break;
          pos = dup + 3;
          double index = 0, length = 0;
          if (!ReadNumber(d, pos, te, index) || !ReadNumber(d, pos, te, length)) break;
          const uint32_t rd = Find(d, pos, te, m_readString.c_str());
          if (rd == NotFound) break;
          const uint32_t start = rd + static_cast<uint32_t>(m_readString.size()) + 1;
          Charstring& subr = m_subrs[SaturateToInt32(index)];
          subr = Charstring{};
          StoreCharstring(start, length > 0 ? SaturateToInt32(length) : 0, te, subr);
          pos = subr.stored.start + subr.stored.length;
        }
      }
    }
  }

  pos = Find(d, ts, te, "/CharStrings");
  if (pos == NotFound) return;
  pos += 12;
  double count = 0;
  if (!ReadNumber(d, pos, te, count)) return;
  for (double k = 0; k < count && m_charStrings.size() < MaxGlyphs; ++k) {
    const uint32_t slash = Find(d, pos, te, "/");
    if (slash == NotFound) break;
    pos = slash + 1;
    AString name = ReadName(d, pos, te);
    double length = 0;
    if (!ReadNumber(d, pos, te, length)) break;
    uint32_t rd = Find(d, pos, te, m_readString.c_str());
    uint32_t rdSize = static_cast<uint32_t>(m_readString.size());
    if (rd == NotFound) {
      rd = Find(d, pos, te, "RD");
      rdSize = 2;
    }
    if (rd == NotFound) break;
    const uint32_t start = rd + rdSize + 1;
    Charstring charstring;
    StoreCharstring(start, length > 0 ? SaturateToInt32(length) : 0, te, charstring);
    m_names[std::move(name)] = static_cast<uint32_t>(m_charStrings.size());
    pos = charstring.stored.start + charstring.stored.length;
    m_charStrings.push_back(std::move(charstring));
  }

  // .notdef is always glyph 0.
  const auto notdef = m_names.find(".notdef");
  if (notdef != m_names.end() && notdef->second != 0) {
    const uint32_t k = notdef->second;
    std::swap(m_charStrings[0], m_charStrings[k]);
    for (auto& entry : m_names) {
      if (entry.second == 0) {
        entry.second = k;
        break;
      }
    }
    notdef->second = 0;
  }
}

bool CType1Font::GetSubr(int32_t index, bool global, const uint8_t*& data, uint32_t& length) {
  if (global) return false;
  const auto it = m_subrs.find(index);
  if (it == m_subrs.end()) return false;
  PlainText(it->second, data, length);
  return true;
}

uint32_t CType1Font::FindSeacGlyph(const char* name) {
  if (!name) return 0;
  const auto it = m_names.find(name);
  return it == m_names.end() ? 0 : it->second;
}

bool CType1Font::BuildSeacPart(uint32_t glyph, IGlyphBuilder* builder, double widthHint) {
  return BuildGlyphPart(glyph, builder, widthHint, false);
}

bool CType1Font::BuildGlyphPart(uint32_t glyph, IGlyphBuilder* builder, double widthHint, bool own) {
  if (glyph >= m_charStrings.size()) return false;
  const uint8_t* data = nullptr;
  uint32_t dataLength = 0;
  PlainText(m_charStrings[glyph], data, dataLength);
  double matrix[6];
  std::memcpy(matrix, m_matrix, sizeof(matrix));
  if (m_slantAngle != 0) {
    double s = std::fabs(std::tan(m_slantAngle * M_PI / 180));
    if (!(s <= 0.3)) s = 0.3;
    const double shear[6] = {1, 0, s, 1, 0, 0};
    MultiplyMatrix(matrix, shear, matrix);
  }
  const char* name = m_fontName.c_str();
  // Where the parts of a seac glyph put the origin: the matrix before any centring below.
  const double partOrigin[2] = {matrix[4], matrix[5]};
  double width = 0;
  if (m_mmWeight > 0 && widthHint < 0) {
    width = -widthHint * 1000;
  } else if (m_mmWeight > 0) {
    // Fit the width design value to the target advance, then centre the glyph in it.
    const double target = widthHint * 1000;
    CType1CharstringParser fit(nullptr, matrix, nullptr, this);
    fit.SetupMultipleMaster(name, m_mmWeight, target);
    fit.Run(data, dataLength);
    width = fit.FitWidthDesign(target);
    CType1CharstringParser measure(nullptr, matrix, nullptr, this);
    measure.SetupMultipleMaster(name, m_mmWeight, width);
    measure.Run(data, dataLength);
    const double shift[6] = {1, 0, 0, 1, (target - measure.GetWidth()) * 0.5, 0};
    MultiplyMatrix(shift, matrix, matrix);
  }
  CType1CharstringParser parser(builder, matrix, this, this);
  parser.SetupMultipleMaster(name, m_mmWeight > 0 ? m_mmWeight : 0, width);
  parser.AllowSeac(own);
  parser.SetPartOrigin(partOrigin[0], partOrigin[1]);
  parser.Run(data, dataLength);
  return true;
}

bool CType1Font::BuildGlyph(uint32_t glyph, IGlyphBuilder* builder, double widthHint) {
  if (glyph >= m_charStrings.size()) return false;
  if (builder) builder->BeginGlyph(glyph);
  BuildGlyphPart(glyph, builder, widthHint, true);
  if (builder) builder->EndGlyph();
  return true;
}

double CType1Font::GetAdvanceWidth(uint32_t glyph) {
  if (glyph >= m_charStrings.size()) return 0;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  PlainText(m_charStrings[glyph], data, length);
  CType1CharstringParser parser(nullptr, m_matrix, nullptr, this);
  parser.SetupMultipleMaster(m_fontName.c_str(), 0, 0);
  parser.Run(data, length);
  const double w = std::fabs(parser.GetWidth());
  const double x = m_matrix[0] * w, y = m_matrix[1] * w;
  return std::sqrt(x * x + y * y);
}

void CType1Font::GetFamilyName(WString& name) {
  if (m_hasOverride) {
    name = m_nameOverride;
    return;
  }
  name = OS::CSystemTools::Instance()->MultiByteToWide(
      m_fontName.data(), static_cast<int32_t>(m_fontName.size()), OS::CodePageUtf8);
}

void CType1Font::GetPostScriptName(WString& name) { GetFamilyName(name); }

uint16_t CType1Font::GlyphIdFromName(uint32_t, const char* name, const char16_t*) {
  return static_cast<uint16_t>(FindSeacGlyph(name));
}

bool CType1Font::GetGlyphNames(tq_set<AString>& names) {
  for (const auto& entry : m_names) names.insert(entry.first);
  return true;
}

bool CType1Font::GetBuiltinEncoding(AString (&names)[256]) {
  if (!m_customEncoding) return false;
  for (uint32_t code = 0; code < 256; ++code) names[code] = m_encoding[code];
  return true;
}

}  // namespace TQ
