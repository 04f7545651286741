#pragma once

// The key script: the keys of a run as text, what the headless back end
// reads, the display host records and the page takes from its address.
//
// The script is strict UTF-8; each character is the press of the key that
// types it (in code page 437), line breaks are skipped, and brace items name
// other keys: {Enter} {Esc} {F1} {Ctrl+A} {Alt+X} {Shift} {Code N} {Scan N}
// {Wait MS} {Shot PATH}, {{ for "{".

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "console/keys.h"

namespace angulon {

struct KeyScriptItem {
  enum class Kind { kKey, kWait, kShot } kind;
  Key key{Key::Kind::kCharacter, 0};
  std::chrono::milliseconds wait{0};  // kWait
  std::string path;                   // kShot
};

// What is wrong with a script, in words ("unknown item {Foo}").
struct KeyScriptError {
  std::string what;
};

// Reads a script's items a byte at a time, as they are needed.
class KeyScriptReader {
 public:
  // A byte of the script, or -1 at its end.
  using ByteSource = std::function<int()>;

  explicit KeyScriptReader(ByteSource bytes) : bytes_(std::move(bytes)) {}

  // The next item; nullopt at the end. Throws KeyScriptError.
  std::optional<KeyScriptItem> next();
  // The bytes read so far.
  std::size_t bytesRead() const { return bytes_read_; }

 private:
  int nextByte();
  char32_t readCharacter(int first);

  ByteSource bytes_;
  std::size_t bytes_read_ = 0;
};

// The script's item for the key: a printable character as itself ("{{"
// for "{"), the keys with names by name, any other by its code.
std::string keyScriptItem(Key key);

}  // namespace angulon
