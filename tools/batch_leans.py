"""Which sources of a unity build could lean on a file before them in their
batch: the files tools/compile_alone.py compiles alone by default.

A file F of a batch sees everything the files before it brought in. F is
kept when
- it uses a name that only that extra text declares: a type, alias, macro,
  enumerator, function, variable or member that an earlier source (at
  namespace or class scope) or a project header F does not include declares,
  and that neither F nor its own headers declare (a forward declaration is
  no declaration here: a member access needs the whole class);
- an earlier file has a `using namespace X;` that F and its headers lack,
  and F uses a name declared in X (or no project file declares in X);
- an earlier file includes a JUCE module F's headers lack and F names JUCE;
- an earlier file includes a standard header, F's headers include no
  standard or JUCE header, and F uses a std:: name its headers do not
  mention and no header it includes is named after.
Textual: conditional compilation is ignored, includes are resolved against
the including file's folder and the source tree root, JUCE's module headers
against its module folders.
"""
import glob
import os
import re

KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char16_t char32_t class compl const constexpr const_cast continue decltype default delete do
double dynamic_cast else enum explicit export extern false float for friend goto if inline int
long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected
public register reinterpret_cast return short signed sizeof static static_assert static_cast
struct switch template this thread_local throw true try typedef typeid typename union unsigned
using virtual void volatile wchar_t while xor xor_eq override final define include pragma
ifdef ifndef endif elif undef defined error""".split())
# Tokens before a declared name in "Type name =" and the like.
TYPE_WORDS = set("auto bool char double float int long short signed unsigned void const constexpr "
                 "static inline extern thread_local mutable volatile".split())

STRIP = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'
                   r"'(?:\\.|[^'\\\n])*'", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|[^\s\w]")
USING_NS = re.compile(r"\busing\s+namespace\s+([\w:]+)\s*;")
STD_NAME = re.compile(r"\bstd\s*::\s*(\w+)")
# Members of the standard library's types and its integer types: a file that
# includes a standard header (or JUCE) has its own declarations of these.
STD_MEMBERS = set("""size data begin end rbegin rend cbegin cend empty clear push_back pop_back
emplace_back front back first second find insert erase count reset get release swap at resize
reserve capacity substr c_str length append compare str load store exchange lock unlock try_lock
join detach value has_value value_or emplace assign fill max_size key_type mapped_type
value_type iterator const_iterator size_type difference_type pointer reference type min max
lower_bound upper_bound contains wait notify_one notify_all size_t ptrdiff_t intptr_t uintptr_t
int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t offsetof""".split())
JUCE_WORDS = re.compile(r"^(juce|jassert|jassertfalse|DBG|JUCE_\w*)$")


def _strip(text):
    return STRIP.sub(lambda m: " " if m.group(0)[0] == "/" else '""', text)


class Source:
    """One file's includes, identifiers and declared names."""

    def __init__(self, path):
        try:
            with open(path, errors="replace") as f:
                raw = f.read()
        except FileNotFoundError:  # a generated source the build has not made
            raw = ""
        self.includes = INCLUDE.findall(raw)
        text = INCLUDE.sub(" ", _strip(raw))
        self.usings = set(USING_NS.findall(text))
        self.std_names = set(STD_NAME.findall(text))
        toks = TOKEN.findall(text)
        self.names = {t for i, t in enumerate(toks) if (t[0].isalpha() or t[0] == "_") and
                      t not in KEYWORDS and not (i > 1 and toks[i - 1] == "::" and toks[i - 2] == "std")}
        self.declares, self.declares_any, self.by_ns, self.opens = _declared(toks, text)
        self.unqualified = {t for i, t in enumerate(toks) if t in self.names and (i == 0 or toks[i - 1] != "::")}


def _declared(toks, text):
    out = set(re.findall(r"^\s*#\s*define\s+(\w+)", text, re.M))
    n = len(toks)
    # Only names of namespace or class scope: a local is no name a later file
    # of the batch could take.
    braces, parens, stmt = [], 0, 0
    anywhere, by_ns, opened, names = set(), {}, set(), []
    for i, t in enumerate(toks):
        nxt = toks[i + 1] if i + 1 < n else ""
        prev = toks[i - 1] if i else ""
        if t in (";", "}"):
            if t == "}" and braces:
                if braces.pop() == "n" and names:
                    names.pop()
            stmt = i + 1
            continue
        if t == "{":
            head = toks[stmt:i]
            if "namespace" in head or "extern" in head:
                braces.append("n")
            elif any(k in head for k in ("class", "struct", "union", "enum")) and "(" not in head and "=" not in head:
                braces.append("c")
            else:
                braces.append("")
            if "namespace" in head:
                ns = head[-1] if head[-1] != "namespace" else ""
                names.append(ns)
                opened.add(ns)
            elif braces[-1] == "n":
                names.append(names[-1] if names else "")
            stmt = i + 1
            continue
        if t in ("(", "["):
            parens += 1
        elif t in (")", "]"):
            parens = max(0, parens - 1)
        if prev == "::":
            continue
        if (t[0].isalpha() or t[0] == "_") and t not in KEYWORDS and (
                nxt in ("(", "=", ";", "{", "[", ",", ")") and
                (prev in TYPE_WORDS or prev in (">", "*", "&") or (prev[:1].isalpha() or prev[:1] == "_"))):
            anywhere.add(t)
        if parens or not all(braces):
            continue
        before = len(out)
        if t in KEYWORDS and t not in ("override", "final"):
            if t in ("class", "struct", "union", "enum") and nxt and nxt not in KEYWORDS:
                # A definition, not a forward declaration or a use.
                j = i + 1
                while j < n and toks[j] not in ("{", ";", "(", ")", ",", ">", "="):
                    j += 1
                if j < n and toks[j] == "{":
                    out.add(nxt)
            elif t == "enum" and nxt in ("class", "struct") and i + 2 < n:
                out.add(toks[i + 2])
            elif t == "using" and i + 2 < n and toks[i + 2] == "=":
                out.add(nxt)
            continue
        if not (t[0].isalpha() or t[0] == "_"):
            continue
        if nxt in ("(", "{") and prev in (":", ","):
            pass  # a constructor's member initialiser
        elif nxt == "(" and i + 2 < n and toks[i + 2] in ("*", "&"):
            pass  # the type of a function pointer
        elif nxt == "(":
            out.add(t)
        elif nxt in ("=", ";", "{", "[", ",") and (prev in TYPE_WORDS or prev in (">", "*", "&") or
                                                   (prev[:1].isalpha() or prev[:1] == "_") and prev not in KEYWORDS):
            out.add(t)
        if len(out) > before and names and names[-1] and all(b == "n" for b in braces):
            by_ns.setdefault(names[-1], set()).add(t)
    for m in re.finditer(r"\btypedef\b([^;]*);", text):
        words = re.findall(r"[A-Za-z_]\w*", m.group(1))
        if words:
            out.add(words[-1])
        out.update(re.findall(r"\(\s*\*\s*(\w+)\s*\)", m.group(1)))
    for m in re.finditer(r"\benum\b[^{;]*\{([^}]*)\}", text):
        out.update(re.findall(r"([A-Za-z_]\w*)\s*(?:=[^,]*)?(?:,|$)", m.group(1).strip()))
    out = {t for t in out if t[:1].isalpha() or t[:1] == "_"} - KEYWORDS
    return out, anywhere | out, by_ns, opened


class Tree:
    def __init__(self, top, juce_roots=()):
        self.top = top
        self.juce_roots = juce_roots
        self.sources = {}
        self.closures = {}
        self.juce = {}

    def _juce_closure(self, name):
        """The JUCE module headers a JUCE module header includes, itself too."""
        c = self.juce.get(name)
        if c is None:
            c = self.juce[name] = {name}
            for root in self.juce_roots:
                p = os.path.join(root, name)
                if os.path.isfile(p):
                    with open(p, errors="replace") as f:
                        for inner in re.findall(r"^\s*#\s*include\s*<(juce_[^>]+)>", f.read(), re.M):
                            c |= self._juce_closure(inner)
                    break
        return c

    def source(self, path):
        s = self.sources.get(path)
        if s is None:
            s = self.sources[path] = Source(path)
        return s

    def _resolve(self, kind, name, folder):
        for base in ([folder, self.top] if kind == '"' else [self.top]):
            p = os.path.realpath(os.path.join(base, name))
            # Build folders' files (JUCE's patched copy among them) are not ours.
            if os.path.isfile(p) and p.startswith(self.top + os.sep) and \
                    not os.path.relpath(p, self.top).startswith("build"):
                return p
        return None

    def closure(self, path):
        """(project headers, other headers by name) that path includes, at any depth."""
        c = self.closures.get(path)
        if c is not None:
            return c
        headers, other = set(), set()
        self.closures[path] = (headers, other)  # include cycles end here
        for kind, name in self.source(path).includes:
            h = self._resolve(kind, name, os.path.dirname(path))
            if h is None:
                other |= self._juce_closure(name) if name.startswith("juce_") else {name}
            elif h not in headers:
                headers.add(h)
                hh, ho = self.closure(h)
                headers |= hh
                other |= ho
        return headers, other


def batches(build):
    """Each unity batch of BUILD as its list of sources, in order."""
    out = []
    found = glob.glob(os.path.join(build, "**", "Unity", "unity_*_cxx.cxx"), recursive=True)
    found += glob.glob(os.path.join(build, "**", "Unity", "unity_*_c.c"), recursive=True)
    for u in sorted(found):
        with open(u) as f:
            files = re.findall(r'^#include\s+"([^"]+)"', f.read(), re.M)
        out.append([os.path.realpath(p) for p in files])
    return out


def _is_std(name):
    return "/" not in name and "." not in name or name.endswith(".h") and "/" not in name


def reasons(tree, batch):
    """{source: why} for each source of batch that could need an earlier one."""
    out = {}
    extra_h, extra_o, usings = set(), set(), set()
    for i, f in enumerate(batch):
        src = tree.source(f)
        own_h, own_o = tree.closure(f)
        if i:
            why = None
            own_decl = set(src.declares_any)
            own_names = set()
            own_usings = set(src.usings)
            for h in own_h:
                own_decl |= tree.source(h).declares_any
                own_names |= tree.source(h).names
                own_usings |= tree.source(h).usings
            decl = set()
            for h in extra_h - own_h - {f}:
                decl |= tree.source(h).declares
            lean = (src.names & decl) - own_decl
            if any(_is_std(o) or o.startswith("juce_") for o in own_o):
                lean -= STD_MEMBERS
            lean = sorted(lean)
            missing_ns = []
            for ns in sorted(usings - own_usings - src.opens):
                inside = set()
                for h in (extra_h | own_h) - {f}:
                    inside |= tree.source(h).by_ns.get(ns.split("::")[-1], set())
                # A namespace no project file declares in is another's: any use may need it.
                if not inside or src.unqualified & inside:
                    missing_ns.append(ns)
            if lean:
                why = "names " + " ".join(lean[:5])
            elif missing_ns:
                why = "using namespace " + " ".join(missing_ns)
            elif any(o.startswith("juce_") for o in extra_o - own_o) and \
                    any(JUCE_WORDS.match(t) for t in src.names):
                why = "JUCE headers"
            elif any(_is_std(o) for o in extra_o - own_o) and not any(_is_std(o) or o.startswith("juce_") for o in own_o):
                std_own = {os.path.splitext(o)[0] for o in own_o}
                loose = sorted(n for n in src.std_names if n not in own_names and n not in std_own)
                if loose:
                    why = "std::" + " std::".join(loose[:5])
            if why:
                out[f] = why
        extra_h.add(f)
        extra_h |= own_h
        extra_o |= own_o
        usings |= src.usings
        for h in own_h:
            usings |= tree.source(h).usings
    return out
