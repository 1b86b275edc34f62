#pragma once
// Reads a DXF drawing, text or binary, held whole in memory: HEADER variables, the UCS, VIEW and
// VPORT table records, and one entity record per entity of the ENTITIES section, each handed to
// the callback when it is complete. Other sections are skipped. Malformed numbers, line ends,
// escapes, value types or section structure raise ErrorInvalidFormat; the reader never
// resynchronises.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/vector/dxf/dxf_entity.h"

namespace TQ {

class IStream;

namespace DXF {

class IDXFCallback {
 public:
  virtual void OnHeader() = 0;
  virtual void OnTables() = 0;
  // A finished entity; the callback may keep its own reference.
  virtual void OnEntity(IEntity* entity) = 0;

 protected:
  ~IDXFCallback() = default;
};

struct UCSRecord {
  std::string name;
  Point3 origin, xAxis, yAxis, orthoOrigin;
  int32_t flags = 0, orthoType = 0;
  double elevation = 0;
};

struct ViewRecord {
  std::string name;
  double centreX = 0, centreY = 0;
  Point3 direction, target;
  double height = 0, width = 0, lensLength = 0, frontClip = 0, backClip = 0, twist = 0;
  int32_t flags = 0, viewMode = 0, renderMode = 0;
  bool ownUCS = false, cameraPlottable = false;
};

struct VPortRecord {
  std::string name;
  double lowerLeft[2] = {0, 0}, upperRight[2] = {0, 0}, centre[2] = {0, 0};
  double snapBase[2] = {0, 0}, snapSpacing[2] = {0, 0}, gridSpacing[2] = {0, 0};
  Point3 direction, target;
  double lensLength = 0, frontClip = 0, backClip = 0, height = 0, snapRotation = 0, twist = 0;
  int32_t flags = 0, circleZoom = 0;
};

// Markers in the header variable table for point-valued variables.
constexpr int32_t kHeader2DPoint = 0x2000A;
constexpr int32_t kHeader3DPoint = 0x3000A;

class CDXFReader {
 public:
  // Loads the stream from its position to its end; a binary drawing is told by its sentinel.
  CDXFReader(IStream* stream, IDXFCallback* callback);
  virtual ~CDXFReader();
  CDXFReader(const CDXFReader&) = delete;
  CDXFReader& operator=(const CDXFReader&) = delete;

  // Reads the whole drawing; returns at EOF, or at the end of the data where the EOF is missing.
  void Read();

  bool IsBinary() const { return m_binary; }

  // The variable table: name to the group code of its value (-1 for names it does not hold).
  int32_t HeaderVariableCode(const std::string& name) const;

  const std::map<std::string, std::string>& HeaderTexts() const { return m_headerTexts; }
  const std::map<std::string, double>& HeaderReals() const { return m_headerReals; }
  const std::map<std::string, int32_t>& HeaderInts() const { return m_headerInts; }
  const std::map<std::string, std::pair<double, double>>& HeaderPoints2D() const { return m_headerPoints2; }
  const std::map<std::string, Point3>& HeaderPoints3D() const { return m_headerPoints3; }
  const std::vector<UCSRecord>& UCSRecords() const { return m_ucs; }
  const std::vector<ViewRecord>& ViewRecords() const { return m_views; }
  const std::vector<VPortRecord>& VPortRecords() const { return m_vports; }

 protected:
  int32_t ReadGroupCode();
  int32_t ReadInt16();
  int32_t ReadInt32();
  double ReadReal();
  // Into the current value.
  void ReadString();
  void SkipValue(int32_t code);
  void SkipSection();
  void ReadHeader();
  void ReadTables();
  void ReadEntities();

  const std::string& CurrentValue() const { return m_value; }

 private:
  bool AtEnd() const { return m_cursor >= m_end; }
  bool ValueIs(const char* text) const { return m_value == text; }
  int64_t ReadTextInteger(int64_t low, int64_t high);
  void EndTextLine();
  void ReadRecordValue(int32_t code, double& real, int32_t& integer);
  // Binary: `size` bytes must remain.
  const uint8_t* Take(size_t size);

  ISmartPtr<IStream> m_stream;
  IDXFCallback* m_callback;
  const uint8_t* m_cursor = nullptr;
  const uint8_t* m_end = nullptr;
  bool m_binary = false;
  // Binary drawings of the oldest versions write one-byte group codes.
  bool m_shortCodes = false;
  std::string m_value;
  std::vector<uint8_t> m_copy;

  std::map<std::string, std::string> m_headerTexts;
  std::map<std::string, double> m_headerReals;
  std::map<std::string, int32_t> m_headerInts;
  std::map<std::string, std::pair<double, double>> m_headerPoints2;
  std::map<std::string, Point3> m_headerPoints3;
  std::vector<UCSRecord> m_ucs;
  std::vector<ViewRecord> m_views;
  std::vector<VPortRecord> m_vports;
};

}  // namespace DXF
}  // namespace TQ
