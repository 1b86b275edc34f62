// The pages of an XFA form read from its template and data, for the XFA renderer.

#include "engine/pdf/forms/xfa/xfa_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/metadata/text/iso_date_text.h"
#include "engine/os/locale.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/xfa/picture/formatter.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/forms/xfa/xfa_node_paths.h"
#include "engine/pdf/forms/xfa/xfa_xml.h"

namespace TQ::PDFXFA {

namespace {

// Reads an attribute through a node that may be null, so the result of a failed Child or
// FirstElement lookup can be passed straight in. Null means that either the node or the attribute
// is absent.
const char16_t* Attr(const XML::Node* node, const char16_t* name) {
  return node ? node->GetAttribute(name) : nullptr;
}

// The text of an element: its text and CDATA children joined.
WString TextOf(const XML::Node* node) {
  // Only direct children count, so text inside nested elements is left out; PlainText is the
  // variant that descends. A null node gives an empty string.
  WString text;
  for (XML::Node* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
    if ((c->GetType() == XML::XmlText || c->GetType() == XML::XmlCData) && c->GetText()) text += c->GetText();
  return text;
}

// Every text below the node, in document order (the plain text of rich text).
void PlainText(const XML::Node* node, WString& text, uint32_t depth) {
  // The depth limit bounds the recursion, so a deeply nested document cannot exhaust the stack.
  // Text below the limit is dropped without an error.
  if (!node || depth > kMaxXFANesting) return;
  for (XML::Node* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    if ((c->GetType() == XML::XmlText || c->GetType() == XML::XmlCData) && c->GetText()) {
      text += c->GetText();
    } else if (c->GetType() == XML::XmlElement) {
      const std::u16string_view name(c->GetLocalName() ? c->GetLocalName() : u"");
      // A br always adds a line break, but a p or div adds one only when text already precedes it.
      // Two paragraphs "A" and "B" therefore give "A\nB", with no leading or trailing break. The
      // local name is compared, so a namespace prefix on the tag does not matter.
      if (name == u"br" || ((name == u"p" || name == u"div") && !text.empty())) text += u'\n';
      PlainText(c, text, depth + 1);
    }
  }
}

double Measure(const XML::Node* node, const char16_t* name, double fallback) {
  return ParseXFAMeasure(Attr(node, name), fallback);
}

// Sizes, thicknesses and insets as written: the renderer refuses the ones no device can draw.
double Length(const XML::Node* node, const char16_t* name, double fallback) {
  return Measure(node, name, fallback);
}

// Reads a leading number and ignores what follows it, so "12abc" gives 12. Null, empty or
// non-numeric text gives the fallback, and so do the infinities and NaN that strtod accepts, so
// the result is finite whenever the fallback is.
double Number(const char16_t* text, double fallback) {
  if (!text || !*text) return fallback;
  const std::string narrow = Utf16ToUtf8<std::string>(std::u16string_view(text));
  char* end = nullptr;
  const double value = std::strtod(narrow.c_str(), &end);
  return end != narrow.c_str() && std::isfinite(value) ? value : fallback;
}

// Reads the "r,g,b" value of the holder's color child. The fallback applies only when that child
// or its value attribute is absent; a value with fewer than three parts leaves the rest at 0.
XFAColor ColorOf(const XML::Node* holder, XFAColor fallback) {
  const XML::Node* color = Child(holder, u"color");
  const char16_t* value = Attr(color, u"value");
  if (!value) return fallback;
  int parts[3] = {0, 0, 0};
  int index = 0;
  for (const char16_t* p = value; *p && index < 3; ++p) {
    // Clamping after each digit keeps a long run of digits from overflowing the int. "300,12"
    // gives 255, 12, 0: 30 * 10 + 0 is cut to 255, and the missing third part stays 0. Characters
    // other than digits and commas, such as spaces, are skipped.
    if (*p >= u'0' && *p <= u'9')
      parts[index] = std::min(255, parts[index] * 10 + (*p - u'0'));
    else if (*p == u',')
      ++index;
  }
  return {static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]), static_cast<uint8_t>(parts[2])};
}

// Codes: 0 visible, 1 invisible, 2 hidden or inactive. A missing or unknown value counts as
// visible. Most callers only test for non-zero, but drawables and captions keep the code itself.
int32_t PresenceOf(const XML::Node* node) {
  const char16_t* presence = Attr(node, u"presence");
  if (Is(presence, u"invisible")) return 1;
  if (Is(presence, u"hidden") || Is(presence, u"inactive")) return 2;
  return 0;
}

// "relevant" lists the outputs an object belongs to ("+print", "-print", "+screen -print").
bool PrintableOf(const XML::Node* node) {
  const char16_t* relevant = Attr(node, u"relevant");
  // "-print" is tested first and wins over everything else. After that, "+screen" gives false
  // because it names outputs without print, while "-screen" gives true because no "+" restricts
  // the list.
  if (!relevant) return true;
  const std::u16string_view text(relevant);
  if (text.find(u"-print") != std::u16string_view::npos) return false;
  // Only the outputs named with "+" when any is.
  return text.find(u'+') == std::u16string_view::npos || text.find(u"+print") != std::u16string_view::npos;
}

XFAMargins MarginsOf(const XML::Node* holder) {
  XFAMargins m;
  const XML::Node* margin = Child(holder, u"margin");
  if (!margin) return m;
  m.left = Length(margin, u"leftInset", 0);
  m.top = Length(margin, u"topInset", 0);
  m.right = Length(margin, u"rightInset", 0);
  m.bottom = Length(margin, u"bottomInset", 0);
  return m;
}

// The node is an edge element. Thickness defaults to half a point and a negative one becomes 0.
// Cap codes are 0 butt, 3 round and 1 for anything else; stroke 0 covers solid and every
// unrecognised name.
XFAEdge EdgeOf(const XML::Node* node) {
  XFAEdge edge;
  edge.hidden = PresenceOf(node) != 0;
  edge.thickness = Length(node, u"thickness", 0.5);
  if (edge.thickness < 0) edge.thickness = 0;
  const char16_t* cap = Attr(node, u"cap");
  edge.cap = Is(cap, u"butt") ? 0 : Is(cap, u"round") ? 3 : 1;
  const char16_t* stroke = Attr(node, u"stroke");
  edge.stroke = Is(stroke, u"dashed")       ? 1
                : Is(stroke, u"dotted")     ? 2
                : Is(stroke, u"dashDot")    ? 3
                : Is(stroke, u"dashDotDot") ? 4
                                            : 0;
  edge.colour = ColorOf(node, XFAColor{});
  return edge;
}

// Collects the holder's edge children in document order and stops at four, one for each side of a
// box. The result may hold fewer or none, so callers must not index it without checking its size.
std::vector<XFAEdge> EdgesOf(const XML::Node* holder) {
  std::vector<XFAEdge> edges;
  for (XML::Node* c = holder ? holder->GetFirstChild() : nullptr; c && edges.size() < 4;
       c = c->GetNextSibling())
    if (c->GetType() == XML::XmlElement && Is(c->GetName(), u"edge")) edges.push_back(EdgeOf(c));
  return edges;
}

// A fill that is absent or not visible gives no value, unlike a border, which is kept with its
// hidden flag set. The base colour defaults to white. The first child found in the order linear,
// radial, pattern, stipple decides the kind; without one, the kind XFAFill starts with stays.
std::optional<XFAFill> FillOf(const XML::Node* holder) {
  const XML::Node* node = Child(holder, u"fill");
  if (!node || PresenceOf(node) != 0) return std::nullopt;
  XFAFill fill;
  fill.colour = ColorOf(node, XFAColor{255, 255, 255});
  if (const XML::Node* linear = Child(node, u"linear")) {
    fill.kind = XFAFillLinear;
    fill.gradient = ColorOf(linear, XFAColor{});
    const char16_t* type = Attr(linear, u"type");
    // Direction codes name the side the gradient runs to: 0 right, 1 left, 2 bottom, 3 top. A
    // missing or unknown type runs to the right.
    fill.direction = Is(type, u"toLeft") ? 1 : Is(type, u"toBottom") ? 2 : Is(type, u"toTop") ? 3 : 0;
  } else if (const XML::Node* radial = Child(node, u"radial")) {
    fill.kind = XFAFillRadial;
    fill.gradient = ColorOf(radial, XFAColor{});
    // From the edge to the centre: the colours swap.
    if (Is(Attr(radial, u"type"), u"toCenter")) std::swap(fill.colour, fill.gradient);
  } else if (const XML::Node* pattern = Child(node, u"pattern")) {
    fill.kind = XFAFillPattern;
    fill.gradient = ColorOf(pattern, XFAColor{});
  } else if (const XML::Node* stipple = Child(node, u"stipple")) {
    fill.kind = XFAFillStipple;
    fill.gradient = ColorOf(stipple, XFAColor{});
  }
  return fill;
}

// No value means there is no border element at all. A hidden border is still returned in full,
// with its edges, fill and margins, so the user of the result has to check the hidden flag.
std::optional<XFABorder> BorderOf(const XML::Node* holder) {
  const XML::Node* node = Child(holder, u"border");
  if (!node) return std::nullopt;
  XFABorder border;
  border.hidden = PresenceOf(node) != 0;
  border.printable = PrintableOf(node);
  const char16_t* hand = Attr(node, u"hand");
  border.hand = Is(hand, u"left") ? 1 : Is(hand, u"right") ? 2 : 0;
  border.edges = EdgesOf(node);
  border.fill = FillOf(node);
  border.margins = MarginsOf(node);
  return border;
}

std::optional<XFAFont> FontOf(const XML::Node* holder) {
  const XML::Node* node = Child(holder, u"font");
  if (!node) return std::nullopt;
  XFAFont font;
  // A missing or empty typeface leaves the name XFAFont starts with.
  if (const char16_t* typeface = Attr(node, u"typeface"); typeface && *typeface) font.typeface = typeface;
  font.size = Length(node, u"size", 10);
  // Catches zero and negative sizes, which Length passes through as written.
  if (!(font.size > 0)) font.size = 10;
  font.italic = Is(Attr(node, u"posture"), u"italic");
  font.weight = Is(Attr(node, u"weight"), u"bold") ? 700 : 400;
  font.colour = ColorOf(Child(node, u"fill"), XFAColor{});
  // Percentages are cut to whole numbers, and strtod stops at the sign, so "150%" gives 150. Zero,
  // negative values and values above 1000 fall back to 100, which also keeps the cast to uint32_t
  // in range.
  auto percent = [](const char16_t* text) {
    const double value = Number(text, 100);
    return value > 0 && value <= 1000 ? static_cast<uint32_t>(value) : 100u;
  };
  font.horizontalScale = percent(Attr(node, u"fontHorizontalScale"));
  font.verticalScale = percent(Attr(node, u"fontVerticalScale"));
  return font;
}

// Alignment codes start at 1: left, centre, right across and top, middle, bottom down. Any other
// value, such as "justify", reads as 1. Only the line height is clamped at 0; the margins and
// spacing may be negative.
std::optional<XFAParagraph> ParagraphOf(const XML::Node* holder) {
  const XML::Node* node = Child(holder, u"para");
  if (!node) return std::nullopt;
  XFAParagraph para;
  const char16_t* h = Attr(node, u"hAlign");
  para.horizontalAlign = Is(h, u"center") ? 2 : Is(h, u"right") ? 3 : 1;
  const char16_t* v = Attr(node, u"vAlign");
  para.verticalAlign = Is(v, u"middle") ? 2 : Is(v, u"bottom") ? 3 : 1;
  para.left = Length(node, u"marginLeft", 0);
  para.right = Length(node, u"marginRight", 0);
  para.top = Length(node, u"spaceAbove", 0);
  para.bottom = Length(node, u"spaceBelow", 0);
  para.lineHeight = std::max(0.0, Length(node, u"lineHeight", 0));
  return para;
}

std::optional<XFACaption> CaptionOf(const XML::Node* holder) {
  const XML::Node* node = Child(holder, u"caption");
  if (!node) return std::nullopt;
  XFACaption caption;
  caption.presence = PresenceOf(node);
  const char16_t* placement = Attr(node, u"placement");
  caption.placement = Is(placement, u"right")    ? 1
                      : Is(placement, u"top")    ? 2
                      : Is(placement, u"bottom") ? 3
                      : Is(placement, u"inline") ? 4
                                                 : 0;
  // A missing or negative reserve becomes 0.
  caption.reserve = std::max(0.0, Length(node, u"reserve", 0));
  caption.margins = MarginsOf(node);
  const XML::Node* value = FirstElement(Child(node, u"value"));
  // hasValue tells a caption whose text is empty from one without a text or exData value. Rich
  // text is reduced to its plain text here, so its styling is lost.
  if (value && Is(value->GetName(), u"text")) {
    caption.value = TextOf(value);
    caption.hasValue = true;
  } else if (value && Is(value->GetName(), u"exData")) {
    PlainText(value, caption.value, 0);
    caption.hasValue = true;
  }
  caption.font = FontOf(node);
  caption.paragraph = ParagraphOf(node);
  return caption;
}

// An image of Base64 text; none when it is damaged or claims more pixels than the budget.
void DecodeImage(const WString& base64, XFAContent& content) {
  std::string bytes;
  bytes.reserve(base64.size());
  // Base64 in XML is often wrapped over several lines, so spaces, control characters and
  // everything outside ASCII are dropped before decoding.
  for (char16_t c : base64)
    if (c < 0x80 && c > u' ') bytes += static_cast<char>(c);
  if (bytes.empty()) return;
  try {
    ISmartPtr<CMemoryStream> stream = Base64DecodeToMemoryStream(bytes.data(), bytes.size());
    if (!stream || stream->GetSize() == 0) return;
    Graphics::CWICLibrary* wic = OS::CSystemTools::Instance()->GetWICLibrary();
    if (!wic) return;
    uint32_t width = 0, height = 0, format = 0;
    double resolution[2] = {0, 0};
    // The size is read from the image header first, so that an oversized image is turned away
    // before its pixels are decoded. GetImageInfo moves the stream position, hence the second
    // Rewind before DecodeStream.
    stream->Rewind();
    wic->GetImageInfo(stream.Get(), width, height, format, resolution);
    // The widening to 64 bits matters: 65536 by 65536 would wrap to 0 in 32 bits and pass the
    // budget check.
    if (width == 0 || height == 0 || uint64_t{width} * height > kMaxXFAImagePixels) return;
    stream->Rewind();
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = wic->DecodeStream(stream.Get(), nullptr);
    if (!bitmap) return;
    content.image = ISmartPtr<Graphics::IBitmapData>(bitmap.Get());
    // Only the first of the two resolution values is kept; 0 marks one that is missing or
    // unusable.
    content.resolution = std::isfinite(resolution[0]) && resolution[0] > 0 ? resolution[0] : 0;
  } catch (const CException& e) {
    // A damaged image costs the image only.
    if (e.GetCode() == ErrorOutOfMemory || e.GetCode() == ErrorBreakProcessing) throw;
    content.image = nullptr;
  }
}

// These codes are the layout's own and differ from those of IFieldImage::GetAspect: here 0 is
// none, 2 actual, 3 width, 4 height, and 1 stands for a missing or unknown value.
int32_t AspectOf(const XML::Node* image) {
  const char16_t* aspect = Attr(image, u"aspect");
  if (Is(aspect, u"none")) return 0;
  if (Is(aspect, u"actual")) return 2;
  if (Is(aspect, u"width")) return 3;
  if (Is(aspect, u"height")) return 4;
  return 1;
}

// Angles as written; one that is no number reads as NaN, which the renderer refuses.
double Angle(const XML::Node* node, const char16_t* name, double fallback) {
  // Only an absent attribute takes the fallback. An attribute that is present but empty or not
  // numeric gives NaN, so the two cases stay apart.
  const char16_t* text = Attr(node, name);
  if (!text) return fallback;
  return Number(text, std::nan(""));
}

// The content of a draw's value (or a field's default value).
std::optional<XFAContent> ContentOf(const XML::Node* value) {
  // Only the first child element of the value counts, and its name chooses the kind. An empty
  // value or an unknown element gives no content. An image that fails to decode still gives image
  // content, just without a bitmap.
  const XML::Node* node = FirstElement(value);
  if (!node) return std::nullopt;
  const std::u16string_view name(node->GetName() ? node->GetName() : u"");
  XFAContent content;
  if (name == u"text" || name == u"integer" || name == u"decimal" || name == u"float" || name == u"date" ||
      name == u"time" || name == u"dateTime") {
    content.kind = XFAContentText;
    content.text = TextOf(node);
  } else if (name == u"exData") {
    content.kind = XFAContentRichText;
    PlainText(node, content.text, 0);
  } else if (name == u"image") {
    content.kind = XFAContentImage;
    content.aspect = AspectOf(node);
    DecodeImage(TextOf(node), content);
  } else if (name == u"line") {
    content.kind = XFAContentLine;
    content.rising = Is(Attr(node, u"slope"), u"/");
    content.edges = EdgesOf(node);
  } else if (name == u"rectangle") {
    content.kind = XFAContentRectangle;
    content.edges = EdgesOf(node);
    content.fill = FillOf(node);
  } else if (name == u"arc") {
    content.kind = XFAContentArc;
    content.startAngle = Angle(node, u"startAngle", 0);
    content.sweepAngle = Angle(node, u"sweepAngle", 360);
    content.circular = Is(Attr(node, u"circular"), u"1");
    content.edges = EdgesOf(node);
    content.fill = FillOf(node);
  } else {
    return std::nullopt;
  }
  return content;
}

// Returns the Unicode symbol that stands for the mark, or 0 when there is no symbol to use.
char16_t MarkOf(const char16_t* mark) {
  if (Is(mark, u"circle")) return 0x25CF;
  if (Is(mark, u"square")) return 0x25A0;
  if (Is(mark, u"diamond")) return 0x25C6;
  if (Is(mark, u"check")) return 0x2714;
  if (Is(mark, u"star")) return 0x2605;
  // "cross" and the default: the drawn marks.
  return 0;
}

// Turns a null string object, or one without text, into an empty string, so callers need only one
// test for "no value".
WString Text(const ISmartPtr<IStr>& text) {
  return text && text->GetText() ? WString(text->GetText()) : WString();
}

// Turns template elements into a tree of drawables. Build picks the method by element name, and
// Container calls Build again for its children, extending the dotted data path as it descends. The
// data root is looked up once; without one, no field is bound to a data node here. The builder
// holds raw pointers to the document and its nodes, so it must not outlive them.
class CBuilder {
 public:
  explicit CBuilder(CDocument* document) : m_document(document) {
    if (document) m_datasets = document->GetDatasetsNode();
  }

  // The drawable of a template element; null for elements that draw nothing.
  std::unique_ptr<XFADrawable> Build(XML::Node* node, const WString& path, uint32_t depth,
                                     const char16_t* groupValue) {
    // groupValue is non-null only for direct children of an exclGroup. It is not handed on to a
    // nested container, whose own children start again without one.
    const std::u16string_view name(node->GetName() ? node->GetName() : u"");
    if (name == u"draw") return Draw(node);
    if (name == u"field") return Field(node, path, groupValue);
    if (name == u"subform" || name == u"exclGroup" || name == u"area" || name == u"subformSet")
      return Container(node, path, depth);
    return nullptr;
  }

  // Builds a container and, recursively, its children. `path` is the data path of the parent; the
  // container adds its own name itself, so callers must not include it.
  std::unique_ptr<XFADrawable> Container(XML::Node* node, const WString& path, uint32_t depth) {
    auto drawable = Common(node);
    const std::u16string_view name(node->GetName() ? node->GetName() : u"");
    const char16_t* layout = Attr(node, u"layout");
    drawable->kind = XFAKindLaidOut;
    // An area or exclGroup is treated as positioned whatever its layout attribute says. The other
    // branches set the layout code: 1 tb, 2 lr-tb, 4 table, 5 row, 6 rl-row, and 3 for any other
    // value.
    if (!layout || Is(layout, u"position") || name == u"area" || name == u"exclGroup") {
      drawable->kind = XFAKindPositioned;
    } else if (Is(layout, u"tb")) {
      drawable->layout = 1;
    } else if (Is(layout, u"lr-tb")) {
      drawable->layout = 2;
    } else if (Is(layout, u"table")) {
      drawable->layout = 4;
    } else if (Is(layout, u"row")) {
      drawable->layout = 5;
    } else if (Is(layout, u"rl-row")) {
      drawable->layout = 6;
    } else {
      drawable->layout = 3;
    }
    if (const char16_t* widths = Attr(node, u"columnWidths")) {
      const std::u16string_view text(widths);
      size_t start = 0;
      // Splits at spaces and skips empty pieces, so repeated spaces add no column. Widths without
      // a unit are inches and negative ones become 0: "1in  -1 2in" gives 72, 0, 144. The cap
      // bounds the memory a long attribute can claim.
      while (start < text.size() && drawable->columns.size() < 4096) {
        size_t end = text.find(u' ', start);
        if (end == std::u16string_view::npos) end = text.size();
        if (end > start) {
          const WString one(text.substr(start, end - start));
          drawable->columns.push_back(std::max(0.0, ParseXFAMeasure(one.c_str(), 0)));
        }
        start = end + 1;
      }
    }
    // At the nesting limit the container is kept but its children are not read, and truncated
    // records that something was left out. This bounds the mutual recursion of Build and
    // Container.
    if (depth + 1 >= kMaxXFANesting) {
      drawable->truncated = true;
      return drawable;
    }
    // Named subforms and exclusion groups are steps of their children's data paths.
    WString inner = path;
    // A subform "address" below "form1" gives "form1.address". Unnamed containers and areas add no
    // step, so their children bind as if they sat directly in the parent.
    if (const char16_t* own = Attr(node, u"name"); own && *own && name != u"area") {
      if (!inner.empty()) inner += u'.';
      inner += own;
    }
    // groupValue points into groupText, which therefore has to live until the loop below is done.
    // A group without data yields a pointer to an empty string rather than null, so its members
    // still know that they belong to a group.
    const char16_t* groupValue = nullptr;
    WString groupText;
    if (name == u"exclGroup") {
      groupText = RawValue(inner);
      groupValue = groupText.c_str();
    }
    for (XML::Node* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (c->GetType() != XML::XmlElement) continue;
      // Build returns null for children such as ui, border or value, which describe the container
      // rather than draw something; they are skipped here.
      if (auto child = Build(c, inner, depth + 1, groupValue)) drawable->children.push_back(std::move(child));
    }
    return drawable;
  }

  // The data text at the path, or null text.
  WString RawValue(const WString& path) {
    // m_datasets is set only when there is a document, so this test also guards the use of
    // m_document below.
    if (!m_datasets || path.empty()) return WString();
    XML::Node* data = FindDataNode(m_datasets, path.c_str(), false, &m_document->GetIndex());
    return data ? TextOf(data) : WString();
  }

  std::unique_ptr<XFADrawable> Draw(XML::Node* node) {
    auto drawable = Common(node);
    drawable->kind = XFAKindDraw;
    drawable->content = ContentOf(Child(node, u"value"));
    return drawable;
  }

  // Fills the widget from the first child of ui, then replaces the drawable's content where the
  // field's current value should show instead of the template's default.
  std::unique_ptr<XFADrawable> Field(XML::Node* node, const WString& path, const char16_t* groupValue) {
    auto drawable = Common(node);
    drawable->kind = XFAKindField;
    XFAFieldWidget widget;
    XML::Node* ui = FirstElement(Child(node, u"ui"));
    const std::u16string_view uiName(ui && ui->GetName() ? ui->GetName() : u"");
    // A missing ui element and every other edit kind, such as numeric, date or password, share the
    // text widget. FormattedValue later tells them apart by the field's own kind.
    widget.kind = uiName == u"button"        ? XFAWidgetButton
                  : uiName == u"checkButton" ? XFAWidgetCheckButton
                  : uiName == u"choiceList"  ? XFAWidgetChoiceList
                  : uiName == u"imageEdit"   ? XFAWidgetImageEdit
                                             : XFAWidgetText;
    // These belong to the widget inside the field. The field's own margins and border are read by
    // Common and stay separate.
    widget.margins = MarginsOf(ui);
    widget.border = BorderOf(ui);
    widget.wrap = Is(Attr(ui, u"multiLine"), u"1");
    // The template's default value. It stays for buttons, check buttons and choice lists; the
    // image branch replaces it, and so does the text branch when there is a field object.
    drawable->content = ContentOf(Child(node, u"value"));

    WString fieldPath = path;
    if (const char16_t* own = Attr(node, u"name"); own && *own) {
      if (!fieldPath.empty()) fieldPath += u'.';
      fieldPath += own;
    }
    XML::Node* data = nullptr;
    // Members of an exclusion group share the group's value, so no data node of their own is
    // looked up.
    if (m_datasets && !fieldPath.empty() && !groupValue)
      data = FindDataNode(m_datasets, fieldPath.c_str(), false, &m_document->GetIndex());
    ISmartPtr<IField> field;
    // A field object that cannot be made costs only its value: `field` stays null and the widget
    // is still returned. Running out of memory and a requested stop must end the whole build, so
    // those two are passed on.
    try {
      if (m_document) field = CreateXFAField(m_document, node, data, fieldPath.c_str());
    } catch (const CException& e) {
      if (e.GetCode() == ErrorOutOfMemory || e.GetCode() == ErrorBreakProcessing) throw;
      field = nullptr;
    }

    if (widget.kind == XFAWidgetCheckButton) {
      widget.round = Is(Attr(ui, u"shape"), u"round");
      widget.size = std::max(0.0, Length(ui, u"size", 10));
      widget.mark = MarkOf(Attr(ui, u"mark"));
      // On when the value is the first of the field's items.
      const WString value = groupValue ? WString(groupValue) : field ? SafeValue(field.Get()) : WString();
      XML::Node* on = FirstElement(Child(node, u"items"));
      widget.on = on && !value.empty() && TextOf(on) == value;
    } else if (widget.kind == XFAWidgetChoiceList) {
      const char16_t* open = Attr(ui, u"open");
      // The list drops down unless open is "always" or "multiSelect"; a missing attribute means a
      // drop-down with single selection.
      widget.dropDown = !Is(open, u"always") && !Is(open, u"multiSelect");
      widget.multiple = Is(open, u"multiSelect");
      // The cast gives null both for a null field and for one of another kind; the item list then
      // stays empty.
      if (auto* choice = dynamic_cast<IFieldChoice*>(field.Get())) ReadChoice(choice, widget);
    } else if (widget.kind == XFAWidgetImageEdit) {
      XML::Node* image = Child(Child(node, u"value"), u"image");
      XFAContent content;
      content.kind = XFAContentImage;
      content.aspect = image ? AspectOf(image) : 1;
      // A data node with children wins over the template's image, even if its text turns out not
      // to decode. An empty or missing data node falls back to the template.
      WString base64 = data && data->GetFirstChild() ? TextOf(data) : TextOf(image);
      DecodeImage(base64, content);
      drawable->content = std::move(content);
    } else if (widget.kind == XFAWidgetText && field) {
      XFAContent content;
      content.kind = XFAContentText;
      // Replaces the default content even when the value is empty, so a cleared field shows as
      // empty. Rich default content also becomes plain text here.
      content.text = FormattedValue(field.Get(), node);
      drawable->content = std::move(content);
    }
    drawable->widget = std::move(widget);
    return drawable;
  }

 private:
  // Reads the properties that containers, draws and fields have in common. Kind, content and
  // children are left to the caller.
  std::unique_ptr<XFADrawable> Common(XML::Node* node) {
    auto drawable = std::make_unique<XFADrawable>();
    drawable->presence = PresenceOf(node);
    drawable->hidden = drawable->presence != 0;
    drawable->printable = PrintableOf(node);
    drawable->x = Length(node, u"x", 0);
    drawable->y = Length(node, u"y", 0);
    drawable->width = std::max(0.0, Length(node, u"w", 0));
    drawable->height = std::max(0.0, Length(node, u"h", 0));
    drawable->rotate = Number(Attr(node, u"rotate"), 0);
    // A turn of more than 360 degrees either way is dropped, not reduced: 450 gives 0, not 90.
    if (!(std::fabs(drawable->rotate) <= 360)) drawable->rotate = 0;
    drawable->border = BorderOf(node);
    drawable->margins = MarginsOf(node);
    drawable->caption = CaptionOf(node);
    drawable->paragraph = ParagraphOf(node);
    drawable->font = FontOf(node);
    drawable->columnSpan = 1;
    if (const char16_t* span = Attr(node, u"colSpan")) {
      const double value = Number(span, 1);
      // Any negative span becomes -1. The upper clamp comes before the cast because converting a
      // double outside the target's range is undefined. "3.7" is cut to 3.
      drawable->columnSpan = value < 0               ? -1
                             : value >= 2147483648.0 ? int64_t{2147483648}
                                                     : static_cast<int64_t>(value);
    }
    return drawable;
  }

  // Reads the field's value and treats a failure as an empty value, so that one broken field does
  // not stop the page. Out of memory and a requested stop still pass through.
  static WString SafeValue(IField* field) {
    try {
      return Text(field->GetValue());
    } catch (const CException& e) {
      if (e.GetCode() == ErrorOutOfMemory || e.GetCode() == ErrorBreakProcessing) throw;
      return WString();
    }
  }

  static void ReadChoice(IFieldChoice* choice, XFAFieldWidget& widget) {
    try {
      // The cap bounds the work for huge lists and keeps the count within int32_t for the
      // comparison below.
      const uint32_t count = std::min<uint32_t>(choice->GetItemCount(), 65536);
      for (uint32_t i = 0; i < count; ++i)
        widget.items.push_back({Text(choice->GetItemText(i, false)), choice->IsItemSelected(i)});
      widget.selectedIndex = choice->GetSelectedIndex();
      // A selection beyond the items read becomes -1, no selection, so the index into widget.items
      // below stays in range. With 65536 items read, index 70000 counts as none.
      if (widget.selectedIndex >= static_cast<int32_t>(count)) widget.selectedIndex = -1;
      if (widget.selectedIndex >= 0) {
        widget.hasValueList = true;
        widget.firstSelected = widget.items[static_cast<size_t>(widget.selectedIndex)].text;
      }
    } catch (const CException& e) {
      if (e.GetCode() == ErrorOutOfMemory || e.GetCode() == ErrorBreakProcessing) throw;
    }
  }

  // The value as its format picture shows it; the raw value without a picture.
  WString FormattedValue(IField* field, XML::Node* node) {
    const WString raw = SafeValue(field);
    const int32_t kind = field->GetFieldKind();
    // Pictures apply only to text, numeric and date fields with a value; other kinds, passwords
    // among them, return the raw value.
    if (raw.empty() || (kind != KindText && kind != KindNumeric && kind != KindDateTime)) return raw;
    WString picture;
    field->GetFormatPicture(picture);
    if (picture.empty()) return raw;
    try {
      // Made on first use with the document's locale and then shared by all fields of this
      // builder. m_document is not null here, because Field creates a field object only when there
      // is a document.
      if (!m_formatter) m_formatter = CreateXFAFormatter(m_document->GetLocale().Get());
      const WString locale = Text(field->GetLocaleName());
      // A null name tells the formatter that the field has no locale of its own.
      const char16_t* localeName = locale.empty() ? nullptr : locale.c_str();
      WString display;
      if (kind == KindDateTime) {
        DateRecord date{};
        DateTimeFromISO(date, raw.c_str());
        m_formatter->FormatDateTime(display, date, picture.c_str(), localeName);
      } else if (kind == KindText) {
        m_formatter->FormatText(display, raw.c_str(), picture.c_str(), localeName);
      } else {
        // Text that is no number is passed on as NaN rather than 0, so it is not shown as a real
        // zero.
        m_formatter->FormatNumber(display, Number(raw.c_str(), std::nan("")), picture.c_str(), localeName);
      }
      // An empty result falls back to the raw value, so a picture never makes an existing value
      // vanish. The handler below does the same when formatting fails.
      return display.empty() ? raw : display;
    } catch (const CException& e) {
      if (e.GetCode() == ErrorOutOfMemory || e.GetCode() == ErrorBreakProcessing) throw;
      (void)node;
      return raw;
    }
  }

  CDocument* m_document;
  XML::Node* m_datasets = nullptr;
  ISmartPtr<IFormatter> m_formatter;
};

// The first element of that name below the node, searched breadth-first through the top
// subforms (a pageSet may sit in any of them).
XML::Node* FindPageSet(XML::Node* subform) {
  // Each level checks the subform's direct children for a pageSet, then steps into its first
  // subform child. The walk ends with null when there is no further subform or the nesting limit
  // is reached.
  for (uint32_t depth = 0; subform && depth < kMaxXFANesting; ++depth) {
    if (XML::Node* pageSet = Child(subform, u"pageSet")) return pageSet;
    XML::Node* next = nullptr;
    for (XML::Node* c = subform->GetFirstChild(); c && !next; c = c->GetNextSibling())
      if (c->GetType() == XML::XmlElement && Is(c->GetName(), u"subform")) next = c;
    subform = next;
  }
  return nullptr;
}

}  // namespace

// Converts a measurement to points. "25.4mm" and "1in" both give 72, and "500mp" gives 0.5. A bare
// number is in inches, so "3" gives 216. Spaces around number and unit are allowed; an unknown
// unit such as "px" gives the fallback, not the bare number.
double ParseXFAMeasure(const char16_t* text, double fallback) {
  if (!text) return fallback;
  const std::string narrow = Utf16ToUtf8<std::string>(std::u16string_view(text));
  const char* start = narrow.c_str();
  while (*start == ' ') ++start;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (end == start || !std::isfinite(value)) return fallback;
  std::string_view unit(end);
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  while (!unit.empty() && unit.back() == ' ') unit.remove_suffix(1);
  double factor = 72;
  if (unit == "pt") {
    factor = 1;
  } else if (unit == "mm") {
    factor = 72 / 25.4;
  } else if (unit == "cm") {
    factor = 72 / 2.54;
  } else if (unit == "mp") {
    factor = 0.001;
  } else if (unit == "in" || unit.empty()) {
    factor = 72;
  } else {
    return fallback;
  }
  const double points = value * factor;
  // A finite value can still overflow when multiplied by the factor, so the product is checked
  // again.
  return std::isfinite(points) ? points : fallback;
}

// Makes one page for each pageArea of the page set, in document order. The result is empty when
// there is no document, template, top subform or page set.
std::vector<ISmartPtr<XFALayoutPage>> BuildXFALayoutPages(CDocument* document) {
  std::vector<ISmartPtr<XFALayoutPage>> pages;
  XML::Node* templateNode = document ? document->GetTemplateNode() : nullptr;
  XML::Node* top = nullptr;
  for (XML::Node* c = templateNode ? templateNode->GetFirstChild() : nullptr; c && !top;
       c = c->GetNextSibling())
    if (c->GetType() == XML::XmlElement && Is(c->GetName(), u"subform")) top = c;
  if (!top) return pages;
  XML::Node* pageSet = FindPageSet(top);
  CBuilder builder(document);
  bool placed = false;
  // The fields of a page bind below the data of the top subform, as its own fields do.
  const char16_t* topName = top->GetAttribute(u"name");
  // Used only for items placed directly on a page area. The top subform itself is built with an
  // empty path, because Container appends its name; passing topPath there would add the name
  // twice.
  const WString topPath = topName ? WString(topName) : WString();
  for (XML::Node* area = pageSet ? pageSet->GetFirstChild() : nullptr; area; area = area->GetNextSibling()) {
    if (area->GetType() != XML::XmlElement || !Is(area->GetName(), u"pageArea")) continue;
    auto page = MakeRef<XFALayoutPage>();
    if (XML::Node* medium = Child(area, u"medium")) {
      // Without usable sizes the page is 612 by 792 points, 8.5 by 11 inches. Landscape puts the
      // long side across. The lower bound of 1 keeps zero or negative sizes out of the page.
      const double shortSide = Length(medium, u"short", 612), longSide = Length(medium, u"long", 792);
      const bool landscape = Is(Attr(medium, u"orientation"), u"landscape");
      page->width = std::max(1.0, landscape ? longSide : shortSide);
      page->height = std::max(1.0, landscape ? shortSide : longSide);
    }
    for (XML::Node* c = area->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (c->GetType() != XML::XmlElement) continue;
      if (Is(c->GetName(), u"contentArea")) {
        auto content = std::make_unique<XFADrawable>();
        content->kind = XFAKindContentArea;
        content->presence = PresenceOf(c);
        content->hidden = content->presence != 0;
        content->printable = PrintableOf(c);
        content->x = Length(c, u"x", 0);
        content->y = Length(c, u"y", 0);
        content->width = std::max(0.0, Length(c, u"w", 0));
        content->height = std::max(0.0, Length(c, u"h", 0));
        // The form's top subform flows into the first content area of the first page.
        if (!placed) {
          // Set before the build, so the form is placed once across all pages; later content areas
          // stay empty.
          placed = true;
          if (auto form = builder.Container(top, WString(), 0)) {
            // A form without a size of its own takes that of the content area, each dimension
            // separately.
            if (form->width <= 0) form->width = content->width;
            if (form->height <= 0) form->height = content->height;
            content->children.push_back(std::move(form));
          }
        }
        page->items.push_back(std::move(content));
      } else if (auto item = builder.Build(c, topPath, 0, nullptr)) {
        page->items.push_back(std::move(item));
      }
    }
    // A page area without drawable children still counts as a page.
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace TQ::PDFXFA
