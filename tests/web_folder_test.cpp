#include "console/backends/web/web_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace angulon {
namespace {

struct SearchCase {
  const char* from;
  std::vector<std::string> parts;
  const char* found;  // empty: not found
};

TEST(WebProgramFolder, FindsAsAFolderOnDiskIsSearched) {
  const WebProgramFolder folder("/angulon", {"angulon", "angulon.agn", "HYPSOLVE.AGN",
                                             "Hypsolve.agn", "gensolve.agn", "GENSOLVE.agn"});
  const SearchCase cases[] = {
      {"/angulon", {"angulon.agn"}, "/angulon/angulon.agn"},
      // Another letter case only without an exact entry; of several, the
      // first in byte order.
      {"/angulon", {"ANGULON.AGN"}, "/angulon/angulon.agn"},
      {"/angulon", {"hypsolve.agn"}, "/angulon/HYPSOLVE.AGN"},
      {"/angulon", {"Hypsolve.agn"}, "/angulon/Hypsolve.agn"},
      {"/angulon", {"gensolve.agn"}, "/angulon/gensolve.agn"},
      // Only a-z change case; nothing else matches loosely.
      {"/angulon", {"angulon.ag"}, ""},
      {"/angulon", {"angulon.agn "}, ""},
      {"/angulon", {"missing.agn"}, ""},
      // Through the folders above and back down.
      {"/", {"angulon", "angulon.agn"}, "/angulon/angulon.agn"},
      {"/", {"ANGULON", "gensolve.agn"}, "/angulon/gensolve.agn"},
      {"/angulon", {".", "angulon.agn"}, "/angulon/angulon.agn"},
      {"/angulon", {"..", "angulon", "angulon"}, "/angulon/angulon"},
      // A folder is no program file, and a file has no entries.
      {"/angulon", {}, ""},
      {"/", {"angulon"}, ""},
      {"/angulon", {"angulon", "angulon.agn"}, ""},
      {"/elsewhere", {"angulon.agn"}, ""},
  };
  for (const SearchCase& c : cases) {
    std::string parts;
    for (const std::string& p : c.parts) parts += "/" + p;
    SCOPED_TRACE(std::string(c.from) + " " + parts);
    const ProgramFileSearch found = folder.findProgramFile(c.from, c.parts);
    if (*c.found == '\0') {
      EXPECT_EQ(found.fault, ProgramFileFault::kNotFound);
    } else {
      EXPECT_EQ(found.fault, ProgramFileFault::kNone);
      EXPECT_EQ(found.file, c.found);
    }
  }
}

}  // namespace
}  // namespace angulon
