#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

namespace vellora::testing {

// The header is present exactly once, with this value.
inline void expect_once(const httplib::Response& res, const std::string& name, const std::string& value) {
    EXPECT_EQ(res.get_header_value_count(name), 1u) << name;
    EXPECT_EQ(res.get_header_value(name), value) << name;
}

// The 204 answer to a private-network preflight from an allowed origin.
inline void expect_private_network_preflight_answer(const httplib::Response& res, const std::string& origin) {
    EXPECT_EQ(res.status, 204);
    EXPECT_TRUE(res.body.empty());
    expect_once(res, "Access-Control-Allow-Origin", origin);
    expect_once(res, "Access-Control-Allow-Private-Network", "true");
    expect_once(res, "Access-Control-Allow-Credentials", "true");
    expect_once(res, "Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
    expect_once(res, "Access-Control-Allow-Headers",
                "Content-Type, X-API-Key, Authorization, Accept, Access-Control-Request-Private-Network");
    expect_once(res, "Access-Control-Max-Age", "3600");
}

inline bool has_cors_header(const httplib::Response& res) {
    for (const auto& [name, value] : res.headers)
        if (name.rfind("Access-Control-", 0) == 0) return true;
    return false;
}

}  // namespace vellora::testing
