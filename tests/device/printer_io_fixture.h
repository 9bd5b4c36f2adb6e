#pragma once

#include <gtest/gtest.h>

#include "platform/fake/serial_port_fake.h"
#include "platform/fake/spooler_fake.h"
#include "support/log_capture.h"

namespace vellora::testing {

// Swaps in the in-memory spooler and serial ports and captures the log.
class PrinterIoTest : public ::testing::Test {
protected:
    platform::FakeSpooler spooler;
    platform::FakeSerialPorts serial;
    LogCapture log;

private:
    platform::ScopedSpoolerOverride spooler_override_{spooler};
    platform::ScopedSerialPortsOverride serial_override_{serial};
};

}  // namespace vellora::testing
