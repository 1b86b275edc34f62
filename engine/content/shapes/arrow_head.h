#pragma once
// The head at one end of a line-like shape: a kind, a width and a length in multiples of the
// line width, its stored keys and its figure, drawn at the end point of the line.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {
namespace PDF {
class IRawProps;
}
namespace Content {

class IPath;
class IUndoShapeHelper;
class CUndoShape;

enum ArrowHeadKind : int32_t {
  ArrowHeadTriangle = 1,
  ArrowHeadNotched = 2,
  ArrowHeadOpen = 3,
  ArrowHeadSquare = 4,
  ArrowHeadDiamond = 5,
  ArrowHeadRound = 6,
  ArrowHeadBar = 7,
};

class IArrowHead {
 public:
  virtual int32_t GetKind() = 0;
  // A kind outside 1..7 is ignored.
  virtual void SetKind(int32_t kind) = 0;
  virtual double GetWidth() = 0;
  // Clamped to [1, 32].
  virtual void SetWidth(double width) = 0;
  virtual double GetLength() = 0;
  virtual void SetLength(double length) = 0;

 protected:
  ~IArrowHead() = default;
};

class CArrowHead final : public IArrowHead {
 public:
  CArrowHead(IUndoShapeHelper* owner, bool start) : m_owner(owner), m_start(start) {}

  int32_t GetKind() override { return m_kind; }
  void SetKind(int32_t kind) override;
  double GetWidth() override { return m_width; }
  void SetWidth(double width) override;
  double GetLength() override { return m_length; }
  void SetLength(double length) override;

  bool IsStart() const { return m_start; }
  int32_t Kind() const { return m_kind; }
  // Store without recording (a shape copying its heads, undo restoring a value).
  void AssignKind(int32_t kind);
  void AssignWidth(double width);
  void AssignLength(double length);

  void ReadArrowHead(PDF::IRawProps* data, const char16_t* kindKey, const char16_t* lengthKey,
                     const char16_t* widthKey);
  void WriteArrowHead(PDF::IRawProps* data, const char16_t* kindKey, const char16_t* lengthKey,
                      const char16_t* widthKey) const;
  // Removes the three keys of an end without a head.
  static void RemoveArrowHead(PDF::IRawProps* data, const char16_t* kindKey, const char16_t* lengthKey,
                              const char16_t* widthKey);

  // The head as a new figure of the path, its tip at endPoint. Unturned, a head points toward
  // -y; flagA and flagB choose the turn: neither 270, A alone 90, B alone 0, both 180 degrees.
  void DrawArrowHead(IPath* path, double lineWidth, const tq_point& endPoint, bool flagA, bool flagB) const;
  // How far the line stops short of the end point under this head, in content units.
  double GetInset(double lineWidth) const;

  // The undo kinds of a head: of the start head 5 (kind, -1 for none), 6 (width) and 7 (length),
  // of the end head 8, 9 and 10; `part` 0 kind, 1 width, 2 length.
  static constexpr int32_t UndoKind(bool start, int32_t part) { return (start ? 5 : 8) + part; }

  // Kinds drawn as strokes of the line's own path; the others are filled by a second path.
  static bool IsStrokedHeadKind(int32_t kind) { return kind == ArrowHeadOpen || kind == ArrowHeadBar; }

 private:
  CUndoShape* BeginUndo();

  IUndoShapeHelper* m_owner;
  bool m_start;
  int32_t m_kind = ArrowHeadTriangle;
  double m_width = 3.0;
  double m_length = 3.0;
};

}  // namespace Content
}  // namespace TQ
