#!/usr/bin/python3
"""Writes the table of report places for the page's build.

An error report's address comes from the place in the source that raised the
error: the line and column of the call that passed its place on (the
functions whose last parameter is `SourcePlace where = SourcePlace::current()`).
The native build's compiler (GCC) gives a call's place as the position of its
opening parenthesis; Emscripten's compiler (clang) gives the position where
the call's expression begins (`c_` in `c_.runProgram("x")`). This tool reads
the sources and writes, for every such call, clang's place and GCC's, so that
the page shows the native addresses.

Usage: report_places.py OUTPUT.cpp HEADER... -- SOURCE...
The headers declare the functions; the sources (headers included) hold the
calls.
"""

import os
import re
import sys


def blank_comments_and_strings(text):
    """The text with comments and string and character literals blanked to
    spaces, line breaks kept, so that every position stays where it was."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def declared_names(headers):
    names = set()
    pattern = re.compile(r"(~?[A-Za-z_]\w*)\s*\([^;{}]*?SourcePlace\s+\w+\s*=\s*SourcePlace::current\(\)")
    for header in headers:
        with open(header, encoding="utf-8") as f:
            text = blank_comments_and_strings(f.read())
        for match in pattern.finditer(text):
            if match.group(1) != "current":
                names.add(match.group(1))
    return names


CLOSING = {")": "(", "]": "[", ">": "<"}


def skip_space_back(text, i):
    while i >= 0 and text[i].isspace():
        i -= 1
    return i


def ends_number(text, i):
    """Whether the word that ends just before `i` is a number (`1` in `1.5`),
    not a name (`s1` in `s1.locate`): a number begins with a digit."""
    j = i - 1
    while j >= 0 and (text[j].isalnum() or text[j] == "_"):
        j -= 1
    return j + 1 < i and text[j + 1].isdigit()


def expression_start(text, at):
    """Where the postfix expression that ends with the name at `at` begins:
    back over `.`, `->` and `::` and the operands before them (names, calls,
    subscripts, template arguments)."""
    start = at
    while True:
        i = skip_space_back(text, start - 1)
        if i >= 1 and text[i - 1:i + 1] in ("->", "::"):
            i -= 2
        elif i >= 0 and text[i] == "." and not ends_number(text, i):
            i -= 1
        else:
            return start
        i = skip_space_back(text, i)
        operand_end = i
        while i >= 0 and text[i] in CLOSING:
            closing, opening, depth = text[i], CLOSING[text[i]], 0
            while i >= 0:
                depth += (text[i] == closing) - (text[i] == opening)
                if depth == 0:
                    break
                i -= 1
            i = skip_space_back(text, i - 1)
        j = i
        while j >= 0 and (text[j].isalnum() or text[j] == "_"):
            j -= 1
        if j == operand_end:
            return start  # no operand of a kind read here
        start = j + 1


def place(text, at):
    line = text.count("\n", 0, at) + 1
    column = at - (text.rfind("\n", 0, at) + 1) + 1
    return line, column


def main():
    args = sys.argv[1:]
    if len(args) < 3 or "--" not in args:
        print(__doc__, file=sys.stderr)
        return 2
    output = args[0]
    split = args.index("--")
    names = declared_names(args[1:split])
    if not names:
        print("report_places.py: no function takes a SourcePlace", file=sys.stderr)
        return 1
    call = re.compile(r"\b(%s)\s*\(" % "|".join(sorted(names)))
    entries = set()
    for source in args[split + 1:]:
        with open(source, encoding="utf-8") as f:
            text = blank_comments_and_strings(f.read())
        for match in call.finditer(text):
            clang = place(text, expression_start(text, match.start(1)))
            gcc = place(text, match.end() - 1)
            if clang != gcc:
                entries.add((os.path.basename(source),) + clang + gcc)
    with open(output, "w", encoding="utf-8") as f:
        f.write("// Made by web/report_places.py from the sources: the report places of\n"
                "// their calls as clang gives them and as GCC does.\n"
                "#include \"console/error.h\"\n\n"
                "namespace angulon {\n\nextern const ReportPlace kReportPlaces[];\n"
                "extern const std::size_t kReportPlaceCount;\n\n"
                "const ReportPlace kReportPlaces[] = {\n")
        for e in sorted(entries):
            f.write('    {"%s", %d, %d, %d, %d},\n' % e)
        f.write("};\nconst std::size_t kReportPlaceCount = %d;\n\n}  // namespace angulon\n"
                % len(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
