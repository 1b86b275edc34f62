// Every route that copies objects between documents (or within one) keeps the graph it gave
// when each route had a copier of its own: the copies are dumped as object graphs and compared
// with the dumps recorded then (object_copy_routes.expected). TQ_RECORD_COPY_ROUTES=1 rewrites
// the file instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resource_cloner.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/pages/page_cloner.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/formdata/export_as.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::OpenDoc;

using Testing::MakePdf;

// The length counts the data alone, not the line break before endstream. Entries may be empty or
// end without a space, because the slash of /Length ends the token before it: Stream("/X Do")
// gives <</Length 5>>.
std::string Stream(const std::string& data, const std::string& entries = "") {
  return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

constexpr uint32_t kChain = 20;      // objects 20.. linked by /Next, the last back to the first
constexpr uint32_t kDeepForms = 70;  // forms 50.. each drawing the next, deeper than the nesting cap
constexpr uint32_t kChainFirst = 20;
constexpr uint32_t kFormsFirst = 50;

// Two pages with inherited boxes and resources, shared fonts and images, forms that draw
// themselves and each other, a chain of dictionaries that loops, a chain of forms past the
// nesting cap, a scalar and a missing object behind references, and annotations that point
// at each other and at their page.
std::string Source() {
  // Index n - 1 holds object n, so each number in the bodies below is one more than the index of
  // the object it names. The last form is object 50 + 70 - 1 = 119.
  std::vector<std::string> objects(kFormsFirst + kDeepForms);
  objects[0] = "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[12 0 R]/DR 5 0 R>>>>";
  // Object 4, the second page, has no box, rotation or resources of its own and takes them from
  // here. The rotation is itself a reference to a bare number, object 14.
  objects[1] =
      "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 300 200]/Rotate 14 0 R/Resources 7 0 R>>";
  // The first page has its own /Resources, so object 7 does not apply to it. /PieceInfo leads into
  // the looping chain at object 20, and /Annots leads to annotations that point back to this page.
  objects[2] =
      "<</Type/Page/Parent 2 0 R/Resources 5 0 R/Contents 6 0 R/Annots[11 0 R 12 0 R]/CropBox[1 1 299 199]"
      "/PieceInfo<</X<</Private 20 0 R>>>>/UserUnit 2/StructParents "
      "3/Group<</S/Transparency/CS/DeviceRGB>>>>";
  objects[3] = "<</Type/Page/Parent 2 0 R/Contents[6 0 R 17 0 R]/Thumb 13 0 R>>";
  // The same objects are reached here in several ways: font 8 by name and again inside the inline
  // font's /Extra, and chain object 20 also through /PieceInfo of the page. Object 999 is not
  // defined, so /Gone names nothing.
  objects[4] =
      "<</Font<</F1 8 0 R/F2<</Type/Font/Subtype/Type1/BaseFont/Courier/Extra[8 0 R 14 0 R]>>>>"
      "/XObject<</Fm0 9 0 R/Im0 13 0 R/Deep 50 0 R>>/ExtGState<</G0<</CA 0.5/ca 0.5>>/G1 15 0 R>>"
      "/ColorSpace<</Cs0 16 0 R>>/Properties<</MC0 20 0 R/Gone 999 0 R>>/ProcSet[/PDF/Text]>>";
  objects[5] = Stream("q /Fm0 Do Q /G0 gs BT /F1 9 Tf (Hi) Tj ET");
  // The inherited resources share font 8, image 13 and colour space 16 with object 5, so copying
  // both pages shows whether a shared object is copied once or twice.
  objects[6] = "<</Font<</F1 8 0 R>>/XObject<</Im0 13 0 R>>/ColorSpace<</Cs0 16 0 R>>>>";
  // The shortest cycle in the source: an object that names itself directly.
  objects[7] = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Self 8 0 R>>";
  // Form 9 lists itself as /Fm0 and form 10 as /Fm1. Form 10 names form 9 again as /Up, so a
  // copier meets both a direct and an indirect loop of forms.
  objects[8] =
      Stream("/Fm1 Do /Fm0 Do",
             "/Type/XObject/Subtype/Form/BBox[0 0 50 50]/Resources<</XObject<</Fm0 9 0 R/Fm1 10 0 R>>"
             "/Font<</F1 8 0 R>>>>/Group<</S/Transparency>>");
  objects[9] = Stream("/Im0 Do",
                      "/Type/XObject/Subtype/Form/BBox[0 0 20 20]/Matrix[2 0 0 2 0 0]"
                      "/Resources<</XObject<</Im0 13 0 R/Up 9 0 R>>/ExtGState<</G 15 0 R>>>>");
  // /Other leads to the second page through a key that is in neither key list of the annotation
  // routes below.
  objects[10] =
      "<</Type/Annot/Subtype/Text/Rect[0 0 9 9]/P 3 0 R/Popup 18 0 R/AP<</N 19 0 R>>/Other[4 0 R]>>";
  // This widget has all six keys of the import list used below: A, AA, P, Parent, Page and Popup.
  // /Page is a plain number here, while /P is a reference. It shares its appearance, object 19,
  // and its popup with annotation 11.
  objects[11] =
      "<</FT/Tx/T(f)/V(value)/Type/Annot/Subtype/Widget/Rect[10 10 90 30]/P 3 0 R/AP<</N 19 0 R>>"
      "/A<</S/JavaScript/JS(1)>>/AA<</K 15 0 R>>/Page 3/Parent 11 0 R/Popup 18 0 R>>";
  // The image names itself as its own soft mask, which makes a cycle through a stream that is not
  // a form.
  objects[12] = Stream("FF0000 00FF00>",
                       "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace 16 0 R"
                       "/BitsPerComponent 8/Filter/ASCIIHexDecode/SMask 13 0 R");
  objects[13] = "90";
  // The soft mask leads from a graphics state back to form 9, so forms can be reached without
  // passing through an /XObject dictionary.
  objects[14] = "<</Type/ExtGState/LW 2/SMask<</S/Luminosity/G 9 0 R>>>>";
  objects[15] = "[/ICCBased 17 0 R]";
  // This stream has two roles: it is the profile of colour space 16 and also the second content
  // stream of the second page.
  objects[16] = Stream("0 0 1 rg 0 0 9 9 re f", "/N 3/Alternate/DeviceRGB");
  objects[17] = "<</Type/Annot/Subtype/Popup/Parent 11 0 R/Rect[0 0 5 5]>>";
  objects[18] = Stream("0 g 0 0 9 9 re f", "/Type/XObject/Subtype/Form/BBox[0 0 9 9]");
  // Each link is named twice, by /Next and again inside /Items, next to an inline dictionary with
  // nested arrays. For i = 0, object 20 points to 21; for i = 19, object 39 points back to 20.
  for (uint32_t i = 0; i < kChain; ++i) {
    const uint32_t next = i + 1 < kChain ? kChainFirst + i + 1 : kChainFirst;
    objects[kChainFirst - 1 + i] = "<</Level " + std::to_string(i) + "/Next " + std::to_string(next) +
                                   " 0 R/Items[(" + std::to_string(i) + ") " + std::to_string(next) +
                                   " 0 R<</Deep[[[" + std::to_string(i) + "]]]>>]>>";
  }
  // Fills objects 40 to 49, the gap between chain and forms, so that the forms really start at
  // object 50.
  for (uint32_t i = kChainFirst - 1 + kChain; i < kFormsFirst - 1; ++i) objects[i] = "null";
  for (uint32_t i = 0; i < kDeepForms; ++i) {
    const std::string name = "/Type/XObject/Subtype/Form/BBox[0 0 9 9]";
    // Form 50 draws 51, and so on up to 119. The last one has no /Resources and paints a
    // rectangle, so this chain ends instead of looping.
    objects[kFormsFirst - 1 + i] = i + 1 < kDeepForms
                                       ? Stream("/X Do", name + "/Resources<</XObject<</X " +
                                                             std::to_string(kFormsFirst + i + 1) + " 0 R>>>>")
                                       : Stream("0 g 0 0 1 1 re f", name);
  }
  return MakePdf(objects);
}

// The target of the routes between documents. Its single page has no /Resources, and copied pages
// go in behind it at index 1 and 2.
std::string OnePage() {
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>"});
}

// A page listed twice: the second listing becomes a copy of the page's entries.
std::string PageListedTwice() {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R 3 0 R]/Count 2>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R/Resources 5 0 R/Rotate 90>>",
       Stream("0 g 0 0 9 9 re f"), "<</Font<</F1 6 0 R>>>>", "<</Type/Font/Subtype/Type1/BaseFont/Symbol>>"});
}

// Two pages with a structure tree (class and role maps, marked-content references) and two
// layers, one of them named by the page's content.
std::string StructuredSource() {
  // Both pages use content stream 10, but /P0 in it means layer 8 on the first page and layer 9 on
  // the second, so the copies must keep each page's own resources. The /StructParents values 0 and
  // 1 are the keys of the /ParentTree entries for elements 6 and 7.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R/MarkInfo<</Marked true>>"
      "/OCProperties<</OCGs[8 0 R 9 0 R]/D<</ON[8 0 R]/OFF[9 0 R]/Order[8 0 R 9 0 R]>>>>>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 100 100]>>",
      "<</Type/Page/Parent 2 0 R/Contents 10 0 R/Resources<</Properties<</P0 8 0 R>>>>/StructParents 0>>",
      "<</Type/Page/Parent 2 0 R/Contents 10 0 R/Resources<</Properties<</P0 9 0 R>>>>/StructParents 1>>",
      "<</Type/StructTreeRoot/K[6 0 R 7 0 R]/ParentTree<</Nums[0[6 0 R]1[7 0 R]]>>/ParentTreeNextKey 2"
      "/ClassMap<</C1<</O/Layout/Placement/Block>>>>/RoleMap<</Heading/H1>>/IDTree<</Names[(a)6 0 R]>>>>",
      "<</Type/StructElem/S/Heading/P 5 0 R/Pg 3 0 R/K 0/C/C1/T(Title)/A<</O/Layout/X 6 0 R>>/ID(a)>>",
      "<</Type/StructElem/S/P/P 5 0 R/Pg 4 0 R/K[0<</Type/MCR/Pg 4 0 R/MCID 1>>]/Lang(en)>>",
      "<</Type/OCG/Name(Layer A)/Usage<</Print<</PrintState/ON>>>>>>",
      "<</Type/OCG/Name(Layer B)/Intent/View>>",
      Stream("/OC /P0 BDC 0 g 0 0 9 9 re f EMC"),
  });
}

CPages* Pages(CDoc& doc) { return doc.GetDom().GetDocProps()->GetPageTree(); }
IDictionary* PageDict(CDoc& doc, uint32_t index) { return Pages(doc)->GetPageDictionaries().at(index); }
IObject* Load(CDoc& doc, uint32_t number) { return doc.GetDom().LoadObject(number, 0); }

// The loop variable must be unsigned: with a signed char, a byte from 0x80 up would shift to a
// negative index. Byte 0x4a gives "4a". Hex also keeps line breaks in the data out of the dump,
// which is read back line by line.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

std::string Bytes(IStream* stream) {
  std::string text;
  // The stream may have been read before, so start from its beginning. It is left at its end
  // afterwards.
  stream->Rewind();
  char buffer[4096];
  while (uint32_t count = stream->Read(buffer, sizeof buffer)) text.append(buffer, count);
  return text;
}

// The graph reached from `root` as text: containers inline, every object held by reference (or
// marked indirect) once under a number given in the order reached, and each object of the
// source document named by its own number, so that sharing, cycles and identity all show.
class CGraphDump {
 public:
  // The map is kept by reference and must outlive the dumper. A temporary map works only if Dump
  // is called in the same full expression.
  explicit CGraphDump(const std::map<IObject*, uint32_t>& sourceObjects) : m_source(sourceObjects) {}

  // Walks breadth first: Value and Body print direct values inline, while Label queues each object
  // that gets a number. An object is queued only when first labelled, so cycles end and each body
  // is printed once.
  std::string Dump(IObject* root) {
    std::string text = "root " + Value(root, true) + "\n";
    while (!m_queue.empty()) {
      IObject* object = m_queue.front();
      m_queue.pop_front();
      // The object already has its label here, so this call only looks it up. Body is called
      // directly because Value would print just the label of an indirect object again.
      text += Label(object) + " = " + Body(object) + "\n";
    }
    return text;
  }

 private:
  std::string Label(IObject* object) {
    auto it = m_labels.find(object);
    if (it != m_labels.end()) return it->second;
    auto source = m_source.find(object);
    // Numbers follow the order of first contact, starting at 1, so the text does not depend on
    // addresses. The third object reached, if it is object 8 of the source, is "#3=src8"; a copy
    // is plain "#3".
    std::string label = "#" + std::to_string(m_labels.size() + 1);
    if (source != m_source.end()) label += "=src" + std::to_string(source->second);
    m_labels[object] = label;
    m_queue.push_back(object);
    return label;
  }

  std::string Reference(IIndirect* reference) {
    // A target that is not loaded is not followed but printed by its numbers, such as "unread(8
    // 0)". The dump thus also records which references a route left unread.
    IObject* target = reference->GetTargetIfLoaded();
    if (target) return "ref " + Label(target);
    return "unread(" + std::to_string(reference->GetRefObjNum()) + " " +
           std::to_string(reference->GetRefGenNum()) + ")";
  }

  // The order of the tests matters: a reference is resolved first, and only then is the indirect
  // flag looked at. "held" marks an indirect object sitting in a container without a reference, so
  // it differs in the text from "ref" to the same object.
  std::string Value(IObject* object, bool top) {
    if (!object) return "<missing>";
    if (object->GetType() == ObjectIndirect) return Reference(static_cast<IIndirect*>(object));
    if (object->GetFlags() & FlagIndirect) return (top ? "ind " : "held ") + Label(object);
    return Body(object);
  }

  std::string Inner(IObject* object) { return Value(object, false); }

  std::string Body(IObject* object) {
    switch (object->GetType()) {
      case ObjectNull:
        return "null";
      case ObjectBoolean:
        return static_cast<IBoolean*>(object)->GetValue() ? "true" : "false";
      case ObjectNumeric: {
        char text[40];
        // Seventeen significant digits tell any two doubles apart, so even a tiny change of a
        // number shows. 0.5 still prints as 0.5, and 40 characters are enough for the longest
        // result.
        std::snprintf(text, sizeof text, "%.17g", static_cast<INumeric*>(object)->GetReal());
        return text;
      }
      case ObjectName: {
        const AString& value = static_cast<IName*>(object)->GetValue();
        return "/" + std::string(value.data(), value.size());
      }
      case ObjectString: {
        const AString& value = static_cast<IString*>(object)->GetValue();
        // Strings are printed in hex between angle brackets, so (f) becomes <66>, while names are
        // printed as they are.
        return "<" + Hex(std::string(value.data(), value.size())) + ">";
      }
      case ObjectArray: {
        auto* array = static_cast<IArray*>(object);
        std::string text = "[";
        for (uint32_t i = 0; i < array->GetCount(); ++i) text += (i ? " " : "") + Inner(array->GetAt(i));
        return text + "]";
      }
      case ObjectDictionary:
      // A stream is printed as its dictionary followed by its data, so both kinds share this
      // branch.
      case ObjectStream: {
        auto* dictionary = static_cast<IDictionary*>(object);
        std::string text = "<<";
        // Entries are printed in stored order, without sorting, so a copy with the same keys in
        // another order counts as different.
        for (uint32_t i = 0; i < dictionary->GetCount(); ++i) {
          const DictEntry* entry = dictionary->GetEntryAt(i);
          text +=
              "/" + std::string(entry->first.data(), entry->first.size()) + " " + Inner(entry->second) + " ";
        }
        text += ">>";
        if (object->GetType() == ObjectStream) {
          ISmartPtr<IStream> data = static_cast<IStreamObject*>(object)->GetData();
          // A stream object without data prints "none", which keeps it apart from one whose data
          // is empty.
          text += data ? " stream " + Hex(Bytes(data.Get())) : " stream none";
        }
        return text;
      }
      default:
        return "type" + std::to_string(object->GetType());
    }
  }

  const std::map<IObject*, uint32_t>& m_source;
  std::map<IObject*, std::string> m_labels;
  std::deque<IObject*> m_queue;
};

// Loads every object of the source, so that identity with the source can be told.
std::map<IObject*, uint32_t> SourceObjects(CDoc& doc, uint32_t count) {
  // The keys are bare pointers, so the map is of use only while the document keeps these objects
  // alive.
  std::map<IObject*, uint32_t> objects;
  // Object numbers start at 1. Numbers that load nothing are left out.
  for (uint32_t i = 1; i <= count; ++i)
    if (IObject* object = Load(doc, i)) objects[object] = i;
  return objects;
}

struct Route {
  // The name is the section heading in the expectations file and the key for the comparison, so it
  // must be unique, and a renamed route needs a new recording.
  const char* name;
  // Copies from `source` (into `target` when the route copies between documents) and returns
  // what to dump.
  std::function<IObject*(CDoc& source, CDoc& target)> copy;
};

std::vector<Route> Routes() {
  // The returned lambdas run after Routes has ended, so they capture their settings by value; the
  // same holds for the helpers below.
  auto resourcesInto = [](uint32_t flags, bool sameDocument) {
    return [flags, sameDocument](CDoc& source, CDoc& target) -> IObject* {
      CDoc& into = sameDocument ? source : target;
      CResourceCloner cloner(into.GetDom().GetObjectStorage());
      cloner.SetFlags(flags);
      // The owner is the first page of the receiving document. In the same-document route that
      // page already uses object 5, the very dictionary being cloned.
      IDictionary* owner = PageDict(into, 0);
      return cloner.CloneResourcesInto(static_cast<IDictionary*>(Load(source, 5)), owner);
    };
  };
  auto formCopy = [](bool deep, bool sameDocument) {
    return [deep, sameDocument](CDoc& source, CDoc& target) -> IObject* {
      // Object 9 is the form that contains itself, so the deep copy has to cope with a cycle at
      // its root.
      CXOForm* form = CXOForm::FromStream(static_cast<IStreamObject*>(Load(source, 9)));
      IXOFormEx* copy = form->CopyTo(sameDocument ? &source.GetDom() : &target.GetDom(), deep);
      return copy->GetDictionary();
    };
  };
  auto pageCopy = [](bool sameDocument) {
    return [sameDocument](CDoc& source, CDoc& target) -> IObject* {
      CDoc& into = sameDocument ? source : target;
      CPages* pages = Pages(into);
      // Both pages are fetched before the first insertion. Within one document, the copy placed at
      // index 1 moves the old second page to index 2, and GetPage(1) would then return the copy.
      ISmartPtr<IPageEx> first = Pages(source)->GetPage(0);
      ISmartPtr<IPageEx> second = Pages(source)->GetPage(1);
      pages->InsertPageCopy(first.Get(), 1);
      pages->InsertPageCopy(second.Get(), 2);
      // The array only gives the dump a single root, so an object shared by both pages gets one
      // label.
      IArray* both = into.GetDom().GetObjectStorage()->CreateArray(false);
      both->Add(PageDict(into, 1));
      both->Add(PageDict(into, 2));
      return both;
    };
  };
  // The cloner's key list is kept by the cloner as given: each route names its own.
  auto annotCopy = [](bool imported) {
    return [imported](CDoc& source, CDoc& target) -> IObject* {
      IObjectFactory* factory = target.GetDom().GetObjectStorage();
      // Both cloners are built, but only the chosen one is used.
      CAnnotCloner exported(factory, {"AP", "P"});
      CAnnotCloner import(factory, {"A", "AA", "P", "Parent", "Page", "Popup"});
      CAnnotCloner& cloner = imported ? import : exported;
      IArray* both = factory->CreateArray(false);
      both->Add(cloner.Clone(static_cast<IDictionary*>(Load(source, 3))->Get("Annots")));
      cloner.Finish();
      return both;
    };
  };
  auto treeCopy = [](uint32_t flags) {
    return [flags](CDoc& source, CDoc& target) -> IObject* {
      // One cloner handles both trees, so whatever it remembers from the pages also applies to the
      // /XObject entries. Finish comes after the last Clone and before the graph is dumped.
      CTreeCloner cloner(target.GetDom().GetObjectStorage());
      cloner.SetFlags(flags);
      IArray* all = target.GetDom().GetObjectStorage()->CreateArray(false);
      all->Add(cloner.Clone(static_cast<IDictionary*>(Load(source, 1))->Get("Pages")));
      all->Add(cloner.Clone(static_cast<IDictionary*>(Load(source, 5))->Get("XObject")));
      cloner.Finish();
      return all;
    };
  };
  // The order here only sets the order of sections in the recorded file, because the comparison
  // looks them up by name.
  return {
      {"tree", treeCopy(0)},
      {"tree forms", treeCopy(CTreeCloner::CopyForms)},
      {"resources", resourcesInto(0, false)},
      {"resources forms", resourcesInto(CTreeCloner::CopyForms, false)},
      {"resources same document", resourcesInto(CTreeCloner::CopyForms, true)},
      {"form shallow", formCopy(false, false)},
      {"form deep", formCopy(true, false)},
      {"form deep same document", formCopy(true, true)},
      {"pages", pageCopy(false)},
      {"pages same document", pageCopy(true)},
      {"annotations into form data", annotCopy(false)},
      {"annotations imported", annotCopy(true)},
      {"private resources",
       [](CDoc& source, CDoc&) -> IObject* {
         // This route stays inside the source document and ignores the target.
         auto* resources = static_cast<IDictionary*>(Load(source, 5));
         return CContentResources::FromDictionary(resources, PageDict(source, 0))->MakePrivate();
       }},
      {"combined",
       [](CDoc& source, CDoc& target) -> IObject* {
         // Pages are combined between BeginCombine and EndCombine, and the catalog is read only
         // after the end. Dumping from the catalog covers the target's own page as well as what
         // was added.
         target.BeginCombine(&source, 0);
         target.CombinePage(0, 1, 0xFFFFFFFFu);
         target.CombinePage(1, 2, 0xFFFFFFFFu);
         target.EndCombine();
         return target.GetDom().GetDocProps()->GetCatalog();
       }},
  };
}

std::string ExpectationsPath() {
  // TQ_SOURCE_DIR has to come from the build as a string literal. Recording therefore writes into
  // the source tree.
  return std::string(TQ_SOURCE_DIR) + "/tests/pdf/document/object_copy_routes.expected";
}

std::map<std::string, std::string> ReadExpectations() {
  std::map<std::string, std::string> sections;
  std::ifstream file(ExpectationsPath());
  std::string line, name;
  while (std::getline(file, line)) {
    // Searching backwards from position 0 only tests the start of the line. Dump lines start with
    // "root" or "#", so they are not taken for headings. "== tree" gives the name "tree".
    if (line.rfind("== ", 0) == 0) {
      name = line.substr(3);
      // Creates the section even if no lines follow it. Lines before the first heading are
      // dropped, and a file that cannot be opened gives an empty map.
      sections[name];
    } else if (!name.empty()) {
      sections[name] += line + "\n";
    }
  }
  return sections;
}

std::string Dumps() {
  std::string all;
  for (const Route& route : Routes()) {
    // Each route gets newly opened documents, so changes made by one route cannot show up in the
    // dump of the next.
    ISmartPtr<CDoc> source = OpenDoc(Source());
    ISmartPtr<CDoc> target = OpenDoc(OnePage());
    // The source is loaded before the copy is made, which lets the dump name originals that the
    // result still points to. The count is 50 + 70 - 1 = 119, the last form.
    const std::map<IObject*, uint32_t> objects = SourceObjects(*source, kFormsFirst + kDeepForms - 1);
    IObject* copy = route.copy(*source, *target);
    all += "== " + std::string(route.name) + "\n" + CGraphDump(objects).Dump(copy);
  }
  // The flags become part of the section name in decimal: 127 for the first pass and 32895 for the
  // second.
  for (uint32_t flags : {0x7Fu, 0x7Fu | 0x8000u}) {
    // Combining with every part the combiner merges, layers joined and kept apart.
    ISmartPtr<CDoc> source = OpenDoc(StructuredSource());
    ISmartPtr<CDoc> target = OpenDoc(OnePage());
    // Ten is the number of objects in StructuredSource and must grow with it.
    const std::map<IObject*, uint32_t> objects = SourceObjects(*source, 10);
    target->BeginCombine(source.Get(), flags);
    target->CombinePage(0, 1, 0xFFFFFFFFu);
    target->CombinePage(1, 2, 0xFFFFFFFFu);
    target->EndCombine();
    all += "== combined structure and layers " + std::to_string(flags) + "\n" +
           CGraphDump(objects).Dump(target->GetDom().GetDocProps()->GetCatalog());
  }
  {
    // The second listing of a page copies its entries without reading what they name.
    ISmartPtr<CDoc> doc = OpenDoc(PageListedTwice());
    IArray* both = doc->GetDom().GetObjectStorage()->CreateArray(false);
    both->Add(PageDict(*doc, 0));
    both->Add(PageDict(*doc, 1));
    // The map is empty on purpose of this case: loading all source objects first would turn unread
    // references into loaded ones. Labels here carry no source number.
    all += "== page listed twice\n" + CGraphDump({}).Dump(both);
  }
  return all;
}

TEST(ObjectCopyRoutes, EveryRouteCopiesTheGraphItCopiedBefore) {
  const std::string dumps = Dumps();
  // Only the value "1" records; with any other value the test compares as usual.
  if (const char* record = std::getenv("TQ_RECORD_COPY_ROUTES"); record && std::string(record) == "1") {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // test is reported as skipped.
    std::ofstream(ExpectationsPath()) << dumps;
    GTEST_SKIP() << "recorded " << ExpectationsPath();
  }
  std::map<std::string, std::string> expected = ReadExpectations();
  // Stops here if the expectations are missing or empty, instead of reporting a difference for
  // every route.
  ASSERT_FALSE(expected.empty()) << ExpectationsPath();
  std::istringstream lines(dumps);
  std::map<std::string, std::string> actual;
  std::string line, name;
  while (std::getline(lines, line)) {
    if (line.rfind("== ", 0) == 0) {
      name = line.substr(3);
    } else {
      actual[name] += line + "\n";
    }
  }
  // The loop below visits only the routes that ran, so this count reveals a recorded section that
  // no route produces any more. It must come before the loop, since expected[route] adds an empty
  // entry for an unknown name.
  EXPECT_EQ(actual.size(), expected.size());
  for (const auto& [route, graph] : actual) {
    SCOPED_TRACE(route);
    // A route without a recorded section is compared with an empty string and fails.
    EXPECT_EQ(graph, expected[route]);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
