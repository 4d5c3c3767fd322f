// The host-resource parsers and what the poll makes of their values, answer by answer, without
// a network: the size codes, the CPU %, the storage summary and the alert bits.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/device_poll/host_resource_parsers.h"
#include "engine/device_poll/host_resource_summary.h"
#include "engine/device_poll/host_resource_tables.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin {
namespace {

using platform::SnmpSyntax;
using platform::SnmpValue;
using platform::SnmpVarBind;

SnmpVarBind Bind(const std::string& oid, SnmpValue value) {
  SnmpVarBind vb;
  EXPECT_TRUE(platform::SnmpOidFromText(oid, vb.name)) << oid;
  vb.value = std::move(value);
  return vb;
}

SnmpValue Oid(const std::string& text) {
  platform::SnmpOid oid;
  EXPECT_TRUE(platform::SnmpOidFromText(text, oid));
  return platform::SnmpOidValue(oid);
}

SnmpValue Text(const std::string& text) {
  return platform::SnmpBytesValue(SnmpSyntax::kOctetString, text);
}

uint16_t U16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

class HostResourceParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = DeviceEntry{};
    HostResourceTablesClear(tables_);
    device_.hostTables = &tables_;
    device_.sizeUnit = 1024;
  }

  bool Parse(uint32_t code, const SnmpVarBind& vb) { return HostResourceParse(code, device_, vb); }

  // A storage entry of index `index`, as the index walk leaves it.
  uint32_t Entry(uint32_t index) {
    tables_.storageIndexes[device_.storageRows] = index;
    return device_.storageRows++;
  }

  DeviceEntry device_;
  HostResourceTables tables_;
};

TEST_F(HostResourceParseTest, MemorySizeInMegabytesAndItsCode) {
  const struct {
    int64_t kb;
    uint32_t mb;
    uint16_t code;
  } cases[] = {
      {1, 1, 1},
      {1024, 1, 1},
      {1025, 2, 2},
      {2097152, 2048, 2048},
      {33553408, 32767, 32767},
      {33554432, 32768, 0x8020},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kb);
    EXPECT_EQ(Parse(kHostQueryMemory,
                    Bind("1.3.6.1.2.1.25.2.2.0", platform::SnmpIntegerValue(int32_t(c.kb)))),
              false);
    EXPECT_EQ(device_.memoryMb, c.mb);
    EXPECT_EQ(MemorySizeCode(device_.memoryMb), c.code);
  }
}

TEST_F(HostResourceParseTest, UsersAndProcessesKeepTheLow16BitsOfAnyNumber) {
  Parse(kHostQueryUsers,
        Bind("1.3.6.1.2.1.25.1.5.0", platform::SnmpNumberValue(SnmpSyntax::kGauge32, 70000)));
  Parse(kHostQueryProcesses, Bind("1.3.6.1.2.1.25.1.6.0", platform::SnmpIntegerValue(241)));
  EXPECT_EQ(U16(device_.valueBlock + kHostValueUsers), 70000 - 65536);
  EXPECT_EQ(U16(device_.valueBlock + kHostValueProcesses), 241);

  // An answer for another object ends the exchange and stores nothing.
  EXPECT_EQ(Parse(kHostQueryUsers, Bind("1.3.6.1.2.1.25.1.6.0", platform::SnmpIntegerValue(9))),
            false);
  EXPECT_EQ(U16(device_.valueBlock + kHostValueUsers), 70000 - 65536);
  // A code of no parser: nothing stored, no event.
  EXPECT_EQ(Parse(11, Bind("1.3.6.1.2.1.25.1.5.0", platform::SnmpIntegerValue(9))), false);
}

TEST_F(HostResourceParseTest, WalksStoreTheirRowsUpToTheLimitAndGoOnToTheColumnEnd) {
  for (uint32_t row = 1; row <= 205; ++row) {
    ASSERT_EQ(
        Parse(kHostQueryProcessorLoad, Bind("1.3.6.1.2.1.25.3.3.1.2." + std::to_string(row + 195),
                                            platform::SnmpIntegerValue(int32_t(row % 100)))),
        true);
  }
  EXPECT_EQ(device_.processorRows, 200);
  EXPECT_EQ(tables_.processorIndexes[0], 196u);
  EXPECT_EQ(tables_.processorLoads[0], 1u);
  EXPECT_EQ(tables_.processorIndexes[199], 395u);
  // The next column ends the walk.
  EXPECT_EQ(Parse(kHostQueryProcessorLoad,
                  Bind("1.3.6.1.2.1.25.3.4.1.1.1", platform::SnmpIntegerValue(1))),
            false);
  // The column itself, without a row, is no row.
  EXPECT_EQ(
      Parse(kHostQueryProcessorLoad, Bind("1.3.6.1.2.1.25.3.3.1.2", platform::SnmpIntegerValue(1))),
      false);

  for (uint32_t row = 1; row <= 130; ++row) {
    ASSERT_EQ(Parse(kHostQueryStorageIndex, Bind("1.3.6.1.2.1.25.2.3.1.1." + std::to_string(row),
                                                 platform::SnmpIntegerValue(int32_t(row)))),
              true);
  }
  EXPECT_EQ(device_.storageRows, 100);
  EXPECT_EQ(tables_.storageIndexes[99], 100u);
  // hrStorageType.1 follows the index column: the walk is over.
  EXPECT_EQ(
      Parse(kHostQueryStorageIndex, Bind("1.3.6.1.2.1.25.2.3.1.2.1", Oid("1.3.6.1.2.1.25.2.1.4"))),
      false);
  EXPECT_EQ(device_.storageRows, 100);
}

TEST_F(HostResourceParseTest, StorageTypesByTheirWholeOid) {
  const struct {
    const char* type;
    uint32_t code;
  } cases[] = {
      {"1.3.6.1.2.1.25.2.1.1", 0}, {"1.3.6.1.2.1.25.2.1.2", 1},   {"1.3.6.1.2.1.25.2.1.4", 3},
      {"1.3.6.1.2.1.25.2.1.9", 8}, {"1.3.6.1.2.1.25.2.1.10", 9},  {"1.3.6.1.2.1.25.2.1.11", 0},
      {"1.3.6.1.2.1.25.2.1", 0},   {"1.3.6.1.2.1.25.2.1.4.0", 0}, {"1.3.6.1.4.1", 0},
  };
  const uint32_t i = Entry(36);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    tables_.typeCodes[i] = 77;
    EXPECT_EQ(Parse(kHostQueryStorageType, Bind("1.3.6.1.2.1.25.2.3.1.2.36", Oid(c.type))), false);
    EXPECT_EQ(tables_.typeCodes[i], c.code);
  }
  // A type of another syntax, or of an index the walk did not store, changes nothing.
  tables_.typeCodes[i] = 77;
  Parse(kHostQueryStorageType, Bind("1.3.6.1.2.1.25.2.3.1.2.36", Text("1.3.6.1.2.1.25.2.1.4")));
  Parse(kHostQueryStorageType, Bind("1.3.6.1.2.1.25.2.3.1.2.37", Oid("1.3.6.1.2.1.25.2.1.4")));
  EXPECT_EQ(tables_.typeCodes[i], 77u);
}

TEST_F(HostResourceParseTest, DescriptionsOfDrivesAreCutToTheDrive) {
  const struct {
    std::string value;
    const char* stored;
  } cases[] = {
      {"C:\\ Label:System  Serial Number 5a3c21f0", "C:\\"},
      {"D:\\", "D:\\"},
      {"E:\tx", "E:"},
      {"/var/lib/kestrin data", "/var/lib/kestrin data"},
      {"Physical memory", "Physical memory"},
      {std::string("/ho\0me", 6), "/ho"},
  };
  for (uint32_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].value);
    const uint32_t i = Entry(k + 1);
    Parse(kHostQueryStorageDescr,
          Bind("1.3.6.1.2.1.25.2.3.1.3." + std::to_string(k + 1), Text(cases[k].value)));
    EXPECT_EQ(HostStorageDescription(tables_, i), cases[k].stored);
  }
}

TEST_F(HostResourceParseTest, DescriptionsStayInsideThePool) {
  const std::string long300(300, 'x');
  for (uint32_t k = 0; k < 100; ++k) {
    const uint32_t i = Entry(k + 1);
    Parse(kHostQueryStorageDescr,
          Bind("1.3.6.1.2.1.25.2.3.1.3." + std::to_string(k + 1), Text(long300)));
    const std::string_view stored = HostStorageDescription(tables_, i);
    EXPECT_LE(stored.size(), kHostDescriptionMax);
    EXPECT_LE(tables_.poolCursor, kHostDescriptionPoolBytes);
  }
  // After the empty text at byte 0, 14,336 bytes hold 55 texts of 255 bytes with their NULs;
  // the 56th gets the 254 bytes left before the pool's last NUL, the rest stay empty.
  EXPECT_EQ(HostStorageDescription(tables_, 54).size(), 255u);
  EXPECT_EQ(HostStorageDescription(tables_, 55).size(), 254u);
  EXPECT_EQ(HostStorageDescription(tables_, 56).size(), 0u);
  EXPECT_EQ(HostStorageDescription(tables_, 99).size(), 0u);
}

TEST_F(HostResourceParseTest, SizesAreScaledToMegabytesOfTheSizeUnit) {
  const struct {
    uint16_t sizeUnit;
    int32_t units;
    int64_t size;
    uint32_t scaled;
  } cases[] = {
      {1024, 4096, 262144, 1024},
      {1000, 4096, 262144, 1073},
      {1024, 1024, 24682124, 24103},
      {1024, 0, 262144, 0},
      {1024, 4096, 0, 0},
      {1024, 4096, -5, 0},
      // 2^31 - 1 units of 2^31 - 1 bytes: the 64-bit product stays exact.
      {1000, 2147483647, 2147483647, static_cast<uint32_t>(4611686014132420609ULL / 1000000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sizeUnit << " " << c.units << " " << c.size);
    std::memset(&tables_, 0, sizeof tables_);
    device_.storageRows = 0;
    device_.sizeUnit = c.sizeUnit;
    const uint32_t i = Entry(7);
    Parse(kHostQueryStorageUnits,
          Bind("1.3.6.1.2.1.25.2.3.1.4.7", platform::SnmpIntegerValue(c.units)));
    SnmpValue size;
    size.syntax = SnmpSyntax::kInteger;
    size.integer = c.size;
    Parse(kHostQueryStorageSize, Bind("1.3.6.1.2.1.25.2.3.1.5.7", size));
    Parse(kHostQueryStorageUsed, Bind("1.3.6.1.2.1.25.2.3.1.6.7", size));
    EXPECT_EQ(tables_.scaledSizes[i], c.scaled);
    EXPECT_EQ(tables_.scaledUsed[i], c.scaled);
  }
  // Sizes of another syntax are not stored.
  Parse(kHostQueryStorageSize,
        Bind("1.3.6.1.2.1.25.2.3.1.5.7", platform::SnmpNumberValue(SnmpSyntax::kGauge32, 5)));
  EXPECT_EQ(tables_.scaledSizes[0], static_cast<uint32_t>(4611686014132420609ULL / 1000000));
}

TEST_F(HostResourceParseTest, AStorageAnswerGoesToTheFirstEntryOfItsIndex) {
  const uint32_t first = Entry(5);
  const uint32_t second = Entry(5);
  Parse(kHostQueryStorageUnits, Bind("1.3.6.1.2.1.25.2.3.1.4.5", platform::SnmpIntegerValue(512)));
  EXPECT_EQ(tables_.allocationUnits[first], 512u);
  EXPECT_EQ(tables_.allocationUnits[second], 0u);
}

TEST(HostResourceSizeCodeTest, DiskCodesDivideOnceMoreAbove32767) {
  const struct {
    uint32_t total;
    uint16_t unit;
    uint16_t code;
  } cases[] = {
      {40000, 1000, 40},
      {40000000, 1000, 40 | 0x8000},
      {32767 * 1024, 1024, 32767},
      {32768 * 1024, 1024, 32 | 0x8000},
      {0, 1024, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(DiskSizeCode(c.total, c.unit), c.code);
  }
}

class HostResourceSummaryTest : public HostResourceParseTest {
 protected:
  void Storage(uint32_t type, uint32_t size, uint32_t used) {
    const uint32_t i = Entry(device_.storageRows + 1);
    tables_.typeCodes[i] = type;
    tables_.scaledSizes[i] = size;
    tables_.scaledUsed[i] = used;
  }
};

TEST_F(HostResourceSummaryTest, CpuIsTheAverageLoadOfSeveralRows) {
  const struct {
    std::vector<uint32_t> loads;
    uint8_t cpu;
  } cases[] = {
      {{10, 20, 30, 41}, 25}, {{7}, 7}, {{0, 0}, 0}, {{}, 0}, {{90, 0}, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loads.size());
    device_.processorRows = static_cast<uint16_t>(c.loads.size());
    for (size_t i = 0; i < c.loads.size(); ++i) tables_.processorLoads[i] = c.loads[i];
    EXPECT_EQ(HostCpuPercent(device_), c.cpu);
  }
}

TEST_F(HostResourceSummaryTest, CpuAndProcessAlertsAtOrAboveTheirThresholds) {
  const struct {
    uint8_t cpuThreshold;
    uint16_t processThreshold;
    uint16_t bits;
  } cases[] = {
      {25, 0, kHostAlertCpu},
      {26, 0, 0},
      {0, 241, kHostAlertProcesses},
      {0, 242, 0},
      {1, 1, kHostAlertCpu | kHostAlertProcesses},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.cpuThreshold) << " " << c.processThreshold);
    device_.hostAlertBits = 0;
    device_.processorRows = 4;
    const uint32_t loads[] = {10, 20, 30, 41};
    std::memcpy(tables_.processorLoads, loads, sizeof loads);
    device_.valueBlock[kHostValueProcesses] = 241;
    device_.cpuThreshold = c.cpuThreshold;
    device_.processThreshold = c.processThreshold;
    HostProcessorAlerts(device_);
    EXPECT_EQ(device_.valueBlock[kHostValueCpu], 25);
    EXPECT_EQ(device_.hostAlertBits, c.bits);
  }
}

TEST_F(HostResourceSummaryTest, DisksRamAndTotals) {
  device_.sizeUnit = 1000;
  Storage(1, 24103, 6025);   // RAM: 24 %
  Storage(2, 24103, 24103);  // virtual memory: no disk
  Storage(3, 64505, 32252);  // fixed disk
  Storage(3, 0, 0);          // a disk without a size is none
  Storage(4, 1000, 1000);    // removable
  Storage(9, 40000, 0);      // network disk
  Storage(0, 5000, 5000);    // other
  device_.memoryThreshold = 24;
  device_.storageThreshold = 100;
  HostSummary summary;
  HostResourceSummarize(device_, summary);
  EXPECT_EQ(summary.ramUsed, 6025u);
  EXPECT_EQ(summary.diskCount, 3u);
  EXPECT_EQ(summary.diskEntries[0], 2u);
  EXPECT_EQ(summary.diskEntries[1], 4u);
  EXPECT_EQ(summary.diskEntries[2], 5u);
  EXPECT_EQ(device_.valueBlock[kHostValueMemory], 24);
  EXPECT_EQ(device_.diskTotal, 105505u);
  EXPECT_EQ(device_.diskUsed, 33252u);
  EXPECT_EQ(device_.valueBlock[kHostValueDisk], 31);  // 3,325,200 / 105,505
  EXPECT_EQ(device_.sizeCodes[1], 105);
  EXPECT_EQ(device_.hostResourceBytes[kHostDiskCountByte], 3);
  EXPECT_EQ(device_.hostAlertBits, kHostAlertMemory | kHostAlertStorage);
}

TEST_F(HostResourceSummaryTest, WithoutADiskNothingOfTheDisksChangesAndNoMemoryAlert) {
  device_.diskTotal = 11;
  device_.diskUsed = 12;
  device_.valueBlock[kHostValueDisk] = 13;
  device_.sizeCodes[1] = 14;
  device_.hostResourceBytes[kHostDiskCountByte] = 15;
  device_.memoryThreshold = 1;
  Storage(1, 1000, 900);
  Storage(2, 1000, 900);
  HostSummary summary;
  HostResourceSummarize(device_, summary);
  EXPECT_EQ(device_.valueBlock[kHostValueMemory], 90);
  EXPECT_EQ(summary.diskCount, 0u);
  EXPECT_EQ(device_.diskTotal, 11u);
  EXPECT_EQ(device_.diskUsed, 12u);
  EXPECT_EQ(device_.valueBlock[kHostValueDisk], 13);
  EXPECT_EQ(device_.sizeCodes[1], 14);
  EXPECT_EQ(device_.hostResourceBytes[kHostDiskCountByte], 15);
  EXPECT_EQ(device_.hostAlertBits, 0);
}

TEST_F(HostResourceSummaryTest, LargeDisksGetTheirTruePercentage) {
  // 45 TB of 90 TB used: 4,500,000,000 x 100 does not fit 32 bits.
  device_.sizeUnit = 1000;
  device_.storageThreshold = 50;
  Storage(3, 45000000, 22500000);
  Storage(3, 45000000, 22500000);
  HostSummary summary;
  HostResourceSummarize(device_, summary);
  EXPECT_EQ(device_.valueBlock[kHostValueDisk], 50);
  EXPECT_EQ(device_.diskTotal, 90000000u);
  EXPECT_EQ(device_.sizeCodes[1], 90 | 0x8000);
  EXPECT_EQ(device_.hostAlertBits, kHostAlertStorage);
}

TEST_F(HostResourceSummaryTest, TheLastRamEntryWinsAndAnEmptyOneGivesNoPercentage) {
  Storage(1, 1000, 100);
  Storage(1, 0, 70);
  Storage(3, 10, 1);
  device_.memoryThreshold = 10;
  HostSummary summary;
  HostResourceSummarize(device_, summary);
  EXPECT_EQ(summary.ramUsed, 70u);
  EXPECT_EQ(device_.valueBlock[kHostValueMemory], 10);
  EXPECT_EQ(device_.hostAlertBits, kHostAlertMemory);
}

}  // namespace
}  // namespace kestrin
