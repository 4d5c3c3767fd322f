// Decoding throughput of the answers a poll receives: a Response with one varbind. Target: at
// least 2 million messages a second on one core.

#include <benchmark/benchmark.h>

#include "platform/snmp/snmp_codec.h"
#include "platform/snmp/snmp_oid.h"

namespace {

using namespace kestrin::platform;

std::vector<uint8_t> Response(const char* oidText, const SnmpValue& value) {
  SnmpMessage m;
  m.version = SnmpVersion::kV2c;
  m.community = "public";
  m.pdu.type = SnmpPduType::kResponse;
  m.pdu.requestId = 1234;
  SnmpVarBind vb;
  SnmpOidFromText(oidText, vb.name);
  vb.value = value;
  m.pdu.varbinds.push_back(vb);
  std::vector<uint8_t> bytes;
  SnmpEncodeMessage(m, bytes);
  return bytes;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  SnmpMessage message;
  for (auto _ : state) {
    const bool ok = SnmpDecodeMessage(bytes, message);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(message);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_DecodeCounter64Response(benchmark::State& state) {
  Decode(state, Response("1.3.6.1.2.1.31.1.1.1.6.10101",
                         SnmpNumberValue(SnmpSyntax::kCounter64, 123456789012345ull)));
}
BENCHMARK(BM_DecodeCounter64Response);

// As the reactor decodes: into a message whose storage is reused. Without the reuse, below.
void BM_DecodeCounter64ResponseIntoNewMessage(benchmark::State& state) {
  const auto bytes = Response("1.3.6.1.2.1.31.1.1.1.6.10101",
                              SnmpNumberValue(SnmpSyntax::kCounter64, 123456789012345ull));
  for (auto _ : state) {
    SnmpMessage message;
    const bool ok = SnmpDecodeMessage(bytes, message);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(message);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeCounter64ResponseIntoNewMessage);

void BM_DecodeSysDescrResponse(benchmark::State& state) {
  Decode(state, Response("1.3.6.1.2.1.1.1.0",
                         SnmpBytesValue(SnmpSyntax::kOctetString,
                                        "Cisco IOS Software, C2960 Software (C2960-LANBASEK9-M), "
                                        "Version 15.0(2)SE")));
}
BENCHMARK(BM_DecodeSysDescrResponse);

}  // namespace

BENCHMARK_MAIN();
