#pragma once
// An edited rich content written back as fixed-page markup: groups become Canvas elements,
// vector and raster objects Path elements, text runs Glyphs elements and composites Paths
// filled with a VisualBrush of their content. Forms with a name are kept in the package's
// shared resource dictionary, one entry per name, so that every page that uses them refers to
// the same brush.

#include <cstdint>
#include <map>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
struct tq_matrix;
struct tq_rect;
namespace Content {
class IBrush;
class IPath;
class IPen;
class IRichCollectionEx;
class IRichContentEx;
class IRichObject;
}  // namespace Content
namespace Graphics {
class IGlyphsMeasure;
}
namespace XPS {
namespace Import {
class IBrush;
class ICanvas;
class IDrawItem;
class IPath;
class IPathItem;
}  // namespace Import

class RCToXPSWriter {
 public:
  // With a child index N other than 0 the writer starts in the Nth Canvas child of the canvas's
  // element (ErrorOutOfRange when there is none).
  RCToXPSWriter(Import::ICanvas* canvas, uint32_t childIndex);
  ~RCToXPSWriter();
  RCToXPSWriter(const RCToXPSWriter&) = delete;
  RCToXPSWriter& operator=(const RCToXPSWriter&) = delete;

  void WriteContent(Content::IRichContentEx* content);
  // Put before the names of forms in the shared dictionary: a page's own forms (those its
  // markup keyed in its own resources) must not meet another page's of the same name there.
  void SetFormKeyPrefix(const char16_t* prefix) { m_own.keyPrefix = prefix ? prefix : u""; }

 private:
  // What the writers of one commit share: the page's own canvas, which links the shared
  // dictionary once, the named forms already written and the nesting of groups and forms.
  struct Commit {
    Import::ICanvas* page = nullptr;
    bool dictionaryLinked = false;
    WString keyPrefix;
    // The keys filled in this commit, with the transform, tiling and opacity of their entry.
    std::map<WString, WString> formsWritten;
    uint32_t depth = 0;
  };

  RCToXPSWriter(Commit* commit, Import::ICanvas* canvas);

  void WriteCollection(Content::IRichCollectionEx* collection);
  void WriteObject(Content::IRichObject* object);
  void WriteGroup(Content::IRichObject* group);
  void WriteVector(Content::IRichObject* vector);
  // False when the path has no figure with segments.
  static bool WriteGeometry(Import::IPath* builder, Content::IPath* path);
  void WriteCommonProperties(Import::IDrawItem* item, Content::IRichObject* object);
  void WriteBrush(Content::IBrush* brush, Import::IBrush* writer);
  void WriteImageBrush(Content::IBrush* brush, Import::IBrush* writer);
  void WritePatternBrush(Content::IBrush* brush, Import::IBrush* writer);
  void WriteOpacityMask(Content::IRichObject* mask, Import::IBrush* writer);
  static void WritePen(Content::IPen* pen, Import::IPathItem* item);
  void WriteRaster(Content::IRichObject* raster);
  void WriteComposite(Content::IRichObject* composite);
  void WriteText(Content::IRichObject* text);
  // A VisualBrush of the form (through the shared dictionary when the form has a name) over
  // `box` with the brush's own attributes, its Visual filled with the form's objects. False when
  // nothing was written.
  bool WriteVisualBrush(Content::IRichContentEx* form, Import::IBrush* writer, const tq_rect& box,
                        const tq_matrix& transform, int32_t tileMode, double opacity);
  // The part name of an image of the model (an XPS image part, or an engine bitmap stored as a
  // new PNG part); ErrorInvalidFormat for anything else.
  AString StoreImage(IRefObject* image);

  ISmartPtr<Import::ICanvas> m_canvas;
  Commit m_own;
  Commit* m_commit;
  ISmartPtr<Graphics::IGlyphsMeasure> m_measure;
};

}  // namespace XPS
}  // namespace TQ
