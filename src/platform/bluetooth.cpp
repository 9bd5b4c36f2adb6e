/*
 * Gives out the process-wide Bluetooth stack: the override when one is set, otherwise the
 * system's, built on first need and then kept.
 */
#include "platform/bluetooth.h"

#include <atomic>

namespace vellora::platform {

namespace {

std::atomic<BluetoothStack*> override_stack{nullptr};

}  // namespace

BluetoothStack& bluetooth_stack() {
    if (BluetoothStack* replacement = override_stack.load()) return *replacement;
    static const std::unique_ptr<BluetoothStack> system = make_system_bluetooth_stack();
    return *system;
}

// Overrides may nest, and must end in reverse order.
ScopedBluetoothStackOverride::ScopedBluetoothStackOverride(BluetoothStack& replacement)
    : previous_(override_stack.exchange(&replacement)) {}

ScopedBluetoothStackOverride::~ScopedBluetoothStackOverride() { override_stack.store(previous_); }

}  // namespace vellora::platform
