// Moves the calling process into a network namespace of its own, where the
// only interface is loopback, so that a test may use the real SSDP group and
// port without anything reaching a real network.
#pragma once

#include <string>

// Returns false (with the reason) when the system does not allow it.
bool EnterPrivateNetwork(bool multicastOnLoopback, std::string* why);
