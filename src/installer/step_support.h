#pragma once

#include <initializer_list>
#include <string>

#include "installer/installation.h"

namespace vellora::installer {

// What several steps share: quoting, paths in the install folder, the text
// of a command's outcome, batch files, grants.

std::string quoted(const std::string& text);
std::string in_install_dir(const std::string& name);
bool contains(const std::string& text, const char* word);

// The first n characters of a UTF-8 text (never a cut inside a character).
std::string first_characters(const std::string& text, std::size_t n);
// A command's message: its error text, or its output when that is empty.
std::string message_of(const platform::CommandResult& r);

// Batch files: CR LF after every line.
std::string batch_file(std::initializer_list<std::string> lines);

// icacls with its exit code checked; false (and the reason logged) on failure.
bool grant(platform::Processes& processes, const LogFn& log, const std::string& arguments);

}  // namespace vellora::installer
