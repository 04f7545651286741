// Line input: the prompt and its "? " mark, the line editor with its echo
// and cursor, and the parsing of the finished entry with "Redo from start".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "console/keys.h"

namespace angulon {
namespace {

constexpr std::size_t kLongestEntry = 255;

constexpr std::uint8_t kOverwriteCursor = 219;  // full block
constexpr std::uint8_t kInsertCursor = 220;     // lower half block

// What a key does to the entry.
enum class Action {
  kType,  // the key's character goes into the entry
  kEnter,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kEraseToEnd,
  kEraseAll,
  kTab,
  kToggleInsert,
  kBreak,
  kEndInsert,  // Ctrl-Enter: does nothing but end insert mode
  kIgnore,
  kBeep,
};

Action characterAction(std::uint8_t code) {
  if (code >= 32) return Action::kType;
  switch (code) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      return Action::kType;
    case 2:
      return Action::kWordLeft;
    case 3:
      return Action::kBreak;
    case 5:
      return Action::kEraseToEnd;
    case 6:
      return Action::kWordRight;
    case 8:
      return Action::kBackspace;
    case 9:
      return Action::kTab;
    case 10:  // Ctrl-Enter
      return Action::kEndInsert;
    case 11:
      return Action::kHome;
    case 13:
      return Action::kEnter;
    case 14:
      return Action::kEnd;
    case 18:
      return Action::kToggleInsert;
    case 20:
      // Ctrl-T would show a legend of the function keys' texts on row 25;
      // no program gives the function keys texts, so there is no legend and
      // the key does nothing.
      return Action::kIgnore;
    case 21:
    case 27:
      return Action::kEraseAll;
    case 28:
      return Action::kRight;
    case 29:
      return Action::kLeft;
    default:
      // Ctrl-G, Ctrl-L, and 30 and 31, the codes of cursor up and down.
      return Action::kBeep;
  }
}

Action extendedAction(std::uint8_t scan_code) {
  switch (scan_code) {
    case scan::kHome:
      return Action::kHome;
    case scan::kLeft:
      return Action::kLeft;
    case scan::kRight:
      return Action::kRight;
    case scan::kEnd:
      return Action::kEnd;
    case scan::kInsert:
      return Action::kToggleInsert;
    case scan::kDelete:
      return Action::kDelete;
    case scan::kCtrlLeft:
      return Action::kWordLeft;
    case scan::kCtrlRight:
      return Action::kWordRight;
    case scan::kCtrlEnd:
      return Action::kEraseToEnd;
    case scan::kF11:
    case scan::kF12:
      return Action::kIgnore;
    default:
      // F1-F10 are ignored; every other extended key (cursor up and down, the
      // page keys, Ctrl-Home, Shift-Tab, Alt with a letter, ...) only beeps.
      return scan_code >= scan::kF1 && scan_code <= scan::kF10 ? Action::kIgnore : Action::kBeep;
  }
}

Action actionOf(Key key) {
  switch (key.kind) {
    case Key::Kind::kCharacter:
      return characterAction(key.code);
    case Key::Kind::kExtended:
      return extendedAction(key.code);
    case Key::Kind::kBreak:
      return Action::kBreak;
    case Key::Kind::kModifier:
      break;
  }
  return Action::kIgnore;
}

// These keys end insert mode as they act; the others leave it as it is.
bool endsInsertMode(Action action) {
  switch (action) {
    case Action::kEnter:
    case Action::kLeft:
    case Action::kRight:
    case Action::kHome:
    case Action::kEnd:
    case Action::kWordLeft:
    case Action::kWordRight:
    case Action::kEraseToEnd:
    case Action::kEraseAll:
    case Action::kBreak:
    case Action::kEndInsert:
      return true;
    default:
      return false;
  }
}

bool isWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct CellPosition {
  int row;
  int column;  // 81 for the pending-wrap column
};

// One entry being edited, with its echo on the screen.
//
// The echo is written with the screen's own text writing, so it wraps and
// scrolls exactly as written text does. Where each character of the entry
// was painted is kept in `cells_`; when the echo scrolls the viewport, those
// cells (and the place where the entry begins) move up with it.
class LineEditor {
 public:
  // Keys come from the console; the echo goes to its screen.
  LineEditor(Console& console, Screen& screen)
      : console_(console), screen_(screen), origin_{screen.row(), screen.column()} {}

  std::string edit() {
    for (;;) {
      const Key key = nextKeyWithCursor();
      const Action action = actionOf(key);
      if (endsInsertMode(action)) insert_ = false;
      switch (action) {
        case Action::kType:
          type(static_cast<char>(key.code));
          break;
        case Action::kEnter:
          screen_.setCursor(editPosition().row, editPosition().column);
          return entry_;
        case Action::kBackspace:
          if (position_ > 0) {
            --position_;
            erase(position_, 1);
          } else {
            erase(0, 1);  // at the start it takes the character under the cursor
          }
          break;
        case Action::kDelete:
          erase(position_, 1);
          break;
        case Action::kLeft:
          if (position_ > 0) --position_;
          break;
        case Action::kRight:
          if (position_ < entry_.size()) {
            ++position_;
          } else {
            type(' ');
          }
          break;
        case Action::kHome:
          position_ = 0;
          break;
        case Action::kEnd:
          position_ = entry_.size();
          break;
        case Action::kWordLeft:
          while (position_ > 0 && !isWordCharacter(entry_[position_ - 1])) --position_;
          while (position_ > 0 && isWordCharacter(entry_[position_ - 1])) --position_;
          break;
        case Action::kWordRight:
          while (position_ < entry_.size() && isWordCharacter(entry_[position_])) ++position_;
          while (position_ < entry_.size() && !isWordCharacter(entry_[position_])) ++position_;
          break;
        case Action::kEraseToEnd:
          erase(position_, entry_.size() - position_);
          break;
        case Action::kEraseAll:
          erase(0, entry_.size());
          position_ = 0;
          break;
        case Action::kTab:
          // Blanks up to the next multiple of 8; a full entry stops them.
          for (std::size_t n = 8 - position_ % 8; n > 0; --n) {
            if (!type(' ')) break;
          }
          break;
        case Action::kToggleInsert:
          insert_ = !insert_;
          break;
        case Action::kBreak:
          // The break report continues right after the entry.
          position_ = entry_.size();
          screen_.setCursor(editPosition().row, editPosition().column);
          throw BreakRequest{};
        case Action::kEndInsert:
        case Action::kIgnore:
          break;
        case Action::kBeep:
          screen_.beep();
          break;
      }
    }
  }

 private:
  // Waits for a key with the line-input cursor shown at the edit position;
  // the cursor is gone again when the key comes (or when no key ever will).
  Key nextKeyWithCursor() {
    const std::optional<CellPosition> cell = cursorCell();
    const std::uint8_t shape = insert_ ? kInsertCursor : kOverwriteCursor;
    auto toggle = [&] {
      if (cell) screen_.toggleMark({cell->row, cell->column, shape, screen_.colour()});
    };
    toggle();
    try {
      const Key key = console_.nextKey();
      toggle();
      return key;
    } catch (...) {
      toggle();
      throw;
    }
  }

  // Puts a typed character at the edit position; false (after a beep) when
  // the entry is full.
  bool type(char c) {
    const bool lengthens = insert_ || position_ == entry_.size();
    if (lengthens && entry_.size() >= kLongestEntry) {
      screen_.beep();
      return false;
    }
    if (insert_) {
      entry_.insert(position_, 1, c);
    } else if (position_ < entry_.size()) {
      entry_[position_] = c;
    } else {
      entry_.push_back(c);
    }
    rewriteFrom(position_);
    ++position_;
    return true;
  }

  void erase(std::size_t from, std::size_t count) {
    if (from >= entry_.size() || count == 0) return;
    entry_.erase(from, count);
    rewriteFrom(from);
  }

  // The text cursor's place before character i is written: where the entry
  // begins, or right after character i - 1 (possibly the pending-wrap
  // column).
  CellPosition after(std::size_t i) const {
    if (i == 0) return origin_;
    return {cells_[i - 1].row, cells_[i - 1].column + 1};
  }

  // The screen position of the edit position: the cell of the character
  // there, or after the entry's end.
  CellPosition editPosition() const {
    return position_ < cells_.size() ? cells_[position_] : after(position_);
  }

  // The cell where the line-input cursor is drawn: in the pending-wrap
  // column that is the first cell of the next row, where the next character
  // would go (no scrolling happens until one does). After row 25 there is
  // none.
  std::optional<CellPosition> cursorCell() const {
    const CellPosition p = editPosition();
    if (p.column <= kTextColumns) return p;
    if (p.row < kTextRows) return CellPosition{p.row + 1, 1};
    return std::nullopt;
  }

  // Writes the entry again from character `from` to its end and blanks the
  // cells that a shortening has freed.
  void rewriteFrom(std::size_t from) {
    const CellPosition start = after(from);
    screen_.setCursor(start.row, start.column);
    for (std::size_t i = from; i < entry_.size(); ++i) {
      // A character in the pending-wrap column on the bottom row of the
      // viewport (or on row 25) makes the writing scroll the viewport.
      if (screen_.column() == kPendingWrapColumn && screen_.row() >= kViewportBottom) {
        scrolled();
      }
      screen_.writeText(std::string_view(&entry_[i], 1));
      const CellPosition painted{screen_.row(), screen_.column() - 1};
      if (i < cells_.size()) {
        cells_[i] = painted;
      } else {
        cells_.push_back(painted);
      }
    }
    for (std::size_t i = entry_.size(); i < cells_.size(); ++i) {
      screen_.paintCell(cells_[i].row, cells_[i].column, ' ', screen_.colour());
    }
    cells_.resize(entry_.size());
  }

  // Rows 1-24 have moved up by one; row 25 stays.
  void scrolled() {
    auto move = [](CellPosition& p) {
      if (p.row <= kViewportBottom) --p.row;
    };
    move(origin_);
    for (CellPosition& p : cells_) move(p);
  }

  Console& console_;
  Screen& screen_;
  std::string entry_;
  std::size_t position_ = 0;
  bool insert_ = false;
  CellPosition origin_;
  std::vector<CellPosition> cells_;
};

// The message after an entry that does not fit; the prompt follows on the
// next row.
void askAgain(Screen& screen) {
  screen.newLine();
  screen.writeText("Redo from start");
  screen.newLine();
}

}  // namespace

std::string Console::editLine() {
  return LineEditor(*this, screen_).edit();
}

// After Enter the cursor stands on the row below the entry. A text entry
// that does not fit gives
//   entry row     Prompt? a,b
//   + 1
//   + 2           Redo from start
//   + 3           Prompt? (the next entry)
std::string Console::inputLine(std::string_view prompt) {
  for (;;) {
    screen_.writeText(prompt);
    screen_.writeText("? ");
    const std::string entry = editLine();
    screen_.newLine();
    if (auto text = parseTextEntry(entry)) return *text;
    askAgain(screen_);
  }
}

// A number entry that cannot be converted names the fault on its own row
// before "Redo from start":
//   entry row     Prompt? 1E39
//   + 1
//   + 2           Overflow          (or Type mismatch)
//   + 3           Redo from start
//   + 4           Prompt? (the next entry)
// Other entries that are not a number repeat as for a text.
float Console::inputNumber(std::string_view prompt) {
  for (;;) {
    screen_.writeText(prompt);
    screen_.writeText("? ");
    const std::string entry = editLine();
    screen_.newLine();
    const NumberEntry number = parseNumberEntry(entry);
    switch (number.status) {
      case NumberEntry::Status::kFits:
        return number.value;
      case NumberEntry::Status::kOverflow:
        screen_.newLine();
        screen_.writeText(message::kOverflow);
        break;
      case NumberEntry::Status::kTypeMismatch:
        screen_.newLine();
        screen_.writeText(message::kTypeMismatch);
        break;
      case NumberEntry::Status::kRedo:
        break;
    }
    askAgain(screen_);
  }
}

}  // namespace angulon
