// Stamp digits arrive in messages and records written by the other program; whatever they hold,
// validating and converting them must stay inside the text and give a defined answer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/number_text.h"
#include "common/stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kestrin::StampValidateA(nullptr, text.c_str());
  kestrin::StampToSecondsA(text.c_str(), 2000);
  kestrin::ParseDecimalA(text.c_str(), 12);
  kestrin::ParseDecimal64A(text.c_str(), 24);

  std::u16string wide(size / 2, u'\0');
  std::memcpy(wide.data(), data, wide.size() * 2);
  kestrin::StampValidateW(nullptr, wide.c_str());
  kestrin::StampToSecondsW(wide.c_str(), 1970);

  // A record with whatever fields the bytes give.
  kestrin::StampRecordW record{};
  std::memcpy(&record, data, size < sizeof record ? size : sizeof record);
  if (kestrin::StampValidateW(&record, nullptr) == 0) {
    kestrin::StampAddW(kestrin::kStampMonths, static_cast<int32_t>(size * 1000003u), &record);
  }
  kestrin::StampNormalizeW(kestrin::kStampTextFromFields, &record);
  kestrin::StampNormalizeW(kestrin::kStampFieldsFromText, &record);
  char16_t out[kestrin::kStampFormatChars];
  kestrin::StampFormatW(&record, out, kestrin::kStampFormatDisplay);
  return 0;
}
