#pragma once
// The shaping library, loaded on first use: with GLib and the libraries behind it, it made up a
// good part of the memory and the start of every run of a program, which mostly draws and reads
// pages without it. Only the text stand-in's faces and shaping use it.

#include <hb-ot.h>
#include <hb.h>

namespace TQ::Platform {

// The entry points the text stand-in calls.
#define TQ_HARFBUZZ_FUNCTIONS(X)            \
  X(hb_blob_create)                         \
  X(hb_blob_destroy)                        \
  X(hb_blob_get_data)                       \
  X(hb_buffer_add_utf16)                    \
  X(hb_buffer_allocation_successful)        \
  X(hb_buffer_create)                       \
  X(hb_buffer_destroy)                      \
  X(hb_buffer_get_direction)                \
  X(hb_buffer_get_glyph_infos)              \
  X(hb_buffer_get_glyph_positions)          \
  X(hb_buffer_guess_segment_properties)     \
  X(hb_buffer_set_direction)                \
  X(hb_buffer_set_flags)                    \
  X(hb_buffer_set_language)                 \
  X(hb_buffer_set_script)                   \
  X(hb_draw_funcs_create)                   \
  X(hb_draw_funcs_make_immutable)           \
  X(hb_draw_funcs_set_close_path_func)      \
  X(hb_draw_funcs_set_cubic_to_func)        \
  X(hb_draw_funcs_set_line_to_func)         \
  X(hb_draw_funcs_set_move_to_func)         \
  X(hb_draw_funcs_set_quadratic_to_func)    \
  X(hb_face_create)                         \
  X(hb_face_destroy)                        \
  X(hb_face_make_immutable)                 \
  X(hb_face_reference_table)                \
  X(hb_font_create)                         \
  X(hb_font_destroy)                        \
  X(hb_font_get_face)                       \
  X(hb_font_get_glyph_extents)              \
  X(hb_font_get_glyph_shape)                \
  X(hb_font_get_nominal_glyph)              \
  X(hb_font_make_immutable)                 \
  X(hb_font_set_scale)                      \
  X(hb_language_from_string)                \
  X(hb_ot_layout_collect_lookups)           \
  X(hb_ot_layout_get_glyph_class)           \
  X(hb_ot_layout_lookup_substitute_closure) \
  X(hb_script_from_string)                  \
  X(hb_set_add)                             \
  X(hb_set_clear)                           \
  X(hb_set_create)                          \
  X(hb_set_destroy)                         \
  X(hb_set_get_population)                  \
  X(hb_set_next)                            \
  X(hb_shape)

#define TQ_HARFBUZZ_POINTER(name) decltype(&::name) name;
struct HarfBuzzApi {
  TQ_HARFBUZZ_FUNCTIONS(TQ_HARFBUZZ_POINTER)
};
#undef TQ_HARFBUZZ_POINTER

// The library's entry points, loaded once (thread-safe); null when the library or one of its
// entry points cannot be found.
const HarfBuzzApi* HarfBuzz();

}  // namespace TQ::Platform
