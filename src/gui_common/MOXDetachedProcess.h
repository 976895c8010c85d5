#pragma once

#include <string>
#include <vector>

/**
 * Starts `program` (looked up on PATH when it holds no '/') with `arguments`,
 * passed as they are: no shell reads them. The program runs in a process of
 * its own that this process does not wait for and that leaves no zombie
 * behind; it inherits no file descriptor but standard input, output and error.
 * True when the program was started (its exec succeeded).
 */
bool MOXStartDetached(const std::string& program, const std::vector<std::string>& arguments);
