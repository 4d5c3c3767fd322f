// The hub's health and traffic threshold dialogs: what they show over the hub's settings and how
// OK rebuilds the items, thresholds and mail bit, out-of-range values falling back silently.

#include "manager/dialogs/switch_alerts.h"

#include <gtest/gtest.h>

namespace kestrin::testing {
namespace {

TEST(SwitchAlertsTest, HealthFormShowsDefaultsForItemsThatAreOff) {
  SwitchEditBuffer buffer;
  buffer.healthItems = kHealthCpu;
  buffer.cpuLimit = 85;
  buffer.temperatureLimit = 33;  // not shown: the item is off
  buffer.mailFlags = kMonitorTraffic;
  const AlertForm form = AlertFormOpen(AlertKind::kHealth, buffer);
  EXPECT_FALSE(form.mail);
  EXPECT_EQ(form.checked[0], false);
  EXPECT_EQ(form.values[0], u"50");
  EXPECT_EQ(form.checked[1], true);
  EXPECT_EQ(form.values[1], u"85");
  EXPECT_EQ(form.values[2], u"70");
  EXPECT_FALSE(AlertEditEnabled(form, 0));
  EXPECT_TRUE(AlertEditEnabled(form, 1));
}

TEST(SwitchAlertsTest, HealthThresholdsOutsideTheirRangesLeaveTheItemOff) {
  struct Case {
    std::u16string temperature;
    uint8_t items;
    uint16_t stored;
  } cases[] = {
      {u"20", 0, 50},
      {u"100", 0, 50},
      {u"21", kHealthTemperature, 21},
      {u"99", kHealthTemperature, 99},
      {u"", 0, 50},
      {u"x5", 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.temperature.begin(), c.temperature.end()));
    SwitchEditBuffer buffer;
    buffer.mailFlags = kMonitorTraffic;
    AlertForm form = AlertFormOpen(AlertKind::kHealth, buffer);
    form.checked[0] = true;
    form.values[0] = c.temperature;
    form.mail = true;
    AlertFormApply(form, buffer);
    EXPECT_EQ(buffer.healthItems, c.items);
    EXPECT_EQ(buffer.temperatureLimit, c.stored);
    EXPECT_EQ(buffer.mailFlags, kMonitorTraffic | kMonitorHealth);
  }
}

TEST(SwitchAlertsTest, TrafficItemsFollowTheirTable) {
  // Box order: received bytes, sent bytes, received discards, sent discards, received errors,
  // sent errors; bytes 1..999, packets 1..199.
  SwitchEditBuffer buffer;
  buffer.mailFlags = kMonitorHealth | kMonitorTraffic;
  buffer.rxErrorLimit = 44;
  AlertForm form = AlertFormOpen(AlertKind::kTraffic, buffer);
  EXPECT_EQ(form.values[0], u"5");
  EXPECT_EQ(form.values[4], u"10");  // the item is off: its default shows
  EXPECT_TRUE(form.mail);
  const std::u16string typed[6] = {u"300", u"1000", u"199", u"200", u"1", u"0"};
  for (size_t i = 0; i < 6; ++i) {
    form.checked[i] = true;
    form.values[i] = typed[i];
  }
  form.mail = false;
  AlertFormApply(form, buffer);
  EXPECT_EQ(buffer.trafficItems, kTrafficInOctets | kTrafficInDiscards | kTrafficInErrors);
  EXPECT_EQ(buffer.rxByteLimit, 300);
  EXPECT_EQ(buffer.txByteLimit, 5);
  EXPECT_EQ(buffer.rxDiscardLimit, 199);
  EXPECT_EQ(buffer.txDiscardLimit, 10);
  EXPECT_EQ(buffer.rxErrorLimit, 1);
  EXPECT_EQ(buffer.txErrorLimit, 10);
  EXPECT_EQ(buffer.mailFlags, kMonitorHealth);
}

TEST(SwitchAlertsTest, UncheckedItemsGoBackToTheirDefaults) {
  SwitchEditBuffer buffer;
  buffer.trafficItems = kTrafficOutErrors;
  buffer.txErrorLimit = 150;
  AlertForm form = AlertFormOpen(AlertKind::kTraffic, buffer);
  EXPECT_EQ(form.values[5], u"150");
  form.checked[5] = false;
  AlertFormApply(form, buffer);
  EXPECT_EQ(buffer.trafficItems, 0);
  EXPECT_EQ(buffer.txErrorLimit, 10);
}

}  // namespace
}  // namespace kestrin::testing
