#pragma once
// The subcommands of tinct-encode, one source file each; main.cpp lists them.

namespace tinct::tools {

struct Subcommand {
  const char* name;
  const char* usage;
  int (*run)(int argc, char** argv);  // arguments after the subcommand's name
};

int runQoixCommand(int argc, char** argv);
int runSqzCommand(int argc, char** argv);

}  // namespace tinct::tools
