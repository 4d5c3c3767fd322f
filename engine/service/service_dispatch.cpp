#include "engine/service/service_dispatch.h"

#include "engine/service/service_main.h"
#include "platform/run_folder.h"
#include "platform/service.h"

namespace kestrin {

uint32_t ServiceDispatch(int argc, char** argv) {
  platform::ServiceDispatchOptions options;
  options.serviceName = kServiceName;
  options.controlSocketPath = platform::RunObjectPath(kServiceControlSocketName);
  return platform::ServiceDispatcherRun(options, Service_Main, argc, argv);
}

}  // namespace kestrin
