// The native places of the calls that pass their place on (see ReportPlace
// in console/error.h), from the table web/report_places.py writes.

#include <cstring>

#include "console/error.h"

namespace angulon {

extern const ReportPlace kReportPlaces[];
extern const std::size_t kReportPlaceCount;

namespace {

const ReportPlace* nativePlace(const char* file, unsigned line, unsigned column) {
  const char* slash = std::strrchr(file, '/');
  const char* name = slash ? slash + 1 : file;
  for (std::size_t i = 0; i < kReportPlaceCount; ++i) {
    const ReportPlace& p = kReportPlaces[i];
    if (p.clang_line == line && p.clang_column == column && std::strcmp(p.file, name) == 0) {
      return &p;
    }
  }
  return nullptr;
}

}  // namespace

unsigned SourcePlace::line() const noexcept {
  const ReportPlace* p = nativePlace(file_, line_, column_);
  return p ? p->line : line_;
}

unsigned SourcePlace::column() const noexcept {
  const ReportPlace* p = nativePlace(file_, line_, column_);
  return p ? p->column : column_;
}

}  // namespace angulon
