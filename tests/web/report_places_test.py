#!/usr/bin/python3
"""The page's table of report places: for each call that passes its place on,
clang's place (where the call's expression begins) and GCC's (its opening
parenthesis), read from the source text."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web",
                    "report_places.py")

HEADER = """
struct Screen {
  void locate(int row, int column, SourcePlace where = SourcePlace::current());
};
Real store(Wide x,
           SourcePlace where = SourcePlace::current());
// void commented(SourcePlace where = SourcePlace::current());
"""

# Each line of calls, and the columns of clang's place and GCC's of each.
CALLS = [
    ("  c_.locate(1, 2);", [(3, 12)]),
    ("  s1.locate(1, 2);", [(3, 12)]),
    ("  p->locate(1, 2);", [(3, 12)]),
    ("  c_.self().locate(1, 2);", [(3, 19)]),
    ("  a_[i].locate(1, 2);", [(3, 15)]),
    ("  x = angulon::store(y);", [(7, 21)]),
    ("  x = store(store(y) + 1);", [(7, 12), (13, 18)]),
    ("  locate(1, 2);", [(3, 9)]),
    ("  if (a > b.locate(1, 2)) {}", [(11, 19)]),
]


class ReportPlaces(unittest.TestCase):
    def test_the_places_of_the_calls(self):
        with tempfile.TemporaryDirectory() as work:
            header = os.path.join(work, "screen.h")
            source = os.path.join(work, "calls.cpp")
            table = os.path.join(work, "table.cpp")
            with open(header, "w") as f:
                f.write(HEADER)
            lines = [call for call, _ in CALLS]
            lines += ['  text = "c_.locate(1, 2)";', "  // c_.locate(1, 2);", "  commented(1);"]
            with open(source, "w") as f:
                f.write("\n".join(lines) + "\n")
            subprocess.run([sys.executable, TOOL, table, header, "--", source], check=True)
            with open(table) as f:
                text = f.read()
        for number, (call, places) in enumerate(CALLS, 1):
            for clang, gcc in places:
                self.assertIn('{"calls.cpp", %d, %d, %d, %d},' % (number, clang, number, gcc),
                              text, call)
        # Nothing from the string, the comment or an undeclared function.
        self.assertIn("kReportPlaceCount = %d;" % sum(len(p) for _, p in CALLS), text)


if __name__ == "__main__":
    unittest.main()
