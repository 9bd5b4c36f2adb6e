#include "receipt_test_support.h"
#include "utils/config.h"

#include <gtest/gtest.h>

namespace vellora::testing {

std::string job_content(std::string_view job) {
    std::string text = dump(job);
    EXPECT_TRUE(text.starts_with(JOB_OPENING)) << text;
    EXPECT_TRUE(text.ends_with(JOB_CLOSING)) << text;
    if (!text.starts_with(JOB_OPENING) || !text.ends_with(JOB_CLOSING)) return text;
    return text.substr(JOB_OPENING.size(), text.size() - JOB_OPENING.size() - JOB_CLOSING.size());
}

SettingOverride::SettingOverride(const std::string& key, Json value) : key_(key) {
    Json& cfg = config();
    if (auto it = cfg.find(key); it != cfg.end()) {
        had_ = true;
        old_ = *it;
    }
    cfg[key] = std::move(value);
}

SettingOverride::~SettingOverride() {
    Json& cfg = config();
    if (had_)
        cfg[key_] = old_;
    else
        cfg.erase(key_);
}

}  // namespace vellora::testing
