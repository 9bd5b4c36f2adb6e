#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vellora::testing {

using HeaderLines = std::vector<std::pair<std::string, std::string>>;

// One HTTP example of a Markdown page: a fenced block marked `http` that
// holds a request ("POST /print HTTP/1.1", headers, a blank line, the body),
// and the `http` block after it that holds the answer ("HTTP/1.1 200 OK",
// headers, the body). A request marked `http needs-device` asks for hardware
// that a test machine lacks (a Bluetooth printer): it is read but never sent,
// and its answer block may be left out.
struct HttpExample {
    int line = 0;  // of the request block's opening fence, counted from 1
    std::string method;
    std::string target;  // path and query
    HeaderLines headers;
    std::string body;
    bool needs_device = false;
    int answer_line = 0;  // 0 when the request has no answer block
    int status = 0;
    HeaderLines answer_headers;
    std::string answer_body;
};

struct ExamplePage {
    std::vector<HttpExample> examples;
    // What makes an example unusable, with its line ("line 12: ..."): a
    // request left without its answer, an answer without a request, a line
    // that is neither a request line nor a status line.
    std::vector<std::string> faults;
};

ExamplePage read_http_examples(const std::string& markdown);
ExamplePage read_http_examples(const std::filesystem::path& file);

}  // namespace vellora::testing
