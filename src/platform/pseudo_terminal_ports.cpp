/*
 * Counts living permit objects atomically, so overlapping ones keep pseudo-terminals allowed until
 * the last is destroyed.
 */
#include <atomic>

#include "platform/serial_port.h"

namespace vellora::platform {

namespace {

std::atomic<int> permits{0};

}  // namespace

PseudoTerminalPortsForTests::PseudoTerminalPortsForTests() { ++permits; }
PseudoTerminalPortsForTests::~PseudoTerminalPortsForTests() { --permits; }

bool pseudo_terminal_ports_allowed() { return permits.load() > 0; }

}  // namespace vellora::platform
