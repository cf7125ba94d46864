#!/usr/bin/env python3
"""Writes a reproducible code-like UTF-8 text for the benchmarks.

usage: gen-text.py OUT [--mib N] [--seed N] [--variants]

About 2 million lines of C++-like code with some Japanese comments and blank lines, LF
breaks, 100 MiB by default. The word "buffer" occurs about 450,000 times (also inside longer
names such as m_buffer and bufferSize), names starting with "buf" are common, and the literal
"frobnicateWidget" is rare (a few dozen times). The same seed always gives the same bytes.

--variants also writes the same text as OUT-sjis.txt (Shift_JIS), OUT-utf16.txt (UTF-16LE
with a byte-order mark) and OUT-crlf.txt (UTF-8 with CR LF breaks), OUT without its suffix.
"""
import argparse
import random


def make_names(rng):
    syllables = ["ka", "to", "ri", "mon", "del", "pra", "sun", "vex", "lo", "qua", "zen", "tor",
                 "mi", "sa", "pel", "dor", "ix", "um", "ber", "chi", "na", "wex", "gal", "fi"]
    names = set()
    while len(names) < 1500:
        n = "".join(rng.choice(syllables) for _ in range(rng.randint(2, 4)))
        if rng.random() < 0.4:
            n = n + rng.choice(["Count", "Size", "Index", "Name", "List", "Map", "Pos", "Text"])
        if rng.random() < 0.2:
            n = "m_" + n
        names.add(n)
    names = sorted(names)
    common = ["i", "j", "n", "count", "index", "text", "size", "result", "value", "line",
              "pos", "length", "data", "item", "node", "list", "map", "key", "name", "path"]
    buf = ["buffer", "buffer", "buffer", "m_buffer", "bufferSize", "buffers", "bufPos", "bufLen",
           "buf", "bufEnd"]
    return names, common, buf


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--mib", type=int, default=100)
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--variants", action="store_true")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    names, common, buf = make_names(rng)
    types = ["int", "bool", "QString", "auto", "double", "size_t", "char16_t", "Buffer *", "const QString &"]
    calls = ["insert", "remove", "append", "find", "update", "clear", "resize", "at", "push_back", "reset"]
    jp = ["文字列を検索する", "バッファの長さ", "行の先頭に戻る", "ここで置換する", "カーソルを動かす",
          "ファイルを読み込む", "エラーを報告する", "全角のテキスト"]
    words = ["the", "next", "line", "keeps", "this", "value", "until", "we", "move", "on", "when",
             "text", "is", "empty", "check", "first", "then", "read", "it", "again"]
    limit = args.mib * 1024 * 1024
    rare_every = 47_000  # about 45 rare lines in 100 MiB

    def ident():
        r = rng.random()
        if r < 0.147:
            return rng.choice(buf)
        if r < 0.45:
            return rng.choice(common)
        return rng.choice(names)

    def expr():
        r = rng.random()
        if r < 0.3:
            return str(rng.randint(0, 9999))
        if r < 0.6:
            return ident()
        return "%s(%s, %s)" % (ident(), ident(), ident())

    out = open(args.out, "w", encoding="utf-8", newline="\n")
    written = 0
    depth = 1
    lineno = 0
    chunk = []
    while written < limit:
        lineno += 1
        ind = "    " * depth
        r = rng.random()
        if lineno % rare_every == 0:
            s = "%sfrobnicateWidget(%s);" % (ind, ident())
        elif r < 0.06:
            s = ""
        elif r < 0.10:
            s = "%s// %s" % (ind, rng.choice(jp) if rng.random() < 0.4 else " ".join(rng.choice(words) for _ in range(rng.randint(3, 9))))
        elif r < 0.30:
            s = "%s%s %s = %s;" % (ind, rng.choice(types), ident(), expr())
        elif r < 0.42:
            s = "%sif (%s < %s) {" % (ind, ident(), expr())
            depth = min(depth + 1, 6)
        elif r < 0.52 and depth > 1:
            depth -= 1
            s = "    " * depth + "}"
        elif r < 0.60:
            s = "%sfor (int i = 0; i < %s; ++i)" % (ind, ident())
        elif r < 0.75:
            s = "%s%s.%s(%s, %s);" % (ind, ident(), rng.choice(calls), expr(), expr())
        elif r < 0.85:
            s = "%sreturn %s;" % (ind, expr())
        else:
            s = "%s%s = %s + %s;" % (ind, ident(), ident(), expr())
        line = s + "\n"
        n = len(line.encode("utf-8"))
        if written + n > limit:
            break
        chunk.append(line)
        written += n
        if len(chunk) >= 20000:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))
    out.close()
    if args.variants:
        write_variants(args.out)


def write_variants(path):
    stem = path[:-4] if path.endswith(".txt") else path
    variants = [
        (stem + "-sjis.txt", "shift_jis", "\n", b""),
        (stem + "-utf16.txt", "utf-16-le", "\n", b"\xff\xfe"),
        (stem + "-crlf.txt", "utf-8", "\r\n", b""),
    ]
    for name, encoding, nl, bom in variants:
        with open(path, "r", encoding="utf-8", newline="\n") as src, open(name, "wb") as dst:
            dst.write(bom)
            while True:
                block = src.read(1 << 20)
                if not block:
                    break
                if nl != "\n":
                    block = block.replace("\n", nl)
                dst.write(block.encode(encoding))


if __name__ == "__main__":
    main()
