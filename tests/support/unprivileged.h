#pragma once
// Runs a piece of a test as a user without root's power over files. Root reads and writes any
// file whatever its mode, so a check that a read-only or unreadable file is refused only shows
// as another user; CI runs the tests as root.

#include <functional>
#include <string>

namespace keysmith::test {

// Runs `body` in a child process and returns what it returned. As root the child becomes
// `nobody` (no groups) first; any other user stays who it is. When the child cannot drop root or
// does not finish normally, the result is a text in parentheses that says so.
// The child is forked: call it only while the test process runs no other threads.
std::string RunUnprivileged(const std::function<std::string()>& body);

}  // namespace keysmith::test
