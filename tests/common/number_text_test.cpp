#include "common/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

TEST(NumberTextTest, ParseDecimal) {
  const struct {
    const char* text;
    int limit;
    int32_t value;
  } cases[] = {
      {"-12x", 4, -12},
      {"+0042", 2, 0},  // the sign does not count; the two digits read are 0 and 0
      {"abc", 5, 0},
      {"123", 0, 0},
      {"123", -1, 0},
      {"", 3, 0},
      {"-", 3, 0},
      {"12345", 3, 123},
      {"2147483647", 10, 2147483647},
      {"-2147483648", 10, INT32_MIN},
      {"4294967295", 10, -1},           // ten digits wrap as unsigned, never overflow
      {"99999999999", 11, 1215752191},  // 99,999,999,999 mod 2^32
      {"7 8", 5, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" limit " << c.limit);
    EXPECT_EQ(ParseDecimalA(c.text, c.limit), c.value);
    const std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    EXPECT_EQ(ParseDecimalW(wide.c_str(), c.limit), c.value);
  }
  EXPECT_EQ(ParseDecimalA(nullptr, 5), 0);
  EXPECT_EQ(ParseDecimalW(nullptr, 5), 0);
  EXPECT_EQ(ParseDecimalW(u"\uFF11\uFF12", 5), 0);  // full-width digits are no digits

  EXPECT_EQ(ParseDecimal64A("9223372036854775807", 19), INT64_MAX);
  EXPECT_EQ(ParseDecimal64A("-9223372036854775808", 19), INT64_MIN);
  EXPECT_EQ(ParseDecimal64A("18446744073709551615", 20), -1);
  EXPECT_EQ(ParseDecimal64A("-12x", 4), -12);
  EXPECT_EQ(ParseDecimal64A(nullptr, 4), 0);
}

TEST(NumberTextTest, Thousands) {
  const struct {
    uint32_t value;
    int flag;
    const char16_t* text;
  } cases[] = {
      {1234567, 1, u"1,234,567"}, {999, 1, u"999"},
      {1000, 1, u"1,000"},        {0, 1, u"0"},
      {1234567, 0, u"1234567"},   {4294967295u, 1, u"4,294,967,295"},
      {100000, 1, u"100,000"},    {0, 0, u"0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " flag " << c.flag);
    EXPECT_EQ(FormatThousandsW(c.value, c.flag), c.text);
    EXPECT_EQ(FormatThousands64W(c.value, c.flag), c.text);
  }
  EXPECT_EQ(FormatThousands64W(UINT64_MAX, 1), u"18,446,744,073,709,551,615");
  EXPECT_EQ(FormatThousands64W(UINT64_MAX, 2), u"18446744073709551615");
}

}  // namespace
}  // namespace kestrin
