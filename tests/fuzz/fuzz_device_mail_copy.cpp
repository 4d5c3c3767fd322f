// The device settings dialog reads a device's mail settings file, which any member of the group
// may have written, into its working copy. Whatever the file holds, the reader stays inside its
// bytes, every text fits its buffer, and confirming the copy gives a file within its size that
// reads back to the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/mail_settings.h"
#include "manager/dialogs/device_settings.h"

namespace {

using namespace kestrin;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copy to a buffer of exactly `size` bytes so that any read past it is caught.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  DeviceSettingsForm form;
  DeviceMailWorkingRead(bytes, form);
  Check(form.header.totalLength == 0 && form.header.block1Length == 0 &&
        form.header.block2Length == 0);
  DeviceMailSettings settings{};
  settings.header = form.header;
  for (int i = 0; i < 2; ++i) {
    const MailBlock& block = form.blocks[i];
    Check(block.cc.size() <= kMailCopyMaxBytes && block.bcc.size() <= kMailCopyMaxBytes);
    Check(block.title.size() <= kMailTitleBufferBytes);
    Check(block.body.size() <= kMailBodyBufferBytes);
    settings.hasBlock[i] = true;
    settings.blocks[i] = block;
  }
  std::string encoded;
  if (DeviceMailSettingsEncode(settings, encoded) == 0) {
    Check(encoded.size() <= kDeviceMailMaxFile);
    DeviceSettingsForm again;
    DeviceMailWorkingRead(encoded, again);
    for (int i = 0; i < 2; ++i) {
      Check(again.blocks[i].title == form.blocks[i].title);
      Check(again.blocks[i].body == form.blocks[i].body);
    }
  }
  return 0;
}
