#!/usr/bin/env python3
"""The fewest bytes that bring a terminal from one picture to another.

Reads two captures of a tmux pane (`tmux capture-pane -p -e -N`: the text
with the escape sequences of its colours) and prints the number of cells that
differ and the bytes it takes at least to write them, cell by cell, in the
colour encoding the captures show: for each run of changed cells one cursor
placement (ESC [ row ; column H), for each change of colour along them one
SGR sequence with just the colours that change (the terminal's colours are
taken to be unknown at the start), and each cell's character in UTF-8; where
writing the unchanged cells between two changed ones of a row over again is
shorter than placing the cursor, that is counted instead. A blank's
foreground does not count.

Usage: changed_cells.py BEFORE AFTER
"""

import re
import sys

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cells_of(text):
    """The rows of (character, foreground, background) of a capture."""
    rows = []
    for line in text.split("\n"):
        foreground = background = ("default",)
        row = []
        at = 0
        for match in SGR.finditer(line):
            row += [(ch, foreground, background) for ch in line[at : match.start()]]
            at = match.end()
            parameters = [int(p) if p else 0 for p in match.group(1).split(";")]
            i = 0
            while i < len(parameters):
                p = parameters[i]
                if p in (38, 48) and i + 1 < len(parameters):
                    if parameters[i + 1] == 5:
                        colour, i = ("256", parameters[i + 2]), i + 3
                    else:
                        colour, i = ("rgb",) + tuple(parameters[i + 2 : i + 5]), i + 5
                    if p == 38:
                        foreground = colour
                    else:
                        background = colour
                    continue
                if p == 0:
                    foreground = background = ("default",)
                elif p == 39:
                    foreground = ("default",)
                elif p == 49:
                    background = ("default",)
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    foreground = ("16", p)
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    background = ("16", p)
                i += 1
        row += [(ch, foreground, background) for ch in line[at:]]
        rows.append(row)
    return rows


def parameter(colour, background):
    kind = colour[0]
    if kind == "256":
        return ("48" if background else "38") + ";5;" + str(colour[1])
    if kind == "rgb":
        return ("48" if background else "38") + ";2;" + ";".join(map(str, colour[1:]))
    if kind == "16":
        return str(colour[1])
    return "49" if background else "39"


def same(a, b):
    if a[0] == " " and b[0] == " ":
        return a[2] == b[2]
    return a == b


def minimum(before, after):
    blank = (" ", ("default",), ("default",))
    changed = 0
    total = 0
    cursor = None
    colours = [None, None]  # foreground, background as the terminal has them

    def write(cell, state):
        """The bytes of writing one cell with the colours `state`, which it updates."""
        parameters = []
        if cell[0] != " " and cell[1] != state[0]:
            parameters.append(parameter(cell[1], False))
            state[0] = cell[1]
        if cell[2] != state[1]:
            parameters.append(parameter(cell[2], True))
            state[1] = cell[2]
        size = len("\x1b[" + ";".join(parameters) + "m") if parameters else 0
        return size + len(cell[0].encode("utf-8"))

    for r, row in enumerate(after):
        old = before[r] if r < len(before) else []
        for c, cell in enumerate(row):
            if same(old[c] if c < len(old) else blank, cell):
                continue
            changed += 1
            if cursor != (r, c):
                # A jump, or writing the unchanged cells between over again,
                # whichever is shorter.
                jump = len(f"\x1b[{r + 1};{c + 1}H")
                if cursor is not None and cursor[0] == r:
                    state = list(colours)
                    rewrite = sum(write(row[g], state) for g in range(cursor[1], c))
                    if rewrite < jump:
                        total += rewrite
                        colours = state
                        jump = 0
                total += jump
            total += write(cell, colours)
            cursor = (r, c + 1)
    return changed, total


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1], encoding="utf-8") as f:
        before = cells_of(f.read())
    with open(sys.argv[2], encoding="utf-8") as f:
        after = cells_of(f.read())
    changed, total = minimum(before, after)
    print(changed, total)


if __name__ == "__main__":
    main()
