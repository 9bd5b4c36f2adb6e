// Windows only: the two seams the dashboard alone uses, against the real calls.
#include <gtest/gtest.h>

#include "platform/dpi_awareness.h"
#include "platform/environment.h"
#include "platform/login_name.h"

namespace vellora::platform {
namespace {

TEST(WindowsDashboardSeams, LoginNameIsTheSessionUserInUtf8) {
    const auto name = login_name();
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name, get_environment_variable("USERNAME"));
}

TEST(WindowsDashboardSeams, TheProcessBecomesDpiAware) {
    // Per-monitor where shcore has it, else system-wide; never a failure on a current system.
    EXPECT_NE(set_process_dpi_aware(), 0);
}

}  // namespace
}  // namespace vellora::platform
