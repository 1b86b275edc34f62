/*
 * Makes one change to the annotation list of one page and saves the whole document under another
 * name. RunAnnotate first reads the options in pairs and settles nearly all usage questions, then
 * reads any attached file, and only then opens the document. Each action (add, remove, move, copy)
 * works through the page's annotation list and leaves the annotation concerned in result, or null
 * after a removal. The index is taken before the save and the object number after it. Errors
 * return before the save, so a failed command writes no output.
 */
#include "samples/annotate_command.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/annotations/classes/sticky_note.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/files_commands.h"
#include "samples/render_command.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsage = 2;

// Comma-separated finite numbers; null when one is not a number.
std::optional<std::vector<double>> Numbers(const char* text) {
  std::vector<double> values;
  const char* at = text;
  while (*at) {
    char* end = nullptr;
    const double v = std::strtod(at, &end);
    // An end that did not move means no number was read, which also catches the gap in "1,,2".
    // Infinities, NaN and values too large for a double fail the finite test.
    if (end == at || !std::isfinite(v)) return std::nullopt;
    values.push_back(v);
    at = end;
    if (*at == ',') {
      ++at;
      // Refuses a trailing comma, as in "1,2,", which would otherwise end the loop as a complete
      // list.
      if (!*at) return std::nullopt;
    } else if (*at) {
      return std::nullopt;
    }
  }
  // Empty text gives an empty list, not null; callers refuse it through their size checks.
  return values;
}

std::optional<uint32_t> Index(const char* text) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  // The first test is needed for empty text, where the parse yields 0 and end already points at
  // the terminator. The second refuses trailing characters, as in "12a", and the third anything
  // above 16777215, including values that overflow the parse.
  if (!*text || *end || v > 0xFFFFFFu) return std::nullopt;
  return static_cast<uint32_t>(v);
}

PDF::IArray* NumberArray(PDF::IObjectFactory* factory, const std::vector<double>& values) {
  PDF::IArray* array = factory->CreateArray(false);
  for (double v : values) array->Add(factory->CreateNumeric(v, true, false));
  return array;
}

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

// Keeps what follows the last slash, so "a/b.wav" gives "b.wav" and the stored attachment name
// does not reveal the local folder.
std::string BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Gives 0 when the annotation has no dictionary to ask. For a new annotation it means something
// only after the save.
uint32_t ObjectNumber(PDF::IAnnot* annot) {
  auto* object = dynamic_cast<PDF::IDocObject*>(annot);
  PDF::IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  return dictionary ? dictionary->GetObjNum() : 0;
}

}  // namespace

int RunAnnotate(int argc, char** argv) {
  // Program, command, FILE, "-o OUT" and "--page N" already make seven arguments; the action is
  // checked further down.
  if (argc < 7) return kUsage;
  const char* output = nullptr;
  std::optional<uint32_t> pageNumber, remove, move, before;
  const char* add = nullptr;
  const char* copyFrom = nullptr;
  std::optional<std::vector<double>> rect, color, interior, points, quads;
  std::optional<double> width, opacity;
  const char* icon = nullptr;
  const char* contents = nullptr;
  const char* file = nullptr;
  std::optional<uint32_t> parent;
  // Steps over option and value together. An unpaired last argument is not visited here and is
  // caught by the parity test after the loop.
  for (int i = 3; i + 1 < argc; i += 2) {
    const char* option = argv[i];
    const char* value = argv[i + 1];
    // Parses a list into a target that must still be unset, so a repeated option is refused. The
    // count has to reach the minimum and be a whole multiple: for --quads, 16 numbers pass as two
    // quadrilaterals and 12 fail.
    auto numbers = [&](std::optional<std::vector<double>>& target, size_t multiple, size_t minimum) {
      if (target) return false;
      target = Numbers(value);
      return target && target->size() >= minimum && target->size() % multiple == 0;
    };
    auto number = [&](std::optional<double>& target) {
      if (target) return false;
      std::optional<std::vector<double>> v = Numbers(value);
      if (!v || v->size() != 1) return false;
      target = (*v)[0];
      return true;
    };
    auto index = [&](std::optional<uint32_t>& target) {
      if (target) return false;
      target = Index(value);
      return target.has_value();
    };
    bool ok = true;
    // Text options test their variable in the condition itself, so a second "-o" matches no branch
    // and ends in the final else as wrong usage.
    if (std::strcmp(option, "-o") == 0 && !output) {
      output = value;
    } else if (std::strcmp(option, "--page") == 0) {
      // Pages count from 1 on the command line, while annotation indexes count from 0, so only the
      // page refuses zero.
      ok = index(pageNumber) && *pageNumber > 0;
    } else if (std::strcmp(option, "--add") == 0 && !add) {
      add = value;
    } else if (std::strcmp(option, "--rect") == 0) {
      ok = numbers(rect, 4, 4) && rect->size() == 4;
    } else if (std::strcmp(option, "--color") == 0) {
      ok = numbers(color, 3, 3) && color->size() == 3;
    } else if (std::strcmp(option, "--interior") == 0) {
      ok = numbers(interior, 3, 3) && interior->size() == 3;
    } else if (std::strcmp(option, "--points") == 0) {
      ok = numbers(points, 2, 4);
    } else if (std::strcmp(option, "--quads") == 0) {
      ok = numbers(quads, 8, 8);
    } else if (std::strcmp(option, "--width") == 0) {
      ok = number(width) && *width >= 0;
    } else if (std::strcmp(option, "--opacity") == 0) {
      ok = number(opacity) && *opacity >= 0 && *opacity <= 1;
    } else if (std::strcmp(option, "--icon") == 0 && !icon) {
      icon = value;
    } else if (std::strcmp(option, "--contents") == 0 && !contents) {
      contents = value;
    } else if (std::strcmp(option, "--file") == 0 && !file) {
      file = value;
    } else if (std::strcmp(option, "--parent") == 0) {
      ok = index(parent);
    } else if (std::strcmp(option, "--remove") == 0) {
      ok = index(remove);
    } else if (std::strcmp(option, "--move") == 0) {
      ok = index(move);
    } else if (std::strcmp(option, "--before") == 0) {
      ok = index(before);
    } else if (std::strcmp(option, "--copy-from") == 0 && !copyFrom) {
      copyFrom = value;
    } else {
      ok = false;
    }
    if (!ok) return kUsage;
  }
  if ((argc - 3) % 2 != 0 || !output || !pageNumber) return kUsage;
  // Counts options that are present, whatever their value: "--remove 0" is an action too.
  const int actions = (add ? 1 : 0) + (remove ? 1 : 0) + (move ? 1 : 0) + (copyFrom ? 1 : 0);
  if (actions != 1 || (before && !move) || (move && !before)) return kUsage;
  if (add && !rect) return kUsage;
  uint32_t kind = 0;
  if (add) {
    const std::optional<uint32_t> mask = ParseAnnotKinds(add);
    // A mask with a single bit has nothing in common with itself minus one: 4 & 3 is 0, but 6 & 5
    // is 4, so a list naming two kinds is refused.
    if (!mask || (*mask & (*mask - 1)) != 0) return kUsage;
    kind = *mask;
  }
  // A file attachment or a sound without its file is ignored by other readers; a file or a
  // parent means nothing to the other kinds.
  const bool needsFile = kind == PDF::AnnotKindFileAttachment || kind == PDF::AnnotKindSound;
  // Kind is still 0 for the other three actions, so --file or --parent with any of them is refused
  // here as well.
  if (needsFile != (file != nullptr) || (parent && kind != PDF::AnnotKindPopup)) return kUsage;
  ISmartPtr<CMemoryStream> fileData;
  if (file && !ReadFile(file, fileData)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", file);
    return 1;
  }
  std::optional<uint32_t> copyPage, copyIndex;
  if (copyFrom) {
    const char* colon = std::strchr(copyFrom, ':');
    if (!colon) return kUsage;
    // Splits "3:0" at the first colon into page 3 and index 0. A side left empty fails in Index.
    copyPage = Index(std::string(copyFrom, colon).c_str());
    copyIndex = Index(colon + 1);
    if (!copyPage || !copyIndex || *copyPage == 0) return kUsage;
  }

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CPages* tree = doc->GetDom().GetDocProps()->GetPageTree();
  // Both page numbers are checked before either is used, because one is subtracted from them to
  // get the tree's zero-based index.
  if (*pageNumber > tree->GetCount() || (copyPage && *copyPage > tree->GetCount())) {
    std::fprintf(stderr, "orvane: the file has no such page (it has %u)\n", tree->GetCount());
    return 1;
  }
  ISmartPtr<PDF::IPageEx> page = tree->GetPage(*pageNumber - 1);
  ISmartPtr<PDF::IAnnotsEx> annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots());
  ISmartPtr<PDF::IAnnot> result;
  if (add) {
    if (parent) {
      if (*parent >= annots->GetCount()) {
        std::fprintf(stderr, "orvane: the page has no annotation %u\n", *parent);
        return 1;
      }
      // The popup is made by the parent's page, which lists it just before its parent.
      ISmartPtr<PDF::IAnnot> owner = annots->GetAnnotAt(*parent);
      result = annots->ReplacePopup(owner.Get(), false);
    } else {
      result = annots->CreateAnnot(kind, nullptr);
    }
    auto* object = dynamic_cast<PDF::IDocObject*>(result.Get());
    PDF::IDictionary* dictionary = object->GetDictionary();
    PDF::IObjectFactory* factory = dictionary->GetObjectFactory();
    const std::vector<double>& r = *rect;
    // The corners may be given in any order: 100,200,50,20 is stored as 50,20,100,200, lower left
    // corner first.
    dictionary->Set("Rect", NumberArray(factory, {std::fmin(r[0], r[2]), std::fmin(r[1], r[3]),
                                                  std::fmax(r[0], r[2]), std::fmax(r[1], r[3])}));
    if (color) dictionary->Set("C", NumberArray(factory, *color));
    if (interior) dictionary->Set("IC", NumberArray(factory, *interior));
    if (width) {
      PDF::IDictionary* border = factory->CreateDictionary(nullptr, false);
      border->Set("W", factory->CreateNumeric(*width, true, false));
      dictionary->Set("BS", border);
    }
    if (opacity) dictionary->Set("CA", factory->CreateNumeric(*opacity, true, false));
    if (icon) dictionary->Set("Name", factory->CreateName(icon, true, false));
    if (contents) dictionary->Set("Contents", factory->CreateTextString(Utf16(contents), false));
    if (quads) dictionary->Set("QuadPoints", NumberArray(factory, *quads));
    // The same point list goes into a different entry by kind: "L" for a line, "InkList" for ink,
    // "Vertices" for the rest.
    if (points) {
      if (kind == PDF::AnnotKindLine) {
        // The option parser accepts any number of pairs from two up, but a line has exactly two
        // ends. Nothing has been saved at this point.
        if (points->size() != 4) return kUsage;
        dictionary->Set("L", NumberArray(factory, *points));
      } else if (kind == PDF::AnnotKindInk) {
        PDF::IArray* list = factory->CreateArray(false);
        // "InkList" is an array of strokes, so the points are wrapped once more and become a
        // single stroke.
        list->Add(NumberArray(factory, *points));
        dictionary->Set("InkList", list);
      } else {
        dictionary->Set("Vertices", NumberArray(factory, *points));
      }
    }
    if (kind == PDF::AnnotKindFileAttachment) {
      // The smart pointer returned by CreateFileSpec lives until the end of this declaration,
      // which lets spec take hold of the object before the temporary goes.
      ISmartPtr<PDF::IFileRef> spec(
          dynamic_cast<PDF::IFileRef*>(doc->GetDom().GetDocProps()->CreateFileSpec().Get()));
      spec->SetFileName(Utf16(BaseName(file).c_str()).c_str());
      spec->SetData(fileData.Get(), true);
      dynamic_cast<PDF::IAttachment*>(result.Get())->SetFile(spec.Get());
    } else if (kind == PDF::AnnotKindSound) {
      // Any WAV the codec reads: compressed and float samples are stored as integer PCM.
      try {
        dynamic_cast<PDF::ISound*>(result.Get())->ImportWave(fileData.Get());
      } catch (const IException& e) {
        // Only this code is reported as a bad input file; any other engine error goes on to the
        // caller.
        if (e.GetCode() != ErrorInvalidUse) throw;
        std::fprintf(stderr, "orvane: %s is no readable WAVE file\n", file);
        return 1;
      }
      // Looked up after the import, which is what gives the annotation its sound data.
      if (PDF::IStreamObject* sound = dictionary->GetStream("Sound"))
        sound->Set("Type", factory->CreateName("Sound", true, false));
    }
    // Comes after all entries are set, because the appearance is built from them; built earlier,
    // it would miss the rectangle, colours or points. "AP" is written only when the dictionary
    // does not already hold this same object.
    if (PDF::IAnnotEx* ex = PDF::GetAnnotEx(result.Get())) {
      PDF::IDictionary* ap = ex->GetAppearanceDict(true);
      if (ap && dictionary->GetDictionary("AP") != ap) dictionary->Set("AP", ap);
    }
  } else if (remove) {
    // Leaves result null, which makes the final line print null for both members.
    annots->RemoveAnnotAt(*remove);
  } else if (move) {
    ISmartPtr<PDF::IAnnot> annot = annots->GetAnnotAt(*move);
    ISmartPtr<PDF::IAnnot> target;
    // An index past the last moves to the end.
    if (*before < annots->GetCount()) target = annots->GetAnnotAt(*before);
    annots->MoveAnnot(annot.Get(), target.Get());
    result = annot;
  } else {
    // The source may be the target page itself or another page of the same document; the copy
    // joins the list of the page given by --page.
    ISmartPtr<PDF::IPageEx> source = tree->GetPage(*copyPage - 1);
    ISmartPtr<PDF::IAnnotsEx> sourceAnnots = ISmartPtr<PDF::IAnnotsEx>::Adopt(source->GetAnnots());
    ISmartPtr<PDF::IAnnot> annot = sourceAnnots->GetAnnotAt(*copyIndex);
    result = annots->CopyAnnot(annot.Get(), nullptr);
  }
  // Asked after the change, so a moved annotation reports its new place.
  const int32_t index = result ? annots->IndexOf(result.Get()) : -1;
  // Object numbers are given to new objects when they are saved.
  doc->SaveFile(Utf16(output).c_str());
  if (result) {
    std::printf("{\"index\": %d, \"object\": %u}\n", index, ObjectNumber(result.Get()));
  } else {
    std::printf("{\"index\": null, \"object\": null}\n");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
