/*
 * Checks the terminal back end in both directions: bytes from a terminal into keys, and a drawn
 * screen into the bytes that show it. The key tests pass lists of reads through one decoder per
 * case and compare the keys that come out as text. The render tests draw on a Screen, turn it into
 * a frame of character cells and look at single cells, or compare the exact escape sequences that
 * lead from one frame to the next. Colour and terminal choices are checked from plain values and
 * names. Rows and columns count from 1 throughout.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/backends/terminal/terminal_keys.h"
#include "console/backends/terminal/terminal_render.h"
#include "console/keys.h"
#include "console/screen.h"

namespace angulon {
namespace {

// ---------------------------------------------------------------- keys

Key ch(int code) {
  return Key{Key::Kind::kCharacter, static_cast<std::uint8_t>(code)};
}
// For keys that have no character: the code is then a scan code, so scan(72) is cursor up while
// ch(72) is the letter H.
Key scan(int code) {
  return Key{Key::Kind::kExtended, static_cast<std::uint8_t>(code)};
}

// Stands between two reads where no further byte came within the timeout.
const std::string kPause = "<pause>";

// Each string is one read. The same decoder takes them all, so bytes held back from one read can
// be completed by the next, as a split sequence needs. The keys are drained after each step, and
// what is still held at the end gives no key: a lone ESC without a pause decodes to nothing.
std::vector<Key> decode(const std::vector<std::string>& reads) {
  TerminalKeyDecoder decoder;
  std::vector<Key> keys;
  for (const std::string& read : reads) {
    if (read == kPause) {
      // The marker is never fed as bytes; it tells the decoder that its wait for the rest of a
      // sequence is over.
      decoder.expire();
    } else {
      decoder.feed(read);
    }
    while (auto key = decoder.next()) keys.push_back(*key);
  }
  return keys;
}

// The first keys and how many there are.
std::string describe(const std::vector<Key>& keys) {
  // Keeps a failure readable when a long sequence leaks out as characters: 4 MB of digits would
  // print 40 entries and then "... 4194304 keys". The total is added only beyond 40 keys, so
  // shorter lists are compared in full, while longer ones are compared by their first 40 keys and
  // their count.
  constexpr std::size_t kShown = 40;
  std::string out;
  for (std::size_t i = 0; i < keys.size() && i < kShown; ++i) {
    out += keys[i].kind == Key::Kind::kExtended ? "scan " : "char ";
    out += std::to_string(keys[i].code) + "; ";
  }
  if (keys.size() > kShown) out += "... " + std::to_string(keys.size()) + " keys";
  return out;
}

// The reads go in one after another, and the keys are all that may come out of them; an empty list
// demands that nothing does.
struct KeyCase {
  const char* what;
  std::vector<std::string> reads;
  std::vector<Key> keys;
};

// Compares descriptions instead of keys, so a mismatch prints as "scan 72; " against "char 65; ".
// EXPECT lets the remaining cases run after a failure, and the case's name tells which one it was.
void checkCases(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    EXPECT_EQ(describe(decode(c.reads)), describe(c.keys)) << c.what;
  }
}

TEST(TerminalKeys, Characters) {
  // Some literals are split because a hex escape takes in as many hex digits as follow: "\xff" and
  // "a" written together would be one escape. The NUL needs std::string(1, '\0'), since a plain
  // literal would end before it. The overlong forms both carry the bits of 0x41: C1 81 in two
  // bytes, E0 81 81 in three.
  checkCases({
      {"letters, digits, signs", {"aZ1 ~"}, {ch('a'), ch('Z'), ch('1'), ch(' '), ch('~')}},
      {"Enter is CR, and LF too", {"\r\n"}, {ch(13), ch(13)}},
      {"Backspace is DEL or BS", {"\x7f\x08"}, {ch(8), ch(8)}},
      {"Tab", {"\t"}, {ch(9)}},
      {"Ctrl with letters, Ctrl-C among them", {"\x01\x03\x1a"}, {ch(1), ch(3), ch(26)}},
      {"Ctrl+@ has no character", {std::string(1, '\0')}, {scan(3)}},
      {"UTF-8 to code page 437",
       {"\xc3\xa4\xce\xb1\xc3\x9f\xcf\x84\xe2\x96\x91"},
       {ch(132), ch(224), ch(225), ch(231), ch(176)}},
      {"a character split over reads", {"\xe2", "\x96", "\x91"}, {ch(176)}},
      {"a character code page 437 lacks is dropped",
       {"\xe2\x82\xac"
        "x"},
       {ch('x')}},
      {"broken UTF-8 is dropped",
       {"\xff"
        "a\xc3"
        "b"},
       {ch('a'), ch('b')}},
      {"an unfinished character is dropped at the pause", {"\xce", kPause, "b"}, {ch('b')}},
      // The strict decoder of the key scripts and the window: an overlong
      // "A" is no character, and the byte after a broken beginning starts
      // afresh.
      {"overlong forms are dropped", {"\xc1\x81\xe0\x81\x81x"}, {ch('x')}},
      {"a broken beginning leaves the next character whole",
       {"\xe2\x82"
        "A"},
       {ch('A')}},
  });
}

// An ESC byte may be the key itself or the beginning of a sequence, and only what follows, or a
// pause, decides. A second ESC or a control code settles the first one as a key at once, so ESC
// ESC [ A is Esc and then cursor up. At the pause, ESC [ and ESC O still have a meaning as Alt
// keys, but ESC [ 1 ; 5 has none and is dropped.
TEST(TerminalKeys, EscIsToldFromSequencesByThePause) {
  checkCases({
      {"Esc alone waits for the pause", {"\x1b"}, {}},
      {"Esc", {"\x1b", kPause}, {ch(27)}},
      {"Esc twice", {"\x1b\x1b", kPause}, {ch(27), ch(27)}},
      {"Esc, then a key", {"\x1b", kPause, "a"}, {ch(27), ch('a')}},
      {"Esc, then cursor up at once", {"\x1b\x1b[A"}, {ch(27), scan(72)}},
      {"Esc before a control code", {"\x1b\x03"}, {ch(27), ch(3)}},
      {"a sequence split over reads", {"\x1b", "[", "1;5", "C"}, {scan(116)}},
      {"ESC [ alone is Alt+[", {"\x1b[", kPause}, {scan(26)}},
      {"ESC O alone is Alt+O", {"\x1bO", kPause}, {scan(24)}},
      {"an unfinished sequence is dropped", {"\x1b[1;5", kPause, "x"}, {ch('x')}},
  });
  // holding() speaks of unfinished bytes, not of keys waiting to be fetched: after "5A" completes
  // Ctrl with cursor up it is already false, although the key is still in the queue. While the
  // sequence is unfinished, next() has nothing to give.
  TerminalKeyDecoder decoder;
  decoder.feed("\x1b[1;");
  EXPECT_TRUE(decoder.holding());
  EXPECT_FALSE(decoder.next());
  decoder.feed("5A");
  EXPECT_FALSE(decoder.holding());
  EXPECT_EQ(decoder.next(), scan(141));
}

// The number after the semicolon is 1 plus the modifiers, with Shift as 1, Alt as 2 and Ctrl as 4:
// 5 is Ctrl, 3 is Alt, and 7 is Alt with Ctrl, which gives the Alt code 155. In rxvt's forms the
// final byte is the modifier. There $ ends a key only right after a plain number; in ESC [ 1 ; 2 $
// y it is an intermediate byte, and the sequence runs on to the y.
TEST(TerminalKeys, EditingAndCursorKeys) {
  checkCases({
      {"cursor keys", {"\x1b[A\x1b[B\x1b[D\x1b[C"}, {scan(72), scan(80), scan(75), scan(77)}},
      {"cursor keys, application mode",
       {"\x1bOA\x1bOB\x1bOD\x1bOC"},
       {scan(72), scan(80), scan(75), scan(77)}},
      {"Home and End, four forms each",
       {"\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~"},
       {scan(71), scan(71), scan(71), scan(71), scan(79), scan(79), scan(79), scan(79)}},
      {"Insert, Delete, Page Up, Page Down",
       {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
       {scan(82), scan(83), scan(73), scan(81)}},
      {"Ctrl forms",
       {"\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[1;5A\x1b[3;5~"},
       {scan(115), scan(116), scan(117), scan(118), scan(119), scan(141), scan(147)}},
      {"Alt forms", {"\x1b[1;3A\x1b[1;3B\x1b[5;3~"}, {scan(152), scan(160), scan(153)}},
      {"Shift adds nothing to a cursor key", {"\x1b[1;2A\x1b[1;2H"}, {scan(72), scan(71)}},
      {"Alt wins over Ctrl", {"\x1b[1;7D"}, {scan(155)}},
      {"rxvt's Ctrl forms", {"\x1bOd\x1bOc\x1b[2^"}, {scan(115), scan(116), scan(146)}},
      {"rxvt's Shift and Ctrl+Shift forms",
       {"\x1b[2$\x1b[3$\x1b[7$\x1b[8$\x1b[3@"},
       {scan(82), scan(83), scan(71), scan(79), scan(147)}},
      {"a $ after more than a number", {"\x1b[?2$y\x1b[1;2$yx"}, {ch('x')}},
      {"Shift+Tab", {"\x1b[Z"}, {scan(15)}},
      {"Enter on the keypad", {"\x1bOM"}, {ch(13)}},
  });
}

// The numbers of the ~ forms have gaps (15 is followed by 17, 21 by 23), and the scan codes jump
// as well, from 68 for F10 to 133 for F11, so neither can be computed by simply counting on. The
// Linux console's ESC [ [ A needs a case of its own: taken as an ordinary sequence it would end at
// the second bracket and leave a typed A behind.
TEST(TerminalKeys, FunctionKeys) {
  checkCases({
      {"F1-F4, SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {scan(59), scan(60), scan(61), scan(62)}},
      {"F1-F4, VT220",
       {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"},
       {scan(59), scan(60), scan(61), scan(62)}},
      {"F5-F12",
       {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
       {scan(63), scan(64), scan(65), scan(66), scan(67), scan(68), scan(133), scan(134)}},
      {"the Linux console's F1 and F5", {"\x1b[[A\x1b[[E"}, {scan(59), scan(63)}},
      {"Shift, Ctrl, Alt with F1",
       {"\x1b[1;2P\x1b[1;5P\x1b[1;3P"},
       {scan(84), scan(94), scan(104)}},
      {"Ctrl+F5, Ctrl+F10", {"\x1b[15;5~\x1b[21;5~"}, {scan(98), scan(103)}},
      {"Shift, Ctrl, Alt with F11 and F12",
       {"\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;3~"},
       {scan(135), scan(136), scan(137), scan(140)}},
  });
}

// A terminal sends Alt as an ESC before the character, and the key found is the one on the
// keyboard, not the character: q and Q both give 16, and the backslash and the bar both give 43.
// The digits run from 120 for 1 to 129 for 0, with the minus and equals signs next at 130 and 131.
TEST(TerminalKeys, AltWithAKey) {
  checkCases({
      {"the rows of letters",
       {"\x1bq\x1bp\x1b"
        "a\x1bl\x1bz\x1bm"},
       {scan(16), scan(25), scan(30), scan(38), scan(44), scan(50)}},
      {"with Shift, the same key", {"\x1bQ\x1bq"}, {scan(16), scan(16)}},
      // ESC ], ESC P, ESC X, ESC ^ and ESC _ begin strings when more follows.
      {"the letters and signs that begin strings, at the pause",
       {"\x1b]", kPause, "\x1bP", kPause, "\x1bX", kPause, "\x1b^", kPause, "\x1b_", kPause},
       {scan(27), scan(25), scan(45), scan(125), scan(130)}},
      {"digits",
       {"\x1b"
        "1\x1b"
        "0"},
       {scan(120), scan(129)}},
      {"signs",
       {"\x1b\\\x1b|\x1b-\x1b=\x1b;"},
       {scan(43), scan(43), scan(130), scan(131), scan(39)}},
  });
}

// A sequence without a meaning has to be swallowed through its final byte, or its digits would
// arrive as typed characters. A control code inside it breaks it off and still counts as a key.
// ESC [ ! 1 A is malformed, yet it is skipped up to the A and must not pass for cursor up.
TEST(TerminalKeys, UnknownSequencesAreDroppedWhole) {
  checkCases({
      {"bracketed paste marks", {"\x1b[200~x\x1b[201~"}, {ch('x')}},
      {"a terminal's answer", {"\x1b[?1;2cy"}, {ch('y')}},
      {"focus reports", {"\x1b[I\x1b[O"}, {}},
      {"a mouse report", {"\x1b[<0;10;5M", "z"}, {ch('z')}},
      {"a sequence broken by a control code", {"\x1b[1\x03"}, {ch(3)}},
      {"a parameter after an intermediate byte", {"\x1b[!1Ax"}, {ch('x')}},
  });
}

TEST(TerminalKeys, StringsReportsAndLongSequencesGiveNoKeys) {
  // ESC [ and 4,194,304 digits in a single read, with no final byte, so that each case can choose
  // the ending: a control code, which survives as a key, a ~, or the pause. None of the digits may
  // come out.
  const std::string long_csi = "\x1b[" + std::string(4 << 20, '1');
  checkCases({
      {"a colour answer ended by BEL", {"\x1b]11;rgb:0000/0000/0000\a1"}, {ch('1')}},
      {"a colour answer ended by ST", {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\a"}, {ch('a')}},
      {"DCS", {"\x1bP1$r0m\x1b\\b"}, {ch('b')}},
      {"SOS, PM and APC", {"\x1bXsos\a\x1b^pm\x1b\\\x1b_Gi=1;OK\x1b\\c"}, {ch('c')}},
      {"text of any bytes, a string within a string",
       {"\x1b]2;\xe2\x96\x91\x01\x1b]0;x\ad"},
       {ch('d')}},
      {"ESC ends a string and begins a sequence", {"\x1b]11;x\x1b[A"}, {scan(72)}},
      {"a string split over reads",
       {"\x1b", "]", "11;rgb:00", "00/0000/0000\x1b", "\\", "e"},
       {ch('e')}},
      {"an unfinished string is dropped at the pause", {"\x1b]11;rgb", kPause, "f"}, {ch('f')}},
      {"X10 mouse reports, bytes of any value",
       {"\x1b[M !!\x1b[M#\xff\x7f", "\x1b[M", "a", "bcg"},
       {ch('g')}},
      {"SGR mouse reports, pressed and released", {"\x1b[<0;200;50M\x1b[<0;200;50mh"}, {ch('h')}},
      {"a sequence too long to be a key", {"\x1b[" + std::string(40, '1') + ";5Ai"}, {ch('i')}},
      {"a long sequence broken by a control code", {long_csi, "\x03"}, {ch(3)}},
      {"4 MB of one sequence", {long_csi, "~", "j"}, {ch('j')}},
      {"4 MB of a sequence never ended, then the pause", {long_csi, kPause, "k"}, {ch('k')}},
      {"4 MB of a string", {"\x1b]" + std::string(4 << 20, 'x') + "\al"}, {ch('l')}},
  });
}

// Both stores must be emptied: the finished keys a and b, and the held ESC [. Were the latter
// kept, the A fed next would complete cursor up instead of being a letter.
TEST(TerminalKeys, ClearForgetsHeldBytesAndKeys) {
  TerminalKeyDecoder decoder;
  decoder.feed("ab\x1b[");
  decoder.clear();
  EXPECT_FALSE(decoder.holding());
  EXPECT_FALSE(decoder.next());
  decoder.feed("A");
  EXPECT_EQ(decoder.next(), ch('A'));
}

// ---------------------------------------------------------------- render

}  // namespace

// GoogleTest finds this by the argument's namespace, so it stands outside the unnamed one, where
// that lookup would miss it. A yellow A on black prints as 'A' (U+41) in 255,255,85 on 0,0,0. The
// stream is set back to decimal because the base would otherwise stay hexadecimal for what is
// printed later.
void PrintTo(const TerminalCell& cell, std::ostream* os) {
  std::string text;
  appendUtf8(text, cell.ch);
  auto rgb = [](Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  *os << "'" << text << "' (U+" << std::hex << static_cast<unsigned>(cell.ch) << std::dec << ") in "
      << rgb(cell.foreground) << " on " << rgb(cell.background);
}

namespace {

const Palette& palette() {
  return standardPalette();
}
const Rgb kBlack = standardPalette()[0];

// The frame lies row after row, counted from 0: with 80 columns, row 3, column 5 is element 2 * 80
// + 4 = 164. There is no range check, so row and column must be at least 1.
TerminalCell cellOf(const TerminalFrame& frame, int row, int column) {
  return frame[(row - 1) * kTextColumns + (column - 1)];
}

// A blank cell has the background colour as its foreground too, which makes blanks compare equal
// whatever colour was last in use.
TEST(TerminalRender, TextAndBlankCells) {
  Screen s;
  s.setGraphicsScreen();
  s.paintCell(3, 5, 'A', 14);
  s.paintCell(3, 6, 224, 13);  // the alpha
  s.paintCell(3, 7, 16, 15);   // the right-pointing triangle
  s.paintCell(3, 8, 219, 9);   // a full block is a glyph like any other
  const TerminalFrame f = renderFrame(s);
  EXPECT_EQ(cellOf(f, 3, 5), (TerminalCell{U'A', palette()[14], kBlack}));
  EXPECT_EQ(cellOf(f, 3, 6), (TerminalCell{U'\u03B1', palette()[13], kBlack}));
  EXPECT_EQ(cellOf(f, 3, 7), (TerminalCell{U'\u25B6', palette()[15], kBlack}));
  EXPECT_EQ(cellOf(f, 3, 8), (TerminalCell{U'\u2588', palette()[9], kBlack}));
  EXPECT_EQ(cellOf(f, 3, 9), (TerminalCell{U' ', kBlack, kBlack}));
  EXPECT_EQ(cellOf(f, 25, 80), (TerminalCell{U' ', kBlack, kBlack}));
}

TEST(TerminalRender, TheInverseOfAGlyphIsTheCharacterInReverse) {
  Screen s;
  s.setGraphicsScreen();
  s.paintCell(10, 20, 'K', 15);
  // Combining the full block in colour 15 with a K in colour 15 turns the letter's pixels to 0 and
  // the rest to 15. No glyph in one colour on black looks like that, so the renderer has to try
  // the inverse as well.
  s.xorCell(10, 20, 219, 15);  // the line-input cursor over the character
  EXPECT_EQ(cellOf(renderFrame(s), 10, 20), (TerminalCell{U'K', kBlack, palette()[15]}));
}

TEST(TerminalRender, DrawingsBecomeQuadrants) {
  // A cell is 8 by 14 pixels, its quarters 4 by 7; cell (row, column) begins at x = (column - 1) *
  // 8, y = (row - 1) * 14. The single pixel at (53, 24) is thus in cell (2, 7), 5 across and 10
  // down, in the lower right quarter. In cell (2, 5) the line takes 8 of the 112 filled pixels,
  // which leaves 104 for colour 9.
  Screen s;
  s.setGraphicsScreen();
  s.drawBox(1, 1, 639, 349, 12);             // one pixel in from the screen's edge
  s.drawLine(8, 14 + 6, 15, 14 + 6, 10);     // across the upper half of cell (2, 2)
  s.drawLine(16, 14, 16 + 7, 14 + 13, 11);   // diagonal through cell (2, 3)
  s.fillBox(32, 14, 39, 27, 9);              // cell (2, 5) filled ...
  s.drawLine(32, 14 + 13, 39, 14 + 13, 15);  // ... with a line of another colour
  s.drawLine(53, 14 + 10, 53, 14 + 10, 14);  // one pixel low right in cell (2, 7)
  const TerminalFrame f = renderFrame(s);
  const Rgb red = palette()[12];
  EXPECT_EQ(cellOf(f, 1, 1), (TerminalCell{U'\u259B', red, kBlack}));  // top and left side
  EXPECT_EQ(cellOf(f, 1, 2), (TerminalCell{U'\u2580', red, kBlack}));
  EXPECT_EQ(cellOf(f, 2, 1), (TerminalCell{U'\u258C', red, kBlack}));
  EXPECT_EQ(cellOf(f, 1, 80), (TerminalCell{U'\u259C', red, kBlack}));
  EXPECT_EQ(cellOf(f, 25, 1), (TerminalCell{U'\u2599', red, kBlack}));
  EXPECT_EQ(cellOf(f, 25, 80), (TerminalCell{U'\u259F', red, kBlack}));
  // The bottom pixel row alone is the underscore's glyph.
  EXPECT_EQ(cellOf(f, 25, 40), (TerminalCell{U'_', red, kBlack}));
  EXPECT_EQ(cellOf(f, 12, 80), (TerminalCell{U'\u2590', red, kBlack}));
  EXPECT_EQ(cellOf(f, 2, 2), (TerminalCell{U'\u2580', palette()[10], kBlack}));
  EXPECT_EQ(cellOf(f, 2, 3), (TerminalCell{U'\u259A', palette()[11], kBlack}));
  // Two colours: the more frequent one is the cell's colour.
  EXPECT_EQ(cellOf(f, 2, 5), (TerminalCell{U'\u2588', palette()[9], kBlack}));
  // One pixel lights its quarter: "any", not "most".
  EXPECT_EQ(cellOf(f, 2, 7), (TerminalCell{U'\u2597', palette()[14], kBlack}));
}

// On the Linux console a drawing takes only the half blocks and the full
// block; every lit quarter stays lit.
TEST(TerminalRender, TheLinuxConsoleGetsHalfBlocksOnly) {
  Screen s;
  s.setGraphicsScreen();
  s.drawBox(1, 1, 639, 349, 12);
  s.drawLine(16, 14, 16 + 7, 14 + 13, 11);   // diagonal through cell (2, 3)
  s.drawLine(53, 14 + 10, 53, 14 + 10, 14);  // one pixel low right in cell (2, 7)
  s.paintCell(5, 5, 'A', 14);
  // Where no half fits, the shape grows and never shrinks: the corner's three quarters and the
  // diagonal's two become the full block, and the single lower right quarter becomes the lower
  // half. Two quarters on one side still give the left or right half, and letters are not
  // affected.
  const TerminalFrame f = renderFrame(s.raster(), s.palette(), BlockSet::kHalves);
  const Rgb red = palette()[12];
  EXPECT_EQ(cellOf(f, 1, 1), (TerminalCell{U'\u2588', red, kBlack}));  // top and left side
  EXPECT_EQ(cellOf(f, 1, 2), (TerminalCell{U'\u2580', red, kBlack}));
  EXPECT_EQ(cellOf(f, 2, 1), (TerminalCell{U'\u258C', red, kBlack}));
  EXPECT_EQ(cellOf(f, 12, 80), (TerminalCell{U'\u2590', red, kBlack}));
  EXPECT_EQ(cellOf(f, 2, 3), (TerminalCell{U'\u2588', palette()[11], kBlack}));
  EXPECT_EQ(cellOf(f, 2, 7), (TerminalCell{U'\u2584', palette()[14], kBlack}));
  EXPECT_EQ(cellOf(f, 5, 5), (TerminalCell{U'A', palette()[14], kBlack}));
  // The name must be "linux" itself or go on with a hyphen; a mere common beginning, as in
  // "linuxish", does not count.
  EXPECT_EQ(blockSet("linux"), BlockSet::kHalves);
  EXPECT_EQ(blockSet("linux-16color"), BlockSet::kHalves);
  EXPECT_EQ(blockSet("xterm"), BlockSet::kQuadrants);
  EXPECT_EQ(blockSet("linuxish"), BlockSet::kQuadrants);
}

// Cells worked out anew only where pixels changed give the whole frame's
// cells.
TEST(TerminalRender, ChangedCellsAloneGiveTheWholeFrame) {
  Screen s;
  s.setGraphicsScreen();
  s.drawBox(1, 1, 639, 349, 12);
  s.paintCell(3, 5, 'A', 14);
  TerminalFrame frame = renderFrame(s);
  // This must be the raster that the frame was made from, since a cell is worked out anew only
  // where the two rasters differ. The call changes both: the frame gets the new cells, and this
  // copy catches up with the screen, ready for the next round.
  Raster before = s.raster();
  s.paintCell(3, 5, 'B', 14);
  s.drawLine(100, 100, 300, 200, 10);
  // The blank wipes out the box's corner, so a cell also has to go from drawn to empty.
  s.paintCell(25, 80, ' ', 7);
  renderChangedCells(frame, s.raster(), before, s.palette());
  EXPECT_EQ(frame, renderFrame(s));
  EXPECT_EQ(before, s.raster());
  EXPECT_EQ(cellOf(frame, 3, 5), (TerminalCell{U'B', palette()[14], kBlack}));
}

// Black is 16, not 0, because users can recolour the first sixteen entries. From 16 on lies a cube
// with the levels 0, 95, 135, 175, 215 and 255: for 170,85,0 the nearest are levels 3, 1 and 0, so
// the index is 16 + 3 * 36 + 1 * 6 = 130. The greys from 232 on rise in tens from 8, and 170 is
// nearer to their 168 (index 248) than to the cube's 175.
TEST(TerminalRender, TheFixedColoursOfA256ColourTerminal) {
  const struct {
    Rgb rgb;
    int index;
  } cases[] = {
      {{0, 0, 0}, 16},        {{255, 255, 255}, 231}, {{0, 0, 170}, 19},     {{170, 85, 0}, 130},
      {{170, 170, 170}, 248}, {{85, 85, 85}, 240},    {{255, 85, 255}, 207}, {{85, 255, 85}, 83},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearestIndexedColour(c.rgb), c.index)
        << int{c.rgb.r} << "," << int{c.rgb.g} << "," << int{c.rgb.b};
  }
  EXPECT_EQ(colourParameters({170, 85, 0}, false, ColourSupport::kIndexed256), "38;5;130");
  EXPECT_EQ(colourParameters({0, 0, 0}, true, ColourSupport::kIndexed256), "48;5;16");
}

TEST(TerminalRender, OnlyATerminalThatPlacesTheCursorWillDo) {
  // A terminal without colours such as vt100 will do, for only cursor placement is asked about
  // here.
  for (const char* term : {"xterm", "xterm-256color", "linux", "screen", "vt100"}) {
    EXPECT_TRUE(cursorAddressable(term)) << term;
  }
  for (const char* term : {"", "dumb", "unknown"}) EXPECT_FALSE(cursorAddressable(term)) << term;
}

// The background is the palette's entry for colour 0, not something kept with each cell, so a cell
// that was never painted turns blue as well.
TEST(TerminalRender, ARecolouredBackgroundIsEveryCellsBackground) {
  Screen s;
  s.setGraphicsScreen();
  s.setColour(15, 1);  // colour 0 shows as blue
  s.paintCell(1, 1, 'Q', 15);
  const TerminalFrame f = renderFrame(s);
  const Rgb blue = displayColour(1);
  EXPECT_EQ(cellOf(f, 1, 1), (TerminalCell{U'Q', palette()[15], blue}));
  EXPECT_EQ(cellOf(f, 9, 9), (TerminalCell{U' ', blue, blue}));
}

TEST(TerminalRender, ColourSupportFromTheEnvironment) {
  struct Case {
    const char* colorterm;
    const char* term;
    ColourSupport expected;
  };
  // The first value decides when it names true colour, in upper or lower case; with a word like
  // "yes" the terminal's name decides. That name must end in "-256color" exactly:
  // "xterm-256colors" falls back to the sixteen colours.
  const Case cases[] = {
      {"truecolor", "xterm-256color", ColourSupport::kTrueColour},
      {"24bit", "", ColourSupport::kTrueColour},
      {"TrueColor", "screen", ColourSupport::kTrueColour},
      {"", "xterm-direct", ColourSupport::kTrueColour},
      {"", "xterm-256color", ColourSupport::kIndexed256},
      {"", "linux", ColourSupport::kAnsi16},
      {"yes", "tmux-256color", ColourSupport::kIndexed256},
      {"", "xterm-256colors", ColourSupport::kAnsi16},
      {"", "", ColourSupport::kAnsi16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colourSupport(c.colorterm, c.term), c.expected) << c.colorterm << " " << c.term;
  }
}

// ANSI counts red as 1 and blue as 4, the palette the other way round, so the numbers cannot be
// had by adding 30: palette colour 4 is 31 as a foreground and 41 as a background. For the bright
// colours the background is 10 higher too, as in 93 and 103.
TEST(TerminalRender, ColourEscapes) {
  // The sixteen colours in their order (black, blue, green, cyan, red,
  // magenta, brown, light grey, then the bright ones) as ANSI colours.
  const int ansi[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(colourParameters(palette()[i], false, ColourSupport::kAnsi16),
              std::to_string(ansi[i]))
        << i;
    EXPECT_EQ(colourParameters(palette()[i], true, ColourSupport::kAnsi16),
              std::to_string(ansi[i] + 10))
        << i;
  }
  EXPECT_EQ(colourParameters(palette()[6], false, ColourSupport::kTrueColour), "38;2;170;85;0");
  EXPECT_EQ(colourParameters(palette()[14], true, ColourSupport::kTrueColour), "48;2;255;255;85");
  // A colour off the palette takes the nearest standard one.
  EXPECT_EQ(colourParameters(Rgb{200, 10, 10}, false, ColourSupport::kAnsi16), "31");
}

// With no earlier frame nothing may be assumed about the terminal. Each row gets its own cursor
// move and does not rely on wrapping at the last column. The colour is set once and then stays in
// force, and blanks need only a background.
TEST(TerminalRender, FirstFrameWritesEveryCell) {
  Screen s;
  s.setGraphicsScreen();
  std::string expected;
  for (int row = 1; row <= kTextRows; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";1H";
    if (row == 1) expected += "\x1b[40m";
    expected += std::string(kTextColumns, ' ');
  }
  EXPECT_EQ(frameUpdate(renderFrame(s), nullptr, ColourSupport::kAnsi16), expected);
}

// Only changed cells are written; a jump over unchanged cells of the same
// row gives way to writing them again where that is shorter.
TEST(TerminalRender, OnlyChangedCellsAreWritten) {
  Screen s;
  s.setGraphicsScreen();
  const TerminalFrame before = renderFrame(s);
  EXPECT_EQ(frameUpdate(before, &before, ColourSupport::kAnsi16), "");
  EXPECT_EQ(frameUpdate(before, &before, ColourSupport::kTrueColour), "");

  // Row 5 changes in columns 10, 11 and 14. Writing the two blanks between again costs 2 bytes, a
  // jump 7, so they are written, and being blanks they need no colour change. In row 6 there are
  // 28 cells between the # and the $, so there the jump wins.
  s.locate(5, 10);
  s.setColour(14);
  s.printLine("HI");
  s.paintCell(5, 14, '!', 12);
  s.paintCell(6, 1, '#', 12);
  s.paintCell(6, 30, '$', 12);
  const TerminalFrame after = renderFrame(s);
  EXPECT_EQ(frameUpdate(after, &before, ColourSupport::kAnsi16),
            "\x1b[5;10H\x1b[93;40mHI  \x1b[91m!\x1b[6;1H#\x1b[6;30H$");
  // The last two arguments are the screen position of the frame's first cell, counted from 1: row
  // 5 becomes 5 + 3 - 1 = 7, and column 10 becomes 10 + 5 - 1 = 14.
  EXPECT_EQ(frameUpdate(after, &before, ColourSupport::kTrueColour, 3, 5),
            "\x1b[7;14H\x1b[38;2;255;255;85;48;2;0;0;0mHI  \x1b[38;2;255;85;85m!"
            "\x1b[8;5H#\x1b[8;34H$");
  // Back to black: blanks set only the background.
  EXPECT_EQ(frameUpdate(before, &after, ColourSupport::kAnsi16),
            "\x1b[5;10H\x1b[40m     \x1b[6;1H \x1b[6;30H ");
  // Cells between in another colour cost their colour changes too: two
  // yellow cells between red ones are shorter to jump over.
  Screen t;
  t.setGraphicsScreen();
  t.paintCell(1, 1, 'a', 12);
  t.paintCell(1, 2, 'b', 14);
  t.paintCell(1, 3, 'c', 14);
  const TerminalFrame middle = renderFrame(t);
  t.paintCell(1, 1, 'A', 12);
  t.paintCell(1, 4, 'D', 12);
  // Going over b and c would take 18 bytes for yellow, 2 letters and 17 bytes for red again, 37 in
  // all, against 6 for the jump. The jump leaves the colours alone, so the D needs no new one.
  EXPECT_EQ(frameUpdate(renderFrame(t), &middle, ColourSupport::kTrueColour),
            "\x1b[1;1H\x1b[38;2;255;85;85;48;2;0;0;0mA\x1b[1;4HD");
  // Shorter colour changes do not alter the choice: 5 + 2 + 5 = 12 bytes are still more than 6.
  EXPECT_EQ(frameUpdate(renderFrame(t), &middle, ColourSupport::kAnsi16),
            "\x1b[1;1H\x1b[91;40mA\x1b[1;4HD");
}

}  // namespace
}  // namespace angulon
