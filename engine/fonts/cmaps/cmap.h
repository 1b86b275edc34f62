#pragma once
// Code-to-CID maps: the encoding CMaps of composite fonts.

#include <cstdint>

#include "engine/fonts/cmaps/cmap_base.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

class ICMap : public IRefObject {
 public:
  // Reads one code from the bytes [data, end) and returns the position after it; null when no
  // code can be read (no bytes left, or fewer than a fixed code length).
  virtual const uint8_t* NextCode(const uint8_t* data, const uint8_t* end, uint32_t& code) const = 0;
  // The CID of `code` (16 bits), or `defaultCID` when neither this map nor its parents map it.
  virtual uint32_t CodeToCID(uint32_t code, uint32_t defaultCID) const = 0;
  // The map is the two-byte identity: CID = big-endian value of the code's two bytes, and the
  // code map is empty.
  virtual bool IsIdentity() const = 0;
  // This map's own entries (code → CID, values not yet cut to 16 bits); the parent's are not
  // included.
  virtual const CMapCodeMap& GetCodeMap() const = 0;

 protected:
  ~ICMap() = default;
};

class CCMap final : public CRefCounter<ICMap>, public CCMapBase {
 public:
  // Reads the CMap text of `stream` (ErrorInvalidFormat for malformed text) over `parent`
  // (may be null; a reference is kept). Without a stream: the two-byte identity map.
  CCMap(IStream* stream, ICMap* parent);
  ~CCMap() override;

  const uint8_t* NextCode(const uint8_t* data, const uint8_t* end, uint32_t& code) const override;
  uint32_t CodeToCID(uint32_t code, uint32_t defaultCID) const override;
  bool IsIdentity() const override { return m_identity; }
  const CMapCodeMap& GetCodeMap() const override { return m_codes; }

  ICMap* GetParent() const { return m_parent.Get(); }

 protected:
  bool ReadSection(CCMapReader& reader, std::string_view keyword) override;
  void ReadComment(std::string_view comment) override;

 private:
  // cidrange (notdef false) and notdefrange (notdef true).
  void ReadCIDRanges(CCMapReader& reader, bool notdef);
  void ReadCIDChars(CCMapReader& reader);
  void CheckIdentity();
  // Large maps also keep their codes up to 0xFFFF in a table: one load per lookup.
  void BuildTwoByteTable();

  ISmartPtr<ICMap> m_parent;
  // Indexed by code: the CID with bit 16 set, or 0 for an unmapped code. Empty for small maps.
  tq_array<uint32_t> m_twoByte;
};

}  // namespace TQ
