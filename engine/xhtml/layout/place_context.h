#pragma once
// An independent formatting context: the body of a table cell, an inline-block, a floated or
// positioned element, a form control. It owns a root block; while the walk fills it, it keeps
// the running vertical position, the collapsed top margin not yet applied, the open blocks, the
// pending fragments and the bands floats leave free.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/xhtml/layout/layout_objects.h"

namespace TQ::XHTML {

class CXHTMLBlock;
class CXHTMLLine;

// One horizontal band that is free for lines.
struct PlaceBand {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double leftFloat = 0;
  double rightFloat = 0;
  double previousWidth = 0;
  // Null for a band a float made.
  CXHTMLBlock* owner = nullptr;
};

class CXHTMLPlaceContext final : public CBaseHTMLObject {
 public:
  CXHTMLPlaceContext(double width, IStyle* style, CEntity* entity);

  int32_t GetLayoutKind() const override { return LayoutPlaceContext; }
  IStyle* GetStyle() const override { return m_style.Get(); }

  double GetContentWidth() const;
  double GetLeftEdge() const;
  double GetAvailableWidth() const;
  IStyle* GetCurrentStyle() const;
  CEntity* GetEntity() const { return m_entity.Get(); }
  CXHTMLBlock* GetRootBlock() const { return m_root.Get(); }
  double GetWidth() const { return m_width; }

  void EnsureLine();
  void NewLine(bool forced, double height);
  void PushBlock(IStyle* style, IRefObject* owner);
  void PopBlock();
  void AppendFragment(CContentFragment* fragment);
  CContentFragment* GetLastFragment() const;
  // Breaks `list` (the pending fragments when null) into lines; true when it held anything.
  bool FlushFragments(OS::CSysLocale* classifier, bool force, bool wrap,
                      tq_vector<ISmartPtr<CContentFragment>>* list = nullptr);
  // Once the walk has placed all of the context's content: gives back the room of the list of
  // fragments waiting for their line, which a large table would otherwise keep once per cell
  // until its pages are painted.
  void ReleaseFragmentRoom();

  void PushInlineStyle(IStyle* style);
  void PopInlineStyle();
  IStyle* GetInlineStyle() const;
  bool IsBlockStart() const { return m_blockStart != 0; }
  bool IsLineStart() const { return m_lineStart != 0; }
  void ClearLineFlags() {
    m_blockStart = 0;
    m_lineStart = 0;
  }
  void MarkClipped();

  // Images, finished nested contexts and rules.
  void AddImage(IXHTMLImage* image, IStyle* style, CAnchor* anchor, const tq_size& size);
  void AddContext(CXHTMLPlaceContext* context, CAnchor* anchor, const tq_size& size);
  void AddRule(CEntity* rule);

  // Arranges and measures the context.
  void Finish(tq_size& size);

  // The line new items go to: the last child of the current block when it is a line, or null.
  CXHTMLLine* GetCurrentLine() const;
  CXHTMLBlock* GetCurrentBlock() const { return m_current; }
  // A floated item of size (w, h) takes its width from the band lines are placed in.
  void AddFloatBand(IStyle* style, double w, double h);
  // The widest line so far follows the current line (floats included).
  void UpdateWidest();
  double GetY() const { return m_y; }
  double GetPendingMargin() const { return m_pendingMargin; }
  double GetFloatBottom() const { return m_floatBottom; }
  double GetWidestLine() const { return m_widest; }
  const tq_vector<PlaceBand>& GetBands() const { return m_bands; }
  const tq_vector<ISmartPtr<CContentFragment>>& GetPending() const { return m_pending; }

 protected:
  ~CXHTMLPlaceContext() override;

 private:
  ISmartPtr<CXHTMLBlock> m_root;
  tq_vector<CXHTMLBlock*> m_blockStack;
  // The float bands each open block clipped to its own extent, as they were before: they get that
  // extent back when the block closes.
  tq_vector<tq_vector<PlaceBand>> m_clipped;
  tq_vector<ISmartPtr<IStyle>> m_inlineStyles;
  CXHTMLBlock* m_current = nullptr;
  tq_vector<PlaceBand> m_bands;
  double m_y = 0;
  double m_widest = 0;
  double m_pendingMargin = 0;
  double m_floatBottom = 0;
  double m_width = 0;
  double m_fixedWidth = 0;
  ISmartPtr<IStyle> m_style;
  ISmartPtr<CEntity> m_entity;
  uint8_t m_blockStart = 1;
  uint8_t m_lineStart = 1;
  uint8_t m_shrink = 0;
  tq_vector<ISmartPtr<CContentFragment>> m_pending;
};

}  // namespace TQ::XHTML
