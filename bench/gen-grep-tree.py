#!/usr/bin/env python3
"""Writes a reproducible source tree for the grep benchmarks.

usage: gen-grep-tree.py DIR [--files N] [--mib N] [--seed N]

10,000 files in 10 x 10 folders by default, about 300 MB in all, sizes spread from a few hundred
bytes to a few MB. Most files are C++-like UTF-8 code with some Japanese comments; about 3 % are
Japanese text in Shift_JIS, 2 % UTF-16LE with a byte-order mark, 1 % binary (random bytes with
some ASCII). The word "buffer" is common; "bufferSize" gives some 100,000+ matching lines; the
literal "frobnicateWidget" is rare (a few dozen lines). The same seed always gives the same bytes.
"""
import argparse
import importlib.util
import os
import random


def load_gen_text():
    """The word lists of gen-text.py, shared so that both benchmarks write the same kind of code."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen-text.py")
    found = importlib.util.spec_from_file_location("gen_text", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class CodeWriter:
    def __init__(self, rng):
        self.rng = rng
        self.names, self.common, self.buf = load_gen_text().make_names(rng)
        self.types = ["int", "bool", "QString", "auto", "double", "size_t", "char16_t", "Buffer *"]
        self.calls = ["insert", "remove", "append", "find", "update", "clear", "resize", "at"]
        self.jp = ["文字列を検索する", "バッファの長さ", "行の先頭に戻る", "ここで置換する",
                   "カーソルを動かす", "ファイルを読み込む", "エラーを報告する", "全角のテキスト"]
        self.words = ["the", "next", "line", "keeps", "this", "value", "until", "we", "move", "on",
                      "when", "text", "is", "empty", "check", "first", "then", "read", "it", "again"]
        self.lineno = 0

    def ident(self):
        r = self.rng.random()
        if r < 0.08:
            return self.rng.choice(self.buf)
        if r < 0.45:
            return self.rng.choice(self.common)
        return self.rng.choice(self.names)

    def expr(self):
        r = self.rng.random()
        if r < 0.3:
            return str(self.rng.randint(0, 9999))
        if r < 0.6:
            return self.ident()
        return "%s(%s, %s)" % (self.ident(), self.ident(), self.ident())

    def line(self, depth):
        rng = self.rng
        self.lineno += 1
        ind = "    " * depth
        if self.lineno % 140_000 == 0:
            return ind + "frobnicateWidget(%s);" % self.ident()
        r = rng.random()
        if r < 0.06:
            return ""
        if r < 0.12:
            return ind + "// " + " ".join(rng.choice(self.words) for _ in range(rng.randint(3, 9)))
        if r < 0.14:
            return ind + "// " + rng.choice(self.jp) + "。"
        if r < 0.40:
            return ind + "%s %s = %s;" % (rng.choice(self.types), self.ident(), self.expr())
        if r < 0.60:
            return ind + "%s.%s(%s);" % (self.ident(), rng.choice(self.calls), self.expr())
        if r < 0.72:
            return ind + "if (%s < %s) {" % (self.ident(), self.expr())
        if r < 0.82:
            return ind + "return %s;" % self.expr()
        if r < 0.92:
            return ind + "%s += %s;" % (self.ident(), self.expr())
        return ind + "}"

    def text(self, size):
        out = []
        n = 0
        depth = 1
        while n < size:
            s = self.line(depth)
            if s.endswith("{"):
                depth = min(depth + 1, 6)
            elif s.endswith("}"):
                depth = max(depth - 1, 1)
            out.append(s)
            n += len(s) + 1
        return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--files", type=int, default=10_000)
    ap.add_argument("--mib", type=int, default=286)  # about 300 MB
    ap.add_argument("--seed", type=int, default=20240612)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    code = CodeWriter(rng)
    # Sizes from a long-tailed spread, scaled to the total.
    raw = [rng.lognormvariate(0, 1.2) for _ in range(args.files)]
    scale = args.mib * 1024 * 1024 / sum(raw)
    sizes = [max(200, int(r * scale)) for r in raw]
    folders = [os.path.join(args.dir, "mod%02d" % a, "part%02d" % b) for a in range(10) for b in range(10)]
    for f in folders:
        os.makedirs(f, exist_ok=True)
    for i, size in enumerate(sizes):
        folder = folders[i % len(folders)]
        kind = rng.random()
        if kind < 0.01:
            data = bytes(rng.getrandbits(8) for _ in range(min(size, 200_000)))
            name = "blob%05d.bin" % i
        elif kind < 0.03:
            data = b"\xff\xfe" + code.text(size // 2).encode("utf-16-le")
            name = "wide%05d.txt" % i
        elif kind < 0.06:
            text = code.text(size).replace("バッファ", "ばっふぁ")
            data = text.encode("shift_jis")
            name = "sjis%05d.txt" % i
        else:
            data = code.text(size).encode("utf-8")
            name = "src%05d.%s" % (i, rng.choice(["cpp", "cpp", "h", "txt", "py"]))
        with open(os.path.join(folder, name), "wb") as fh:
            fh.write(data)


if __name__ == "__main__":
    main()
