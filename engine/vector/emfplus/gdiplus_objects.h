/*
 * Gives each graphics object a shared reference count and a type number, so that objects of
 * different classes can sit in one table and be cast back after a check of that number. The simple
 * classes only store what their records held; units, flags and wrap modes are kept raw for the
 * drawing code to interpret.
 */
#pragma once
// The EMF+ graphics objects: the counted base every object record ends in, and the simple
// objects (paths, fonts, string formats, image attributes). Brushes, pens, regions and images
// have headers of their own.

#include <cstdint>
#include <string>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/vector/common/path_data.h"

namespace TQ::PDF {

// The object types of the metafile's object records.
enum : uint32_t {
  // These numbers come from the file format and must not be renumbered.
  kGDIPlusBrush = 1,
  kGDIPlusPen = 2,
  kGDIPlusPath = 3,
  kGDIPlusRegion = 4,
  kGDIPlusImage = 5,
  kGDIPlusFont = 6,
  kGDIPlusStringFormat = 7,
  kGDIPlusImageAttributes = 8,
  kGDIPlusCustomLineCap = 9,
};

class CGDIPlusObject : public CRefCounter<IRefObject> {
 public:
  // Must return the number of the object's real class, since the table casts on the strength of
  // it.
  virtual uint32_t GetObjectType() const = 0;

 protected:
  CGDIPlusObject() = default;
};

// Is both a counted object and the path data itself, so it can be filed by id and also passed
// wherever points are read or added.
class CGDIPlusPath final : public CGDIPlusObject, public CPathDataT {
 public:
  explicit CGDIPlusPath(bool winding) : m_winding(winding) {}
  uint32_t GetObjectType() const override { return kGDIPlusPath; }
  // Non-zero fill when true, else even-odd.
  bool IsWinding() const { return m_winding; }

 private:
  bool m_winding;
};

class CGDIPlusFont final : public CGDIPlusObject {
 public:
  CGDIPlusFont(std::u16string family, uint32_t styleFlags, float emSize, uint32_t sizeUnit)
      : m_family(std::move(family)), m_styleFlags(styleFlags), m_emSize(emSize), m_sizeUnit(sizeUnit) {}
  uint32_t GetObjectType() const override { return kGDIPlusFont; }

  const std::u16string& Family() const { return m_family; }
  // Bold 1, italic 2, underline 4, strikeout 8.
  uint32_t StyleFlags() const { return m_styleFlags; }
  // Measured in SizeUnit, not converted; read the two together.
  float EmSize() const { return m_emSize; }
  uint32_t SizeUnit() const { return m_sizeUnit; }

 private:
  std::u16string m_family;
  uint32_t m_styleFlags;
  float m_emSize;
  uint32_t m_sizeUnit;
};

struct SCharacterRange {
  int32_t first;
  int32_t length;
};

// A new instance has every number at zero and no tab stops or ranges, so it can stand for a
// default format.
class CGDIPlusStringFormat final : public CGDIPlusObject {
 public:
  uint32_t GetObjectType() const override { return kGDIPlusStringFormat; }

  uint32_t flags = 0;
  uint32_t language = 0;
  uint32_t alignment = 0;
  uint32_t lineAlign = 0;
  uint32_t digitSubstitution = 0;
  uint32_t digitLanguage = 0;
  float firstTabOffset = 0;
  uint32_t hotkeyPrefix = 0;
  float leadingMargin = 0;
  float trailingMargin = 0;
  float tracking = 0;
  uint32_t trimming = 0;
  tq_array<float> tabStops;
  tq_array<SCharacterRange> ranges;
};

// Fixed once created: there are no setters, so references can be shared freely.
class CGDIPlusImageAttributes final : public CGDIPlusObject {
 public:
  CGDIPlusImageAttributes(uint32_t wrapMode, uint32_t clampColor, uint32_t objectClamp)
      : m_wrapMode(wrapMode), m_clampColor(clampColor), m_objectClamp(objectClamp) {}
  uint32_t GetObjectType() const override { return kGDIPlusImageAttributes; }

  uint32_t WrapMode() const { return m_wrapMode; }
  uint32_t ClampColor() const { return m_clampColor; }
  uint32_t ObjectClamp() const { return m_objectClamp; }

 private:
  uint32_t m_wrapMode;
  uint32_t m_clampColor;
  uint32_t m_objectClamp;
};

}  // namespace TQ::PDF
