// Layers, the logical structure tree, its maps, relations and finder, and the marked-content
// information of rich objects, through the public classes, checked against qpdf's view of the
// files (walked by a small script) and pdftoppm's rendering.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/structure/logical_structure.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/pdf/layers_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/pdf/structure_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_image_object.h"
#include "tq/uwp/pdf/images.h"
#include "tq/uwp/pdf/named_dests.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace TQ::UWP::PDF::Test {
namespace {

using Platform::HString;
using Platform::Test::RaisedBy;
using Structure = PdfRuntimeTest;

// Codes compared with what RaisedBy returns, which is 0 when the call raises nothing. The same
// mistake can map to different codes: index -1 raises kInvalidParam on the layer collection but
// kOutOfRange on a kids list. kInvalidUse covers two situations, a call the present state does not
// allow and a wrapper whose document or content has gone.
constexpr Platform::HResult kOutOfRange = static_cast<Platform::HResult>(0x80074003u);
constexpr Platform::HResult kInvalidParam = static_cast<Platform::HResult>(0x80074007u);
constexpr Platform::HResult kInvalidUse = static_cast<Platform::HResult>(0x80074008u);

// An empty string prints as "(null)", the text the peer script prints for a missing entry, so an
// element without a title gives T=(null) on both sides. A check that must see the empty string
// itself calls ToUtf8 directly.
std::string Utf8(const HString& text) { return text.IsEmpty() ? "(null)" : text.ToUtf8(); }
HString H(const char16_t* text) { return HString(text); }

// qpdf's view of a file, walked the way the public classes walk it. Modes:
//   layers FILE            the default configuration's states and order
//   tree FILE              one line per kid of the structure tree, depth first
//   maps FILE              the role and class maps
//   find FILE type|mcid V  the finder's matches in order
//   keys FILE              the parent tree's keys
constexpr const char* kPeerScript = R"PY(
import json, subprocess, sys
mode, path = sys.argv[1], sys.argv[2]
doc = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], capture_output=True).stdout)
objs = doc["qpdf"][1]
def get(v):
    while isinstance(v, str) and v.endswith(" R") and ("obj:" + v) in objs:
        v = objs["obj:" + v].get("value")
    return v
def text(v):
    v = get(v)
    if v is None: return "(null)"
    if isinstance(v, str) and v[:2] in ("u:", "b:"): return v[2:]
    if isinstance(v, str) and v.startswith("/"): return v[1:]
    if isinstance(v, bool): return "true" if v else "false"
    if isinstance(v, (int, float)): return "%g" % v
    if isinstance(v, list): return "array"
    return "?"
def ref(v): return v if isinstance(v, str) and v.endswith(" R") else None
trailer = objs["trailer"]["value"]
catalog = get(trailer["/Root"])
def name_of(r): return text(get(r).get("/Name"))
if mode == "oc":
    page = get(get(catalog["/Pages"])["/Kids"][0])
    for a in get(page.get("/Annots", [])):
        a = get(a); print("annot", text(a.get("/Subtype")), name_of(a["/OC"]) if "/OC" in a else "-")
    xobjects = get(get(page.get("/Resources", {})).get("/XObject", {}))
    for k in sorted(xobjects):
        d = objs["obj:" + xobjects[k]]["stream"]["dict"]
        if d.get("/Subtype") == "/Image": print("image", k[1:], name_of(d["/OC"]) if "/OC" in d else "-")
    sys.exit(0)
if mode == "layers":
    ocp = get(catalog["/OCProperties"]); d = get(ocp.get("/D", {}))
    for key in ("/ON", "/OFF", "/Locked"):
        print(key[1:], " ".join(sorted(name_of(r) for r in get(d.get(key, [])))))
    def order(a, depth):
        for e in get(a):
            if isinstance(get(e), list): order(e, depth + 1)
            elif isinstance(get(e), dict): print("order", depth, name_of(e))
            else: print("order", depth, "label", text(e))
    if "/Order" in d: order(d["/Order"], 0)
    sys.exit(0)
root = get(catalog["/StructTreeRoot"])
def kids(v):
    v = get(v)
    if v is None: return []
    return v if isinstance(v, list) else [v]
def mcid_of(e):
    k = get(e.get("/K"))
    if isinstance(k, int): return k
    if isinstance(k, list) and k and isinstance(get(k[0]), (int, float)): return int(get(k[0]))
    return -1
def attrs(e):
    a = get(e.get("/A"))
    objs_ = [] if a is None else (a if isinstance(a, list) else [a])
    return "|".join(",".join(sorted("%s=%s" % (k[1:], text(v)) for k, v in get(o).items())) for o in objs_)
def classes(e):
    c = get(e.get("/C"))
    if c is None: return ""
    return ",".join(text(x) for x in (c if isinstance(c, list) else [c]))
lines, found = [], []
def walk(k, depth, seen):
    v = get(k)
    if isinstance(v, int):
        lines.append("%d mcid %d" % (depth, v)); found.append(("mcid", v, "mcid %d" % v)); return
    if not isinstance(v, dict): return
    t = text(v.get("/Type")) if "/Type" in v else ""
    if t.startswith("M"):
        m = get(v.get("/MCID", -1))
        lines.append("%d mcr %s" % (depth, m)); found.append(("mcr", m, "mcr %s" % m)); return
    if t.startswith("O"):
        lines.append("%d objr" % depth); return
    key = ref(k) or id(v)
    if key in seen: return
    seen.add(key)
    desc = "elem %s T=%s Lang=%s Alt=%s C=%s A=%s MCID=%d" % (text(v.get("/S")), text(v.get("/T")),
           text(v.get("/Lang")), text(v.get("/Alt")), classes(v), attrs(v), mcid_of(v))
    lines.append("%d %s" % (depth, desc)); found.append(("elem", v, desc))
    if isinstance(get(v.get("/K")), int): return
    for kid in kids(v.get("/K")): walk(kid, depth + 1, seen)
for kid in kids(root.get("/K")): walk(kid, 0, set())
if mode == "tree":
    print("\n".join(lines))
elif mode == "maps":
    for k, v in sorted(get(root.get("/RoleMap", {})).items()): print("role", k[1:], text(v))
    for k, v in sorted(get(root.get("/ClassMap", {})).items()):
        v = get(v); print("class", k[1:], attrs({"/A": v}))
elif mode == "find":
    kind, value = sys.argv[3], sys.argv[4]
    for what, v, desc in found:
        if kind == "type" and what == "elem" and text(v.get("/S")) == value: print(desc)
        if kind == "mcid" and ((what == "elem" and mcid_of(v) == int(value)) or
                               (what in ("mcr", "mcid") and v == int(value))): print(desc)
elif mode == "keys":
    nums = get(get(root["/ParentTree"]).get("/Nums", []))
    print(" ".join(str(nums[i]) for i in range(0, len(nums), 2)))
)PY";

// Runs one mode of the script and returns what it prints. The path is put in single quotes, while
// extra is appended bare so that the shell splits it: "type P" arrives as two arguments, the kind
// and the value. The script is written again on each call, so no earlier copy is relied on.
std::string Peer(const std::string& mode, const std::string& path, const std::string& extra = "") {
  // Named after the process: test binaries of other builds may run beside this one.
  const std::string script = ::testing::TempDir() + "structure_peer_" + std::to_string(getpid()) + ".py";
  {
    // The block ends the stream's life, which flushes and closes the file before the interpreter
    // opens it. Without it python could read a cut-off script.
    std::ofstream out(script);
    out << kPeerScript;
  }
  return RunPeer("python3 '" + script + "' " + mode + " '" + path + "' " + extra);
}

// ---------------------------------------------------------------------------------------------
// The public walk, in the peer's line format.

std::string Describe(LogNode* node);

// Builds the text that attrs() in the script builds: pairs joined by commas within one attribute
// object, objects joined by a bar. An object holding SpaceBefore 6 followed by one holding O List
// gives "SpaceBefore=6|O=List", and no objects give an empty string. The pointer must not be null.
std::string AttributesOf(LogAttributes* attributes) {
  std::string out;
  for (int32_t i = 0, n = attributes->GetObjectCount(); i < n; ++i) {
    if (i) out += "|";
    // By key, as qpdf lists them.
    std::vector<std::string> pairs;
    for (int32_t k = 0, m = attributes->KeyCount(i); k < m; ++k) {
      const HString key = attributes->GetKey(i, k);
      std::string value;
      // The getters are typed and raise when the entry holds another type, so the type is found by
      // trying: text first, then number, then boolean. What none of them accepts is printed as
      // "array", the script's word for a list. A getter that raises leaves value untouched for the
      // next attempt.
      if (RaisedBy([&] { value = Utf8(attributes->GetText(i, key)); }) != 0) {
        char number[32];
        // Both sides format with %g, so a real 6.0 and an integer 6 both print as "6" and the
        // storage form of a number makes no difference.
        if (RaisedBy([&] { std::snprintf(number, sizeof number, "%g", attributes->GetNumber(i, key)); }) == 0)
          value = number;
        else if (RaisedBy([&] { value = attributes->GetBoolean(i, key) ? "true" : "false"; }) != 0)
          value = "array";
      }
      pairs.push_back(Utf8(key) + "=" + value);
    }
    // The script sorts the finished "key=value" strings, not the bare keys, so the same is done
    // here. Byte order of UTF-8 agrees with Python's order by code point, which keeps the two
    // sorts alike for names outside ASCII too.
    std::sort(pairs.begin(), pairs.end());
    for (size_t k = 0; k < pairs.size(); ++k) out += (k ? "," : "") + pairs[k];
  }
  return out;
}

// The labels, their order and the spacing must stay equal to desc in the script's walk(), because
// the tests compare whole lines. A change to one side needs the same change to the other. MCID
// reads -1 for an element that has no integer as its kid or at the head of its kids array.
std::string Describe(LogNode* node) {
  std::string classes;
  for (int32_t i = 0, n = node->GetClassCount(); i < n; ++i)
    classes += (i ? "," : "") + Utf8(node->GetClass(i));
  return "elem " + Utf8(node->GetType()) + " T=" + Utf8(node->GetTitle()) + " Lang=" + Utf8(node->GetLang()) +
         " Alt=" + Utf8(node->GetAlt()) + " C=" + classes +
         " A=" + AttributesOf(node->GetAttributes().Get()) + " MCID=" + std::to_string(node->GetMCID());
}

// Maps the kind number to the wrapper class, and the static_casts hold only as long as that
// mapping does; the test of kid kinds below pins it down. Kind 2 is a list of kids rather than a
// kid, so it ends in the default branch, and the "?" makes the comparison with the peer fail
// visibly.
std::string DescribeKid(ILogObject* kid) {
  switch (kid->GetKind()) {
    case 1:
      return Describe(static_cast<LogNode*>(kid));
    case 3:
      return "mcr " + std::to_string(static_cast<LogReference*>(kid)->GetMCID());
    case 4:
      return "objr";
    case 5:
      return "mcid " + std::to_string(static_cast<LogMCID*>(kid)->GetMCID());
    default:
      return "?";
  }
}

// Appends one line per kid, parents before their kids, with the depth in front. Null ends the
// recursion, which is also what an element gives whose kid is a plain integer: it shows in that
// element's MCID field and gets no line of its own, as in the script. Unlike the script this walk
// keeps no record of visited elements, so it must be given a tree without cycles.
void Walk(ILogObject* kids, int depth, std::string& out) {
  if (!kids) return;
  auto visit = [&](Platform::CRuntimePtr<ILogObject> kid) {
    out += std::to_string(depth) + " " + DescribeKid(kid.Get()) + "\n";
    if (kid->GetKind() == 1) Walk(static_cast<LogNode*>(kid.Get())->GetKids().Get(), depth + 1, out);
  };
  // GetKids returns either a list (kind 2) or, when there is a single kid, that kid itself. The
  // lone kid is visited at the same depth a list's entries would have.
  if (kids->GetKind() != 2) {
    visit(Platform::CRuntimePtr<ILogObject>(kids));
    return;
  }
  auto* list = static_cast<LogNodes*>(kids);
  for (int32_t i = 0, n = list->GetCount(); i < n; ++i) visit(list->GetAt(i));
}

Platform::CRuntimePtr<LogicalStructure> StructureOf(::TQ::PDF::CDoc* doc) {
  // Through the document properties, as apps reach it.
  return MakeDocProperties(doc)->GetLogicalStructure();
}

// ---------------------------------------------------------------------------------------------
// Layers

// An application's own object behind the layer interface.
class CForeignLayer final : public ILayer {
 public:
  // The test keeps its instance on the stack, so the counting calls return a constant and nothing
  // is ever deleted. The two getters give plausible answers; what the calls under test refuse is
  // that no engine layer stands behind the object.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  bool GetVisible() const override { return true; }
  bool GetIsNamed() const override { return true; }
};

// A page flattens one named group: its hidden content goes with its marks, another group's
// marks stay.
TEST_F(Structure, APageFlattensOneLayerAndKeepsTheOthers) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("layers_order.pdf"));
  auto layers = MakeLayers(doc.Get());
  auto notes = layers->GetLayer(layers->IndexOf(Platform::HString(u"Notes")));
  ASSERT_TRUE(notes);
  auto page = MakePages(doc.Get())->GetPage(0);
  // The first call takes out the group's marks and returns true. The repeat finds nothing left of
  // that group and returns false, so the result tells whether the page changed.
  EXPECT_TRUE(page->FlattenLayers(0, 0, notes.Get()));
  EXPECT_FALSE(page->FlattenLayers(0, 0, notes.Get()));
  const std::string saved = SaveDoc(doc.Get(), "flatten_one_layer.pdf");
  // The qdf form writes content streams uncompressed, and object streams are switched off, so
  // operators can be searched as plain text. On the compressed file the two "is gone" checks below
  // would pass whatever the page held.
  const std::string content = RunPeer("qpdf --qdf --object-streams=disable '" + saved + "' -");
  // The red square of the hidden group is gone (its colour setting may stay), Base keeps its mark.
  EXPECT_EQ(content.find("/oc1"), std::string::npos);
  // Losing the marks alone would turn hidden content into visible content. The rectangle's path
  // operator must therefore be gone as well, not just the /oc1 property name.
  EXPECT_EQ(content.find("100 100 200 200 re"), std::string::npos);
  EXPECT_NE(content.find("/oc0 BDC"), std::string::npos);
  // Then every group: Base's marks go as well.
  EXPECT_TRUE(page->FlattenLayers(0, 0, nullptr));
}

TEST_F(Structure, LayerStatesAndOrderWrittenShowInQpdfAndInTheRendering) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("layers_order.pdf"));
  auto layers = MakeLayers(doc.Get());
  ASSERT_EQ(layers->GetCount(), 4);
  auto base = layers->GetLayer(0), notes = layers->GetLayer(1), grid = layers->GetLayer(2);
  // The literal is split before the d because a hex escape takes in all the hex digits that follow
  // it, and d is one of them.
  EXPECT_EQ(Utf8(grid->GetName()),
            "Gr\xc3\xaf"
            "d");
  EXPECT_EQ(layers->IndexOf(H(u"Gr\u00efd")), 2);
  // Names are matched with their case: "notes" gives -1 although "Notes" sits at index 1. A name
  // that is not found is an answer here and raises nothing.
  EXPECT_EQ(layers->IndexOf(H(u"notes")), -1);
  EXPECT_TRUE(base->GetVisible());
  EXPECT_FALSE(notes->GetVisible());
  EXPECT_TRUE(grid->GetLocked());
  EXPECT_TRUE(notes->GetIsNamed());
  EXPECT_EQ(Utf8(notes->GetIntent()), "Design");
  EXPECT_EQ(Utf8(base->GetIntent()), "View");

  // The order tree as stored: Base (child Sub), Notes, then a labelled list.
  auto order = layers->GetOrder();
  EXPECT_TRUE(order->GetHasOrder());
  // GetNext takes the previous layer and the parent. Null as previous asks for the first entry,
  // null as parent means the top level, and a null result ends the level. Traced on this file:
  // null gives Base, Base gives Notes, and Notes gives null although a labelled list still
  // follows, because a label is no layer.
  auto first = order->GetNext(nullptr, nullptr);
  ASSERT_TRUE(first);
  EXPECT_TRUE(Layers::IsSameLayer(first.Get(), base.Get()));
  auto second = order->GetNext(first.Get(), nullptr);
  ASSERT_TRUE(second);
  EXPECT_EQ(Utf8(second->GetName()), "Notes");
  EXPECT_FALSE(order->GetNext(second.Get(), nullptr));
  // With Base as parent the same call starts on Base's children and yields Sub. FindChild is bound
  // to its parent in the same way, so Notes, a sibling of Base, is not found under it.
  EXPECT_EQ(Utf8(order->GetNext(nullptr, base.Get())->GetName()), "Sub");
  EXPECT_EQ(Utf8(order->FindChild(H(u"Sub"), base.Get())->GetName()), "Sub");
  EXPECT_FALSE(order->FindChild(H(u"Notes"), base.Get()));

  // Edits: Notes shown, the lock moved from Grid to Base, a new group placed before Notes,
  // Sub taken out of the tree.
  notes->SetVisible(true);
  grid->PutLocked(false);
  base->PutLocked(true);
  auto fresh = layers->AddLayer(H(u"Fr\u00e9sh"));
  EXPECT_EQ(layers->GetCount(), 5);
  EXPECT_EQ(layers->IndexOf(H(u"Fr\u00e9sh")), 4);
  // A group just added is in the collection but not in the order tree; Move puts it there. The
  // second argument is the layer it goes in front of, the third the parent, so this lands at the
  // top level between Base and Notes.
  order->Move(fresh.Get(), notes.Get(), nullptr);
  order->Remove(layers->GetLayer(3).Get(), nullptr);
  // A cleared intent reads back as "View", the default PDF defines for a group without one, and
  // not as an empty string.
  notes->PutIntent(HString());
  EXPECT_EQ(Utf8(notes->GetIntent()), "View");

  const std::string saved = SaveDoc(doc.Get(), "layers_edited.pdf");
  const std::string view = Peer("layers", saved);
  // The space before the line end is wanted: the script prints the key, a space and the joined
  // names, so an empty list leaves "OFF ". It proves that Notes, now shown, was taken off the list
  // of hidden groups and that no other group is on it.
  EXPECT_NE(view.find("OFF \n"), std::string::npos) << view;
  EXPECT_NE(view.find("Locked Base\n"), std::string::npos) << view;
  EXPECT_NE(
      view.find("order 0 Base\norder 0 Fr\xc3\xa9sh\norder 0 Notes\norder 1 label Extras\norder 1 Gr\xc3\xaf"
                "d\n"),
      std::string::npos)
      << view;
  EXPECT_EQ(view.find("Sub"), std::string::npos) << view;

  // Leaves the test early but keeps the checks already made, so the qpdf half still counts on a
  // machine without the renderer.
  if (!HasTool("pdftoppm")) return;
  // The red square of Notes is absent while the group is off, and drawn once it is on.
  auto redAt = [](const std::string& pdf) {
    // At 72 dpi one pixel is one point, which lets the sample position below be written in page
    // units. With -singlefile the output is named after the prefix alone, with no page number
    // added.
    const std::string prefix = pdf + ".page";
    RunPeer("pdftoppm -r 72 -singlefile '" + pdf + "' '" + prefix + "'");
    const std::string ppm = ReadFile(prefix + ".ppm");
    // P6 header of three lines, then RGB rows of 612 pixels.
    size_t at = 0;
    for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = ppm.find('\n', at) + 1;
    // Row 592, column 200, three bytes a pixel: (592 * 612 + 200) * 3 = 1087512 bytes after the
    // header. Image rows run from the top, so on a page 792 points high this is the point (200,
    // 200), the middle of a square spanning 100 to 300 both ways.
    const size_t pixel = at + (592u * 612u + 200u) * 3u;
    // A missing or short image gives "none", which equals neither expected letter. A failed
    // rendering thus fails the test and cannot pass for the white of a hidden group.
    if (pixel + 2 >= ppm.size()) return std::string("none");
    // Anything that is not full red without green counts as 'w'. Both sides of the first
    // comparison are char, so it works whether char is signed or not.
    return std::string(1, ppm[pixel] == '\xff' && ppm[pixel + 1] == '\0' ? 'r' : 'w');
  };
  EXPECT_EQ(redAt(Fixture("layers_order.pdf")), "w");
  EXPECT_EQ(redAt(saved), "r");
}

TEST_F(Structure, IsSameLayerComparesTheGroupsBehindTheWrappers) {
  auto doc = OpenDoc(Fixture("layers_order.pdf"));
  auto layers = MakeLayers(doc.Get());
  // Two wrappers are fetched for group 1 on purpose: the comparison has to go by the engine object
  // behind them, since callers cannot count on getting the same wrapper twice.
  auto a = layers->GetLayer(1), again = layers->GetLayer(1), other = layers->GetLayer(2);
  struct Case {
    ILayer* left;
    ILayer* right;
    bool same;
  } cases[] = {
      {a.Get(), again.Get(), true}, {a.Get(), other.Get(), false}, {nullptr, nullptr, true},
      {a.Get(), nullptr, false},    {nullptr, other.Get(), false},
  };
  // Two nulls count as the same layer, and one null against a layer as different; neither raises.
  // The trace prints the position in the table, so a failure names its row.
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(Layers::IsSameLayer(c.left, c.right), c.same);
  }
  EXPECT_EQ(UnwrapLayer(static_cast<Platform::IRuntimeObject*>(a.Get())),
            UnwrapLayer(static_cast<Platform::IRuntimeObject*>(again.Get())));
  // A runtime object of another class is no layer.
  auto colour = tq_color_i_rgb::Create(1, 2, 3);
  // The unwrap helpers are engine-side code and fail with an engine error, hence EngineErrorOf
  // here, while calls on the public classes are checked through RaisedBy and its HRESULT values.
  EXPECT_EQ(EngineErrorOf([&] { UnwrapLayer(static_cast<Platform::IRuntimeObject*>(colour.Get())); }),
            ErrorInvalidParam);
  // A negative index is a bad argument, whereas 9 in a collection of four groups is out of range.
  // Null names are refused when a group is added, although an existing group may have its name
  // emptied later.
  EXPECT_EQ(RaisedBy([&] { layers->GetLayer(-1); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { layers->GetLayer(9); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { layers->AddLayer(HString()); }), kInvalidParam);
}

TEST_F(Structure, ADocumentWithoutGroupsHasAnEmptyCollectionUntilOneIsAdded) {
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  // As apps reach it: through the document.
  auto document = MakeDocument(ISmartPtr<::TQ::PDF::IDocumentEx>(doc.Get()));
  auto layers = document->GetLayers();
  EXPECT_EQ(layers->GetCount(), 0);
  // With no groups at all GetLayer(0) answers null, while an index past the end of a filled
  // collection raises. RemoveAt on the empty collection does raise, and with kInvalidParam, not
  // kOutOfRange.
  EXPECT_FALSE(layers->GetLayer(0));
  EXPECT_EQ(RaisedBy([&] { layers->RemoveAt(0); }), kInvalidParam);
  // The order object is taken before the document has any group and is used for the rest of the
  // test. The checks below thus also show that it follows later changes and holds no snapshot.
  auto order = layers->GetOrder();
  EXPECT_FALSE(order->GetHasOrder());
  EXPECT_FALSE(order->GetNext(nullptr, nullptr));

  auto added = layers->AddLayer(H(u"New"));
  EXPECT_EQ(layers->GetCount(), 1);
  EXPECT_EQ(layers->IndexOf(H(u"New")), 0);
  EXPECT_TRUE(added->GetVisible());
  EXPECT_FALSE(added->GetLocked());
  // Not in the order tree until it is placed there.
  EXPECT_FALSE(order->GetNext(nullptr, nullptr));
  // With neither a neighbour nor a parent given, the layer goes to the top level, which here
  // creates the order tree. Removing it again must make GetHasOrder false, so no empty tree counts
  // as an order.
  order->Move(added.Get(), nullptr, nullptr);
  EXPECT_TRUE(Layers::IsSameLayer(order->GetNext(nullptr, nullptr).Get(), added.Get()));
  // The only group taken out leaves no order entry.
  order->Remove(added.Get(), nullptr);
  EXPECT_FALSE(order->GetHasOrder());

  // The view state alone leaves the stored state; setting the stored state moves both.
  added->PutViewState(false);
  EXPECT_TRUE(added->GetVisible());
  EXPECT_FALSE(added->GetViewState());
  added->SetVisible(false);
  EXPECT_FALSE(added->GetVisible());
  added->PutName(HString());
  // Uses ToUtf8 and not the Utf8 helper, which would turn the empty name into "(null)".
  EXPECT_EQ(added->GetName().ToUtf8(), "");
}

TEST_F(Structure, AnnotationsAndImagesTakeTheirLayerAsQpdfReadsIt) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("images_autotext.pdf"));
  auto layers = MakeLayers(doc.Get());
  auto shown = layers->AddLayer(H(u"Shown")), hidden = layers->AddLayer(H(u"Hidden"));
  auto page = MakePages(doc.Get())->GetPage(0);
  auto annot = page->GetAnnots()->Add(AnnotTypeSquare, nullptr);
  EXPECT_FALSE(annot->GetOptionalContent());
  // The annotation gets one group and the image the other, so an entry written to the wrong object
  // would show up in the saved file as the wrong name.
  annot->PutOptionalContent(hidden.Get());
  EXPECT_TRUE(Layers::IsSameLayer(annot->GetOptionalContent().Get(), hidden.Get()));
  auto images = page->GetImages(0, 0);
  ASSERT_EQ(images->GetCount(), 2);
  auto image = images->Item(0);
  EXPECT_FALSE(image->GetOptionalContent());
  image->PutOptionalContent(shown.Get());
  EXPECT_TRUE(Layers::IsSameLayer(image->GetOptionalContent().Get(), shown.Get()));
  // An application's own object behind the interface is no layer, and changes nothing.
  CForeignLayer foreign;
  // A foreign object raises and is not treated as null, which would clear the entry, nor as merely
  // different in IsSameLayer. The file saved below still names Hidden for the annotation, which
  // proves the refused call left the earlier assignment alone.
  EXPECT_EQ(RaisedBy([&] { annot->PutOptionalContent(&foreign); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { Layers::IsSameLayer(&foreign, hidden.Get()); }), kInvalidParam);

  const std::string saved = SaveDoc(doc.Get(), "layers_oc.pdf");
  const std::string view = Peer("oc", saved);
  EXPECT_NE(view.find("annot Square Hidden\n"), std::string::npos) << view;
  // The leading space skips the image's resource name, which the script prints before the group
  // and which this test does not fix.
  EXPECT_NE(view.find(" Shown\n"), std::string::npos) << view;
  // Null takes the entry away again.
  annot->PutOptionalContent(nullptr);
  EXPECT_FALSE(annot->GetOptionalContent());
}

TEST_F(Structure, AMillionEntryOrderArrayIsWalkedCleanly) {
  auto doc = OpenDoc(Fixture("layers_huge_order.pdf"));
  auto layers = MakeLayers(doc.Get());
  auto order = layers->GetOrder();
  ASSERT_TRUE(order->GetHasOrder());
  auto only = order->GetNext(nullptr, nullptr);
  ASSERT_TRUE(only);
  EXPECT_FALSE(order->GetNext(only.Get(), nullptr));
  EXPECT_FALSE(order->FindChild(H(u"missing"), nullptr));
  // A layer without children in the tree is passed as parent. What comes back is left open; the
  // point is that the lookup through the huge array ends without raising.
  EXPECT_EQ(RaisedBy([&] { order->GetNext(nullptr, only.Get()); }), Platform::kOk);
  // A single Remove has to leave nothing for GetNext to return, which holds only if the whole
  // array is dealt with and not just the first entry found.
  order->Remove(only.Get(), nullptr);
  EXPECT_FALSE(order->GetNext(nullptr, nullptr));
}

// ---------------------------------------------------------------------------------------------
// The structure tree

TEST_F(Structure, KidsRolesClassesAndAttributesMatchQpdf) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("struct_tagged.pdf"));
  auto structure = StructureOf(doc.Get());
  EXPECT_TRUE(structure->GetMarked());
  std::string walked;
  Walk(structure->GetKids().Get(), 0, walked);
  const std::string peer = Peer("tree", Fixture("struct_tagged.pdf"));
  // Two empty strings would compare equal. This stops the test from passing when the peer printed
  // nothing, for instance because the script failed.
  ASSERT_FALSE(peer.empty());
  EXPECT_EQ(walked, peer);

  std::vector<std::string> roleLines, classLines;
  auto roles = structure->GetRoleMap();
  // The maps list their names in the dictionary's own order, so the lines are collected and sorted
  // first. Roles and classes stay in separate vectors because the script prints the sorted roles
  // and then the sorted classes.
  for (int32_t i = 0, n = roles->GetCount(); i < n; ++i) {
    const HString type = roles->GetName(i);
    roleLines.push_back("role " + Utf8(type) + " " + Utf8(roles->GetRole(type)) + "\n");
  }
  auto classes = structure->GetClassMap();
  for (int32_t i = 0, n = classes->GetCount(); i < n; ++i) {
    const HString name = classes->GetName(i);
    classLines.push_back("class " + Utf8(name) + " " + AttributesOf(classes->GetClass(name).Get()) + "\n");
  }
  std::sort(roleLines.begin(), roleLines.end());
  std::sort(classLines.begin(), classLines.end());
  std::string maps;
  for (const auto& line : roleLines) maps += line;
  for (const auto& line : classLines) maps += line;
  EXPECT_EQ(maps, Peer("maps", Fixture("struct_tagged.pdf")));
  // A name the map lacks is answered with an empty string for a role and null for a class. Neither
  // raises, unlike reading a missing key from an attribute object.
  EXPECT_TRUE(roles->GetRole(H(u"Figure")).IsEmpty());
  EXPECT_FALSE(classes->GetClass(H(u"Missing")));
}

// A destination may lead to a structure element: element 0 of its array is the element's
// dictionary, which qpdf shows and a reload reads back.
TEST_F(Structure, ADestinationLeadsToAStructureElement) {
  TQ_REQUIRE_TOOL("qpdf");
  TQ_REQUIRE_TOOL("jq");
  auto doc = OpenDoc(Fixture("struct_tagged.pdf"));
  auto structure = StructureOf(doc.Get());
  // The cast relies on the root of this fixture holding an array of kids. A tree with a single
  // root element would return that element itself and need a check of the kind first.
  auto document = static_cast<LogNodes*>(structure->GetKids().Get())->GetAt(0);
  ASSERT_EQ(document->GetKind(), 1);
  auto dests = MakeNamedDests(doc.Get());
  auto dest = dests->CreateDest(H(u"to the document \u00e9l\u00e9ment"));
  EXPECT_FALSE(dest->GetStructElement());
  // Null is refused and does not clear the target. A destination stops pointing at an element by
  // being given a page, as shown below.
  EXPECT_EQ(RaisedBy([&] { dest->PutStructElement(nullptr); }), kInvalidParam);
  dest->PutStructElement(document.Get());
  auto element = dest->GetStructElement();
  ASSERT_TRUE(element);
  EXPECT_EQ(UnwrapLogObject(element.Get()), UnwrapLogObject(document.Get()));
  EXPECT_EQ(Utf8(static_cast<LogNode*>(element.Get())->GetType()), "Document");
  // A page is no structure element.
  dest->PutPage(MakePage(doc.Get(), doc->GetPages()->GetPage(0), nullptr).Get());
  EXPECT_FALSE(dest->GetStructElement());
  dest->PutStructElement(document.Get());
  // Both wrappers are dropped before saving, so the reference in the file has to come from the
  // destination and the document themselves.
  element = nullptr;
  document = nullptr;

  const std::string saved = SaveDoc(doc.Get(), "dest_struct.pdf");
  EXPECT_NE(RunPeer("qpdf --check '" + saved + "'").find("No syntax or stream encoding errors"),
            std::string::npos);
  // Keeps the object table as $o, takes the first two-entry array ending in /Fit, which is the
  // destination, follows its first entry to the object and prints that object's /S. Were the first
  // entry still the page, there would be no /S and jq would print null.
  const std::string jq =
      ".qpdf[1] as $o | [$o[] | .value? | .. | arrays | select(length == 2 and .[1] == \"/Fit\") | .[0]][0] "
      "| $o[\"obj:\" + .].value | .[\"/S\"]";
  EXPECT_EQ(RunPeer("qpdf --json=2 --json-key=qpdf '" + saved + "' | jq -r '" + jq + "'"), "/Document\n");
  auto reread = OpenDoc(saved);
  auto again = MakeNamedDests(reread.Get())->GetDest(H(u"to the document \u00e9l\u00e9ment"));
  ASSERT_TRUE(again);
  auto target = again->GetStructElement();
  ASSERT_TRUE(target);
  EXPECT_EQ(Utf8(static_cast<LogNode*>(target.Get())->GetType()), "Document");
}

TEST_F(Structure, EditsOfKidsMapsAndAttributesReadBackThroughQpdf) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("struct_tagged.pdf"));
  auto structure = StructureOf(doc.Get());
  auto document = Platform::CRuntimePtr<LogNode>(
      static_cast<LogNode*>(static_cast<LogNodes*>(structure->GetKids().Get())->GetAt(0).Get()));
  auto kids = Platform::CRuntimePtr<LogNodes>(static_cast<LogNodes*>(document->GetKids().Get()));
  // Insert puts the new element in front of the entry now at the index and returns it, so L
  // becomes the second kid of Document, at depth 1 in the peer's output.
  auto list = kids->Insert(1, H(u"L"));
  ASSERT_EQ(list->GetKind(), 1);
  auto* node = static_cast<LogNode*>(list.Get());
  node->PutTitle(H(u"\u65e5\u672c"));
  node->AddClass(H(u"Blue"));
  node->AddClass(H(u"Wide"));
  auto attributes = node->GetAttributes();
  // Writing to the index just past the last attribute object appends one: index 0 creates the
  // first, index 1 the second. With two present, 3 would leave a gap and is out of range.
  attributes->SetNumber(0, H(u"SpaceBefore"), 6);
  attributes->SetText(1, H(u"O"), H(u"List"), true);
  EXPECT_EQ(RaisedBy([&] { attributes->SetNumber(3, H(u"X"), 1); }), kOutOfRange);
  // A key that exists with another type raises kInvalidUse, a key that is absent kInvalidParam.
  // AttributesOf depends on the first of these to work out the type of an entry.
  EXPECT_EQ(RaisedBy([&] { attributes->GetText(0, H(u"SpaceBefore")); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { attributes->GetInteger(0, H(u"Missing")); }), kInvalidParam);
  EXPECT_EQ(attributes->GetInteger(0, H(u"SpaceBefore")), 6);
  // The target is a gap between entries, counted before the move, so the count itself means the
  // end of the list. Insert accepts the same range, and count + 1 is the first index it refuses.
  kids->Move(0, kids->GetCount());
  structure->GetRoleMap()->SetRole(H(u"Chart"), H(u"Figure"));
  structure->GetClassMap()->CreateClass(H(u"Red"))->SetBoolean(0, H(u"Bold"), true);
  EXPECT_EQ(RaisedBy([&] { kids->Insert(kids->GetCount() + 1, H(u"P")); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { kids->Insert(0, HString()); }), kInvalidParam);

  const std::string saved = SaveDoc(doc.Get(), "struct_edited.pdf");
  auto reread = OpenDoc(saved);
  std::string walked;
  // The walk goes over the reopened file and the script reads that same file, so edits that lived
  // only in memory would fail the checks on the expected text below.
  Walk(StructureOf(reread.Get())->GetKids().Get(), 0, walked);
  const std::string peer = Peer("tree", saved);
  EXPECT_EQ(walked, peer);
  EXPECT_NE(
      peer.find(
          "1 elem L T=\xe6\x97\xa5\xe6\x9c\xac Lang=(null) Alt=(null) C=Blue,Wide A=SpaceBefore=6|O=List"),
      std::string::npos)
      << peer;
  // The heading moved behind the figure, to the end.
  EXPECT_NE(peer.find("elem Figure"), std::string::npos);
  EXPECT_LT(peer.find("elem Figure"), peer.find("elem Heading"));
  const std::string maps = Peer("maps", saved);
  EXPECT_NE(maps.find("role Chart Figure\n"), std::string::npos) << maps;
  EXPECT_NE(maps.find("class Red Bold=true\n"), std::string::npos) << maps;
}

TEST_F(Structure, CreateTreeReplacesTheTreeOrRemovesIt) {
  auto doc = OpenDoc(Fixture("struct_tagged.pdf"));
  auto structure = StructureOf(doc.Get());
  // The first argument is the type of the root element and the flag asks for removal. Without a
  // type the new tree starts with an empty list of kids; with one, GetKids returns the single
  // element itself (kind 1); with the flag set nothing is left.
  structure->CreateTree(HString(), false);
  auto kids = structure->GetKids();
  ASSERT_TRUE(kids);
  ASSERT_EQ(kids->GetKind(), 2);
  EXPECT_EQ(static_cast<LogNodes*>(kids.Get())->GetCount(), 0);
  // The parent tree goes with the old tree: key 0 leads nowhere now, and numbering starts again at
  // 0, although the file came with keys 0 and 1.
  EXPECT_FALSE(structure->GetRelation(0));
  EXPECT_EQ(structure->NewParentTreeKey(), 0);

  structure->CreateTree(H(u"Art"), false);
  auto art = structure->GetKids();
  ASSERT_TRUE(art);
  ASSERT_EQ(art->GetKind(), 1);
  EXPECT_EQ(Utf8(static_cast<LogNode*>(art.Get())->GetType()), "Art");
  EXPECT_FALSE(static_cast<LogNode*>(art.Get())->GetParent());
  EXPECT_TRUE(structure->GetMarked());
  // A new tree has a role map that is empty, whereas after removal GetRoleMap returns null.
  // Callers have to tell the two apart before using the map.
  EXPECT_EQ(structure->GetRoleMap()->GetCount(), 0);

  structure->CreateTree(HString(), true);
  EXPECT_FALSE(structure->GetKids());
  EXPECT_FALSE(structure->GetMarked());
  EXPECT_FALSE(structure->GetRoleMap());
  EXPECT_EQ(RaisedBy([&] { structure->NewParentTreeKey(); }), kInvalidUse);
  // The marked flag does not depend on a tree. Removing the tree clears it, but it can be set
  // again while there is none.
  structure->PutMarked(true);
  EXPECT_TRUE(structure->GetMarked());
}

TEST_F(Structure, KidsClassesAndIdentifiersOfAnElementAreEditedInPlace) {
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  auto structure = StructureOf(doc.Get());
  structure->CreateTree(H(u"Document"), false);
  auto root = Platform::CRuntimePtr<LogNode>(static_cast<LogNode*>(structure->GetKids().Get()));
  // With an empty type and the flag set, the element gets a kids array instead of a first kid. The
  // raw pointer kids below borrows from list, which therefore has to live as long as it is used.
  auto list = root->CreateKids(HString(), true);
  ASSERT_EQ(list->GetKind(), 2);
  auto* kids = static_cast<LogNodes*>(list.Get());
  for (const char16_t* type : {u"A", u"B", u"C"}) kids->Add(H(type));
  auto typesOf = [&] {
    std::string types;
    for (int32_t i = 0; i < kids->GetCount(); ++i)
      types += Utf8(static_cast<LogNode*>(kids->GetAt(i).Get())->GetType());
    return types;
  };
  // The target names the gap in the list as it stood before the move. In ABC gap 2 lies before C,
  // so A lands there and the result is BAC; in BAC gap 3 is the end, which gives ACB. Three
  // entries have no gap 4, so that raises.
  kids->Move(0, 2);
  EXPECT_EQ(typesOf(), "BAC");
  kids->Move(0, 3);
  EXPECT_EQ(typesOf(), "ACB");
  EXPECT_EQ(RaisedBy([&] { kids->Move(0, 4); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { kids->GetAt(-1); }), kOutOfRange);
  EXPECT_EQ(kids->GetOwner()->GetType().ToUtf8(), "Document");

  // An element whose kid is the integer 7, made an array keeping the 7 first.
  auto second = kids->GetAt(1);
  auto* c = static_cast<LogNode*>(second.Get());
  // The number becomes the element's sole kid, stored as a plain integer. GetMCID reads it, but
  // GetKids gives null, since there is no object to wrap until the integer stands in an array.
  c->PutMCID(7);
  EXPECT_FALSE(c->GetKids());
  EXPECT_EQ(c->GetMCID(), 7);
  // Turning the single kid into an array must not lose it: the 7 becomes entry 0, now visible as a
  // kid of kind 5, and GetMCID still finds it there.
  auto array = c->CreateKids(HString(), true);
  ASSERT_EQ(array->GetKind(), 2);
  auto* held = static_cast<LogNodes*>(array.Get());
  ASSERT_EQ(held->GetCount(), 1);
  EXPECT_EQ(held->GetAt(0)->GetKind(), 5);
  EXPECT_EQ(c->GetMCID(), 7);
  EXPECT_EQ(RaisedBy([&] { c->CreateReferenceKid(true); }), kInvalidUse);

  // The whole kids array replaced by its second element.
  auto kept = root->SelectKid(1);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetKind(), 1);
  EXPECT_EQ(Utf8(static_cast<LogNode*>(kept.Get())->GetType()), "C");
  EXPECT_EQ(root->GetKids()->GetKind(), 1);
  EXPECT_FALSE(root->SelectKid(0));

  // Classes: one name, then an array; removing by index.
  auto* node = static_cast<LogNode*>(kept.Get());
  node->AddClass(H(u"One"));
  EXPECT_EQ(node->GetClassCount(), 1);
  EXPECT_EQ(RaisedBy([&] { node->GetClass(1); }), kOutOfRange);
  node->AddClass(H(u"Two"));
  EXPECT_EQ(node->GetClassCount(), 2);
  EXPECT_EQ(Utf8(node->GetClass(1)), "Two");
  // Later names move down when one is removed: from One, Two the first removal leaves Two at index
  // 0, so the same index removes it next. A third removal finds nothing and raises.
  node->RemoveClass(0);
  EXPECT_EQ(Utf8(node->GetClass(0)), "Two");
  node->RemoveClass(0);
  EXPECT_EQ(node->GetClassCount(), 0);
  EXPECT_EQ(RaisedBy([&] { node->RemoveClass(0); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { node->AddClass(HString()); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { node->PutTitle(HString()); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { node->PutPage(nullptr); }), kInvalidParam);
  auto page = MakePages(doc.Get())->GetPage(0);
  node->PutPage(page.Get());
  auto read = node->GetPage();
  ASSERT_TRUE(read);
  // The cast to const void* gives the start of the complete object. Two pointers to the same page
  // through different base classes could differ in value, but these cannot.
  EXPECT_EQ(dynamic_cast<const void*>(EnginePageOf(read.Get())),
            dynamic_cast<const void*>(EnginePageOf(page.Get())));
}

TEST_F(Structure, EveryKidKindGetsItsClassAndUnwrapsToItsEngineObject) {
  auto doc = OpenDoc(Fixture("struct_tagged.pdf"));
  auto structure = StructureOf(doc.Get());
  auto rootKids = structure->GetKids();
  ASSERT_EQ(rootKids->GetKind(), 2);
  auto document = static_cast<LogNodes*>(rootKids.Get())->GetAt(0);
  auto* documentNode = static_cast<LogNode*>(document.Get());
  // The path to a paragraph holding both kinds of reference: second kid of Document, then second
  // kid of that section. A change to the order of kids in the fixture breaks these indexes, and
  // with them the unchecked casts.
  auto sect = static_cast<LogNodes*>(documentNode->GetKids().Get())->GetAt(1);
  auto para = static_cast<LogNodes*>(static_cast<LogNode*>(sect.Get())->GetKids().Get())->GetAt(1);
  auto paraKids = static_cast<LogNode*>(para.Get())->GetKids();
  auto* paraList = static_cast<LogNodes*>(paraKids.Get());

  // The integer kid comes from a second document. That one has to stay open to the end of the
  // test, because bare is read again after the loop.
  auto cycles = OpenDoc(Fixture("struct_cycles.pdf"));
  auto looped = StructureOf(cycles.Get())->GetKids();
  auto bare =
      static_cast<LogNodes*>(
          static_cast<LogNode*>(static_cast<LogNodes*>(looped.Get())->GetAt(0).Get())->GetKids().Get())
          ->GetAt(1);

  // The table holds counted pointers, not raw ones: the wrappers returned by GetAt are temporaries
  // and would be gone before the loop reached them.
  struct Case {
    const char* what;
    Platform::CRuntimePtr<ILogObject> object;
    int32_t kind;
    const char16_t* className;
  } cases[] = {
      {"root kids", rootKids, 2, u"TQ.UWP.PDF.LogNodes"},
      {"element", document, 1, u"TQ.UWP.PDF.LogNode"},
      {"marked-content reference", paraList->GetAt(0), 3, u"TQ.UWP.PDF.LogReference"},
      {"object reference", paraList->GetAt(1), 4, u"TQ.UWP.PDF.LogObjReference"},
      {"integer kid", bare, 5, u"TQ.UWP.PDF.LogMCID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.object);
    EXPECT_EQ(c.object->GetKind(), c.kind);
    // ILogObject gives no direct way to the runtime interfaces, so the dynamic_casts look them up
    // on the complete object. Unwrapping from either interface must then end at the same engine
    // object.
    auto* runtime = dynamic_cast<Platform::IRuntimeObject*>(c.object.Get());
    ASSERT_NE(runtime, nullptr);
    auto* named = dynamic_cast<Platform::CRtObjectBase*>(c.object.Get());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::u16string(named->GetClassName()), c.className);
    EXPECT_EQ(UnwrapLogObject(c.object.Get()), UnwrapLogObject(runtime));
    // The public kind numbers are the engine's own type numbers. Renumbering one side breaks
    // callers that switch on the kind, such as DescribeKid.
    EXPECT_EQ(UnwrapLogObject(c.object.Get())->GetLogType(), c.kind);
  }
  // One element reached by two paths is one engine object.
  auto parent = static_cast<LogNode*>(sect.Get())->GetParent();
  ASSERT_TRUE(parent);
  EXPECT_EQ(UnwrapLogObject(static_cast<Platform::IRuntimeObject*>(parent.Get())),
            UnwrapLogObject(document.Get()));
  // The root is no element: the document element has no parent.
  EXPECT_FALSE(documentNode->GetParent());
  EXPECT_EQ(static_cast<LogReference*>(paraList->GetAt(0).Get())->GetMCID(), 2);
  EXPECT_TRUE(static_cast<LogObjReference*>(paraList->GetAt(1).Get())->GetAnnotation());
  EXPECT_EQ(static_cast<LogMCID*>(bare.Get())->GetMCID(), 5);

  auto colour = tq_color_i_rgb::Create(1, 2, 3);
  EXPECT_EQ(EngineErrorOf([&] { UnwrapLogObject(static_cast<Platform::IRuntimeObject*>(colour.Get())); }),
            ErrorInvalidParam);
  auto layer = MakeLayers(doc.Get())->AddLayer(H(u"x"));
  // A layer is a genuine wrapper of this library and still no structure object, and the reverse
  // holds for an element passed to UnwrapLayer. The unwrap helpers therefore have to check which
  // class they were given, not just that it wraps something.
  EXPECT_EQ(EngineErrorOf([&] { UnwrapLogObject(static_cast<Platform::IRuntimeObject*>(layer.Get())); }),
            ErrorInvalidParam);
  EXPECT_EQ(EngineErrorOf([&] { UnwrapLayer(dynamic_cast<Platform::IRuntimeObject*>(document.Get())); }),
            ErrorInvalidParam);
}

TEST_F(Structure, TheFinderFindsWhatAWalkOfQpdfsTreeFinds) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("struct_tagged.pdf"));
  auto finder = StructureOf(doc.Get())->CreateFinder();
  // A finder has no default criterion: searching before one is set is invalid use. Refused
  // criteria, -1 or an empty type, must not count as set either.
  EXPECT_EQ(RaisedBy([&] { finder->FindNext(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { finder->SetMCID(-1); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { finder->SetStructureType(HString()); }), kInvalidParam);
  struct Case {
    const char* kind;
    const char* value;
  } cases[] = {{"type", "P"}, {"type", "p"}, {"type", "Figure"}, {"mcid", "3"}, {"mcid", "2"}, {"mcid", "0"}};
  // One finder serves all the cases, so setting a new criterion has to start the search again from
  // the top. The lower-case "p" is there because types are compared with their case, and the
  // peer's exact comparison gives the expected answer.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.value);
    if (std::string(c.kind) == "type")
      finder->SetStructureType(HString::FromUtf8(c.value));
    else
      finder->SetMCID(std::stoi(c.value));
    std::string found;
    // The bound turns a finder that never ends into a failed comparison instead of a hanging test.
    for (int guard = 0; guard < 100; ++guard) {
      auto next = finder->FindNext();
      if (!next) break;
      found += DescribeKid(next.Get()) + "\n";
    }
    // Matches are compared in order, not as a set, so the finder must go depth first like the
    // script. A search by MCID may return elements as well as marked-content references, depending
    // on where the number is stored.
    EXPECT_EQ(found, Peer("find", Fixture("struct_tagged.pdf"), std::string(c.kind) + " " + c.value));
    // An exhausted finder goes on returning null; it neither wraps round to the first match nor
    // raises.
    EXPECT_FALSE(finder->FindNext());
  }
}

TEST_F(Structure, NewParentTreeKeysAreUnusedAndSurviveHostileNextKeys) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("struct_tagged.pdf"));
  auto structure = StructureOf(doc.Get());
  const std::string before = Peer("keys", Fixture("struct_tagged.pdf"));
  EXPECT_EQ(before, "0 1\n");
  // Asking for a key also reserves it by entering an empty array in the parent tree. That is why
  // the second call gives 3 and not 2 again, why GetRelation(2) finds a relation with no entries,
  // and why the saved file lists both new keys.
  const int32_t first = structure->NewParentTreeKey();
  const int32_t second = structure->NewParentTreeKey();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 3);
  auto relation = structure->GetRelation(first);
  ASSERT_TRUE(relation);
  EXPECT_EQ(relation->GetCount(), 0);
  auto element = Platform::CRuntimePtr<LogNode>(
      static_cast<LogNode*>(static_cast<LogNodes*>(structure->GetKids().Get())->GetAt(0).Get()));
  // Add returns the index of the new slot and accepts the same element twice.
  EXPECT_EQ(relation->Add(element.Get()), 0);
  EXPECT_EQ(relation->Add(element.Get()), 1);
  EXPECT_EQ(relation->GetFilledCount(), 2);
  EXPECT_EQ(RaisedBy([&] { relation->Add(nullptr); }), kInvalidParam);
  // Clearing a slot leaves it in place. Slots are looked up by MCID, so closing the gap would make
  // the later numbers point at the wrong elements; the filled count drops from 2 to 1 while index
  // 2 stays the first one out of range.
  relation->SetAt(0, nullptr);
  EXPECT_EQ(relation->GetFilledCount(), 1);
  EXPECT_FALSE(relation->GetAt(0));
  EXPECT_EQ(RaisedBy([&] { relation->GetAt(2); }), kOutOfRange);
  // The page's entry: MCID 1 is the first P.
  auto page = structure->GetRelation(0);
  ASSERT_TRUE(page);
  // Four slots cover MCIDs 0 to 3. FindByMCID answers null for 7, whereas GetAt raises beyond the
  // end.
  EXPECT_EQ(page->GetCount(), 4);
  EXPECT_EQ(Utf8(page->GetAt(1)->GetLang()), "en-GB");
  EXPECT_FALSE(page->FindByMCID(7));
  EXPECT_EQ(Utf8(page->FindByMCID(1)->GetLang()), "en-GB");
  // Key 1 holds an element, not an array.
  EXPECT_FALSE(structure->GetRelation(1));
  const std::string saved = SaveDoc(doc.Get(), "struct_keys.pdf");
  EXPECT_EQ(Peer("keys", saved), "0 1 2 3\n");

  // Hostile next keys: 2147483647 (in the file) and -5 (written here) are set aside.
  auto cycles = OpenDoc(Fixture("struct_cycles.pdf"));
  auto looped = StructureOf(cycles.Get());
  EXPECT_EQ(looped->NewParentTreeKey(), 1);
  // The test goes down to the engine's dictionary to plant the value in the tree's root. The next
  // call must ignore it and give 2, since 1 was reserved by the call before.
  auto* props = static_cast<::TQ::PDF::CDocProps*>(cycles->GetDocProperties());
  ::TQ::PDF::IDictionary* root = props->GetLogicalStructure()->GetRoot();
  root->Set("ParentTreeNextKey", root->GetObjectFactory()->CreateNumeric(-5, true, false));
  EXPECT_EQ(looped->NewParentTreeKey(), 2);

  auto bare = OpenDoc(Fixture("props_plain.pdf"));
  auto none = StructureOf(bare.Get());
  // Without a structure tree the getters answer null or false, but a new key has nowhere to be
  // entered, so that request raises.
  EXPECT_EQ(RaisedBy([&] { none->NewParentTreeKey(); }), kInvalidUse);
  EXPECT_FALSE(none->GetKids());
  EXPECT_FALSE(none->GetRoleMap());
  EXPECT_FALSE(none->GetClassMap());
  EXPECT_FALSE(none->GetMarked());
}

TEST_F(Structure, KidAndParentCyclesEndCleanly) {
  auto doc = OpenDoc(Fixture("struct_cycles.pdf"));
  auto structure = StructureOf(doc.Get());
  auto finder = structure->CreateFinder();
  // The cap of 1000 ends the loop should the finder run in circles, and the count of 2 then fails.
  // Getting exactly 2 means that both elements were reached and neither was returned again through
  // the cycle.
  finder->SetStructureType(H(u"P"));
  int found = 0;
  while (finder->FindNext() && found < 1000) ++found;
  EXPECT_EQ(found, 2);
  // The bare 5 under each element, each once.
  finder->SetMCID(5);
  found = 0;
  while (finder->FindNext() && found < 1000) ++found;
  EXPECT_EQ(found, 2);
  auto a = static_cast<LogNodes*>(structure->GetKids().Get())->GetAt(0);
  // GetParent goes up a single step, so it returns even where the parents form a ring: from a to b
  // and from b back to a. Code that climbs to the root with it needs a bound of its own.
  auto b = static_cast<LogNode*>(a.Get())->GetParent();
  ASSERT_TRUE(b);
  auto back = b->GetParent();
  ASSERT_TRUE(back);
  EXPECT_EQ(UnwrapLogObject(static_cast<Platform::IRuntimeObject*>(back.Get())), UnwrapLogObject(a.Get()));
  // The list reports its kids as stored, including those that close the cycle. Leaving out visited
  // elements is the finder's task and not the list's.
  EXPECT_EQ(static_cast<LogNodes*>(b->GetKids().Get())->GetCount(), 3);
}

// ---------------------------------------------------------------------------------------------
// Mark information and lifetime

TEST_F(Structure, MarkInfoOfARichObjectReadsAndWritesItsProperties) {
  auto doc = ::TQ::PDF::CDoc::CreateNew();
  doc->GetPages()->AddNewPage();
  auto* props = static_cast<::TQ::PDF::CDocProps*>(doc->GetDocProperties());
  ::TQ::Content::IRichContent* content = props->GetScratchRichContent();
  auto* object = content->GetRootCollection()->CreateObject(0, ::TQ::Content::RichObjectGroup);
  ::TQ::Content::IRichObjectEx* extended = ::TQ::Content::ToRichObjectEx(object);
  ASSERT_NE(extended, nullptr);
  // The wrapper is given the content as well as the document, which ties it to both: it has to
  // stop working when the content goes, even though the document is still there.
  auto info = MakeMarkInfo(extended->SetMarkTagEx(u"Span"), content, doc.Get());
  ASSERT_TRUE(info);
  EXPECT_EQ(Utf8(info->GetTag()), "Span");
  EXPECT_EQ(info->GetMCID(), -1);
  EXPECT_FALSE(info->GetProperties());
  EXPECT_FALSE(info->GetLayer());
  // The MCID lives in the property list, so without a list there is nowhere to write it and the
  // call is refused. ResetProperties(false, true) creates an empty list first, after which 4 is
  // stored and read back.
  EXPECT_EQ(RaisedBy([&] { info->PutMCID(4); }), kInvalidUse);

  info->ResetProperties(false, true);
  info->PutMCID(4);
  EXPECT_EQ(info->GetMCID(), 4);
  auto properties = info->GetProperties();
  ASSERT_TRUE(properties);

  // A layer takes the place of the plain list.
  auto layer = MakeLayers(doc.Get())->AddLayer(H(u"Marks"));
  // This form drops the plain list, which frees the place for a layer. The 4 stored earlier went
  // with the list, so GetMCID is back at -1 once the layer is set.
  info->ResetProperties(true, false);
  EXPECT_FALSE(info->GetProperties());
  info->PutLayer(layer.Get());
  auto read = info->GetLayer();
  ASSERT_TRUE(read);
  EXPECT_TRUE(Layers::IsSameLayer(read.Get(), layer.Get()));
  EXPECT_EQ(info->GetMCID(), -1);

  // The object goes with its content: the wrapper refuses from then on.
  ::TQ::UWP::CAnchor::Bump(content);
  EXPECT_EQ(RaisedBy([&] { info->GetTag(); }), kInvalidUse);
  // The property list was obtained through info but must refuse on its own as well, because
  // callers may hold it longer than the wrapper it came from.
  EXPECT_EQ(RaisedBy([&] { properties->GetCount(); }), kInvalidUse);
}

TEST_F(Structure, WrappersOfAReplacedDocumentRefuse) {
  auto doc = OpenDoc(Fixture("struct_tagged.pdf"));
  auto structure = StructureOf(doc.Get());
  auto roles = structure->GetRoleMap();
  auto classes = structure->GetClassMap();
  auto kids = structure->GetKids();
  auto finder = structure->CreateFinder();
  auto layers = MakeLayers(doc.Get());
  auto layer = layers->AddLayer(H(u"L"));
  auto order = layers->GetOrder();
  ::TQ::UWP::CAnchor::Bump(doc.Get());
  // The wrappers were all made before the bump, so each holds the outdated state. The last call
  // compares a layer with itself: IsSameLayer has to check that the wrapper is still valid and may
  // not answer true merely because the pointers are equal.
  const std::vector<std::function<void()>> calls = {
      [&] { structure->GetMarked(); },
      [&] { roles->GetCount(); },
      [&] { classes->GetCount(); },
      [&] { kids->GetKind(); },
      [&] { finder->SetMCID(1); },
      [&] { layers->GetCount(); },
      [&] { layer->GetVisible(); },
      [&] { order->GetHasOrder(); },
      [&] { Layers::IsSameLayer(layer.Get(), layer.Get()); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RaisedBy(calls[i]), kInvalidUse);
  }
}

TEST_F(Structure, WrappersOfADocumentThatLoadsAnotherFileRefuse) {
  auto factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  auto streamOf = [&](const std::string& name) {
    const std::string bytes = ReadFile(Fixture(name));
    return factory->CreateStreamFromBytes(Platform::PassArray<uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
  };
  // One public document object loads two files in turn, so here it is the content behind the
  // wrappers that changes, while the document the app holds stays the same.
  auto document = factory->CreatePDFDocument();
  document->Load(streamOf("struct_tagged.pdf").Get());
  auto structure = document->GetProperties()->GetLogicalStructure();
  auto roles = structure->GetRoleMap();
  auto classes = structure->GetClassMap();
  auto layers = document->GetLayers();
  // Shows that the wrappers work on the first file, so the refusals after the second Load can be
  // put down to that load.
  ASSERT_EQ(roles->GetCount(), 2);
  document->Load(streamOf("layers_order.pdf").Get());
  for (auto call :
       std::vector<std::function<void()>>{[&] { structure->GetMarked(); }, [&] { roles->GetCount(); },
                                          [&] { classes->GetCount(); }, [&] { layers->GetCount(); }}) {
    EXPECT_EQ(RaisedBy(call), kInvalidUse);
  }
  // The reloaded content is reached anew.
  EXPECT_EQ(document->GetLayers()->GetCount(), 4);
  // Both are fetched again after the reload. The old ones refuse already, and using them would
  // prove nothing about what happens when the document is released.
  layers = document->GetLayers();
  structure = document->GetProperties()->GetLogicalStructure();
  // Once the last document wrapper over the content goes, its parts refuse as well.
  document = nullptr;
  // Holding the layers or the structure does not keep the content open. An app has to hold the
  // document itself for as long as it uses its parts.
  EXPECT_EQ(RaisedBy([&] { layers->GetCount(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { structure->GetMarked(); }), kInvalidUse);
}

}  // namespace
}  // namespace TQ::UWP::PDF::Test
