#pragma once

#include <filesystem>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vellora {

// Answers with a file of the static folder, its content type chosen by its
// extension; 206 when the request asked for byte ranges (the server cuts the
// body), a plain 404 when the file cannot be read.
void send_file(const httplib::Request& req, httplib::Response& res, const std::filesystem::path& file);

}  // namespace vellora
