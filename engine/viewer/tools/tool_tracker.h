#pragma once
// The object tracker tool: drags out a rectangle, an ellipse or a line on one page, or shows a
// marker that follows the pointer; the app reads the gesture's two points when it is done. The
// document is not touched.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/viewer/tools/tool.h"

namespace TQ::Viewer {

// Shape kinds of the tracker tool.
enum TrackerShapeKind : int32_t {
  tracker_shape_rectangle = 1,
  tracker_shape_ellipse = 2,
  tracker_shape_line = 3,
  tracker_marker_square = 6,
  tracker_marker_circle = 7,
  tracker_marker_cross = 8,
};

class IToolTracker : public IToolState {
 public:
  virtual int32_t GetShapeKind() = 0;
  // The three setters raise ErrorInvalidUse outside the idle state.
  virtual void SetShapeKind(int32_t kind) = 0;
  virtual double GetLineWidth() = 0;
  virtual void SetLineWidth(double width) = 0;
  virtual double GetMarkerSize() = 0;
  virtual void SetMarkerSize(double size) = 0;
  virtual void GetColor(ColorRecord* colour) = 0;
  virtual void SetColor(const ColorRecord* colour) = 0;
  virtual tq_point GetStartPoint() = 0;
  virtual tq_point GetEndPoint() = 0;

 protected:
  ~IToolTracker() = default;
};

class CToolTracker final : public CToolState<IToolTracker> {
 public:
  static constexpr int32_t kType = 0x2002;

  CToolTracker(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return kType; }

  void Reset() override;
  int32_t GetShapeKind() override { return m_shapeKind; }
  void SetShapeKind(int32_t kind) override;
  double GetLineWidth() override { return m_lineWidth; }
  void SetLineWidth(double width) override;
  double GetMarkerSize() override { return m_markerSize; }
  void SetMarkerSize(double size) override;
  void GetColor(ColorRecord* colour) override;
  void SetColor(const ColorRecord* colour) override;
  tq_point GetStartPoint() override { return m_start; }
  tq_point GetEndPoint() override { return m_current; }

  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;

  bool GetHover() const { return m_hover; }

 private:
  ~CToolTracker() override = default;

  void CheckIdle() const;
  int32_t PageUnder(int32_t x, int32_t y);
  bool Press(int32_t x, int32_t y);
  bool Move(int32_t x, int32_t y, uint32_t flags);
  bool EndGesture();

  IViewerDocController* m_controller;
  tq_rect m_pageBounds{0, 0, 0, 0};
  bool m_hover = false;
  int32_t m_shapeKind = tracker_shape_rectangle;
  ColorRecord m_colour;
  tq_point m_start{-1, -1};
  tq_point m_current{-1, -1};
  double m_markerSize = 20.0;
  double m_lineWidth = 1.0;
};

}  // namespace TQ::Viewer
