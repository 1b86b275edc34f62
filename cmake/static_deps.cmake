# Static archives of the drawing, font and image libraries, for the programs that ask for them.
#
# Every run of a program loads each shared library it links: opening, mapping and relocating
# Cairo and the twenty libraries behind it (most of them for X11, which the engine never uses)
# costs a run of the sample host about as much as drawing a simple page. A program whose property
# TQ_STATIC_DEPS is true links the Debian static archives of these libraries instead: only the
# objects it calls are taken, and X11 stays out. Programs without the property link the shared
# libraries as before. The archives come from the same -dev packages as the headers; a program
# linked with them takes a library's fixes only when it is built again.
#
# tq_offer_static_archives() is called once every imported target exists.

# One archive by file name, or nothing.
function(_tq_find_archive out name)
  find_library(_tq_archive_${name} NAMES lib${name}.a NO_CACHE)
  if(_tq_archive_${name})
    set(${out} ${_tq_archive_${name}} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Gives `target` (an INTERFACE or IMPORTED INTERFACE target) the archives `names` for consumers
# with TQ_STATIC_DEPS, and keeps what it linked for every other consumer. Nothing changes when
# one archive is missing.
function(_tq_offer_archives target)
  set(archives "")
  foreach(name IN LISTS ARGN)
    _tq_find_archive(archive ${name})
    if(NOT archive)
      message(STATUS "${target} stays shared: lib${name}.a not found")
      return()
    endif()
    list(APPEND archives ${archive})
  endforeach()
  set(static "$<BOOL:$<TARGET_PROPERTY:TQ_STATIC_DEPS>>")
  get_target_property(shared ${target} INTERFACE_LINK_LIBRARIES)
  set(links "")
  if(shared)
    foreach(item IN LISTS shared)
      list(APPEND links "$<$<NOT:${static}>:${item}>")
    endforeach()
  endif()
  # The archives call one another: one group, searched until nothing more resolves.
  list(JOIN archives "," group)
  list(APPEND links "$<${static}:$<LINK_GROUP:RESCAN,${group}>>")
  set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES "${links}")
endfunction()

function(tq_offer_static_archives)
  set(fontconfig fontconfig expat freetype brotlidec brotlicommon png16 z)
  _tq_offer_archives(PkgConfig::TQ_CAIRO cairo pixman-1 ${fontconfig})
  _tq_offer_archives(PkgConfig::TQ_FONTCONFIG ${fontconfig})
  # FreeType and FriBidi of the text stand-in, and the HTML parser.
  _tq_offer_archives(PkgConfig::TQ_DWRITE_LIBS fribidi freetype brotlidec brotlicommon png16 z)
  _tq_offer_archives(PkgConfig::TQ_GUMBO gumbo)
  _tq_offer_archives(PkgConfig::TQ_JPEG jpeg)
  _tq_offer_archives(PkgConfig::TQ_PNG png16 z)
  # The image codecs of the imaging layer and what TIFF reads through: a run that never reads
  # such an image would otherwise still load and relocate a dozen libraries for them.
  set(tiff tiff webp Lerc jbig zstd lzma jpeg deflate z)
  _tq_offer_archives(PkgConfig::TQ_WIC_CODECS png16 ${tiff})
  _tq_offer_archives(PkgConfig::TQ_WIC_WRITERS png16 gif ${tiff})
  _tq_offer_archives(PkgConfig::TQ_WIC_WEBP_ANIMATION webpdemux webp)
  _tq_offer_archives(tq_zlib z deflate)
  # The XML library with what it links: the Unicode converters (and their data) and lzma.
  _tq_offer_archives(tq_xml_library xml2 icuuc icudata lzma z)
  get_target_property(xml tq_xml_library INTERFACE_LINK_LIBRARIES)
  if(xml)
    # The table comes first, so that the archives after it resolve its references.
    set(static "$<BOOL:$<TARGET_PROPERTY:TQ_STATIC_DEPS>>")
    set_property(TARGET tq_xml_library PROPERTY INTERFACE_LINK_LIBRARIES
                 "$<${static}:$<TARGET_OBJECTS:tq_xml_linked>>;${xml}")
  endif()
endfunction()
