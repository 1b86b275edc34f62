#pragma once
// Font programs held in engine streams, served to the text services: each stream is registered
// under a name (a byte string), font files read it through the collection's file loader, and
// faces and one-font collections are asked for by name.
//
// Keys: a font file's key is an id the collection issues for the stream it was made for; the
// collection keeps that stream until it goes, so a file or face made before AddFont replaced the
// name's stream still reads the old one. Names made from an object's address hold the whole
// address (NameOfObject), and so do collection keys.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/foundation/memory/ref_object.h"
#include "platform/dwrite/dwrite.h"

namespace TQ {
class IStream;

namespace OS {

class ICustomFontCollection : public IRefObject {
 public:
  // The face of the font registered under the name, with one reference for the caller, or null.
  // With `cached`, faces (and failures) are kept per name, simulations and face index.
  virtual IDWriteFontFace* CreateFontFace(const void* name, uint32_t length, uint32_t simulations,
                                          uint32_t faceIndex, bool cached) = 0;
  // Registers the stream under the name; a name already present gets the new stream.
  virtual void AddFont(const void* name, uint32_t length, IStream* stream) = 0;

 protected:
  ~ICustomFontCollection() = default;
};

class CFontLoader;
class CFontCollectionLoader;
struct FontStreamTable;

class CFontCollection final : public CRefCounter<ICustomFontCollection> {
 public:
  // Raises E_POINTER without a factory.
  explicit CFontCollection(IDWriteFactory* factory);
  ~CFontCollection() override;
  CFontCollection(const CFontCollection&) = delete;
  CFontCollection& operator=(const CFontCollection&) = delete;

  IDWriteFontFace* CreateFontFace(const void* name, uint32_t length, uint32_t simulations, uint32_t faceIndex,
                                  bool cached) override;
  void AddFont(const void* name, uint32_t length, IStream* stream) override;

  // A one-font collection for the font registered under the key (a name), with one reference for
  // the caller, or null; `factory`, when given, receives the collection's factory (not counted).
  IDWriteFontCollection* GetCollection(const void* key, uint32_t keySize, IDWriteFactory** factory);

  // The font file of a registered name, with a new reference, or null.
  IDWriteFontFile* FontFileFor(const std::string& name);

  // The name callers give a font they know by an object: every byte of its address.
  static std::string NameOfObject(const void* object);

 private:
  using FaceKey = std::tuple<std::string, uint32_t, uint32_t>;

  TComPtr<CFontLoader> m_loader;
  TComPtr<CFontCollectionLoader> m_collectionLoader;
  TComPtr<IDWriteFactory> m_factory;
  std::map<std::string, ISmartPtr<IStream>> m_fonts;
  std::map<FaceKey, TComPtr<IDWriteFontFace>> m_faces;
  std::map<std::string, TComPtr<IDWriteFontFile>> m_files;
  std::shared_ptr<FontStreamTable> m_streams;
};

}  // namespace OS
}  // namespace TQ
