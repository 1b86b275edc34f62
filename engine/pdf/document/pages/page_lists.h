#pragma once
// Settings of a page's picture query.

namespace TQ {
namespace PDF {

struct PictureOptions {
  // Forms drawn by the content are listed too, each by its box.
  bool includeForms = false;
};

}  // namespace PDF
}  // namespace TQ
