#pragma once
// The pages an invoice made from XML alone is drawn on: thin counted handles over pages of rich
// content in the invoice's page store, with the text styles, line styles and images made
// through them. A style or an image keeps the rich content it was made in, so it stays usable
// however long the caller holds it, and it is refused on any other page.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/metadata/einvoice/einvoice_document.h"

namespace TQ {
namespace Content {
class IBrush;
class IPen;
class IRichContentEx;
class ISharedBitmap;
class ITextStyle;
}  // namespace Content
namespace EInvoice {

// Bits of DrawText's alignment flags.
enum TextAlignment : uint32_t {
  AlignCenter = 0x1,
  AlignRight = 0x2,
};

class CTextStyle final : public CRefCounter<ITextStyle> {
 public:
  CTextStyle(Content::IRichContentEx* content, Content::ITextStyle* style, double size);

  int32_t GetType() const override { return 1; }

  Content::IRichContentEx* GetContent() const { return m_content.Get(); }
  Content::ITextStyle* GetStyle() const { return m_style; }
  double GetSize() const { return m_size; }

 private:
  ~CTextStyle() override;

  ISmartPtr<Content::IRichContentEx> m_content;
  // Lives in the content's storage.
  Content::ITextStyle* m_style;
  double m_size;
};

class CLineStyle final : public CRefCounter<ILineStyle> {
 public:
  CLineStyle(Content::IRichContentEx* content, Content::IBrush* brush, Content::IPen* pen);

  int32_t GetType() const override { return 1; }

  Content::IRichContentEx* GetContent() const { return m_content.Get(); }
  Content::IBrush* GetBrush() const { return m_brush; }
  Content::IPen* GetPen() const { return m_pen; }

 private:
  ~CLineStyle() override;

  ISmartPtr<Content::IRichContentEx> m_content;
  // Both live in the content's storage.
  Content::IBrush* m_brush;
  Content::IPen* m_pen;
};

class CRasterImage final : public CRefCounter<IRasterImage> {
 public:
  CRasterImage(Content::IRichContentEx* content, Content::ISharedBitmap* bitmap);

  int32_t GetType() const override { return 1; }

  Content::IRichContentEx* GetContent() const { return m_content.Get(); }
  Content::ISharedBitmap* GetBitmap() const { return m_bitmap.Get(); }

 private:
  ~CRasterImage() override;

  ISmartPtr<Content::IRichContentEx> m_content;
  ISmartPtr<Content::ISharedBitmap> m_bitmap;
};

class CPage final : public CRefCounter<IPage> {
 public:
  explicit CPage(Content::IRichContentEx* content);

  int32_t GetType() const override { return 1; }

  // Sizes and widths must be finite (font sizes and widths also positive), else
  // ErrorInvalidParam; a null family is refused the same way.
  ISmartPtr<ITextStyle> CreateTextStyle(const ColorRecord& color, const char16_t* family, int32_t weight,
                                        double size, uint8_t italic) override;
  ISmartPtr<ITextStyle> CreateBlackTextStyle(const char16_t* family, int32_t weight, uint8_t italic,
                                             double size) override;
  ISmartPtr<ILineStyle> CreateLineStyle(const ColorRecord& color, double width) override;
  ISmartPtr<ILineStyle> CreateBlackLineStyle(double width) override;
  // ErrorInvalidParam for anything but an engine stream, ErrorInvalidFormat for data no image
  // reader takes.
  ISmartPtr<IRasterImage> CreateRasterImage(IRefObject* stream) override;
  // The drawing calls check everything (styles and images of this page, finite coordinates)
  // before they append an object.
  void DrawText(const char16_t* text, ITextStyle* style, uint32_t align, double x, double y) override;
  void DrawLine(ILineStyle* style, double x1, double y1, double x2, double y2) override;
  void DrawImage(IRasterImage* image, double x, double y, double width, double height) override;
  void DrawImageAt(IRasterImage* image, double x, double y) override;

  Content::IRichContentEx* GetContent() const { return m_content.Get(); }

 private:
  ~CPage() override;

  void PlaceImage(IRasterImage* image, double x, double y, double width, double height, bool scaled);

  ISmartPtr<Content::IRichContentEx> m_content;
};

}  // namespace EInvoice
}  // namespace TQ
