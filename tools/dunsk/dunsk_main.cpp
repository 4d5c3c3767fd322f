// dunsk: the engine's mailer. "dunsk -CD <argument file>" sends one mail (tools/dunsk/dunsk_run.h).
#include "platform/creation_policy.h"
#include "tools/dunsk/dunsk_run.h"

int main(int argc, char** argv) {
  kestrin::platform::CreationPolicyApply();
  return kestrin::dunsk::DunskMain(argc, argv);
}
