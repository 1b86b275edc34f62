#pragma once
// The signature spots of a FixedDocument: the "SignatureDefinition" entries of its
// "SignatureDefinitions.xml" part, each asking for a signature by someone, at a place on a page,
// by a date.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"

namespace TQ {
class IStr;
namespace OPC {
class XmlPart;
}
namespace XML {
class Node;
}

namespace XPS {

class CDocument;

class CSignatureSpot final : public CRefCounter<IRefObject> {
 public:
  CSignatureSpot(CDocument* document, XML::Node* element) : m_document(document), m_element(element) {}

  int32_t GetType() const override { return 0; }
  // Null when absent.
  ISmartPtr<IStr> GetSpotId();
  ISmartPtr<IStr> GetIntent();
  void SetIntent(const char16_t* text);
  ISmartPtr<IStr> GetSigningLocation();
  void SetSigningLocation(const char16_t* text);
  // True when "SignBy" holds a date.
  bool GetSignBy(DateRecord& date);
  void SetSignBy(const DateRecord& date);
  // The page index, -1 without a location or a page of its name; the point's coordinates are
  // replaced only where the location gives them.
  int32_t GetLocation(tq_point& point);
  // ErrorInvalidParam for a page index past the document's pages.
  void SetLocation(uint32_t pageIndex, const tq_point& point);
  void RemoveLocation();

  XML::Node* GetElement() const { return m_element; }

 private:
  ~CSignatureSpot() override = default;

  CDocument* m_document;
  XML::Node* m_element;
};

// The spots of one document, read with its SignatureDefinitions part.
class CSignatureSpots final {
 public:
  explicit CSignatureSpots(CDocument* document) : m_document(document) {}
  ~CSignatureSpots();
  CSignatureSpots(const CSignatureSpots&) = delete;
  CSignatureSpots& operator=(const CSignatureSpots&) = delete;

  ISmartPtr<CSignatureSpot> GetFirstSpot();
  ISmartPtr<CSignatureSpot> GetNextSpot(CSignatureSpot* spot);
  ISmartPtr<CSignatureSpot> FindSpot(const char16_t* spotId);
  // Null for no Id; an Id already there raises ErrorInvalidParam.
  ISmartPtr<CSignatureSpot> AddSpot(const char16_t* spotId);
  // The part goes with the last spot.
  void RemoveSpot(const char16_t* spotId);

 private:
  bool Load(bool create);

  CDocument* m_document;
  ISmartPtr<OPC::XmlPart> m_part;
  tq_vector<ISmartPtr<CSignatureSpot>> m_spots;
};

}  // namespace XPS
}  // namespace TQ
