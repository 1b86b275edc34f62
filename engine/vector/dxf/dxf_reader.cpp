/*
 * Turns a run of group code and value pairs into header maps, table records and entities by moving
 * one cursor forward over a contiguous byte range. The constructor fixes that range and decides
 * between text and binary; Read then walks the sections and hands each to a reader that consumes
 * the section up to and including its ENDSEC. All of them share the cursor, so the value of a pair
 * must be consumed exactly once, by a typed reader or by SkipValue, before the next group code is
 * read. ReadString leaves its text in m_value, which the next call overwrites.
 */
#include "engine/vector/dxf/dxf_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace DXF {

namespace {

constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // and the NUL that ends it
// 18 visible characters and blanks, CR, LF, 0x1A and the terminating NUL make 22, which is also
// the size of the array, so a comparison of this length stays inside it.
constexpr size_t kSentinelSize = 22;

// Being noreturn, it can end a branch of a value-returning function without a dummy return.
[[noreturn]] void Malformed() { ThrowEngineError(ErrorInvalidFormat); }

// Decides how many bytes a value takes in a binary drawing and which typed reader fits it. In text
// drawings a value is one line whatever its type.
enum class ValueType { String, Real, Int16, Bool, Int32, Int64, Chunk, Unknown };

// The type of a group code's value. In binary drawings booleans take one byte and the binary
// chunks (thumbnails, proxy graphics, extended binary data) are a length byte and that many bytes.
ValueType TypeOf(int32_t code) {
  // The gap at 1004 is deliberate: that code holds a binary chunk, although 1000 to 1003 and 1005
  // to 1009 around it are strings.
  if ((code >= 0 && code <= 9) || (code >= 100 && code <= 102) || code == 105 ||
      (code >= 300 && code <= 309) || (code >= 320 && code <= 369) || (code >= 390 && code <= 399) ||
      (code >= 410 && code <= 419) || (code >= 430 && code <= 439) || (code >= 470 && code <= 481) ||
      (code >= 999 && code <= 1003) || (code >= 1005 && code <= 1009))
    return ValueType::String;
  if ((code >= 310 && code <= 319) || code == 1004) return ValueType::Chunk;
  if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
      (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
    return ValueType::Real;
  if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289) ||
      (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070))
    return ValueType::Int16;
  if (code >= 290 && code <= 299) return ValueType::Bool;
  if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) ||
      code == 1071)
    return ValueType::Int32;
  if (code >= 160 && code <= 169) return ValueType::Int64;
  // Negative codes and gaps between the ranges end here. A binary value of this type has no known
  // width, so SkipValue raises an error, while a text drawing just passes over the line.
  return ValueType::Unknown;
}

// The names form one list separated by single blanks. Where a list is split over several literals,
// each piece but the last must end in a blank, or the names on either side of the break would join
// into one.
struct VariableGroup {
  int32_t code;
  const char* names;
};

// Header variables by the group code of their value.
constexpr VariableGroup kVariables[] = {
    {1, "$ACADVER $DIMAPOST $DIMBLK $DIMBLK1 $DIMBLK2 $DIMLDRBLK $DIMPOST $HYPERLINKBASE $MENU $PROJECTNAME"},
    {2,
     "$CMLSTYLE $DIMSTYLE $FINGERPRINTGUID $PUCSBASE $PUCSNAME $PUCSORTHOREF $UCSBASE $UCSNAME $UCSORTHOREF "
     "$VERSIONGUID"},
    {3, "$DWGCODEPAGE"},
    {5, "$HANDSEED"},
    {6, "$CELTYPE"},
    {7, "$DIMTXSTY $TEXTSTYLE"},
    {8, "$CLAYER"},
    {40,
     "$CELTSCALE $CHAMFERA $CHAMFERB $CHAMFERC $CHAMFERD $CMLSCALE $DIMALTF $DIMALTRND $DIMASZ $DIMCEN "
     "$DIMDLE "
     "$DIMDLI $DIMEXE $DIMEXO $DIMFAC $DIMGAP $DIMLFAC $DIMRND $DIMSCALE $DIMTFAC $DIMTM $DIMTP $DIMTSZ "
     "$DIMTVP "
     "$DIMTXT $ELEVATION $FILLETRAD $LTSCALE $PDSIZE $PELEVATION $PLINEWID $PSVPSCALE $SHADOWPLANELOCATION "
     "$SKETCHINC $TDCREATE $TDINDWG $TDUCREATE $TDUPDATE $TDUSRTIMER $TDUUPDATE $TEXTSIZE $THICKNESS "
     "$TRACEWID "
     "$USERR1 $USERR2 $USERR3 $USERR4 $USERR5 $VIEWSIZE"},
    {50, "$ANGBASE $SNAPANG"},
    {62, "$CECOLOR $INTERFERECOLOR"},
    {70,
     "$ACADMAINTVER $ANGDIR $ATTMODE $AUNITS $AUPREC $CMLJUST $DIMADEC $DIMALT $DIMALTD $DIMALTTD $DIMALTTZ "
     "$DIMALTU $DIMALTZ $DIMASO $DIMATFIT $DIMAUNIT $DIMAZIN $DIMCLRD $DIMCLRE $DIMCLRT $DIMDEC $DIMDSEP "
     "$DIMJUST "
     "$DIMLIM $DIMLUNIT $DIMLWD $DIMLWE $DIMSAH $DIMSD1 $DIMSD2 $DIMSE1 $DIMSE2 $DIMSHO $DIMSOXD $DIMTAD "
     "$DIMTDEC "
     "$DIMTIH $DIMTIX $DIMTMOVE $DIMTOFL $DIMTOH $DIMTOL $DIMTOLJ $DIMTZIN $DIMUPT $DIMZIN $DISPSILH "
     "$FILLMODE "
     "$INSUNITS $INTERSECTIONCOLOR $LIMCHECK $LUNITS $LUPREC $MAXACTVP $MEASUREMENT $MIRRTEXT $OBSCOLOR "
     "$ORTHOMODE $PDMODE $PLIMCHECK $PLINEGEN $PROXYGRAPHICS $PSLTSCALE $PUCSORTHOVIEW $QTEXTMODE $REGENMODE "
     "$SHADEDGE $SHADEDIF $SKPOLY $SPLINESEGS $SPLINETYPE $SURFTAB1 $SURFTAB2 $SURFTYPE $SURFU $SURFV "
     "$TILEMODE "
     "$TREEDEPTH $UCSORTHOVIEW $UNITMODE $USERI1 $USERI2 $USERI3 $USERI4 $USERI5 $USRTIMER $VISRETAIN "
     "$WORLDVIEW "
     "$FASTZOOM $GRIDMODE $SNAPISOPAIR $SNAPMODE $SNAPSTYLE"},
    {280, "$CSHADOW $DIMASSOC $ENDCAPS $HALOGAP $INDEXCTL $JOINSTYLE $OBSLTYPE $SORTENTS"},
    {290, "$EXTNAMES $HIDETEXT $INTERSECTIONDISPLAY $LWDISPLAY $PSTYLEMODE $XCLIPFRAME $XEDIT"},
    {345, "$INTERFEREOBJVS"},
    {346, "$INTERFEREVPVS"},
    {349, "$DRAGVS"},
    {370, "$CELWEIGHT"},
    {380, "$CEPSNTYPE"},
    {390, "$CEPSNID"},
    {kHeader2DPoint, "$LIMMAX $LIMMIN $PLIMMAX $PLIMMIN $GRIDUNIT $SNAPBASE $SNAPUNIT $VIEWCTR"},
    {kHeader3DPoint,
     "$EXTMAX $EXTMIN $INSBASE $PEXTMAX $PEXTMIN $PINSBASE $PUCSORG $PUCSORGBACK $PUCSORGBOTTOM "
     "$PUCSORGFRONT "
     "$PUCSORGLEFT $PUCSORGRIGHT $PUCSORGTOP $PUCSXDIR $PUCSYDIR $UCSORG $UCSORGBACK $UCSORGBOTTOM "
     "$UCSORGFRONT "
     "$UCSORGLEFT $UCSORGRIGHT $UCSORGTOP $UCSXDIR $UCSYDIR $VIEWDIR"},
};

// Built on the first call and shared by every reader afterwards; initialisation of a local static
// runs once even when threads race to it.
const std::unordered_map<std::string, int32_t>& VariableTable() {
  static const std::unordered_map<std::string, int32_t> table = [] {
    std::unordered_map<std::string, int32_t> map;
    for (const VariableGroup& group : kVariables) {
      std::string_view names(group.names);
      while (!names.empty()) {
        const size_t blank = names.find(' ');
        // With "$CMLSTYLE $DIMSTYLE" the blank is at 9, so the first 9 characters become a key and
        // the rest starts at 10. For the last name the position is npos and substr takes all that
        // is left. A name listed twice would keep its first code, since emplace does not
        // overwrite.
        map.emplace(std::string(names.substr(0, blank)), group.code);
        // The npos case needs its own branch: npos + 1 wraps to 0, which would yield the same view
        // again and never end the loop.
        names = blank == std::string_view::npos ? std::string_view() : names.substr(blank + 1);
      }
    }
    return map;
  }();
  return table;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Copies byte by byte because values in a binary drawing sit at any offset, where a direct typed
// read could be misaligned. Nothing is swapped, so it relies on a little-endian host. The caller
// must have secured sizeof(T) bytes, which Take does.
template <class T>
T LoadLE(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

// Works on the stream's own buffer when that covers everything from the position to the end, and
// otherwise on a private copy in m_copy. In the first case the cursor points into memory the
// stream provides, which has to stay valid while the reader is in use.
CDXFReader::CDXFReader(IStream* stream, IDXFCallback* callback) : m_stream(stream), m_callback(callback) {
  m_value.reserve(256);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  const uint64_t size = stream->GetSize();
  const uint64_t position = stream->GetPosition();
  // A position at or past the end means nothing is left; the plain unsigned difference would wrap
  // to a huge size.
  const uint64_t remaining = position < size ? size - position : 0;
  uint64_t available = 0;
  const uint8_t* buffer = remaining ? stream->GetBuffer(available, position) : nullptr;
  if (!buffer || available < remaining) {
    // The copy is made only within the engine's cache budget.
    if (remaining > uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 8192 ||
        remaining > std::numeric_limits<size_t>::max() / 2)
      ThrowEngineError(ErrorOutOfMemory);
    m_copy.resize(static_cast<size_t>(remaining));
    uint64_t done = 0;
    while (done < remaining) {
      // The read count is a 32-bit number, so larger drawings are fetched in pieces of at most
      // 2^30 bytes.
      const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(remaining - done, 1u << 30));
      const uint32_t got = stream->Read(m_copy.data() + done, chunk);
      // A stream that delivers less than its stated size is not an error here: the copy is cut to
      // the bytes received and parsing ends there.
      if (got == 0) break;
      done += got;
    }
    m_copy.resize(static_cast<size_t>(done));
    buffer = m_copy.data();
    available = done;
  } else {
    // The buffer may reach further than the stream's end as measured above, so the range is cut to
    // the measured length.
    available = remaining;
  }
  m_cursor = buffer;
  m_end = buffer + available;
  // The length is tested first so that the comparison never runs past a short range. After the
  // sentinel, one-byte codes show as 00 'S', two-byte codes as 00 00 'S'; the second byte tells
  // them apart.
  if (available >= kSentinelSize && std::memcmp(buffer, kSentinel, kSentinelSize) == 0) {
    m_binary = true;
    m_cursor += kSentinelSize;
    // The first pair is code 0 and "SECTION": after a one-byte code its text follows at once.
    m_shortCodes = m_end - m_cursor >= 2 && m_cursor[0] == 0 && m_cursor[1] == 'S';
  }
}

CDXFReader::~CDXFReader() = default;

// The result may also be kHeader2DPoint or kHeader3DPoint. Both lie above the 16-bit range of real
// group codes, so they cannot be confused with a code read from the drawing.
int32_t CDXFReader::HeaderVariableCode(const std::string& name) const {
  const auto& table = VariableTable();
  const auto found = table.find(name);
  return found == table.end() ? -1 : found->second;
}

// Compares the size with what remains rather than advancing first, so the cursor never leaves the
// range. A size of 0 is valid and moves nothing, as happens with an empty chunk.
const uint8_t* CDXFReader::Take(size_t size) {
  if (static_cast<size_t>(m_end - m_cursor) < size) Malformed();
  const uint8_t* at = m_cursor;
  m_cursor += size;
  return at;
}

// Accepts trailing blanks and an optional CR, then insists on LF. Anything else after a number,
// such as the "x" in "12x", raises an error, and so does data that ends without a line end.
// ReadString is more lenient and takes an unterminated last line.
void CDXFReader::EndTextLine() {
  const uint8_t* p = m_cursor;
  const uint8_t* const end = m_end;
  while (p < end && IsBlank(*p)) ++p;
  if (p < end && *p == '\r') ++p;
  if (p == end || *p != '\n') Malformed();
  m_cursor = p + 1;
}

int64_t CDXFReader::ReadTextInteger(int64_t low, int64_t high) {
  const uint8_t* p = m_cursor;
  const uint8_t* const end = m_end;
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end || !IsDigit(*p)) Malformed();
  // A value beyond the type's range is a damaged file, never another value.
  const int64_t limit = negative ? -low : high;
  int64_t value = 0;
  for (; p < end && IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Testing after each digit keeps the value near the limit, so a long run of digits is refused
    // long before 64 bits could overflow. Leading zeros do no harm.
    if (value > limit) Malformed();
  }
  m_cursor = p;
  EndTextLine();
  return negative ? -value : value;
}

int32_t CDXFReader::ReadGroupCode() {
  if (!m_binary) return static_cast<int32_t>(ReadTextInteger(INT16_MIN, INT16_MAX));
  if (m_shortCodes) {
    const uint8_t code = *Take(1);
    // In the one-byte form 255 is an escape announcing a two-byte code: FF E8 03 gives 232 + 3 *
    // 256 = 1000. Without it, codes above 254 could not be written.
    if (code != 255) return code;
  }
  return LoadLE<int16_t>(Take(2));
}

int32_t CDXFReader::ReadInt16() {
  // Text is held to the same range as the two-byte binary form, so both encodings accept the same
  // values.
  if (!m_binary) return static_cast<int32_t>(ReadTextInteger(INT16_MIN, INT16_MAX));
  return LoadLE<int16_t>(Take(2));
}

int32_t CDXFReader::ReadInt32() {
  if (!m_binary) return static_cast<int32_t>(ReadTextInteger(INT32_MIN, INT32_MAX));
  return LoadLE<int32_t>(Take(4));
}

// In text it scans the number by hand, gathering a mantissa and digit counts, and then converts by
// a quick division where that is exact or by from_chars where it is not. The scan also finds where
// the number stops, so that the line end can be checked before any conversion.
double CDXFReader::ReadReal() {
  if (m_binary) return LoadLE<double>(Take(8));
  const uint8_t* p = m_cursor;
  const uint8_t* const end = m_end;
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  // The sign is taken off here and applied to the result, because from_chars does not accept a
  // leading plus.
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const uint8_t* digits = p;
  // The first 19 digits gathered on the way (more and the sum is not used).
  uint64_t mantissa = 0;
  uint32_t integerDigits = 0;
  uint32_t fractionDigits = 0;
  // Digits past the 19th are still counted but no longer added: 19 digits stay below 10^19 and fit
  // 64 bits, a 20th might not. The count later rules out the quick path for such numbers.
  for (; p < end && IsDigit(*p); ++p, ++integerDigits)
    if (integerDigits < 19) mantissa = mantissa * 10 + (*p - '0');
  bool point = false;
  if (p < end && *p == '.') {
    point = true;
    for (++p; p < end && IsDigit(*p); ++p, ++fractionDigits)
      if (integerDigits + fractionDigits < 19) mantissa = mantissa * 10 + (*p - '0');
  }
  bool exponent = false;
  bool negativeExponent = false;
  if (p < end && (*p == 'E' || *p == 'e')) {
    exponent = true;
    ++p;
    // The exponent's digits are only passed over, as from_chars evaluates them. Its sign is kept
    // to tell overflow from underflow later.
    if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    while (p < end && IsDigit(*p)) ++p;
  }
  const uint8_t* stop = p;
  m_cursor = p;
  // The cursor moves past the line before any conversion, so every return below leaves it at the
  // next pair.
  EndTextLine();
  // An empty line, a lone sign or a lone point reads as 0.
  if (integerDigits + fractionDigits == 0) return 0;
  // The nearest double to the decimal text, so that a text and a binary save of one drawing
  // hold the same numbers. Digits that make an integer below 2^53 over a power of ten up to
  // 10^22 give it in one division, both operands exact; the rest go to the full conversion.
  constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double value = 0;
  // "12.50" gives mantissa 1250 and two fraction digits, hence 1250 / 100 = 12.5. At least one
  // integer digit and at most 19 in all leave no more than 18 fraction digits, which keeps the
  // index inside the table. Forms such as ".5", "5." or "1E3" take the full conversion.
  if (!exponent && integerDigits > 0 && (!point || fractionDigits > 0) &&
      integerDigits + fractionDigits <= 19 && mantissa <= (uint64_t{1} << 53)) {
    value = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
    return negative ? -value : value;
  }
  const auto result = std::from_chars(reinterpret_cast<const char*>(digits),
                                      reinterpret_cast<const char*>(stop), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // On a range error from_chars leaves the value untouched, so a result is chosen here: 1E400
    // becomes infinity and 1E-400 becomes 0.
    value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc()) {
    // Digits only after the point with an exponent that has no digits, such as "5.e".
    value = 0;
  }
  return negative ? -value : value;
}

// Replaces m_value, so a caller that needs the text beyond the next call must copy it. Binary
// strings are taken as they stand up to the NUL; caret escapes are decoded in text drawings only.
void CDXFReader::ReadString() {
  m_value.clear();
  if (m_binary) {
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(m_cursor, 0, m_end - m_cursor));
    // A string without its NUL runs to the end of the data instead of raising an error.
    const uint8_t* stop = nul ? nul : m_end;
    m_value.assign(reinterpret_cast<const char*>(m_cursor), stop - m_cursor);
    m_cursor = nul ? nul + 1 : m_end;
    return;
  }
  // Marks the beginning of a stretch not yet copied. Plain characters are appended a stretch at a
  // time, when an escape or the line end is met.
  const uint8_t* start = m_cursor;
  while (!AtEnd()) {
    const uint8_t c = *m_cursor;
    if (c == '\n') break;
    if (c == '\r' || c == '^') {
      m_value.append(reinterpret_cast<const char*>(start), m_cursor - start);
      if (c == '\r') {
        if (m_cursor + 1 >= m_end || m_cursor[1] != '\n') Malformed();
        ++m_cursor;
        // Leaves an empty stretch at the LF, so the append after the loop adds nothing and the
        // final step moves over the LF. The CR never enters the value.
        start = m_cursor;
        break;
      }
      if (m_cursor + 1 >= m_end) Malformed();
      const uint8_t next = m_cursor[1];
      if (next == ' ') {
        m_value.push_back('^');
      } else if (next == '?') {
        m_value.push_back(127);
      } else if (next >= 64 && next <= 95) {
        // Maps '@' to '_' onto control characters 0 to 31: "a^Ib" becomes a, a tab (73 - 64 = 9)
        // and b. A caret right before the line end matches no form and is refused.
        m_value.push_back(static_cast<char>(next - 64));
      } else {
        Malformed();
      }
      m_cursor += 2;
      start = m_cursor;
      continue;
    }
    ++m_cursor;
  }
  m_value.append(reinterpret_cast<const char*>(start), m_cursor - start);
  // Steps over the LF. At the end of the data there is none, and the last line counts as complete.
  if (!AtEnd()) ++m_cursor;
}

// Must consume exactly what the pair holds, because the next read takes whatever follows as a
// group code.
void CDXFReader::SkipValue(int32_t code) {
  if (!m_binary) {
    const uint8_t* lf = static_cast<const uint8_t*>(std::memchr(m_cursor, '\n', m_end - m_cursor));
    m_cursor = lf ? lf + 1 : m_end;
    return;
  }
  switch (TypeOf(code)) {
    case ValueType::String: {
      const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(m_cursor, 0, m_end - m_cursor));
      m_cursor = nul ? nul + 1 : m_end;
      break;
    }
    case ValueType::Chunk:
      // The inner call reads the length byte and the outer one passes over that many bytes, 0 to
      // 255.
      Take(*Take(1));
      break;
    case ValueType::Real:
    case ValueType::Int64:
      Take(8);
      break;
    case ValueType::Int16:
      Take(2);
      break;
    case ValueType::Bool:
      Take(1);
      break;
    case ValueType::Int32:
      Take(4);
      break;
    case ValueType::Unknown:
      // Without a width the start of the next pair cannot be found.
      Malformed();
  }
}

// Only code 0 is compared with ENDSEC, so the same word as the value of another code does not end
// the section. If the data runs out first, it returns quietly.
void CDXFReader::SkipSection() {
  while (!AtEnd()) {
    const int32_t code = ReadGroupCode();
    if (code == 0) {
      ReadString();
      if (ValueIs("ENDSEC")) return;
    } else {
      SkipValue(code);
    }
  }
}

void CDXFReader::Read() {
  // A drawing that stops without its EOF keeps what was read up to there.
  while (!AtEnd()) {
    if (!m_binary) {
      // Blank lines after the last pair are no pair.
      const uint8_t* probe = m_cursor;
      while (probe < m_end && (IsBlank(*probe) || *probe == '\r' || *probe == '\n')) ++probe;
      // Without this check, trailing empty lines would go to ReadGroupCode, which raises an error
      // when it finds no digit.
      if (probe == m_end) return;
    }
    const int32_t code = ReadGroupCode();
    // Comments may stand between sections.
    if (code == 999) {
      ReadString();
      continue;
    }
    if (code != 0) Malformed();
    ReadString();
    if (ValueIs("EOF")) return;
    if (!ValueIs("SECTION")) Malformed();
    // A section's name must be the pair directly after SECTION.
    if (ReadGroupCode() != 2) Malformed();
    ReadString();
    if (ValueIs("HEADER")) {
      ReadHeader();
      // Called once the section reader has returned, so the header maps are filled by then. The
      // callback may be null; the results stay available through the accessors.
      if (m_callback) m_callback->OnHeader();
    } else if (ValueIs("TABLES")) {
      ReadTables();
      if (m_callback) m_callback->OnTables();
    } else if (ValueIs("ENTITIES")) {
      ReadEntities();
    } else {
      SkipSection();
    }
  }
}

// Keeps two pieces of state between pairs: the variable's name from code 9 and the code its value
// should have. Single values are stored as they are read; a point is spread over several pairs and
// is stored when the next code 9 or 0 shows that it is complete.
void CDXFReader::ReadHeader() {
  std::string name;
  int32_t expected = -1;
  double point[3] = {0, 0, 0};
  auto storePoint = [&] {
    if (expected == kHeader2DPoint) m_headerPoints2[name] = {point[0], point[1]};
    if (expected == kHeader3DPoint) m_headerPoints3[name] = {point[0], point[1], point[2]};
    expected = -1;
  };
  while (!AtEnd()) {
    const int32_t code = ReadGroupCode();
    if (code == 0 || code == 9) {
      // Has to run before the name is replaced, since it stores the pending point under the old
      // one. It also clears the expected code, so values after an unexpected code 0 are skipped
      // until the next variable.
      storePoint();
      ReadString();
      if (code == 0) {
        if (ValueIs("ENDSEC")) return;
        continue;
      }
      name = m_value;
      // A name missing from the table gives -1, which matches no branch below, so its values are
      // skipped.
      expected = HeaderVariableCode(name);
      // Coordinates the drawing omits therefore read as 0 and are not carried over from the
      // previous point.
      point[0] = point[1] = point[2] = 0;
      continue;
    }
    if (expected == kHeader2DPoint || expected == kHeader3DPoint) {
      // For $LIMMAX, code 10 with 420 and code 20 with 297 are stored as {420, 297}. A code 30
      // under a 2D variable gets -1 and is skipped.
      const int32_t axis = code == 10                                 ? 0
                           : code == 20                               ? 1
                           : code == 30 && expected == kHeader3DPoint ? 2
                                                                      : -1;
      if (axis >= 0) {
        point[axis] = ReadReal();
        continue;
      }
    } else if (expected >= 0 && code == expected) {
      // Each handled type ends in continue, which goes on to the next pair of the outer loop. Only
      // a break reaches SkipValue below, so no value is consumed twice.
      switch (TypeOf(code)) {
        case ValueType::String:
          ReadString();
          m_headerTexts[name] = m_value;
          continue;
        case ValueType::Real:
          m_headerReals[name] = ReadReal();
          continue;
        case ValueType::Int16:
          m_headerInts[name] = ReadInt16();
          continue;
        case ValueType::Bool:
          // A boolean is a single byte in binary but an ordinary integer line in text.
          m_headerInts[name] = m_binary ? *Take(1) : ReadInt16();
          continue;
        default:
          break;
      }
    }
    SkipValue(code);
  }
}

// A value of a table record: reals and integers by the code's type, everything else skipped.
void CDXFReader::ReadRecordValue(int32_t code, double& real, int32_t& integer) {
  // Consumes the value even when the caller has no use for its code. The output that does not
  // match the type is left alone, which is why the caller sets both to 0 first.
  switch (TypeOf(code)) {
    case ValueType::Real:
      real = ReadReal();
      break;
    case ValueType::Int16:
      integer = ReadInt16();
      break;
    case ValueType::Bool:
      integer = m_binary ? *Take(1) : ReadInt16();
      break;
    case ValueType::Int32:
      integer = ReadInt32();
      break;
    default:
      SkipValue(code);
      break;
  }
}

// A record is appended as soon as its code 0 is seen and then filled in place through back(), so
// one cut off by the end of the data stays in the list with the fields read so far.
void CDXFReader::ReadTables() {
  enum { None, Ucs, View, VPort } record = None;
  while (!AtEnd()) {
    const int32_t code = ReadGroupCode();
    if (code == 0) {
      ReadString();
      if (ValueIs("ENDSEC")) return;
      // TABLE, ENDTAB and records of other kinds all end the current record. This matters for "0
      // TABLE, 2 VPORT": that code 2 names the table, and with no open record it is skipped.
      record = None;
      if (ValueIs("UCS")) {
        record = Ucs;
        m_ucs.emplace_back();
      } else if (ValueIs("VIEW")) {
        record = View;
        m_views.emplace_back();
      } else if (ValueIs("VPORT")) {
        record = VPort;
        m_vports.emplace_back();
      }
      continue;
    }
    if (record == None) {
      SkipValue(code);
      continue;
    }
    // The name is taken before ReadRecordValue, which would skip it as a string.
    if (code == 2) {
      ReadString();
      if (record == Ucs) m_ucs.back().name = m_value;
      if (record == View) m_views.back().name = m_value;
      if (record == VPort) m_vports.back().name = m_value;
      continue;
    }
    double real = 0;
    int32_t integer = 0;
    ReadRecordValue(code, real, integer);
    if (record == Ucs) {
      UCSRecord& r = m_ucs.back();
      // In a point's codes the last digit picks the point and the tens digit the axis: 11, 21 and
      // 31 are x, y and z of xAxis.
      switch (code) {
        case 10:
          r.origin.x = real;
          break;
        case 20:
          r.origin.y = real;
          break;
        case 30:
          r.origin.z = real;
          break;
        case 11:
          r.xAxis.x = real;
          break;
        case 21:
          r.xAxis.y = real;
          break;
        case 31:
          r.xAxis.z = real;
          break;
        case 12:
          r.yAxis.x = real;
          break;
        case 22:
          r.yAxis.y = real;
          break;
        case 32:
          r.yAxis.z = real;
          break;
        case 13:
          r.orthoOrigin.x = real;
          break;
        case 23:
          r.orthoOrigin.y = real;
          break;
        case 33:
          r.orthoOrigin.z = real;
          break;
        case 70:
          r.flags = integer;
          break;
        case 71:
          r.orthoType = integer;
          break;
        case 146:
          r.elevation = real;
          break;
        default:
          break;
      }
    } else if (record == View) {
      ViewRecord& r = m_views.back();
      // Codes have their own meaning in each kind of record: 12 and 22 belong to the target here
      // but to the centre in a VPORT, and the height is code 40 here but 45 there.
      switch (code) {
        case 10:
          r.centreX = real;
          break;
        case 20:
          r.centreY = real;
          break;
        case 11:
          r.direction.x = real;
          break;
        case 21:
          r.direction.y = real;
          break;
        case 31:
          r.direction.z = real;
          break;
        case 12:
          r.target.x = real;
          break;
        case 22:
          r.target.y = real;
          break;
        case 32:
          r.target.z = real;
          break;
        case 40:
          r.height = real;
          break;
        case 41:
          r.width = real;
          break;
        case 42:
          r.lensLength = real;
          break;
        case 43:
          r.frontClip = real;
          break;
        case 44:
          r.backClip = real;
          break;
        case 50:
          r.twist = real;
          break;
        case 70:
          r.flags = integer;
          break;
        case 71:
          r.viewMode = integer;
          break;
        case 72:
          r.ownUCS = integer != 0;
          break;
        case 73:
          r.cameraPlottable = integer != 0;
          break;
        case 281:
          r.renderMode = integer;
          break;
        default:
          break;
      }
    } else {
      // Only VPort can remain, since pairs outside a record were skipped above.
      VPortRecord& r = m_vports.back();
      switch (code) {
        case 10:
          r.lowerLeft[0] = real;
          break;
        case 20:
          r.lowerLeft[1] = real;
          break;
        case 11:
          r.upperRight[0] = real;
          break;
        case 21:
          r.upperRight[1] = real;
          break;
        case 12:
          r.centre[0] = real;
          break;
        case 22:
          r.centre[1] = real;
          break;
        case 13:
          r.snapBase[0] = real;
          break;
        case 23:
          r.snapBase[1] = real;
          break;
        case 14:
          r.snapSpacing[0] = real;
          break;
        case 24:
          r.snapSpacing[1] = real;
          break;
        case 15:
          r.gridSpacing[0] = real;
          break;
        case 25:
          r.gridSpacing[1] = real;
          break;
        case 16:
          r.direction.x = real;
          break;
        case 26:
          r.direction.y = real;
          break;
        case 36:
          r.direction.z = real;
          break;
        case 17:
          r.target.x = real;
          break;
        case 27:
          r.target.y = real;
          break;
        case 37:
          r.target.z = real;
          break;
        case 42:
          r.lensLength = real;
          break;
        case 43:
          r.frontClip = real;
          break;
        case 44:
          r.backClip = real;
          break;
        case 45:
          r.height = real;
          break;
        case 50:
          r.snapRotation = real;
          break;
        case 51:
          r.twist = real;
          break;
        case 70:
          r.flags = integer;
          break;
        case 72:
          r.circleZoom = integer;
          break;
        default:
          break;
      }
    }
  }
}

// Holds one entity at a time. Its pairs are passed on as they come, and the callback receives it
// when the next code 0, or the end of the data, shows that nothing more will follow.
void CDXFReader::ReadEntities() {
  ISmartPtr<IEntity> current;
  auto finish = [&] {
    if (current && m_callback) m_callback->OnEntity(current.Get());
    // Drops the reader's reference after delivery, so a second finish does not deliver the same
    // entity again.
    current = nullptr;
  };
  while (!AtEnd()) {
    const int32_t code = ReadGroupCode();
    if (code == 0) {
      // Comes before the ENDSEC test, so the section's last entity is delivered too.
      finish();
      ReadString();
      if (ValueIs("ENDSEC")) return;
      current = CreateEntity(EntityKindOf(m_value.data(), m_value.size()));
      continue;
    }
    // Covers pairs before the first code 0 and any entity for which CreateEntity gave nothing.
    if (!current) {
      SkipValue(code);
      continue;
    }
    // These ranges have to agree with TypeOf. In binary a reader of the wrong width would leave
    // the cursor inside the value, and the next group code would be read from there. Codes outside
    // the ranges, such as 100 or 370, go to SkipValue and do not reach the entity.
    if (code >= 1 && code <= 9) {
      ReadString();
      current->SetString(code, m_value);
    } else if ((code >= 10 && code <= 59) || (code >= 210 && code <= 239)) {
      current->SetReal(code, ReadReal());
    } else if (code >= 60 && code <= 79) {
      current->SetInt(code, ReadInt16());
    } else if (code >= 90 && code <= 99) {
      current->SetInt(code, ReadInt32());
    } else {
      SkipValue(code);
    }
  }
  // The data ended inside the section: the last entity is complete as far as it goes.
  finish();
}

}  // namespace DXF
}  // namespace TQ
