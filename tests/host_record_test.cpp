#include "console/backends/host/host_record.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/backends/headless/headless.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

// Every kind of key, written as a script item, is read back by the headless
// back end as the same key.
TEST(KeyScriptItem, ReadsBackAsTheSameKey) {
  const Key keys[] = {
      characterKey('a'),
      characterKey('{'),
      characterKey('}'),
      characterKey(' '),
      characterKey(code::kEnter),
      characterKey(code::kEsc),
      characterKey(code::kTab),
      characterKey(26),
      characterKey(127),
      characterKey(0xE0),
      characterKey(255),
      extendedKey(0x48),
      extendedKey(scan::kCtrlAt),
      modifierKey(Modifier::kAlt),
      modifierKey(Modifier::kShift),
      breakKey(),
  };
  for (const Key key : keys) {
    const std::string item = keyScriptItem(key);
    SCOPED_TRACE(item);
    auto platform = HeadlessPlatform::fromText(item + "{Esc}");
    EXPECT_EQ(platform->waitKey(std::nullopt), key);
    EXPECT_EQ(platform->waitKey(std::nullopt), characterKey(code::kEsc));
  }
}

std::string recorded(void (*run)(KeyRecorder&)) {
  std::FILE* file = std::tmpfile();
  KeyRecorder recorder(file);
  run(recorder);
  std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  return text;
}

// A key that had arrived before a pause did not end it: it is written after
// the pause's end, whether the pause ran its time or a key ended it.
TEST(KeyRecorder, KeysOfBeforeAPauseComeAfterItsEnd) {
  EXPECT_EQ(recorded([](KeyRecorder& r) {
              r.arrived(characterKey('k'));
              r.timedOut(milliseconds(1000));
              r.waited(characterKey('j'));
            }),
            "{Wait 1000}kj");
  EXPECT_EQ(recorded([](KeyRecorder& r) {
              r.arrived(characterKey('k'));
              r.arrived(characterKey('l'));
              r.waited(characterKey('j'));
            }),
            "klj");
  // A look for a key that did not wait is no time.
  EXPECT_EQ(recorded([](KeyRecorder& r) {
              r.timedOut(milliseconds(0));
              r.waited(characterKey(code::kEnter));
              r.arrived(characterKey('z'));
              r.finish();
            }),
            "{Enter}\nz");
}

// A write that fails is kept as the record's error (the first, from which
// on nothing more is written), for the host to say that the record is lost.
TEST(KeyRecorder, AFailedWriteIsTheRecordsError) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no device that refuses every write as full (/dev/full)";
#endif
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  KeyRecorder recorder(full);
  EXPECT_EQ(recorder.error(), 0);
  recorder.arrived(characterKey('k'));
  EXPECT_EQ(recorder.error(), 0);  // held, not written yet
  recorder.waited(characterKey('j'));
  EXPECT_EQ(recorder.error(), ENOSPC);
  recorder.timedOut(milliseconds(1000));
  EXPECT_EQ(recorder.error(), ENOSPC);
  std::fclose(full);
  // Nowhere to write is no error.
  KeyRecorder nowhere(nullptr);
  nowhere.waited(characterKey('j'));
  EXPECT_EQ(nowhere.error(), 0);
}

}  // namespace
}  // namespace angulon
