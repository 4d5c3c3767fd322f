// Names typed into the dialogs' edit fields: the blanks around them, doubled and stray
// backslashes, and the double-byte characters whose second byte is 0x5C.

#include "manager/edit_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

TEST(GetTrimmedEditTextTest, TrimsBlanksAndBackslashesButNeverHalfACharacter) {
  struct Case {
    const char* name;
    std::u16string text;
    size_t bufferSize;
    std::string expected;  // code page 932 bytes
  };
  const Case cases[] = {
      {"blanks and controls at both ends", u" \t\x01Group 1\x1f  ", 80, "Group 1"},
      {"doubled backslashes collapse, one trailing and all leading go", u"\\\\srv\\\\x\\", 80,
       "srv\\x"},
      {"three backslashes keep two", u"a\\\\\\b", 80, "a\\\\b"},
      {"only backslashes", u"\\\\\\\\", 80, ""},
      {"a trailing backslash before a blank", u"abc\\ ", 80, "abc"},
      // ソ and 表 end in 0x5C: that byte is half of the character, never a backslash.
      {"a pair ending in 0x5C", u"ソ", 80, "\x83\x5C"},
      {"a pair ending in 0x5C, then a backslash", u"ソ\\", 80, "\x83\x5C"},
      {"a pair ending in 0x5C, then two backslashes", u"表\\\\", 80, "\x95\x5C"},
      {"pairs ending in 0x5C side by side", u"ソ表", 80, "\x83\x5C\x95\x5C"},
      {"a leading backslash before a pair", u"\\ソ", 80, "\x83\x5C"},
      {"empty", u"", 80, ""},
      {"blanks only", u"   ", 80, ""},
      {"cut to the buffer without splitting a character", u"あいう", 4, "\x82\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer(c.bufferSize, '\x7F');
    const size_t length = GetTrimmedEditText(c.text, buffer.data(), buffer.size());
    EXPECT_EQ(length, c.expected.size());
    EXPECT_EQ(buffer.substr(0, length), c.expected);
    // The rest of the buffer is zero.
    EXPECT_EQ(buffer.find_first_not_of('\0', length), std::string::npos);
  }
}

}  // namespace
}  // namespace kestrin
