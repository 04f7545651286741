// Builds the code page 437 glyph table of the programs from console fonts in
// PSF1 form (gzipped or plain): each code's glyph is the one the font lists
// for the code's Unicode character; codes the first font lacks, or gives only
// a stand-in for, are taken from the next font, and the few that no font
// gives rightly are drawn here.
//
//   fontgen OUT.cpp PRIMARY.psf[.gz] [FALLBACK.psf[.gz] ...]

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace {

struct PsfFont {
  int height = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;
  std::map<char32_t, int> index;  // Unicode character -> glyph number
  std::vector<char32_t> own;      // glyph number -> the character it was drawn for
};

// The characters whose glyph is an empty cell.
bool isBlank(char32_t u) {
  return u == 0 || u == 0x20 || u == 0xA0;
}

// The font's glyph for `u`, if the font has one of its own for it. A font's
// Unicode table lists first the character a glyph was drawn for and after it
// the characters it merely stands in for: the console fonts show the double
// box lines with the single ones and the solid triangles with the arrows. A
// glyph without ink is a gap of the font, except for the blanks.
const std::vector<std::uint8_t>* ownGlyph(const PsfFont& font, char32_t u) {
  const auto it = font.index.find(u);
  if (it == font.index.end()) return nullptr;
  const std::vector<std::uint8_t>& bits = font.glyphs[it->second];
  if (isBlank(u)) return &bits;
  bool ink = false;
  for (std::uint8_t row : bits) ink = ink || row != 0;
  return ink && font.own[it->second] == u ? &bits : nullptr;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[65536];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
  gzclose(file);
  if (n < 0) return std::nullopt;
  return data;
}

std::optional<PsfFont> parsePsf1(const std::vector<std::uint8_t>& data, std::string& error) {
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) {
    error = "not a PSF1 font";
    return std::nullopt;
  }
  const int mode = data[2];
  PsfFont font;
  font.height = data[3];
  const std::size_t count = (mode & 0x01) ? 512 : 256;
  std::size_t pos = 4;
  if (data.size() < pos + count * font.height) {
    error = "truncated glyph data";
    return std::nullopt;
  }
  for (std::size_t g = 0; g < count; ++g) {
    font.glyphs.emplace_back(data.begin() + pos, data.begin() + pos + font.height);
    pos += font.height;
  }
  if (!(mode & 0x02)) {
    error = "font has no Unicode table";
    return std::nullopt;
  }
  // The Unicode table: for each glyph, 16-bit characters, 0xFFFE before
  // sequences (which are skipped), 0xFFFF at the end of the glyph's entry.
  font.own.assign(count, 0);
  for (std::size_t g = 0; g < count && pos + 1 < data.size(); ++g) {
    bool in_sequence = false;
    bool first = true;
    while (pos + 1 < data.size()) {
      const char32_t u = data[pos] | (data[pos + 1] << 8);
      pos += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) {
        in_sequence = true;
        continue;
      }
      if (in_sequence) continue;
      font.index.emplace(u, static_cast<int>(g));
      if (first) font.own[g] = u;
      first = false;
    }
  }
  return font;
}

std::optional<PsfFont> loadFont(const std::string& path) {
  auto data = readFile(path);
  if (!data) {
    std::fprintf(stderr, "fontgen: cannot read %s\n", path.c_str());
    return std::nullopt;
  }
  std::string error;
  auto font = parsePsf1(*data, error);
  if (!font) {
    std::fprintf(stderr, "fontgen: %s: %s\n", path.c_str(), error.c_str());
    return std::nullopt;
  }
  if (font->height != 14) {
    std::fprintf(stderr, "fontgen: %s: glyphs are %d rows high, not 14\n", path.c_str(),
                 font->height);
    return std::nullopt;
  }
  return font;
}

// The glyphs drawn here, which win over the fonts'. The console fonts give
// the solid triangles U+25B6 and U+25C0 (codes 16 and 17) their arrows
// U+2192 and U+2190 (codes 26 and 27); these are the triangles, centred on
// the arrows' shaft row and as wide as a full glyph (columns 0-6).
struct DrawnGlyph {
  char32_t ch;
  std::uint8_t rows[14];
};
constexpr DrawnGlyph kDrawnGlyphs[] = {
    {0x25B6, {0, 0, 0, 0x80, 0xC0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xC0, 0x80, 0, 0}},
    {0x25C0, {0, 0, 0, 0x02, 0x06, 0x1E, 0x3E, 0xFE, 0x3E, 0x1E, 0x06, 0x02, 0, 0}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fontgen OUT.cpp PRIMARY.psf[.gz] [FALLBACK.psf[.gz]]\n");
    return 2;
  }
  std::vector<PsfFont> fonts;
  for (int i = 2; i < argc; ++i) {
    auto font = loadFont(argv[i]);
    if (!font) return 1;
    fonts.push_back(std::move(*font));
  }
  std::string out =
      "// Generated by fontgen from the console font named in the build; do not edit.\n"
      "#include \"console/font.h\"\n\nnamespace angulon {\nnamespace {\n"
      "const std::uint8_t kGlyphs[256][14] = {\n";
  for (int code = 0; code < 256; ++code) {
    const char32_t u = angulon::cp437ToUnicode(static_cast<std::uint8_t>(code));
    const std::vector<std::uint8_t>* bits = nullptr;
    std::vector<std::uint8_t> drawn;
    for (const DrawnGlyph& d : kDrawnGlyphs) {
      if (d.ch == u) {
        drawn.assign(std::begin(d.rows), std::end(d.rows));
        bits = &drawn;
      }
    }
    for (std::size_t f = 0; f < fonts.size() && bits == nullptr; ++f) {
      bits = ownGlyph(fonts[f], u);
    }
    std::vector<std::uint8_t> blank(14, 0);
    if (bits == nullptr) {
      if (code != 0) {
        std::fprintf(stderr, "fontgen: no glyph for code %d (U+%04X)\n", code,
                     static_cast<unsigned>(u));
        return 1;
      }
      bits = &blank;  // code 0 is an empty cell
    }
    out += "    {";
    for (int row = 0; row < 14; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X,", (*bits)[row]);
      out += hex;
    }
    out += "},\n";
  }
  out +=
      "};\n}  // namespace\n\nconst std::uint8_t* glyph(std::uint8_t code) { return kGlyphs[code]; "
      "}\n\n}  // namespace angulon\n";
  std::ofstream file(argv[1], std::ios::binary);
  file << out;
  if (!file) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
