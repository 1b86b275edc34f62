#!/usr/bin/env python3
"""Generates the font registry's built-in tables: the system font table, the full-name table and
the alias table (engine/foundation/app/font_tables.cpp).

    python3 scripts/fonts/gen_registry_tables.py

The output is committed. The system font table lists PostScript names only; each row's family and
style are derived from the name: the family is the name's base with spaces put back (a few
families Windows spells otherwise are listed in FAMILY_OF), the style comes from the words after
the base (Bold, Italic, Narrow, Light ...). The legacy East Asian families are marked (0x8000),
as the system's own enumeration marks them.
"""
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "engine", "foundation", "app", "font_tables.cpp")

# PostScript names of the widely installed Windows fonts, in table order.
POSTSCRIPT_NAMES = [
    "AgencyFB-Bold", "AgencyFB-Reg", "Aharoni-Bold", "Algerian", "Andalus", "AngsanaNew",
    "AngsanaNew-Bold", "AngsanaNew-Italic", "AngsanaNew-BoldItalic", "AngsanaUPC",
    "AngsanaUPC-Bold", "AngsanaUPC-Italic", "AngsanaUPC-BoldItalic", "Aparajita", "Aparajita-Bold",
    "Aparajita-Italic", "Aparajita-BoldItalic", "ArabicTypesetting", "Arial-Black",
    "Arial-BoldItalicMT", "Arial-BoldMT", "Arial-ItalicMT", "ArialMT", "ArialNarrow",
    "ArialNarrow-Bold", "ArialNarrow-BoldItalic", "ArialNarrow-Italic", "ArialRoundedMTBold",
    "ArialUnicodeMS", "BaskOldFace", "Batang", "BatangChe", "BellMT", "BellMTBold", "BellMTItalic",
    "BerlinSansFB-Bold", "BerlinSansFBDemi-Bold", "BerlinSansFB-Reg", "BernardMT-Condensed",
    "BlackadderITC-Regular", "BodoniMTPosterCompressed", "BodoniMT", "BodoniMTBlack",
    "BodoniMTBlack-Italic", "BodoniMT-Bold", "BodoniMT-BoldItalic", "BodoniMTCondensed",
    "BodoniMTCondensed-Bold", "BodoniMTCondensed-BoldItalic", "BodoniMTCondensed-Italic",
    "BodoniMT-Italic", "BookAntiqua", "BookAntiqua-Bold", "BookAntiqua-BoldItalic",
    "BookAntiqua-Italic", "BookmanOldStyle", "BookmanOldStyle-Bold", "BookmanOldStyle-BoldItalic",
    "BookmanOldStyle-Italic", "BookshelfSymbolSeven", "BradleyHandITC", "BritannicBold", "Broadway",
    "BrowalliaNew", "BrowalliaNew-Bold", "BrowalliaNew-Italic", "BrowalliaNew-BoldItalic",
    "BrowalliaUPC", "BrowalliaUPC-Bold", "BrowalliaUPC-Italic", "BrowalliaUPC-BoldItalic",
    "BrushScriptMT", "Calibri", "Calibri-Bold", "Calibri-BoldItalic", "Calibri-Italic",
    "Calibri-Light", "Calibri-LightItalic", "CalifornianFB-Bold", "CalifornianFB-Italic",
    "CalifornianFB-Reg", "CalisMTBol", "CalistoMT", "CalistoMT-BoldItalic", "CalistoMT-Italic",
    "CambriaMath", "Cambria", "Cambria-Bold", "Cambria-BoldItalic", "Cambria-Italic", "Candara",
    "Candara-Bold", "Candara-BoldItalic", "Candara-Italic", "Castellar", "Centaur", "CenturyGothic",
    "CenturyGothic-Bold", "CenturyGothic-BoldItalic", "CenturyGothic-Italic", "CenturySchoolbook",
    "CenturySchoolbook-Bold", "CenturySchoolbook-BoldItalic", "CenturySchoolbook-Italic", "Century",
    "Chiller-Regular", "ColonnaMT", "ComicSansMS", "ComicSansMS-Bold", "ComicSansMS-BoldItalic",
    "ComicSansMS-Italic", "Consolas", "Consolas-Bold", "Consolas-BoldItalic", "Consolas-Italic",
    "Constantia", "Constantia-Bold", "Constantia-BoldItalic", "Constantia-Italic", "CooperBlack",
    "CopperplateGothic-Bold", "CopperplateGothic-Light", "Corbel", "Corbel-Bold",
    "Corbel-BoldItalic", "Corbel-Italic", "CordiaNew", "CordiaNew-Bold", "CordiaNew-Italic",
    "CordiaNew-BoldItalic", "CordiaUPC", "CordiaUPC-Bold", "CordiaUPC-Italic",
    "CordiaUPC-BoldItalic", "CourierNewPS-BoldItalicMT", "CourierNewPS-BoldMT",
    "CourierNewPS-ItalicMT", "CourierNewPSMT", "CurlzMT", "DengXian-Regular", "DengXian-Bold",
    "DengXian-Light", "DFKaiShu-SB-Estd-BF", "DaunPenh", "David", "David-Bold", "DilleniaUPC",
    "DilleniaUPCBold", "DilleniaUPCItalic", "DilleniaUPCBoldItalic", "DokChampa", "Dotum",
    "DotumChe", "Ebrima", "Ebrima-Bold", "EdwardianScriptITC", "Elephant-Italic",
    "Elephant-Regular", "EngraversMT", "ErasITC-Bold", "ErasITC-Demi", "ErasITC-Light",
    "ErasITC-Medium", "EstrangeloEdessa", "EucrosiaUPC", "EucrosiaUPCBold", "EucrosiaUPCItalic",
    "EucrosiaUPCBoldItalic", "EuphemiaCAS", "FangSong", "FelixTitlingMT", "FootlightMTLight",
    "ForteMT", "FrankRuehl", "FranklinGothic-Book", "FranklinGothic-BookItalic",
    "FranklinGothic-Demi", "FranklinGothic-DemiCond", "FranklinGothic-DemiItalic",
    "FranklinGothic-Heavy", "FranklinGothic-HeavyItalic", "FranklinGothic-Medium",
    "FranklinGothic-MediumCond", "FranklinGothic-MediumItalic", "FreestyleScript-Regular",
    "FrenchScriptMT", "Gadugi", "Gadugi-Bold", "Garamond", "Garamond-Bold", "Garamond-Italic",
    "Georgia", "Georgia-Bold", "Georgia-BoldItalic", "Georgia-Italic", "Gigi-Regular", "GillSansMT",
    "GillSansMT-Bold", "GillSansMT-BoldItalic", "GillSansMT-Condensed",
    "GillSansMT-ExtraCondensedBold", "GillSansMT-Italic", "GillSans-UltraBold",
    "GillSans-UltraBoldCondensed", "Gisha", "Gisha-Bold", "GloucesterMT-ExtraCondensed",
    "GoudyOldStyleT-Bold", "GoudyOldStyleT-Italic", "GoudyOldStyleT-Regular", "GoudyStout", "Gulim",
    "GulimChe", "Gungsuh", "GungsuhChe", "Haettenschweiler", "HarlowSolid", "Harrington",
    "HighTowerText-Italic", "HighTowerText-Reg", "Impact", "ImprintMT-Shadow",
    "InformalRoman-Regular", "IrisUPC", "IrisUPCBold", "IrisUPCItalic", "IrisUPCBoldItalic",
    "IskoolaPota", "IskoolaPota-Bold", "JavaneseText", "JasmineUPC", "JasmineUPCBold",
    "JasmineUPCItalic", "JasmineUPCBoldItalic", "Jokerman-Regular", "JuiceITC-Regular", "KaiTi",
    "Kalinga", "Kalinga-Bold", "Kartika", "Kartika-Bold", "KhmerUI", "KhmerUI-Bold", "KodchiangUPC",
    "KodchiangUPCBold", "KodchiangUPCItalic", "KodchiangUPCBoldItalic", "Kokila", "Kokila-Bold",
    "Kokila-Italic", "Kokila-BoldItalic", "KristenITC-Regular", "KunstlerScript", "LaoUI",
    "LaoUI-Bold", "Latha", "Latha-Bold", "LeelawadeeUI", "LeelawadeeUI-Bold",
    "LeelawadeeUI-Semilight", "Leelawadee", "Leelawadee-Bold", "LevenimMT", "LevenimMT-Bold",
    "LilyUPC", "LilyUPCBold", "LilyUPCItalic", "LilyUPCBoldItalic", "LucidaBright",
    "LucidaBright-Demi", "LucidaBright-DemiItalic", "LucidaBright-Italic",
    "LucidaCalligraphy-Italic", "LucidaConsole", "LucidaFax", "LucidaFax-Demi",
    "LucidaFax-DemiItalic", "LucidaFax-Italic", "LucidaHandwriting-Italic", "LucidaSans-Typewriter",
    "LucidaSans-TypewriterBold", "LucidaSans-TypewriterBoldOblique", "LucidaSans-TypewriterOblique",
    "LucidaSansUnicode", "LucidaSans", "LucidaSans-Demi", "LucidaSans-DemiItalic",
    "LucidaSans-Italic", "Magneto-Bold", "MaiandraGD-Regular", "MalgunGothic", "MalgunGothicBold",
    "MalgunGothic-Semilight", "Mangal", "Mangal-Bold", "Marlett", "MaturaMTScriptCapitals",
    "Meiryo", "Meiryo-Bold", "Meiryo-Italic", "Meiryo-BoldItalic", "MeiryoUI", "MeiryoUI-Bold",
    "MeiryoUI-Italic", "MeiryoUI-BoldItalic", "Microsoft Himalaya", "MicrosoftJhengHeiUIBold",
    "MicrosoftJhengHeiUILight", "MicrosoftJhengHeiUIRegular", "MicrosoftJhengHeiBold",
    "MicrosoftJhengHeiLight", "MicrosoftJhengHeiRegular", "MicrosoftNewTaiLue",
    "MicrosoftNewTaiLue-Bold", "MicrosoftOfficePreviewFont", "MicrosoftPhagsPa",
    "MicrosoftPhagsPa-Bold", "MicrosoftSansSerif", "MicrosoftTaiLe", "MicrosoftTaiLe-Bold",
    "MicrosoftUighur", "MicrosoftUighur-Bold", "MicrosoftYaHeiUI", "MicrosoftYaHeiUI-Bold",
    "MicrosoftYaHeiUILight", "MicrosoftYaHei", "MicrosoftYaHei-Bold", "MicrosoftYaHeiLight",
    "Microsoft-Yi-Baiti", "MingLiU", "Ming-Lt-HKSCS-UNI-H", "Ming-Lt-HKSCS-ExtB", "MingLiU-ExtB",
    "Miriam", "MiriamFixed", "Mistral", "Modern-Regular", "MongolianBaiti", "MonotypeCorsiva",
    "MoolBoran", "MS-Gothic", "MS-Mincho", "MSOutlook", "MS-PGothic", "MS-PMincho",
    "MSReferenceSansSerif", "MSReferenceSpecialty", "MS-UIGothic", "MT-Extra", "MVBoli",
    "MyanmarText", "MyanmarText-Bold", "Narkisim", "NiagaraEngraved-Reg", "NiagaraSolid-Reg",
    "NirmalaUI", "NirmalaUI-Bold", "NirmalaUI-Semilight", "NSimSun", "Nyala-Regular",
    "OCRAExtended", "OldEnglishTextMT", "Onyx", "PalaceScriptMT", "PalatinoLinotype-Bold",
    "PalatinoLinotype-BoldItalic", "PalatinoLinotype-Italic", "PalatinoLinotype-Roman",
    "Papyrus-Regular", "Parchment-Regular", "PerpetuaTitlingMT-Bold", "PerpetuaTitlingMT-Light",
    "Perpetua", "Perpetua-Bold", "Perpetua-BoldItalic", "Perpetua-Italic", "PlantagenetCherokee",
    "Playbill", "PMingLiU", "PMingLiU-ExtB", "PoorRichard-Regular", "Pristina-Regular",
    "RageItalic", "Ravie", "Rockwell", "Rockwell-Bold", "Rockwell-BoldItalic", "Rockwell-Condensed",
    "Rockwell-CondensedBold", "Rockwell-ExtraBold", "Rockwell-Italic", "Rod", "SakkalMajalla",
    "SakkalMajallaBold", "ScriptMTBold", "SegoeMDL2Assets", "SegoePrint", "SegoePrint-Bold",
    "SegoeScript", "SegoeScript-Bold", "SegoeUIEmoji", "SegoeUIHistoric", "SegoeUISymbol",
    "SegoeUI", "SegoeUIBlack", "SegoeUIBlack-Italic", "SegoeUI-Bold", "SegoeUI-BoldItalic",
    "SegoeUI-Italic", "SegoeUI-Light", "SegoeUI-LightItalic", "SegoeUI-Semibold",
    "SegoeUI-SemiboldItalic", "ShonarBangla", "ShonarBangla-Bold", "ShowcardGothic-Reg", "Shruti",
    "Shruti-Bold", "SimHei", "SimSun", "SimSun-ExtB", "SimplifiedArabic", "SimplifiedArabic-Bold",
    "SimplifiedArabicFixed", "SitkaBanner", "SitkaBanner-Bold", "SitkaBanner-BoldItalic",
    "SitkaBanner-Italic", "SitkaDisplay", "SitkaDisplay-Bold", "SitkaDisplay-BoldItalic",
    "SitkaDisplay-Italic", "SitkaHeading", "SitkaHeading-Bold", "SitkaHeading-BoldItalic",
    "SitkaHeading-Italic", "SitkaSmall", "SitkaSmall-Bold", "SitkaSmall-BoldItalic",
    "SitkaSmall-Italic", "SitkaSubheading", "SitkaSubheading-Bold", "SitkaSubheading-BoldItalic",
    "SitkaSubheading-Italic", "SitkaText", "SitkaText-Bold", "SitkaText-BoldItalic",
    "SitkaText-Italic", "SnapITC-Regular", "Stencil", "Sylfaen", "SymbolMT", "Tahoma",
    "Tahoma-Bold", "TempusSansITC", "TimesNewRomanPS-BoldItalicMT", "TimesNewRomanPS-BoldMT",
    "TimesNewRomanPS-ItalicMT", "TimesNewRomanPSMT", "TraditionalArabic", "TraditionalArabic-Bold",
    "Trebuchet-BoldItalic", "TrebuchetMS", "TrebuchetMS-Bold", "TrebuchetMS-Italic", "Tunga",
    "Tunga-Bold", "TwCenMT-Bold", "TwCenMT-BoldItalic", "TwCenMT-Condensed",
    "TwCenMT-CondensedBold", "TwCenMT-CondensedExtraBold", "TwCenMT-Italic", "TwCenMT-Regular",
    "Utsaah", "Utsaah-Bold", "Utsaah-Italic", "Utsaah-BoldItalic", "Vani", "Vani-Bold", "Verdana",
    "Verdana-Bold", "Verdana-BoldItalic", "Verdana-Italic", "Vijaya", "Vijaya-Bold", "VinerHandITC",
    "Vivaldii", "VladimirScript", "Vrinda", "Vrinda-Bold", "Webdings", "LatinWide", "Wingdings",
    "Wingdings-Regular", "Wingdings2", "Wingdings3", "YuGothic-Light", "YuGothic-Regular",
    "YuGothic-Medium", "YuGothic-Bold", "YuGothicUI-Light", "YuGothicUI-Semilight",
    "YuGothicUI-Regular", "YuGothicUI-Semibold", "YuGothicUI-Bold", "YuMincho-Light",
    "YuMincho-Regular", "YuMincho-Demibold",
]

# Full face names as Windows lists them: (full name, requested style, family, style).
FULL_NAMES = [
    ("Arial Black", 0x0508, "Arial", 0x0512),
    ("Arial Black", 0x2508, "Arial", 0x2512),
    ("Arial Narrow", 0x0508, "Arial", 0x0308),
    ("Arial Narrow", 0x050E, "Arial", 0x030E),
    ("Arial Narrow", 0x2508, "Arial", 0x2308),
    ("Arial Narrow", 0x250E, "Arial", 0x230E),
    ("Arial Rounded MT Bold", 0x050E, "Arial Rounded MT", 0x050E),
    ("Berlin Sans FB Demi", 0x050C, "Berlin Sans FB", 0x050C),
    ("Bodoni MT Black", 0x0512, "Bodoni MT", 0x0512),
    ("Bodoni MT Black Italic", 0x2512, "Bodoni MT", 0x2512),
    ("Bodoni MT Condensed", 0x0308, "Bodoni MT", 0x0308),
    ("Bodoni MT Condensed Italic", 0x2308, "Bodoni MT", 0x2308),
    ("Bodoni MT Condensed Bold", 0x030E, "Bodoni MT", 0x030E),
    ("Bodoni MT Condensed Bold Italic", 0x230E, "Bodoni MT", 0x230E),
    ("Calibri Light", 0x0506, "Calibri", 0x0506),
    ("Calibri Light Italic", 0x2506, "Calibri", 0x2506),
    ("Courier", 0x0508, "Courier New", 0x0508),
    ("Courier", 0x050E, "Courier New", 0x050E),
    ("Courier", 0x2508, "Courier New", 0x2508),
    ("Courier", 0x250E, "Courier New", 0x250E),
    ("Copperplate Gothic Bold", 0x050E, "Copperplate Gothic", 0x050E),
    ("DengXian Light", 0x0506, "DengXian", 0x0506),
    ("Eras Bold ITC", 0x050E, "Eras ITC", 0x050E),
    ("Eras Demi ITC", 0x050C, "Eras ITC", 0x050C),
    ("Eras Light ITC", 0x0506, "Eras ITC", 0x0506),
    ("Eras Medium ITC", 0x0508, "Eras ITC", 0x0508),
    ("Gill Sans MT Condensed", 0x0308, "Gill Sans MT", 0x0308),
    ("Gill Sans MT Ext Condensed Bold", 0x020E, "Gill Sans MT", 0x020E),
    ("Malgun Gothic Semilight", 0x0506, "Malgun Gothic", 0x0506),
    ("Microsoft JhengHei Light", 0x0504, "Microsoft JhengHei", 0x0504),
    ("Microsoft YaHei Light", 0x0504, "Microsoft YaHei", 0x0504),
    ("Myriad Pro Cond", 0x0508, "Myriad Pro", 0x0308),
    ("Myriad Pro Cond", 0x2508, "Myriad Pro", 0x2308),
    ("Myriad Pro Cond", 0x050E, "Myriad Pro", 0x030E),
    ("Myriad Pro Cond", 0x250E, "Myriad Pro", 0x230E),
    ("Myriad Pro Black", 0x0508, "Myriad Pro", 0x0512),
    ("Myriad Pro Black", 0x2508, "Myriad Pro", 0x2512),
    ("Myriad Pro Black Cond", 0x0508, "Myriad Pro", 0x0312),
    ("Myriad Pro Black Cond", 0x2508, "Myriad Pro", 0x2312),
    ("Myriad Pro Black Cond", 0x2508, "Myriad Pro", 0x2312),
    ("OCR A Extended", 0x0708, "OCR A", 0x0708),
    ("Rockwell Condensed", 0x0308, "Rockwell", 0x0308),
    ("Rockwell Condensed Bold", 0x030E, "Rockwell", 0x030E),
    ("Rockwell Extra Bold", 0x0510, "Rockwell", 0x0510),
    ("Segoe UI Light", 0x0506, "Segoe UI", 0x0506),
    ("Segoe UI Light Italic", 0x2506, "Segoe UI", 0x2506),
    ("Segoe UI Semilight", 0x0506, "Segoe UI", 0x0507),
    ("Segoe UI Semilight Italic", 0x2506, "Segoe UI", 0x2507),
    ("Segoe UI Semibold", 0x050C, "Segoe UI", 0x050C),
    ("Segoe UI Semibold Italic", 0x250C, "Segoe UI", 0x250C),
    ("Segoe UI Black", 0x0512, "Segoe UI", 0x0512),
    ("Segoe UI Black Italic", 0x2512, "Segoe UI", 0x2512),
    ("Times New", 0x250E, "Times New Roman", 0x250E),
    ("Times New", 0x050E, "Times New Roman", 0x050E),
    ("Times New", 0x2508, "Times New Roman", 0x2508),
    ("Times New", 0x0508, "Times New Roman", 0x0508),
    ("Tw Cen MT Condensed", 0x0308, "Tw Cen MT", 0x0308),
    ("Tw Cen MT Condensed Bold", 0x030E, "Tw Cen MT", 0x030E),
    ("Tw Cen MT Condensed Extra Bold", 0x0310, "Tw Cen MT", 0x0310),
    ("Yu Gothic Light", 0x0506, "Yu Gothic", 0x0506),
    ("Yu Gothic Medium", 0x050A, "Yu Gothic", 0x050A),
    ("Yu Gothic UI Light", 0x0506, "Yu Gothic UI", 0x0506),
    ("Yu Gothic UI Semilight", 0x0507, "Yu Gothic UI", 0x0507),
    ("Yu Gothic UI Semibold", 0x050C, "Yu Gothic UI", 0x050C),
    ("Yu Mincho Light", 0x0506, "Yu Mincho", 0x0506),
    ("Yu Mincho Demibold", 0x050C, "Yu Mincho", 0x050C),
    ("メイリオ", 0x0508, "Meiryo", 0x0508),
    ("ＭＳ ゴシック", 0x8508, "MS Gothic", 0x8508),
    ("ＭＳ 明朝", 0x8508, "MS Mincho", 0x8508),
    ("ＭＳ Ｐゴシック", 0x8508, "MS PGothic", 0x8508),
    ("ＭＳ Ｐ明朝", 0x8508, "MS PMincho", 0x8508),
    ("游ゴシック", 0x0508, "Yu Gothic", 0x0508),
    ("游ゴシック Light", 0x0506, "Yu Gothic", 0x0506),
    ("游ゴシック Medium", 0x050A, "Yu Gothic", 0x050A),
    ("游明朝", 0x0508, "Yu Mincho", 0x0508),
]

# Standard PDF font names and common spellings: (alias, family, style).
ALIASES = [
    ("Helvetica", "Arial", 0x0508),
    ("Helvetica-Bold", "Arial", 0x050E),
    ("Helvetica-Oblique", "Arial", 0x2508),
    ("Helvetica-BoldOblique", "Arial", 0x250E),
    ("Arial", "Arial", 0x0508),
    ("Arial,Bold", "Arial", 0x050E),
    ("Arial,Italic", "Arial", 0x2508),
    ("Arial,BoldItalic", "Arial", 0x250E),
    ("ArialBold", "Arial", 0x050E),
    ("ArialItalic", "Arial", 0x2508),
    ("ArialBoldItalic", "Arial", 0x250E),
    ("Courier", "Courier New", 0x0508),
    ("Courier-Bold", "Courier New", 0x050E),
    ("Courier-Oblique", "Courier New", 0x2508),
    ("Courier-BoldOblique", "Courier New", 0x250E),
    ("CourierNew", "Courier New", 0x0508),
    ("CourierNew,Bold", "Courier New", 0x050E),
    ("CourierNew,Italic", "Courier New", 0x2508),
    ("CourierNew,BoldItalic", "Courier New", 0x250E),
    ("Times-Roman", "Times New Roman", 0x0508),
    ("Times-Bold", "Times New Roman", 0x050E),
    ("Times-Italic", "Times New Roman", 0x2508),
    ("Times-BoldItalic", "Times New Roman", 0x250E),
    ("Times", "Times New Roman", 0x0508),
    ("TimesNewRoman", "Times New Roman", 0x0508),
    ("TimesNewRoman,Bold", "Times New Roman", 0x050E),
    ("TimesNewRoman,Italic", "Times New Roman", 0x2508),
    ("TimesNewRoman,BoldItalic", "Times New Roman", 0x250E),
    ("TimesNewRomanBold", "Times New Roman", 0x050E),
    ("TimesNewRomanItalic", "Times New Roman", 0x2508),
    ("TimesNewRomanBoldItalic", "Times New Roman", 0x250E),
    ("Symbol", "Symbol", 0x0508),
    ("ZapfDingbats", "ZapfDingbats", 0x0508),
]

# Bases whose family is not the base with spaces put back.
FAMILY_OF = {
    "ArialMT": "Arial",
    "CourierNewPS": "Courier New", "CourierNewPSMT": "Courier New",
    "TimesNewRomanPS": "Times New Roman", "TimesNewRomanPSMT": "Times New Roman",
    "BatangChe": "BatangChe", "DotumChe": "DotumChe", "GulimChe": "GulimChe",
    "GungsuhChe": "GungsuhChe", "MingLiU": "MingLiU", "PMingLiU": "PMingLiU",
    "MingLiU-ExtB": "MingLiU-ExtB", "PMingLiU-ExtB": "PMingLiU-ExtB", "SimSun": "SimSun",
    "SimSun-ExtB": "SimSun-ExtB", "NSimSun": "NSimSun", "SimHei": "SimHei", "KaiTi": "KaiTi",
    "FangSong": "FangSong", "DengXian": "DengXian", "DFKaiShu-SB-Estd-BF": "DFKai-SB",
    "Ming-Lt-HKSCS-UNI-H": "MingLiU_HKSCS", "Ming-Lt-HKSCS-ExtB": "MingLiU_HKSCS-ExtB",
    "MS-Gothic": "MS Gothic", "MS-Mincho": "MS Mincho", "MS-PGothic": "MS PGothic",
    "MS-PMincho": "MS PMincho", "MS-UIGothic": "MS UI Gothic", "MT-Extra": "MT Extra",
    "MicrosoftJhengHei": "Microsoft JhengHei", "MicrosoftJhengHeiUI": "Microsoft JhengHei UI",
    "MicrosoftYaHei": "Microsoft YaHei", "MicrosoftYaHeiUI": "Microsoft YaHei UI",
    "Microsoft-Yi-Baiti": "Microsoft Yi Baiti", "Microsoft Himalaya": "Microsoft Himalaya",
    "MVBoli": "MV Boli", "OCRAExtended": "OCR A Extended", "SegoeMDL2Assets": "Segoe MDL2 Assets",
    "SegoeUIEmoji": "Segoe UI Emoji", "SegoeUIHistoric": "Segoe UI Historic",
    "SegoeUISymbol": "Segoe UI Symbol", "Wingdings2": "Wingdings 2", "Wingdings3": "Wingdings 3",
    "GoudyOldStyleT": "Goudy Old Style", "CalisMT": "Calisto MT", "Trebuchet": "Trebuchet MS",
    "SymbolMT": "Symbol", "MSOutlook": "MS Outlook", "NiagaraEngraved": "Niagara Engraved",
    "NiagaraSolid": "Niagara Solid", "Vivaldii": "Vivaldi", "LatinWide": "Wide Latin",
    "CooperBlack": "Cooper Black", "BritannicBold": "Britannic Bold", "RageItalic": "Rage Italic",
}

# Names whose whole text is the base (a hyphen that belongs to the family).
WHOLE = {"MS-Gothic", "MS-Mincho", "MS-PGothic", "MS-PMincho", "MS-UIGothic", "MT-Extra",
         "Microsoft-Yi-Baiti", "Ming-Lt-HKSCS-UNI-H", "Ming-Lt-HKSCS-ExtB", "DFKaiShu-SB-Estd-BF",
         "SimSun-ExtB", "MingLiU-ExtB", "PMingLiU-ExtB"}

# Legacy East Asian families, marked.
MARKED = {"Batang", "BatangChe", "Dotum", "DotumChe", "Gulim", "GulimChe", "Gungsuh", "GungsuhChe",
          "MS Gothic", "MS Mincho", "MS PGothic", "MS PMincho", "MS UI Gothic", "MingLiU", "PMingLiU",
          "MingLiU-ExtB", "PMingLiU-ExtB", "SimSun", "NSimSun", "SimSun-ExtB", "SimHei"}

# Words that end a base without a hyphen, longest first.
TRAILING = ["BoldItalic", "Semilight", "Condensed", "Regular", "Narrow", "Italic", "Black", "Light",
            "Bold", "Bol"]

WEIGHTS = {"Thin": 100, "ExtraLight": 200, "UltraLight": 200, "Light": 300, "Semilight": 350,
           "Book": 400, "Medium": 500, "Demi": 600, "Semibold": 600, "Demibold": 600, "Bold": 700,
           "Bol": 700, "ExtraBold": 800, "UltraBold": 800, "Black": 900, "Heavy": 900}
WIDTHS = {"ExtraCondensed": 2, "Condensed": 3, "Cond": 3, "Narrow": 3, "Compressed": 3}
ITALIC = {"Italic", "Oblique"}
PLAIN = {"Regular", "Reg", "Roman", "MT", "PS", "PSMT"}


def words(text):
    return re.findall(r"[A-Z]+(?![a-z])|[A-Z][a-z]+|[a-z]+|[0-9]+", text)


def spaced(base):
    return " ".join(words(base))


def style_of(tokens):
    weight, width, slant, rest = 400, 5, 0, []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        pair = t + tokens[i + 1] if i + 1 < len(tokens) else None
        if pair in WEIGHTS:
            weight = WEIGHTS[pair]
            i += 2
            continue
        if pair in WIDTHS:
            width = WIDTHS[pair]
            i += 2
            continue
        if t in WEIGHTS:
            weight = WEIGHTS[t]
        elif t in WIDTHS:
            width = WIDTHS[t]
        elif t in ITALIC:
            slant = 2
        elif t not in PLAIN:
            rest.append(t)
        i += 1
    return (weight // 50) | (width << 8) | (slant << 12), rest


def system_row(name):
    if name in WHOLE or " " in name:
        base, suffix = name, ""
    else:
        base, _, suffix = name.partition("-")
        changed = True
        while changed:
            changed = False
            for word in TRAILING:
                if base.endswith(word) and len(base) > len(word) and base not in FAMILY_OF:
                    base, suffix = base[: -len(word)], word + suffix
                    changed = True
                    break
    style, rest = style_of(words(suffix))
    family = FAMILY_OF.get(base) or spaced(base)
    if rest:
        family += " " + " ".join(rest)
    if family in MARKED:
        style |= 0x8000
    return family, style


def c_text(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    out = ["// Generated by scripts/fonts/gen_registry_tables.py; do not edit.",
           '#include "engine/foundation/app/font_tables.h"', "", "namespace TQ {", "",
           "const FontTableRow kSystemFontTable[%d] = {" % len(POSTSCRIPT_NAMES)]
    for name in POSTSCRIPT_NAMES:
        family, style = system_row(name)
        out.append("    {%s, %s, 0x%04X}," % (c_text(family), c_text(name), style))
    out += ["};", "", "const FullNameTableRow kFullNameTable[%d] = {" % len(FULL_NAMES)]
    for full, request, family, style in FULL_NAMES:
        out.append("    {%s, 0x%04X, %s, 0x%04X}," % (c_text(full), request, c_text(family), style))
    out += ["};", "", "const AliasTableRow kAliasTable[%d] = {" % len(ALIASES)]
    for alias, family, style in ALIASES:
        out.append("    {%s, %s, 0x%04X}," % (c_text(alias), c_text(family), style))
    out += ["};", "", "}  // namespace TQ", ""]
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
