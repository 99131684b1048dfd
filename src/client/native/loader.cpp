// openNetwork() for the native programs: the network comes from the module
// quelmordanix-net.so, loaded only when it is asked for.
#include <dlfcn.h>

#include "client/native/network.h"
#include "pc/helpers.h"

namespace qmx::client::native {

std::unique_ptr<Network> openNetwork(std::string* problem) {
  const std::string path = pc::helperPath("quelmordanix-net.so");
  if (path.empty()) {
    *problem = "online play (quelmordanix-net.so) is not installed";
    return nullptr;
  }
  // The module stays for as long as the program: the network's code is in it.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  using Open = Network* (*)();
  auto open = module ? reinterpret_cast<Open>(dlsym(module, "qmx_open_network")) : nullptr;
  if (!open) {
    *problem = "cannot load " + path + ": " + dlerror();
    return nullptr;
  }
  return std::unique_ptr<Network>(open());
}

}  // namespace qmx::client::native
