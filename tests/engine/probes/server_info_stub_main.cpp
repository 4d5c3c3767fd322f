// A stand-in for holdvane-serverinfo that never touches the network: it answers each address as
// the last octet says, so tests can show what the engine does with a helper that hangs, dies in
// the middle of an answer, says too much or answers for another address.
//
//   .11  hangs          .12  writes half a line, then exits   .13  writes an endless line
//   .14  answers for another address                          .15  answers with an error status
//   any other: NT server 6.3, domain master

#include <unistd.h>

#include <iostream>
#include <string>

int main() {
  std::string address;
  while (std::getline(std::cin, address)) {
    const std::string last = address.substr(address.rfind('.') + 1);
    if (last == "11") {
      for (;;) pause();
    } else if (last == "12") {
      std::cout << address << " 0 500 6" << std::flush;
      return 0;
    } else if (last == "13") {
      for (;;) std::cout << "0000000000" << std::flush;
    } else if (last == "14") {
      std::cout << "198.18.9.9 0 500 6 3 561155\n" << std::flush;
    } else if (last == "15") {
      std::cout << address << " 53\n" << std::flush;
    } else {
      // 0x89003: workstation, server, NT, server NT, domain master.
      std::cout << address << " 0 500 6 3 561155\n" << std::flush;
    }
  }
  return 0;
}
