#pragma once
// The objects scripts see: the document ("thisdocument", with the glue text that puts its members
// on the global object), its fields, layers and annotations. They work through the document's
// public classes and hold the document weakly: once the app and the script context's JSDoc have
// let go of it, every member that needs it raises ErrorInvalidUse, and the fields the document
// object handed out let go of their nodes.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/rt/hstring.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/js/js_doc.h"
#include "tq/uwp/js/pdf/annotation.h"
#include "tq/uwp/js/pdf/doc.h"
#include "tq/uwp/js/pdf/field.h"
#include "tq/uwp/js/pdf/ocg.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_form_node.h"
#include "tq/uwp/pdf/i_layer.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/widget.h"

namespace TQ::PDF {
class CFormFields;
class IDictionary;
}  // namespace TQ::PDF

namespace TQ::UWP::JS::Impl {

// A new script document object over `document`; `owner` (may be null) is asked before form data
// leaves the document.
Platform::CRuntimePtr<PDF::Doc> MakeScriptDoc(::TQ::UWP::PDF::Document* document, JSDoc* owner);

// The script text that defines the members of the object named `objectName` on the global object.
std::u16string GlueText(std::u16string_view objectName);

class CField {
 public:
  CField(Platform::CRuntimePtr<::TQ::UWP::PDF::IFormNode> node,
         Platform::CRuntimePtr<::TQ::UWP::PDF::Widget> widget,
         Platform::CWeakRef<::TQ::UWP::PDF::Document> document)
      : m_node(std::move(node)), m_widget(std::move(widget)), m_document(std::move(document)) {}

  // Null; the document must still be there.
  Platform::ReceiveArray<float> GetRect() const;
  // Accepted and ignored.
  void PutRect(Platform::PassArray<float> value);
  // The value of a text or choice field as text; null for other nodes.
  Platform::HString Getvalue() const;
  // Sets the value of a text or choice field and rebuilds its widgets' appearances; other nodes
  // raise ErrorInvalidParam.
  void Putvalue(const Platform::HString& value);

  // The document went: the node and widget are let go, and every member raises ErrorInvalidUse.
  void Detach() noexcept;
  ::TQ::UWP::PDF::IFormNode* GetNode() const noexcept { return m_node.Get(); }
  ::TQ::UWP::PDF::Widget* GetWidget() const noexcept { return m_widget.Get(); }

 private:
  ::TQ::UWP::PDF::IFormNode* Node() const;

  Platform::CRuntimePtr<::TQ::UWP::PDF::IFormNode> m_node;
  Platform::CRuntimePtr<::TQ::UWP::PDF::Widget> m_widget;
  Platform::CWeakRef<::TQ::UWP::PDF::Document> m_document;
};

class COCG {
 public:
  explicit COCG(Platform::CRuntimePtr<::TQ::UWP::PDF::ILayer> layer) : m_layer(std::move(layer)) {}
  // Whether the layer is on; writing turns it on or off.
  bool Getstate() const;
  void Putstate(bool value);
  ::TQ::UWP::PDF::ILayer* GetLayer() const noexcept { return m_layer.Get(); }

 private:
  Platform::CRuntimePtr<::TQ::UWP::PDF::ILayer> m_layer;
};

class CAnnotation {
 public:
  CAnnotation(Platform::CRuntimePtr<::TQ::UWP::PDF::IAnnot> annot,
              Platform::CRuntimePtr<::TQ::UWP::PDF::Page> page)
      : m_annot(std::move(annot)), m_page(std::move(page)) {}
  ::TQ::UWP::PDF::IAnnot* GetAnnot() const noexcept { return m_annot.Get(); }
  ::TQ::UWP::PDF::Page* GetPage() const noexcept { return m_page.Get(); }

 private:
  Platform::CRuntimePtr<::TQ::UWP::PDF::IAnnot> m_annot;
  Platform::CRuntimePtr<::TQ::UWP::PDF::Page> m_page;
};

class CDoc {
 public:
  CDoc(::TQ::UWP::PDF::Document* document, JSDoc* owner);
  ~CDoc();
  CDoc(const CDoc&) = delete;
  CDoc& operator=(const CDoc&) = delete;

  bool Getcalculate();
  void Putcalculate(bool value);
  Platform::HString GetdocumentFileName() const { return Platform::HString(); }
  int32_t GetnumFields();
  int32_t GetnumPages();
  int32_t GetpageNum() const { return 0; }
  void PutpageNum(int32_t) {}
  bool Getdelay() const { return m_delay; }
  void Putdelay(bool value) { m_delay = value; }
  void calculateNow();
  // A field, a group or (with a widget number after the field's name) one widget of a field;
  // null when nothing matches.
  Platform::CRuntimePtr<PDF::Field> getField(const Platform::HString& name);
  Platform::CRuntimePtr<Platform::IRuntimeObject> getOCGs(int32_t page);
  void resetForm(Platform::IRuntimeObject* names);
  // Sends the form data only when the app's SubmitRequested handler allows it.
  void submitForm(Platform::IRuntimeObject* a0, Platform::IRuntimeObject* a1, Platform::IRuntimeObject* a2,
                  Platform::IRuntimeObject* a3, Platform::IRuntimeObject* a4, Platform::IRuntimeObject* a5,
                  Platform::IRuntimeObject* a6, Platform::IRuntimeObject* a7, Platform::IRuntimeObject* a8,
                  Platform::IRuntimeObject* a9, Platform::IRuntimeObject* a10, Platform::IRuntimeObject* a11,
                  Platform::IRuntimeObject* a12, Platform::IRuntimeObject* a13, Platform::IRuntimeObject* a14,
                  Platform::IRuntimeObject* a15, Platform::IRuntimeObject* a16, Platform::IRuntimeObject* a17,
                  Platform::IRuntimeObject* a18, Platform::IRuntimeObject* a19, Platform::IRuntimeObject* a20,
                  Platform::IRuntimeObject* a21, Platform::IRuntimeObject* a22);
  void print(Platform::IRuntimeObject*, Platform::IRuntimeObject*, Platform::IRuntimeObject*,
             Platform::IRuntimeObject*, Platform::IRuntimeObject*, Platform::IRuntimeObject*,
             Platform::IRuntimeObject*, Platform::IRuntimeObject*, Platform::IRuntimeObject*) {}
  void saveAs(Platform::IRuntimeObject*, Platform::IRuntimeObject*, Platform::IRuntimeObject*,
              Platform::IRuntimeObject*, Platform::IRuntimeObject*) {}
  void mailDoc(Platform::IRuntimeObject*, Platform::IRuntimeObject*, Platform::IRuntimeObject*,
               Platform::IRuntimeObject*, Platform::IRuntimeObject*, Platform::IRuntimeObject*) {}
  void syncAnnotScan() {}
  Platform::CRuntimePtr<PDF::Annotation> getAnnot(int32_t page, const Platform::HString& name);
  Platform::CRuntimePtr<Platform::IRuntimeObject> getAnnots(Platform::IRuntimeObject* page,
                                                            Platform::IRuntimeObject* sortBy,
                                                            Platform::IRuntimeObject* reverse,
                                                            Platform::IRuntimeObject* filterBy);
  Platform::CRuntimePtr<Platform::IRuntimeObject> addAnnot(Platform::IRuntimeObject*) { return nullptr; }
  Platform::CRuntimePtr<PDF::Field> addField(const Platform::HString& name, const Platform::HString& type,
                                             int32_t page, Platform::PassArray<float> rect);
  Platform::HString getNthFieldName(Platform::IRuntimeObject*) const { return Platform::HString(); }

 private:
  // The document, or ErrorInvalidUse (the cache let go first) once it has gone.
  Platform::CRuntimePtr<::TQ::UWP::PDF::Document> Document();
  Platform::CRuntimePtr<PDF::Field> Cached(Platform::CRuntimePtr<::TQ::UWP::PDF::IFormNode> node);
  void DropCache() noexcept;

  Platform::CWeakRef<::TQ::UWP::PDF::Document> m_document;
  Platform::CWeakRef<JSDoc> m_owner;
  // By the engine node behind each entry.
  std::map<const void*, Platform::CRuntimePtr<PDF::Field>> m_fields;
  // Full names already looked up, with the engine field found for each and its place in the
  // form's field list: a script asking for the same name again skips the walk of the tree while
  // that field still stands there under that name.
  struct CNamedField {
    // The field's dictionary and its parents up to the form, each with the bytes of its "T".
    std::vector<std::pair<const ::TQ::PDF::IDictionary*, std::string>> chain;
    uint32_t index = 0;
    Platform::CRuntimePtr<PDF::Field> field;
  };
  bool StillNamed(const CNamedField& known, ::TQ::PDF::CFormFields* form) const;
  void Remember(const Platform::HString& name, uint32_t index, const Platform::CRuntimePtr<PDF::Field>& field,
                ::TQ::PDF::CFormFields* form);
  std::map<std::u16string, CNamedField, std::less<>> m_byName;
  bool m_delay = false;
};

// Objects for the boundary sweep: the document object over a document that has gone, a field,
// layer and annotation over nothing (their members raise ErrorInvalidUse).
Platform::CRuntimePtr<PDF::Doc> SampleDoc();
Platform::CRuntimePtr<PDF::Field> SampleField();
Platform::CRuntimePtr<PDF::OCG> SampleOCG();
Platform::CRuntimePtr<PDF::Annotation> SampleAnnotation();

}  // namespace TQ::UWP::JS::Impl
