#pragma once
// Pens and dash styles: how the outline of a vector object is stroked (width, cap, join, miter
// limit and an optional list of dash and gap lengths with a phase). The stroke's colour is the
// vector object's stroke brush.

#include <cstdint>

#include "engine/content/paths/path.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
namespace Content {

class IRichContentEx;
class IDashStyle;

class IPen : public IResource {
 public:
  virtual double GetWidth() = 0;
  virtual void SetWidth(const double& width) = 0;
  virtual int32_t GetLineCap() = 0;
  virtual void SetLineCap(int32_t cap) = 0;
  virtual int32_t GetLineJoin() = 0;
  virtual void SetLineJoin(int32_t join) = 0;
  virtual double GetMiterLimit() = 0;
  virtual void SetMiterLimit(const double& limit) = 0;
  virtual IDashStyle* GetDashStyle() = 0;
  // ErrorInvalidParam for null, ErrorInvalidUse for a dash style of another content.
  virtual void SetDashStyle(IDashStyle* dashStyle) = 0;
  // The copy in the target content, made once per target.
  virtual IPen* Clone(IRichContentEx* target) = 0;
  virtual IRichContentEx* GetContentPtr() = 0;
  virtual bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) = 0;

 protected:
  ~IPen() = default;
};

class IDashStyle : public IResource {
 public:
  virtual uint32_t GetCount() = 0;
  virtual double GetPhase() = 0;
  virtual void SetPhase(const double& phase) = 0;
  virtual double GetDash(uint32_t index) = 0;
  virtual void AddDash(const double& length) = 0;
  virtual void ClearDashes() = 0;
  // A new copy in the target content each time.
  virtual IDashStyle* Clone(IRichContentEx* target) = 0;
  virtual IRichContentEx* GetContentPtr() = 0;
  virtual bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) = 0;

 protected:
  ~IDashStyle() = default;
};

struct PenState {
  float width = 0;
  int32_t cap = 0;
  int32_t join = 0;
  float miterLimit = 10;
  IDashStyle* dashStyle = nullptr;
};

class CRichPen final : public IPen, public CBaseHeapObject {
 public:
  CRichPen(IRichContentEx* content, double width);

  ISmartPtr<IRichContentEx> GetContent() override;
  double GetWidth() override { return m_state.width; }
  void SetWidth(const double& width) override;
  int32_t GetLineCap() override { return m_state.cap; }
  void SetLineCap(int32_t cap) override;
  int32_t GetLineJoin() override { return m_state.join; }
  void SetLineJoin(int32_t join) override;
  double GetMiterLimit() override { return m_state.miterLimit; }
  void SetMiterLimit(const double& limit) override;
  IDashStyle* GetDashStyle() override { return m_state.dashStyle; }
  void SetDashStyle(IDashStyle* dashStyle) override;
  IPen* Clone(IRichContentEx* target) override;
  IRichContentEx* GetContentPtr() override { return m_content; }
  bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) override;

  const PenState& GetState() const { return m_state; }

 private:
  template <class F>
  void Edit(F&& change);

  PenState m_state;
  IRichContentEx* m_content;
};

class CDashStyle final : public IDashStyle, public IDataEx, public CBaseHeapObject {
 public:
  explicit CDashStyle(IRichContentEx* content) : m_content(content) {}

  ISmartPtr<IRichContentEx> GetContent() override;
  uint32_t GetCount() override { return m_dashes.Count(); }
  double GetPhase() override { return m_phase; }
  void SetPhase(const double& phase) override;
  double GetDash(uint32_t index) override;
  void AddDash(const double& length) override;
  void ClearDashes() override;
  IDashStyle* Clone(IRichContentEx* target) override;
  IRichContentEx* GetContentPtr() override { return m_content; }
  bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) override;

  void Clear() override { m_dashes.Clear(); }
  IRefObject* GetData() override { return nullptr; }
  void SetData(IRefObject*) override {}

  const tq_array<float>& GetDashes() const { return m_dashes; }

 private:
  template <class F>
  void Edit(F&& change);

  tq_array<float> m_dashes;
  float m_phase = 0;
  IRichContentEx* m_content;
};

}  // namespace Content
}  // namespace TQ
