/*
 * Turns an EPSG code or well-known text into arrays of numbers for an ellipsoid and a projection.
 * DeriveGeoSystemRecords tries the code first and reads the text only when FromEpsg does not know
 * the code. FromWkt has CWktParser build a tree of WktNode, searches the whole tree for the
 * spheroid, then takes the projection from the direct children of the root. Nothing is reported as
 * an error: what cannot be read keeps its default, so zeros and MapProjectionNone tell the caller
 * what was not found.
 */
#include "engine/pdf/document/measure/geo_system_records.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace TQ {
namespace PDF {

namespace {

// Well-known text of a coordinate system is a few kilobytes; nothing beyond these is read.
constexpr size_t kMaxTextSize = 1 << 20;
// Bounds the recursion of Node, so that deeply nested brackets in a text cannot exhaust the stack.
constexpr int kMaxDepth = 32;

// SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY[...]] has three values, the name at 0 and the
// numbers at 1 and 2, and one child. Keeping children apart means that they do not shift the
// places of the values.
struct WktNode {
  std::string keyword;
  // Quoted texts, numbers and bare words, in order; child nodes apart.
  std::vector<std::string> values;
  std::vector<std::unique_ptr<WktNode>> children;
};

// A lenient recursive parser with a single read position shared by the nested Node calls. It holds
// a view, so the text must outlive it.
class CWktParser {
 public:
  explicit CWktParser(std::string_view text) : m_text(text.substr(0, kMaxTextSize)) {}

  std::unique_ptr<WktNode> Parse() {
    SkipSpace();
    std::string keyword = Word();
    if (keyword.empty()) return nullptr;
    return Node(std::move(keyword), 0);
  }

 private:
  void SkipSpace() {
    while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
  }
  std::string Word() {
    const size_t start = m_at;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      // Sign, point and letters are included so that a number such as -1.5e+3 comes out as one
      // word.
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '+') {
        ++m_at;
      } else {
        break;
      }
    }
    return std::string(m_text.substr(start, m_at - start));
  }
  // KEYWORD already read; at "[" or "(".
  std::unique_ptr<WktNode> Node(std::string keyword, int depth) {
    auto node = std::make_unique<WktNode>();
    node->keyword = std::move(keyword);
    SkipSpace();
    // A keyword without brackets is a node with no values.
    if (m_at >= m_text.size() || (m_text[m_at] != '[' && m_text[m_at] != '(')) return node;
    const char close = m_text[m_at] == '[' ? ']' : ')';
    ++m_at;
    while (m_at < m_text.size()) {
      SkipSpace();
      if (m_at >= m_text.size()) break;
      const char c = m_text[m_at];
      // Either kind of bracket closes the node, whichever one opened it.
      if (c == close || c == ']' || c == ')') {
        ++m_at;
        break;
      }
      if (c == ',') {
        ++m_at;
        continue;
      }
      if (c == '"') {
        const size_t end = m_text.find('"', m_at + 1);
        const size_t stop = end == std::string_view::npos ? m_text.size() : end;
        node->values.emplace_back(m_text.substr(m_at + 1, stop - m_at - 1));
        // Without a closing quote the value runs to the end of the text and this lands one past
        // it, which ends the loops of this call and of its callers.
        m_at = stop + 1;
        continue;
      }
      std::string word = Word();
      if (word.empty()) {
        // Stepping over the character is what keeps the loop moving, since Word consumed nothing.
        ++m_at;  // a character of no meaning here
        continue;
      }
      SkipSpace();
      if (m_at < m_text.size() && (m_text[m_at] == '[' || m_text[m_at] == '(')) {
        // Too deep: moving to the end of the text stops the outer calls as well, and the nodes
        // read so far are kept.
        if (depth + 1 >= kMaxDepth) {
          m_at = m_text.size();
          break;
        }
        node->children.push_back(Node(std::move(word), depth + 1));
      } else {
        node->values.push_back(std::move(word));
      }
    }
    return node;
  }

  std::string_view m_text;
  size_t m_at = 0;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Leaves `value` untouched on failure, so callers keep their default. Characters after the number
// are ignored.
bool Number(const std::string& text, double& value) {
  const char* begin = text.data();
  // std::from_chars does not accept a leading plus.
  if (!text.empty() && text[0] == '+') ++begin;
  double parsed = 0;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), parsed);
  if (error != std::errc() || end == begin || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// Depth first, the node itself included; the first match wins and the case of the keyword counts.
const WktNode* Find(const WktNode& node, const char* keyword, int depth = 0) {
  if (node.keyword == keyword) return &node;
  if (depth >= kMaxDepth) return nullptr;
  for (const auto& child : node.children) {
    if (const WktNode* found = Find(*child, keyword, depth + 1)) return found;
  }
  return nullptr;
}

void SetEllipsoid(GeoSystemRecords& records, double a, double b, double inverseFlattening) {
  records.ellipsoid[kEllipsoidSemiMajor] = a;
  records.ellipsoid[kEllipsoidSemiMinor] = b;
  records.ellipsoid[kEllipsoidInvFlattening] = inverseFlattening;
}

void SetEllipsoidFlattening(GeoSystemRecords& records, double a, double inverseFlattening) {
  // An inverse flattening of 0 stands for a sphere, with both axes equal. Otherwise b = a (1 -
  // 1/f): 6378137 and 298.257223563 give about 6356752.314.
  SetEllipsoid(records, a, inverseFlattening == 0 ? a : a * (1 - 1 / inverseFlattening), inverseFlattening);
}

// Sets the constants shared by the UTM zones. The latitude of origin stays 0 from the reset.
void SetTransverseMercator(GeoSystemRecords& records, double centralMeridian, double falseNorthing) {
  records.projectionKind = MapProjectionTransverseMercator;
  records.projection = {};
  records.projection[1] = centralMeridian;
  records.projection[2] = 500000;
  records.projection[3] = falseNorthing;
  records.projection[8] = 0.9996;
  records.projection[9] = 1;
}

// Web maps: WGS 84 positions taken as they are onto the sphere of the WGS 84 semi-major axis.
void SetPseudoMercator(GeoSystemRecords& records, double a = 6378137.0) {
  SetEllipsoid(records, a, a, 0);
  records.projectionKind = MapProjectionMercator;
  records.projection = {};
  records.projection[8] = 1;
  records.projection[9] = 1;
}

// Leaves the records untouched when it returns false, so FromWkt starts from defaults. The
// geographic codes set only the ellipsoid.
bool FromEpsg(uint32_t epsg, GeoSystemRecords& records) {
  switch (epsg) {
    case 4326:
      SetEllipsoidFlattening(records, 6378137.0, 298.257223563);
      return true;
    case 4269:
      SetEllipsoidFlattening(records, 6378137.0, 298.257222101);
      return true;
    case 4267:
      // Clarke 1866 is defined by its two axes.
      SetEllipsoid(records, 6378206.4, 6356583.8, 294.978698213898);
      return true;
    case 3857:
      SetPseudoMercator(records);
      return true;
    default:
      break;
  }
  if ((epsg >= 32601 && epsg <= 32660) || (epsg >= 32701 && epsg <= 32760)) {
    SetEllipsoidFlattening(records, 6378137.0, 298.257223563);
    // The last two digits are the zone: 32633 gives zone 33 and the central meridian 33 * 6 - 183
    // = 15 degrees. The 327xx codes are the southern zones and differ in the false northing.
    const uint32_t zone = epsg % 100;
    SetTransverseMercator(records, zone * 6.0 - 183.0, epsg >= 32701 ? 10000000.0 : 0.0);
    return true;
  }
  return false;
}

int32_t ProjectionKindOf(const std::string& name, bool twoPoints) {
  const std::string lower = Lower(name);
  if (lower == "transverse_mercator") return MapProjectionTransverseMercator;
  if (lower == "mercator_1sp" || lower == "mercator") return MapProjectionMercator;
  if (lower == "albers_conic_equal_area" || lower == "albers") return MapProjectionAlbers;
  if (lower == "hotine_oblique_mercator_two_point_natural_origin") return MapProjectionObliqueMercator;
  // The plain name also serves the form given by a centre and an azimuth, for which the record has
  // no place, so it counts only when point parameters were seen.
  if (lower == "hotine_oblique_mercator" && twoPoints) return MapProjectionObliqueMercator;
  return MapProjectionNone;
}

// The place of a projection parameter in the record, or -1.
int ParameterSlot(const std::string& name) {
  const std::string lower = Lower(name);
  struct Slot {
    const char* name;
    int slot;
  };
  // Several spellings share a place. Standard parallels and point latitudes share 4 and 6, while 5
  // and 7 hold the point longitudes. Place 9 comes from UNIT and has no entry here.
  static const Slot kSlots[] = {
      {"latitude_of_origin", 0},     {"latitude_of_center", 0},     {"central_meridian", 1},
      {"longitude_of_center", 1},    {"longitude_of_origin", 1},    {"false_easting", 2},
      {"false_northing", 3},         {"standard_parallel_1", 4},    {"standard_parallel_2", 6},
      {"latitude_of_point_1", 4},    {"latitude_of_1st_point", 4},  {"longitude_of_point_1", 5},
      {"longitude_of_1st_point", 5}, {"latitude_of_point_2", 6},    {"latitude_of_2nd_point", 6},
      {"longitude_of_point_2", 7},   {"longitude_of_2nd_point", 7}, {"scale_factor", 8},
  };
  for (const Slot& s : kSlots) {
    if (lower == s.name) return s.slot;
  }
  return -1;
}

void FromWkt(std::string_view text, GeoSystemRecords& records) {
  std::unique_ptr<WktNode> root = CWktParser(text).Parse();
  if (!root) return;
  if (const WktNode* spheroid = Find(*root, "SPHEROID")) {
    double a = 0, inverseFlattening = 0;
    // A spheroid is taken whole or not at all, so a bad number does not leave half an ellipsoid.
    if (spheroid->values.size() >= 3 && Number(spheroid->values[1], a) &&
        Number(spheroid->values[2], inverseFlattening) && a > 0 && inverseFlattening >= 0) {
      SetEllipsoidFlattening(records, a, inverseFlattening);
    }
  }
  // A geographic system ends here with its ellipsoid and no projection.
  if (root->keyword != "PROJCS") return;
  std::string projection;
  bool twoPoints = false;
  std::array<double, 10> values{};
  values[8] = 1;
  values[9] = 1;
  // Only direct children count: the GEOGCS inside a PROJCS has a UNIT of its own, in angle, which
  // must not replace the length unit.
  for (const auto& child : root->children) {
    if (child->keyword == "PROJECTION" && !child->values.empty()) {
      projection = child->values[0];
    } else if (child->keyword == "PARAMETER" && child->values.size() >= 2) {
      double value = 0;
      const int slot = ParameterSlot(child->values[0]);
      if (slot >= 0 && Number(child->values[1], value)) values[slot] = value;
      if (Lower(child->values[0]).find("_point") != std::string::npos) twoPoints = true;
    } else if (child->keyword == "UNIT" && child->values.size() >= 2) {
      double factor = 0;
      if (Number(child->values[1], factor) && factor > 0) values[9] = factor;
    }
  }
  const std::string lower = Lower(projection);
  if (lower == "mercator_auxiliary_sphere" || lower == "popular_visualisation_pseudo_mercator") {
    const double a = records.ellipsoid[kEllipsoidSemiMajor];
    // This resets the ellipsoid to a sphere and clears the projection, so the values from the text
    // have to be copied after it.
    SetPseudoMercator(records, a > 0 ? a : 6378137.0);
    records.projection[2] = values[2];
    records.projection[3] = values[3];
    records.projection[1] = values[1];
    records.projection[9] = values[9];
    return;
  }
  const int32_t kind = ProjectionKindOf(projection, twoPoints);
  // An unknown projection keeps the ellipsoid, but none of the parameters read.
  if (kind == MapProjectionNone) return;
  records.projectionKind = kind;
  records.projection = values;
}

}  // namespace

GeoSystemRecords DeriveGeoSystemRecords(uint32_t epsg, std::string_view wkt) {
  GeoSystemRecords records;
  if (FromEpsg(epsg, records)) return records;
  if (!wkt.empty()) FromWkt(wkt, records);
  return records;
}

}  // namespace PDF
}  // namespace TQ
