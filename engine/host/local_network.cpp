#include "engine/host/local_network.h"

namespace kestrin {

LocalNetworkValues LocalNetwork;
AdapterInfoBlock AdapterBlock;

}  // namespace kestrin
