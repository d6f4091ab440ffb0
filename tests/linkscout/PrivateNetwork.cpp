/*
 * Moves the caller into a new network namespace, then raises its loopback, which starts down,
 * through a short-lived socket. On failure `why`, if given, names the step and the errno text.
 */
#include "PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool EnterPrivateNetwork(bool multicastOnLoopback, std::string* why) {
  // Moves only the calling thread; threads started later inherit the namespace, so call this
  // first.
  if (::unshare(CLONE_NEWNET) != 0) {
    if (why) *why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
    return false;
  }
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (why) *why = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  // Reads the flags first so that setting them keeps those already there.
  bool ok = ::ioctl(fd, SIOCGIFFLAGS, &req) == 0;
  if (ok) {
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP | IFF_RUNNING |
                                       (multicastOnLoopback ? IFF_MULTICAST : 0));
    ok = ::ioctl(fd, SIOCSIFFLAGS, &req) == 0;
  }
  if (!ok && why) *why = std::string("bringing up lo: ") + std::strerror(errno);
  ::close(fd);
  return ok;
}
