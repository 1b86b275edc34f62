#pragma once
// What the box layout tests share: styles from CSS text, fragments of known widths (no fonts are
// measured), an importer image of a given size and a layouter that records what pages receive.

#include <string>
#include <string_view>

#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/os/sys_locale.h"
#include "engine/xhtml/layout/layout_objects.h"
#include "engine/xhtml/style.h"
#include "engine/xhtml/xhtml_style.h"

namespace TQ::XHTML::Testing {

// A root style of 12 pt DejaVu Sans (line height 14.4) and children of it with declarations
// "name: value; …".
inline ISmartPtr<IStyle> RootStyle() {
  StyleRootSettings settings;
  settings.fontName = u"DejaVu Sans";
  settings.fontSize = 12;
  return CXHTMLStyle::CreateRootStyle(settings, 0);
}

inline ISmartPtr<IStyle> ChildStyle(IStyle* parent, std::string_view declarations) {
  ISmartPtr<IStyle> style = parent->CreateChildStyle();
  size_t position = 0;
  while (position < declarations.size()) {
    size_t end = declarations.find(';', position);
    if (end == std::string_view::npos) end = declarations.size();
    const std::string_view declaration = declarations.substr(position, end - position);
    const size_t colon = declaration.find(':');
    if (colon != std::string_view::npos) {
      auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
      };
      style->SetProperty(trim(declaration.substr(0, colon)), trim(declaration.substr(colon + 1)));
    }
    position = end + 1;
  }
  return style;
}

// One fragment per character, each `advance` wide, as the walk makes them.
inline void AppendText(tq_vector<ISmartPtr<CContentFragment>>& list, std::u16string_view text, double advance,
                       IStyle* style, CAnchor* anchor = nullptr) {
  for (char16_t c : text)
    list.push_back(
        MakeRef<CContentFragment>(WString(1, c), nullptr, advance, 0.0, style, anchor, FragmentSingle));
}

class CTestImage final : public CRefCounter<IXHTMLImage> {
 public:
  CTestImage(double width, double height) : m_size(width, height) {}
  int32_t GetType() const override { return kObjectType; }
  bool IsValid() override { return true; }
  bool IsVector() override { return false; }
  tq_size GetSize() override { return m_size; }
  Content::ISharedBitmap* GetBitmap() override { return nullptr; }
  Content::IRichContentEx* GetContent() override { return nullptr; }

 private:
  tq_size m_size;
};

class CRecordingLayouter final : public ILayouter {
 public:
  void AddLink(const tq_rect& rect, const WString& target) override { links.push_back({rect, target}); }
  void AddAnchor(const tq_point&, const WString&) override {}
  void MarkPageUsed() override { used = true; }
  bool IsPageUsed() override { return used; }
  ISmartPtr<Content::ISharedBitmap> GetBackgroundImage(const WString&) override { return nullptr; }

  struct Link {
    tq_rect rect;
    WString target;
  };
  tq_vector<Link> links;
  bool used = true;
};

inline std::string Narrow(const WString& text) { return std::string(text.begin(), text.end()); }

}  // namespace TQ::XHTML::Testing
