#!/usr/bin/env python3
"""Writes reproducible inputs for the outline, Markdown and tags benchmarks.

usage: gen-lang.py cpp|md|tags OUT [--mib N] [--lines N] [--seed N]

cpp:  C++ with namespaces, classes with inline members, out-of-class members, free functions, templates,
      enums, comments and directives; about one function per 12 lines. --mib sets the size (default 100).
md:   Markdown with headings of both kinds, paragraphs with emphasis, links, images and code spans, nested
      lists, code blocks, quotes and rules. --mib sets the size (default 100).
tags: a sorted ctags file of --lines entries (default 1,000,000) as universal-ctags writes it, with names
      "name000000" upwards, so that the first and last names are known.
The same seed always gives the same bytes.
"""
import argparse
import random

SYL = ["ka", "to", "ri", "mon", "del", "pra", "sun", "vex", "lo", "qua", "zen", "tor", "mi", "sa", "pel", "dor"]


def word(rng, cap=False):
    w = "".join(rng.choice(SYL) for _ in range(rng.randint(2, 3)))
    return w.capitalize() if cap else w


def cpp(rng, limit, out):
    written = 0
    n = 0
    while written < limit:
        n += 1
        cls = word(rng, True) + str(n)
        parts = []
        parts.append("// %s: %s %s\n#include <vector>\n/* block comment: it's (not) {code} */\n" % (cls, word(rng), word(rng)))
        parts.append("namespace %s {\n\nenum %sKind { First, Second, Third };\n\n" % (word(rng), cls))
        parts.append("template <class T>\nclass %s : public Base<T>, private Other {\npublic:\n" % cls)
        parts.append("    %s() : m_value(0), m_count(1) {}\n    virtual ~%s() {}\n" % (cls, cls))
        for _ in range(rng.randint(2, 5)):
            m = word(rng)
            parts.append("    int %s(int a, const std::string &s) const\n    {\n"
                         "        if (a > 0) { return a * 2; }\n        return static_cast<int>(s.size()) + m_value;\n    }\n" % m)
        parts.append("    void declared(int x);\n    bool operator==(const %s &o) const { return m_value == o.m_value; }\n"
                     "private:\n    int m_value;\n    int m_count{0};\n};\n\n" % cls)
        for _ in range(rng.randint(1, 3)):
            parts.append("void %s::%s(int x, char *buffer)\n{\n    for (int i = 0; i < x; ++i)\n        buffer[i] = 'a';\n"
                         "    // done\n}\n\n" % (cls, word(rng)))
        parts.append("} // namespace\n\n")
        parts.append("static double %s(double v, double w)\n{\n    return v / w; /* ratio */\n}\n\n" % word(rng))
        s = "".join(parts)
        out.write(s)
        written += len(s.encode())


def inline(rng):
    r = rng.random()
    w = " ".join(word(rng) for _ in range(rng.randint(3, 9)))
    if r < 0.2:
        return "%s **%s** %s" % (w, word(rng), word(rng))
    if r < 0.35:
        return "%s *%s* and `%s < %s`" % (w, word(rng), word(rng), word(rng))
    if r < 0.5:
        return "%s [%s](http://example.com/%s \"%s\")" % (w, word(rng), word(rng), word(rng))
    if r < 0.55:
        return "%s ![%s](%s.png =32x32)" % (w, word(rng), word(rng))
    if r < 0.6:
        return w + " <http://example.com/x>  "
    return w + "."


def md(rng, limit, out):
    written = 0
    while written < limit:
        parts = []
        r = rng.random()
        if r < 0.15:
            parts.append("#" * rng.randint(1, 4) + " " + word(rng, True) + " " + word(rng) + "\n\n")
        elif r < 0.2:
            parts.append(word(rng, True) + " " + word(rng) + "\n" + rng.choice("=-") * rng.randint(3, 20) + "\n\n")
        elif r < 0.45:
            for _ in range(rng.randint(1, 5)):
                parts.append(inline(rng) + "\n")
            parts.append("\n")
        elif r < 0.65:
            for _ in range(rng.randint(2, 6)):
                indent = rng.choice(["", "", "  "])
                marker = rng.choice(["* ", "- ", "1. "])
                parts.append(indent + marker + inline(rng) + "\n")
            parts.append("\n")
        elif r < 0.8:
            for _ in range(rng.randint(2, 6)):
                parts.append("    if (a < b && c) { call(%s); }\n" % word(rng))
            parts.append("\n")
        elif r < 0.9:
            parts.append("> " + inline(rng) + "\n> " + inline(rng) + "\n\n")
        else:
            parts.append("---\n\n")
        s = "".join(parts)
        out.write(s)
        written += len(s.encode())


def tags(rng, lines, out):
    out.write("!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n")
    out.write("!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n")
    out.write("!_TAG_PROGRAM_NAME\tUniversal Ctags\t/Derived from Exuberant Ctags/\n")
    chunk = []
    for i in range(lines):
        name = "name%06d" % i
        d = "src/%s/%s.cpp" % (word(rng), word(rng))
        chunk.append("%s\t%s\t/^int %s(int a, int b) { return a \\/ b; }$/;\"\tf\ttyperef:typename:int\n" % (name, d, name))
        if len(chunk) >= 10000:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kind", choices=["cpp", "md", "tags"])
    ap.add_argument("out")
    ap.add_argument("--mib", type=int, default=100)
    ap.add_argument("--lines", type=int, default=1000000)
    ap.add_argument("--seed", type=int, default=20240611)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    with open(args.out, "w", encoding="utf-8", newline="\n") as out:
        if args.kind == "cpp":
            cpp(rng, args.mib * 1024 * 1024, out)
        elif args.kind == "md":
            md(rng, args.mib * 1024 * 1024, out)
        else:
            tags(rng, args.lines, out)


if __name__ == "__main__":
    main()
