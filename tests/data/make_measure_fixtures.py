#!/usr/bin/env python3
"""Builds the PDF files of the measurement tests, object by object with the raw writer of
pdf_fixtures.py.

  make_measure_fixtures.py OUTDIR

Files: rectilinear viewports (X only, X and Y, with and without CXY and O, chained feet and
inches, fraction and decimal forms), geospatial viewports (4 and 9 control points, EPSG only,
WKT only, projected UTM by EPSG and by WKT, Bounds polygons), map frames with numbers and number strings, and
hostile variants. OUTDIR/manifest.txt lists each file with its group ("good" or "hostile").
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_fixtures import Pdf, write, append_manifest  # noqa: E402


def page_file(page_entries, extra=()):
    """One 612 x 792 page with `page_entries`; `extra` are (number, body) from object 4 on."""
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_entries + " >>")
    for num, body in extra:
        pdf.add(num, body)
    return pdf.build(b"/Root 1 0 R")


def nf(c, u, more=""):
    return "<< /Type /NumberFormat /C %s /U (%s) %s >>" % (c, u, more)


def rectilinear(out, m):
    # The first factor of "X" takes points to feet (1 in = 36 ft); "D" and "A" go on from feet.
    feet_inches = "[%s %s]" % (nf("1", "ft"), nf("12", "in", "/F /F /D 8"))
    viewports = [
        # X only, chained feet and inches in fraction form, an origin.
        "<< /BBox [36 36 300 300] /Name (Plan A) /Measure << /Type /Measure /Subtype /RL /R (1 in = 36 ft)"
        " /X [%s] /D %s /A [%s] /O [36 36] >> >>" % (nf("0.5", "ft"), feet_inches, nf("1", "sq ft")),
        # X and Y with CXY, no origin, decimal forms with other separators.
        "<< /BBox [300 300 600 780] /Name (Schnitt) /Measure << /Subtype /RL /R (1:100)"
        " /X [%s] /Y [%s] /CXY 2 /D [%s] /A [%s] /T [%s] /S [%s] >> >>"
        % (nf("0.0352778", "m", "/D 1000 /RT (.) /RD (,)"), nf("0.0176389", "m"),
           nf("1", "m", "/D 100 /FD true /RT (.) /RD (,)"), nf("1", "m\\262"),
           nf("1", "\\260", "/F /R"), nf("1", "", "/F /T")),
        # X and Y without CXY.
        "<< /BBox [36 400 280 780] /Measure << /Subtype /RL /X [%s] /Y [%s] /D [%s] >> >>"
        % (nf("2", "u"), nf("3", "v"), nf("1", "w")),
    ]
    write(out, "rl_viewports.pdf", page_file("/VP [%s]" % " ".join(viewports)), m, "good", viewports=3)


def geo_measure(gpts, lpts, gcs, bounds=None, pdu="[/KM /SQKM /DEG]"):
    body = "<< /Type /Measure /Subtype /GEO /GPTS [%s] /LPTS [%s] /GCS %s /PDU %s" % (
        " ".join("%.15g" % v for v in gpts), " ".join("%.10g" % v for v in lpts), gcs, pdu)
    if bounds is not None:
        body += " /Bounds [%s]" % " ".join("%.10g" % v for v in bounds)
    return body + " >>"


WKT_WGS84 = ('GEOGCS[\\"WGS 84\\",DATUM[\\"WGS_1984\\",SPHEROID[\\"WGS 84\\",6378137,298.257223563]],'
             'PRIMEM[\\"Greenwich\\",0],UNIT[\\"degree\\",0.0174532925199433]]').replace('\\"', '"')


WKT_UTM18N = ('PROJCS["WGS 84 / UTM zone 18N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,'
              '298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],'
              'PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],'
              'PARAMETER["central_meridian",-75],PARAMETER["scale_factor",0.9996],'
              'PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]]')


def geospatial(out, m):
    corners = [0, 0, 1, 0, 1, 1, 0, 1]
    # Four corners of a box around Zurich, EPSG only, a Bounds polygon.
    four = geo_measure([47.3, 8.4, 47.3, 8.6, 47.4, 8.6, 47.4, 8.4], corners,
                       "<< /Type /GEOGCS /EPSG 4326 >>", bounds=[0.1, 0.1, 0.9, 0.1, 0.9, 0.9, 0.1, 0.9])
    write(out, "geo_four.pdf", page_file("/VP [<< /BBox [50 50 550 700] /Measure %s >>]" % four), m, "good")
    # Nine control points on a 3 x 3 grid, WKT only.
    lpts, gpts = [], []
    for j in range(3):
        for i in range(3):
            lpts += [i / 2, j / 2]
            gpts += [-33.9 + j * 0.05 + i * 0.002, 18.4 + i * 0.05]
    nine = geo_measure(gpts, lpts, "<< /Type /GEOGCS /WKT (%s) >>" % WKT_WGS84, pdu="[/MI /SQMI /GRD]")
    write(out, "geo_nine_wkt.pdf", page_file("/VP [<< /BBox [0 0 612 792] /Measure %s >>]" % nine), m, "good")
    # Projected: UTM zone 18 north. The control points are latitudes and longitudes as in every
    # system: those of the corners (580000, 4400000) to (585000, 4405000), by cs2cs.
    utm = geo_measure([39.746151832204, -74.066245692202, 39.745667751130, -74.007894036663,
                       39.790711798104, -74.007247229410, 39.791196648779, -74.065636913624], corners,
                      "<< /Type /PROJCS /EPSG 32618 >>", bounds=corners)
    write(out, "geo_utm.pdf", page_file("/VP [<< /BBox [100 100 500 600] /Measure %s >>]" % utm), m, "good")
    # The same zone by its well-known text only.
    utm_wkt = geo_measure([39.746151832204, -74.066245692202, 39.745667751130, -74.007894036663,
                           39.790711798104, -74.007247229410, 39.791196648779, -74.065636913624], corners,
                          "<< /Type /PROJCS /WKT (%s) >>" % WKT_UTM18N, bounds=corners, pdu="[/M /HA /DEG]")
    write(out, "geo_utm_wkt.pdf", page_file("/VP [<< /BBox [100 100 500 600] /Measure %s >>]" % utm_wkt), m,
          "good")


def frames(out, m):
    frame_numbers = ("<< /Type /LGIDict /Version (2.1) /Description (Numbers) /CTM [0.5 0 0 0.5 580000 4400000]"
                     " /Registration [[10 10 580005 4400005] [600 780 580300 4400390]]"
                     " /Neatline [10 10 600 10 600 780 10 780]"
                     " /Projection << /Type /Projection /ProjectionType (UT) /Datum (WE) /Zone 18 /Hemisphere (N) >>"
                     " >>")
    frame_strings = ("<< /Type /LGIDict /Version (2.1) /CTM [(0.5) (0.) (0.) (0.5) (580000.) (4400000.)]"
                     " /Registration [[(10.) (10.) (580005.) (4400005.)]]"
                     " /Neatline [(10.) (10.) (600.) (10.) (600.) (780.) (10.) (780.)]"
                     " /Display << /Type /Display /ProjectionType (GEODETIC) /Datum 5 0 R >> >>")
    extra = [(4, frame_numbers), (5, "<< /Description (WGS 84) /Ellipsoid (WE) /ToWGS84 << /dx 0 /sf 1 >> >>")]
    write(out, "lgi_frames.pdf", page_file("/LGIDict [4 0 R %s]" % frame_strings, extra), m, "good", frames=2)


def hostile(out, m):
    corners = "0 0 1 0 1 1 0 1"
    big = "1" + "0" * 308  # 1e308 in PDF number syntax
    e300 = "1" + "0" * 300

    def geo(gpts, lpts=corners, more=""):
        return page_file("/VP [<< /BBox [0 0 612 792] /Measure << /Subtype /GEO /GPTS [%s] /LPTS [%s]"
                         " /GCS << /Type /GEOGCS /EPSG 4326 >> %s >> >>]" % (gpts, lpts, more))

    cases = {
        "geo_huge_gpts.pdf": geo("%s %s -%s %s %s -%s 1 1" % (big, big, big, big, big, big)),
        "geo_far_longitudes.pdf": geo("0 %s 1 -%s 1 %s 0 -%s" % (e300, e300, e300, e300)),
        "geo_many_points.pdf": geo(" ".join("%d.5 %d.25" % (i % 80, i % 170) for i in range(100000)),
                                   " ".join("0.%05d 0.%05d" % (i, 99999 - i) for i in range(100000))),
        "geo_short_lpts.pdf": geo("47 8 47 9 48 9 48 8", "0 0 1"),
        "geo_pdu_numbers.pdf": geo("47 8 47 9 48 9", "0 0 1 0 0 1", "/PDU [%s (KM) [/A]]" % ("1" + "0" * 30)),
        "geo_same_points.pdf": geo("47 8 47 9 48 9 48 8", "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"),
        "rl_huge_precision.pdf": page_file("/VP [<< /BBox [0 0 612 792] /Measure << /Subtype /RL /X [<< /C 1"
                                           " /D %s >>] /D [<< /C 1e /D -3 /F /F >>] >> >>]" % ("1" + "0" * 30)),
        "lgi_huge_ctm.pdf": page_file("/LGIDict [<< /Type /LGIDict /CTM [%s] >>]" % " ".join(["(1.5)"] * 1000000)),
        "lgi_number_registration.pdf": page_file("/LGIDict [<< /Type /LGIDict /Registration [7 [1 2 3 4] (x)] >>]"),
        "lgi_single_dict.pdf": page_file("/LGIDict << /Type /LGIDict /Description (only) /CTM [1 0 0 1 0 0] >>"),
        "lgi_long_strings.pdf": page_file("/LGIDict [<< /Type /LGIDict /CTM [(%s) (-%s) (.%s)] /Neatline [(%s) (1)] >>]"
                                          % (("9" * 100000,) * 3 + ("1" * 100000,))),
        "vp_self_measure.pdf": page_file("/VP [4 0 R]", [(4, "<< /BBox [0 0 1 1] /Measure 4 0 R >>")]),
    }
    for name, data in cases.items():
        write(out, name, data, m, "hostile")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    open(os.path.join(out, "manifest.txt"), "w").close()
    m = []
    rectilinear(out, m)
    geospatial(out, m)
    frames(out, m)
    hostile(out, m)
    append_manifest(out, m)


if __name__ == "__main__":
    main()
