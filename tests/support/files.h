#pragma once

// Files and folders for tests that run the program files as child processes.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace angulon::test {

// Whether this build carries the address sanitizer, whose runtime needs /proc
// and other things some tests take away from a program.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// A fresh folder under the temporary directory, removed with its contents at
// the end of its scope.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "angulon-test") {
#if defined(_WIN32)
    // (No mkdtemp: a new folder of a random name, absolute as Windows
    // writes it.)
    std::random_device random;
    const std::filesystem::path base =
        std::filesystem::absolute(std::filesystem::temp_directory_path());
    do {
      path_ = base / (prefix + "-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
#else
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    path_ = ::mkdtemp(pattern.data());
#endif
  }
  ~TempDir() {
    // A test may have taken its own permissions away.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const {
    return path_;
  }
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

// The build's file of a program named as it names itself: the launcher,
// angulon, is angulon.exe on Windows; the .agn files are the same everywhere.
inline std::string programFile(const std::string& name) {
#if defined(_WIN32)
  if (name == "angulon") return "angulon.exe";
#endif
  return name;
}

// The window back end's module beside the programs.
#if defined(_WIN32)
inline constexpr const char* kWindowModuleFile = "angulon-window.dll";
#else
inline constexpr const char* kWindowModuleFile = "angulon-window.so";
#endif

// The text in single quotes for /bin/sh.
inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The file's bytes as they are (on Windows, no CR LF read as LF).
inline std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace angulon::test
