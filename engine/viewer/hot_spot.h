#pragma once
// Hot spots: the clickable places of a page that lead somewhere, either to a point of a page in a
// document (a local link) or to an address outside (an external link). Documents answer a hit
// test with one; documents that show the pages of others put the destination into their own
// numbering with SetTarget.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class IBaseDocument;

namespace Viewer {

enum HotSpotKind : int32_t { HotSpotLocalLink = 1, HotSpotExtLink = 2 };

class IHotSpot : public IRefObject {
 public:
  virtual int32_t GetLinkKind() = 0;
  // The object whose area is clickable (a link annotation); null when the hot spot keeps its own
  // rectangle. The hot spot holds it, so that a later hit test can start below it.
  virtual IRefObject* GetArea() = 0;

 protected:
  ~IHotSpot() = default;
};

class IHotSpotLocalLink : public IHotSpot {
 public:
  // The document the destination lies in, with a reference for the caller; null when none.
  virtual IBaseDocument* GetTarget() = 0;
  // Writes the destination point and answers its page, -1 while there is none.
  virtual int32_t GetDestination(tq_point& point) = 0;

 protected:
  ~IHotSpotLocalLink() = default;
};

class IHotSpotExtLink : public IHotSpot {
 public:
  // Valid while the hot spot lives.
  virtual const char16_t* GetURI() = 0;

 protected:
  ~IHotSpotExtLink() = default;
};

class CHotSpotLocalLink final : public CRefCounter<IHotSpotLocalLink> {
 public:
  // No target and page -1 until SetTarget.
  CHotSpotLocalLink(IRefObject* area, const tq_point& point);

  int32_t GetLinkKind() override { return HotSpotLocalLink; }
  IRefObject* GetArea() override { return m_area.Get(); }
  IBaseDocument* GetTarget() override;
  int32_t GetDestination(tq_point& point) override {
    point = m_point;
    return m_page;
  }

  // The destination's document (counted, may be null) and its page in that document's numbering.
  void SetTarget(IBaseDocument* target, int32_t page);

 private:
  ~CHotSpotLocalLink() override;

  ISmartPtr<IBaseDocument> m_target;
  int32_t m_page = -1;
  tq_point m_point;
  ISmartPtr<IRefObject> m_area;
};

class CHotSpotExtLink final : public CRefCounter<IHotSpotExtLink> {
 public:
  // A null address is taken as empty.
  CHotSpotExtLink(IRefObject* area, const char16_t* address)
      : m_address(address ? address : u""), m_area(area) {}

  int32_t GetLinkKind() override { return HotSpotExtLink; }
  IRefObject* GetArea() override { return m_area.Get(); }
  const char16_t* GetURI() override { return m_address.c_str(); }

 private:
  ~CHotSpotExtLink() override = default;

  WString m_address;
  ISmartPtr<IRefObject> m_area;
};

}  // namespace Viewer
}  // namespace TQ
