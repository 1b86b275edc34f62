#pragma once
// A shared bitmap holds one image that several raster objects and image brushes use; JPEG and
// JPEG 2000 data stay encoded until pixels are first needed. Its name, new for every image it
// takes, lets writers and caches recognise the same image.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace Graphics {
class IBitmapData;
}
namespace Content {

class ISharedBitmap : public IRefObject {
 public:
  // ErrorInvalidParam for null, ErrorInvalidUse for a bitmap of another size than the fixed one.
  virtual void SetBitmap(Graphics::IBitmapData* bitmap) = 0;
  // JPEG or JPEG 2000 data (ErrorInvalidFormat for anything else); only the header is read.
  virtual void SetEncodedData(IStream* stream) = 0;
  // No reference added.
  virtual IStream* GetEncodedData() = 0;
  // Decodes the encoded data on first use; null when nothing can be decoded (no reference added).
  virtual Graphics::IBitmapData* GetBitmap() = 0;
  virtual const AString& GetName() = 0;
  virtual void GetSize(uint32_t& width, uint32_t& height) = 0;
  // Takes the image of any stream a decoder accepts; false, raising nothing, otherwise.
  virtual bool Load(IStream* stream) = 0;

 protected:
  ~ISharedBitmap() = default;
};

class CSharedBitmap final : public CRefCounter<ISharedBitmap> {
 public:
  CSharedBitmap();

  void SetBitmap(Graphics::IBitmapData* bitmap) override;
  void SetEncodedData(IStream* stream) override;
  IStream* GetEncodedData() override { return m_data.Get(); }
  Graphics::IBitmapData* GetBitmap() override;
  const AString& GetName() override { return m_name; }
  void GetSize(uint32_t& width, uint32_t& height) override {
    width = m_width;
    height = m_height;
  }
  bool Load(IStream* stream) override;

 private:
  ~CSharedBitmap() override;
  // The size in the header of JPEG or JPEG 2000 data; false for other data.
  static bool ReadHeader(IStream* stream, uint32_t& width, uint32_t& height);
  void TakeData(IStream* stream, uint32_t width, uint32_t height);

  ISmartPtr<Graphics::IBitmapData> m_bitmap;
  ISmartPtr<IStream> m_data;
  AString m_name;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
};

}  // namespace Content
}  // namespace TQ
