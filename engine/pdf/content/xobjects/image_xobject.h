#pragma once
// Image XObjects: the document object of an image stream. It gives typed access to the image
// entries, resolves the colour space to a transformer and decodes the samples (after the
// stream's filters) into a bitmap, kept until the data changes.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
class CMemoryStream;
namespace Graphics {
class IBitmapDataEx;
}
namespace PDF {

class CDom;
class IArray;
class ICSTransformer;
class IStreamObject;
struct ImageSamples;

// Filter kinds: the last filter of an image.
enum ImageFilterKind : int32_t {
  ImageFilterNone = 0,
  ImageFilterASCIIHex = 1,
  ImageFilterASCII85 = 2,
  ImageFilterLZW = 3,
  ImageFilterFlate = 4,
  ImageFilterRunLength = 5,
  ImageFilterCCITTFax = 6,
  ImageFilterJBIG2 = 7,
  ImageFilterDCT = 8,
  ImageFilterJPX = 9,
  ImageFilterCrypt = 0xF0,
  ImageFilterOther = 0xFF,
};

// The filter name of a kind; an unlisted kind gives the empty name.
const char* FilterNameOfKind(int32_t kind);

class IRasterImage : public IImageObject {
 public:
  virtual uint32_t GetWidth() = 0;
  virtual uint32_t GetHeight() = 0;
  virtual uint32_t GetBitsPerComponent() = 0;
  virtual int32_t GetColorFamily() = 0;
  virtual int32_t GetIntent() = 0;
  virtual int32_t GetFilter() = 0;
  // The soft mask or mask image, with a new reference; none without one.
  virtual ISmartPtr<IRasterImage> GetSoftMask() = 0;
  virtual void SetSoftMask(IRasterImage* mask) = 0;
  virtual bool GetInterpolate() = 0;
  virtual void SetInterpolate(bool interpolate) = 0;
  // The decoded image (made once and kept), with a new reference.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetRaster() = 0;
  // The decoded image for drawing at a fraction of its size: reduced by factorX × factorY
  // (powers of two; each pixel the mean of its box, 8 bits a sample) as it is decoded, so that
  // the full raster is never held. Images whose samples cannot be averaged (palette indices,
  // colour keys) come whole. The last reduced raster is kept beside the whole one (when that was
  // asked for); the same factors always give the same pixels.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetReducedRaster(uint32_t factorX, uint32_t factorY) = 0;
  // The image takes the bitmap's pixels, encoded with `filterKind` (0 none, 4 Flate, 6 CCITT,
  // 8 DCT, 9 JPEG 2000; `quality` for the last two).
  virtual void ReplaceRaster(Graphics::IBitmapDataEx* bitmap, int32_t filterKind, int32_t quality) = 0;
  // A JPEG or JPEG 2000 file becomes the image data as it is.
  virtual void ReplaceWithEncodedImage(IStream* stream) = 0;
  // Re-encodes the data (the bitmap of the last ReplaceRaster, else the stored samples) with
  // `filterKind`, under Flate when `outerFilterKind` is 4.
  virtual void Encode(int32_t filterKind, int32_t outerFilterKind, int32_t quality) = 0;
  // The raster with the mask image's samples as alpha (R, G, B, A), or the raster without one.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetRasterWithAlpha() = 0;
  // True once GetRaster decoded data whose decoder gave up part-way: the raster holds what it
  // made before.
  virtual bool IsIncomplete() = 0;

 protected:
  ~IRasterImage() = default;
};

class IXOImage : public IRasterImage {
 public:
  virtual ICSTransformer* GetTransformer() = 0;
  // The soft mask or mask image; no reference for the caller.
  virtual IRasterImage* GetMaskImage() = 0;
  // "Mask" when it is an array of colour-key ranges.
  virtual IArray* GetMaskArray() = 0;
  virtual bool IsImageMask() = 0;
  virtual bool IsDCTEncoded() = 0;
  virtual void SetImageMask(bool mask) = 0;
  // The raster combined with the mask image (B, G, R, A multiplied by the mask).
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetMaskedRaster(int32_t option) = 0;

 protected:
  ~IXOImage() = default;
};

class IXOImageEx : public IXOImage {
 public:
  // Removes or repairs what PDF/A forbids; `context` is the conversion's CConvert2PDFAContext,
  // which each change is reported to.
  virtual void ConvertToPDFA(void* context) = 0;

 protected:
  ~IXOImageEx() = default;
};

class CXOImage final : public CDocObjectT<IXOImageEx> {
 public:
  static constexpr int32_t kKind = 13;

  // Attaches itself to `stream` as its document object; no stream raises ErrorInvalidUse.
  explicit CXOImage(IDictionary* stream);

  int32_t GetType() const override { return kKind; }
  // Flag 4 drops the decoded raster.
  void Compact(uint32_t flags) override;

  bool IsImage() override { return true; }
  // Optional content and associated files of images come with layers: ErrorNotImplemented.
  IRefObject* GetOC() override;
  void SetOC(IRefObject* oc) override;
  int32_t GetStructParent() override;
  void SetStructParent(int32_t value) override;
  CAssociatedFiles* GetAssociatedFiles() override;
  // The image stream cloned into `target`; its image object, with a reference for the caller.
  IImageObject* CopyToDocument(IDOMService* target) override;

  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  uint32_t GetBitsPerComponent() override;
  int32_t GetColorFamily() override;
  int32_t GetIntent() override;
  int32_t GetFilter() override;
  ISmartPtr<IRasterImage> GetSoftMask() override;
  void SetSoftMask(IRasterImage* mask) override;
  bool GetInterpolate() override;
  void SetInterpolate(bool interpolate) override;
  ISmartPtr<Graphics::IBitmapDataEx> GetRaster() override;
  ISmartPtr<Graphics::IBitmapDataEx> GetReducedRaster(uint32_t factorX, uint32_t factorY) override;
  void ReplaceRaster(Graphics::IBitmapDataEx* bitmap, int32_t filterKind, int32_t quality) override;
  void ReplaceWithEncodedImage(IStream* stream) override;
  void Encode(int32_t filterKind, int32_t outerFilterKind, int32_t quality) override;
  ISmartPtr<Graphics::IBitmapDataEx> GetRasterWithAlpha() override;
  bool IsIncomplete() override { return m_incomplete; }

  ICSTransformer* GetTransformer() override;
  IRasterImage* GetMaskImage() override;
  IArray* GetMaskArray() override;
  bool IsImageMask() override;
  bool IsDCTEncoded() override;
  void SetImageMask(bool mask) override;
  ISmartPtr<Graphics::IBitmapDataEx> GetMaskedRaster(int32_t option) override;
  void ConvertToPDFA(void* context) override;

  // The colour space (and Intent) of a bitmap written into the dictionary; a pixel format
  // without a colour space raises ErrorNotImplemented.
  void SetRasterColorSpace(Graphics::IBitmapDataEx* bitmap);
  // "Filter" and, for CCITT, DCT and JPEG 2000, "DecodeParms" of an encoding.
  void SetFilterEntries(int32_t filterKind, int32_t outerFilterKind, int32_t quality);

  // The family and colour-space array of the image; JPEG 2000 data whose components do not
  // fit the named space falls back to the device space of its component count.
  void ResolveImageColorSpace(int32_t& family, IArray*& array);
  // The data as the last filter (the image codec) takes it: raw, or through a first filter.
  ISmartPtr<IStream> CodecData();
  // The a and b ranges (amin, amax, bmin, bmax) of the Lab space the image is drawn in.
  void LabRange(float range[4]);

 private:
  ~CXOImage() override;
  IStreamObject* Stream() const;
  CDom* Dom() const;
  // The raster reduced by factorX × factorY (1 × 1: whole); the factors it took come back in
  // them.
  ISmartPtr<Graphics::IBitmapDataEx> DecodeRaster(uint32_t& factorX, uint32_t& factorY);
  // The decoded samples of `samples`' shape reduced by factorX × factorY as they are decoded,
  // padded to their whole size; `samples` takes the reduced shape (8 bits a sample).
  ISmartPtr<CMemoryStream> DecodeReduced(ImageSamples& samples, uint32_t factorX, uint32_t factorY);
  // Whether the samples may be averaged: no palette indices, no colour keys.
  bool CanReduce();
  // The colour keys of `bitmap` as "Mask", or no "Mask".
  void SetMaskFromKeys(Graphics::IBitmapDataEx* bitmap);
  // The RGB pixels of an R, G, B, A bitmap; its alpha becomes a new soft mask image.
  ISmartPtr<Graphics::IBitmapDataEx> SplitAlpha(Graphics::IBitmapDataEx* bitmap, int32_t filterKind,
                                                int32_t quality);
  // Drops every decoded form of the data.
  void DropDecoded();

  ISmartPtr<Graphics::IBitmapDataEx> m_raster;
  // The last reduced raster asked for, and its factors.
  ISmartPtr<Graphics::IBitmapDataEx> m_reduced;
  uint32_t m_factorX = 1;
  uint32_t m_factorY = 1;
  // The data cannot be reduced: m_raster serves every size.
  bool m_wholeOnly = false;
  bool m_incomplete = false;
  ISmartPtr<ICSTransformer> m_transformer;
  std::unique_ptr<CAssociatedFiles> m_associatedFiles;
  // The bitmap of the last ReplaceRaster: the only raster whose samples fit the dictionary as
  // it is written, so the only one Encode takes instead of the stored data.
  ISmartPtr<Graphics::IBitmapDataEx> m_pending;
  // New data waits to be encoded (only while ReplaceRaster runs).
  bool m_modified = false;
  // The PDF/A repair runs on this image as the mask of another.
  bool m_inPDFA = false;
};

// Installs the maker of image objects for image streams (once; later calls change nothing).
void InstallImageObjects();

}  // namespace PDF
}  // namespace TQ
