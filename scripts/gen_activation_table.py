#!/usr/bin/env python3
"""Writes the runtime classes' generated code from engine/winrt/classes.yaml.

usage: gen_activation_table.py CLASSES.yaml OUT.cpp [--public DIR] [--skeletons FILE]
                               [--sweep FILE]
       gen_activation_table.py CLASSES.yaml --list-public

OUT.cpp is the activation table, sorted by class name (activation looks names up by binary
search). A row that is not pending includes its header and refers to its class, so a row whose
class is missing fails the build instead of failing at run time.

Rows with `generate: true` also give, from their `members`:
  --public DIR      one public header per class under DIR (tq/uwp/...): the surface applications
                    compile against; it includes only platform/rt headers and other public ones
  --skeletons FILE  the members' bodies: each enters through the boundary guard (closed check,
                    engine errors as 0x8007xxxx) and forwards to the row's implementation class,
                    or raises not-implemented while the row names none
  --sweep FILE      the boundary sweep table: for each class, how to make one and a call of every
                    member, which the sweep test runs after Close
--list-public prints the public headers' paths (relative to DIR), one a line;
--list-handwritten-public the headers of hand-written rows marked `public` (engine-free headers
that applications include).
"""

import os
import re
import sys

import yaml

KINDS = ("default", "custom", "refused")
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)+$")
CXX = re.compile(r"^(::)?[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$")
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
HEADER = re.compile(r"^[A-Za-z0-9_./-]+\.h$")

BASE_KEYS = {"name", "type", "header", "factory", "function", "statics", "pending", "public"}
GEN_KEYS = {"generate", "kind", "impl", "impl_header", "family", "implements", "anchored",
            "transient", "sample", "constructors", "members", "process_wide", "close", "exempt"}
MEMBER_KEYS = {"name", "kind", "type", "args", "exempt", "stub", "cxx"}
# Names the generated classes use themselves; a member whose C++ name would be one of them names
# another with `cxx`.
RESERVED = {"FromImpl", "FromValues", "GetClassName", "GetEngineHandle", "AddRef", "Release", "Close",
            "GetImplementation", "OnClose", "GetRuntimeClassName", "GetTrustLevel", "IsClosed",
            "CheckNotClosed", "TryAddRef", "GetWeakBlock"}
MEMBER_KINDS = ("get", "property", "method", "static", "event")

SCALARS = {
    "bool": "bool", "char16": "char16_t", "int8": "int8_t", "uint8": "uint8_t",
    "int16": "int16_t", "uint16": "uint16_t", "int32": "int32_t", "uint32": "uint32_t",
    "int64": "int64_t", "uint64": "uint64_t", "float": "float", "double": "double",
}
# Plain values of the runtime stand-in (platform/rt/values.h).
PLATFORM_VALUES = {"Color", "Point", "Size", "Rect", "DateTime", "TimeSpan", "EventRegistrationToken"}
# Runtime interfaces of the stand-in that members take and give (forward-declared in headers).
PLATFORM_CLASSES = {"InputStream": "IInputStream", "OutputStream": "IOutputStream",
                    "RandomAccessStream": "IRandomAccessStream", "BitmapImage": "Xaml::CBitmapImage",
                    "CoreDispatcher": "CCoreDispatcher",
                    "FrameworkElement": "Xaml::CFrameworkElement",
                    "SurfaceImageSource": "Xaml::CSurfaceImageSource"}


def fail(message):
    sys.stderr.write("gen_activation_table: %s\n" % message)
    sys.exit(1)


def snake(name):
    s = re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", name)
    s = re.sub(r"([A-Z]+)([A-Z][a-z])", r"\1_\2", s)
    return s.lower()


def public_header_of(name):
    """TQ.UWP.Graphics.BitmapData -> tq/uwp/graphics/bitmap_data.h"""
    parts = name.split(".")
    return "/".join(p.lower() for p in parts[:-1]) + "/" + snake(parts[-1]) + ".h"


def cxx_of(name):
    return "::".join(name.split("."))


def load(path):
    with open(path, encoding="utf-8") as f:
        data = yaml.safe_load(f)
    if not isinstance(data, dict) or not isinstance(data.get("classes"), list):
        fail("%s: a top-level 'classes' list is expected" % path)
    rows, seen = [], set()
    for i, row in enumerate(data["classes"]):
        where = "row %d" % (i + 1)
        if not isinstance(row, dict):
            fail("%s: a mapping is expected" % where)
        unknown = set(row) - BASE_KEYS - GEN_KEYS
        if unknown:
            fail("%s: unknown keys %s" % (where, ", ".join(sorted(unknown))))
        name = row.get("name")
        if not isinstance(name, str) or not NAME.match(name):
            fail("%s: bad class name %r" % (where, name))
        where = name
        if name in seen:
            fail("%s: listed twice" % name)
        seen.add(name)
        generate = row.get("generate", False)
        if not isinstance(generate, bool):
            fail("%s: generate is true or false" % where)
        if not generate and set(row) & (GEN_KEYS - {"generate"}):
            fail("%s: %s only for generated rows" % (where, ", ".join(sorted(set(row) & GEN_KEYS))))
        if generate:
            row = dict(row)
            row.setdefault("type", cxx_of(name))
            row.setdefault("header", public_header_of(name))
            row.setdefault("factory", "refused")
            if row["type"] != cxx_of(name):
                fail("%s: a generated class is named after its row (%s)" % (where, cxx_of(name)))
        if not isinstance(row.get("type"), str) or not CXX.match(row["type"]):
            fail("%s: bad C++ type %r" % (where, row.get("type")))
        if not isinstance(row.get("header"), str) or not row["header"].endswith(".h"):
            fail("%s: a header path is expected" % where)
        kind = row.get("factory")
        if kind not in KINDS:
            fail("%s: factory must be one of %s" % (where, ", ".join(KINDS)))
        function = row.get("function")
        if kind == "custom" and (not isinstance(function, str) or not CXX.match(function)
                                 or function.startswith("::")):
            fail("%s: a custom factory names its function" % where)
        if kind != "custom" and function is not None:
            fail("%s: only a custom factory names a function" % where)
        statics = row.get("statics", [])
        if not isinstance(statics, list) or not all(isinstance(s, str) and IDENT.match(s) for s in statics):
            fail("%s: statics must be a list of member names" % where)
        if len(set(statics)) != len(statics):
            fail("%s: a static is listed twice" % where)
        pending = row.get("pending", False)
        if not isinstance(pending, bool):
            fail("%s: pending is true or false" % where)
        public = row.get("public", False)
        if not isinstance(public, bool) or (public and generate):
            fail("%s: public is for hand-written rows whose header applications include" % where)
        entry = dict(name=name, type=row["type"], header=row["header"], kind=kind,
                     function=function, statics=statics, pending=pending, generate=generate, public=public)
        if generate:
            entry.update(load_generated(row, where))
        rows.append(entry)
    by_name = {r["name"]: r for r in rows}
    global STRUCTS
    STRUCTS = load_structs(data.get("structs", []) or [], by_name)
    for r in rows:
        if r["generate"]:
            resolve(r, by_name)
    for r in rows:
        if r["generate"]:
            check_no_cycle(r)
    # Sorted by UTF-16 code units, as the lookup compares.
    rows.sort(key=lambda r: r["name"].encode("utf-16-be"))
    return rows


STRUCTS = {}


def struct_header_of(name):
    """TQ.UWP.Graphics.tq_point -> tq/uwp/graphics/values.h"""
    return "/".join(p.lower() for p in name.split(".")[:-1]) + "/values.h"


def load_structs(items, by_name):
    structs = {}
    for item in items:
        if not isinstance(item, dict) or set(item) - {"name", "fields"}:
            fail("structs: each is {name, fields}")
        name = item.get("name")
        if not isinstance(name, str) or not NAME.match(name) or name in by_name or name in structs:
            fail("structs: bad or repeated name %r" % (name,))
        fields = []
        for piece in str(item.get("fields", "")).split(","):
            text, _, default = piece.partition("=")
            words = text.split()
            if len(words) != 2 or not IDENT.match(words[1]):
                fail("%s: a field is 'type name [= number]' (%r)" % (name, piece.strip()))
            default = default.strip()
            if default and not re.match(r"^-?[0-9]+(\.[0-9]+)?$", default):
                fail("%s: a default is a number" % name)
            ty = words[0]
            if ty in SCALARS:
                cxx = SCALARS[ty]
            else:
                full = ty if ty.startswith("TQ.") else "TQ.UWP." + ty
                if full not in structs:
                    fail("%s: field type %r is neither a scalar nor an earlier struct" % (name, ty))
                cxx = "::" + cxx_of(full)
            fields.append((cxx, words[1], default))
        structs[name] = dict(name=name, cxx=cxx_of(name), header=struct_header_of(name), fields=fields)
    return structs


def emit_struct_headers(root):
    by_header = {}
    for st in STRUCTS.values():
        by_header.setdefault(st["header"], []).append(st)
    for header, items in by_header.items():
        lines = [GENERATED, "// The public value structures of this namespace.", "#pragma once", "",
                 "#include <cstdint>", ""]
        deps = sorted({STRUCTS[n]["header"] for st in items for n in STRUCTS
                       if any(f[0] == "::" + STRUCTS[n]["cxx"] for f in st["fields"])} - {header})
        lines += ['#include "%s"' % d for d in deps]
        ns = ns_split(items[0]["cxx"])[0]
        lines += ["namespace %s {" % ns, ""]
        for st in items:
            short = ns_split(st["cxx"])[1]
            lines.append("struct %s {" % short)
            for cxx, fname, default in st["fields"]:
                lines.append("  %s %s%s;" % (cxx, fname, (" = " + default) if default else "{}"))
            lines += ["  friend bool operator==(const %s&, const %s&) = default;" % (short, short), "};", ""]
        lines += ["}  // namespace %s" % ns, ""]
        write_if_changed(os.path.join(root, header), "\n".join(lines))


def load_generated(row, where):
    if row.get("pending"):
        fail("%s: a generated row is never pending (its members raise until built)" % where)
    ckind = row.get("kind", "class")
    if ckind not in ("class", "interface"):
        fail("%s: kind is class or interface" % where)
    impl = row.get("impl")
    impl_header = row.get("impl_header")
    if (impl is None) != (impl_header is None):
        fail("%s: impl and impl_header come together" % where)
    if impl is not None and (not isinstance(impl, str) or not CXX.match(impl) or impl.startswith("::")
                             or "::" not in impl):
        fail("%s: impl is a namespaced C++ class" % where)
    if impl_header is not None and (not isinstance(impl_header, str) or not HEADER.match(impl_header)):
        fail("%s: impl_header is a header path" % where)
    for key in ("anchored", "transient", "process_wide", "exempt"):
        if not isinstance(row.get(key, False), bool):
            fail("%s: %s is true or false" % (where, key))
    family = row.get("family")
    if family is not None and (not isinstance(family, str) or not IDENT.match(family)):
        fail("%s: family is an EngineFamily name" % where)
    if family is not None and impl is None:
        fail("%s: a family needs an implementation that holds the engine object" % where)
    if row.get("anchored") and impl is None:
        fail("%s: an anchored class needs an implementation" % where)
    if row.get("transient") and (impl is not None or family is not None or row.get("anchored")):
        fail("%s: a transient class holds its values itself" % where)
    if ckind == "interface" and (impl or family or row.get("anchored") or row.get("transient")
                                 or row.get("factory", "refused") != "refused"):
        fail("%s: an interface has members only" % where)
    close = row.get("close", "object")
    if close not in ("object", "engine"):
        fail("%s: close is object (the default: Close closes the runtime object) or engine" % where)
    if close == "engine" and impl is None:
        fail("%s: close: engine needs an implementation with Close()" % where)
    sample = row.get("sample")
    if sample is not None and (not isinstance(sample, str) or not CXX.match(sample)):
        fail("%s: sample names a function" % where)
    implements = row.get("implements", [])
    if not isinstance(implements, list) or not all(isinstance(s, str) for s in implements):
        fail("%s: implements is a list of interface names" % where)
    constructors = row.get("constructors", [])
    if not isinstance(constructors, list) or not all(isinstance(c, str) for c in constructors):
        fail("%s: constructors is a list of argument lists" % where)
    members = []
    names = set()
    cxx_names = set()
    for m in row.get("members", []) or []:
        if not isinstance(m, dict):
            fail("%s: a member is a mapping" % where)
        unknown = set(m) - MEMBER_KEYS
        if unknown:
            fail("%s: member keys %s unknown" % (where, ", ".join(sorted(unknown))))
        mname = m.get("name")
        if not isinstance(mname, str) or not IDENT.match(mname):
            fail("%s: bad member name %r" % (where, mname))
        mkind = m.get("kind", "method")
        if mkind not in MEMBER_KINDS:
            fail("%s.%s: member kind must be one of %s" % (where, mname, ", ".join(MEMBER_KINDS)))
        if mname in names:
            fail("%s.%s: listed twice" % (where, mname))
        names.add(mname)
        mtype = m.get("type", "void")
        if mkind in ("get", "property") and mtype == "void":
            fail("%s.%s: a property has a type" % (where, mname))
        args = m.get("args", "")
        if mkind in ("get", "property") and args:
            fail("%s.%s: a property takes no arguments" % (where, mname))
        if row.get("transient") and mkind != "get":
            fail("%s.%s: a transient class has getters only" % (where, mname))
        cxx = m.get("cxx", mname)
        if not isinstance(cxx, str) or not IDENT.match(cxx):
            fail("%s.%s: cxx is an identifier" % (where, mname))
        fns = {"get": ["Get" + cxx], "property": ["Get" + cxx, "Put" + cxx], "event": ["Add" + cxx, "Remove" + cxx]}
        for fn in fns.get(mkind, [cxx]):
            if fn in RESERVED or (fn == "Create" and (row.get("constructors") or row.get("factory") == "default")):
                fail("%s.%s: its C++ name %s is taken by the generated class (name another with cxx)"
                     % (where, mname, fn))
            if fn in cxx_names:
                fail("%s.%s: its C++ name %s is given twice" % (where, mname, fn))
            cxx_names.add(fn)
        members.append(dict(name=mname, cxx=cxx, kind=mkind, type_text=mtype, args_text=args,
                            exempt=bool(m.get("exempt", False)), stub=bool(m.get("stub", False))))
    return dict(ckind=ckind, impl=impl, impl_header=impl_header, family=family,
                process_wide=bool(row.get("process_wide", False)), close=close,
                anchored=bool(row.get("anchored", False)), transient=bool(row.get("transient", False)),
                exempt=bool(row.get("exempt", False)),
                sample=sample, implements=implements, constructors=constructors, members=members)


def parse_type(text, by_name, where):
    """A type of the class list: a scalar, string, object, a class or interface of the list,
    a platform value, or any of those but string and classes with [] for an array."""
    text = text.strip()
    array = text.endswith("[]")
    base = text[:-2].strip() if array else text
    if base in SCALARS:
        t = dict(cat="scalar", cxx=SCALARS[base])
    elif base == "void" and not array:
        t = dict(cat="void", cxx="void")
    elif base == "string":
        t = dict(cat="string", cxx="Platform::HString")
    elif base == "object":
        t = dict(cat="object", cxx="Platform::IRuntimeObject", ref="Platform::IRuntimeObject")
    elif base in PLATFORM_VALUES:
        t = dict(cat="value", cxx="Platform::" + base)
    elif base in PLATFORM_CLASSES:
        t = dict(cat="object", cxx="Platform::" + PLATFORM_CLASSES[base], platform=True)
    elif (base if base.startswith("TQ.") else "TQ.UWP." + base) in STRUCTS:
        st = STRUCTS[base if base.startswith("TQ.") else "TQ.UWP." + base]
        t = dict(cat="value", cxx="::" + st["cxx"], struct_header=st["header"])
    else:
        full = base if base.startswith("TQ.") else "TQ.UWP." + base
        row = by_name.get(full)
        if row is None:
            fail("%s: unknown type %r (not a scalar, string, object, platform value or listed class)"
                 % (where, text))
        t = dict(cat="class", cxx=row["type"], row=row)
    if array:
        if t["cat"] not in ("scalar", "value"):
            fail("%s: arrays hold scalars or values (%r)" % (where, text))
        t = dict(cat="array", cxx=t["cxx"], elem=t)
    return t


def in_type(t):
    if t.get("out"):
        return "%s&" % out_type(dict(t, out=False))
    c = t["cat"]
    if c == "scalar":
        return t["cxx"]
    if c == "string":
        return "const Platform::HString&"
    if c in ("object", "class"):
        return "%s*" % qualify(t["cxx"])
    if c == "value":
        return "const %s&" % t["cxx"]
    if c == "array":
        return "Platform::PassArray<%s>" % t["cxx"]
    fail("void argument")


def out_type(t):
    c = t["cat"]
    if c in ("scalar", "void", "string", "value"):
        return t["cxx"]
    if c in ("object", "class"):
        return "Platform::CRuntimePtr<%s>" % qualify(t["cxx"])
    if c == "array":
        return "Platform::ReceiveArray<%s>" % t["cxx"]


def qualify(cxx):
    return cxx if cxx.startswith("Platform::") or cxx.startswith("::") else "::" + cxx


def parse_args(text, by_name, where):
    args = []
    if not text.strip():
        return args
    for piece in text.split(","):
        words = piece.split()
        out = len(words) == 3 and words[0] == "out"
        if out:
            words = words[1:]
        if len(words) != 2 or not IDENT.match(words[1]):
            fail("%s: an argument is '[out] type name' (%r)" % (where, piece.strip()))
        t = parse_type(words[0], by_name, where)
        if out:
            if t["cat"] not in ("scalar", "string", "value", "object", "class"):
                fail("%s: an out argument is a scalar, string, value or object" % where)
            t = dict(t, out=True)
        args.append(dict(name=words[1], t=t))
    if len({a["name"] for a in args}) != len(args):
        fail("%s: two arguments share a name" % where)
    return args


def resolve(r, by_name):
    where = r["name"]
    ifaces = []
    for n in r["implements"]:
        full = n if n.startswith("TQ.") else "TQ.UWP." + n
        i = by_name.get(full)
        if i is None or not i["generate"] or i.get("ckind") != "interface":
            fail("%s: implements %s, which is not a generated interface" % (where, n))
        ifaces.append(i)
    r["iface_rows"] = ifaces
    for m in r["members"]:
        mw = "%s.%s" % (where, m["name"])
        m["t"] = parse_type(m["type_text"], by_name, mw)
        m["args"] = parse_args(m["args_text"], by_name, mw)
    r["ctors"] = [parse_args(c, by_name, "%s constructor" % where) for c in r["constructors"]]
    if r["ctors"] and r["impl"] is None and r["members"] and not r["ckind"] == "class":
        fail("%s: constructors on an interface" % where)


def iface_closure(r, seen=None):
    """The interfaces a row implements, with those they implement in turn, each once."""
    seen = [] if seen is None else seen
    for i in r.get("iface_rows", []):
        if i not in seen:
            seen.append(i)
            iface_closure(i, seen)
    return seen


def direct_bases(r):
    """The listed interfaces that no other listed one already brings in (a second path to the same
    base would make it ambiguous)."""
    listed = r.get("iface_rows", [])
    return [i for i in listed if not any(i is not o and i in iface_closure(o) for o in listed)]


def check_no_cycle(r, path=()):
    if r["name"] in path:
        fail("%s: implements itself through %s" % (r["name"], " -> ".join(path)))
    for i in r.get("iface_rows", []):
        check_no_cycle(i, path + (r["name"],))


def all_members(r):
    """The members a class has: its own, then those of its interfaces that it does not list."""
    own = {m["name"] for m in r["members"]}
    result = [(m, False) for m in r["members"]]
    for i in iface_closure(r):
        for m in i["members"]:
            if m["name"] not in own:
                own.add(m["name"])
                result.append((m, True))
    return result


def iface_member_names(r):
    return {m["name"] for i in iface_closure(r) for m in i["members"]}


def decls(m):
    """(declaration without `static`/`virtual`, function name, arguments, result) of each C++
    function a member gives."""
    t, name = m["t"], m["cxx"]
    if m["kind"] in ("get", "property"):
        yield ("Get" + name, [], out_type(t), True)
        if m["kind"] == "property":
            yield ("Put" + name, [("value", in_type(t))], "void", False)
    elif m["kind"] in ("method", "static"):
        yield (name, [(a["name"], in_type(a["t"])) for a in m["args"]], out_type(t), False)
    elif m["kind"] == "event":
        handler = "std::function<%s(%s)>" % (out_type(t), ", ".join(in_type(a["t"]) for a in m["args"]))
        yield ("Add" + name, [("handler", handler)], "Platform::EventRegistrationToken", False)
        yield ("Remove" + name, [("token", "Platform::EventRegistrationToken")], "void", False)


def signature(fn, args):
    return "%s(%s)" % (fn, ", ".join("%s %s" % (ty, n) for n, ty in args))


def ns_split(cxx):
    parts = cxx.lstrip(":").split("::")
    return "::".join(parts[:-1]), parts[-1]


def referenced_classes(r):
    refs = set()
    members = [m for m, _ in all_members(r)] if r["ckind"] == "class" else r["members"]
    types = []
    for m in members:
        types.append(m["t"])
        types += [a["t"] for a in m["args"]]
    for c in r.get("ctors", []):
        types += [a["t"] for a in c]
    for t in types:
        if t["cat"] == "class" and t["row"]["name"] != r["name"]:
            refs.add(t["row"]["type"])
    return sorted(refs)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


GENERATED = "// Generated by scripts/gen_activation_table.py from engine/winrt/classes.yaml: do not edit."

RUNTIME_BASE = GENERATED + """
// What every generated runtime class shares.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rt/hstring.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::UWP {

// The library's internal view of the engine object a runtime object stands for; applications
// never see inside it.
class IEngineHandle;
// Internal: makes generated objects for the library's own checks.
struct CGeneratedAccess;

// Implemented by every generated runtime class: its engine handle, or null for classes that
// stand for no engine object (values, event arguments, classes not built yet).
class IEngineWrapper {
 public:
  virtual IEngineHandle* GetEngineHandle() const noexcept = 0;

 protected:
  ~IEngineWrapper() = default;
};

// Whether no object of the library is alive (the library could be unloaded now).
bool DllCanUnloadNow() noexcept;

}  // namespace TQ::UWP
"""


def emit_public_header(r):
    ns, short = ns_split(r["type"])
    lines = [GENERATED, "#pragma once", "", '#include "tq/uwp/runtime_base.h"']
    for i in r.get("iface_rows", []):
        lines.append('#include "%s"' % i["header"])
    lines += ['#include "%s"' % h for h in sorted({t["struct_header"] for t in member_types(r) if t.get("struct_header")})]
    lines.append("")
    fwd = {}
    for ref in referenced_classes(r):
        rns, rshort = ns_split(ref)
        fwd.setdefault(rns, []).append(rshort)
    if r.get("impl"):
        ins, ishort = ns_split(r["impl"])
        fwd.setdefault(ins, []).append(ishort)
    for t in member_types(r):
        if t.get("platform"):
            pns, pshort = ("TQ::" + t["cxx"]).rsplit("::", 1)
            fwd.setdefault(pns, []).append(pshort)
    for fns in sorted(fwd):
        lines.append("namespace %s {" % fns)
        lines += ["class %s;" % c for c in sorted(set(fwd[fns]))]
        lines += ["}", ""]
    lines += ["namespace %s {" % ns, ""]
    if r["ckind"] == "interface":
        bases = ", ".join("public ::" + i["type"] for i in direct_bases(r))
        lines += ["class %s%s {" % (short, " : " + bases if bases else ""), " public:",
                  "  virtual uint32_t AddRef() = 0;", "  virtual uint32_t Release() = 0;"]
        for m in r["members"]:
            for fn, args, res, const in decls(m):
                pre = "static " if m["kind"] == "static" else "virtual "
                post = ";" if m["kind"] == "static" else (" const = 0;" if const else " = 0;")
                lines.append("  %s%s %s%s" % (pre, res, signature(fn, args), post))
        lines += ["", " protected:", "  ~%s() = default;" % short, "};", "", "}  // namespace %s" % ns, ""]
        return "\n".join(lines)
    bases = ["Platform::IRuntimeObject", "::TQ::UWP::IEngineWrapper"] + ["::" + i["type"] for i in direct_bases(r)]
    lines += ["class %s final : public Platform::TRtObject<%s> {" % (short, ", ".join(bases)), " public:"]
    if r["impl"]:
        lines += ["  using Implementation = ::%s;" % r["impl"],
                  "  // A new object over the implementation, which it takes over; null raises",
                  "  // invalid-argument.",
                  "  static Platform::CRuntimePtr<%s> FromImpl(std::unique_ptr<Implementation> impl);" % short,
                  "  Implementation* GetImplementation() const noexcept { return m_impl.get(); }"]
    if r["transient"]:
        vals = [(m["name"], out_type(m["t"])) for m in r["members"]]
        lines += ["  // A new object holding copies of the values.",
                  "  static Platform::CRuntimePtr<%s> FromValues(%s);"
                  % (short, ", ".join("%s %s" % (ty, "v" + n) for n, ty in vals)),
                  "  // Called by the raiser once the call that handed the object out has returned:",
                  "  // every getter raises ErrorInvalidUse from then on.",
                  "  void Expire() noexcept { m_expired = true; }"]
    ctors = r["ctors"] or ([[]] if r["kind"] == "default" else [])
    for c in ctors:
        lines.append("  static Platform::CRuntimePtr<%s> Create(%s);"
                     % (short, ", ".join("%s %s" % (in_type(a["t"]), a["name"]) for a in c)))
    lines += ["  const char16_t* GetClassName() const noexcept override { return u\"%s\"; }" % r["name"],
              "  IEngineHandle* GetEngineHandle() const noexcept override;", ""]
    inherited = iface_member_names(r)
    for m, _ in all_members(r):
        for fn, args, res, const in decls(m):
            if m["kind"] == "static":
                lines.append("  static %s %s;" % (res, signature(fn, args)))
            else:
                lines.append("  %s %s%s%s;" % (res, signature(fn, args), " const" if const else "",
                                              " override" if m["name"] in inherited else ""))
    lines += ["", " private:",
              "  template <class T, class... Args>",
              "  friend T* Platform::NewRuntimeObject(Args&&... args) noexcept;",
              "  friend struct ::TQ::UWP::CGeneratedAccess;"]
    if r["impl"]:
        if r["close"] == "engine":
            lines += ["  // Closes what the engine object holds; the runtime object stays usable.",
                      "  void Close() override;"]
        lines += ["  explicit %s(std::unique_ptr<Implementation> impl) noexcept;" % short,
                  "  ~%s() override;" % short,
                  "  void OnClose() override;",
                  "  std::unique_ptr<Implementation> m_impl;"]
    elif r["transient"]:
        lines += ["  %s() noexcept = default;" % short, "  bool m_expired = false;"]
        lines += ["  %s m_%s{};" % (out_type(m["t"]), m["name"]) for m in r["members"]]
    else:
        lines += ["  %s() noexcept = default;" % short]
    lines += ["};", "", "}  // namespace %s" % ns, ""]
    # The classes the members hand out, complete for callers (after this class, so that two
    # classes may name each other).
    refs = sorted({t["row"]["header"] for t in member_types(r)
                   if t["cat"] == "class" and t["row"]["generate"] and t["row"]["name"] != r["name"]})
    lines += ['#include "%s"' % h for h in refs]
    if refs:
        lines.append("")
    return "\n".join(lines)


def call_args(args):
    return ", ".join(n for n, _ in args)


def emit_skeletons(rows):
    gen = [r for r in rows if r["generate"]]
    headers = sorted({r["header"] for r in gen} | {r["impl_header"] for r in gen if r["impl_header"]}
                     | {t["row"]["header"] for r in gen for t in member_types(r)
                        if t["cat"] == "class" and not t["row"]["pending"]})
    lines = [GENERATED, "", "#include <utility>", "", '#include "engine/foundation/errors.h"',
             '#include "platform/com/random_access_stream.h"',
             '#include "engine/winrt/wrap/engine_handle.h"', '#include "platform/rt/boundary_guard.h"']
    lines += ['#include "%s"' % h for h in headers]
    lines += ["", "namespace TQ::UWP {", "",
              "namespace {",
              "[[noreturn]] void NotBuilt() { ThrowEngineError(ErrorNotImplemented); }",
              "// The implementation's optional hooks.",
              "template <class I>",
              "void CloseImplementation(I& impl) {",
              "  if constexpr (requires { impl.OnClose(); }) impl.OnClose();",
              "}",
              "template <class I, class W>",
              "void AttachImplementation(I& impl, W* self) {",
              "  if constexpr (requires { impl.Attach(self); }) impl.Attach(self);",
              "}",
              "}  // namespace", ""]
    for r in gen:
        if r["ckind"] == "interface":
            continue
        T = r["type"]
        short = ns_split(r["type"])[1]
        if r["impl"]:
            lines += [
                "%s::%s(std::unique_ptr<Implementation> impl) noexcept : m_impl(std::move(impl)) {}" % (T, short),
                "%s::~%s() = default;" % (T, short),
            ] + (["void %s::Close() {" % T,
                  "  Platform::Guarded(nullptr, [&] { m_impl->Close(); });",
                  "}"] if r["close"] == "engine" else []) + [
                "void %s::OnClose() {" % T,
                "  CloseImplementation(*m_impl);",
                "}",
                "Platform::CRuntimePtr<%s> %s::FromImpl(std::unique_ptr<Implementation> impl) {" % (T, T),
                "  if (!impl) Platform::ThrowRuntimeError(Platform::kInvalidArgument);",
                "  auto object = Platform::NewRtObject<%s>(std::move(impl));" % T,
            ] + (["  object->LeaveLiveCount();  // lives as long as the process-wide application"]
                 if r["process_wide"] else []) + [
                "  AttachImplementation(*object->m_impl, object.Get());",
                "  return object;",
                "}",
            ]
            if r["family"]:
                lines += ["IEngineHandle* %s::GetEngineHandle() const noexcept {" % T,
                          "  return static_cast<IEngineHandle*>(m_impl.get());", "}"]
            else:
                lines += ["IEngineHandle* %s::GetEngineHandle() const noexcept { return nullptr; }" % T]
        else:
            lines += ["IEngineHandle* %s::GetEngineHandle() const noexcept { return nullptr; }" % T]
        if r["transient"]:
            vals = [(m["name"], out_type(m["t"])) for m in r["members"]]
            lines += ["Platform::CRuntimePtr<%s> %s::FromValues(%s) {" % (T, T, ", ".join(
                "%s %s" % (ty, "v" + n) for n, ty in vals)),
                "  auto object = Platform::NewRtObject<%s>();" % T]
            lines += ["  object->m_%s = std::move(v%s);" % (n, n) for n, _ in vals]
            lines += ["  return object;", "}"]
        ctors = r["ctors"] or ([[]] if r["kind"] == "default" else [])
        for c in ctors:
            params = ", ".join("%s %s" % (in_type(a["t"]), a["name"]) for a in c)
            names = ", ".join(a["name"] for a in c)
            lines.append("Platform::CRuntimePtr<%s> %s::Create(%s) {" % (T, T, params))
            if r["impl"]:
                lines.append("  return Platform::Guarded(nullptr, [&] { return FromImpl(std::make_unique<Implementation>(%s)); });" % names)
            elif r["transient"] or not c:
                lines.append("  return Platform::NewRtObject<%s>();" % T)
            else:
                lines.append("  return Platform::Guarded(nullptr, []() -> Platform::CRuntimePtr<%s> { NotBuilt(); });" % T)
            lines.append("}")
        for m, _ in all_members(r):
            for fn, args, res, const in decls(m):
                static = m["kind"] == "static"
                built = r["transient"] or (r["impl"] and not m["stub"])
                shown = args if built else [("", ty) for _, ty in args]
                lines.append("%s %s::%s%s {" % (res, T, signature(fn, shown).replace(" ,", ",").replace(" )", ")"),
                                               " const" if const else ""))
                # Statics and the members that may run after Close make no closed check.
                self_ = "nullptr" if static or m["exempt"] or r["exempt"] else "this"
                if r["transient"]:
                    body = "if (m_expired) ThrowEngineError(ErrorInvalidUse); return m_%s;" % m["name"]
                elif r["impl"] and not m["stub"]:
                    target = "Implementation::" if static else "m_impl->"
                    check = "m_impl->GetAnchor().Check(); " if r["anchored"] and not static else ""
                    body = "%sreturn %s%s(%s);" % (check, target, fn, call_args(args))
                else:
                    body = "NotBuilt();"
                lines.append("  return Platform::Guarded(%s, [&]() -> %s { %s });" % (self_, res, body))
                lines.append("}")
        lines.append("")
    lines += ["}  // namespace TQ::UWP", ""]
    return "\n".join(lines)


def member_types(r):
    members = [m for m, _ in all_members(r)] if r["ckind"] == "class" else r["members"]
    for m in members:
        yield m["t"]
        for a in m["args"]:
            yield a["t"]
    for c in r.get("ctors", []):
        for a in c:
            yield a["t"]


def default_arg(ty):
    if ty.endswith("&") and not ty.startswith("const "):
        return "OutArg<%s>()" % ty[:-1]
    if ty.endswith("*"):
        return "nullptr"
    if ty.startswith("const ") and ty.endswith("&"):
        return "%s{}" % ty[len("const "):-1]
    return "%s{}" % ty


def emit_sweep(rows):
    gen = [r for r in rows if r["generate"] and r["ckind"] == "class"]
    headers = sorted({r["header"] for r in gen} | {r["impl_header"] for r in gen if r["impl_header"]}
                     | {t["row"]["header"] for r in gen for t in member_types(r)
                        if t["cat"] == "class" and not t["row"]["pending"]})
    lines = [GENERATED, "", '#include "tests/winrt/support/boundary_sweep.h"', ""]
    lines += ['#include "%s"' % h for h in headers]
    lines += ["", "namespace TQ::UWP {", "",
              "struct CGeneratedAccess {",
              "  template <class T>",
              "  static Platform::CRuntimePtr<Platform::IRuntimeObject> Make() {",
              "    auto object = Platform::NewRtObject<T>();",
              "    return Platform::CRuntimePtr<Platform::IRuntimeObject>(object.Get());",
              "  }",
              "};", "", "namespace {", "",
              "template <class T>",
              "T& OutArg() {",
              "  thread_local T value{};",
              "  return value;",
              "}", "",
              "template <class F>",
              "void Record(std::vector<SweepCall>& calls, const char* member, bool exempt, bool hollow, F&& call) {",
              "  Platform::HResult result = Platform::kOk;",
              "  try {",
              "    call();",
              "  } catch (const Platform::CRuntimeException& e) {",
              "    result = e.GetResult();",
              "  } catch (...) {",
              "    result = static_cast<Platform::HResult>(0x8000FFFFu);",
              "  }",
              "  calls.push_back(SweepCall{member, exempt, hollow, result});",
              "}", ""]
    for i, r in enumerate(gen):
        T = "::" + r["type"]
        if r["sample"]:
            make = "return Platform::CRuntimePtr<Platform::IRuntimeObject>(%s().Get());" % qualify(r["sample"])
        elif r["transient"]:
            make = "return Platform::CRuntimePtr<Platform::IRuntimeObject>(%s::FromValues(%s).Get());" % (
                T, ", ".join("%s{}" % out_type(m["t"]) for m in r["members"]))
        elif not r["impl"]:
            make = "return CGeneratedAccess::Make<%s>();" % T
        elif r["kind"] == "default" and (not r["ctors"] or [] in r["ctors"]):
            make = "return Platform::CRuntimePtr<Platform::IRuntimeObject>(%s::Create().Get());" % T
        else:
            make = None
        if make:
            lines += ["Platform::CRuntimePtr<Platform::IRuntimeObject> Make%d() { %s }" % (i, make)]
        lines += ["void Call%d(Platform::IRuntimeObject* raw, std::vector<SweepCall>& calls) {" % i,
                  "  auto* object = dynamic_cast<%s*>(raw);" % T,
                  "  if (!object) return;"]
        for m, _ in all_members(r):
            if m["kind"] == "static":
                continue
            hollow = not r["transient"] and (not r["impl"] or m["stub"])
            for fn, args, res, _ in decls(m):
                lines.append('  Record(calls, "%s", %s, %s, [&] { (void)object->%s(%s); });' % (
                    fn, "true" if m["exempt"] or r["exempt"] or r["close"] == "engine" else "false",
                    "true" if hollow else "false", fn, ", ".join(default_arg(ty) for _, ty in args)))
        lines += ["}", ""]
    lines += ["}  // namespace", "", "const SweepRow kSweepRows[] = {"]
    for i, r in enumerate(gen):
        lines.append('    {u"%s", %s, Call%d},' % (r["name"], ("Make%d" % i) if has_maker(r) else "nullptr", i))
    if not gen:
        lines.append("    {nullptr, nullptr, nullptr},")
    lines += ["};", "const size_t kSweepRowCount = %d;" % len(gen), "", "}  // namespace TQ::UWP", ""]
    return "\n".join(lines)


def has_maker(r):
    return bool(r["sample"] or r["transient"] or not r["impl"]
                or (r["kind"] == "default" and (not r["ctors"] or [] in r["ctors"])))


def emit(rows, out):
    lines = [
        GENERATED,
        "",
        '#include "engine/winrt/activation.h"',
        "",
    ]
    table = [r for r in rows if not (r["generate"] and r["ckind"] == "interface")]
    headers = sorted({r["header"] for r in table if not r["pending"]})
    lines += ['#include "%s"' % h for h in headers]
    lines += ["", "namespace TQ::UWP {", "", "namespace {", ""]
    for i, r in enumerate(table):
        if r["pending"]:
            continue
        if r["kind"] == "default":
            if r["generate"]:
                if r["ctors"] and not any(len(c) == 0 for c in r["ctors"]):
                    fail("%s: default activation needs a constructor without arguments" % r["name"])
                make = "::%s::Create()" % r["type"]
            else:
                make = "Platform::NewRtObject<%s>()" % r["type"]
            lines += [
                "Platform::CRuntimePtr<Platform::IRuntimeObject> Activate%d() {" % i,
                "  auto object = %s;" % make,
                "  return Platform::CRuntimePtr<Platform::IRuntimeObject>(object.Get());",
                "}",
                "",
            ]
        elif r["kind"] == "custom":
            ns = ns_split(r["type"])[0]
            qualified = "%s::%s" % (ns, r["function"]) if ns else "::" + r["function"]
            lines += [
                "Platform::CRuntimePtr<Platform::IRuntimeObject> Activate%d() { return %s(); }" % (i, qualified),
                "",
            ]
        if r["statics"]:
            lines += ["Platform::CRuntimePtr<Platform::IRuntimeObject> Static%d(std::u16string_view name) {" % i]
            for s in r["statics"]:
                lines += ['  if (name == u"%s") return %s::%s();' % (s, r["type"], s)]
            lines += ["  Platform::ThrowRuntimeError(Platform::kInvalidArgument);", "}", ""]
    lines += ["}  // namespace", "", "const ActivatableClass kActivatableClasses[] = {"]
    for i, r in enumerate(table):
        kind = "ActivationKind::Pending" if r["pending"] else {
            "default": "ActivationKind::Default", "custom": "ActivationKind::Custom",
            "refused": "ActivationKind::Refused"}[r["kind"]]
        activate = "Activate%d" % i if not r["pending"] and r["kind"] != "refused" else "nullptr"
        statics = "Static%d" % i if not r["pending"] and r["statics"] else "nullptr"
        lines += ['    {u"%s", %s, %s, %s},' % (r["name"], kind, activate, statics)]
    lines += ["};", "", "const size_t kActivatableClassCount = %d;" % len(table), "",
              "}  // namespace TQ::UWP", ""]
    write_if_changed(out, "\n".join(lines))


def main():
    argv = sys.argv[1:]
    if len(argv) == 2 and argv[1] == "--list-handwritten-public":
        for r in load(argv[0]):
            if r["public"]:
                print(r["header"])
        return
    if len(argv) == 2 and argv[1] == "--list-public":
        rows = load(argv[0])
        print("tq/uwp/runtime_base.h")
        for h in sorted({st["header"] for st in STRUCTS.values()}):
            print(h)
        for r in rows:
            if r["generate"]:
                print(r["header"])
        return
    if len(argv) < 2 or len(argv) % 2:
        fail("usage: gen_activation_table.py CLASSES.yaml OUT.cpp [--public DIR] [--skeletons FILE] "
             "[--sweep FILE]")
    rows = load(argv[0])
    options = dict(zip(argv[2::2], argv[3::2]))
    unknown = set(options) - {"--public", "--skeletons", "--sweep"}
    if unknown:
        fail("unknown options %s" % ", ".join(sorted(unknown)))
    emit(rows, argv[1])
    if "--public" in options:
        root = options["--public"]
        write_if_changed(os.path.join(root, "tq/uwp/runtime_base.h"), RUNTIME_BASE)
        emit_struct_headers(root)
        for r in rows:
            if r["generate"]:
                write_if_changed(os.path.join(root, r["header"]), emit_public_header(r))
    if "--skeletons" in options:
        write_if_changed(options["--skeletons"], emit_skeletons(rows))
    if "--sweep" in options:
        write_if_changed(options["--sweep"], emit_sweep(rows))


if __name__ == "__main__":
    main()
