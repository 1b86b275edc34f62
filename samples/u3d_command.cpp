/*
 * Loads a U3D file into a scene graph and lists every palette entry as one JSON line. The file is
 * read whole into memory and handed to the reader as a stream; the palettes are then walked in
 * index order. Each line starts with the palette, index and name, and the helpers append fields
 * that depend on the object's class. The lines gather in one string that is printed only after the
 * whole walk, so an engine exception midway leaves stdout empty.
 */
#include "samples/u3d_command.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/u3d/decoders.h"
#include "engine/media/u3d/file_reader.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
// Indexed by palette number, so the order matters, and every index below kPaletteCount needs a
// name here.
constexpr const char* kPaletteNames[] = {"nodes",    "models", "materials", "shaders",
                                         "textures", "views",  "lights"};
constexpr const char* kNodeTypes[] = {"group", "model", "light", "view"};

// Appends to `bytes` rather than replacing its content, so the caller passes an empty string.
bool ReadWhole(const char* path, std::string& bytes) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  std::fclose(file);
  return true;
}

std::string Number(double v) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(v)) return "null";
  char text[32];
  // Nine significant digits are enough to tell any two 32-bit floats apart.
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// A JSON string of UTF-16 text.
std::string Quote(const char16_t* text) {
  std::string out = "\"";
  for (const char16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    // Looking at p[1] stays within the text, because *p is not the terminator. A pair becomes one
    // code point and `++p` consumes its second half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // From here on the code point is written as UTF-8 of two to four bytes: U+00E9 becomes C3
      // A9, and U+1F600 becomes F0 9F 98 80.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out + "\"";
}

// Returns a fragment that starts with a comma and leaves the object open, to be appended to a line
// that already has fields.
std::string NodeFields(U3D::IGroupNode* node) {
  std::string line =
      ", \"node\": \"" + std::string(kNodeTypes[node->GetNodeType() & 3]) + "\", \"parents\": [";
  for (uint32_t i = 0; i < node->GetParentCount(); ++i)
    line += (i ? ", " : "") + Quote(node->GetParent(i)->GetName());
  line += "], \"children\": " + std::to_string(node->GetChildCount());
  // These casts add to the common fields; a node that is none of the three classes keeps just its
  // type, parents and child count.
  if (auto* model = dynamic_cast<U3D::CModelNode*>(node))
    line += ", \"resource\": " + Quote(model->GetResourceName()) +
            ", \"visibility\": " + std::to_string(model->GetVisibility());
  if (auto* light = dynamic_cast<U3D::CLightNode*>(node))
    line += ", \"resource\": " + Quote(light->GetResourceName());
  if (auto* view = dynamic_cast<U3D::CViewNode*>(node)) {
    const tq_rect r = view->GetViewport();
    line += ", \"resource\": " + Quote(view->GetResourceName()) +
            ", \"projection\": " + std::to_string(view->GetAttributes()) + ", \"viewport\": [" + Number(r.x) +
            ", " + Number(r.y) + ", " + Number(r.width) + ", " + Number(r.height) + "]";
  }
  return line;
}

// A fragment like that of NodeFields, but the first matching class decides it; an object of
// another class adds nothing, and its line ends with the type number.
std::string ResourceFields(IRefObject* object) {
  if (auto* view = dynamic_cast<U3D::CViewResource*>(object))
    return ", \"passes\": " + std::to_string(view->GetPassCount());
  if (auto* light = dynamic_cast<U3D::CLightResource*>(object))
    return ", \"light_type\": " + std::to_string(light->GetLightType()) +
           ", \"intensity\": " + Number(light->GetIntensity());
  if (auto* material = dynamic_cast<U3D::CMaterialResource*>(object))
    return ", \"opacity\": " + Number(material->GetOpacity());
  if (auto* shader = dynamic_cast<U3D::CLitTextureShader*>(object))
    return ", \"material\": " + Quote(shader->GetMaterialName()) +
           ", \"channels\": " + std::to_string(shader->GetShaderChannels());
  return {};
}

}  // namespace

int RunU3D(int argc, char** argv) {
  if (argc != 3) return kUsageError;
  std::string bytes;
  if (!ReadWhole(argv[2], bytes)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[2]);
    return 1;
  }
  // The stream takes a 32-bit length, so a larger size would be cut by the cast below.
  if (bytes.size() > UINT32_MAX) {
    std::fprintf(stderr, "orvane: %s is too large\n", argv[2]);
    return 1;
  }
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (!bytes.empty()) input->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  input->Rewind();
  U3D::CFileReader reader;
  std::string text;
  try {
    reader.LoadScene(input.Get());
    U3D::CSceneGraph* scene = reader.GetSceneGraph();
    for (uint32_t k = 0; k < U3D::CSceneGraph::kPaletteCount; ++k) {
      U3D::CPalette* palette = scene->GetPalette(k);
      for (uint32_t i = 0; i < palette->GetCount(); ++i) {
        IRefObject* object = palette->PeekAt(i);
        std::string line = "{\"palette\": \"" + std::string(kPaletteNames[k]) +
                           "\", \"index\": " + std::to_string(i) +
                           ", \"name\": " + Quote(palette->GetNameAt(i).c_str());
        // An entry can have a name and no object; it is still listed, so the indices in the output
        // have no gaps.
        if (!object) {
          line += ", \"type\": null";
        } else {
          line += ", \"type\": " + std::to_string(object->GetType());
          // Nodes are told apart by class, not by palette, so an object in any palette gets the
          // fields that fit it.
          if (auto* node = dynamic_cast<U3D::IGroupNode*>(object))
            line += NodeFields(node);
          else
            line += ResourceFields(object);
        }
        // The brace that closes the object is added here, after the last fragment.
        text += line + "}\n";
      }
    }
  } catch (const IException& e) {
    std::fprintf(stderr, "orvane: %s is no readable U3D file (error %d)\n", argv[2], e.GetCode());
    return 1;
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
