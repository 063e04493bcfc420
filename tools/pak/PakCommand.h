// The pak command line, apart from main so that its tests run it in process.
#pragma once

#include <string>
#include <vector>

// Runs pak with the arguments after the program name; what it prints goes to out and err. Returns the exit
// code: 0 when written (or for --help), 1 when the packer cannot be made, 2 for a wrong command line.
int RunPakCommand(const std::vector<std::string>& args, std::string& out, std::string& err);
