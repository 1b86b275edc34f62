#pragma once
// The annotation kinds with operations of their own on top of the common and markup ones: text
// markups and carets, sticky notes, stamps and attachments, links, popups and replies. Each
// derives from the object that holds the engine annotation and reaches its engine kind through
// it.

#include <cstdint>

#include "engine/winrt/pdf/annotations_impl.h"
#include "platform/rt/rt_array.h"

namespace TQ::UWP::Graphics {
class Region;
}

namespace TQ::UWP::PDF {

class Dest;
class FileRef;
class IMarkupAnnot;

namespace Impl {

class CTextMarkupObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  // Null without "QuadPoints" (always for a caret).
  Platform::CRuntimePtr<Graphics::Region> GetQuadPoints();
  // Null or empty raises ErrorInvalidParam; on a caret ErrorInvalidUse.
  void PutQuadPoints(Graphics::Region* value);
};

class CCaretObject : public CTextMarkupObject {
 public:
  using CTextMarkupObject::CTextMarkupObject;

  // Left, top, right, bottom; 0 for each missing number.
  Platform::ReceiveArray<double> GetRectDifferences();
  // Four values, none negative, that leave room inside the rectangle; else ErrorInvalidParam.
  void PutRectDifferences(Platform::PassArray<double> value);
  int32_t GetSymbol();
  void Place(Graphics::Region* region, int32_t symbol, bool atStart);
};

// Sticky notes and stamps: the icon by number and by name, and the appearance drawn from it.
class CStickyNoteObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  int32_t GetIcon();
  void PutIcon(int32_t value);
  Platform::HString GetIconName();
  void PutIconName(const Platform::HString& value);
  void UpdateAppearance();
};

class CStampObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  int32_t GetIcon();
  void PutIcon(int32_t value);
  Platform::HString GetIconName();
  void PutIconName(const Platform::HString& value);
  void UpdateAppearance();
};

class CAttachmentObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  int32_t GetIcon();
  void PutIcon(int32_t value);
  Platform::HString GetIconName();
  void PutIconName(const Platform::HString& value);
  // Null without "FS".
  Platform::CRuntimePtr<FileRef> GetFile();
  // Null, a reference the app made itself or one of another document: ErrorInvalidParam.
  void PutFile(FileRef* value);
  void UpdateAppearance();
};

class CLinkObject : public CAnnotObject {
 public:
  using CAnnotObject::CAnnotObject;

  Platform::HString GetDestName();
  void PutDestName(const Platform::HString& value);
  Platform::HString GetURI();
  void PutURI(const Platform::HString& value);
  Platform::CRuntimePtr<Dest> GetDest();
  Platform::CRuntimePtr<Dest> CreateDest();
  Platform::CRuntimePtr<Graphics::Region> GetQuadPoints();
  void PutQuadPoints(Graphics::Region* value);
  int32_t GetHighlighting();
  void PutHighlighting(int32_t value);
  double GetBorderWidth();
  void PutBorderWidth(double value);
  int32_t GetBorderStyle();
  void PutBorderStyle(int32_t value);
  Platform::CRuntimePtr<tq_color> GetColor();
  // Null and kinds without a colour remove "C"; RGBA is written as its RGB.
  void PutColor(tq_color* value);
};

class CPopupObject : public CAnnotObject {
 public:
  using CAnnotObject::CAnnotObject;

  bool GetIsOpen();
  void PutIsOpen(bool value);
  // The parent whose class has no markup operations raises the invalid-cast error.
  Platform::CRuntimePtr<IMarkupAnnot> GetParent();
};

class CReplyObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  Platform::CRuntimePtr<IAnnot> GetInReplyTo();
  bool GetIsGroup();
  void PutIsGroup(bool value);
};

}  // namespace Impl
}  // namespace TQ::UWP::PDF
