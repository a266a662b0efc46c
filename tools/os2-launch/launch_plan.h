// What os2-launch does for one program object: the decisions, apart from
// the exec, so that they can be tested.
#pragma once

#include <string>
#include <vector>

struct LaunchRequest {
  std::vector<std::pair<char, std::string>> drives;  // --drive X=DIR
  std::string boot_drive;                            // --boot X
  std::string startup_dir;                           // --dir, an OS/2 path
  std::string object_id, object_class;               // --object, --class
  std::string program;                               // EXENAME
  std::string parameters;                            // PARAMETERS, one OS/2 argument string
  bool has_program = false;
  bool help = false;
};

// Parses the command line; false with a message in error when it is wrong.
bool parse_launch_arguments(int argc, char** argv, LaunchRequest& request, std::string& error);

// Splits an OS/2 argument string as CMD.EXE does: blanks and tabs separate
// words, double quotes group them and are removed.
std::vector<std::string> split_parameters(const std::string& text);

struct LaunchPlan {
  std::string host_dir;            // working directory, empty to keep the current one
  std::vector<std::string> argv;   // host program first
  std::string refusal;             // set when the object cannot run here: what to tell the person
  int exit_code = 0;               // with a refusal
};

// Applies the drive mapping of the request to this process.
void apply_drive_mapping(const LaunchRequest& request);

// Resolves the program through the drive mapping and decides how to run it.
LaunchPlan plan_launch(const LaunchRequest& request);

#define LAUNCH_USAGE_ERROR 2
#define LAUNCH_CANNOT_RUN 126
#define LAUNCH_NOT_FOUND 127
