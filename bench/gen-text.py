#!/usr/bin/env python3
"""Writes a reproducible code-like UTF-8 text for the benchmarks.

usage: gen-text.py OUT [--mib N] [--seed N] [--variants] [--kind code|prose|csv]

About 2 million lines of C++-like code with some Japanese comments and blank lines, LF
breaks, 100 MiB by default. The word "buffer" occurs about 450,000 times (also inside longer
names such as m_buffer and bufferSize), names starting with "buf" are common, and the literal
"frobnicateWidget" is rare (a few dozen times). The same seed always gives the same bytes.

--kind prose writes English-like words instead, lines of 4 to 14 words (the letter "o" is one
unit in 15 or so, so a replace-all of it has hits from next to each other to many words apart);
--kind csv writes comma-separated records of short fields (a comma every few units).

--variants also writes the same text as OUT-sjis.txt (Shift_JIS), OUT-eucjp.txt (EUC-JP),
OUT-utf16.txt (UTF-16LE with a byte-order mark) and OUT-crlf.txt (UTF-8 with CR LF breaks), OUT
without its suffix.
"""
import argparse
import itertools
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
    ap.add_argument("--kind", choices=["code", "prose", "csv"], default="code")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    if args.kind != "code":
        write_lines(args.out, args.mib * 1024 * 1024, prose_line(rng) if args.kind == "prose" else csv_line(rng))
        if args.variants:
            write_variants(args.out)
        return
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


# Common English words, most frequent first; drawn with weights that fall as 1 / rank.
PROSE_WORDS = """the of and to a in is it you that he was for on are with as I his they be at one have this from
or had by hot word but what some we can out other were all there when up use your how said an each she which do
their time if will way about many then them write would like so these her long make thing see him two has look
more day could go come did number sound no most people my over know water than call first who may down side been
now find any new work part take get place made live where after back little only round man year came show every
good me give our under name very through just form sentence great think say help low line differ turn cause much
mean before move right boy old too same tell does set three want air well also play small end put home read hand
port large spell add even land here must big high such follow act why ask men change went light kind off need
house picture try us again animal point mother world near build self earth father head stand own page should
country found answer school grow study still learn plant cover food sun four between state keep eye never last
let thought city tree cross farm hard start might story saw far sea draw left late run don't while press close
night real life few north open seem together next white children begin got walk example ease paper group always
music those both mark often letter until mile river car feet care second book carry took science eat room friend
began idea fish mountain stop once base hear horse cut sure watch color face wood main enough plain girl usual
young ready above ever red list though feel talk bird soon body dog family direct pose leave song measure door
product black short numeral class wind question happen complete ship area half rock order fire south problem
piece told knew pass since top whole king space heard best hour better true during hundred five remember step
early hold west ground interest reach fast verb sing listen six table travel less morning ten simple several
vowel toward war lay against pattern slow center love person money serve appear road map rain rule govern pull
cold notice voice unit power town fine certain fly fall lead cry dark machine note wait plan figure star box noun
field rest correct able pound done beauty drive stood contain front teach week final gave green oh quick develop
ocean warm free minute strong special mind behind clear tail produce fact street inch multiply nothing course
stay wheel full force blue object decide surface deep moon island foot system busy test record boat common gold
possible plane stead dry wonder laugh thousand ago ran check game shape equate miss brought heat snow tire bring
yes distant fill east paint language among""".split()


def prose_line(rng):
    cum = list(itertools.accumulate(1.0 / (rank + 1) for rank in range(len(PROSE_WORDS))))

    def line():
        words = rng.choices(PROSE_WORDS, cum_weights=cum, k=rng.randint(4, 14))
        words[0] = words[0].capitalize()
        return " ".join(words) + rng.choice([".", ".", ".", ",", ";", "?", "!", ""]) + "\n"
    return line


def csv_line(rng):
    cities = ["Oslo", "Lima", "Kyoto", "Perth", "Quito", "Turin", "Delft", "Izmir", "Cork", "Nice"]

    def line():
        fields = [str(rng.randint(1, 999999)), rng.choice(cities), "%d.%02d" % (rng.randint(0, 9999), rng.randint(0, 99)),
                  str(rng.randint(0, 99)), rng.choice(["A", "B", "C", "", "X1"]), str(rng.randint(1900, 2030)),
                  "%d" % rng.randint(-500, 500), rng.choice(["y", "n", ""])]
        return ",".join(fields) + "\n"
    return line


def write_lines(path, limit, line):
    """Lines from line() until the next would pass limit bytes."""
    written = 0
    chunk = []
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        while True:
            s = line()
            n = len(s.encode("utf-8"))
            if written + n > limit:
                break
            chunk.append(s)
            written += n
            if len(chunk) >= 20000:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))


def write_variants(path):
    stem = path[:-4] if path.endswith(".txt") else path
    variants = [
        (stem + "-sjis.txt", "shift_jis", "\n", b""),
        (stem + "-eucjp.txt", "euc_jp", "\n", b""),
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
