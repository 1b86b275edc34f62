#pragma once
// What every part of the box layout shares: the painters' view of the layouter, output states,
// child lists, anchors, importer images and the fragments a walk feeds into lines.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/html_object.h"

namespace TQ {
namespace OS {
class CSysLocale;
}
namespace Content {
class IRichContentEx;
class ISharedBitmap;
}  // namespace Content
namespace XHTML {

class CEntity;
class IStyle;

// What the painters of blocks, lines, items and tables ask of the layouter while a page is
// painted.
class ILayouter {
 public:
  // A link hot spot on the current page.
  virtual void AddLink(const tq_rect& rect, const WString& target) = 0;
  // A named destination on the current page.
  virtual void AddAnchor(const tq_point& point, const WString& name) = 0;
  virtual void MarkPageUsed() = 0;
  virtual bool IsPageUsed() = 0;
  // The bitmap of a raster image for a CSS background, or null.
  virtual ISmartPtr<Content::ISharedBitmap> GetBackgroundImage(const WString& reference) = 0;

 protected:
  ~ILayouter() = default;
};

// Output states of painted objects.
enum OutputState : int32_t {
  OutputNothing = 0,  // nothing painted yet
  OutputPartial = 1,  // painted in part: continues on the next page
  OutputDone = 2,     // painted completely
};

// Line-break classes of characters.
enum BreakClass : int32_t {
  BreakNone = 0,
  BreakSpace = 1,
  BreakAfter = 2,  // a break may follow (closing brackets, separators)
};

// The class of one character: ">", "]", "}" and ")" and the separators the locale's bidirectional
// classification names break after, white space is a space.
int32_t GetBreakClass(OS::CSysLocale* locale, char16_t c);

// The child list of lines, blocks, tables, rows and cells. Painted children are released in
// place (their slot becomes null), so indices stay valid for resume positions.
class CXHTMLVector {
 public:
  void Append(IHTMLObject* object);
  size_t Size() const { return m_items.size(); }
  bool Empty() const { return m_items.empty(); }
  IHTMLObject* At(size_t index) const { return m_items[index].Get(); }
  IHTMLObject* Back() const { return m_items.empty() ? nullptr : m_items.back().Get(); }
  void Set(size_t index, IHTMLObject* object) { m_items[index] = ISmartPtr<IHTMLObject>(object); }
  void ReleaseAt(size_t index) { m_items[index] = nullptr; }
  void Insert(size_t index, IHTMLObject* object);
  void Erase(size_t index);
  void PopBack() { m_items.pop_back(); }
  void Clear() { m_items.clear(); }

 private:
  tq_vector<ISmartPtr<IHTMLObject>> m_items;
  uint32_t m_growth = 4;
};

// A link or a named element: the fragments made while it is open carry it, and the painter turns
// their rectangles into link areas and named destinations.
class CAnchor final : public CRefCounter<IRefObject> {
 public:
  // name = the "id" attribute; unless `nameOnly`, target = the `linkAttribute` value and, when
  // the name is still empty, name = the "name" attribute.
  CAnchor(CEntity* entity, const WString& linkAttribute, bool nameOnly, CAnchor* enclosing);
  CAnchor(WString name, WString target, CAnchor* enclosing);

  bool IsValid() const { return !m_name.empty() || !m_target.empty(); }
  const WString& GetName() const { return m_name; }
  const WString& GetTarget() const { return m_target; }
  // A name is registered once: the painter clears it after that.
  void ClearName() { m_name.clear(); }
  CAnchor* GetEnclosing() const { return m_enclosing; }

 private:
  WString m_name;
  WString m_target;
  CAnchor* m_enclosing;
};

// An image of the importer: a shared bitmap or the rich content of a drawing, with its size in
// points. Its object type is 999.
class IXHTMLImage : public IRefObject {
 public:
  static constexpr int32_t kObjectType = 999;

  virtual bool IsValid() = 0;
  virtual bool IsVector() = 0;
  virtual tq_size GetSize() = 0;
  // Not counted for the caller; null when the image has none.
  virtual Content::ISharedBitmap* GetBitmap() = 0;
  virtual Content::IRichContentEx* GetContent() = 0;

 protected:
  ~IXHTMLImage() = default;
};

// Fragment flags.
enum FragmentFlags : uint32_t {
  FragmentSingle = 0,      // one character, or a marker
  FragmentShaped = 1,      // a run shaped as a whole (list markers, form captions)
  FragmentStartEdge = 2,   // an inline box starts here
  FragmentEndEdge = 4,     // an inline box ends here
  FragmentObject = 6,      // an object: both edges
  FragmentFits = 8,        // set and cleared by the line breaker
};

// One piece of a line: a run of text, an empty marker or edge, or an embedded object (an image,
// a nested place context, a table).
class CContentFragment final : public CRefCounter<IRefObject> {
 public:
  CContentFragment(WString text, IRefObject* object, double width, double height, IStyle* style,
                   CAnchor* anchor, uint32_t flags);

  double GetTotalAdvance() const { return width + leading + trailing; }
  // Appends `next` when both have the same style and anchor, this one has no trailing offset and
  // `next` no offsets: widths add, texts join, flags combine.
  bool Merge(const CContentFragment& next);
  bool IsSingleBreakAfter(OS::CSysLocale* locale) const;
  bool IsSingleBlank(OS::CSysLocale* locale) const;
  void SetOffsets(float lead, float trail) {
    leading = lead;
    trailing = trail;
  }
  bool IsFloatingObject() const;
  bool IsPre() const;
  bool IsTable() const;
  bool HasLineFlag() const { return (flags & FragmentFits) != 0; }
  void SetLineFlag(bool on) { flags = on ? flags | FragmentFits : flags & ~uint32_t(FragmentFits); }

  WString text;
  ISmartPtr<IRefObject> object;
  double width = 0;
  double height = 0;
  float leading = 0;
  float trailing = 0;
  double ascent = 0;
  double descent = 0;
  uint32_t flags = 0;
  ISmartPtr<IStyle> style;
  ISmartPtr<CAnchor> anchor;

 protected:
  ~CContentFragment() override = default;
};

}  // namespace XHTML
}  // namespace TQ
