// The message log's text: its lines and their kinds, the cut that keeps it below 131,072
// characters, the changes the window takes, and appends from two threads.

#include "manager/link/message_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/win_format.h"
#include "manager/manager_ui.h"

namespace kestrin {
namespace {

// The window's copy of the log, kept by applying the changes as the info pane does.
struct Mirror {
  std::u16string text;
  std::vector<char> kinds;
  void Apply(const MessageLogChanges& changes) {
    if (changes.cleared) {
      text.clear();
      kinds.clear();
    }
    size_t lines = 0;
    for (size_t i = 0; i < changes.cutChars; ++i) {
      if (text[i] == u'\n') ++lines;
    }
    text.erase(0, changes.cutChars);
    kinds.erase(kinds.begin(), kinds.begin() + static_cast<ptrdiff_t>(lines));
    for (const MessageLogLine& line : changes.lines) {
      text += line.text + u'\n';
      kinds.push_back(line.kind);
    }
  }
};

TEST(MessageLog, LinesKeepTheirKindAndLineEndsSplitThem) {
  MessageLog log;
  EXPECT_TRUE(log.Append(u"started", kLogNormal));
  EXPECT_FALSE(log.Append(u"failed\r\n(2 - 5)", kLogError));  // the window was told already
  EXPECT_FALSE(log.Append(u"", kLogNormal));
  log.Append(u"ended\r\n", kLogNormal);
  EXPECT_EQ(log.Text(), u"started\nfailed\n(2 - 5)\nended\n");
  EXPECT_EQ(log.Length(), 29u);
  const MessageLogChanges changes = log.TakeChanges();
  EXPECT_FALSE(changes.cleared);
  EXPECT_EQ(changes.cutChars, 0u);
  ASSERT_EQ(changes.lines.size(), 4u);
  EXPECT_EQ(changes.lines[1].kind, kLogError);
  EXPECT_EQ(changes.lines[2].kind, kLogError);
  EXPECT_EQ(changes.lines[3].kind, kLogNormal);

  EXPECT_TRUE(log.Append(u"next", kLogNormal));
  EXPECT_EQ(log.TakeChanges().lines.size(), 1u);
  log.Stop();
  EXPECT_FALSE(log.Append(u"after the end", kLogNormal));
  EXPECT_EQ(log.Text(), u"started\nfailed\n(2 - 5)\nended\nnext\n");
}

// Lines of 99 characters, numbered: 100 characters each with their ends.
std::u16string Line(int n) {
  std::u16string text = FormatWindows(u"line %04d ", n);
  text.resize(99, u'.');
  return text;
}

TEST(MessageLog, TheOlderHalfGoesBeforeTheLogReachesItsLimit) {
  MessageLog log;
  Mirror window;
  // 1,301 lines make 130,100 characters: with the 1,000 of room that is still below 131,072.
  for (int n = 0; n < 1301; ++n) log.Append(Line(n), kLogNormal);
  window.Apply(log.TakeChanges());
  ASSERT_EQ(log.Length(), 130100u);

  // The next line first cuts everything before the line that holds character 65,050 (line 650).
  log.Append(Line(1301), kLogError);
  EXPECT_EQ(log.Length(), 130100u - 65000u + 100u);
  const std::u16string text = log.Text();
  EXPECT_EQ(text.substr(0, 99), Line(650));
  EXPECT_EQ(text.substr(text.size() - 100), Line(1301) + u'\n');

  const MessageLogChanges changes = log.TakeChanges();
  EXPECT_FALSE(changes.cleared);
  EXPECT_EQ(changes.cutChars, 65000u);
  ASSERT_EQ(changes.lines.size(), 1u);
  window.Apply(changes);
  EXPECT_EQ(window.text, text);
  EXPECT_EQ(window.kinds.back(), kLogError);
}

TEST(MessageLog, ACutIntoLinesTheWindowHasNotShownRebuildsIt) {
  MessageLog log;
  Mirror window;
  log.Append(u"shown", kLogNormal);
  window.Apply(log.TakeChanges());
  for (int n = 0; n < 1302; ++n) log.Append(Line(n), kLogNormal);
  const MessageLogChanges changes = log.TakeChanges();
  EXPECT_TRUE(changes.cleared);
  window.Apply(changes);
  EXPECT_EQ(window.text, log.Text());
}

TEST(MessageLog, OneLongLineCannotKeepTheLogFull) {
  MessageLog log;
  log.Append(std::u16string(200000, u'x'), kLogNormal);
  EXPECT_LE(log.Length(), kMessageLogLimit);
  log.Append(u"after", kLogNormal);
  EXPECT_EQ(log.Text(), u"after\n");
  log.Clear();
  EXPECT_EQ(log.Length(), 0u);
  EXPECT_TRUE(log.TakeChanges().cleared);
}

TEST(MessageLog, TwoThreadsAppendWhileTheWindowTakesTheChanges) {
  MessageLog log;
  Mirror window;
  std::atomic<bool> writing{true};
  constexpr int kLines = 4000;
  auto writer = [&log](char16_t who, char kind) {
    for (int n = 0; n < kLines; ++n) {
      log.Append(FormatWindows(u"%c%04d", who, n), kind);
    }
  };
  std::thread reader([&] { writer(u'R', kLogNormal); });
  std::thread commands([&] { writer(u'C', kLogError); });
  std::thread gui([&] {
    while (writing) window.Apply(log.TakeChanges());
  });
  reader.join();
  commands.join();
  writing = false;
  gui.join();
  window.Apply(log.TakeChanges());

  const std::u16string text = log.Text();
  EXPECT_EQ(window.text, text);
  EXPECT_EQ(text.size(), 2u * kLines * 6);
  // Every line of each writer is there once, in its order, with its kind.
  size_t nextR = 0, nextC = 0;
  for (size_t line = 0; line * 6 < text.size(); ++line) {
    const std::u16string_view entry(text.data() + line * 6, 5);
    size_t& next = entry[0] == u'R' ? nextR : nextC;
    EXPECT_EQ(entry.substr(1), FormatWindows(u"%04d", static_cast<int>(next)));
    EXPECT_EQ(window.kinds[line], entry[0] == u'R' ? kLogNormal : kLogError);
    ++next;
  }
  EXPECT_EQ(nextR, static_cast<size_t>(kLines));
  EXPECT_EQ(nextC, static_cast<size_t>(kLines));
}

}  // namespace
}  // namespace kestrin
