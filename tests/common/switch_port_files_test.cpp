// The lines and fields of a hub's interface list.

#include "common/switch_port_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin {
namespace {

TEST(InterfaceListTest, LinesEndAtCrLfCrOrLfAndAShortTailIsNoLine) {
  const struct {
    const char* name;
    std::string contents;
    size_t maxLines;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "a,1\r\nb,2\r\n", 10, {"a,1", "b,2"}},
      {"lone ends", "a,1\nb,2\rc,33", 10, {"a,1", "b,2", "c,33"}},
      {"a tail under 4 bytes", "a,1\r\nb,", 10, {"a,1"}},
      {"an empty line", "a,1\r\n\r\nb,2\r\n", 10, {"a,1", "", "b,2"}},
      {"at most maxLines", "a\r\nb\r\nc\r\n", 2, {"a", "b"}},
      {"nothing", "", 10, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = InterfaceListLines(c.contents, c.maxLines);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines);
  }
  // A line longer than a reader looks at is cut; the next line is still found.
  const std::string longLine(kInterfaceLineMaxBytes + 10, 'x');
  // The lines are views into the contents, which must outlive them.
  const std::string contents = longLine + "\r\nnext\r\n";
  const auto lines = InterfaceListLines(contents, 10);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), kInterfaceLineMaxBytes);
  EXPECT_EQ(lines[1], "next");
}

TEST(InterfaceListTest, FieldsSplitAtEveryComma) {
  const auto fields = InterfaceLineFields("00001,00002,,Port 1,");
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()),
            (std::vector<std::string>{"00001", "00002", "", "Port 1", ""}));
}

}  // namespace
}  // namespace kestrin
