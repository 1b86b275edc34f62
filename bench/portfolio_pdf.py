"""What the portfolio file makers of the benchmarks share: a PDF written from a list of object
bodies with its cross-reference table, and embedded files in folders under a name tree."""
import zlib


def write_pdf(path, objects, root):
    """`objects` are the bodies of objects 1, 2 ...; `root` the catalog's number."""
    data = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    data += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    data += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, root, xref)
    with open(path, "wb") as f:
        f.write(data)


def add_files(objs, count, folder_of):
    """Appends `count` small compressed files, file i in the folder of ID folder_of(i), and a name
    tree of leaves of 100 pairs over them; gives the tree's object number."""
    names = []
    for f in range(count):
        data = b"file %d\n" % f * 20
        raw = zlib.compress(data)
        objs.append(b"<< /Type /EmbeddedFile /Filter /FlateDecode /Length %d /Params << /Size %d >> >>\nstream\n"
                    % (len(raw), len(data)) + raw + b"\nendstream")
        stream = len(objs)
        name = b"file%05d.txt" % f
        objs.append(b"<< /Type /Filespec /F (%s) /UF (%s) /EF << /F %d 0 R >> >>" % (name, name, stream))
        names.append((b"<%d>" % folder_of(f) + name, len(objs)))
    names.sort()
    kids = []
    for start in range(0, len(names), 100):
        chunk = names[start:start + 100]
        objs.append(b"<< /Limits [(%s) (%s)] /Names [%s] >>" % (chunk[0][0], chunk[-1][0],
                                                              b" ".join(b"(%s) %d 0 R" % (k, n) for k, n in chunk)))
        kids.append(len(objs))
    objs.append(b"<< /Kids [%s] >>" % b" ".join(b"%d 0 R" % k for k in kids))
    return len(objs)
