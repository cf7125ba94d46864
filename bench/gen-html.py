#!/usr/bin/env python3
"""Writes a reproducible HTML text for the completion benchmarks.

usage: gen-html.py OUT [--mib N | --kib N] [--seed N] [--escaped-quotes]

Nested sections, tables and lists with attributes, text with apostrophes and quoted attribute values, and
unclosed elements (br, img, li, p), 100 MiB by default. The file ends inside a few open elements. The same seed
always gives the same bytes.
With --escaped-quotes: an attribute value that never closes, made of escaped apostrophes ("\\'"), then an element;
the worst case of a scan that reads such a value again after every quote.
"""
import argparse
import random


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--mib", type=int, default=100)
    ap.add_argument("--kib", type=int)
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--escaped-quotes", action="store_true")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    words = ["the", "editor", "opens", "large", "files", "and", "keeps", "every", "byte", "it's", "fast",
             "search", "replace", "grep", "tags", "don't", "lose", "anything", "when", "typing"]
    limit = args.kib * 1024 if args.kib else args.mib * 1024 * 1024
    if args.escaped_quotes:
        with open(args.out, "w", encoding="utf-8", newline="\n") as out:
            out.write("<div><p title='" + "\\'" * max(1, (limit - 24) // 2) + "><b>")
        return

    def text(n):
        return " ".join(rng.choice(words) for _ in range(n))

    out = open(args.out, "w", encoding="utf-8", newline="\n")
    out.write("<!DOCTYPE HTML>\n<html lang=\"en\">\n<head>\n\t<title>bench</title>\n</head>\n<body>\n")
    written = 0
    chunk = []
    while written < limit:
        r = rng.random()
        if r < 0.3:
            block = "<div class=\"section s%d\">\n\t<h2 id=\"h%d\">%s</h2>\n\t<p>%s<br>%s\n\t<p>%s</p>\n</div>\n" % (
                rng.randint(0, 99), rng.randint(0, 9999), text(4), text(12), text(8), text(10))
        elif r < 0.5:
            rows = "".join("\t<tr><td>%s</td><td><a href=\"/p/%d.html\" title=\"%s\">%s</a></td></tr>\n"
                           % (text(2), rng.randint(0, 9999), text(3), text(2)) for _ in range(rng.randint(2, 6)))
            block = "<table border=\"1\">\n%s</table>\n" % rows
        elif r < 0.7:
            items = "".join("\t<li>%s\n" % text(5) for _ in range(rng.randint(2, 6)))
            block = "<ul>\n%s</ul>\n" % items
        elif r < 0.85:
            block = "<p>%s <img src=\"img/%d.png\" alt=\"%s\"> %s</p>\n" % (text(6), rng.randint(0, 999), text(2), text(6))
        else:
            block = "<pre><code>if (a &lt; b &amp;&amp; c) { x = y &lt;&lt; 2; }</code></pre>\n"
        n = len(block.encode("utf-8"))
        if written + n > limit:
            break
        chunk.append(block)
        written += n
        if len(chunk) >= 5000:
            out.write("".join(chunk))
            chunk = []
    chunk.append("<div class=\"end\">\n<ul>\n\t<li><b>%s\n" % text(3))
    out.write("".join(chunk))
    out.close()


if __name__ == "__main__":
    main()
