#!/usr/bin/env python3
"""Writes a reproducible minified-JavaScript-like file: one very long line and a final LF.

usage: gen-minified.py OUT [--mb N] [--seed N]

N million bytes (5 by default) of short names, calls, strings, numbers and balanced brackets,
as a bundler leaves them. The same seed always gives the same bytes.
"""
import argparse
import random


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--mb", type=float, default=5)
    ap.add_argument("--seed", type=int, default=20240612)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    limit = int(args.mb * 1000 * 1000)
    names = ["a", "b", "c", "e", "n", "r", "t", "o", "i", "s", "u", "l", "f", "d", "p", "h", "m",
             "_", "$", "Te", "Ne", "fn", "ke", "Qe", "wt", "xt", "length", "push", "call", "apply",
             "prototype", "exports", "default", "value", "enumerable", "configurable"]
    strings = ['"use strict"', '"object"', '"function"', "'undefined'", '"Symbol.iterator"',
               '"Cannot call a class as a function"', "'px'", '""']

    def name():
        return rng.choice(names)

    def expr(depth):
        r = rng.random()
        if depth > 3 or r < 0.25:
            return name()
        if r < 0.35:
            return str(rng.randint(0, 999))
        if r < 0.45:
            return rng.choice(strings)
        if r < 0.65:
            return "%s(%s)" % (name(), ",".join(expr(depth + 1) for _ in range(rng.randint(0, 3))))
        if r < 0.75:
            return "%s[%s]" % (name(), expr(depth + 1))
        if r < 0.85:
            return "%s?%s:%s" % (expr(depth + 1), expr(depth + 1), expr(depth + 1))
        return "%s.%s" % (name(), name())

    def statement():
        r = rng.random()
        if r < 0.3:
            return "var %s=%s;" % (name(), expr(0))
        if r < 0.5:
            return "%s=%s;" % (name(), expr(0))
        if r < 0.7:
            return "if(%s){%s}" % (expr(1), ";".join(expr(1) for _ in range(rng.randint(1, 3))))
        if r < 0.85:
            return "function %s(%s){return %s}" % (name(), ",".join(name() for _ in range(rng.randint(0, 3))),
                                                   expr(0))
        return "for(var %s=0;%s<%s.length;%s++){%s}" % (name(), name(), name(), name(), expr(1))

    parts = ["!function(e,t){"]
    size = len(parts[0])
    tail = "}(this,{});\n"
    while True:
        s = statement()
        if size + len(s) + len(tail) > limit:
            break
        parts.append(s)
        size += len(s)
    # Empty statements fill up to the exact size.
    parts.append(";" * (limit - size - len(tail)))
    text = "".join(parts)
    with open(args.out, "w", encoding="ascii", newline="\n") as out:
        out.write(text + tail)


if __name__ == "__main__":
    main()
