// A stand-in for one of the package's program files, which a test plants in
// its place: it copies what is left of standard input into the file named
// by ANGULON_TEST_REST (when set) and ends with the status in
// ANGULON_TEST_STATUS (42 when unset).

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main() {
#if defined(_WIN32)
  ::_setmode(::_fileno(stdin), _O_BINARY);
#endif
  if (const char* rest = std::getenv("ANGULON_TEST_REST")) {
    std::FILE* out = std::fopen(rest, "wb");
    if (out == nullptr) return 125;
    for (int c; (c = std::getchar()) != EOF;) std::fputc(c, out);
    std::fclose(out);
  }
  const char* status = std::getenv("ANGULON_TEST_STATUS");
  return status ? std::atoi(status) : 42;
}
