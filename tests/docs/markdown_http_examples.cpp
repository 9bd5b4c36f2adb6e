#include "markdown_http_examples.h"

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>

namespace vellora::testing {

namespace {

struct FencedBlock {
    int line = 0;
    std::vector<std::string> words;  // of the info string
    std::vector<std::string> lines;
};

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<FencedBlock> fenced_blocks(const std::string& markdown) {
    std::vector<FencedBlock> blocks;
    std::istringstream in(markdown);
    std::optional<FencedBlock> open;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool fence = line.starts_with("```");
        if (open) {
            if (fence && line.find_first_not_of('`') == std::string::npos) {
                blocks.push_back(std::move(*open));
                open.reset();
            } else {
                open->lines.push_back(line);
            }
        } else if (fence) {
            open = FencedBlock{number, split_words(std::string_view(line).substr(3)), {}};
        }
    }
    return blocks;
}

// Header lines up to the first blank line, then the body (its lines joined
// with LF, without a last LF). False on a header line without a colon.
bool read_message(const std::vector<std::string>& lines, HeaderLines& headers, std::string& body) {
    std::size_t i = 1;
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        const std::size_t colon = lines[i].find(':');
        if (colon == std::string::npos || colon == 0) return false;
        const std::size_t value = lines[i].find_first_not_of(' ', colon + 1);
        headers.emplace_back(lines[i].substr(0, colon),
                             value == std::string::npos ? std::string() : lines[i].substr(value));
    }
    for (++i; i < lines.size(); ++i) {
        if (!body.empty()) body += '\n';
        body += lines[i];
    }
    return true;
}

std::string at(int line) { return "line " + std::to_string(line) + ": "; }

}  // namespace

ExamplePage read_http_examples(const std::string& markdown) {
    static const std::regex request_line(R"(^(GET|HEAD|POST|PUT|DELETE|OPTIONS|PATCH) (\S+) HTTP/1\.1$)");
    static const std::regex status_line(R"(^HTTP/1\.1 ([1-5][0-9][0-9])( .*)?$)");
    ExamplePage page;
    // The last request, while its answer block may still come.
    std::optional<std::size_t> waiting;
    const auto close_waiting = [&] {
        if (waiting && !page.examples[*waiting].needs_device)
            page.faults.push_back(at(page.examples[*waiting].line) + "request without its answer block");
        waiting.reset();
    };
    for (const FencedBlock& block : fenced_blocks(markdown)) {
        if (block.words.empty() || block.words.front() != "http") continue;
        if (block.lines.empty()) {
            page.faults.push_back(at(block.line) + "empty http block");
            continue;
        }
        std::smatch match;
        if (std::regex_match(block.lines.front(), match, request_line)) {
            close_waiting();
            HttpExample example;
            example.line = block.line;
            example.method = match[1];
            example.target = match[2];
            for (std::size_t w = 1; w < block.words.size(); ++w)
                example.needs_device = example.needs_device || block.words[w] == "needs-device";
            if (!read_message(block.lines, example.headers, example.body))
                page.faults.push_back(at(block.line) + "header line without a colon");
            page.examples.push_back(std::move(example));
            waiting = page.examples.size() - 1;
        } else if (std::regex_match(block.lines.front(), match, status_line)) {
            if (!waiting) {
                page.faults.push_back(at(block.line) + "answer block without a request before it");
                continue;
            }
            HttpExample& example = page.examples[*waiting];
            example.answer_line = block.line;
            example.status = std::stoi(match[1]);
            if (!read_message(block.lines, example.answer_headers, example.answer_body))
                page.faults.push_back(at(block.line) + "header line without a colon");
            waiting.reset();
        } else {
            page.faults.push_back(at(block.line) + "neither a request line nor a status line: " + block.lines.front());
        }
    }
    close_waiting();
    return page;
}

ExamplePage read_http_examples(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {{}, {"cannot read " + file.string()}};
    std::ostringstream text;
    text << in.rdbuf();
    return read_http_examples(text.str());
}

}  // namespace vellora::testing
