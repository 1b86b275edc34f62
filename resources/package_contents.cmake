# What the resource packages hold, shared by the build (resources/CMakeLists.txt) and by
# write_packages.cmake, which writes them outside a build. The sources are files of Debian
# packages (scripts/install-deps.sh installs them); the sRGB profiles are made by the tool.
#
# Sets TQ_PACKAGE_ENTRIES and TQ_PACKAGE_FILES: the entry names of the default package that are
# taken from files, and those files, in the same order. TQ_CJK_PACKAGE_ENTRIES and
# TQ_CJK_PACKAGE_FILES do the same for the CJK package.

# CMYK profile of libgs-common.
find_file(TQ_CMYK_PROFILE default_cmyk.icc
  PATHS /usr/share/color/icc PATH_SUFFIXES ghostscript
  DOC "CMYK profile of the default resource package (libgs-common)")
# The MathML 3 DTD and its modules (w3c-sgml-lib).
find_path(TQ_MATHML3_DTD_FOLDER mathml3.dtd
  PATHS /usr/share/xml/w3c-sgml-lib/schema/dtd PATH_SUFFIXES REC-MathML3-20101021
  DOC "Folder of mathml3.dtd and its modules (w3c-sgml-lib)")
foreach(_tq_found TQ_CMYK_PROFILE TQ_MATHML3_DTD_FOLDER)
  if(NOT ${_tq_found})
    message(FATAL_ERROR "${_tq_found} not found: the resource packages need libgs-common and "
                        "w3c-sgml-lib (bash scripts/install-deps.sh)")
  endif()
endforeach()

set(TQ_PACKAGE_ENTRIES icm/cmyk.icm)
set(TQ_PACKAGE_FILES ${TQ_CMYK_PROFILE})
file(GLOB _tq_mathml3 RELATIVE ${TQ_MATHML3_DTD_FOLDER}
  ${TQ_MATHML3_DTD_FOLDER}/*.dtd ${TQ_MATHML3_DTD_FOLDER}/*.mod ${TQ_MATHML3_DTD_FOLDER}/*.ent)
list(SORT _tq_mathml3)
foreach(_tq_file IN LISTS _tq_mathml3)
  list(APPEND TQ_PACKAGE_ENTRIES dtd/mathml3/${_tq_file})
  list(APPEND TQ_PACKAGE_FILES ${TQ_MATHML3_DTD_FOLDER}/${_tq_file})
endforeach()

# The standard Type 1 fonts (fonts-urw-base35), stored as the .t1 files are, byte for byte:
# standard name, file. "Serif" and "Sans" stand in for fonts without a program of their own.
find_path(TQ_URW_TYPE1_FOLDER NimbusSans-Regular.t1
  PATHS /usr/share/fonts/type1 PATH_SUFFIXES urw-base35
  DOC "Folder of the Type 1 fonts of fonts-urw-base35")
if(NOT TQ_URW_TYPE1_FOLDER)
  message(FATAL_ERROR "TQ_URW_TYPE1_FOLDER not found: the resource packages need fonts-urw-base35 "
                      "(bash scripts/install-deps.sh)")
endif()
set(TQ_STANDARD_FONTS
  Helvetica NimbusSans-Regular Helvetica-Bold NimbusSans-Bold
  Helvetica-Oblique NimbusSans-Italic Helvetica-BoldOblique NimbusSans-BoldItalic
  Times-Roman NimbusRoman-Regular Times-Bold NimbusRoman-Bold
  Times-Italic NimbusRoman-Italic Times-BoldItalic NimbusRoman-BoldItalic
  Courier NimbusMonoPS-Regular Courier-Bold NimbusMonoPS-Bold
  Courier-Oblique NimbusMonoPS-Italic Courier-BoldOblique NimbusMonoPS-BoldItalic
  Symbol StandardSymbolsPS ZapfDingbats D050000L
  Serif NimbusRoman-Regular Sans NimbusSans-Regular)
set(_tq_fonts ${TQ_STANDARD_FONTS})
while(_tq_fonts)
  list(POP_FRONT _tq_fonts _tq_name _tq_file)
  list(APPEND TQ_PACKAGE_ENTRIES fonts/${_tq_name}.pfb)
  list(APPEND TQ_PACKAGE_FILES ${TQ_URW_TYPE1_FOLDER}/${_tq_file}.t1)
endwhile()

# Our XML Schema files of XMP packets, one folder per validation level (plain PDF, PDF/A-1,
# PDF/A-3), each under "xmp/" and its folder name.
foreach(_tq_level pdf pdfa1 pdfa3)
  file(GLOB _tq_xsd RELATIVE ${CMAKE_CURRENT_LIST_DIR}/xmp/${_tq_level} ${CMAKE_CURRENT_LIST_DIR}/xmp/${_tq_level}/*.xsd)
  list(SORT _tq_xsd)
  foreach(_tq_file IN LISTS _tq_xsd)
    list(APPEND TQ_PACKAGE_ENTRIES xmp/${_tq_level}/${_tq_file})
    list(APPEND TQ_PACKAGE_FILES ${CMAKE_CURRENT_LIST_DIR}/xmp/${_tq_level}/${_tq_file})
  endforeach()
endforeach()

# The sRGB profiles the tool makes (version, entry name).
set(TQ_PACKAGE_PROFILES 4 icm/rgb4.icm 2 icm/rgb.icm)

# The CJK package: every CMap and CID-to-Unicode map of poppler-data, each under its own name.
find_path(TQ_CMAP_FOLDER Identity-H PATHS /usr/share/poppler/cMap
  DOC "Folder of the predefined CMaps (poppler-data)")
if(NOT TQ_CMAP_FOLDER)
  message(FATAL_ERROR "TQ_CMAP_FOLDER not found: the CJK package needs poppler-data "
                      "(bash scripts/install-deps.sh)")
endif()
file(GLOB_RECURSE _tq_cmaps LIST_DIRECTORIES false ${TQ_CMAP_FOLDER}/*)
list(SORT _tq_cmaps)
set(TQ_CJK_PACKAGE_ENTRIES "")
set(TQ_CJK_PACKAGE_FILES "")
foreach(_tq_file IN LISTS _tq_cmaps)
  get_filename_component(_tq_name ${_tq_file} NAME)
  list(APPEND TQ_CJK_PACKAGE_ENTRIES ${_tq_name})
  list(APPEND TQ_CJK_PACKAGE_FILES ${_tq_file})
endforeach()

# The stock appearances our stock tool draws (stock_tool.cpp): the icons and images of the
# default package, and the stamps that the English and German packages hold in their language.
set(TQ_STOCK_ENTRIES
  appear/comments/Check.xo
  appear/comments/Circle.xo
  appear/comments/Comment.xo
  appear/comments/Cross.xo
  appear/comments/Help.xo
  appear/comments/Insert.xo
  appear/comments/Key.xo
  appear/comments/NewParagraph.xo
  appear/comments/Note.xo
  appear/comments/Paragraph.xo
  appear/comments/RightArrow.xo
  appear/comments/RightPointer.xo
  appear/comments/Star.xo
  appear/comments/UpArrow.xo
  appear/comments/UpLeftArrow.xo
  appear/attachment/Graph.xo
  appear/attachment/PushPin.xo
  appear/attachment/Paperclip.xo
  appear/attachment/Tag.xo
  appear/sign/sign-e.xo
  appear/sign/sign-ts.xo
  appear/sign/sign-ct.xo
  appear/sign/sign-vt.xo
  appear/sign/sign-vu.xo
  appear/sign/sign-v.xo
  appear/sign/sign-x.xo
  appear/sign/sign-cm.xo
  appear/sound/Mic.xo
  appear/sound/Speaker.xo
  images/audio-icon.png
  images/video-icon.png
  images/3d-icon.png
)
set(TQ_STAMP_ENTRIES
  stamps/Approved.xo
  stamps/Experimental.xo
  stamps/NotApproved.xo
  stamps/AsIs.xo
  stamps/Expired.xo
  stamps/NotForPublicRelease.xo
  stamps/Confidential.xo
  stamps/Final.xo
  stamps/Sold.xo
  stamps/Departmental.xo
  stamps/ForComment.xo
  stamps/TopSecret.xo
  stamps/Draft.xo
  stamps/ForPublicRelease.xo
  stamps/Completed.xo
  stamps/InformationOnly.xo
  stamps/PreliminaryResults.xo
  stamps/Void.xo
)

# Our XML Schema files of ZUGFeRD 1.0 invoices, written from the element model's class tables
# (tests/metadata/zugferd_schema_test.cpp keeps them in step), under "zugferd/".
file(GLOB _tq_zugferd RELATIVE ${CMAKE_CURRENT_LIST_DIR}/zugferd ${CMAKE_CURRENT_LIST_DIR}/zugferd/*.xsd)
list(SORT _tq_zugferd)
foreach(_tq_file IN LISTS _tq_zugferd)
  list(APPEND TQ_PACKAGE_ENTRIES zugferd/${_tq_file})
  list(APPEND TQ_PACKAGE_FILES ${CMAKE_CURRENT_LIST_DIR}/zugferd/${_tq_file})
endforeach()

# The packages that have no entries yet: a storage without entries is a valid package.
set(TQ_EMPTY_PACKAGES "")

# The note icon the XPS annotation renderer draws, page markup of our own, under "xps/".
list(APPEND TQ_PACKAGE_ENTRIES xps/sticky.xml)
list(APPEND TQ_PACKAGE_FILES ${CMAKE_CURRENT_LIST_DIR}/xps/sticky.xml)
